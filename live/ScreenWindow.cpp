// The screen window's shared side: creation and the frame-rate timer, painting entry, repaint
// requests, the tile drag's image, full screen with its split bar and the smart display's end.
#include "live/ScreenWindow.h"

#include <algorithm>

#include "platform/sys/DynLib.h"

namespace {

constexpr COLORREF kEmptyColour = 0x000000, kDragFrameColour = 0x505096;

}  // namespace

BOOL CScreenBase::CreateChild(CWnd* pOwner, UINT nIDTemplate) {
    m_pOwnerWnd = pOwner;
    SetDialogStyle(WS_CHILD | WS_CLIPCHILDREN);
    // The stand-in pictures lie beside the program (else in the working folder).
    const std::string dir = ExecutableDir();
    // With the error code, a working folder that can't be read gives an empty path instead of an
    // exception.
    std::error_code ec;
    m_tileSide.LoadPictures(dir.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(dir));
    return Create(nIDTemplate, pOwner);
}

BOOL CScreenBase::OnInitDialog() {
    CDialog::OnInitDialog();
    SetTimer(IDT_FRAME_RATE, 1000);
    return TRUE;
}

void CScreenBase::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == IDT_FRAME_RATE) {
        // The timer runs every 1000 ms, so this tick closes one second of the frame counts kept by
        // the tile renderer.
        m_tileSide.TickSecond();
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

BOOL CScreenBase::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, m_crBack);
    // Reports the background as done, so the dialog's own erasing doesn't paint over the screen
    // colour.
    return TRUE;
}

void CScreenBase::OnPaint() {
    // Constructing the paint DC also validates the update region; without it Windows would keep
    // sending paint messages.
    CPaintDC dc(this);
    PaintTiles(&dc, dc.m_ps.rcPaint);
}

void CScreenBase::RepaintAll(bool erase) {
    // Counted before the window check, so requests show up in the counters even when no window
    // exists.
    ++(erase ? m_nErasePaints : m_nPlainPaints);
    if (IsWindow()) Invalidate(erase ? TRUE : FALSE);
}

void CScreenBase::RepaintRect(const RECT* rc) {
    ++m_nPlainPaints;
    if (rc && IsWindow()) InvalidateRect(rc, FALSE);
}

// ---- tile drag ----

bool CScreenBase::BeginTileDrag(CPoint point, const RECT& rc,
                                const std::function<void(CDC*, const RECT&)>& paint) {
    // At least one pixel each way, so an empty tile rectangle still gives a valid bitmap size.
    const int w = std::max<int>(rc.right - rc.left, 1), h = std::max<int>(rc.bottom - rc.top, 1);
    m_bDragging = true;
    m_szDragImage = SIZE{w, h};
    // The mouse position inside the tile: a press at x 130 on a tile starting at 100 gives 30.
    // DropPoint uses this with the image size.
    m_ptHotspot = POINT{point.x - rc.left, point.y - rc.top};
    // Without a window the drag still counts as started, with its size and hotspot set, but has no
    // image or mouse capture.
    if (!IsWindow()) return true;
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    SetCapture();
    // The drag image: the tile's picture in a frame.
    CClientDC screenDc(this);
    CDC mem;
    CBitmap bmp;
    if (!mem.CreateCompatibleDC(&screenDc) || !bmp.CreateCompatibleBitmap(&screenDc, w, h)) {
        // Undoes the flag and the capture set above, so a failed start leaves no half-begun drag.
        m_bDragging = false;
        ReleaseCapture();
        return false;
    }
    CBitmap* old = mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, w, h, kEmptyColour);
    paint(&mem, RECT{1, 1, w - 1, h - 1});
    CPen pen(PS_SOLID, 4, kDragFrameColour);
    CPen* oldPen = mem.SelectObject(&pen);
    // With the hollow brush, Rectangle draws the frame alone and leaves the tile's picture inside
    // it.
    mem.SelectStockObject(NULL_BRUSH);
    mem.Rectangle(0, 0, w, h);
    // The pen and the bitmap must leave the DC before they are used elsewhere or destroyed; the
    // image list can't take a bitmap that is still selected.
    mem.SelectObject(oldPen);
    mem.SelectObject(old);
    CCsGuard g(m_csDrag);
    // Drops a list left from an earlier drag, as a list must be empty before it is created again.
    m_dragImages.DeleteImageList();
    m_dragImages.Create(w, h, ILC_COLOR32 | ILC_MASK, 0, 1);
    m_dragImages.Add(&bmp, 0);
    m_dragImages.BeginDrag(0, CPoint(m_ptHotspot.x, m_ptHotspot.y));
    CPoint at = point;
    ClientToScreen(&at);
    // A null window means the whole screen, so the position has to be in screen coordinates; the
    // later moves convert the same way.
    CImageList::DragEnter(nullptr, at);
    return true;
}

void CScreenBase::MoveTileDrag(CPoint point) {
    if (!IsWindow()) return;
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    CPoint at = point;
    ClientToScreen(&at);
    CCsGuard g(m_csDrag);
    CImageList::DragMove(at);
}

void CScreenBase::EndTileDrag() {
    m_bDragging = false;
    if (!IsWindow()) return;
    CCsGuard g(m_csDrag);
    // The image is taken off the screen first, then the drag ends, and the list is deleted last
    // because the drag uses it until then.
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    ReleaseCapture();
    m_dragImages.DeleteImageList();
}

