// Leaving Multi mode stops what the screens show: a recorder live on a Multi screen is told LIVE_STOP
// when Single is pressed, its decode objects go and neither the old screen nor the Single screen draws
// another of its pictures; one playing back remotely on a screen is told RPLAY_STOP when the screens
// close (as the shut-down closes them). E-Map stops what the screens show the same way before its
// window runs, and without an e-map window stops nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "live/SingleScreenDlg.h"
#include "platform/sys/StandInScreenSaver.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "sim/SimRecorder.h"
#include "sim/SimStore.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "app/StartSites.h"
#include "app/TopBar.h"

namespace {

struct Window {
    ztest::TempDir dir;
    ztest::ScopedEnv home{"HOME", dir.path().c_str()};
    CSimRecorder rec{Config()};
    CCmsDlg dlg;
    CDvrConnection* c = nullptr;
    static SimConfig Config() {
        SimConfig sc;
        sc.password = "pw";
        sc.family = MF_M7000;
        sc.channels = 4;
        return sc;
    }
    // In Multi mode with the recorder live on screen 1; or left in Single mode, the recorder live there.
    testing::AssertionResult Open(bool inMulti = true) {
        SimLiveConfig lc = rec.Live().Config();
        lc.audioMask = 0;
        for (auto& f : lc.format) f = {352, 240, 10};
        rec.Live().SetConfig(lc);
        const int port = rec.Listen();
        if (port <= 0) return testing::AssertionFailure() << "no port";
        StartSite site;
        site.hostPort = "127.0.0.1:" + std::to_string(port);
        site.login = SiteLogin::Of(site.hostPort.c_str(), port, "admin", "pw", site.hostPort.c_str());
        dlg.m_startSites.push_back(std::move(site));
        if (!dlg.Create(103)) return testing::AssertionFailure() << "no window";
        ztest::ShowAndWait(&dlg);
        dlg.MoveWindow(0, 0, 1280, 1024);
        dlg.LayoutMainWindow(0, 0, 1280, 1024);
        if (!ztest::PumpUntil(
                [&] {
                    CCsGuard g(dlg.App().Connections().m_csSlots);
                    c = dlg.App().Connections().m_pConn[0];
                    return c && c->m_nLoginState == 2 && c->m_bLiveOn != 0;
                },
                15000))
            return testing::AssertionFailure() << "no live login";
        if (!inMulti) {
            if (!ztest::PumpUntil(
                    [&] { return AnySingleTile() && !dlg.App().Connections().IsLiveRequestPending(); },
                    15000))
                return testing::AssertionFailure() << "no Single tile";
            return testing::AssertionSuccess();
        }
        if (!Press(IDC_TOP_MULTI) || dlg.Screens().m_nScreenMode != 0)
            return testing::AssertionFailure() << "not in Multi mode";
        CMultiScreenDlg& multi = Multi();
        if (!ztest::PumpUntil([&] { return multi.Source() == 1 && c->m_bLiveOn && MultiDraws() > 8; }, 15000))
            return testing::AssertionFailure() << "screen 1: source " << multi.Source() << ", live "
                                               << int(c->m_bLiveOn) << ", " << MultiDraws() << " pictures";
        return testing::AssertionSuccess();
    }
    ~Window() {
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    // The top bar refuses Single and Multi while a live request is on its way.
    bool Press(UINT id) {
        if (!ztest::PumpUntil([&] { return !dlg.App().Connections().IsLiveRequestPending(); }, 15000))
            return false;
        CWnd* w = dlg.GetDlgItem(static_cast<int>(id));
        if (!w) return false;
        ztest::MouseClick(w, CPoint(5, 5));
        ztest::Pump();
        return true;
    }
    CMultiScreenDlg& Multi() { return *dlg.App().Live().Multi(1); }
    // Pictures handed to screen 1's tiles.
    std::uint64_t MultiDraws() { return Multi().Renderer().GetStats().pictures; }
    bool AnySingleTile() {
        for (int g = 0; g < CSingleScreenDlg::kGroups; ++g) {
            std::uint64_t assigned = 0;
            assigned = dlg.App().Live().Single().Groups().AssignedOf(g);
            if (assigned) return true;
        }
        return false;
    }
};

TEST(ScreenClose, SingleStopsTheLiveVideoOfAMultiScreen) {
    Window w;
    ASSERT_TRUE(w.Open());
    const std::size_t mark = w.rec.Sim().MessageCount();
    ASSERT_TRUE(w.Press(IDC_TOP_SINGLE));
    ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 1);
    EXPECT_TRUE(w.rec.Sim().WaitForMessage(cmd::LIVE_STOP, 8000, mark).has_value());
    EXPECT_EQ(w.c->m_bLiveOn, 0);
    for (const auto& v : w.c->m_pVideoThread) EXPECT_EQ(v.load(), nullptr);
    // Pictures may still be on their way: none of them is drawn anywhere.
    const std::uint64_t drawn = w.MultiDraws();
    EXPECT_FALSE(ztest::PumpUntil([&] { return w.AnySingleTile() || w.MultiDraws() != drawn; }, 600));
}

TEST(ScreenClose, ClosingTheScreensStopsARemotePlayback) {
    Window w;
    ASSERT_TRUE(w.Open());
    w.c->LiveStop();
    SimSpan span;
    for (const SimSpan& s : w.rec.Store().Spans(w.rec.Search().Now()))
        if (s.channel == 0 && s.end - s.start >= 600) span = s;
    ASSERT_GT(span.end, 0u);
    w.c->SendPlayOnRequest(0x0001, span.start + 5, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.c->RemotePlayOn() && w.c->m_nScreenIdx == 1; }, 10000));
    const std::size_t mark = w.rec.Sim().MessageCount();
    w.dlg.CloseMultiScreens();
    EXPECT_TRUE(w.rec.Sim().WaitForMessage(cmd::RPLAY_STOP, 8000, mark).has_value());
    EXPECT_FALSE(w.c->RemotePlayOn());
    for (const auto& v : w.c->m_pVideoThread) EXPECT_EQ(v.load(), nullptr);
}

