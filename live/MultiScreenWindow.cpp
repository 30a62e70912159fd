// The Multi screen as a window: placement and tile rectangles, painting, the mouse, the 1-tile views
// and full screen with its split bar.
#include <algorithm>
#include <bit>

#include "live/MultiScreenDlg.h"
#include "live/SplitBarDlg.h"
#include "platform/sys/DynLib.h"
#include "platform/ui/VideoSurface.h"
#include "protocol/LiveSplit.h"

namespace {

constexpr COLORREF kEmptyColour = 0x000000;
constexpr COLORREF kDragFrameColour = 0x505096;
constexpr int kFamilyN2150 = 6;

bool Meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Holds(const RECT& r, CPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

TileDrawing ChooseTileDrawing(bool visible, bool hasVideo, bool newFrame, int channel,
                              const ScreenRecorderState* rec) {
    const WORD bit = channel >= 0 && channel < 16 ? static_cast<WORD>(1u << channel) : 0;
    const bool covert = rec && (rec->covertMask & bit);
    const bool lost = rec && (rec->videoLossMask & bit);
    if (visible && hasVideo) {
        if (rec && (rec->liveOn || (rec->playOn && rec->playDrawing))) {
            if (covert) return TileDrawing::Covert;
            if (newFrame) return TileDrawing::Picture;
            if (rec->liveOn && lost) return TileDrawing::VideoLoss;
            return TileDrawing::Empty;
        }
        return newFrame ? TileDrawing::Picture : TileDrawing::Empty;
    }
    if (rec && rec->newer) {
        if (rec->liveOn) {
            if (lost) return TileDrawing::VideoLoss;
            if (covert && (rec->family == kFamilyN2150 || !rec->covertViewRight)) return TileDrawing::Covert;
        }
        if (rec->playOn && rec->playDrawing && covert) return TileDrawing::Covert;
    }
    return TileDrawing::Empty;
}

CMultiScreenDlg::~CMultiScreenDlg() {
    if (m_pSplitBar && m_pSplitBar->IsWindow()) m_pSplitBar->DestroyWindow();
    if (IsWindow()) DestroyWindow();
}

BOOL CMultiScreenDlg::CreateScreen(CWnd* pOwner) {
    m_pOwnerWnd = pOwner;
    SetDialogStyle(WS_CHILD | WS_CLIPCHILDREN);
    m_tileSide.LoadPictures(ExecutableDir());
    m_tileSide.Osd().SetOsdFont(13, 400, "Tahoma");
    return Create(IDD_MULTI_SCREEN, pOwner);
}

BOOL CMultiScreenDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetTimer(IDT_FRAME_RATE, 1000);
    return TRUE;
}

void CMultiScreenDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == IDT_FRAME_RATE) {
        m_tileSide.TickSecond();
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

void CMultiScreenDlg::SetScreenRect(int left, int top, int right, int bottom, int border,
                                    COLORREF background) {
    m_rcScreen = {left, top, right, bottom};
    if (IsWindow()) {
        MoveWindow(left, top, right - left, bottom - top, TRUE);
        ShowWindow(SW_SHOW);
    }
    m_nBorder = border;
    m_crBackground = background;
    m_brBackground.DeleteObject();
    m_brBackground.CreateSolidBrush(background);
    {
        // The painting reads the rectangles under the channel locks.
        for (auto& cs : m_csChannel) cs.Lock();
        multi::ComputeTileRects(right - left, bottom - top, border, m_rcTile);
        for (auto& cs : m_csChannel) cs.Unlock();
    }
    if (IsWindow()) Invalidate(TRUE);
}

RECT CMultiScreenDlg::TileRect(int mode, int tile) const {
    if (mode < 0 || mode >= kModes || tile < 0 || tile >= kChannels) return {};
    return m_rcTile[mode][tile];
}

HBRUSH CMultiScreenDlg::OnCtlColor(CDC*, CWnd*, UINT) {
    return m_brBackground;
}

BOOL CMultiScreenDlg::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, m_crBackground);
    return TRUE;
}

