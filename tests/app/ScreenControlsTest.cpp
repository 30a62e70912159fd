#include <gtest/gtest.h>

#include "MainControlsFixture.h"

using namespace ztest;
using maintest::TestMainWindow;

// AdvanceFocus tests the starting tile first and then steps forward, wrapping after tile 63, until
// the callback accepts a tile. From 62 with only tile 1 visible it goes 62, 63, 0, 1.
TEST(ScreenControls, FocusMovesToAVisibleTileOrEndsAtNone) {
    struct Case {
        int focus;
        // One bit per tile. The masks are built from 1ull because bit 63 does not fit in an int
        // shift.
        unsigned long long visible;
        int expect;
    } cases[] = {
        {5, 1ull << 5, 5},                 // already visible: stays
        {62, 1ull << 1, 1},                // wraps from 63 to 0
        {-1, 1ull << 0, 0},                // none yet: starts at tile 0
        {63, 1ull << 63, 63}, {7, 0, -1},  // nothing visible: -1 after 65 moves
    };
    for (const Case& c : cases) {
        int calls = 0;
        const int got = AdvanceFocus(c.focus, 64, 65, [&](int t) {
            ++calls;
            // The test for t >= 0 must come first: a focus of -1 is passed in as it is, and
            // shifting by a negative count is undefined.
            return t >= 0 && (c.visible >> t & 1);
        });
        EXPECT_EQ(got, c.expect) << c.focus;
        if (c.expect < 0) {
            // One test of the starting tile plus 65 moves makes 66 calls, so the search ends even
            // when no tile is visible.
            EXPECT_EQ(calls, 66);
        }
    }
}

TEST(ScreenControls, AreaQuadrantsAndButtonTable) {
    const ScreenArea a = ComputeScreenArea(1280, 1024);
    // The quadrants share their middle lines and leave no gap. Integer division rounds down: (1280
    // + 185) / 2 is 732 and (1024 + 73) / 2 is 548.
    EXPECT_EQ(a.area, CRect(203, 119, 1262, 978));
    EXPECT_EQ(a.quadrant[0], CRect(203, 119, 732, 548));  // mid x = (W + 185) / 2, mid y = (H + 73) / 2
    EXPECT_EQ(a.quadrant[3], CRect(732, 548, 1262, 978));
    const ScreenArea odd = ComputeScreenArea(1101, 769);
    EXPECT_EQ(odd.quadrant[1].left, (1101 + 185) / 2);
    EXPECT_EQ(odd.quadrant[2].top, (769 + 73) / 2);

    struct Row {
        UINT id;
        CRect rect;
        UINT bitmap;
        // Whether the control carries WS_VISIBLE in the table, before any mode or view has shown
        // or hidden it.
        bool shown;
    } rows[] = {
        {20139, {221, 73, 260, 109}, 20130, false},  {20140, {260, 73, 292, 109}, 20131, false},
        {20146, {452, 73, 484, 109}, 20137, false},  {20147, {484, 73, 523, 109}, 20138, false},
        {20155, {221, 73, 260, 109}, 20150, false},  {20159, {356, 73, 395, 109}, 20154, false},
        {21940, {547, 73, 586, 109}, 21944, true},   {21943, {650, 73, 689, 109}, 21947, true},
        {20170, {410, 73, 449, 109}, 20130, false},  {20172, {481, 73, 513, 109}, 22060, false},
        {20207, {641, 73, 673, 109}, 22063, false},  {20208, {673, 73, 712, 109}, 22064, false},
        {21950, {727, 73, 766, 109}, 21944, true},   {21953, {830, 73, 869, 109}, 21947, true},
        {21954, {869, 73, 908, 109}, 21944, false},  {21957, {972, 73, 1011, 109}, 21947, false},
        {20254, {150, 739, 178, 767}, 20237, false}, {20249, {150, 739, 178, 767}, 20237, false},
        {20270, {635, 739, 663, 767}, 20330, false}, {20297, {803, 739, 831, 767}, 20336, false},
        {21980, {842, 739, 870, 767}, 22010, false}, {22007, {1010, 739, 1038, 767}, 22016, false},
    };
    for (const Row& r : rows) {
        const DlgControl* c = FindDlgControl(ScreenControlTable(), r.id);
        // The assertion ends the test on a missing id, as the next lines read through the pointer.
        ASSERT_NE(c, nullptr) << r.id;
        EXPECT_EQ(CRect(c->rect), r.rect) << r.id;
        EXPECT_EQ(c->bitmap, r.bitmap) << r.id;
        EXPECT_EQ((c->style & WS_VISIBLE) != 0, r.shown) << r.id;
    }
    const DlgControl* slider = FindDlgControl(ScreenControlTable(), 20252);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(CRect(slider->rect), CRect(209, 744, 650, 764));

    // Shown buttons close up from 842 in steps of 28, so 0, 2 and 6 land on 842, 870 and 898.
    // Hidden ones keep the place of their own index, 842 + 28 * i: button 1 stays at 870, under
    // button 2, and button 3 at 926.
    const bool visible[7] = {true, false, true, false, false, false, true};
    const std::array<int, 7> x = PackSubButtons(visible);
    EXPECT_EQ(x, (std::array<int, 7>{842, 870, 870, 926, 954, 982, 898}));
}

