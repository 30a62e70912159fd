/*
 * Keeps the tile records of the four groups and turns commands into changes of what is on screen.
 * Records and masks describe the same tiles, so code that fills, empties or moves a record also
 * adjusts the assigned and picture bits under the group lock. Split and page changes pass through
 * ShowPageLocked, which sets the visible mask, looks for a PTZ channel to follow and repaints. The
 * move it finds is carried out of the locked block and applied afterwards. Arrange takes its own
 * exclusive lock first and the group lock second.
 */
#include "live/SingleScreenDlg.h"
#include "live/SplitBarDlg.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

constexpr std::uint64_t Bit(int tile) {
    // The one is 64 bits wide so that tiles 32 to 63 have a bit; the tile must be within 0 to 63,
    // as a larger or negative shift is undefined.
    return std::uint64_t{1} << tile;
}

bool ValidTile(int tile) {
    return tile >= 0 && tile < CSingleScreenDlg::kTiles;
}

// Also keeps the -1, -1 of an empty record out of the searches, where it would match the first
// empty tile.
bool ValidPair(int slot, int channel) {
    return slot >= 0 && slot < CSingleScreenDlg::kSlots && channel >= 0 &&
           channel < CSingleScreenDlg::kChannels;
}

// Position of the channel among the set bits of the mask, counted from 0: in mask 0x0B (channels
// 0, 1 and 3) channel 3 has two set bits below it and gives 2, while channel 2 gives -1.
int RankIn(DWORD mask, int channel) {
    if (channel < 0 || channel > 15 || !((mask >> channel) & 1)) return -1;
    return std::popcount(mask & ((1u << channel) - 1));
}

}  // namespace

CSingleScreenDlg::CSingleScreenDlg(LiveMaskOf liveMask, ISingleScreenOwner* owner)
    : CScreenWindow(IDD_SINGLE_SCREEN, kTiles, m_view),
      m_liveMask(std::move(liveMask)),
      m_pOwner(owner ? owner : &m_noOwner) {
    // This array has no initializer in the class, so the "no marker" value is set here before
    // anything reads it.
    for (auto& s : m_nPtzState) s = -1;
    for (auto& group : m_nTileFamily)
        for (auto& f : group) f = 1;
    BuildRects();
}

// Packs group, slot and channel into separate bits: group 2, slot 5, channel 3 give 0x82000503.
// The top bit keeps group 0, slot 0, channel 0 from becoming 0, which stands for no picture.
std::uint32_t CSingleScreenDlg::Stamp(int group, const SingleTileInfo& t) {
    if (!ValidPair(t.slot, t.channel)) return 0;
    return 0x80000000u | std::uint32_t(group) << 24 | std::uint32_t(t.slot) << 8 | std::uint32_t(t.channel);
}

// ---- tile traffic ----

void CSingleScreenDlg::AssignTile(int slot, int channel) {
    if (!ValidPair(slot, channel)) return;
    CCsGuard lock(m_csTiles);
    // A pair already held in some group keeps its tile and only gets its picture bit set; without
    // this search a repeated call would take a second tile.
    for (int g = 0; g < kGroups; ++g) {
        const int t = FindTileLocked(g, slot, channel);
        if (t >= 0) {
            m_view.Of(g).picture |= Bit(t);
            return;
        }
    }
    // A new pair takes the lowest free tile of the first group with room, whichever group is
    // current. When all four groups are full nothing changes.
    for (int g = 0; g < kGroups; ++g) {
        const std::uint64_t free = ~m_view.Of(g).assigned.load();
        if (!free) continue;
        // The lowest set bit of the inverted mask is the first free tile: with tiles 0 to 2
        // assigned the result is 3. A full group was skipped above, since it would yield 64.
        const int t = std::countr_zero(free);
        m_view.Of(g).assigned |= Bit(t);
        m_view.Of(g).picture |= Bit(t);
        m_tiles[g][t].slot = slot;
        m_tiles[g][t].channel = channel;
        return;
    }
}

// The caller holds the group lock and has checked the pair. The lowest matching tile wins.
int CSingleScreenDlg::FindTileLocked(int group, int slot, int channel) const {
    for (int t = 0; t < kTiles; ++t)
        if (m_tiles[group][t].slot == slot && m_tiles[group][t].channel == channel) return t;
    return -1;
}

