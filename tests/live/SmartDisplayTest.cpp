// The smart display's two threads on a clock held still and moved by hand (which record or channel is
// shown when, the restore, playback screens left alone, the stop), and the screens' side: the Smart
// switch and the posted view changes, made only while the smart display that posted them runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "live/SmartDisplay.h"
#include "platform/sys/Clock.h"
#include "support/UiTestSupport.h"

namespace {

// A screen as the smart display sees it: flags the test sets, view changes recorded with their time.
struct FakeScreen : ISmartDisplayScreen {
    mutable std::mutex m;
    BYTE flags[256] = {};
    bool live = true;
    std::vector<std::pair<DWORD, LPARAM>> posts;  // tick, what

    void Flag(int k, BYTE v) {
        std::lock_guard<std::mutex> g(m);
        flags[k] = v;
    }
    void SetLive(bool on) {
        std::lock_guard<std::mutex> g(m);
        live = on;
    }
    std::vector<std::pair<DWORD, LPARAM>> Posts() const {
        std::lock_guard<std::mutex> g(m);
        return posts;
    }
    void SmartEventFlags(BYTE* out, int count) const override {
        std::lock_guard<std::mutex> g(m);
        std::memcpy(out, flags, static_cast<std::size_t>(count));
    }
    bool SmartSourceLive() const override {
        std::lock_guard<std::mutex> g(m);
        return live;
    }
    void PostSmartView(DWORD, LPARAM what) override {
        std::lock_guard<std::mutex> g(m);
        posts.emplace_back(GetTickCount(), what);
    }
};

// The clock stands still; each step moves it and waits until the thread is in its next pause.
struct HeldClock {
    CClockOverride manual{ClockMode::Manual};
    DWORD start = 0;
    HeldClock() {
        if (GetTickCount() <= 3000) CClock::Advance(3001);  // a first switch is due at once
        start = GetTickCount();
    }
    static void Settle() { ASSERT_TRUE(CClock::WaitForBlockedWaiters(1, 20000)); }
    static void Step(DWORD ms) {
        CClock::Advance(ms);
        Settle();
    }
    // Turns of `turn` ms until `ms` have passed.
    static void Run(DWORD ms, DWORD turn) {
        for (DWORD t = 0; t < ms; t += turn) Step(turn);
    }
    DWORD At(DWORD tick) const { return tick - start; }
};

using Posts = std::vector<std::pair<DWORD, LPARAM>>;

Posts Relative(const HeldClock& clock, const Posts& posts) {
    Posts out;
    for (auto [tick, what] : posts) out.emplace_back(clock.At(tick), what);
    return out;
}

}  // namespace

// Flagged records are shown in ring order across the groups, each for at least 3 s (a switch on the
// first 20 ms turn after 3,000 ms); record 0 comes after tile 63 of group 3.
TEST(SmartDisplayThread, SingleShowsFlaggedTilesInRingOrderEachForThreeSeconds) {
    HeldClock clock;
    FakeScreen screen;
    for (int k : {0, 5, 2 * 64 + 10, 255}) screen.Flag(k, 1);
    screen.Flag(7, 2);  // only 1 is an event
    CSmartDisplay smart(&screen, 0);
    HeldClock::Settle();
    HeldClock::Run(12100, 20);
    const Posts want = {{0, 5}, {3020, 138}, {6040, 255}, {9060, 0}, {12080, 5}};
    EXPECT_EQ(Relative(clock, screen.Posts()), want);
}

// Once the last flag is gone the view comes back on the second scanning turn after the shown tile's
// 3 s (the first wrap takes the cycle count to 0, the second restores), once; the next flag is shown
// on the next turn.
TEST(SmartDisplayThread, SingleRestoresOnTheSecondScanAfterTheLastFlagAndShowsTheNextAtOnce) {
    HeldClock clock;
    FakeScreen screen;
    screen.Flag(5, 1);
    CSmartDisplay smart(&screen, 0);
    HeldClock::Settle();
    screen.Flag(5, 0);
    HeldClock::Run(3020, 20);
    EXPECT_EQ(Relative(clock, screen.Posts()), (Posts{{0, 5}}));
    HeldClock::Step(20);
    HeldClock::Run(2000, 20);
    EXPECT_EQ(Relative(clock, screen.Posts()), (Posts{{0, 5}, {3040, kSmartRestore}}));
    screen.Flag(200, 1);
    HeldClock::Step(20);
    EXPECT_EQ(Relative(clock, screen.Posts()).back(), (std::pair<DWORD, LPARAM>{5060, 200}));
}