// Single mode keeps one split per group, and a change of split moves the focus to a tile that
// still shows.
TEST(ScreenControlsWindow, SingleModeSplitsAndGroups) {
    TestMainWindow w(true);
    w.Open();
    w.Click(IDC_TOP_SINGLE);
    EXPECT_EQ(w.screens.m_nScreenMode, 1);
    EXPECT_EQ(w.singleOpens, 1);
    EXPECT_EQ(w.clearedMasks, 1);
    EXPECT_EQ(w.Top(IDC_TOP_SINGLE).m_nState, 1);
    EXPECT_EQ(w.Top(IDC_TOP_OSD).m_nState, 1);
    // The split is the index of its button, not a number of tiles: 8 is the last button, "64".
    EXPECT_EQ(w.single.split, 8);
    EXPECT_TRUE(w.screens.m_btnSingleSplit[0].IsWindowVisible());
    EXPECT_TRUE(w.screens.m_btnSingleAudio.IsWindowVisible());
    EXPECT_FALSE(w.screens.m_btnView[0].IsWindowVisible());
    EXPECT_FALSE(w.screens.m_btnExpand[0].IsWindowVisible());
    EXPECT_EQ(w.screens.m_btnSingleSplit[8].m_nState, 1);

    w.Click(IDC_TOP_SINGLE);  // already in Single mode
    // The counts stay at 1, so pressing the current mode again neither reopens the screen nor
    // clears the masks a second time.
    EXPECT_EQ(w.singleOpens, 1);
    EXPECT_EQ(w.clearedMasks, 1);

    // The split "8" in group 2, with only tile 10 showing: the focus moves onto it.
    w.Click(IDC_GROUP_FIRST + 1);
    // Groups count from 0 here, so the second group button gives group 1.
    EXPECT_EQ(w.single.group, 1);
    EXPECT_EQ(w.liveBumps, 1);
    EXPECT_EQ(w.screens.m_btnGroup[1].m_nState, 1);
    EXPECT_EQ(w.screens.m_btnGroup[0].m_nState, 0);
    w.single.visible = 1ull << 10;
    w.single.focus = 3;
    w.Click(IDC_SINGLE_SPLIT_FIRST + 2);
    EXPECT_EQ(w.single.split, 2);
    // The search starts at tile 3 and walks forward to 10, the one bit set in the visible mask.
    EXPECT_EQ(w.single.focus, 10);
    EXPECT_FALSE(w.single.pageHold);
    EXPECT_EQ(w.screens.m_btnSingleSplit[2].m_nState, 1);
    EXPECT_EQ(w.screens.m_btnSingleSplit[8].m_nState, 0);
    w.single.visible = 0;
    w.Click(IDC_SINGLE_SPLIT_FIRST + 3);
    // With no tile visible the focus becomes -1 and does not stay on the old tile 10.
    EXPECT_EQ(w.single.focus, -1);

    w.Click(IDC_GROUP_FIRST + 1);  // the current group again: nothing
    EXPECT_EQ(w.liveBumps, 1);
    w.Click(IDC_GROUP_FIRST);  // back to group 1, with the split it had
    // Split 3 was chosen while group 1 was current, so group 0 still has its 8.
    EXPECT_EQ(w.single.split, 8);
    EXPECT_EQ(w.screens.m_btnSingleSplit[8].m_nState, 1);
    w.DestroyWindow();
}

