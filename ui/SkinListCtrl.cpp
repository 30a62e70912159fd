/*
 * Draws the rows of a report list in the skin's font and colours, and runs a drop-down that edits
 * one cell. The list makes itself owner-drawn, so each row reaches DrawItem, which paints the
 * background and then the cells from left to right. The drop-down ends on Enter, Escape or loss of
 * focus; these paths meet in Finish, which reports once to the list's parent and posts the close
 * that leads to deletion.
 */
#include "ui/SkinListCtrl.h"

#include <cstring>

CSkinListCtrl::CSkinListCtrl() : m_crText(GetSysColor(COLOR_WINDOWTEXT)) {
    RebuildFont();
}

void CSkinListCtrl::RebuildFont() {
    m_lf.lfHeight = -12;
    m_lf.lfWidth = 0;
    m_lf.lfWeight = FW_BOLD;
    m_lf.lfQuality = ANTIALIASED_QUALITY;
    std::strcpy(m_lf.lfFaceName, "Arial Bold");
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
}

void CSkinListCtrl::SetSkin(int nColumns, COLORREF crText, BOOL, int, const CString&) {
    // DrawItem draws this many columns; until it is set the count is 0 and rows show no text.
    m_nColumns = nColumns;
    m_crText = crText;
    RebuildFont();
    if (IsWindow()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CSkinListCtrl::SetFontHeight(int) {
    RebuildFont();
}

void CSkinListCtrl::PreSubclassWindow() {
    ModifyStyle(0, LVS_OWNERDRAWFIXED);
}

// In a list without focus, a drop target, the focused row, or a selected row with showSelAlways is
// highlighted. A selected row that lacks LVIS_FOCUSED is therefore plain while the list has focus.
bool CSkinListCtrl::RowHighlighted(UINT state, bool focused, bool showSelAlways) {
    const bool hilite = (state & LVIS_DROPHILITED) || ((state & LVIS_SELECTED) && (focused || showSelAlways));
    // In a focused list only the focused row shows the highlight.
    return focused ? (state & LVIS_FOCUSED) != 0 : (hilite || (state & LVIS_FOCUSED));
}

void CSkinListCtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
    CDC* dc = dis->hDC;
    const int item = static_cast<int>(dis->itemID);
    const UINT state = GetItemState(item, 0xFFFF);
    const bool hl = RowHighlighted(state, GetFocus() == this, (GetStyle() & LVS_SHOWSELALWAYS) != 0);
    CFont* old = dc->SelectObject(&m_font);
    CRect row;
    if (!GetItemRect(item, &row, LVIR_BOUNDS)) row = dis->rcItem;
    dc->FillSolidRect(&row, GetSysColor(hl ? COLOR_ACTIVECAPTION : COLOR_WINDOW));
    dc->SetTextColor(hl ? GetSysColor(COLOR_HIGHLIGHTTEXT) : m_crText);
    dc->SetBkMode(TRANSPARENT);
    int left = row.left;
    for (int i = 0; i < m_nColumns; ++i) {
        const int w = GetColumnWidth(i);
        // Cells follow one another by column width: widths 60 and 40 put the second cell at
        // row.left + 60.
        CRect cell(left, row.top, left + w, row.bottom);
        dc->DrawText(GetItemText(item, i), &cell, DT_VCENTER | DT_SINGLELINE);
        left += w;
    }
    dc->SelectObject(old);
}

// ---------------------------------------------------------------- CCellComboBox

CCellComboBox::CCellComboBox(int nItem, int nSubItem, const std::vector<CString>* pChoices, int nSel)
    : m_nItem(nItem), m_nSubItem(nSubItem), m_nSel(nSel) {
    // The choices are copied, so the caller's vector need not outlive the constructor; null leaves
    // the list empty.
    if (pChoices) m_choices = *pChoices;
}

int CCellComboBox::OnCreate() {
    if (CWnd* list = GetParent()) SetFont(list->GetFont());
    for (const CString& c : m_choices) AddString(c);
    SetCurSel(m_nSel);
    // Focus comes last because losing it from here on ends the edit.
    SetFocus();
    return 0;
}

BOOL CCellComboBox::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        // Handled here, before a dialog can take these keys as OK or Cancel. TRUE stops the
        // dispatch, so no character message follows.
        OnChar(pMsg->wParam == VK_RETURN ? 13 : 27, 1, 0);
        return TRUE;
    }
    return CComboBox::PreTranslateMessage(pMsg);
}

void CCellComboBox::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == VK_RETURN || nChar == VK_ESCAPE) return;  // handled as characters
    CComboBox::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CCellComboBox::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == 27 || nChar == 13) {
        // Must be set before the focus moves: SetFocus sends WM_KILLFOCUS at once, and OnKillFocus
        // runs Finish, which reads this flag.
        if (nChar == 27) m_bCancelled = TRUE;
        if (CWnd* list = GetParent()) list->SetFocus();
        if (!m_bDone) Finish();  // focus may already have been elsewhere
        return;
    }
    CComboBox::OnChar(nChar, nRepCnt, nFlags);
}

void CCellComboBox::OnKillFocus(CWnd* pNewWnd) {
    CComboBox::OnKillFocus(pNewWnd);
    if (!m_bDone) Finish();
}

void CCellComboBox::Finish() {
    // Set before the notification, since the owner's handler may move the focus and bring
    // OnKillFocus here again.
    m_bDone = true;
    CString text;
    GetWindowText(text);
    CWnd* list = GetParent();
    if (!list) return;
    NMLVDISPINFO info;
    info.hdr.hwndFrom = list->m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = m_nItem;
    info.item.iSubItem = m_nSubItem;
    // The text pointer is valid only during the SendMessage below, because the string is local; a
    // receiver that keeps the text must copy it.
    info.item.pszText = m_bCancelled ? nullptr : text.GetBuffer(text.GetLength());
    info.item.cchTextMax = text.GetLength();
    if (CWnd* owner = list->GetParent())
        owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()),
                           reinterpret_cast<LPARAM>(&info));
    if (!m_bCancelled) text.ReleaseBuffer();
    // Posted, not carried out here, because a handler of this object is still running and
    // PostNcDestroy deletes the object.
    PostMessage(WM_CLOSE);
}

void CCellComboBox::OnNcDestroy() {
    CComboBox::OnNcDestroy();
}