TEST(ScreenClose, EMapWithoutItsWindowSaysSoAndStopsNothing) {
    Window w;
    ASSERT_TRUE(w.Open(false));
    w.dlg.m_runEMapWindow = {};  // a program built without the window
    const std::size_t mark = w.rec.Sim().MessageCount();
    const std::string box = apptest::ClickForNotAvailableBox(w.dlg, w.dlg.TopBar(), IDC_TOP_EMAP);
    EXPECT_EQ(box.rfind("E-Map", 0), 0u) << box;
    EXPECT_FALSE(w.rec.Sim().WaitForMessage(cmd::LIVE_STOP, 500, mark).has_value());
    EXPECT_EQ(w.c->m_bLiveOn, 1);
    EXPECT_TRUE(w.AnySingleTile());
}

TEST(ScreenClose, EMapStopsWhatTheScreensShowBeforeItsWindowRunsAndKeepsTheScreens) {
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "Multi" : "Single");
        Window w;
        ASSERT_TRUE(w.Open(multi));
        int runs = 0, liveAtRun = -1;
        int stateAtRun = -1;
        w.dlg.m_runEMapWindow = [&] {
            ++runs;
            liveAtRun = w.c->m_bLiveOn;
            stateAtRun = w.dlg.TopBar().m_btnTop[IDC_TOP_EMAP - IDC_TOP_REGISTRATION].m_nState;
        };
        const std::size_t mark = w.rec.Sim().MessageCount();
        ASSERT_TRUE(w.Press(IDC_TOP_EMAP));
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(liveAtRun, 0);
        EXPECT_EQ(stateAtRun, 1);  // pressed while the window runs
        EXPECT_NE(w.dlg.TopBar().m_btnTop[IDC_TOP_EMAP - IDC_TOP_REGISTRATION].m_nState, 1);
        EXPECT_TRUE(w.rec.Sim().WaitForMessage(cmd::LIVE_STOP, 8000, mark).has_value());
        EXPECT_EQ(w.dlg.Screens().m_nScreenMode, multi ? 0 : 1);
        if (multi)
            EXPECT_NE(w.dlg.App().Live().Multi(1), nullptr);
        else
            EXPECT_TRUE(w.dlg.App().Live().Single().IsWindow());
    }
}

}  // namespace
