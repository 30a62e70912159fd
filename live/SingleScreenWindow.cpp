// The Single screen as a window: placement and tile rectangles, painting, the mouse with its tile
// drag, and full screen with its split bar.
#include <algorithm>
#include <filesystem>

#include "live/SingleScreenDlg.h"
#include "live/SplitBarDlg.h"
#include "platform/ui/VideoSurface.h"

namespace {

constexpr COLORREF kEmptyColour = 0x000000, kDragFrameColour = 0x505096;

constexpr UINT IDT_FRAME_RATE_SINGLE = 21087;
constexpr UINT kSplitBarFirst = 21400, kSplitBarLast = 21408;
constexpr UINT WM_SINGLE_VIEW_CHANGE = WM_APP + 0x120;

bool Meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

CSingleScreenDlg::~CSingleScreenDlg() {
    if (m_pSplitBar && m_pSplitBar->IsWindow()) m_pSplitBar->DestroyWindow();
    if (IsWindow()) DestroyWindow();
}

BOOL CSingleScreenDlg::CreateScreen(CWnd* pOwner) {
    m_pOwnerWnd = pOwner;
    SetDialogStyle(WS_CHILD | WS_CLIPCHILDREN);
    return Create(IDD_SINGLE_SCREEN, pOwner);
}

BOOL CSingleScreenDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The stand-in pictures lie beside the program.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    m_tileSide.LoadPictures(ec ? std::filesystem::current_path(ec) : exe.parent_path());
    SetTimer(IDT_FRAME_RATE_SINGLE, 1000);
    return TRUE;
}

void CSingleScreenDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == IDT_FRAME_RATE_SINGLE) {
        m_tileSide.TickSecond();
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

void CSingleScreenDlg::SetScreenRect(int left, int top, int right, int bottom, int border, COLORREF colour) {
    if (IsWindow()) {
        MoveWindow(left, top, right - left, bottom - top, TRUE);
        ShowWindow(SW_SHOW);
    }
    {
        CCsGuard lock(m_csTiles);
        m_rcScreen = RECT{left, top, right, bottom};
        m_nBorder = border;
        m_crBack = colour;
        BuildRects();
    }
    Repaint(true);
}

BOOL CSingleScreenDlg::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, m_crBack);
    return TRUE;
}

void CSingleScreenDlg::OnPaint() {
    CPaintDC dc(this);
    PaintTiles(&dc, dc.m_ps.rcPaint);
}

void CSingleScreenDlg::PaintTiles(CDC* pDC, const RECT& update) {
    const int gi = m_nGroup, mode = m_groups[gi].mode, n = TilesPerPage(mode), first = n * m_groups[gi].page;
    for (int tile = first; tile < first + n; ++tile) {
        if (tile < kTiles) {
            PaintTile(pDC, update, tile);
            continue;
        }
        // Past the last tile: the same position of the page, painted empty.
        const int entry = tile - n;
        LockTile(entry);
        const RECT rc = TileRect(mode, entry);
        if (Meets(rc, update)) m_tileSide.PaintEmptyTile(pDC, rc);
        UnlockTile(entry);
    }
}

void CSingleScreenDlg::PaintTile(CDC* pDC, const RECT& update, int tile) {
    if (tile < 0 || tile >= kTiles) return;
    // Asked before the tile lock: the owner takes its slot lock.
    const RECT asked = TileRect(m_groups[m_nGroup].mode, tile);
    const TileOverlay overlay = OverlayOf(tile, asked.right - asked.left);
    LockTile(tile);
    const int gi = m_nGroup;
    const RECT rc = TileRect(m_groups[gi].mode, tile);
    if (Meets(rc, update)) {
        const Group& g = m_groups[gi];
        const std::uint64_t bit = std::uint64_t{1} << tile;
        const bool picture = (g.visible & bit) && (g.picture & bit);
        if (!picture) {
            m_tileSide.PaintEmptyTile(pDC, rc);
        } else if (!m_bPaintHold[tile]) {
            // A position still holding another tile's picture shows empty until its own comes.
            if (PositionHoldsOwnPicture(tile)) {
                m_tileSide.PaintTile(pDC, rc, tile, FactsOf(tile), overlay);
            } else {
                m_tileSide.PaintEmptyTile(pDC, rc);
            }
        }
    }
    UnlockTile(tile);
}

