// The Multi screen's channel model: the masks, split modes and pages, the tile map and the audio focus.
#include "live/MultiScreenDlg.h"

#include <algorithm>
#include <bit>

#include "records/ModelFamily.h"

namespace {

// The position of channel among mask's set bits 0-15.
int RankIn(DWORD mask, int channel) {
    // Counts the set bits below the channel, or gives -1 when its own bit is clear: in mask 0x34
    // (channels 2, 4 and 5) channel 4 has rank 1.
    if (channel < 0 || channel > 15 || !((mask >> channel) & 1)) return -1;
    return std::popcount(mask & ((1u << channel) - 1));
}

}  // namespace

CMultiScreenDlg::CMultiScreenDlg(int index, IMultiScreenHost* host)
    : CScreenWindow(IDD_MULTI_SCREEN, kChannels, m_view), m_nIndex(index), m_pHost(host) {
    // Tile and channel numbers start out equal; SetTileChannels can change that later, so the two
    // must not be mixed up.
    for (int c = 0; c < kChannels; ++c) {
        m_nChannelWidth[c] = 360;
        m_nChannelHeight[c] = 240;
        m_nTileMap[c] = c;
        m_nPtzState[c] = -1;
        m_nWatermarkState[c] = -1;
    }
    m_brBackground.CreateSolidBrush(Colour());
    multi::ComputeTileRects(m_rcScreen.right - m_rcScreen.left, m_rcScreen.bottom - m_rcScreen.top, Border(),
                            m_rcTile);
}

void CMultiScreenDlg::SetChannelCount(int count) {
    if (m_view.SetChannelCount(count)) UpdateVisibleMask();
}

bool CMultiScreenDlg::SetChannelMask(DWORD mask, bool resetMap) {
    const WORD m = static_cast<WORD>(mask & 0xFFFF);
    // The exchange stores and compares in one step, so a bit that MarkChannelFrame sets at the
    // same moment cannot slip in between. The result tells whether the present mask changed.
    const bool changed = m_wPresentMask.exchange(m) != m;
    m_wVideoMask = m;
    // Only an emptied mask puts the tile map back in order; with channels present, resetMap has no
    // effect.
    if (resetMap && m == 0) ArrangeChannels();
    return changed;
}

void CMultiScreenDlg::UpdateVisibleMask() {
    m_view.UpdateVisible();
    KeepPtzOnScreen();
    Repaint(true);
}

// Translates present channels into the tiles that hold them, as the view pages by tile: channel 3
// on tile 7 sets bit 7. A channel without a tile is left out, since -1 is no valid shift.
bool CMultiScreenDlg::PageSearch() {
    DWORD shown = 0;
    const WORD present = m_wPresentMask;
    for (int c = 0; c < kChannels; ++c)
        if ((present >> c) & 1) {
            const int t = FindChannelTile(c);
            if (t >= 0) shown |= 1u << t;
        }
    m_view.SearchPage(static_cast<WORD>(shown), [this] { UpdateVisibleMask(); });
    return true;
}

// False has two meanings: a mode out of range changes nothing, while with no channel present the
// split is still applied and just the page search is skipped.
bool CMultiScreenDlg::SetSplitMode(int mode) {
    if (mode < 0 || mode >= kModes) return false;
    m_view.ChooseSplit(mode);
    UpdateVisibleMask();
    if (m_wPresentMask == 0) return false;
    return PageSearch();
}

bool CMultiScreenDlg::SetSplitModePage(int mode, int page) {
    if (mode < 0 || mode >= kModes) return false;
    // A page the mode does not have (a stored position, say) shows the first.
    m_view.SetModePage(mode, page);
    UpdateVisibleMask();
    if (m_wPresentMask == 0) return false;
    return PageSearch();
}

void CMultiScreenDlg::GetSplitState(int* mode, WORD* visibleTiles) const {
    if (mode) *mode = m_view.SplitMode();
    if (visibleTiles) *visibleTiles = m_view.Visible();
}

int CMultiScreenDlg::GetTileChannel(int tile) const {
    return tile >= 0 && tile < kChannels ? m_nTileMap[tile].load() : -1;
}

// A channel that stands on several tiles yields the lowest one.
int CMultiScreenDlg::FindChannelTile(int channel) const {
    for (int p = 0; p < kChannels; ++p)
        if (m_nTileMap[p] == channel) return p;
    return -1;
}

// Holding every channel's lock keeps a holder of any one of them from seeing a half-changed map.
// ArrangeChannels locks in the same order, so the two cannot deadlock each other. Entries are
// stored unchecked, which is why readers test the channel's range; unlike ArrangeChannels, this
// asks for no repaint.
void CMultiScreenDlg::SetTileChannels(const signed char map[kChannels]) {
    for (auto& cs : m_csChannel) cs.Lock();
    for (int p = 0; p < kChannels; ++p) m_nTileMap[p] = map[p];
    for (auto& cs : m_csChannel) cs.Unlock();
}

void CMultiScreenDlg::ArrangeChannels() {
    for (auto& cs : m_csChannel) cs.Lock();
    for (int p = 0; p < kChannels; ++p) m_nTileMap[p] = p;
    for (auto& cs : m_csChannel) cs.Unlock();
    Repaint(true);
}

// Tile numbers go in and channel bits come out: a visible tile 0 that holds channel 5 gives 0x20.
WORD CMultiScreenDlg::GetVisibleChannelMask() const {
    DWORD mask = 0;
    for (int p = 0; p < kChannels; ++p) {
        const int c = m_nTileMap[p];
        if (TileVisible(p) && c >= 0 && c < kChannels) mask |= 1u << c;
    }
    return static_cast<WORD>(mask);
}

