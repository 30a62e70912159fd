// The two view policies' rules on their own: which tiles a page shows, how a split choice turns
// pages, the page search, the audio focus's stepping (Multi), and the groups' views and the order
// Arrange makes (Single).
#include <gtest/gtest.h>

#include <set>

#include "live/MultiSplitPolicy.h"
#include "live/SingleGroupPolicy.h"

namespace {

using Mask = std::uint64_t;

// VisibleTiles is called without an object, so each row depends on its three arguments alone. A
// page covers the tiles from page times tile count onwards, cut at sixteen. Bounded modes are also
// cut at the channel count.
TEST(MultiSplitPolicyTest, VisibleTilesOfAPageStopAtTheChannelCountInTheBoundedModes) {
    struct Case {
        int mode, page, channels;
        WORD visible;
    };
    // Seven tiles on page 1 would be 7-13; ten channels cut them to 7-9, which is 0x0380. Nine
    // tiles on page 1 start at 9, and twelve channels leave 9-11, or 0x0E00. The one-tile row
    // shows tile 5 although there are only two channels, so that mode is not bounded.
    const Case cases[] = {
        {SPLIT_16, 3, 4, 0xFFFF},  // every tile, whatever the page and count
        {SPLIT_4, 1, 16, 0x00F0},
        {SPLIT_4, 1, 2, 0x00F0},   // four tiles: not bounded
        {SPLIT_4, 4, 16, 0x0000},  // past the last tile
        {SPLIT_6, 0, 4, 0x000F},
        {SPLIT_6, 2, 16, 0xF000},  // the short last page
        {SPLIT_7, 1, 10, 0x0380},
        {SPLIT_7_RESERVED, 0, 3, 0x0007},
        {SPLIT_8, 1, 4, 0xFF00},  // eight tiles: not bounded
        {SPLIT_9, 1, 12, 0x0E00},
        {SPLIT_10, 0, 16, 0x03FF},
        {SPLIT_13_RESERVED_A, 0, 5, 0x001F},
        {SPLIT_13, 1, 16, 0xE000},
        {SPLIT_1, 5, 2, 0x0020},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMultiSplitPolicy::VisibleTiles(c.mode, c.page, c.channels), c.visible)
            << "mode " << c.mode << " page " << c.page << " channels " << c.channels;
}

// One object goes through the whole test, so each block starts from the mode, page and count the
// one before it left.
TEST(MultiSplitPolicyTest, SplitChoicesStoredPagesAndChannelCountsKeepThePageInRange) {
    CMultiSplitPolicy v;
    EXPECT_EQ(v.SplitMode(), SPLIT_16);
    EXPECT_TRUE(v.PageHeld());
    v.ChooseSplit(SPLIT_4);
    v.ChooseSplit(SPLIT_4);  // held: the page stays
    EXPECT_EQ(v.Page(), 0);
    v.HoldPageAdvance(false);
    // Sixteen channels make four pages of four, so repeated choices run through 1, 2 and 3 and
    // come back to 0.
    for (int expected : {1, 2, 3, 0}) {
        v.ChooseSplit(SPLIT_4);
        EXPECT_EQ(v.Page(), expected);
    }
    // Moves to page 1 first, so that the return to page 0 on the next choice can be seen.
    v.ChooseSplit(SPLIT_4);
    v.ChooseSplit(SPLIT_9);  // another mode starts on its first page
    EXPECT_EQ(v.Page(), 0);

    struct Stored {
        int mode, page, shown;
    };
    // A stored page outside the mode's range becomes 0 and is not clamped to the nearest one. Page
    // 3 is the last for four tiles, page 1 still exists for thirteen, and sixteen tiles have only
    // page 0.
    for (const Stored& c : {Stored{SPLIT_4, 3, 3}, Stored{SPLIT_4, 4, 0}, Stored{SPLIT_4, -1, 0},
                            Stored{SPLIT_13, 1, 1}, Stored{SPLIT_16, 1, 0}}) {
        v.SetModePage(c.mode, c.page);
        EXPECT_EQ(v.SplitMode(), c.mode);
        EXPECT_EQ(v.Page(), c.shown) << c.mode << "/" << c.page;
    }

    // Starts on the last page, which no longer exists once the count falls to eight.
    v.SetModePage(SPLIT_4, 3);
    EXPECT_TRUE(v.SetChannelCount(8));  // four-tile pages: 2
    EXPECT_EQ(v.PageCount(SPLIT_4), 2);
    EXPECT_EQ(v.Page(), 0);
    v.SetPage(1);
    // Setting the same count again reports no change and must keep the page just chosen.
    EXPECT_FALSE(v.SetChannelCount(8));
    EXPECT_EQ(v.Page(), 1);
    // Sixteen is the limit; a larger count is refused and the old one stays.
    EXPECT_FALSE(v.SetChannelCount(17));
    EXPECT_EQ(v.ChannelCount(), 8);
    v.SetModePage(SPLIT_6, 0);
    EXPECT_TRUE(v.SetChannelCount(4));  // no six-tile page for four channels: the first still shows
    EXPECT_EQ(v.PageCount(SPLIT_6), 0);
    // With a page count of 0, page 1 is out of range and falls back to page 0.
    v.SetModePage(SPLIT_6, 1);
    EXPECT_EQ(v.Page(), 0);
}

// SearchPage turns the page itself; the callback has only to refresh the visible mask, so that the
// next check is made against the new page.
TEST(MultiSplitPolicyTest, PageSearchTurnsToTheFirstPageWithAnOccupiedTile) {
    struct Case {
        int page;
        WORD occupied;
        int turns, page_after;
    };
    // Tile 13 is on page 3, three turns from page 0. Tile 4 is on page 1, reached from page 2 by
    // way of 3 and 0. With no tile occupied, seventeen turns from page 1 would end on page 2, so
    // page 0 comes from the final extra step.
    const Case cases[] = {
        {0, 0x0001, 0, 0},  // already shown
        {0, 0x2000, 3, 3},
        {2, 0x0010, 3, 1},   // wraps
        {1, 0x0000, 18, 0},  // none: seventeen turns, then the first page
    };
    for (const Case& c : cases) {
        CMultiSplitPolicy v;
        v.SetModePage(SPLIT_4, c.page);
        // The mask must match the starting page before the search, or a tile that is already shown
        // would not be recognised.
        v.UpdateVisible();
        int turns = 0;
        v.SearchPage(c.occupied, [&] {
            ++turns;
            v.UpdateVisible();
        });
        EXPECT_EQ(turns, c.turns) << c.occupied;
        EXPECT_EQ(v.Page(), c.page_after) << c.occupied;
    }
}

// The walk tests the current focus first and goes up one channel at a time. From 1 with only 3
// shown it passes 2 and stops at 3; from 3, the highest candidate, it goes on at 0 and reaches 1.
// When no candidate is shown, or there are none, the result is -1 and the walk still ends.
TEST(MultiSplitPolicyTest, FocusStepsOverTheCandidatesChannelsUntilOneIsShown) {
    struct Case {
        int focus;
        DWORD candidates;
        std::set<int> shown;
        int result;
    };
    const Case cases[] = {
        {2, 0x000F, {2}, 2},                        // already shown
        {1, 0x000F, {3}, 3},  {3, 0x000F, {1}, 1},  // wraps below the highest candidate
        {-1, 0x0005, {0}, 0}, {9, 0x000F, {0}, 0},  // past the top: from 0
        {0, 0x0003, {}, -1},  {0, 0x0000, {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            CMultiSplitPolicy::StepFocus(c.focus, c.candidates, [&](int f) { return c.shown.count(f) > 0; }),
            c.result)
            << c.focus << " " << c.candidates;
}

// The two policies number their splits differently, so a button has to be translated by the policy
// of its own screen.
TEST(MultiSplitPolicyTest, BarButtonsChooseTheSplitsInTheirOrder) {
    const CMultiSplitPolicy v;
    // The reserved modes have no button, so a Multi button number is not the mode value.
    const int expected[] = {SPLIT_1, SPLIT_4,  SPLIT_6,  SPLIT_7, SPLIT_8,
                            SPLIT_9, SPLIT_10, SPLIT_13, SPLIT_16};
    for (int b = 0; b < 9; ++b) EXPECT_EQ(v.BarSplit(b), expected[b]) << b;
    const CSingleGroupPolicy g;
    // For Single the button number is the mode itself.
    for (int b = 0; b < 9; ++b) EXPECT_EQ(g.BarSplit(b), b);
}

// A page is a run of bits in a 64-bit mask. Sixty-four tiles need all bits set, and shifting a
// 64-bit value by 64 is undefined in C++, so that mode is an edge case. Nine tiles on page 7 start
// at tile 63, which leaves one. Sixteen tiles on page 4 would start at 64, past the end, and give
// an empty mask.
TEST(SingleGroupPolicyTest, PageTilesAndSplitChoices) {
    EXPECT_EQ(CSingleGroupPolicy::PageTiles(SINGLE_SPLIT_64, 0), ~Mask{0});
    EXPECT_EQ(CSingleGroupPolicy::PageTiles(SINGLE_SPLIT_4, 2), Mask{0xF00});
    EXPECT_EQ(CSingleGroupPolicy::PageTiles(SINGLE_SPLIT_8, 7), Mask{0xFF} << 56);
    EXPECT_EQ(CSingleGroupPolicy::PageTiles(SINGLE_SPLIT_9, 7), Mask{1} << 63);  // the short last page
    EXPECT_EQ(CSingleGroupPolicy::PageTiles(SINGLE_SPLIT_1, 63), Mask{1} << 63);
    EXPECT_EQ(CSingleGroupPolicy::PageTiles(SINGLE_SPLIT_16, 4), Mask{0});

    struct Case {
        int mode, page;
        bool hold;
        Mask assigned;
        int chosen;
        int page_after, mode_after;
    };
    // Choosing the same split turns the page only when the group is not held and has a tile
    // assigned. Choosing another split goes to page 0.
    const Case cases[] = {
        {SINGLE_SPLIT_16, 2, false, 1, SINGLE_SPLIT_16, 3, SINGLE_SPLIT_16},
        {SINGLE_SPLIT_16, 3, false, 1, SINGLE_SPLIT_16, 0, SINGLE_SPLIT_16},  // after the last, the first
        {SINGLE_SPLIT_16, 2, true, 1, SINGLE_SPLIT_16, 2, SINGLE_SPLIT_16},   // held
        {SINGLE_SPLIT_16, 2, false, 0, SINGLE_SPLIT_16, 2, SINGLE_SPLIT_16},  // nothing assigned
        {SINGLE_SPLIT_16, 2, false, 1, SINGLE_SPLIT_4, 0, SINGLE_SPLIT_4},    // another split
    };
    for (const Case& c : cases) {
        CSingleGroupPolicy v;
        // Works in group 1 so that group 0 can show that mode and page belong to one group.
        v.SetCurrentGroup(1);
        SingleGroup& g = v.Current();
        g.mode = c.mode;
        g.pageHold = c.hold;
        g.assigned = c.assigned;
        v.ShowPage(c.page);
        // The return value is the page the choice leads to, even when that is the page already
        // shown.
        EXPECT_EQ(v.ChooseSplit(c.chosen), c.page_after);
        EXPECT_EQ(v.SplitMode(), c.mode_after);
        EXPECT_EQ(v.ModeOf(0), SINGLE_SPLIT_64);  // other groups untouched
    }
}

// Here the search hands each page number to the callback, which shows it.
TEST(SingleGroupPolicyTest, PageSearchStopsOnThePageOfAnAssignedTile) {
    struct Case {
        Mask assigned;
        int page;
        std::vector<int> shown;  // the pages `show` is given
    };
    // In sixteen-tile pages tile 40 is on page 2, so the search shows 1 and then 2. Tile 5 is on
    // page 0, reached from 2 through 3. With nothing assigned no page is shown at all, unlike the
    // Multi search, which turns before it gives up.
    const Case cases[] = {
        {Mask{1} << 40, 0, {1, 2}},
        {Mask{1} << 5, 2, {3, 0}},  // wraps
        {Mask{1} << 20, 1, {}},     // already on the page
        {0, 1, {}},                 // nothing to find
    };
    for (const Case& c : cases) {
        CSingleGroupPolicy v;
        v.Current().mode = SINGLE_SPLIT_16;
        v.Current().assigned = c.assigned;
        v.ShowPage(c.page);
        std::vector<int> shown;
        v.SearchPage([&](int page) {
            shown.push_back(page);
            v.ShowPage(page);
        });
        EXPECT_EQ(shown, c.shown) << c.assigned;
    }
}

// Each group gets its own mode and page, so a view restored to the wrong group would show.
TEST(SingleGroupPolicyTest, SmartViewComesBackForEveryGroup) {
    CSingleGroupPolicy v;
    for (int g = 0; g < 4; ++g) {
        v.SetCurrentGroup(g);
        v.Current().mode = g;
        v.ShowPage(g);
    }
    v.SetCurrentGroup(2);
    // One call saves the views of all four groups and also which group is current, here 2.
    v.SaveSmartView();
    for (int g = 0; g < 4; ++g) {
        v.SetCurrentGroup(g);
        // Spoils every group's view and leaves group 3 current, so the restore has to bring back
        // both the views and the group.
        v.ShowAlone(9);
        v.Current().page = 9;
    }
    EXPECT_EQ(v.RestoreSmartView(), 2);
    EXPECT_EQ(v.CurrentGroup(), 2);
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(v.ModeOf(g), g);
        EXPECT_EQ(v.PageOf(g), g);
    }
}

// ArrangeSwaps does not reorder anything itself; it returns pairs of indices for the caller to
// swap.
TEST(SingleGroupPolicyTest, ArrangeOrdersBySlotThenChannelWithEmptyRecordsLast) {
    using Records = std::vector<std::pair<int, int>>;
    struct Case {
        // Each record is a slot and a channel, with -1, -1 for an empty one.
        Records before, after;
    };
    const Case cases[] = {
        {{{3, 1}, {-1, -1}, {1, 2}, {3, 0}, {1, 0}, {-1, -1}},
         {{1, 0}, {1, 2}, {3, 0}, {3, 1}, {-1, -1}, {-1, -1}}},
        {{{-1, -1}, {-1, -1}, {0, 15}}, {{0, 15}, {-1, -1}, {-1, -1}}},
        {{{2, 4}, {2, -1}, {2, 1}}, {{2, 1}, {2, -1}, {2, 4}}},  // a record without a channel is passed over
        {{{0, 0}, {0, 1}, {5, 0}}, {{0, 0}, {0, 1}, {5, 0}}},
    };
    for (const Case& c : cases) {
        Records r = c.before;
        // The pairs are applied one after another in the order given, since a later pair refers to
        // the records as the earlier swaps left them.
        for (const auto& [i, j] : CSingleGroupPolicy::ArrangeSwaps(c.before)) std::swap(r[i], r[j]);
        EXPECT_EQ(r, c.after);
    }
    // Records already in order, with the empty one last, need no swaps.
    EXPECT_TRUE(CSingleGroupPolicy::ArrangeSwaps({{0, 0}, {0, 1}, {-1, -1}}).empty());
}

}  // namespace