// Without any flag nothing is shown and nothing restored.
TEST(SmartDisplayThread, SingleWithoutFlagsKeepsTheView) {
    HeldClock clock;
    FakeScreen screen;
    CSmartDisplay smart(&screen, 0);
    HeldClock::Settle();
    HeldClock::Run(10000, 20);
    EXPECT_TRUE(screen.Posts().empty());
}

// A Multi screen goes from the position after the last shown channel to 15, back to 0 on a turn that
// finds none; in playback it is never switched, and live again it switches on the next turn.
TEST(SmartDisplayThread, MultiCyclesFlaggedChannelsOnlyWhileTheSourceIsLive) {
    HeldClock clock;
    FakeScreen screen;
    screen.Flag(2, 1);
    screen.Flag(9, 1);
    CSmartDisplay smart(&screen, 4);
    HeldClock::Settle();
    HeldClock::Run(6300, 100);
    EXPECT_EQ(Relative(clock, screen.Posts()), (Posts{{0, 2}, {3100, 9}, {6300, 2}}));

    screen.SetLive(false);
    HeldClock::Run(10000, 100);
    EXPECT_EQ(screen.Posts().size(), 3u);
    screen.SetLive(true);
    HeldClock::Step(100);
    EXPECT_EQ(Relative(clock, screen.Posts()).back(), (std::pair<DWORD, LPARAM>{16400, 9}));
}

// The stop ends the thread's pause at once, with the clock standing still (a pause that ran its
// course would never end); nothing is posted after it.
TEST(SmartDisplayThread, StopIsPromptInEitherModeAndNothingComesAfterIt) {
    for (int mode : {0, 16}) {
        HeldClock clock;
        FakeScreen screen;
        CSmartDisplay smart(&screen, mode);
        HeldClock::Settle();
        EXPECT_EQ(smart.Mode(), mode);
        EXPECT_TRUE(smart.Running());
        const auto t0 = std::chrono::steady_clock::now();
        smart.DestroyWindow();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2)) << mode;
        EXPECT_FALSE(smart.Running());
        screen.Flag(3, 1);
        CClock::Advance(60000);
        EXPECT_TRUE(screen.Posts().empty()) << mode;
    }
}

TEST(SmartDisplayThread, EverySmartDisplayHasItsOwnSerial) {
    FakeScreen screen;
    CSmartDisplay a(&screen, 1), b(&screen, 2);
    EXPECT_NE(a.Serial(), 0u);
    EXPECT_NE(a.Serial(), b.Serial());
}

namespace {

struct Owner : CDialog {
    Owner() : CDialog(103) {}
};

struct SingleOwner : ISingleScreenOwner {
    std::vector<int> groupButtons;
    void ShowGroupButtons(int group) override { groupButtons.push_back(group); }
};

int ModeOf(const CSingleScreenDlg& s) {
    int m = -1;
    m = s.Groups().SplitMode();
    return m;
}

std::uint64_t VisibleOf(const CSingleScreenDlg& s) {
    std::uint64_t v = 0;
    v = s.Groups().Visible();
    return v;
}

}  // namespace

// The Single screen: Smart on clears the flags and saves every group's view; a flagged tile is shown
// alone through a posted change; Smart off gives the view back, and a change that names the stopped
// (or any other) smart display changes nothing.
TEST(SmartDisplayScreens, SingleShowsAFlaggedTileAndDropsChangesOfAStoppedSmartDisplay) {
    Owner owner;
    owner.Create(103);
    owner.MoveWindow(0, 0, 820, 620);
    SingleOwner screenOwner;
    CSingleScreenDlg s({}, &screenOwner);
    s.CreateScreen(&owner);
    s.SetScreenRect(0, 0, 800, 600, 1, 0x969696);
    ztest::ShowAndWait(&owner);
    for (int c = 0; c < 16; ++c) s.AssignTile(0, c);
    int group = -1;
    const int tile = s.FindTileAnyGroup(0, 9, &group);
    ASSERT_GE(tile, 0);
    s.SelectGroup(group);
    s.SetSplitMode(1);  // 4 tiles
    ASSERT_EQ(ModeOf(s), 1);
    const std::uint64_t before = VisibleOf(s);

    s.SetTileEvent(0, 0x0200, 9);
    ASSERT_TRUE(s.ToggleSmartDisplay());
    EXPECT_TRUE(s.IsSmartDisplayOn());
    EXPECT_EQ(s.Tile(group, tile).event, 0);  // cleared by the switch
    const DWORD serial = s.SmartDisplaySerial();
    ASSERT_NE(serial, 0u);
    s.SetTileEvent(0, 0x0200, 9);
    ASSERT_TRUE(ztest::PumpUntil([&] { return ModeOf(s) == 0; }, 15000));
    EXPECT_EQ(VisibleOf(s), std::uint64_t{1} << tile);
    EXPECT_EQ(s.CurrentGroup(), group);

    // Another serial is not this smart display's.
    const int other = tile == 2 ? 3 : 2;
    s.PostMessage(WM_SMART_DISPLAY_VIEW, serial + 1000, group * 64 + other);
    ztest::Pump(50);
    EXPECT_EQ(VisibleOf(s), std::uint64_t{1} << tile);

    // Queued by the running one, arriving after the stop.
    s.PostMessage(WM_SMART_DISPLAY_VIEW, serial, group * 64 + other);
    EXPECT_FALSE(s.ToggleSmartDisplay());
    EXPECT_FALSE(s.IsSmartDisplayOn());
    EXPECT_EQ(ModeOf(s), 1);
    EXPECT_EQ(VisibleOf(s), before);
    EXPECT_EQ(screenOwner.groupButtons.back(), group);
    s.PostMessage(WM_SMART_DISPLAY_VIEW, serial, kSmartRestore);
    ztest::Pump(100);
    EXPECT_EQ(ModeOf(s), 1);
    EXPECT_EQ(VisibleOf(s), before);
}