TEST(ScreenControlsWindow, MultiModeArrangesTheViewsScreens) {
    TestMainWindow w(true);
    w.Open();
    w.Click(IDC_TOP_SINGLE);
    w.livePending = true;
    w.Click(IDC_TOP_MULTI);  // refused while a live request is pending
    // The click is dropped, not queued: after livePending is cleared, Multi has to be clicked
    // again.
    EXPECT_EQ(w.multiOpens, 0);
    w.livePending = false;
    w.Click(IDC_TOP_MULTI);
    ASSERT_EQ(w.multiOpens, 1);
    EXPECT_EQ(w.screens.m_nScreenMode, 0);
    EXPECT_EQ(w.screens.m_nCurrentView, 0);
    EXPECT_EQ(w.Top(IDC_TOP_MULTI).m_nState, 1);
    EXPECT_EQ(w.Top(IDC_TOP_SINGLE).m_nState, 0);
    EXPECT_FALSE(w.screens.m_btnSingleSplit[0].IsWindowVisible());
    EXPECT_FALSE(w.screens.m_btnGroup[0].IsWindowVisible());
    EXPECT_TRUE(w.screens.m_btnView[3].IsWindowVisible());
    EXPECT_FALSE(w.screens.m_btnView[4].IsWindowVisible());
    EXPECT_TRUE(w.screens.m_btnExpand[4].IsWindowVisible());
    EXPECT_TRUE(w.screens.m_btnSplit[0][0].IsWindowVisible());
    EXPECT_FALSE(w.screens.m_btnSplit[1][0].IsWindowVisible());
    EXPECT_TRUE(w.screens.m_btnPlay[0][6].IsWindowVisible());
    EXPECT_FALSE(w.screens.m_btnPlay[1][0].IsWindowVisible());
    // Expand buttons 0 to 3 stand for one screen each, and button 4 shows all four.
    EXPECT_EQ(w.screens.m_btnExpand[4].m_nState, 1);

    // All four of view 0 on their quadrants; the selected one framed.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(w.multi[i].shown) << i;
        EXPECT_EQ(w.multi[i].rect, w.screens.m_rcQuadrant[i]) << i;
        EXPECT_EQ(w.multi[i].background, i == 0 ? kSelectedScreenBackground : kScreenBackground) << i;
    }
    EXPECT_FALSE(w.multi[4].shown);

    // Expand 3: only screen 3, on the whole area; its row and play panel show.
    w.Click(IDC_EXPAND_FIRST + 2);
    // Layouts and selected screens count from 1, while the multi array and the buttons count from
    // 0: layout 3 is multi[2] and row 2.
    EXPECT_EQ(w.screens.m_nViewLayout[0], 3);
    EXPECT_EQ(w.screens.m_nViewScreen[0], 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bool(w.multi[i].shown), i == 2) << i;
    EXPECT_EQ(w.multi[2].rect, w.screens.m_rcScreenArea);
    EXPECT_TRUE(w.screens.m_btnSplit[2][0].IsWindowVisible());
    EXPECT_FALSE(w.screens.m_btnSplit[0][0].IsWindowVisible());
    EXPECT_EQ(w.screens.m_btnExpand[2].m_nState, 1);
    EXPECT_EQ(w.screens.m_btnExpand[4].m_nState, 0);

    w.Click(IDC_EXPAND_ALL);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(w.multi[i].shown) << i;
        // Showing all four again keeps the selection made by Expand 3, so the frame is now on
        // multi[2] and not on the first screen.
        EXPECT_EQ(w.multi[i].background, i == 2 ? kSelectedScreenBackground : kScreenBackground) << i;
    }
    w.DestroyWindow();
}

