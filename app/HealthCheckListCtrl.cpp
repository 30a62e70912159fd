/*
 * Draws the site rows and runs the drop-down that opens over a detail cell. A click on the focused
 * row asks the owner for the cell's entries and ShowCellList places a combo box over the cell;
 * when its list closes, a posted message ends it with Enter or Escape, depending on whether
 * something was picked. A finished edit arrives in OnEndLabelEdit, which writes the cell and tells
 * the owner. The open drop-down is remembered by window handle, and clearing that handle is what
 * makes late notifications from it harmless.
 */
#include "app/HealthCheckListCtrl.h"

#include <algorithm>
#include <cstring>

#include "app/HealthCheckRows.h"

namespace {

constexpr UINT kHealthCellListId = 0x3F00;
// Posted when the drop-down's list closes: a pick arrives just after the close.
constexpr UINT WM_HEALTH_CELL_CLOSED = WM_APP + 0x341;

// The cell's drop-down: its own list opening takes the focus from the box, which must not end it.
class CHealthCellList final : public CCellComboBox {
public:
    CHealthCellList(int row, int column, const std::vector<CString>* entries, int sel)
        : CCellComboBox(row, column, entries, sel) {}
    bool m_bPicked = false;

protected:
    void OnKillFocus(CWnd* pNewWnd) override {
        // While the list is down, losing the focus is ignored. Code that wants to end an open
        // drop-down must therefore close it explicitly, as CloseCellList does.
        if (GetDroppedState()) return;
        CCellComboBox::OnKillFocus(pNewWnd);
    }
};

}  // namespace

CHealthCheckListCtrl::CHealthCheckListCtrl() : m_crText(GetSysColor(COLOR_WINDOWTEXT)) {
    LOGFONT lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_BOLD;
    lf.lfQuality = ANTIALIASED_QUALITY;
    std::strcpy(lf.lfFaceName, "Arial Bold");
    m_font.CreateFontIndirect(&lf);
}