TileOverlay CSingleScreenDlg::OverlayOf(int tile, int tileWidth) const {
    TileOverlay overlay;
    if (tile < 0 || tile >= kTiles) return overlay;
    overlay.osdMode = m_nOsdMode;
    const TileTextState texts = m_tileSide.Texts(tile);
    overlay.sound = m_pOwner->HasAudioOut() && texts.audioIcon >= 0 && texts.audioIconX + 16 < tileWidth;
    overlay.ptzX = kSinglePtzIconX;
    if (kSinglePtzIconX + 16 >= tileWidth) return overlay;
    int slot = -1, channel = -1;
    {
        CCsGuard lock(m_csTiles);
        slot = m_tiles[m_nGroup][tile].slot;
        channel = m_tiles[m_nGroup][tile].channel;
    }
    // The marker only on the channel the recorder's open PTZ control window steers.
    SinglePtzState ptz;
    if (slot < 0 || slot >= kSlots || channel < 0 || channel >= kChannels ||
        !m_pOwner->PtzState(slot, &ptz) || !ptz.control || ptz.channel != channel)
        return overlay;
    const int state = ptz.newer ? ptz.padMode : m_nPtzState[tile].load();
    overlay.ptzState = state >= 0 ? state : 0;
    return overlay;
}

// ---- mouse ----

int CSingleScreenDlg::TileAt(POINT pt) const {
    CCsGuard lock(m_csTiles);
    const Group& g = m_groups[m_nGroup];
    const std::uint64_t shown = g.visible & g.assigned;
    for (int t = 0; t < kTiles; ++t) {
        const RECT& rc = m_rcTiles[g.mode][t];
        if ((shown >> t & 1) && pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom)
            return t;
    }
    return -1;
}

void CSingleScreenDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    m_nLastClicked = -1;
    if (m_groups[m_nGroup].mode == 0) return;
    const int t = TileAt(point);
    if (t < 0) {
        if (IsWindow()) SetCursor(LoadCursor(nullptr, IDC_NO));
        return;
    }
    m_nLastClicked = t;
    m_ptDown = point;
    m_bDragging = true;
    RECT rc = TileRect(m_groups[m_nGroup].mode, t);
    const int w = std::max<int>(rc.right - rc.left, 1), h = std::max<int>(rc.bottom - rc.top, 1);
    m_szDragImage = SIZE{w, h};
    m_ptHotspot = POINT{point.x - rc.left, point.y - rc.top};
    if (!IsWindow()) return;
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    SetCapture();
    // The drag image: the tile's picture in a frame.
    CClientDC screenDc(this);
    CDC mem;
    CBitmap bmp;
    if (!mem.CreateCompatibleDC(&screenDc) || !bmp.CreateCompatibleBitmap(&screenDc, w, h)) {
        m_bDragging = false;
        ReleaseCapture();
        return;
    }
    CBitmap* old = mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, w, h, kEmptyColour);
    LockTile(t);
    if (CVideoSurface* s = m_tileSide.Surface(t); s && s->IsCreated() && PositionHoldsOwnPicture(t))
        s->Blt(&mem, RECT{1, 1, w - 1, h - 1}, RECT{0, 0, s->Width(), s->Height()});
    UnlockTile(t);
    CPen pen(PS_SOLID, 4, kDragFrameColour);
    CPen* oldPen = mem.SelectObject(&pen);
    mem.SelectStockObject(NULL_BRUSH);
    mem.Rectangle(0, 0, w, h);
    mem.SelectObject(oldPen);
    mem.SelectObject(old);
    CCsGuard g(m_csDrag);
    m_dragImages.DeleteImageList();
    m_dragImages.Create(w, h, ILC_COLOR32 | ILC_MASK, 0, 1);
    m_dragImages.Add(&bmp, 0);
    m_dragImages.BeginDrag(0, CPoint(m_ptHotspot.x, m_ptHotspot.y));
    CPoint at = point;
    ClientToScreen(&at);
    CImageList::DragEnter(nullptr, at);
    (void)nFlags;
}

void CSingleScreenDlg::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_bDragging) {
        if (!IsWindow()) return;
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        CPoint at = point;
        ClientToScreen(&at);
        CCsGuard g(m_csDrag);
        CImageList::DragMove(at);
        return;
    }
    if (m_bFullScreen && IsWindow()) {
        const RECT scr = ScreenRect();
        const int w = scr.right - scr.left, h = scr.bottom - scr.top;
        const int bw = m_rcSplitBar.right - m_rcSplitBar.left, bh = m_rcSplitBar.bottom - m_rcSplitBar.top;
        const int x0 = (w - bw) / 2;
        if (point.x >= x0 && point.x < x0 + bw && point.y >= h - bh && point.y < h)
            PostMessage(WM_SPLITBAR_SHOW, 1, 0);
    }
    CDialog::OnMouseMove(nFlags, point);
}

void CSingleScreenDlg::EndDrag() {
    m_bDragging = false;
    if (!IsWindow()) return;
    CCsGuard g(m_csDrag);
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    ReleaseCapture();
    m_dragImages.DeleteImageList();
}

void CSingleScreenDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_bDragging) {
        if (IsWindow()) CDialog::OnLButtonUp(nFlags, point);
        return;
    }
    EndDrag();
    const int clicked = m_nLastClicked;
    if (clicked < 0) return;
    // The drop point is the centre of the dragged picture.
    const POINT drop{point.x - m_ptHotspot.x + m_szDragImage.cx / 2,
                     point.y - m_ptHotspot.y + m_szDragImage.cy / 2};
    const int target = TileAt(drop);
    if (target < 0) return;
    if (target != clicked) {
        // Ascending, as Arrange takes them.
        const int lo = std::min(clicked, target), hi = std::max(clicked, target);
        LockTile(lo);
        LockTile(hi);
        SwapTiles(clicked, target);
        UnlockTile(hi);
        UnlockTile(lo);
        Repaint(true);
        return;
    }
    PtzMove move;
    {
        CCsGuard lock(m_csTiles);
        move = FollowTile(clicked, true);
    }
    ApplyPtzMove(move);
}

void CSingleScreenDlg::OnLButtonDblClk(UINT, CPoint) {
    ToggleChannelFull(FALSE);
}

void CSingleScreenDlg::OnRButtonUp(UINT nFlags, CPoint point) {
    if (m_bFullScreen) LeaveFullScreen();
    if (IsWindow()) CDialog::OnRButtonUp(nFlags, point);
}

// ---- full screen ----

void CSingleScreenDlg::SetMonitorInfos(const MONITORINFOEX in[4]) {
    for (int i = 0; i < 4; ++i) m_monitors[i] = in[i];
}

void CSingleScreenDlg::GetMonitorInfos(MONITORINFOEX out[4]) const {
    for (int i = 0; i < 4; ++i) out[i] = m_monitors[i];
}

void CSingleScreenDlg::EnterFullScreen(int monitor) {
    if (m_bFullScreen) return;
    const RECT target = m_monitors[monitor >= 0 && monitor < 4 ? monitor : 0].rcMonitor;
    m_rcWindowed = ScreenRect();
    if (IsWindow()) {
        ModifyStyle(WS_CHILD, WS_POPUP, 0);
        SetParent(CWnd::FromHandle(GetDesktopWindow()));
        m_pSplitBar = std::make_unique<CSplitBarSingleDlg>(this);
        m_pSplitBar->Create(21420, this);
        m_pSplitBar->MoveWindow(0, 0, kSplitBarWidth, kSplitBarHeight, TRUE);
        m_pSplitBar->ShowWindow(SW_SHOW);
        CRect bar;
        m_pSplitBar->GetClientRect(&bar);
        m_rcSplitBar = bar;
        m_pSplitBar->PlaceSplitBar(target, 200);
    }
    // Border and colour stay as they are.
    SetScreenRect(target.left, target.top, target.right, target.bottom, m_nBorder, m_crBack);
    m_bFullScreen = true;
    if (IsWindow()) SetFocus();
}

void CSingleScreenDlg::LeaveFullScreen() {
    if (!m_bFullScreen) return;
    if (m_pSplitBar) {
        if (m_pSplitBar->IsWindow()) m_pSplitBar->DestroyWindow();
        m_pSplitBar.reset();
    }
    if (IsWindow()) {
        if (m_pOwnerWnd && m_pOwnerWnd->IsWindow()) {
            m_pOwnerWnd->SetForegroundWindow();
            if (!m_pOwnerWnd->IsWindowVisible()) m_pOwnerWnd->ShowWindow(SW_SHOW);
            SetParent(m_pOwnerWnd);
        }
        ModifyStyle(WS_POPUP | WS_VISIBLE, WS_CHILD, 0);
    }
    const RECT rc = m_rcWindowed;
    SetScreenRect(rc.left, rc.top, rc.right, rc.bottom, m_nBorder, m_crBack);
    m_bFullScreen = false;
}

LRESULT CSingleScreenDlg::OnSplitBarCommand(WPARAM id, LPARAM) {
    if (id >= kSplitBarFirst && id <= kSplitBarLast)
        m_pOwner->SetSingleSplit(static_cast<int>(id - kSplitBarFirst));
    else
        LeaveFullScreen();
    return 0;
}

void CSingleScreenDlg::PostViewChange(std::function<void()> fn) {
    if (!IsWindow()) {
        fn();
        return;
    }
    {
        CCsGuard lock(m_csPosted);
        m_posted.push_back(std::move(fn));
    }
    PostMessage(WM_SINGLE_VIEW_CHANGE, 0, 0);
}

LRESULT CSingleScreenDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SINGLE_VIEW_CHANGE) {
        std::vector<std::function<void()>> posted;
        {
            CCsGuard lock(m_csPosted);
            posted.swap(m_posted);
        }
        for (auto& fn : posted) fn();
        return 0;
    }
    if (message == WM_SMART_DISPLAY_VIEW) return OnSmartDisplayView(wParam, lParam);
    return CScreenWindow::WindowProc(message, wParam, lParam);
}