int CSingleScreenDlg::FindTile(int slot, int channel) const {
    if (!ValidPair(slot, channel)) return -1;
    CCsGuard lock(m_csTiles);
    return FindTileLocked(m_view.CurrentGroup(), slot, channel);
}

// Copies the record while the lock is held, so the caller can go on using it after another thread
// changes the tile. On false `out` is left untouched.
bool CSingleScreenDlg::ShownTile(int slot, int channel, SingleTileInfo* out) const {
    if (!ValidPair(slot, channel)) return false;
    CCsGuard lock(m_csTiles);
    const int t = FindTileLocked(m_view.CurrentGroup(), slot, channel);
    if (t < 0 || !(m_view.Current().visible & Bit(t))) return false;
    *out = m_tiles[m_view.CurrentGroup()][t];
    return true;
}

int CSingleScreenDlg::FindTileAnyGroup(int slot, int channel, int* group) const {
    if (!ValidPair(slot, channel)) return -1;
    CCsGuard lock(m_csTiles);
    for (int g = 0; g < kGroups; ++g) {
        const int t = FindTileLocked(g, slot, channel);
        if (t >= 0) {
            // `group` may be null, and it is written only when the pair is found.
            if (group) *group = g;
            return t;
        }
    }
    return -1;
}

void CSingleScreenDlg::ReleaseTile(int slot, int channel) {
    if (!ValidPair(slot, channel)) return;
    CCsGuard lock(m_csTiles);
    int g = m_view.CurrentGroup();
    int t = FindTileLocked(g, slot, channel);
    // The current group is asked first; the others are searched only while nothing has been found,
    // and g ends on the group that holds the tile.
    for (int other = 0; t < 0 && other < kGroups; ++other) {
        g = other;
        t = FindTileLocked(g, slot, channel);
    }
    if (t < 0 || !(m_view.Of(g).assigned & Bit(t))) return;
    m_view.Of(g).assigned &= ~Bit(t);
    m_view.Of(g).picture &= ~Bit(t);
    // Only the pointer is dropped here; the buffer itself is not freed.
    m_pTileBuffer[g][t] = nullptr;
    SingleTileInfo& info = m_tiles[g][t];
    // Picture time and family outlive the release, while slot, channel, event and sizes return to
    // their defaults.
    const int time = info.pictureTime, family = info.family;
    info = SingleTileInfo{};
    info.pictureTime = time;
    info.family = family;
}

void CSingleScreenDlg::SetTileEvent(int slot, DWORD mask, int channel) {
    if (!ValidPair(slot, channel)) return;
    CCsGuard lock(m_csTiles);
    for (int g = 0; g < kGroups; ++g) {
        const int t = FindTileLocked(g, slot, channel);
        if (t >= 0) m_tiles[g][t].event = (mask >> channel) & 1;
    }
}

void CSingleScreenDlg::SetTileEvents(int slot, DWORD mask) {
    // The lock is taken anew for each channel, so another thread may see some of the slot's flags
    // updated before the rest.
    for (int c = 0; c < kChannels; ++c) SetTileEvent(slot, mask, c);
}

SingleTileInfo CSingleScreenDlg::Tile(int group, int tile) const {
    if (group < 0 || group >= kGroups || !ValidTile(tile)) return {};
    CCsGuard lock(m_csTiles);
    return m_tiles[group][tile];
}

std::vector<SingleTileInfo> CSingleScreenDlg::Records() const {
    CCsGuard lock(m_csTiles);
    // One lock spans the whole copy, so no record can be seen twice or missed because of a swap in
    // between.
    return std::vector<SingleTileInfo>(&m_tiles[0][0], &m_tiles[0][0] + kGroups * kTiles);
}

// ---- queries ----

bool CSingleScreenDlg::StreamsChannel(const SingleTileInfo& t) const {
    WORD mask = 0;
    if (!ValidPair(t.slot, t.channel) || !m_liveMask || !m_liveMask(t.slot, &mask)) return false;
    return (mask >> t.channel) & 1;
}

// Judges by the page's tile range and not by the visible mask, so code that shows a single tile
// must also set the page to that tile before asking. The caller holds the group lock.
bool CSingleScreenDlg::FocusVisibleLocked(int focus) const {
    if (!ValidTile(focus)) return false;
    const SingleGroup& g = m_view.Current();
    const int n = single::TilesPerPage(g.mode), first = n * g.page;
    return focus >= first && focus < first + n && StreamsChannel(m_tiles[m_view.CurrentGroup()][focus]);
}

