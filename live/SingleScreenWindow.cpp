// The Single screen as a window: placement and tile rectangles, painting, the mouse with its tile
// drag, and full screen with its split bar.
#include <algorithm>

#include "live/SingleScreenDlg.h"
#include "live/SplitBarDlg.h"
#include "platform/ui/VideoSurface.h"

CSingleScreenDlg::~CSingleScreenDlg() {
    CloseScreen();
}

BOOL CSingleScreenDlg::CreateScreen(CWnd* pOwner) {
    return CreateChild(pOwner, IDD_SINGLE_SCREEN);
}

// The window moves before the lock is taken. Screen rectangle, border, colour and tile rectangles
// then change under one lock, so TileAt can't test a point against a half-built table, and the
// repaint follows once the lock is free.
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

void CSingleScreenDlg::PaintTiles(CDC* pDC, const RECT& update) {
    const int gi = m_view.CurrentGroup(), mode = m_view.Of(gi).mode, n = single::TilesPerPage(mode),
              first = n * m_view.Of(gi).page;
    for (int tile = first; tile < first + n; ++tile) {
        if (tile < kTiles) {
            PaintTile(pDC, update, tile);
            continue;
        }
        // Past the last tile: the same position of the page, painted empty.
        const int entry = tile - n;
        LockTile(entry);
        const RECT rc = TileRect(mode, entry);
        if (RectsMeet(rc, update)) m_tileSide.PaintEmptyTile(pDC, rc);
        UnlockTile(entry);
    }
}

// Paints one tile under its tile lock, and only if it meets the update area. The overlay is worked
// out first from a rectangle read without that lock, so group and rectangle are read again once it
// is held.
void CSingleScreenDlg::PaintTile(CDC* pDC, const RECT& update, int tile) {
    if (tile < 0 || tile >= kTiles) return;
    // Asked before the tile lock: the owner takes its slot lock.
    const RECT asked = TileRect(m_view.Current().mode, tile);
    const TileOverlay overlay = OverlayOf(tile, asked.right - asked.left);
    LockTile(tile);
    const int gi = m_view.CurrentGroup();
    const RECT rc = TileRect(m_view.Of(gi).mode, tile);
    if (RectsMeet(rc, update)) {
        const SingleGroup& g = m_view.Of(gi);
        // The 64-bit one is needed because tile runs to 63; a shift of a plain int would be
        // undefined from 32 on.
        const std::uint64_t bit = std::uint64_t{1} << tile;
        const bool picture = (g.visible & bit) && (g.picture & bit);
        if (!picture) {
            // A held tile takes neither branch, so what is on the screen there stays.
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
    // The icon is counted as 16 pixels wide and must end before the tile's right edge: at x = 100
    // the tile has to be at least 117 wide.
    overlay.sound = m_pOwner->HasAudioOut() && texts.audioIcon >= 0 && texts.audioIconX + 16 < tileWidth;
    overlay.ptzX = kSinglePtzIconX;
    // A tile too narrow for the PTZ icon returns before the lock and the owner's query, with
    // ptzState at its default.
    if (kSinglePtzIconX + 16 >= tileWidth) return overlay;
    int slot = -1, channel = -1;
    {
        CCsGuard lock(m_csTiles);
        slot = m_tiles[m_view.CurrentGroup()][tile].slot;
        channel = m_tiles[m_view.CurrentGroup()][tile].channel;
    }
    // The marker only on the channel the recorder's open PTZ control window steers.
    SinglePtzState ptz;
    if (slot < 0 || slot >= kSlots || channel < 0 || channel >= kChannels ||
        !m_pOwner->PtzState(slot, &ptz) || !ptz.control || ptz.channel != channel)
        return overlay;
    // A newer recorder reports the state itself, others use the one kept per tile; a negative
    // state becomes 0.
    const int state = ptz.newer ? ptz.padMode : m_nPtzState[tile].load();
    overlay.ptzState = state >= 0 ? state : 0;
    return overlay;
}

// ---- mouse ----

int CSingleScreenDlg::TileAt(POINT pt) const {
    CCsGuard lock(m_csTiles);
    const SingleGroup& g = m_view.Current();
    // Tiles of different pages share rectangles, in the four-tile split 0, 4, 8 and so on. Without
    // this mask the loop would answer tile 0 for a click on any page's first place.
    const std::uint64_t shown = g.visible & g.assigned;
    for (int t = 0; t < kTiles; ++t) {
        const RECT& rc = m_rcTiles[g.mode][t];
        if ((shown >> t & 1) && pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom)
            return t;
    }
    return -1;
}

void CSingleScreenDlg::OnLButtonDown(UINT, CPoint point) {
    // Cleared before any return, so a press that hits no tile can't leave an earlier tile for the
    // release to act on.
    m_nLastClicked = -1;
    if (Policy().OneTile()) return;
    const int t = TileAt(point);
    if (t < 0) {
        if (IsWindow()) SetCursor(LoadCursor(nullptr, IDC_NO));
        return;
    }
    m_nLastClicked = t;
    // The callback captures t by reference, so it is valid only while this method runs. It blits
    // under the tile lock, and only a picture that is the tile's own.
    BeginTileDrag(point, TileRect(m_view.Current().mode, t), [&](CDC* dc, const RECT& inside) {
        LockTile(t);
        if (CVideoSurface* s = m_tileSide.Surface(t); s && s->IsCreated() && PositionHoldsOwnPicture(t))
            s->Blt(dc, inside, RECT{0, 0, s->Width(), s->Height()});
        UnlockTile(t);
    });
}

void CSingleScreenDlg::OnMouseMove(UINT nFlags, CPoint point) {
    // During a drag the move goes to the drag alone; neither the split bar nor the base class sees
    // it.
    if (IsDragging()) {
        MoveTileDrag(point);
        return;
    }
    if (IsFullScreen()) ShowSplitBarNear(point, ScreenRect());
    CDialog::OnMouseMove(nFlags, point);
}

// Ends a drag in one of three ways: a drop outside the shown tiles changes nothing, a drop on
// another tile swaps the two, and a drop on the same tile counts as a click, which FollowTile
// handles.
void CSingleScreenDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!IsDragging()) {
        if (IsWindow()) CDialog::OnLButtonUp(nFlags, point);
        return;
    }
    EndTileDrag();
    const int clicked = m_nLastClicked;
    if (clicked < 0) return;
    // The drop point is the centre of the dragged picture.
    const int target = TileAt(DropPoint(point));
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
        // The move is worked out under the lock but applied after its release, so ApplyPtzMove
        // runs without m_csTiles held here.
        move = FollowTile(clicked, true);
    }
    ApplyPtzMove(move);
}

void CSingleScreenDlg::OnLButtonDblClk(UINT, CPoint) {
    ToggleChannelFull(FALSE);
}

// ---- full screen ----

void CSingleScreenDlg::EnterFullScreen(int monitor) {
    // Border and colour stay as they are.
    OpenFullScreen<CSplitBarSingleDlg>(Monitor(monitor).rcMonitor, ScreenRect(), m_crBack);
}

void CSingleScreenDlg::LeaveFullScreen() {
    CloseFullScreen(m_pOwnerWnd, m_crBack);
}

// The split goes to the owner instead of being set in this screen's view; the second argument is
// ignored.
void CSingleScreenDlg::ChooseBarSplit(int mode, int) {
    m_pOwner->SetSingleSplit(mode);
}
