/*
 * Shows a short list of texts near a press and reports the clicked index to its owner.
 * OpenListPopup makes the dialog on the heap; the constructor copies the items and computes the
 * whole layout before a window exists, and Create fails if that layout was refused. A label's
 * click travels as WM_COMMAND to OnCommand, which destroys the window and then calls the owner.
 * PostNcDestroy deletes the object, so pointers to it are dead once the window is destroyed.
 */
#include "playback/ListPopupDlg.h"

#include <algorithm>

#include "platform/ui/Monitors.h"
#include "resources/ResourceIds.h"

void CPopupLabel::OnLButtonUp(UINT nFlags, CPoint point) {
    CSkinLabel::OnLButtonUp(nFlags, point);
    // Nothing may touch this label after the send: the parent can destroy itself while handling
    // it, and the label is one of its members.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

// With an anchor at (100, 50), a press at (20, 10) and a width of 80, x is 100 + 20 - 40 + 1 = 81
// and y is 50 + 10 + 1 = 61.
CRect PlacePopup(const RECT& anchor, int clickX, int clickY, int w, int h, const RECT& wa) {
    int x = anchor.left + clickX - w / 2 + 1;
    int y = anchor.top + clickY + 1;
    // A popup that would leave its monitor stays inside the work area.
    x = std::max(static_cast<int>(wa.left), std::min(x, static_cast<int>(wa.right) - w));
    // The top (and left) limit is applied last, so a popup larger than the work area still shows
    // its top left corner.
    y = std::max(static_cast<int>(wa.top), std::min(y, static_cast<int>(wa.bottom) - h));
    return CRect(x, y, x + w, y + h);
}

ListPopupLayout ComputeListPopupLayout(const ListPopupItems& items, bool four, const RECT& wa) {
    ListPopupLayout l;
    if (items.count < 1 || items.count > kListPopupMax) {
        l.refused = true;
        return l;
    }
    const int n = items.count, w = items.width;
    l.count = n;
    l.height = four ? (n / 4) * 21 + 21 : n * 21;
    l.window = PlacePopup(items.anchor, items.clickX, items.clickY, w, l.height + 10, wa);
    // The 13 is a margin of 5 on both sides plus three gaps of 1. For a width of 213, g is 50 and
    // the columns start at 5, 56, 107 and 158; the last ends at 208.
    const int g = (w - 13) / 4;
    for (int i = 0; i < n; ++i) {
        if (four) {
            const int c = i % 4, x0 = c * (g + 1) + 5, top = 5 + 21 * (i / 4);
            l.rowPiece[i][0] = CRect(x0, top, x0 + 5, top + 21);
            l.rowPiece[i][1] = CRect(x0 + 5, top, x0 + g - 6, top + 21);
            l.rowPiece[i][2] = CRect(x0 + g - 6, top, x0 + g, top + 21);
            const int a = (w - 13) / 4;
            l.label[i] = CRect(CPoint((a + 1) * c + 13, 21 * (i / 4) + 9), CSize(a - 16, 14));
        } else {
            const int top = 5 + 21 * i;
            l.rowPiece[i][0] = CRect(5, top, 10, top + 21);
            l.rowPiece[i][1] = CRect(10, top, w - 11, top + 21);
            l.rowPiece[i][2] = CRect(w - 11, top, w - 5, top + 21);
            l.label[i] = CRect(CPoint(w / 4, 9 + 21 * i), CSize(w * 5 / 8, 14));
        }
    }
    return l;
}

// The popup outlives the call that opens it, so it keeps its own copy of the items, on the heap
// because the text array alone takes 26000 bytes.
CListPopupDlg::CListPopupDlg(IPopupOwner* owner, CWnd* opener, int listId, const ListPopupItems& items,
                             int firstEnabled, bool four, const RECT& workArea)
    : CDialog(IDD_LIST_POPUP, owner ? owner->PopupParent() : nullptr),
      m_pOwner(owner),
      m_pOpener(opener),
      m_nListId(listId),
      m_nFirstEnabled(firstEnabled),
      m_bFour(four),
      m_items(std::make_unique<ListPopupItems>(items)),
      m_layout(ComputeListPopupLayout(items, four, workArea)) {}

BOOL CListPopupDlg::Create() {
    if (m_layout.refused) return FALSE;
    return CDialog::Create(IDD_LIST_POPUP, m_pOwner ? m_pOwner->PopupParent() : nullptr);
}

BOOL CListPopupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The nine frame pictures need consecutive ids, row by row from the top left: OnEraseBkgnd
    // picks them as r * 3 + c.
    for (int i = 0; i < 9; ++i) m_bmpFrame[i].LoadBitmap(IDB_PICKER_TL + static_cast<UINT>(i));
    m_bmpRow[0].LoadBitmap(IDB_PICKER_ROW_LEFT);
    m_bmpRow[1].LoadBitmap(IDB_PICKER_ROW_MID);
    m_bmpRow[2].LoadBitmap(IDB_PICKER_ROW_RIGHT);
    MoveWindow(&m_layout.window);
    for (int i = 0; i < m_layout.count; ++i) {
        CPopupLabel& l = m_lbl[i];
        l.Create("", WS_CHILD | SS_NOTIFY, m_layout.label[i], this,
                 IDC_POPUP_LABEL_FIRST + static_cast<UINT>(i));
        l.SetBitmap(0, IDB_VALUE_LABEL);
        // Items before m_nFirstEnabled are drawn grey, and OnCommand ignores clicks on them.
        const bool off = i < m_nFirstEnabled;
        l.SetStyle(off ? 0x969696 : 0xE6D200, off ? 0x969696 : 0x783C3C, 0, FALSE, TRUE, 9, "Arial Bold");
        // Ends the text within its 260 bytes even if the opener filled them all.
        m_items->text[i][259] = 0;
        l.SetText(m_items->text[i]);
        l.MoveWindow(&m_layout.label[i]);
        l.ShowWindow(SW_SHOW);
    }
    SetWindowAlpha(m_hWnd, 255);
    return TRUE;
}