void CHealthCheckListCtrl::SetSkin(int nColumns, COLORREF crText, BOOL, int, const CString&) {
    m_nColumns = nColumns;
    m_crText = crText;
    if (IsWindow()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CHealthCheckListCtrl::PreSubclassWindow() {
    // Without this style the control paints its rows itself and DrawItem is not called.
    ModifyStyle(0, LVS_OWNERDRAWFIXED);
}

std::vector<int> CHealthCheckListCtrl::ColumnWidths() const {
    std::vector<int> w;
    // The skin's column count is a limit, not a promise: with 14 set but 3 columns inserted so
    // far, 3 widths come back. A count of 0 means that no skin is set and the real columns are
    // used.
    const int n = std::min(m_nColumns > 0 ? m_nColumns : GetColumnCount(), GetColumnCount());
    for (int i = 0; i < n; ++i) w.push_back(GetColumnWidth(i));
    return w;
}

void CHealthCheckListCtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
    CDC* dc = dis->hDC;
    const int item = static_cast<int>(dis->itemID);
    const UINT state = GetItemState(item, 0xFFFF);
    const bool focused = GetFocus() == this;
    // As in a standard list, a selected row counts as highlighted only while the list has the
    // focus, unless LVS_SHOWSELALWAYS is set. A drop target counts either way.
    const bool hl = (state & LVIS_DROPHILITED) ||
                    ((state & LVIS_SELECTED) && (focused || (GetStyle() & LVS_SHOWSELALWAYS)));
    // Mode 2 (highlighted, not the focused row of a focused list) paints the row plain; the others
    // colour the status cell.
    const bool plain = focused && hl && !(state & LVIS_FOCUSED);
    const bool current = focused ? (state & LVIS_FOCUSED) != 0 : (hl || (state & LVIS_FOCUSED));
    CFont* old = dc->SelectObject(&m_font);
    CRect row;
    // The bounds move with horizontal scrolling, so row.left may be negative; the cells are laid
    // out from it and stay in line with CellAt.
    if (!GetItemRect(item, &row, LVIR_BOUNDS)) row = dis->rcItem;
    dc->FillSolidRect(&row, GetSysColor(COLOR_WINDOW));
    dc->SetBkMode(TRANSPARENT);
    int left = row.left;
    const std::vector<int> widths = ColumnWidths();
    for (std::size_t i = 0; i < widths.size(); ++i) {
        CRect cell(left, row.top, left + widths[i], row.bottom);
        COLORREF ink = m_crText;
        if (i == 0 && !plain) {
            const HealthCellColours c = HealthStatusColours(m_pOwner && m_pOwner->RowConnected(item));
            dc->FillSolidRect(&cell, c.fill);
            ink = c.text;
        }
        dc->SetTextColor(ink);
        dc->DrawText(GetItemText(item, static_cast<int>(i)), &cell, DT_VCENTER | DT_SINGLELINE);
        left += widths[i];
    }
    // The current row is framed, so the row a second click opens is plain to see.
    if (current) {
        CRect frame = row;
        --frame.right;
        --frame.bottom;
        dc->Draw3dRect(&frame, m_crText, m_crText);
    }
    // The old font goes back in, since m_font must not stay selected in a DC that outlives this
    // call.
    dc->SelectObject(old);
}

bool CHealthCheckListCtrl::CellAt(CPoint point, int* row, int* column) const {
    const int n = GetItemCount();
    // One row more than fits on a page is tested, because the last one may be partly visible and
    // can still be clicked.
    const int last = std::min(n, GetTopIndex() + GetCountPerPage() + 1);
    for (int i = GetTopIndex(); i < last; ++i) {
        CRect r;
        if (!GetItemRect(i, &r, LVIR_BOUNDS) || point.y < r.top || point.y >= r.bottom) continue;
        const int c = HealthColumnAt(ColumnWidths(), r.left, point.x);
        // A point in the row but right of its last column is a miss, and row and column are left
        // unwritten.
        if (c < 0) return false;
        *row = i;
        *column = c;
        return true;
    }
    return false;
}

void CHealthCheckListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    int row = -1, column = -1;
    const bool hit = CellAt(point, &row, &column);
    // A second click on a detail cell of the focused row opens its list; any other click only selects.
    if (!hit || !IsHealthDetailColumn(column) || !(GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED) ||
        (GetStyle() & LVS_EDITLABELS) || !m_pOwner) {
        CListCtrl::OnLButtonDown(nFlags, point);
        return;
    }
    // The base class is not called on this path, so its click handling cannot take the focus back
    // from the drop-down.
    ShowCellList(row, column, m_pOwner->CellEntries(row, column));
}

bool CHealthCheckListCtrl::ShowCellList(int row, int column, const std::vector<CString>& entries) {
    // An earlier drop-down is ended first, even if nothing can be shown afterwards. With no
    // entries the click then just closes what was open.
    CloseCellList();
    if (entries.empty() || !EnsureVisible(row, TRUE)) return false;
    const std::vector<int> widths = ColumnWidths();
    // A column narrower than 10 pixels, such as one dragged shut, has no room for a drop-down.
    if (column < 0 || column >= static_cast<int>(widths.size()) ||
        widths[static_cast<std::size_t>(column)] < 10)
        return false;
    CRect r;
    if (!GetItemRect(row, &r, LVIR_BOUNDS)) return false;
    int cellLeft = r.left;
    for (int i = 0; i < column; ++i) cellLeft += widths[static_cast<std::size_t>(i)];
    CRect client;
    GetClientRect(&client);
    // A cell out of sight is scrolled to first.
    if (cellLeft < client.left || cellLeft >= client.right) {
        const int before = r.left;
        Scroll(CSize(cellLeft - client.left, 0));
        if (!GetItemRect(row, &r, LVIR_BOUNDS)) return false;
        // The scroll may stop short at the end of the list, so the real movement is measured. For
        // a cell at 900 where the list can move only 500, r.left goes from 0 to -500 and cellLeft
        // becomes 400.
        cellLeft += r.left - before;
    }
    // At least 10 pixels of the client area stay to the right of the cell's start, so the box
    // cannot open out of sight.
    cellLeft = std::clamp(cellLeft, 0, std::max(0, static_cast<int>(client.right) - 10));
    const RECT drop = ComputeHealthDropRect(cellLeft, widths[static_cast<std::size_t>(column)], r.top,
                                            r.Height(), client.right);
    const CString current = GetItemText(row, column);
    // The entry equal to the cell's text is preselected. With none equal, as while the cell still
    // says it is checking, sel stays -1 and nothing is selected; among equal entries the last one
    // wins.
    int sel = -1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == current) sel = static_cast<int>(i);
    auto* list = new CHealthCellList(row, column, &entries, sel);
    if (!list->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_DISABLENOSCROLL | CBS_DROPDOWNLIST,
                      drop, this, kHealthCellListId)) {
        delete list;
        return false;
    }
    m_hCellList = list->m_hWnd;
    list->ShowDropDown(TRUE);
    return true;
}