bool CSingleScreenDlg::IsFocusVisible() const {
    CCsGuard lock(m_csTiles);
    return FocusVisibleLocked(m_nFocusGroupTile[m_view.CurrentGroup()]);
}

bool CSingleScreenDlg::IsFocusVisibleAt(int tile) const {
    CCsGuard lock(m_csTiles);
    return FocusVisibleLocked(tile);
}

void CSingleScreenDlg::SetFocusTile(int tile) {
    // -1 is accepted and clears the group's focus.
    if (tile < -1 || tile >= kTiles) return;
    CCsGuard lock(m_csTiles);
    m_nFocusGroupTile[m_view.CurrentGroup()] = tile;
}

void CSingleScreenDlg::AdvanceFocusLocked() {
    // The search begins at the focus itself, so a focus that is still visible stays where it is.
    // From 62 it tries 62, 63, 0, 1 and so on; without a focus it begins at 0.
    const int gi = m_view.CurrentGroup(), focus = m_nFocusGroupTile[gi], start = focus < 0 ? 0 : focus;
    for (int i = 0; i < kTiles; ++i) {
        const int t = (start + i) % kTiles;
        if (FocusVisibleLocked(t)) {
            m_nFocusGroupTile[gi] = t;
            return;
        }
    }
    // A full round found no streaming tile on the page, so the group is left without a focus.
    m_nFocusGroupTile[gi] = -1;
}

void CSingleScreenDlg::AdvanceFocusToVisible() {
    CCsGuard lock(m_csTiles);
    AdvanceFocusLocked();
}

int CSingleScreenDlg::GetFocusChannel(DWORD mask, int slot) const {
    CCsGuard lock(m_csTiles);
    const int gi = m_view.CurrentGroup(), focus = m_nFocusGroupTile[gi];
    if (!ValidTile(focus)) return -1;
    const SingleTileInfo& t = m_tiles[gi][focus];
    // The focus counts only for the recorder asking: its tile must belong to that slot and its
    // channel must be in the mask.
    if (t.slot != slot || RankIn(mask, t.channel) < 0) return -1;
    return t.channel;
}

int CSingleScreenDlg::GetFocusIndex(DWORD mask, int slot) const {
    const int c = GetFocusChannel(mask, slot);
    return c < 0 ? -1 : RankIn(mask, c);
}

int CSingleScreenDlg::GetTileState(int tile) const {
    if (!ValidTile(tile)) return -1;
    CCsGuard lock(m_csTiles);
    const int gi = m_view.CurrentGroup();
    // The empty record is ruled out first, so that -1 stays distinct from 0, an assigned channel
    // that does not stream. The page is not consulted.
    if (m_tiles[gi][tile].slot < 0) return -1;
    if (!StreamsChannel(m_tiles[gi][tile])) return 0;
    return tile == m_nFocusGroupTile[gi] ? 2 : 1;
}

BOOL CSingleScreenDlg::IsTileShown(int tile) const {
    if (!ValidTile(tile)) return FALSE;
    // Works on the atomic masks without the group lock, so the answer holds only for the moment of
    // the call.
    const SingleGroup& g = m_view.Current();
    return (g.visible & g.assigned & Bit(tile)) != 0;
}

// ---- PTZ following ----

CSingleScreenDlg::PtzMove CSingleScreenDlg::FollowTile(int tile, bool clearPadMode) const {
    // A default PtzMove has slot -1, which ApplyPtzMove ignores; it is returned when no slot is
    // followed, the tile belongs to another slot or the channel is already the PTZ channel. The
    // caller holds the group lock.
    const int s = m_pOwner->PtzFollowSlot();
    if (s < 0 || !ValidTile(tile)) return {};
    const SingleTileInfo& t = m_tiles[m_view.CurrentGroup()][tile];
    if (t.slot != s || !ValidPair(t.slot, t.channel) || t.channel == m_pOwner->PtzChannel(s)) return {};
    return PtzMove{s, t.channel, tile, clearPadMode};
}