// The views share one set of row and play buttons. Leaving a view must save their states and
// coming back must restore them, or one view would show another's choices.
TEST(ScreenControlsWindow, AViewKeepsItsPanelButtons) {
    TestMainWindow w(true);
    w.Open();
    w.Click(IDC_TOP_MULTI);  // the window starts in Multi mode without screens: refused
    EXPECT_EQ(w.multiOpens, 0);
    w.Click(IDC_TOP_SINGLE);
    w.Click(IDC_TOP_MULTI);

    w.Click(IDC_SPLIT_ROW_FIRST + 5);  // row 1, "9": split mode 6 on screen 0
    EXPECT_EQ(w.multi[0].split, 6);
    EXPECT_EQ(w.multi[0].resets, 1);
    EXPECT_EQ(w.screens.m_btnSplit[0][5].m_nState, 1);
    // The states are set on the buttons directly, so the later checks prove that the view switch
    // itself reads them back from the buttons.
    w.screens.m_btnPlay[0][0].EnableButton(TRUE);
    w.screens.m_btnPlay[0][0].SetState(1);
    w.screens.m_btnPlay[0][1].EnableButton(FALSE);
    // A screen of view 1 changes while view 0 shows: view 0's row is left alone.
    w.screens.ChangeScreenSplit(5, 13, 7);
    EXPECT_EQ(w.multi[5].split, 13);
    // Screen 5 is the second screen of view 1 (5 / 4 = 1, 5 % 4 = 1), so its choice belongs to row
    // 1, which now stands for screen 1 of view 0.
    EXPECT_EQ(w.screens.m_btnSplit[1][7].m_nState, 0);

    w.Click(IDC_VIEW_FIRST + 1);
    EXPECT_EQ(w.screens.m_nCurrentView, 1);
    // View 1 holds screens 4 to 7; the other twelve must be hidden.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bool(w.multi[i].shown), i / 4 == 1) << i;
    EXPECT_EQ(w.screens.m_btnView[1].m_nState, 1);
    EXPECT_EQ(w.screens.m_btnSplit[0][5].m_nState, 0);
    EXPECT_EQ(w.screens.m_btnSplit[1][7].m_nState, 1);  // screen 5's choice shows with its view
    // A view never shown has its play buttons as they are made: enabled, released.
    EXPECT_TRUE(w.screens.m_btnPlay[0][1].IsButtonEnabled());
    EXPECT_EQ(w.screens.m_btnPlay[0][0].m_nState, 0);

    w.Click(IDC_VIEW_FIRST);
    EXPECT_EQ(w.screens.m_btnSplit[0][5].m_nState, 1);
    EXPECT_EQ(w.screens.m_btnSplit[0][0].m_nState, 0);
    EXPECT_TRUE(w.screens.m_btnPlay[0][0].IsButtonEnabled());
    EXPECT_EQ(w.screens.m_btnPlay[0][0].m_nState, 1);
    EXPECT_FALSE(w.screens.m_btnPlay[0][1].IsButtonEnabled());
    w.DestroyWindow();
}

// The window keeps splits, groups and layouts itself, so each click must work with no screen there
// to receive it.
TEST(ScreenControlsWindow, WithoutScreensTheButtonsStillFollow) {
    TestMainWindow w;  // the program today: no screen windows
    w.Open();
    w.Click(IDC_TOP_SINGLE);
    w.Click(IDC_SINGLE_SPLIT_FIRST + 1);
    EXPECT_EQ(w.screens.m_btnSingleSplit[1].m_nState, 1);
    w.Click(IDC_GROUP_FIRST + 3);
    EXPECT_EQ(w.screens.m_nSingleGroup, 3);
    EXPECT_EQ(w.screens.m_btnSingleSplit[8].m_nState, 1);  // group 4's split is still 64
    w.Click(IDC_GROUP_FIRST);
    // Group 0 gets back split 1, chosen before the visit to group 3, which shows the split is
    // remembered by the window and not by a screen.
    EXPECT_EQ(w.screens.m_btnSingleSplit[1].m_nState, 1);
    w.Click(IDC_TOP_MULTI);
    w.Click(IDC_EXPAND_FIRST + 1);
    // Each row takes 10 ids, so this is button 8 of row 1, the row that Expand 2 has just brought
    // up.
    w.Click(IDC_SPLIT_ROW_FIRST + 10 + 8);
    EXPECT_EQ(w.screens.m_btnSplit[1][8].m_nState, 1);
    w.Click(IDC_VIEW_FIRST + 2);
    w.Click(IDC_EXPAND_ALL);
    // Layout 5 is all four screens, stored for view 2 alone.
    EXPECT_EQ(w.screens.m_nViewLayout[2], 5);
    w.DestroyWindow();
}