void CMultiScreenDlg::OnPaint() {
    CPaintDC dc(this);
    PaintTiles(&dc, dc.m_ps.rcPaint);
}

bool CMultiScreenDlg::Recorder(ScreenRecorderState* out) const {
    return m_pHost && m_pHost->ScreenRecorder(m_nIndex, out);
}

TileDrawing CMultiScreenDlg::TileDrawingOf(int tile) const {
    if (tile < 0 || tile >= kChannels) return TileDrawing::Empty;
    ScreenRecorderState rec;
    const bool has = Recorder(&rec);
    const int c = m_nTileMap[tile];
    const WORD bit = c >= 0 && c < kChannels ? static_cast<WORD>(1u << c) : 0;
    return ChooseTileDrawing(TileVisible(tile), (m_wVideoMask & bit) != 0, (m_wNewFrameMask & bit) != 0, c,
                             has ? &rec : nullptr);
}

void CMultiScreenDlg::PaintTiles(CDC* pDC, const RECT& update) {
    const int mode = m_nSplitMode;
    const multi::PaintPlan plan = multi::PlanPage(mode, m_nPage);
    for (int p : plan.tiles) PaintTile(pDC, update, p);
    for (int e : plan.emptyPlaces) {
        const RECT rc = m_rcTile[mode][e];
        if (Meets(rc, update)) m_tileSide.PaintEmptyTile(pDC, rc);
    }
}

void CMultiScreenDlg::PaintTile(CDC* pDC, const RECT& update, int tile) {
    if (tile < 0 || tile >= kChannels) return;
    const int c = m_nTileMap[tile];
    if (c < 0 || c >= kChannels) return;
    ScreenRecorderState rec;
    const bool has = Recorder(&rec);
    const WORD bit = static_cast<WORD>(1u << c);
    const TileDrawing drawing = ChooseTileDrawing(TileVisible(tile), (m_wVideoMask & bit) != 0,
                                                  (m_wNewFrameMask & bit) != 0, c, has ? &rec : nullptr);
    // Asked before the channel lock: the host takes its slot lock.
    const TileOverlay overlay = drawing == TileDrawing::Picture ? OverlayOf(tile) : TileOverlay{};
    CCsGuard g(m_csChannel[c]);
    const RECT rc = m_rcTile[m_nSplitMode][tile];
    if (!Meets(rc, update)) return;
    switch (drawing) {
        case TileDrawing::Picture:
            m_tileSide.PaintTile(pDC, rc, c, Facts(), overlay);
            break;
        case TileDrawing::Covert:
            m_tileSide.PaintCovertTile(pDC, rc, !(has && rec.newer));
            break;
        case TileDrawing::VideoLoss:
            m_tileSide.PaintVideoLossTile(pDC, rc, c, m_nOsdMode, (m_wPresentMask & bit) != 0);
            break;
        case TileDrawing::Empty:
            m_tileSide.PaintEmptyTile(pDC, rc);
            break;
    }
}

// ---- mouse ----------------------------------------------------------------------------------------

int CMultiScreenDlg::TileAt(CPoint point) const {
    const int mode = m_nSplitMode;
    const WORD present = m_wPresentMask;
    for (int p = 0; p < kChannels; ++p) {
        const int c = m_nTileMap[p];
        if (TileVisible(p) && c >= 0 && c < kChannels && (present >> c & 1) &&
            Holds(m_rcTile[mode][p], point))
            return p;
    }
    return -1;
}

void CMultiScreenDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    m_nSourceTile = -1;
    if (m_pHost && !m_bFullScreen) m_pHost->SelectScreenPanel(m_nIndex % 4 + 1);
    if (m_pHost) m_pHost->InvalidatePanelStrip();
    if (m_nSplitMode == 0 || (m_pHost && m_pHost->DomeMenuOn(m_nIndex))) {
        CDialog::OnLButtonDown(nFlags, point);
        return;
    }
    m_nSourceTile = TileAt(point);
    if (m_nSourceTile < 0) {
        SetCursor(LoadCursor(nullptr, IDC_NO));
        return;
    }
    m_bDragging = true;
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    if (IsWindow()) SetCapture();
    RECT rc = m_rcTile[m_nSplitMode][m_nSourceTile];
    rc.left += 1, rc.top += 1, rc.right -= 1, rc.bottom -= 1;
    const int w = std::max<int>(rc.right - rc.left, 1), h = std::max<int>(rc.bottom - rc.top, 1);
    m_szDragImage = CSize(w, h);
    m_ptDragImage = CPoint(rc.left, rc.top);
    m_ptHotspot = CPoint(point.x - rc.left, point.y - rc.top);
    if (!IsWindow()) return;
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
    const int c = m_nTileMap[m_nSourceTile];
    TileOverlay bare;
    bare.osdMode = 2;  // the picture alone
    m_tileSide.PaintTile(&mem, RECT{1, 1, w - 1, h - 1}, c, Facts(), bare);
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
    m_dragImages.BeginDrag(0, m_ptHotspot);
    CPoint at = point;
    ClientToScreen(&at);
    CImageList::DragEnter(nullptr, at);
}

void CMultiScreenDlg::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_bDragging) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        m_ptDragImage = CPoint(point.x - m_ptHotspot.x, point.y - m_ptHotspot.y);
        CPoint at = point;
        if (IsWindow()) ClientToScreen(&at);
        CCsGuard g(m_csDrag);
        CImageList::DragMove(at);
        return;
    }
    if (m_bFullScreen) {
        const int w = m_rcScreen.right - m_rcScreen.left, h = m_rcScreen.bottom - m_rcScreen.top;
        const int bw = m_rcSplitBar.right - m_rcSplitBar.left, bh = m_rcSplitBar.bottom - m_rcSplitBar.top;
        const int x0 = (w - bw) / 2;
        if (point.x >= x0 && point.x < x0 + bw && point.y >= h - bh && point.y < h && IsWindow())
            PostMessage(WM_SPLITBAR_SHOW, 1, 0);
    }
    CDialog::OnMouseMove(nFlags, point);
}

void CMultiScreenDlg::EndDrag() {
    m_ptDragImage = CPoint(0, 0);
    m_bDragging = false;
    CCsGuard g(m_csDrag);
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    ReleaseCapture();
    m_dragImages.DeleteImageList();
}

void CMultiScreenDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_bDragging || (m_pHost && m_pHost->DomeMenuOn(m_nIndex))) {
        CDialog::OnLButtonUp(nFlags, point);
        return;
    }
    EndDrag();
    const CPoint drop(point.x + m_szDragImage.cx / 2 - m_ptHotspot.x,
                      point.y + m_szDragImage.cy / 2 - m_ptHotspot.y);
    const int target = TileAt(drop), source = m_nSourceTile;
    if (target < 0) return;
    if (source >= 0 && source < kChannels) {
        for (auto& cs : m_csChannel) cs.Lock();
        const int t = m_nTileMap[source];
        m_nTileMap[source] = m_nTileMap[target].load();
        m_nTileMap[target] = t;
        for (auto& cs : m_csChannel) cs.Unlock();
    }
    if (target == source) FollowPtz(m_nTileMap[target]);
    Repaint(false);
}

void CMultiScreenDlg::OnLButtonDblClk(UINT, CPoint) {
    ToggleChannelFull(false);
}

void CMultiScreenDlg::OnRButtonUp(UINT nFlags, CPoint point) {
    if (m_bFullScreen) LeaveFullScreen();
    CDialog::OnRButtonUp(nFlags, point);
}

// ---- PTZ following --------------------------------------------------------------------------------

void CMultiScreenDlg::FollowPtz(int channel) {
    ScreenRecorderState rec;
    if (!Recorder(&rec) || !rec.ptzWindowOpen || channel == rec.ptzChannel) return;
    m_pHost->FollowPtzChannel(m_nIndex, channel);
}

