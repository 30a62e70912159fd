// The split row of a Multi panel shows the split its screen shows when the recorder, not a button,
// chose it: a 4-channel recorder taking a screen picks "4" on every entry into Multi mode, and its live
// stop puts the screen back to "16". All by clicks on the window's buttons.
#include <gtest/gtest.h>

#include <string>

#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "app/ScreenControls.h"
#include "app/TopBar.h"
#include "app/ZelkomApp.h"
#include "live/MultiScreenDlg.h"
#include "protocol/DvrConnection.h"
#include "protocol/LiveSplit.h"
#include "support/TestSupport.h"

namespace {

struct FourChannelMulti : apptest::ConnectedWindow {
    FourChannelMulti() : apptest::ConnectedWindow(3, 4) {}
    CMultiScreenDlg& Screen(int n) { return *dlg.App().Live().Multi(n); }
    int Mode(int n) {
        int mode = -1;
        Screen(n).GetSplitState(&mode, nullptr);
        return mode;
    }
    // Panel row of screen n as nine digits of button states, and the row its split should show.
    std::string Row(int n) {
        std::string row;
        for (int j = 0; j < kRowButtons; ++j)
            row += char('0' + dlg.Screens().m_btnSplit[(n - 1) % 4][j].m_nState);
        return row;
    }
    static std::string RowOf(int mode) {
        std::string row(kRowButtons, '0');
        row[static_cast<size_t>(SplitButtonOfMode(mode))] = '1';
        return row;
    }
    // Waits until screen n shows `mode` and its row says so.
    ::testing::AssertionResult RowShows(int n, int mode) {
        if (ztest::PumpUntil([&] { return Mode(n) == mode && Row(n) == RowOf(mode); }, 15000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "screen " << n << " mode " << Mode(n) << " row " << Row(n) << ", want " << RowOf(mode);
    }
};

TEST(MultiSplitRow, ShowsTheRecordersOwnPickOnEachEntryAndSixteenAfterItsLiveStop) {
    FourChannelMulti w;
    ASSERT_TRUE(w.Connect(true));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        w.Click(IDC_TOP_MULTI);
        ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
        ASSERT_TRUE(
            ztest::PumpUntil([&] { return w.Screen(1).IsWindow() && w.Screen(1).Source() == 1; }, 8000));
        // Four channels: the recorder's pick is the 4-tile split, not the 16 the screens start in.
        EXPECT_TRUE(w.RowShows(1, SPLIT_4));
        w.Click(IDC_SPLIT_ROW_FIRST + 8);  // "16"
        EXPECT_TRUE(w.RowShows(1, SPLIT_16));
        w.Click(IDC_SPLIT_ROW_FIRST + 1);  // "4"
        EXPECT_TRUE(w.RowShows(1, SPLIT_4));
        // A trip to view 2 and back keeps it.
        w.Click(IDC_VIEW_FIRST + 1);
        EXPECT_EQ(w.Row(5), FourChannelMulti::RowOf(SPLIT_16));
        w.Click(IDC_VIEW_FIRST);
        EXPECT_TRUE(w.RowShows(1, SPLIT_4));
        if (round == 0) {
            // The live stop empties the screen into the 16-tile split.
            w.c->LiveStop();
            EXPECT_TRUE(w.RowShows(1, SPLIT_16));
            EXPECT_EQ(w.Screen(1).Source(), 0);
            // Single, and Multi again: the recorder takes the screen and picks again.
            ASSERT_TRUE(
                ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 8000));
        }
        w.Click(IDC_TOP_SINGLE);
        ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 1);
        ASSERT_TRUE(
            ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    }
}

}  // namespace
