// The Multi screen as a window: placement and tile rectangles, painting, the mouse, the 1-tile views
// and full screen with its split bar.
#include <algorithm>
#include <bit>

#include "live/MultiScreenDlg.h"
#include "live/SplitBarDlg.h"
#include "platform/ui/VideoSurface.h"
#include "protocol/LiveSplit.h"
#include "records/ModelFamily.h"

namespace {

// Left and top edges belong to the rectangle, right and bottom do not, so two tiles that share an
// edge never both claim a point. A tile from x 0 to 100 holds 99 but not 100.
bool Holds(const RECT& r, CPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// Works from flags alone, in order of precedence. A visible tile with video can get its picture;
// any other tile can get only a covert or loss sign, and only from a recorder marked newer.
// Whatever matches no case is drawn empty.
TileDrawing ChooseTileDrawing(bool visible, bool hasVideo, bool newFrame, int channel,
                              const ScreenRecorderState* rec) {
    // A channel outside 0-15 gives no bit, so both mask tests below fail and the shift stays in
    // range. Channel 3 gives 0x0008.
    const WORD bit = channel >= 0 && channel < 16 ? static_cast<WORD>(1u << channel) : 0;
    const bool covert = rec && (rec->covertMask & bit);
    const bool lost = rec && (rec->videoLossMask & bit);
    if (visible && hasVideo) {
        if (rec && (rec->liveOn || (rec->playOn && rec->playDrawing))) {
            // Tested before the new frame, so a covert channel's picture is not drawn even when a
            // frame has just arrived.
            if (covert) return TileDrawing::Covert;
            if (newFrame) return TileDrawing::Picture;
            // Loss counts only with live on. In playback a tile without a new frame stays empty,
            // whatever the loss mask says.
            if (rec->liveOn && lost) return TileDrawing::VideoLoss;
            return TileDrawing::Empty;
        }
        return newFrame ? TileDrawing::Picture : TileDrawing::Empty;
    }
    // Reached by tiles that are hidden or have no video. In live, loss now comes before covert,
    // the reverse of the order above.
    if (rec && rec->newer) {
        if (rec->liveOn) {
            if (lost) return TileDrawing::VideoLoss;
            // With the covert view right the live sign is left out, except for MF_N2150, which
            // shows it either way. The playback test below does not ask for the right.
            if (covert && (rec->family == MF_N2150 || !rec->covertViewRight)) return TileDrawing::Covert;
        }
        if (rec->playOn && rec->playDrawing && covert) return TileDrawing::Covert;
    }
    return TileDrawing::Empty;
}

CMultiScreenDlg::~CMultiScreenDlg() {
    CloseScreen();
}

BOOL CMultiScreenDlg::CreateScreen(CWnd* pOwner) {
    m_tileSide.Osd().SetOsdFont(13, 400, "Tahoma");
    return CreateChild(pOwner, IDD_MULTI_SCREEN);
}

void CMultiScreenDlg::SetScreenRect(int left, int top, int right, int bottom, int border,
                                    COLORREF background) {
    m_rcScreen = {left, top, right, bottom};
    if (IsWindow()) {
        MoveWindow(left, top, right - left, bottom - top, TRUE);
        ShowWindow(SW_SHOW);
    }
    m_nBorder = border;
    m_crBack = background;
    // The brush object is reused, so its old handle is released before a new one is made.
    // OnCtlColor hands out this same brush.
    m_brBackground.DeleteObject();
    m_brBackground.CreateSolidBrush(background);
    {
        // The painting reads the rectangles under the channel locks.
        for (auto& cs : m_csChannel) cs.Lock();
        // Only width and height go in, so the rectangles count from the window's own corner, as
        // mouse points do. A window at 200,100 still has its first tiles near 0,0.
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

// False without a host or when the host has no state to give; callers then leave the output
// unread. True also proves that m_pHost is set, which the PTZ methods rely on.
bool CMultiScreenDlg::Recorder(ScreenRecorderState* out) const {
    return m_pHost && m_pHost->ScreenRecorder(m_nIndex, out);
}

// Gives the same answer PaintTile acts on, without drawing or taking a channel lock. An unmapped
// tile gets a zero bit and so counts as having no video.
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
    const int mode = m_view.SplitMode();
    // The plan splits the page into tiles to draw through the channel map and places with nothing
    // behind them. The latter need no channel, so they are painted here without a lock.
    const multi::PaintPlan plan = multi::PlanPage(mode, m_view.Page());
    for (int p : plan.tiles) PaintTile(pDC, update, p);
    for (int e : plan.emptyPlaces) {
        const RECT rc = m_rcTile[mode][e];
        if (RectsMeet(rc, update)) m_tileSide.PaintEmptyTile(pDC, rc);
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
    // Read under the lock, because SetScreenRect rewrites the rectangles while it holds all the
    // channel locks.
    const RECT rc = m_rcTile[m_view.SplitMode()][tile];
    if (!RectsMeet(rc, update)) return;
    switch (drawing) {
        case TileDrawing::Picture:
            m_tileSide.PaintTile(pDC, rc, c, Facts(), overlay);
            break;
        case TileDrawing::Covert:
            // The last argument is true when the recorder is unknown or not marked newer.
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
    const int mode = m_view.SplitMode();
    const WORD present = m_wPresentMask;
    // Tiles whose channel is not present are passed over, so a press or a drop on one counts as
    // hitting no tile.
    for (int p = 0; p < kChannels; ++p) {
        const int c = m_nTileMap[p];
        if (TileVisible(p) && c >= 0 && c < kChannels && (present >> c & 1) &&
            Holds(m_rcTile[mode][p], point))
            return p;
    }
    return -1;
}

void CMultiScreenDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    // Cleared first, so a press that returns early leaves no source tile from an earlier one.
    // ToggleChannelFull reads this field on a double click, after the first press has set it.
    m_nSourceTile = -1;
    // Four panels take turns: index 0 selects panel 1, index 3 panel 4 and index 5 panel 2.
    if (m_pHost && !IsFullScreen()) m_pHost->SelectScreenPanel(m_nIndex % 4 + 1);
    if (m_pHost) m_pHost->InvalidatePanelStrip();
    if (Policy().OneTile() || (m_pHost && m_pHost->DomeMenuOn(m_nIndex))) {
        CDialog::OnLButtonDown(nFlags, point);
        return;
    }
    m_nSourceTile = TileAt(point);
    if (m_nSourceTile < 0) {
        SetCursor(LoadCursor(nullptr, IDC_NO));
        return;
    }
    RECT rc = m_rcTile[m_view.SplitMode()][m_nSourceTile];
    rc.left += 1, rc.top += 1, rc.right -= 1, rc.bottom -= 1;
    const int c = m_nTileMap[m_nSourceTile];
    // The callback holds the local channel by reference, so it may run only until this handler
    // returns.
    BeginTileDrag(point, rc, [&](CDC* dc, const RECT& inside) {
        TileOverlay bare;
        bare.osdMode = 2;  // the picture alone
        m_tileSide.PaintTile(dc, inside, c, Facts(), bare);
    });
}

void CMultiScreenDlg::OnMouseMove(UINT nFlags, CPoint point) {
    // While a tile is being dragged the movement belongs to the drag alone, and the split bar is
    // not brought up.
    if (IsDragging()) {
        MoveTileDrag(point);
        return;
    }
    ShowSplitBarNear(point, m_rcScreen);
    CDialog::OnMouseMove(nFlags, point);
}

void CMultiScreenDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!IsDragging() || (m_pHost && m_pHost->DomeMenuOn(m_nIndex))) {
        CDialog::OnLButtonUp(nFlags, point);
        return;
    }
    EndTileDrag();
    // The drop is looked up with the same rules as the press, so a release on a gap or an absent
    // channel leaves the order as it was.
    const int target = TileAt(DropPoint(point)), source = m_nSourceTile;
    if (target < 0) return;
    if (source >= 0 && source < kChannels) {
        // All locks are taken, in index order as in SetScreenRect, so the two cannot block each
        // other and no painter holding a channel lock sees half a swap. With channel 2 on tile 0
        // and 7 on tile 5, a drag from 0 to 5 leaves 7 on tile 0 and 2 on tile 5.
        for (auto& cs : m_csChannel) cs.Lock();
        const int t = m_nTileMap[source];
        m_nTileMap[source] = m_nTileMap[target].load();
        m_nTileMap[target] = t;
        for (auto& cs : m_csChannel) cs.Unlock();
    }
    // Released on the tile it started from, the drag was a plain click: the map is unchanged and
    // the PTZ window follows that channel.
    if (target == source) FollowPtz(m_nTileMap[target]);
    Repaint(false);
}

void CMultiScreenDlg::OnLButtonDblClk(UINT, CPoint) {
    ToggleChannelFull(false);
}

// ---- PTZ following --------------------------------------------------------------------------------

void CMultiScreenDlg::FollowPtz(int channel) {
    ScreenRecorderState rec;
    // Nothing is sent when the PTZ window is closed or already on this channel.
    if (!Recorder(&rec) || !rec.ptzWindowOpen || channel == rec.ptzChannel) return;
    m_pHost->FollowPtzChannel(m_nIndex, channel);
}

void CMultiScreenDlg::KeepPtzOnScreen() {
    ScreenRecorderState rec;
    if (!Recorder(&rec) || !rec.ptzWindowOpen) return;
    const WORD visible = m_view.Visible(), present = m_wPresentMask;
    if (!rec.newer) {
        const int t = rec.ptzChannel;
        const bool shown = t >= 0 && t < kChannels && (visible >> t & 1) && (present >> m_nTileMap[t] & 1);
        if (shown) return;
        // Takes the first visible tile with a present channel, and sends nothing if that channel
        // is already the PTZ one.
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
    // Takes the first visible tile whose channel has no video loss; the present mask plays no part
    // here. If every visible channel is lost, nothing is sent.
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

// Refuses an absent channel or one without a tile before anything has changed, so on false the
// view is as it was.
bool CMultiScreenDlg::ShowChannelFullIfAvailable(int channel) {
    if (channel < 0 || channel >= kChannels || !(m_wPresentMask >> channel & 1)) return false;
    // Dragging can put a channel on another tile, and the 1-tile page is numbered by tile, so the
    // position has to be looked up.
    const int p = FindChannelTile(channel);
    if (p < 0) return false;
    m_view.ShowOneTile(p);
    m_view.m_nSavedMode = SPLIT_1;
    FollowPtz(channel);
    // With the mask empty, ChooseTileDrawing cannot return Picture, so the repaint does not draw
    // an old frame in the new rectangle.
    m_wVideoMask = 0;
    Repaint(true);
    if (m_pHost) m_pHost->PressScreenSplitButton(m_nIndex, 0);
    // While held, choosing the 1-tile split again keeps this page; unheld, ChooseSplit would turn
    // to the next tile.
    m_view.HoldPageAdvance(true);
    return true;
}

// Unlike ShowChannelFullIfAvailable, it does not ask whether the channel is present and leaves the
// saved mode and the split button alone. It drops the toggle, so the next double click records a
// view of its own instead of going back to an older one.
void CMultiScreenDlg::ShowChannelFull(int channel) {
    const int p = FindChannelTile(channel);
    if (p < 0) return;
    m_view.m_bToggleActive = false;
    m_view.ShowOneTile(p);
    FollowPtz(channel);
    m_wVideoMask = 0;
    Repaint(true);
    m_view.HoldPageAdvance(true);
    ScreenRecorderState rec;
    if (Recorder(&rec)) FocusIfLive(rec, channel);
}

// Moves the focus only for a recorder marked newer and a channel in its live mask; for MF_N2150
// the channel must be present too. Otherwise the focus stays where it was.
void CMultiScreenDlg::FocusIfLive(const ScreenRecorderState& rec, int channel) {
    if (!rec.newer || channel < 0 || channel >= kChannels) return;
    WORD mask = rec.liveChannelMask;
    if (rec.family == MF_N2150) mask &= m_wPresentMask;
    if (mask >> channel & 1) m_nFocusChannel = channel;
}

// The first call stores the view and shows the pressed tile alone, the second puts the view back.
// From page 1 of the 4-tile split with tile 5 pressed, the view becomes the 1-tile mode on page 5,
// then SPLIT_4 on page 1 again.
void CMultiScreenDlg::ToggleChannelFull(bool) {
    if (m_pHost && m_pHost->DomeMenuOn(m_nIndex)) return;
    ScreenRecorderState rec;
    const bool has = Recorder(&rec);
    CMultiSplitPolicy& v = m_view;
    if (!v.m_bToggleActive) {
        if (m_nSourceTile < 0 || m_nSourceTile >= kChannels) return;
        // Stored before the switch, which overwrites both mode and page.
        v.m_nToggleMode = v.SplitMode();
        v.m_nTogglePage = v.Page();
        const int ch = m_nTileMap[m_nSourceTile];
        ShowChannelFullIfAvailable(ch);
        if (has) FocusIfLive(rec, ch);
        v.m_bToggleActive = true;
    } else {
        m_wVideoMask = 0;
        v.SetMode(v.m_nToggleMode);
        v.SetPage(v.m_nTogglePage);
        // Going to one tile set the saved mode to SPLIT_1, so it is put back along with the view.
        v.m_nSavedMode = v.m_nToggleMode;
        if (m_pHost) m_pHost->PressScreenSplitButton(m_nIndex, SplitButtonOfMode(v.m_nToggleMode));
        v.m_bToggleActive = false;
        // SetMode and SetPage leave the visible mask alone, so it is worked out again here. On the
        // way in, ShowOneTile sets it itself.
        UpdateVisibleMask();
    }
    // Sent after the view has changed, since the request carries the channels visible now.
    if (has && rec.newer) RequestShown();
    // Undoes the hold that ShowChannelFullIfAvailable set, so after either direction choosing the
    // same split again turns the page.
    v.HoldPageAdvance(false);
    // A frozen live picture gets no new frames: draw what is there now.
    if (has && rec.liveOn && rec.liveFrozen) Repaint(true);
}

// ---- full screen ----------------------------------------------------------------------------------

void CMultiScreenDlg::EnterFullScreen(int monitor) {
    if (IsFullScreen() || !IsWindow()) return;
    // 0 is the main window's primary monitor; an index outside the table too.
    int m = monitor;
    // Indexes 1 to 3 are used as given; 0, negative ones and 4 upwards become the host's primary
    // monitor, or 0 without a host.
    if (m <= 0 || m >= 4) m = m_pHost ? m_pHost->PrimaryMonitor() : 0;
    OpenFullScreen<CSplitBarMultiDlg>(Monitor(m).rcMonitor, m_rcScreen, kScreenPlainColour);
}

void CMultiScreenDlg::LeaveFullScreen() {
    CloseFullScreen(m_pHost ? m_pHost->MainWindow() : m_pOwnerWnd, kScreenFrameColour);
}

void CMultiScreenDlg::ChooseBarSplit(int mode, int button) {
    // The bar does not touch the view itself; the change goes through the host.
    if (m_pHost) m_pHost->ChangeScreenSplit(m_nIndex, mode, button);
}

// Prepares for a new split without setting it: the toggle is dropped, so no later double click
// returns to the view before the change, and old pictures stop counting.
void CMultiScreenDlg::ResetForSplit(int mode) {
    m_view.m_bToggleActive = false;
    m_wVideoMask = 0;
    m_view.m_nSavedMode = mode;
}