CSingleScreenDlg::PtzMove CSingleScreenDlg::FollowPage() const {
    const int s = m_pOwner->PtzFollowSlot();
    if (s < 0) return {};
    const int gi = m_view.CurrentGroup();
    const std::uint64_t shown = m_view.Of(gi).visible & m_view.Of(gi).assigned;
    const int ptz = m_pOwner->PtzChannel(s);
    const int held = ValidPair(s, ptz) ? FindTileLocked(gi, s, ptz) : -1;
    // A PTZ channel still on the page is kept, so turning pages does not move the control
    // needlessly.
    if (held >= 0 && (shown & Bit(held))) return {};
    // Otherwise the lowest shown channel of the slot takes over: with channels 7 and 2 on the
    // page, 2 is chosen whatever their tile order.
    for (int c = 0; c < kChannels; ++c) {
        const int t = FindTileLocked(gi, s, c);
        if (t >= 0 && (shown & Bit(t))) return PtzMove{s, c, t, false};
    }
    return {};
}

// Called after the group lock is released. The tile gets its marker only when the owner answers
// true; on false the marker is left alone.
void CSingleScreenDlg::ApplyPtzMove(const PtzMove& move) {
    if (move.slot < 0) return;
    if (m_pOwner->MovePtzChannel(move.slot, move.channel, move.clearPadMode) && ValidTile(move.tile))
        m_nPtzState[move.tile] = 2;
}

// ---- view ----

void CSingleScreenDlg::ShowPageLocked(int page, PtzMove* move) {
    m_view.ShowPage(page);
    // Overwrites the earlier result, so when several pages are shown in a row only the last one
    // decides the PTZ move.
    if (move) *move = FollowPage();
    Repaint(true);
}

void CSingleScreenDlg::ShowPage(int page) {
    PtzMove move;
    {
        CCsGuard lock(m_csTiles);
        ShowPageLocked(page, &move);
    }
    ApplyPtzMove(move);
}

BOOL CSingleScreenDlg::SetSplitMode(int mode) {
    if (mode < 0 || mode >= kModes) return FALSE;
    PtzMove move;
    BOOL result = TRUE;
    {
        CCsGuard lock(m_csTiles);
        // ChooseSplit must come before the page is shown, because the visible mask is computed
        // from the split it stores.
        ShowPageLocked(m_view.ChooseSplit(mode), &move);
        // FALSE reports a group without assigned tiles; the split and page have been applied all
        // the same.
        if (!m_view.Current().assigned) result = FALSE;
        m_view.SearchPage([&](int page) { ShowPageLocked(page, &move); });
    }
    ApplyPtzMove(move);
    return result;
}

void CSingleScreenDlg::SetGroupPageHold(BOOL hold) {
    CCsGuard lock(m_csTiles);
    m_view.Current().pageHold = hold != 0;
}

void CSingleScreenDlg::SelectGroup(int group) {
    if (group < 0 || group >= kGroups) return;
    int mode = SINGLE_SPLIT_64;
    {
        CCsGuard lock(m_csTiles);
        m_view.SetCurrentGroup(group);
        // The hold must be set before SetSplitMode below: it is given the group's own split, and
        // for an unheld page ChooseSplit would take that as a request for the next page.
        m_view.Of(group).pageHold = true;
        mode = m_view.Of(group).mode;
    }
    SetSplitMode(mode);
}

void CSingleScreenDlg::SetCurrentGroup(int group) {
    if (group < 0 || group >= kGroups) return;
    CCsGuard lock(m_csTiles);
    m_view.SetCurrentGroup(group);
}

// Rebuilds the mask from the records, with a bit for a valid pair whose slot the owner reports as
// LiveFrozen. It is stored once at the end, so painting that polls the mask never sees it half
// built. The caller holds the group lock.
void CSingleScreenDlg::UpdatePictureMaskOf(int group) {
    std::uint64_t picture = 0;
    for (int t = 0; t < kTiles; ++t) {
        const SingleTileInfo& r = m_tiles[group][t];
        if (ValidPair(r.slot, r.channel) && m_pOwner->LiveFrozen(r.slot)) picture |= Bit(t);
    }
    m_view.Of(group).picture = picture;
}

void CSingleScreenDlg::UpdatePictureMask() {
    CCsGuard lock(m_csTiles);
    UpdatePictureMaskOf(m_view.CurrentGroup());
}

void CSingleScreenDlg::UpdateAllPictureMasks() {
    CCsGuard lock(m_csTiles);
    for (int g = 0; g < kGroups; ++g) UpdatePictureMaskOf(g);
}

