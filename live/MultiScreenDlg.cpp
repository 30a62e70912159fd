// The Multi screen's channel model: the masks, split modes and pages, the tile map and the audio focus.
#include "live/MultiScreenDlg.h"

#include <algorithm>
#include <bit>

#include "records/ModelFamily.h"

namespace {

int HighestBit(DWORD mask) {
    mask &= 0xFFFF;
    return mask ? 31 - std::countl_zero(mask) : -1;
}

// The position of channel among mask's set bits 0-15.
int RankIn(DWORD mask, int channel) {
    if (channel < 0 || channel > 15 || !((mask >> channel) & 1)) return -1;
    return std::popcount(mask & ((1u << channel) - 1));
}

// Modes whose visible tiles stop at the channel count.
bool Bounded(int mode) {
    return mode == SPLIT_6 || mode == SPLIT_7 || mode == SPLIT_7_RESERVED ||
           (mode >= SPLIT_9 && mode <= SPLIT_13);
}

}  // namespace

CMultiScreenDlg::CMultiScreenDlg(int index, IMultiScreenHost* host)
    : CScreenWindow(IDD_MULTI_SCREEN, kChannels), m_nIndex(index), m_pHost(host) {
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
    if (count > 16) return;
    const bool changed = m_nChannelCount.exchange(count) != count;
    SetPagesPerSplit(LiveSplitForChannels(count).pages);
    if (!changed) return;
    const int mode = m_nSplitMode;
    if (m_nPage >= m_nPagesPerSplit[mode]) m_nPage = 0;
    UpdateVisibleMask();
}

void CMultiScreenDlg::SetPagesPerSplit(const int pages[kModes]) {
    for (int m = 0; m < kModes; ++m) m_nPagesPerSplit[m] = pages[m];
}

bool CMultiScreenDlg::SetChannelMask(DWORD mask, bool resetMap) {
    const WORD m = static_cast<WORD>(mask & 0xFFFF);
    const bool changed = m_wPresentMask.exchange(m) != m;
    m_wVideoMask = m;
    if (resetMap && m == 0) ArrangeChannels();
    return changed;
}

void CMultiScreenDlg::UpdateVisibleMask() {
    const int mode = m_nSplitMode, page = m_nPage, n = TilesPerPage(mode);
    DWORD visible = 0;
    if (mode == SPLIT_16) {
        visible = 0xFFFF;
    } else {
        for (int t = page * n; t < page * n + n && t < kChannels; ++t)
            if (!Bounded(mode) || t < m_nChannelCount) visible |= 1u << t;
    }
    m_wVisibleMask = static_cast<WORD>(visible);
    KeepPtzOnScreen();
    Repaint(true);
}

bool CMultiScreenDlg::PageSearch() {
    DWORD shown = 0;
    const WORD present = m_wPresentMask;
    for (int c = 0; c < kChannels; ++c)
        if ((present >> c) & 1) {
            const int t = FindChannelTile(c);
            if (t >= 0) shown |= 1u << t;
        }
    for (int tries = 0; !(shown & m_wVisibleMask.load()); ++tries) {
        if (tries == 17) {
            m_nPage = 0;
            UpdateVisibleMask();
            break;
        }
        const int pages = m_nPagesPerSplit[m_nSplitMode];
        m_nPage = m_nPage + 1 >= pages ? 0 : m_nPage + 1;
        UpdateVisibleMask();
    }
    return true;
}

bool CMultiScreenDlg::SetSplitMode(int mode) {
    if (mode < 0 || mode >= kModes) return false;
    if (mode != m_nSplitMode) {
        m_nSplitMode = mode;
        m_nPage = 0;
    } else if (!m_bPageHold) {
        const int pages = m_nPagesPerSplit[mode];
        m_nPage = m_nPage + 1 >= pages ? 0 : m_nPage + 1;
    }
    UpdateVisibleMask();
    if (m_wPresentMask == 0) return false;
    return PageSearch();
}

bool CMultiScreenDlg::SetSplitModePage(int mode, int page) {
    if (mode < 0 || mode >= kModes) return false;
    m_nSplitMode = mode;
    // A page the mode does not have (a stored position, say) shows the first.
    m_nPage = page >= 0 && page < std::max(m_nPagesPerSplit[mode].load(), 1) ? page : 0;
    UpdateVisibleMask();
    if (m_wPresentMask == 0) return false;
    return PageSearch();
}