BOOL CListPopupDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), i = id - static_cast<int>(IDC_POPUP_LABEL_FIRST);
    if (HIWORD(wParam) == 0 && i >= 0 && i < m_layout.count) {
        // A click on a grey item is used up here and the popup stays open.
        if (i < m_nFirstEnabled) return TRUE;
        // Copied to locals because DestroyWindow ends in the deletion of this object; the members
        // are gone by the time the owner is called.
        IPopupOwner* owner = m_pOwner;
        CWnd* opener = m_pOpener;
        const int list = m_nListId;
        DestroyWindow();  // before the pick: the page may open another popup
        if (owner) owner->OnListPopupPick(opener, list, i);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CListPopupDlg::OnEraseBkgnd(CDC* pDC) {
    const int w = m_layout.window.Width(), h = m_layout.window.Height();
    // The corners are 5 by 5, and the edges and the middle stretch to fill the rest.
    const int xs[4] = {0, 5, w - 5, w}, ys[4] = {0, 5, h - 5, h};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            DrawSkinBitmap(pDC, m_bmpFrame[r * 3 + c], xs[c], ys[r], xs[c + 1], ys[r + 1], TRUE, 0);
    for (int i = 0; i < m_layout.count; ++i)
        for (int k = 0; k < 3; ++k) {
            const CRect& p = m_layout.rowPiece[i][k];
            DrawSkinBitmap(pDC, m_bmpRow[k], p.left, p.top, p.right, p.bottom, TRUE, 0);
        }
    return TRUE;
}

void CListPopupDlg::OnClose() {
    DestroyWindow();
}

void CListPopupDlg::PostNcDestroy() {
    // The owner drops its pointer before the object is freed.
    if (m_pOwner) m_pOwner->ForgetPopup(this);
    delete this;
}

RECT PopupWorkArea(const RECT& anchor) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfo(MonitorFromRect(&anchor, MONITOR_DEFAULTTONEAREST), &mi)) return mi.rcWork;
    // Without monitor data, an area of 32768 each way leaves ordinary positions unchanged.
    return RECT{0, 0, 1 << 15, 1 << 15};
}

CListPopupDlg* OpenListPopup(IPopupOwner* owner, CWnd* opener, int listId, const ListPopupItems& items,
                             int firstEnabled, bool fourColumns) {
    auto* p = new CListPopupDlg(owner, opener, listId, items, firstEnabled, fourColumns,
                                PopupWorkArea(items.anchor));
    if (!p->Create()) {
        delete p;
        return nullptr;
    }
    p->ShowWindow(SW_SHOW);
    return p;
}
