// The Single screen's view policy: four groups of 64 tiles, each with its split, page, page hold,
// visible, assigned and picture masks and the views the one-tile toggle and the smart display come
// back to; which group is current; and the order Arrange puts the tiles in. The screen calls the
// changing members under its group lock; the masks and the fields the painting polls are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "live/ScreenPolicy.h"
#include "live/SingleScreenLayout.h"

struct SingleGroup {
    std::atomic<int> mode{SINGLE_SPLIT_64};
    std::atomic<int> page{0};
    std::atomic<std::uint64_t> visible{~std::uint64_t{0}}, assigned{0}, picture{0};
    std::atomic<bool> pageHold{true};
    int savedMode = SINGLE_SPLIT_64, savedPage = 0;  // the one-tile toggle
    int smartMode = SINGLE_SPLIT_64, smartPage = 0;  // the smart display
};

class CSingleGroupPolicy : public CScreenPolicy {
public:
    static constexpr int kGroups = 4, kModes = single::kModes, kTiles = single::kTiles;

    // ---- the current group's view ----
    int SplitMode() const override { return Current().mode.load(); }
    int Page() const override { return Current().page.load(); }
    int PageCount(int mode) const override { return single::PagesOf(mode); }
    int TilesPerPage(int mode) const override { return single::TilesPerPage(mode); }
    bool PageHeld() const override { return Current().pageHold.load(); }
    // The Single bar's buttons are its nine splits in order.
    int BarSplit(int button) const override { return button; }

    // ---- the groups ----
    int CurrentGroup() const { return m_nGroup.load(); }
    void SetCurrentGroup(int group) { m_nGroup = group; }
    static bool ValidGroup(int group) { return group >= 0 && group < kGroups; }
    SingleGroup& Current() { return m_groups[m_nGroup]; }
    const SingleGroup& Current() const { return m_groups[m_nGroup]; }
    SingleGroup& Of(int group) { return m_groups[group]; }
    const SingleGroup& Of(int group) const { return m_groups[group]; }
    // Out-of-range groups read as a plain 64-tile group.
    int ModeOf(int group) const { return ValidGroup(group) ? m_groups[group].mode.load() : SINGLE_SPLIT_64; }
    int PageOf(int group) const { return ValidGroup(group) ? m_groups[group].page.load() : 0; }
    bool PageHeldOf(int group) const { return ValidGroup(group) && m_groups[group].pageHold; }
    std::uint64_t VisibleOf(int group) const {
        return ValidGroup(group) ? m_groups[group].visible.load() : 0;
    }
    std::uint64_t AssignedOf(int group) const {
        return ValidGroup(group) ? m_groups[group].assigned.load() : 0;
    }
    std::uint64_t PictureOf(int group) const {
        return ValidGroup(group) ? m_groups[group].picture.load() : 0;
    }
    std::uint64_t Visible() const { return Current().visible.load(); }
    // The current group's shown tiles: on its page and assigned.
    std::uint64_t Shown() const { return Current().visible & Current().assigned; }

    // ---- pages and splits of the current group ----
    // The tiles of the split's page (a page past the last tile shows none past it).
    static std::uint64_t PageTiles(int mode, int page);
    void ShowPage(int page);
    // The page a split choice shows: another split starts on its first page; the same split again,
    // unheld and with tiles assigned, turns to its next page.
    int ChooseSplit(int mode);
    // When the page shows no assigned tile, every page is looked at once (`show` shows each) and the
    // first holding one stays; else the first page.
    void SearchPage(const std::function<void(int page)>& show);
    // Tile `tile` alone in the one-tile split (its page is the caller's).
    void ShowAlone(int tile);

    // ---- the views it comes back to ----
    void SaveToggleView();
    void SaveSmartView();
    // Every group's split and page as the smart display found them; returns the group then current.
    int RestoreSmartView();

    // ---- Arrange ----
    // The swaps that put 256 records (slot, channel; -1 none) in order: by slot, the empty records
    // last, then by channel within a slot; applied in order, each swap exchanging two records.
    static std::vector<std::pair<int, int>> ArrangeSwaps(std::vector<std::pair<int, int>> records);

private:
    std::atomic<int> m_nGroup{3};
    SingleGroup m_groups[kGroups];
    int m_nSmartGroup = 0;
};
