#include "ui/FilterEdit.h"

#include <cstring>

#include <QLineEdit>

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

int CFilterEditBase::OnCreate() {
    if (auto* le = qobject_cast<QLineEdit*>(GetWidget())) {
        const HWND self = m_hWnd;
        QObject::connect(le, &QLineEdit::textChanged, le, [self, le](const QString&) {
            auto* e = dynamic_cast<CFilterEditBase*>(CWnd::FromHandle(self));
            if (!e) return;
            CString text;
            e->GetWindowText(text);
            const CString clean = EditFilterText(e->m_kind, text);
            if (clean != text) {
                const int pos = le->cursorPosition() - (text.GetLength() - clean.GetLength());
                e->SetWindowText(clean);
                le->setCursorPosition(pos < 0 ? 0 : pos);
            }
        });
    }
    return 0;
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
