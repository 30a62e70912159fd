/*
 * Runs a two-button skinned bar that hands slow-play clicks to its host and keeps itself inside
 * the video area while it is dragged. OnInitDialog loads the bitmaps, places the window and only
 * then lets OnWindowPosChanging snap it. A click asks the host for a play mode and leaves the
 * button's look alone; ShowPressed sets that look and Pressed reads it back from the same button
 * states. The end of the window comes through PostNcDestroy, which tells the host and frees the
 * object.
 */
#include "client/BookmarkBarDlg.h"

#include "client/ClientPlayModes.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DlgControl kBookmarkBarControls[] = {
    {IDC_BOOKMARK_SLOW_BACKWARD, CtlClass::Button, {17, 12, 84, 44}, IDB_BOOKMARK_SLOW_BACKWARD,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_BOOKMARK_SLOW_FORWARD, CtlClass::Button, {84, 12, 151, 44}, IDB_BOOKMARK_SLOW_FORWARD,
     WS_VISIBLE | BS_PUSHBUTTON},
};
constexpr int kBookmarkSnap = 20;
constexpr int kPressedState = 4;

}  // namespace

// Works on the left and top first, then on the right and bottom with the updated values, so in an
// area too small for the bar the right and bottom edges win. With an area from 0 to 800 and cx
// 162, x = 15 becomes 0 and x = 625 becomes 638 (625 + 162 + 20 = 807), while x = 20 stays,
// because the comparison is strict.
void SnapBookmarkBar(const CRect& area, int* x, int* y, int cx, int cy) {
    if (*x - kBookmarkSnap < area.left) *x = area.left;
    if (*y - kBookmarkSnap < area.top) *y = area.top;
    if (*x + cx + kBookmarkSnap > area.right) *x = area.right - cx;
    if (*y + cy + kBookmarkSnap > area.bottom) *y = area.bottom - cy;
}

CBookmarkBarDlg::CBookmarkBarDlg(CWnd* main, IBookmarkBarHost* host, BYTE alpha, int playBar)
    : CDialog(IDD_BOOKMARK_BAR, main), m_pMain(main), m_pHost(host), m_nAlpha(alpha), m_nPlayBar(playBar) {}

BOOL CBookmarkBarDlg::Create() {
    return CDialog::Create(IDD_BOOKMARK_BAR, m_pMain);
}

BOOL CBookmarkBarDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpLeft.LoadBitmap(IDB_BOOKMARK_BAR_LEFT);
    m_bmpMid.LoadBitmap(IDB_BOOKMARK_BAR_MID);
    m_bmpRight.LoadBitmap(IDB_BOOKMARK_BAR_RIGHT);
    CPoint origin(kBookmarkBarOffset.x, kBookmarkBarOffset.y);
    // Without a main window the offset is used as a screen position as it stands.
    if (m_pMain && m_pMain->IsWindow()) m_pMain->ClientToScreen(&origin);
    MoveWindow(origin.x, origin.y, kBookmarkBarWidth, kBookmarkBarHeight);
    // Set after the MoveWindow above, which itself raises OnWindowPosChanging; set sooner, the
    // snap could shift the starting place.
    m_bPlaced = true;
    CreateDlgControls(this, kBookmarkBarControls, {&m_btnSlowBackward, &m_btnSlowForward}, SkinDlgControl);
    // Skinning sized each button to its whole strip; the table holds its place.
    for (const DlgControl& row : kBookmarkBarControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    SetWindowAlpha(m_hWnd, m_nAlpha);
    return TRUE;
}

BOOL CBookmarkBarDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (id == IDC_BOOKMARK_SLOW_BACKWARD || id == IDC_BOOKMARK_SLOW_FORWARD)) {
        // A click with another play bar value or no host does nothing, yet is still reported as
        // handled below.
        if (m_nPlayBar == 1 && m_pHost)
            m_pHost->SetLocalPlayMode(id == IDC_BOOKMARK_SLOW_BACKWARD ? kClientPlaySlowReverse
                                                                      : kClientPlaySlowForward);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CBookmarkBarDlg::ShowPressed(int button) {
    m_btnSlowBackward.SetState(button == 1 ? kPressedState : 0);
    m_btnSlowForward.SetState(button == 2 ? kPressedState : 0);
}

// Masks out the bit of value 2 before comparing, so states 4 and 6 read as pressed and 0 and 5 do
// not. The backward button is tested first and wins if both are pressed.
int CBookmarkBarDlg::Pressed() const {
    // The hover frame of a pressed button still counts as pressed.
    auto pressed = [](const CSkinButton& b) { return (b.m_nState & ~2) == kPressedState; };
    if (pressed(m_btnSlowBackward)) return 1;
    if (pressed(m_btnSlowForward)) return 2;
    return 0;
}

// The three pieces meet at x = 5 and x = 156. TRUE tells Windows that the background is done, so
// it does not paint over them.
BOOL CBookmarkBarDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpLeft.GetSafeHandle(), 0, 0, 5, kBookmarkBarHeight, TRUE, 0);
    DrawSkinBitmap(pDC, m_bmpMid.GetSafeHandle(), 5, 0, 156, kBookmarkBarHeight, TRUE, 0);
    DrawSkinBitmap(pDC, m_bmpRight.GetSafeHandle(), 156, 0, kBookmarkBarWidth - 1, kBookmarkBarHeight, TRUE, 0);
    return TRUE;
}

LRESULT CBookmarkBarDlg::OnNcHitTest(CPoint point) {
    const LRESULT hit = CDialog::OnNcHitTest(point);
    // Calling the client area a caption lets Windows drag the bar by its background. The buttons
    // are windows of their own and still get their clicks.
    return hit == HTCLIENT ? HTCAPTION : hit;
}

void CBookmarkBarDlg::OnWindowPosChanging(WINDOWPOS* pos) {
    if (!m_bPlaced || !m_pHost || (pos->flags & SWP_NOMOVE)) return;
    const CRect area = m_pHost->VideoArea();
    // An empty area leaves the proposed position alone.
    if (!area.IsRectEmpty()) SnapBookmarkBar(area, &pos->x, &pos->y, pos->cx, pos->cy);
}

BOOL CBookmarkBarDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

void CBookmarkBarDlg::PostNcDestroy() {
    // The host is told while the object still exists. The delete means the bar must be allocated
    // with new, and nothing may touch a member afterwards.
    if (m_pHost) m_pHost->BookmarkBarGone(this);
    delete this;
}