void CSingleScreenDlg::ShowTileFull(int group, int tile) {
    if (group < 0 || group >= kGroups || !ValidTile(tile)) return;
    PtzMove move;
    {
        CCsGuard lock(m_csTiles);
        // Drops a pending toggle, so the next ToggleChannelFull does not take this view for its
        // own and return to the saved one.
        m_bOneTile = false;
        m_view.SetCurrentGroup(group);
        m_view.ShowAlone(tile);
        SingleGroup& g = m_view.Current();
        move = FollowTile(tile, false);
        UpdatePictureMaskOf(group);
        Repaint(true);
        g.pageHold = true;
        // The page must equal the tile before the focus search, which looks at the page's range:
        // in the one-tile split, page 5 is tile 5.
        g.page = tile;
        AdvanceFocusLocked();
    }
    ApplyPtzMove(move);
}

BOOL CSingleScreenDlg::ShowTileAlone(int tile) {
    PtzMove move;
    {
        CCsGuard lock(m_csTiles);
        SingleGroup& g = m_view.Current();
        // An unassigned tile is refused before anything has changed, so the present view stays.
        if (!ValidTile(tile) || !(g.assigned & Bit(tile))) return FALSE;
        m_view.ShowAlone(tile);
        g.page = 0;
        move = FollowTile(tile, false);
        UpdatePictureMaskOf(m_view.CurrentGroup());
        Repaint(true);
        g.pageHold = true;
    }
    ApplyPtzMove(move);
    // The buttons are updated after the lock is left, as is the PTZ move, so neither owner call
    // runs inside it.
    m_pOwner->ShowSplitButtons(SINGLE_SPLIT_1);
    return TRUE;
}

void CSingleScreenDlg::SetLastClickedTile(int tile) {
    // An invalid tile becomes -1, which keeps ToggleChannelFull from enlarging anything.
    m_nLastClicked = ValidTile(tile) ? tile : -1;
}

void CSingleScreenDlg::ToggleChannelFull(BOOL bUnmarked) {
    const int clicked = m_nLastClicked;
    int restoreMode = -1;
    if (!m_bOneTile && clicked >= 0) {
        {
            CCsGuard lock(m_csTiles);
            // Has to precede ShowTileAlone, which overwrites the split and page being saved.
            m_view.SaveToggleView();
        }
        if (ShowTileAlone(clicked)) {
            CCsGuard lock(m_csTiles);
            // ShowTileAlone leaves page 0; the clicked tile's own page is needed for the focus
            // search that follows.
            m_view.Current().page = clicked;
        }
        AdvanceFocusToVisible();
        // An unmarked enlargement leaves the flag clear, so the next call enlarges the last
        // clicked tile again instead of going back.
        if (!bUnmarked) m_bOneTile = true;
    } else if (m_bOneTile) {
        PtzMove move;
        {
            CCsGuard lock(m_csTiles);
            SingleGroup& g = m_view.Current();
            // The split is put back before the page, since ShowPageLocked computes the tiles from
            // it. restoreMode carries it out of the lock for the buttons.
            g.mode = g.savedMode;
            restoreMode = g.savedMode;
            m_bOneTile = false;
            ShowPageLocked(g.savedPage, &move);
        }
        ApplyPtzMove(move);
        m_pOwner->ShowSplitButtons(restoreMode);
    }
    CCsGuard lock(m_csTiles);
    // Reached by every path, even when nothing was clicked: the page is released, so choosing the
    // same split again turns pages.
    m_view.Current().pageHold = false;
}

