// Playback clocks of the main window: WM_PLAY_CHANNEL_WINDOW makes one for its screen, once, only with a
// connection in the slot; it shows the recording time its screen's player last showed, only while that
// screen is selected, and goes when the play stops.
#include <gtest/gtest.h>

#include <atomic>

#include <QImage>
#include <thread>

#include "AppTestUtil.h"
#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/StartSites.h"
#include "protocol/DvrConnection.h"
#include "resources/ResourceIds.h"
#include "sim/SimRecorder.h"
#include "support/ClockPaint.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "app/MainMessages.h"
#include "app/ScreenControls.h"

// Outside the anonymous namespace: the tests derive from it, and in a unity build GCC warns of a base
// with internal linkage (-Wsubobject-linkage).
namespace playclock_test {
class PlaybackClock : public apptest::StoreTest {};
}  // namespace playclock_test
using playclock_test::PlaybackClock;

namespace {

using ztest::AllBlack;
using ztest::ExpectClockCellsShown;
using ztest::RenderClock;

int ClockCount(CCmsDlg& dlg) {
    CCsGuard g(dlg.m_csPlayClocks);
    int n = 0;
    for (auto& c : dlg.m_pPlayClockWnd) n += c != nullptr;
    return n;
}

}  // namespace

TEST_F(PlaybackClock, MadeOnceForItsScreenShownOnlyWhileSelectedAndGoneWithThePlay) {
    SimConfig sc;
    sc.password = "pw";
    CSimRecorder rec(sc);
    CCmsDlg dlg;
    ASSERT_TRUE(apptest::NameAtStart(dlg, rec));
    ASSERT_TRUE(dlg.Create(103));
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            CCsGuard g(dlg.App().Connections().m_csSlots);
            const CDvrConnection* c = dlg.App().Connections().m_pConn[0];
            return c && c->m_bLoggedIn;
        },
        20000));
    // The PC clock's thread reads these while it runs, as a setup's OK writes them.
    std::atomic_ref<int>(dlg.App().Prefs().m_nHourSystem).store(0);
    std::atomic_ref<int>(dlg.App().Prefs().m_nDateFormat).store(2);
    dlg.App().Live().SetPlayClock(6, 1334667600);  // 2012-04-17 13:00:00
    dlg.App().Live().SetPlayClock(7, 1334667601);

    // Not a screen, or no connection in the slot: nothing.
    for (auto [slot, screen] : {std::pair{0, 0}, {0, 17}, {5, 7}, {-1, 7}, {100, 7}})
        dlg.SendMessage(WM_PLAY_CHANNEL_WINDOW, static_cast<WPARAM>(slot), screen);
    EXPECT_EQ(ClockCount(dlg), 0);
    dlg.SendMessage(WM_PLAY_CHANNEL_WINDOW, 0, 6);
    CDigitalClockWnd* clock = dlg.m_pPlayClockWnd[5].get();
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->IsPlayback());
    EXPECT_EQ(clock->Screen(), 6);
    dlg.SendMessage(WM_PLAY_CHANNEL_WINDOW, 0, 6);  // once
    EXPECT_EQ(dlg.m_pPlayClockWnd[5].get(), clock);
    EXPECT_EQ(ClockCount(dlg), 1);

    const CRect area = SmallClockArea(dlg.Height());
    const auto shown = [&] {
        clock->Tick();
        const QImage shot = RenderClock(*clock, dlg.Width(), dlg.Height());
        return shot.copy(area.left, area.top, area.Width(), area.Height());
    };
    // View 0: screen 6 is not shown.
    dlg.Screens().m_nCurrentView = 0;
    dlg.SyncLiveScreens();
    EXPECT_TRUE(AllBlack(shown()));
    // View 1 with panel 2 selected is screen 6: its player's time, 12-hour form, day first.
    dlg.Screens().m_nViewScreen[1] = 2;
    dlg.Screens().m_nCurrentView = 1;
    dlg.SyncLiveScreens();
    clock->Tick();
    std::tm t{};
    t.tm_year = 112, t.tm_mon = 3, t.tm_mday = 17, t.tm_hour = 13;
    ExpectClockCellsShown(RenderClock(*clock, dlg.Width(), dlg.Height()),
                          SmallClockCells(ComputeClockDigits(t, false), 2, false, dlg.Height()));
    dlg.Screens().m_nViewScreen[1] = 3;
    dlg.SyncLiveScreens();
    EXPECT_TRUE(AllBlack(shown()));

    // The play on screen 6 stops: its clock goes, from whatever thread stops it.
    std::thread stop([&] { dlg.App().RemotePlayHost()->DestroyPlayClock(6); });
    stop.join();
    EXPECT_EQ(ClockCount(dlg), 0);
    dlg.SendMessage(WM_PLAY_CHANNEL_WINDOW, 0, 7);
    EXPECT_EQ(ClockCount(dlg), 1);
    dlg.DestroyWindow();  // shut-down ends the rest
    EXPECT_EQ(ClockCount(dlg), 0);
}