void CMultiScreenDlg::KeepPtzOnScreen() {
    ScreenRecorderState rec;
    if (!Recorder(&rec) || !rec.ptzWindowOpen) return;
    const WORD visible = m_wVisibleMask, present = m_wPresentMask;
    if (!rec.newer) {
        const int t = rec.ptzChannel;
        const bool shown = t >= 0 && t < kChannels && (visible >> t & 1) && (present >> m_nTileMap[t] & 1);
        if (shown) return;
        for (int p = 0; p < kChannels; ++p)
            if ((visible >> p & 1) && (present >> m_nTileMap[p] & 1)) {
                if (m_nTileMap[p] != rec.ptzChannel) m_pHost->FollowPtzChannel(m_nIndex, m_nTileMap[p]);
                return;
            }
        return;
    }
    if ((visible & 1) && !(rec.videoLossMask & 1)) {
        m_pHost->FollowPtzChannel(m_nIndex, rec.ptzChannel);  // sent again unchanged
        return;
    }
    for (int p = 0; p < kChannels; ++p) {
        const int c = m_nTileMap[p];
        if ((visible >> p & 1) && !(rec.videoLossMask >> c & 1)) {
            m_pHost->FollowPtzChannel(m_nIndex, c);
            return;
        }
    }
}

// ---- 1-tile views ---------------------------------------------------------------------------------

void CMultiScreenDlg::RequestShown() {
    if (m_pHost) m_pHost->RequestShownChannels(m_nIndex, GetVisibleChannelMask());
}

bool CMultiScreenDlg::ShowChannelFullIfAvailable(int channel) {
    if (channel < 0 || channel >= kChannels || !(m_wPresentMask >> channel & 1)) return false;
    const int p = FindChannelTile(channel);
    if (p < 0) return false;
    m_nPage = p;
    m_nSplitMode = 0;
    m_nSavedMode = 0;
    m_wVisibleMask = static_cast<WORD>(1u << p);
    FollowPtz(channel);
    m_wVideoMask = 0;
    Repaint(true);
    if (m_pHost) m_pHost->PressScreenSplitButton(m_nIndex, 0);
    m_bPageHold = true;
    return true;
}

void CMultiScreenDlg::ShowChannelFull(int channel) {
    const int p = FindChannelTile(channel);
    if (p < 0) return;
    m_bToggleActive = false;
    m_nSplitMode = 0;
    m_wVisibleMask = static_cast<WORD>(1u << p);
    FollowPtz(channel);
    m_wVideoMask = 0;
    Repaint(true);
    m_bPageHold = true;
    m_nPage = p;
    ScreenRecorderState rec;
    if (Recorder(&rec) && rec.newer) {
        WORD mask = rec.liveChannelMask;
        if (rec.family == kFamilyN2150) mask &= m_wPresentMask;
        if (mask >> channel & 1) m_nFocusChannel = channel;
    }
}

void CMultiScreenDlg::ToggleChannelFull(bool) {
    if (m_pHost && m_pHost->DomeMenuOn(m_nIndex)) return;
    ScreenRecorderState rec;
    const bool has = Recorder(&rec);
    if (!m_bToggleActive) {
        if (m_nSourceTile < 0 || m_nSourceTile >= kChannels) return;
        m_nToggleMode = m_nSplitMode;
        m_nTogglePage = m_nPage;
        const int ch = m_nTileMap[m_nSourceTile];
        ShowChannelFullIfAvailable(ch);
        if (has && rec.newer) {
            WORD mask = rec.liveChannelMask;
            if (rec.family == kFamilyN2150) mask &= m_wPresentMask;
            if (ch >= 0 && ch < kChannels && (mask >> ch & 1)) m_nFocusChannel = ch;
        }
        m_bToggleActive = true;
    } else {
        m_wVideoMask = 0;
        m_nSplitMode = m_nToggleMode;
        m_nPage = m_nTogglePage;
        m_nSavedMode = m_nToggleMode;
        if (m_pHost) m_pHost->PressScreenSplitButton(m_nIndex, SplitButtonOfMode(m_nToggleMode));
        m_bToggleActive = false;
        UpdateVisibleMask();
    }
    if (has && rec.newer) RequestShown();
    m_bPageHold = false;
    // A frozen live picture gets no new frames: draw what is there now.
    if (has && rec.liveOn && rec.liveFrozen) Repaint(true);
}