namespace {

struct MultiHost : IMultiScreenHost {
    std::vector<std::pair<int, int>> splits;
    CWnd* main = nullptr;
    CMultiScreenDlg* screen = nullptr;
    bool ScreenRecorder(int, ScreenRecorderState*) const override { return false; }
    void SelectScreenPanel(int) override {}
    // As the main window's split change does it.
    void ChangeScreenSplit(int, int mode, int button) override {
        splits.emplace_back(mode, button);
        screen->ResetForSplit(mode);
        screen->SetSplitMode(mode);
    }
    void PressScreenSplitButton(int, int) override {}
    void RequestShownChannels(int, WORD) override {}
    void FollowPtzChannel(int, int) override {}
    CWnd* MainWindow() override { return main; }
};

}  // namespace

// A live Multi screen: Smart on asks for 16 tiles (which become the saved split) and shows a flagged
// channel alone; Smart off goes back to the saved split and drops what the stopped smart display had
// queued. A screen in playback
// gets its smart display but no 16-tile split.
TEST(SmartDisplayScreens, MultiShowsAFlaggedChannelAndGoesBackToTheSavedSplit) {
    Owner owner;
    owner.Create(103);
    owner.MoveWindow(0, 0, 820, 620);
    MultiHost host;
    host.main = &owner;
    CMultiScreenDlg s(2, &host);
    host.screen = &s;
    s.CreateScreen(&owner);
    s.SetScreenRect(0, 0, 800, 600, 1, kScreenPlainColour);
    s.SetChannelMask(0xFFFF, true);
    s.SetSource(kTileSourceLive);
    ztest::ShowAndWait(&owner);
    s.SetSplitMode(1);
    s.View().m_nSavedMode = 1;

    s.SetEventChannel(0x0040, 6);
    s.ToggleSmartDisplay(true);
    EXPECT_EQ(s.m_bChannelEvent[6].load(), 0);
    EXPECT_EQ(host.splits, (std::vector<std::pair<int, int>>{{14, 8}}));
    EXPECT_EQ(s.View().m_nSavedMode, 14);
    const DWORD serial = s.SmartDisplaySerial();
    ASSERT_NE(serial, 0u);
    s.ToggleSmartDisplay(true);  // on again keeps the one that runs
    EXPECT_EQ(s.SmartDisplaySerial(), serial);
    s.SetEventChannel(0x0040, 6);
    ASSERT_TRUE(ztest::PumpUntil([&] { return s.GetVisibleChannelMask() == 0x0040; }, 15000));
    int mode = -1;
    s.GetSplitState(&mode, nullptr);
    EXPECT_EQ(mode, 0);

    s.PostMessage(WM_SMART_DISPLAY_VIEW, serial, 3);
    s.ToggleSmartDisplay(false);
    EXPECT_FALSE(s.IsSmartDisplayOn());
    ztest::Pump(100);
    s.GetSplitState(&mode, nullptr);
    EXPECT_EQ(mode, 14);
    EXPECT_EQ(s.GetVisibleChannelMask(), 0xFFFF);  // not channel 3 alone

    s.SetSource(kTileSourceRemote);
    s.View().m_nSavedMode = 1;
    s.ToggleSmartDisplay(true);
    EXPECT_TRUE(s.IsSmartDisplayOn());
    EXPECT_EQ(host.splits.size(), 1u);
    s.DestroyWindow();  // stops it before the window goes
    EXPECT_FALSE(s.IsSmartDisplayOn());
}