CComboBox* CHealthCheckListCtrl::CellList() const {
    // The drop-down may have been destroyed since, so the handle is checked before it is turned
    // into an object.
    if (!m_hCellList || !::IsWindow(m_hCellList)) return nullptr;
    return dynamic_cast<CComboBox*>(CWnd::FromHandle(m_hCellList));
}

void CHealthCheckListCtrl::CloseCellList() {
    CComboBox* list = CellList();
    // Cleared before the list is rolled up: that sends CBN_CLOSEUP back to OnCommand, which then
    // finds no drop-down and posts nothing. The 27 sent at the end is Escape, which ends the edit
    // without a pick.
    m_hCellList = nullptr;
    if (!list) return;
    list->ShowDropDown(FALSE);
    // Hidden at once: it goes only once its close is handled, and must not take clicks meanwhile.
    list->ShowWindow(SW_HIDE);
    list->SendMessage(WM_CHAR, 27, 1);
}

BOOL CHealthCheckListCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kHealthCellListId) {
        auto* list = dynamic_cast<CHealthCellList*>(CellList());
        if (!list) return TRUE;
        if (HIWORD(wParam) == CBN_SELCHANGE) list->m_bPicked = true;
        // The window handle goes along so that a message left over from an earlier drop-down is
        // not applied to a newer one.
        if (HIWORD(wParam) == CBN_CLOSEUP)
            PostMessage(WM_HEALTH_CELL_CLOSED, 0, reinterpret_cast<LPARAM>(list->m_hWnd));
        return TRUE;
    }
    return CListCtrl::OnCommand(wParam, lParam);
}

LRESULT CHealthCheckListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The list closing ends the drop-down: with a pick it is written, otherwise nothing is.
    if (message == WM_HEALTH_CELL_CLOSED) {
        auto* list = dynamic_cast<CHealthCellList*>(CellList());
        // The list may have been dropped again between the post and now; then it stays open and
        // its next close ends it.
        if (list && list->m_hWnd == reinterpret_cast<HWND>(lParam) && !list->GetDroppedState()) {
            m_hCellList = nullptr;
            list->ShowWindow(SW_HIDE);
            list->SendMessage(WM_CHAR, list->m_bPicked ? 13 : 27, 1);
        }
        return 0;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

void CHealthCheckListCtrl::OnEndLabelEdit(const NMLVDISPINFO& info) {
    // Empty text counts as a cancelled edit and leaves the cell alone.
    if (!info.item.pszText || !*info.item.pszText) return;
    const int row = info.item.iItem, column = info.item.iSubItem;
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount()) return;
    const CString text(info.item.pszText);
    SetItemText(row, column, text);
    // The owner is told after the cell has changed, so that its own copy of the row can follow.
    if (m_pOwner) m_pOwner->CellChosen(row, column, text);
}

// Scrolling takes the focus first, which ends an open drop-down.
void CHealthCheckListCtrl::OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) {
    // The drop-down is closed before the focus moves, because a dropped list ignores losing the
    // focus and would stay in place while the cells move beneath it.
    CloseCellList();
    SetFocus();
    CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CHealthCheckListCtrl::OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) {
    CloseCellList();
    SetFocus();
    CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}