// ---- full screen ----------------------------------------------------------------------------------

void CMultiScreenDlg::SetMonitorInfos(const MONITORINFOEX in[4]) {
    for (int i = 0; i < 4; ++i) m_monitors[i] = in[i];
}

void CMultiScreenDlg::GetMonitorInfos(MONITORINFOEX out[4]) const {
    for (int i = 0; i < 4; ++i) out[i] = m_monitors[i];
}

void CMultiScreenDlg::EnterFullScreen(int monitor) {
    if (m_bFullScreen || !IsWindow()) return;
    m_rcSaved = m_rcScreen;
    ModifyStyle(WS_CHILD, WS_POPUP, 0);
    SetParent(CWnd::FromHandle(GetDesktopWindow()));
    // 0 is the main window's primary monitor; an index outside the table too.
    int m = monitor;
    if (m <= 0 || m >= 4) m = m_pHost ? m_pHost->PrimaryMonitor() : 0;
    if (m < 0 || m >= 4) m = 0;
    const RECT target = m_monitors[m].rcMonitor;
    m_pSplitBar = std::make_unique<CSplitBarMultiDlg>(this);
    m_pSplitBar->Create(107, this);
    m_pSplitBar->MoveWindow(0, 0, kSplitBarWidth, kSplitBarHeight, TRUE);
    m_pSplitBar->ShowWindow(SW_SHOW);
    CRect bar;
    m_pSplitBar->GetClientRect(&bar);
    SetSplitBarRect(bar);
    m_pSplitBar->PlaceSplitBar(target, 200);
    SetScreenRect(target.left, target.top, target.right, target.bottom, m_nBorder, kScreenPlainColour);
    m_bFullScreen = true;
    SetFocus();
}

void CMultiScreenDlg::LeaveFullScreen() {
    if (!m_bFullScreen) return;
    if (m_pSplitBar) {
        if (m_pSplitBar->IsWindow()) m_pSplitBar->DestroyWindow();
        m_pSplitBar.reset();
    }
    CWnd* main = m_pHost ? m_pHost->MainWindow() : m_pOwnerWnd;
    if (main && main->IsWindow()) {
        main->SetForegroundWindow();
        if (!main->IsWindowVisible()) main->ShowWindow(SW_SHOW);
        SetParent(main);
    }
    ModifyStyle(WS_POPUP | WS_VISIBLE, WS_CHILD, 0);
    SetScreenRect(m_rcSaved.left, m_rcSaved.top, m_rcSaved.right, m_rcSaved.bottom, m_nBorder,
                  kScreenFrameColour);
    m_bFullScreen = false;
}

LRESULT CMultiScreenDlg::OnSplitBarCommand(WPARAM id, LPARAM) {
    static constexpr int kMode[9] = {0, 1, 2, 3, 5, 6, 7, 13, 14};
    if (id >= 21390 && id <= 21398) {
        const int n = static_cast<int>(id - 21390);
        if (m_pHost) m_pHost->ChangeScreenSplit(m_nIndex, kMode[n], n);
    } else {
        LeaveFullScreen();
    }
    return 0;
}

LRESULT CMultiScreenDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SMART_DISPLAY_VIEW) return OnSmartDisplayView(wParam, lParam);
    return CScreenWindow::WindowProc(message, wParam, lParam);
}

void CMultiScreenDlg::ResetForSplit(int mode) {
    m_bToggleActive = false;
    m_wVideoMask = 0;
    m_nSavedMode = mode;
}
