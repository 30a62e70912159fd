/*
 * Runs the split bar: it creates ten bitmap buttons, passes their presses to the owner screen as
 * WM_SPLITBAR_COMMAND and shows or hides itself by timers. The Multi and Single bars differ only
 * in template, first id, bitmap table and in sending or posting the command. PlaceSplitBar turns
 * the child window into a hidden topmost popup, which ShowSplitBar then makes visible.
 */
#include "live/SplitBarDlg.h"

#include "resources/ResourceIds.h"
#include "ui/SkinPainter.h"

namespace {

// The position in the table decides the command: button n reports the first id plus n, so
// reordering the entries changes what a press means.
constexpr UINT kMultiBitmaps[CSplitBarDlg::kButtons] = {
    IDB_SPLIT_1, IDB_SPLIT_4,  IDB_SPLIT_6,  IDB_SPLIT_7,      IDB_SPLIT_8,
    IDB_SPLIT_9, IDB_SPLIT_10, IDB_SPLIT_13, IDB_SPLIT_16_END, IDB_SPLITBAR_ESC};
constexpr UINT kSingleBitmaps[CSplitBarDlg::kButtons] = {
    IDB_SPLIT_1,  IDB_SPLIT_4,  IDB_SPLIT_8,  IDB_SPLIT_9,  IDB_SPLIT_16,
    IDB_SPLIT_25, IDB_SPLIT_36, IDB_SPLIT_49, IDB_SPLIT_64, IDB_SPLITBAR_ESC};

// Button n's place: "1" at 4 (39 wide), the next seven 32 wide from 43, the ninth at 267 (39), ESC at
// 306 (38); all 36 high at y 4.
RECT ButtonRect(int n) {
    int x = 4, w = 39;
    // Button 7, for example, starts at 43 + 32 * 6 = 235 and ends at 267, where the ninth begins.
    if (n >= 1 && n <= 7) x = 43 + 32 * (n - 1), w = 32;
    if (n == 8) x = 267, w = 39;
    if (n == 9) x = 306, w = 38;
    return {x, 4, x + w, 40};
}

}  // namespace

// Only a pointer to the bitmap table is kept, so the table must outlive the bar; the two used here
// are constants of this namespace.
CSplitBarDlg::CSplitBarDlg(UINT nTemplate, CWnd* pOwner, UINT firstId, const UINT (&bitmaps)[kButtons],
                           bool bSend)
    : CDialog(nTemplate, pOwner),
      m_pOwnerScreen(pOwner),
      m_nFirstId(firstId),
      m_pBitmaps(bitmaps),
      m_bSend(bSend) {
    SetDialogStyle(WS_CHILD | WS_VISIBLE);
}

CSplitBarMultiDlg::CSplitBarMultiDlg(CWnd* pOwner)
    : CSplitBarDlg(kTemplate, pOwner, kFirstId, kMultiBitmaps, true) {}
CSplitBarSingleDlg::CSplitBarSingleDlg(CWnd* pOwner)
    : CSplitBarDlg(kTemplate, pOwner, kFirstId, kSingleBitmaps, false) {}

POINT CSplitBarDlg::BarPlace(const RECT& monitor, int w, int h) {
    // On a 1920 x 1080 monitor at (0, 0) a 347 x 44 bar goes to (786, 1036).
    return {monitor.left + ((monitor.right - monitor.left) - w) / 2, monitor.bottom - h};
}

BOOL CSplitBarDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_SPLITBAR_BG);
    for (int n = 0; n < kButtons; ++n) {
        CStripButton& b = Button(n);
        const RECT rc = ButtonRect(n);
        b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, m_nFirstId + static_cast<UINT>(n));
        b.SetBitmap(m_pBitmaps[n]);
        // Placed again after the bitmap is set, so ButtonRect has the last word on the size.
        b.MoveWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    }
    SetTimer(IDT_SPLITBAR_SHOW, 100);
    return TRUE;
}

BOOL CSplitBarDlg::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    const int old = pDC->SetStretchBltMode(COLORONCOLOR);
    CSkinPainter::DrawSkinBitmap(pDC, static_cast<HBITMAP>(m_bmpBack.GetSafeHandle()), rc.left, rc.top,
                                 rc.right, rc.bottom, TRUE, 0);
    pDC->SetStretchBltMode(old);
    return TRUE;
}

void CSplitBarDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == IDT_SPLITBAR_SHOW || nIDEvent == IDT_SPLITBAR_HIDE) {
        // Windows timers repeat, so each is killed on its first tick to act once.
        KillTimer(nIDEvent);
        ShowSplitBar(nIDEvent == IDT_SPLITBAR_SHOW);
    }
    CDialog::OnTimer(nIDEvent);
}

BOOL CSplitBarDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id >= m_nFirstId && id < m_nFirstId + kButtons && m_pOwnerScreen && m_pOwnerScreen->IsWindow()) {
        if (m_bSend)
            m_pOwnerScreen->SendMessage(WM_SPLITBAR_COMMAND, id, 0);
        else
            m_pOwnerScreen->PostMessage(WM_SPLITBAR_COMMAND, id, 0);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSplitBarDlg::ShowSplitBar(bool bShow) {
    if (!IsWindow()) return;
    if (bShow) {
        ShowWindow(SW_SHOW);
        // Setting a timer whose id is already running restarts it, so every show call begins the
        // four seconds anew.
        SetTimer(IDT_SPLITBAR_HIDE, 4000);
    } else {
        ShowWindow(SW_HIDE);
    }
}

void CSplitBarDlg::PlaceSplitBar(const RECT& monitor, BYTE alpha) {
    ShowWindow(SW_HIDE);
    CRect rc;
    GetClientRect(&rc);
    ModifyStyle(WS_CHILD, WS_POPUP | WS_VISIBLE);
    SetParent(CWnd::FromHandle(GetDesktopWindow()));
    const POINT at = BarPlace(monitor, rc.Width(), rc.Height());
    // SWP_HIDEWINDOW keeps the bar unseen although WS_VISIBLE was just added to its style.
    SetWindowPos(wndTopMost, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_HIDEWINDOW);
    CSkinPainter::SetWindowAlpha(m_hWnd, alpha);
}