void CSingleScreenDlg::SwapTileRecords(int i, int j) {
    // Indices run over the groups in sequence: 130 is tile 2 of group 2.
    const int gi = i / kTiles, ti = i % kTiles, gj = j / kTiles, tj = j % kTiles;
    std::swap(m_tiles[gi][ti], m_tiles[gj][tj]);
    // Atomics cannot be passed to std::swap, so the values are exchanged through a plain
    // temporary, here and below.
    BYTE* buffer = m_pTileBuffer[gi][ti];
    m_pTileBuffer[gi][ti] = m_pTileBuffer[gj][tj].load();
    m_pTileBuffer[gj][tj] = buffer;
    const int family = m_nTileFamily[gi][ti];
    m_nTileFamily[gi][ti] = m_nTileFamily[gj][tj].load();
    m_nTileFamily[gj][tj] = family;
    const int cur = m_view.CurrentGroup();
    std::atomic<int>& focus = m_nFocusGroupTile[cur];
    if (focus == ti)
        focus = tj;
    else if (focus == tj)
        focus = ti;
    if (ti != tj) {
        const int ptz = m_nPtzState[ti];
        m_nPtzState[ti] = m_nPtzState[tj].load();
        m_nPtzState[tj] = ptz;
    }
    // A position has one surface, shared by the four groups, so surfaces move only when both
    // records belong to the current group. The holder stamps move along, or
    // PositionHoldsOwnPicture would reject pictures that are in the right place.
    if (gi == cur && gj == cur && ti != tj) {
        m_tileSide.SwapSurfaces(ti, tj);
        m_tileSide.SwapSlots(ti, tj);
        const std::uint32_t holder = m_nHolder[ti];
        m_nHolder[ti] = m_nHolder[tj].load();
        m_nHolder[tj] = holder;
    }
}

void CSingleScreenDlg::LockTile(int tile) {
    if (!ValidTile(tile)) return;
    // The shared lock comes before the tile lock. The other way round, a thread owning the tile
    // could wait behind a pending Arrange while another thread, already holding the shared lock,
    // waits for that tile. An invalid tile takes neither lock, and UnlockTile matches that.
    m_csArrange.lock_shared();
    m_tileSide.Lock(tile);
}

void CSingleScreenDlg::UnlockTile(int tile) {
    if (!ValidTile(tile)) return;
    m_tileSide.Unlock(tile);
    m_csArrange.unlock_shared();
}

void CSingleScreenDlg::ArrangeChannels() {
    {
        // Waits until no tile lock is held and keeps new ones out, so records, buffers and
        // surfaces can move together.
        std::unique_lock<CWriterFirstLock> still(m_csArrange);
        CCsGuard lock(m_csTiles);
        std::vector<std::pair<int, int>> records;
        records.reserve(kGroups * kTiles);
        // Flattened in the order SwapTileRecords decodes, so a swap's indices name the same tiles
        // there.
        for (const auto& group : m_tiles)
            for (const SingleTileInfo& t : group) records.emplace_back(t.slot, t.channel);
        for (const auto& [i, j] : CSingleGroupPolicy::ArrangeSwaps(std::move(records))) SwapTileRecords(i, j);
        // The swaps moved records but not mask bits, so the masks are rebuilt: 70 assigned records
        // now fill group 0 and tiles 0 to 5 of group 1.
        for (int g = 0; g < kGroups; ++g) {
            std::uint64_t assigned = 0;
            for (int t = 0; t < kTiles; ++t)
                if (m_tiles[g][t].slot != -1 && m_tiles[g][t].channel != -1) assigned |= Bit(t);
            m_view.Of(g).assigned = assigned;
            UpdatePictureMaskOf(g);
        }
    }
    Repaint(true);
}

void CSingleScreenDlg::SwapTiles(int a, int b) {
    if (!ValidTile(a) || !ValidTile(b) || a == b) return;
    CCsGuard lock(m_csTiles);
    const int g = m_view.CurrentGroup();
    SwapTileRecords(g * kTiles + a, g * kTiles + b);
    SingleGroup& gr = m_view.Of(g);
    // Exchanges bits a and b in both masks: with a = 1 and b = 3, 0b0010 becomes 0b1000. The
    // visible mask stays, since it describes positions and not the records in them.
    for (std::atomic<std::uint64_t>* mask : {&gr.assigned, &gr.picture}) {
        const std::uint64_t m = *mask, ba = (m >> a) & 1, bb = (m >> b) & 1;
        *mask = (m & ~(Bit(a) | Bit(b))) | ba << b | bb << a;
    }
}

void CSingleScreenDlg::SaveSmartView() {
    CCsGuard lock(m_csTiles);
    m_view.SaveSmartView();
}

void CSingleScreenDlg::RestoreAfterSmartDisplay() {
    int mode = SINGLE_SPLIT_64, group = 0;
    {
        CCsGuard lock(m_csTiles);
        group = m_view.RestoreSmartView();
        mode = m_view.Of(group).mode;
    }
    // Only split and page numbers were restored; this call recomputes the current group's visible
    // mask and repaints. It takes the group lock itself, so the block above had to end first.
    SetSplitMode(mode);
    m_pOwner->ShowGroupButtons(group);
}

