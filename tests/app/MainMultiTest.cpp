// The main window's Multi screens against a 16-channel simulated recorder: a recorder named at start
// takes a free screen on entering Multi mode, its shown tiles get pictures, a split change asks for the
// shown channels, Full and the screen's way back, saved positions applied and listed, and live stop
// empties the tiles.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/MainMulti.h"
#include "live/ScreenPosListDlg.h"
#include "live/SplitBarDlg.h"
#include "platform/sys/StandInScreenSaver.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "protocol/LiveSplit.h"
#include "resources/ResourceIds.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "app/MainMessages.h"
#include "app/TopBar.h"

namespace {

struct MultiWindow : apptest::ConnectedWindow {
    MultiWindow() : apptest::ConnectedWindow(1, 16) {}
    CMultiScreenDlg& Screen(int n) { return *dlg.App().Live().Multi(n); }
};

bool AllPictures(CMultiScreenDlg& s, WORD tiles) {
    return apptest::TilesDraw(s, tiles, TileDrawing::Picture);
}

TEST(MainMulti, ARecorderTakesAFreeScreenItsTilesShowPicturesAndSplitsAskForTheShownChannels) {
    MultiWindow w;
    // The live video asked at login shows in the Single screen; leaving it stops that live video.
    ASSERT_TRUE(w.Connect(true));
    const std::size_t before = w.rec.Sim().Messages().size();
    w.Click(IDC_TOP_MULTI);
    EXPECT_TRUE(w.rec.Sim().WaitForMessage(cmd::LIVE_STOP, 8000, before).has_value());
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
    CMultiScreenDlg& s = w.Screen(1);
    ASSERT_TRUE(s.IsWindow());
    ASSERT_TRUE(ztest::PumpUntil([&] { return s.Source() == 1; }, 8000));
    EXPECT_TRUE(w.SawLiveRequest(before, {0, 0, 0xFF, 0xFF}));
    // Every tile of the 16-tile split gets the recorder's pictures.
    EXPECT_TRUE(ztest::PumpUntil([&] { return AllPictures(s, 0xFFFF); }, 45000));
    int mode = -1;
    s.GetSplitState(&mode, nullptr);
    EXPECT_EQ(mode, 14);
    const QImage shot = ztest::RenderWindow(&s);
    const RECT t5 = s.TileRect(14, 5);
    int lit = 0;
    for (int y = t5.top; y < t5.bottom; y += 4)
        for (int x = t5.left; x < t5.right; x += 4) lit += ztest::PixelAt(shot, x, y) != 0;
    EXPECT_GT(lit, 10);

    // Row 1 "4": the recorder is asked for channels 1-4, big-endian.
    const std::size_t mark = w.rec.Sim().Messages().size();
    w.Click(20171);
    EXPECT_TRUE(w.SawLiveRequest(mark, {0, 0, 0, 0x0F}));
    WORD visible = 0;
    s.GetSplitState(&mode, &visible);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(visible, 0x000F);

    // Live stop: the tiles draw empty.
    w.c->LiveStop();
    EXPECT_TRUE(ztest::PumpUntil([&] { return apptest::TilesDraw(s, 0xFFFF, TileDrawing::Empty); }, 5000));
}

// The pressed split button of a panel's row is always the split its screen shows: after the
// recorder's own pick on entering Multi, a page turn, a trip to another view and back, and a new
// entry into Multi mode.
TEST(MainMulti, TheSplitRowShowsTheSplitOnScreenThroughViewsAndReentry) {
    MultiWindow w;
    ASSERT_TRUE(w.Connect(true));
    const auto rowAgrees = [&](int screen) {
        int mode = -1;
        w.Screen(screen).GetSplitState(&mode, nullptr);
        const int want = SplitButtonOfMode(mode);
        std::string row;
        for (int j = 0; j < 9; ++j)
            row += char('0' + w.dlg.Screens().m_btnSplit[(screen - 1) % 4][j].m_nState);
        std::string expect(9, '0');
        if (want >= 0) expect[want] = '1';
        EXPECT_EQ(row, expect) << "mode " << mode;
        return row == expect;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        w.Click(IDC_TOP_MULTI);
        ASSERT_TRUE(
            ztest::PumpUntil([&] { return w.Screen(1).IsWindow() && w.Screen(1).Source() == 1; }, 8000));
        ASSERT_TRUE(ztest::PumpUntil([&] { return AllPictures(w.Screen(1), 0xFFFF); }, 45000));
        EXPECT_TRUE(rowAgrees(1));
        w.Click(20171);  // "4"
        w.Click(20171);  // the next page
        int mode = -1;
        WORD visible = 0;
        w.Screen(1).GetSplitState(&mode, &visible);
        EXPECT_EQ(mode, 1);
        EXPECT_EQ(visible, 0x00F0);
        EXPECT_TRUE(rowAgrees(1));
        w.Click(21951);
        EXPECT_EQ(w.dlg.Screens().m_btnView[1].m_nState, 1);
        EXPECT_EQ(w.dlg.Screens().m_btnView[0].m_nState, 0);
        EXPECT_TRUE(rowAgrees(5));
        w.Click(21950);
        EXPECT_EQ(w.dlg.Screens().m_btnView[0].m_nState, 1);
        w.Screen(1).GetSplitState(&mode, &visible);
        EXPECT_EQ(mode, 1);
        EXPECT_EQ(visible, 0x00F0);
        EXPECT_TRUE(rowAgrees(1));
        w.Click(IDC_TOP_SINGLE);
        ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 1);
    }
}

