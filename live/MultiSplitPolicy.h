// The Multi screen's view policy: the split mode and page, the pages of each split for the channel
// count (the live split table, or as a recorder's live request sets them), which tiles a page shows,
// the page search for a present channel, the audio focus's stepping and the splits the 1-tile view
// and the smart display come back to. Its fields are atomics: the receive threads set the pages and
// the decode loops read the view while the user-interface thread turns it.
#pragma once

#include <atomic>
#include <functional>

#include "live/MultiScreenLayout.h"
#include "live/ScreenPolicy.h"
#include "platform/base/Types.h"
#include "protocol/LiveSplit.h"

class CMultiSplitPolicy : public CScreenPolicy {
public:
    static constexpr int kModes = multi::kModes, kTiles = multi::kTiles;

    int SplitMode() const override { return m_nSplitMode.load(); }
    int Page() const override { return m_nPage.load(); }
    int PageCount(int mode) const override {
        return mode >= 0 && mode < kModes ? m_nPagesPerSplit[mode].load() : 0;
    }
    int TilesPerPage(int mode) const override { return multi::TilesPerPage(mode); }
    bool PageHeld() const override { return m_bPageHold.load(); }
    int BarSplit(int button) const override;

    // ---- pages ----
    int ChannelCount() const { return m_nChannelCount.load(); }
    // The count's pages from the live split table; true when the count changed, and then a page the
    // mode no longer has goes back to the first. Counts above 16 are refused (false).
    bool SetChannelCount(int count);
    void SetPagesPerSplit(const int pages[kModes]);
    void HoldPageAdvance(bool hold) { m_bPageHold = hold; }
    // Another mode starts on its first page; the same mode again, unheld, turns to its next page.
    void ChooseSplit(int mode);
    // A stored mode and page; a page the mode does not have is the first.
    void SetModePage(int mode, int page);
    // The next page of the mode, the first after the last.
    void NextPage();
    void SetPage(int page) { m_nPage = page; }
    void SetMode(int mode) { m_nSplitMode = mode; }
    // Tile `tile` alone: the 1-tile mode on its page.
    void ShowOneTile(int tile);

    // ---- what a page shows ----
    // The tiles of the mode's page: all sixteen in the sixteen-tile mode; the six-, seven-, nine- to
    // thirteen-tile modes stop at the channel count.
    static WORD VisibleTiles(int mode, int page, int channelCount);
    // The current view's tiles, stored as the visible mask and returned.
    WORD UpdateVisible();
    WORD Visible() const { return m_wVisible.load(); }
    bool TileVisible(int tile) const { return tile >= 0 && tile < kTiles && (m_wVisible.load() >> tile & 1); }
    // Whether the tile lies in the current page's range (the sixteen-tile mode: any).
    bool OnPage(int tile) const;
    // Turns pages until one of the `occupied` tiles is visible, `show` called after each turn; after
    // seventeen turns without one, the first page.
    void SearchPage(WORD occupied, const std::function<void()>& show);

    // ---- the audio focus ----
    // From `focus`, steps over the channels below the highest candidate (wrapping) until `visible`
    // holds; -1 when it never does.
    static int StepFocus(int focus, DWORD candidates, const std::function<bool(int focus)>& visible);

    // ---- the views the screen comes back to ----
    // The split the user chose (restored after the smart display and the 1-tile view).
    int m_nSavedMode = SPLIT_16;
    // The 1-tile toggle: on, the view it left.
    bool m_bToggleActive = false;
    int m_nToggleMode = SPLIT_16, m_nTogglePage = 0;
    // Set by a live request's channel info on the receive thread and by the channel count on the
    // user-interface thread.
    std::atomic<int> m_nPagesPerSplit[kModes] = {16, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};

private:
    std::atomic<int> m_nSplitMode{SPLIT_16};
    std::atomic<int> m_nPage{0};
    std::atomic<bool> m_bPageHold{true};
    std::atomic<int> m_nChannelCount{16};
    std::atomic<WORD> m_wVisible{0xFFFF};
};