// ---- geometry ----

void CSingleScreenDlg::BuildRects() {
    // Only width and height go in, so moving the screen rectangle without resizing it changes
    // nothing here. The rectangles of the splits are kept ready for TileRect.
    single::ComputeTileRects(m_rcScreen.right - m_rcScreen.left, m_rcScreen.bottom - m_rcScreen.top,
                             m_nBorder, m_rcTiles);
}

RECT CSingleScreenDlg::ScreenRect() const {
    CCsGuard lock(m_csTiles);
    return m_rcScreen;
}

RECT CSingleScreenDlg::TileRect(int mode, int tile) const {
    if (mode < 0 || mode >= kModes || !ValidTile(tile)) return {};
    CCsGuard lock(m_csTiles);
    return m_rcTiles[mode][tile];
}

// ---- snapshots ----

int CSingleScreenDlg::SaveImage(const char* prefix) {
    struct Marked {
        SingleTileInfo info;
        int tile;
    };
    // Tiles are picked and their records copied under the lock; the pictures are fetched after it,
    // so slow copying does not hold up the other threads.
    std::vector<Marked> marked;
    {
        CCsGuard lock(m_csTiles);
        const int gi = m_view.CurrentGroup();
        const std::uint64_t shown = m_view.Of(gi).visible & m_view.Of(gi).assigned;
        for (int t = 0; t < kTiles; ++t) {
            if (!(shown & Bit(t))) continue;
            // A negative time is raised to 0 in the record itself, before the copy, so the
            // snapshot's time text is made from the corrected value.
            if (m_tiles[gi][t].pictureTime < 0) m_tiles[gi][t].pictureTime = 0;
            // Only a tile that holds a buffer has a picture to copy.
            if (m_pTileBuffer[gi][t].load()) marked.push_back({m_tiles[gi][t], t});
        }
    }
    const int format = m_pOwner->DateFormat();
    int started = 0;
    for (const Marked& m : marked) {
        SingleSnapshot shot;
        // Never more than the tile's own buffer holds.
        std::size_t bytes = SnapshotCopyBytes(m.info.family);
        // If the family asks for 1500000 bytes and the tile's buffer has 1299456, the smaller
        // number is copied.
        if (m.info.bufferSize >= 0 && bytes > std::size_t(m.info.bufferSize))
            bytes = std::size_t(m.info.bufferSize);
        // A tile whose picture cannot be copied is passed over, and the remaining ones still get
        // their turn.
        if (!m_pOwner->CopyLivePicture(m.info.slot, m.info.channel, bytes, &shot.picture)) continue;
        shot.tile = m.tile;
        shot.width = m.info.width;
        shot.height = m.info.height;
        shot.family = m.info.family;
        shot.layout = SnapshotLayoutCode(m.info.family);
        FormatSnapshotTime(m.info.pictureTime, format, shot.timeText);
        // Counts only snapshots the owner accepted, so the result may be lower than the number of
        // shown tiles.
        if (m_pOwner->StartSnapshot(std::move(shot), prefix)) ++started;
    }
    return started;
}

// ---- painting state ----

void CSingleScreenDlg::SetTilePaintHold(int tile, BOOL hold) {
    if (ValidTile(tile)) m_bPaintHold[tile] = hold != 0;
}

void CSingleScreenDlg::SetTilePtzState(int tile, int state) {
    // The marker is atomic and belongs to the screen position, not to a group, so no group lock is
    // needed.
    if (ValidTile(tile)) m_nPtzState[tile] = state;
}

int CSingleScreenDlg::TilePtzState(int tile) const {
    return ValidTile(tile) ? m_nPtzState[tile].load() : -1;
}

bool CSingleScreenDlg::PositionHoldsOwnPicture(int tile) const {
    if (!ValidTile(tile)) return false;
    CCsGuard lock(m_csTiles);
    const std::uint32_t own = Stamp(m_view.CurrentGroup(), m_tiles[m_view.CurrentGroup()][tile]);
    // The test against 0 matters: an empty record and a surface without a picture both have stamp
    // 0 and would otherwise count as a match.
    return own != 0 && m_nHolder[tile] == own;
}