TEST(MainMulti, PositionsAreSavedAndTheNewestComesBackAutomaticallyOrByTheList) {
    MultiWindow w;
    ASSERT_TRUE(w.Connect(true));
    w.Click(IDC_TOP_MULTI);
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
    CMultiScreenDlg& s = w.Screen(1);
    // Pictures on every tile: the request is answered and settled.
    ASSERT_TRUE(ztest::PumpUntil([&] { return s.Source() == 1 && AllPictures(s, 0xFFFF); }, 45000));
    // Screen in 9 tiles, page 1, channels 2 and 11 swapped. The second press turns the page also once
    // the recorder has answered the first press's request for channels 1-9.
    const std::size_t nine = w.rec.Sim().Messages().size();
    w.dlg.ChangeScreenSplit(0, 6, 5);
    ASSERT_TRUE(w.SawLiveRequest(nine, {0, 0, 0x01, 0xFF}));
    ztest::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(s.GetChannelMask(), 0xFFFF);
    w.dlg.ChangeScreenSplit(0, 6, 5);
    ASSERT_EQ(s.View().Page(), 1);
    signed char map[16];
    for (int p = 0; p < 16; ++p) map[p] = static_cast<signed char>(p);
    std::swap(map[2], map[11]);
    s.SetTileChannels(map);
    w.dlg.Multi()->m_askName = [](CString* name) {
        *name = "Hall";
        return true;
    };
    {
        // The connections' log writers read the save root under the program log's lock.
        CCsGuard g(w.dlg.App().Logs().m_csProgramLog);
        w.dlg.App().Prefs().m_strSaveRoot = w.dir.path().c_str();
    }
    w.dlg.SaveScreenPosition(0);
    ASSERT_TRUE(std::filesystem::exists(w.dlg.Multi()->LogFolder() / "ScreenePosInfo_idx.log"));
    ASSERT_TRUE(std::filesystem::exists(w.dlg.Multi()->LogFolder() / "ScreenePosInfo_data.log"));

    w.dlg.ChangeScreenSplit(0, 14, 8);
    w.dlg.Multi()->OnCommand(IDC_TOP_ARRANGE);
    EXPECT_EQ(s.GetTileChannel(2), 2);
    const std::size_t mark = w.rec.Sim().Messages().size();
    w.dlg.LoadScreenPosition(0, true);
    int mode = -1;
    WORD visible = 0;
    s.GetSplitState(&mode, &visible);
    EXPECT_EQ(mode, 6);
    EXPECT_EQ(s.View().Page(), 1);
    EXPECT_EQ(s.GetTileChannel(11), 2);
    EXPECT_EQ(visible, 0xFE00);
    EXPECT_EQ(w.dlg.Screens().m_btnSplit[0][5].m_nState, 1);  // "9"
    // Tiles 9-15 show channels 9, 10, 2, 12-15.
    EXPECT_TRUE(w.SawLiveRequest(mark, {0, 0, 0xF6, 0x04}));

    // The list shows the row; Cancel changes nothing, OK on the row applies it.
    w.dlg.ChangeScreenSplit(0, 14, 8);
    int rows = -1;
    std::string split;
    w.dlg.Multi()->m_runList = [&](CScreenPosListDlg& dlg) {
        dlg.Create(10103, &w.dlg);
        rows = dlg.Rows();
        split = static_cast<const char*>(dlg.m_lstPos.GetItemText(0, 2));
        dlg.ChooseRow(0);
        dlg.DestroyWindow();
        return true;
    };
    w.dlg.LoadScreenPosition(0, false);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(split, "Split-9");
    s.GetSplitState(&mode, nullptr);
    EXPECT_EQ(mode, 6);
}

TEST(MainMulti, FullShowsTheSelectedScreenOnTheMonitorAndEscBringsTheWindowBack) {
    MultiWindow w;
    ASSERT_TRUE(w.Connect(true));
    w.Click(IDC_TOP_MULTI);
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
    CMultiScreenDlg& s = w.Screen(1);
    const RECT inWindow = s.ScreenRect();
    w.dlg.Multi()->OnCommand(IDC_TOP_FULL);
    ASSERT_TRUE(s.IsFullScreen());
    EXPECT_FALSE(w.dlg.IsWindowVisible());
    ASSERT_NE(s.SplitBar(), nullptr);
    // "16" on the bar goes through the main window's split change.
    s.SplitBar()->SendMessage(WM_COMMAND, 21398, 0);
    EXPECT_EQ(w.dlg.Screens().m_btnSplit[0][8].m_nState, 1);
    s.SplitBar()->SendMessage(WM_COMMAND, 21399, 0);
    EXPECT_FALSE(s.IsFullScreen());
    EXPECT_TRUE(w.dlg.IsWindowVisible());
    EXPECT_EQ(s.ScreenRect().left, inWindow.left);
    EXPECT_EQ(s.ScreenRect().bottom, inWindow.bottom);
    EXPECT_EQ(s.GetParent(), &w.dlg);
}

}  // namespace
