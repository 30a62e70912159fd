/*
 * Keeps which split and page are shown and works out the visible tiles from them. Changing the
 * mode or page does not refresh the visible mask: UpdateVisible has to follow, except after
 * ShowOneTile, which sets it directly. SearchPage therefore relies on its callback to refresh the
 * mask after each turn. Each field is atomic by itself, but a mode and page written one after the
 * other are not one step for another thread.
 */
#include "live/MultiSplitPolicy.h"

#include <algorithm>
#include <bit>

namespace {

// Modes whose visible tiles stop at the channel count.
bool Bounded(int mode) {
    return mode == SPLIT_6 || mode == SPLIT_7 || mode == SPLIT_7_RESERVED ||
           (mode >= SPLIT_9 && mode <= SPLIT_13);
}

int HighestBit(DWORD mask) {
    // Only the sixteen channel bits count: 0x0012 gives 4, an empty mask -1.
    mask &= 0xFFFF;
    return mask ? 31 - std::countl_zero(mask) : -1;
}

// The Multi bar's nine buttons.
constexpr int kBarSplit[kSplitButtonCount] = {SPLIT_1, SPLIT_4,  SPLIT_6,  SPLIT_7, SPLIT_8,
                                              SPLIT_9, SPLIT_10, SPLIT_13, SPLIT_16};

}  // namespace

int CMultiSplitPolicy::BarSplit(int button) const {
    return button >= 0 && button < kSplitButtonCount ? kBarSplit[button] : SPLIT_16;
}

bool CMultiSplitPolicy::SetChannelCount(int count) {
    if (count > 16) return false;
    // Storing the count and fetching the old one is a single atomic step.
    const bool changed = m_nChannelCount.exchange(count) != count;
    SetPagesPerSplit(LiveSplitForChannels(count).pages);
    if (changed && m_nPage >= m_nPagesPerSplit[m_nSplitMode]) m_nPage = 0;
    return changed;
}

void CMultiSplitPolicy::SetPagesPerSplit(const int pages[kModes]) {
    for (int m = 0; m < kModes; ++m) m_nPagesPerSplit[m] = pages[m];
}

void CMultiSplitPolicy::ChooseSplit(int mode) {
    if (mode != m_nSplitMode) {
        m_nSplitMode = mode;
        m_nPage = 0;
    } else if (!m_bPageHold) {
        NextPage();
    }
}

void CMultiSplitPolicy::SetModePage(int mode, int page) {
    m_nSplitMode = mode;
    // At least one page is assumed, so page 0 holds even for a mode with a count of zero.
    m_nPage = page >= 0 && page < std::max(m_nPagesPerSplit[mode].load(), 1) ? page : 0;
}

void CMultiSplitPolicy::NextPage() {
    const int pages = m_nPagesPerSplit[m_nSplitMode];
    m_nPage = m_nPage + 1 >= pages ? 0 : m_nPage + 1;
}

void CMultiSplitPolicy::ShowOneTile(int tile) {
    m_nPage = tile;
    m_nSplitMode = SPLIT_1;
    m_wVisible = static_cast<WORD>(1u << tile);
}

WORD CMultiSplitPolicy::VisibleTiles(int mode, int page, int channelCount) {
    if (mode == SPLIT_16) return 0xFFFF;
    const int n = multi::TilesPerPage(mode);
    DWORD visible = 0;
    // In the 6-tile mode with 10 channels, page 1 spans tiles 6 to 11 but shows 6 to 9, mask
    // 0x03C0.
    for (int t = page * n; t < page * n + n && t < kTiles; ++t)
        if (!Bounded(mode) || t < channelCount) visible |= 1u << t;
    return static_cast<WORD>(visible);
}

WORD CMultiSplitPolicy::UpdateVisible() {
    const WORD visible = VisibleTiles(m_nSplitMode, m_nPage, m_nChannelCount);
    m_wVisible = visible;
    return visible;
}

bool CMultiSplitPolicy::OnPage(int tile) const {
    const int mode = m_nSplitMode, n = TilesPerPage(mode), first = mode == SPLIT_16 ? 0 : m_nPage * n;
    return tile >= first && tile < first + n && tile < kTiles;
}

void CMultiSplitPolicy::SearchPage(WORD occupied, const std::function<void()>& show) {
    for (int tries = 0; !(occupied & m_wVisible.load()); ++tries) {
        if (tries == 17) {
            m_nPage = 0;
            show();
            break;
        }
        NextPage();
        show();
    }
}

int CMultiSplitPolicy::StepFocus(int focus, DWORD candidates, const std::function<bool(int)>& visible) {
    const int top = HighestBit(candidates) + 1;
    for (int tries = 0; !visible(focus); ++tries) {
        // The limit lets each channel below top be tested once after the starting one, including
        // those that are not candidates. With no candidates only the start and channel 0 are
        // tried.
        if (tries > top) return -1;
        const int next = focus + 1;
        focus = next >= top ? 0 : next;
    }
    return focus;
}
