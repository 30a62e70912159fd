/*
 * Keeps refused characters out of an edit field by two routes that share one rule. OnChar tests a
 * typed character before the edit sees it; text that arrives whole is cleaned after the change and
 * written back. Both routes ask EditFilterAccepts, so a change to a filter's set reaches typing
 * and pasting alike.
 */
#include "ui/FilterEdit.h"

#include <cstring>

bool EditFilterAccepts(EditFilter kind, unsigned c) {
    const bool digit = c >= '0' && c <= '9';
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    switch (kind) {
        case EditFilter::HostName:
            return c == 8 || c == ' ' || c == '-' || c == '.' || c == '/' || digit || c == '@' || alpha ||
                   c == '_' || c == 127;
        case EditFilter::Digit:
            return c == 8 || digit || c == 127;
        case EditFilter::Color:
            return true;
        case EditFilter::FileName:
            // strchr also finds the string's terminating zero, so without the first test 0 would
            // count as forbidden.
            return c == 0 || !std::strchr("\\/:*?\"<>|", static_cast<int>(c));
        case EditFilter::Address:
            return digit || alpha || c == 8 || c == '-' || c == '.' || c == '@' || c == '_';
    }
    return false;
}

CString EditFilterText(EditFilter kind, const CString& text) {
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned c = static_cast<unsigned char>(text[i]);
        // Control characters never sit in a one-line field's text.
        if (c >= 0x20 && c != 127 && EditFilterAccepts(kind, c)) out += static_cast<char>(c);
    }
    return out;
}

// Pasted or set text loses what the filter refuses; the caret stays where it was, less what went.
void CFilterEditBase::OnReflectedChange() {
    // EditFilterText drops control characters, so a multiline field would lose its line breaks.
    if (GetStyle() & ES_MULTILINE) return;
    CString text;
    GetWindowText(text);
    const CString clean = EditFilterText(m_kind, text);
    // Clean text ends here, so the write below cannot set off an endless chain of changes.
    if (clean == text) return;
    int start = 0, end = 0;
    GetSel(start, end);
    // "a:b*c" with the caret at 4 becomes "abc" with the caret at 4 - 2 = 2; a result below 0
    // becomes 0.
    const int pos = end - (text.GetLength() - clean.GetLength());
    SetWindowText(clean);
    SetSel(pos < 0 ? 0 : pos, pos < 0 ? 0 : pos);
}

void CFilterEditBase::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (!EditFilterAccepts(m_kind, nChar)) return;
    CEdit::OnChar(nChar, nRepCnt, nFlags);
}

HBRUSH CFilterEditBase::CtlColor(CDC* pDC, UINT) {
    if (!m_bColors) return nullptr;
    pDC->SetTextColor(m_crText);
    return m_brBack.GetSafeHandle();
}