void CScreenBase::OnRButtonUp(UINT nFlags, CPoint point) {
    if (m_bFullScreen) LeaveFullScreen();
    if (IsWindow()) CDialog::OnRButtonUp(nFlags, point);
}

// ---- full screen ----

void CScreenBase::SetMonitorInfos(const MONITORINFOEX in[4]) {
    for (int i = 0; i < 4; ++i) m_monitors[i] = in[i];
}

void CScreenBase::PlaceSplitBar(const RECT& target, UINT barTemplate) {
    m_pSplitBar->Create(barTemplate, this);
    // Gives the bar its size at the origin; the call at the end positions it against the target.
    // The client size measured in between is what ShowSplitBarNear uses for its band.
    m_pSplitBar->MoveWindow(0, 0, kSplitBarWidth, kSplitBarHeight, TRUE);
    m_pSplitBar->ShowWindow(SW_SHOW);
    CRect bar;
    m_pSplitBar->GetClientRect(&bar);
    m_rcSplitBar = bar;
    m_pSplitBar->PlaceSplitBar(target, 200);
}

void CScreenBase::CloseFullScreen(CWnd* main, COLORREF colour) {
    if (!m_bFullScreen) return;
    if (m_pSplitBar) {
        if (m_pSplitBar->IsWindow()) m_pSplitBar->DestroyWindow();
        m_pSplitBar.reset();
    }
    if (IsWindow()) {
        if (main && main->IsWindow()) {
            main->SetForegroundWindow();
            if (!main->IsWindowVisible()) main->ShowWindow(SW_SHOW);
            SetParent(main);
        }
        ModifyStyle(WS_POPUP | WS_VISIBLE, WS_CHILD, 0);
    }
    const RECT rc = m_rcWindowed;
    // Runs while the full-screen flag is still set, just as opening calls it before setting the
    // flag. A SetScreenRect that asks IsFullScreen sees the old state both times.
    SetScreenRect(rc.left, rc.top, rc.right, rc.bottom, m_nBorder, colour);
    m_bFullScreen = false;
}

void CScreenBase::ShowSplitBarNear(CPoint point, const RECT& screen) {
    if (!m_bFullScreen || !IsWindow()) return;
    const int w = screen.right - screen.left, h = screen.bottom - screen.top;
    const int bw = m_rcSplitBar.right - m_rcSplitBar.left, bh = m_rcSplitBar.bottom - m_rcSplitBar.top;
    // The band is centred and as large as the bar, in coordinates relative to the screen's corner.
    // A 400 by 40 bar on 1920 by 1080 gives x 760 to 1159 and y 1040 to 1079.
    const int x0 = (w - bw) / 2;
    if (point.x >= x0 && point.x < x0 + bw && point.y >= h - bh && point.y < h)
        PostMessage(WM_SPLITBAR_SHOW, 1, 0);
}

LRESULT CScreenBase::OnSplitBarShow(WPARAM show, LPARAM) {
    if (m_pSplitBar) m_pSplitBar->ShowSplitBar(show != 0);
    // Showing the bar may move the focus; the screen needs it back to keep receiving Enter and
    // Escape.
    if (IsWindow()) SetFocus();
    return 0;
}

void CScreenBase::CloseScreen() {
    // The bar goes before the screen that it was created on.
    if (m_pSplitBar && m_pSplitBar->IsWindow()) m_pSplitBar->DestroyWindow();
    if (IsWindow()) DestroyWindow();
    // Without a window the smart display's thread still reads the screen: it ends here.
    StopSmartThread();
}

BOOL CScreenBase::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        LeaveFullScreen();
        // FALSE lets the key go on to normal dispatch, while the TRUE below ends the message here.
        // LeaveFullScreen is called whether or not full screen is on.
        return FALSE;
    }
    if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F4) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CScreenBase::OnSplitBarCommand(WPARAM id, LPARAM) {
    // Signed, so an id below the bar's first one becomes negative and leaves full screen instead
    // of wrapping to a huge button number. With a first id of 500, id 502 is button 2.
    const long long button = static_cast<long long>(id) - m_nBarFirstId;
    // The last button is left out of the split range and falls to the other branch.
    if (button >= 0 && button < CSplitBarDlg::kButtons - 1)
        ChooseBarSplit(m_policy.BarSplit(static_cast<int>(button)), static_cast<int>(button));
    else
        LeaveFullScreen();
    return 0;
}

// ---- the smart display and posted changes ----

bool CScreenBase::StopSmartThread() {
    if (!m_pSmartDisplay) return false;
    m_pSmartDisplay->DestroyWindow();
    m_pSmartDisplay.reset();
    return true;
}

BOOL CScreenBase::DestroyWindow() {
    StopSmartThread();
    return CDialog::DestroyWindow();
}

// Handles the screen's own messages and passes the rest to the dialog.
LRESULT CScreenBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SMART_DISPLAY_VIEW:
            return OnSmartDisplayView(wParam, lParam);
        case WM_SPLITBAR_COMMAND:
            return OnSplitBarCommand(wParam, lParam);
        case WM_SPLITBAR_SHOW:
            return OnSplitBarShow(wParam, lParam);
        default:
            return CDialog::WindowProc(message, wParam, lParam);
    }
}