void CMultiScreenDlg::GetSplitState(int* mode, WORD* visibleTiles) const {
    if (mode) *mode = m_nSplitMode;
    if (visibleTiles) *visibleTiles = m_wVisibleMask;
}

int CMultiScreenDlg::GetTileChannel(int tile) const {
    return tile >= 0 && tile < kChannels ? m_nTileMap[tile].load() : -1;
}

int CMultiScreenDlg::FindChannelTile(int channel) const {
    for (int p = 0; p < kChannels; ++p)
        if (m_nTileMap[p] == channel) return p;
    return -1;
}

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

WORD CMultiScreenDlg::GetVisibleChannelMask() const {
    DWORD mask = 0;
    for (int p = 0; p < kChannels; ++p) {
        const int c = m_nTileMap[p];
        if (TileVisible(p) && c >= 0 && c < kChannels) mask |= 1u << c;
    }
    return static_cast<WORD>(mask);
}

int CMultiScreenDlg::GetFirstVisibleChannel() const {
    if (m_nSplitMode != SPLIT_1) return -1;
    for (int p = 0; p < kChannels; ++p)
        if (TileVisible(p)) return m_nTileMap[p];
    return -1;
}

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
        if (!TileVisible(p) || c < 0 || c >= kChannels || (keep >> c & 1)) continue;
        m_tileSide.ClearPicture(c);
        RepaintChannelTile(c);
    }
}

bool CMultiScreenDlg::FocusOnShownPage(int focus) const {
    const int mode = m_nSplitMode, n = TilesPerPage(mode), first = mode == SPLIT_16 ? 0 : m_nPage * n;
    for (int p = first; p < first + n && p < kChannels; ++p)
        if (m_nTileMap[p] == focus) return true;
    return false;
}

bool CMultiScreenDlg::IsFocusVisible(DWORD mask) const {
    const int focus = m_nFocusChannel;
    if (RankIn(mask, focus) < 0) return false;
    if (m_nSplitMode == SPLIT_1) return GetTileChannel(m_nPage) == focus;
    if (m_nSourceFamily == MF_P6000) return false;
    return FocusOnShownPage(focus);
}

int CMultiScreenDlg::GetFocusIndex(DWORD mask) {
    mask &= 0xFFFF;
    if (m_nSourceFamily == MF_N2150) {
        const DWORD candidates = mask & m_wPresentMask;
        if (candidates) StepFocusToShown(candidates);
        return RankIn(mask, m_nFocusChannel);
    }
    if (m_nFocusChannel < 0) {
        if (!mask) return -1;
        m_nFocusChannel = std::countr_zero(mask);
        return 0;
    }
    return RankIn(mask, m_nFocusChannel);
}

void CMultiScreenDlg::SetFocusMask(DWORD mask, DWORD* lastMask) {
    DWORD result = mask & 0xFFFF;
    if (m_nSourceFamily == MF_N2150) result &= m_wPresentMask;
    if (result == *lastMask) return;
    if (result) StepFocusToShown(result);
    *lastMask = result;
}

void CMultiScreenDlg::StepFocusToShown(DWORD candidates) {
    const int top = HighestBit(candidates) + 1;
    for (int tries = 0; !IsFocusVisible(candidates); ++tries) {
        if (tries > top) {
            m_nFocusChannel = -1;
            break;
        }
        const int next = m_nFocusChannel + 1;
        m_nFocusChannel = next >= top ? 0 : next;
    }
}

void CMultiScreenDlg::ClearChannelEvents() {
    for (auto& e : m_bChannelEvent) e = 0;
}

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

void CMultiScreenDlg::SetEventChannel(DWORD mask, int channel) {
    if (channel >= 0 && channel < kChannels) m_bChannelEvent[channel] = (mask >> channel) & 1;
}

void CMultiScreenDlg::SetEventChannels(DWORD mask) {
    for (int c = 0; c < kChannels; ++c) m_bChannelEvent[c] = (mask >> c) & 1;
}

BYTE* CMultiScreenDlg::GetTileBuffer(int channel) const {
    return channel >= 0 && channel < kChannels ? m_pTileBuffer[channel].load() : nullptr;
}

void CMultiScreenDlg::SetTileBuffer(int channel, BYTE* buffer) {
    if (channel >= 0 && channel < kChannels) m_pTileBuffer[channel] = buffer;
}