int CMultiScreenDlg::GetFirstVisibleChannel() const {
    if (m_view.SplitMode() != SPLIT_1) return -1;
    for (int p = 0; p < kChannels; ++p)
        if (TileVisible(p)) return m_nTileMap[p];
    return -1;
}

// Has an answer only in the one-tile split, as GetFirstVisibleChannel gives -1 in the others.
// position receives the rank within mask and is left untouched on failure.
int CMultiScreenDlg::GetSingleTileChannel(DWORD mask, int* position) const {
    const int c = GetFirstVisibleChannel();
    const int rank = RankIn(mask, c);
    if (rank < 0) return -1;
    if (position) *position = rank;
    return c;
}

bool CMultiScreenDlg::IsChannelShown(int channel) const {
    if (channel < 0 || channel >= kChannels) return false;
    const int p = FindChannelTile(channel);
    return p >= 0 && TileVisible(p) && (m_wPresentMask >> channel & 1);
}

void CMultiScreenDlg::RefreshTiles(WORD keep) {
    for (int p = 0; p < kChannels; ++p) {
        const int c = m_nTileMap[p];
        // keep is indexed by channel, not by tile; the channels in it retain their picture.
        if (!TileVisible(p) || c < 0 || c >= kChannels || (keep >> c & 1)) continue;
        m_tileSide.ClearPicture(c);
        RepaintChannelTile(c);
    }
}

// The focus must be in mask before the layout counts. In the one-tile split the page number serves
// as the tile number; in the other splits MF_P6000 reports no focus as visible.
bool CMultiScreenDlg::FocusVisible(DWORD mask, int focus) const {
    if (RankIn(mask, focus) < 0) return false;
    if (m_view.SplitMode() == SPLIT_1) return GetTileChannel(m_view.Page()) == focus;
    if (m_nSourceFamily == MF_P6000) return false;
    for (int p = 0; p < kChannels; ++p)
        if (m_view.OnPage(p) && m_nTileMap[p] == focus) return true;
    return false;
}

bool CMultiScreenDlg::IsFocusVisible(DWORD mask) const {
    return FocusVisible(mask, m_nFocusChannel);
}

int CMultiScreenDlg::GetFocusIndex(DWORD mask) {
    mask &= 0xFFFF;
    if (m_nSourceFamily == MF_N2150) {
        // Only present channels may take the focus, but the rank is still counted in the whole
        // mask: with mask 0x0F and channel 3 alone present, a focus on 3 gives 3, not 0.
        const DWORD candidates = mask & m_wPresentMask;
        if (candidates) StepFocusToShown(candidates);
        return RankIn(mask, m_nFocusChannel);
    }
    if (m_nFocusChannel < 0) {
        if (!mask) return -1;
        // With no focus yet the lowest channel in the mask takes it, and its rank is 0 by
        // definition: mask 0x30 picks channel 4.
        m_nFocusChannel = std::countr_zero(mask);
        return 0;
    }
    return RankIn(mask, m_nFocusChannel);
}

// lastMask is the caller's memory of the previous result and must not be null. A repeated mask
// returns early and leaves the focus alone; an empty one is remembered but does not move the focus
// either.
void CMultiScreenDlg::SetFocusMask(DWORD mask, DWORD* lastMask) {
    DWORD result = mask & 0xFFFF;
    if (m_nSourceFamily == MF_N2150) result &= m_wPresentMask;
    if (result == *lastMask) return;
    if (result) StepFocusToShown(result);
    *lastMask = result;
}

void CMultiScreenDlg::StepFocusToShown(DWORD candidates) {
    // FocusVisible is passed as the test, so the policy judges a focus by the current split, page
    // and tile map.
    m_nFocusChannel = CMultiSplitPolicy::StepFocus(
        m_nFocusChannel, candidates, [&](int focus) { return FocusVisible(candidates, focus); });
}

void CMultiScreenDlg::ClearChannelEvents() {
    for (auto& e : m_bChannelEvent) e = 0;
}

// A frame marks its channel as present, as having video and as new, while MarkChannelVideo sets
// the video bit alone. The range test also keeps the shift valid.
void CMultiScreenDlg::MarkChannelFrame(int channel) {
    if (channel < 0 || channel >= kChannels) return;
    const WORD bit = static_cast<WORD>(1u << channel);
    m_wPresentMask |= bit;
    m_wVideoMask |= bit;
    m_wNewFrameMask |= bit;
}

void CMultiScreenDlg::MarkChannelVideo(int channel) {
    if (channel >= 0 && channel < kChannels) m_wVideoMask |= static_cast<WORD>(1u << channel);
}

// Copies just this channel's bit from mask; SetEventChannels overwrites all channels and so also
// clears those whose bit is 0.
void CMultiScreenDlg::SetEventChannel(DWORD mask, int channel) {
    if (channel >= 0 && channel < kChannels) m_bChannelEvent[channel] = (mask >> channel) & 1;
}

void CMultiScreenDlg::SetEventChannels(DWORD mask) {
    for (int c = 0; c < kChannels; ++c) m_bChannelEvent[c] = (mask >> c) & 1;
}

BYTE* CMultiScreenDlg::GetTileBuffer(int channel) const {
    return channel >= 0 && channel < kChannels ? m_pTileBuffer[channel].load() : nullptr;
}

// Only the pointer is replaced: the former buffer is not freed here.
void CMultiScreenDlg::SetTileBuffer(int channel, BYTE* buffer) {
    if (channel >= 0 && channel < kChannels) m_pTileBuffer[channel] = buffer;
}
