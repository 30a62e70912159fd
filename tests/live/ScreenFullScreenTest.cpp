// Full screen of both screens driven by real input through the window layer: the bar's buttons
// pressed with the mouse, the bar brought back by hovering at the bottom, and Escape, Enter and the
// right button leaving, each back into the main window.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "live/SplitBarDlg.h"
#include "support/UiTestSupport.h"

namespace {

// Like the main window, it keeps Enter and Escape.
struct Main : CDialog {
    Main() : CDialog(103) {}
    void OnOK() override {}
    void OnCancel() override {}
};

struct MultiHost : IMultiScreenHost {
    CWnd* main = nullptr;
    std::vector<int> splits;
    bool ScreenRecorder(int, ScreenRecorderState*) const override { return false; }
    void SelectScreenPanel(int) override {}
    void ChangeScreenSplit(int, int mode, int) override { splits.push_back(mode); }
    void PressScreenSplitButton(int, int) override {}
    void RequestShownChannels(int, WORD) override {}
    void FollowPtzChannel(int, int) override {}
    CWnd* MainWindow() override { return main; }
};

struct SingleOwner : ISingleScreenOwner {
    std::vector<int> splits;
    void SetSingleSplit(int mode) override { splits.push_back(mode); }
};

constexpr RECT kMonitor{1920, 0, 3200, 1024};

// The centre of bar button n (0-8 the splits, 9 ESC) on the screen.
CPoint BarButton(CSplitBarDlg* bar, int n) {
    CRect rc;
    bar->GetWindowRect(&rc);
    const int x = n == 0 ? 4 + 19 : n <= 7 ? 43 + 32 * (n - 1) + 16 : n == 8 ? 267 + 19 : 306 + 19;
    return CPoint(rc.left + x, rc.top + 22);
}

void Click(CPoint at) {
    ztest::ScreenMove(at);
    ztest::ScreenPress(at);
    ztest::ScreenRelease(at);
}

// Runs the round trips on a screen already in `main` at 0, 0, 800 x 600; `splits` is what the host
// was asked for.
void RoundTrips(CScreenBase& s, Main& main, const std::function<void(int)>& enter,
                const std::vector<int>& splits, int fourTileSplit) {
    MONITORINFOEX monitors[4];
    monitors[1].rcMonitor = kMonitor;
    s.SetMonitorInfos(monitors);
    auto out = [&] { return !s.IsFullScreen(); };
    auto barShown = [&] { return s.SplitBarWindow() && s.SplitBarWindow()->IsWindowVisible(); };

    // The bar's "4" keeps full screen, its ESC leaves.
    enter(1);
    ASSERT_TRUE(s.IsFullScreen());
    ASSERT_TRUE(ztest::PumpUntil(barShown));
    Click(BarButton(s.SplitBarWindow(), 1));
    ASSERT_TRUE(ztest::PumpUntil([&] { return !splits.empty(); }));
    EXPECT_EQ(splits.back(), fourTileSplit);
    EXPECT_TRUE(s.IsFullScreen());
    Click(BarButton(s.SplitBarWindow(), 9));
    EXPECT_TRUE(ztest::PumpUntil(out));
    EXPECT_EQ(s.GetParent(), &main);
    EXPECT_TRUE(main.IsWindowVisible());

    // Hidden, the bar comes back when the mouse reaches the bottom centre.
    enter(1);
    ASSERT_TRUE(ztest::PumpUntil(barShown));
    s.SplitBarWindow()->ShowSplitBar(false);
    ztest::ScreenMove(CPoint(2560, 500));
    ztest::Pump();
    EXPECT_FALSE(barShown());
    ztest::ScreenMove(CPoint(2560, 1010));
    EXPECT_TRUE(ztest::PumpUntil(barShown));

    // Escape and Enter leave, and so does the right button; the key then closes nothing.
    ztest::KeyClick(&s, Qt::Key_Escape);
    EXPECT_TRUE(ztest::PumpUntil(out));
    ztest::Pump();
    EXPECT_TRUE(s.IsWindowVisible());
    enter(1);
    ztest::KeyClick(&s, Qt::Key_Return);
    EXPECT_TRUE(ztest::PumpUntil(out));
    ztest::Pump();
    EXPECT_TRUE(s.IsWindowVisible());
    enter(1);
    ztest::MouseClick(&s, CPoint(400, 300), Qt::RightButton);
    EXPECT_TRUE(ztest::PumpUntil(out));
    EXPECT_EQ(s.GetParent(), &main);
}

TEST(ScreenFullScreen, MultiScreenLeavesAndChangesSplitsByRealInput) {
    Main main;
    main.Create(103);
    main.MoveWindow(0, 0, 820, 620);
    MultiHost host;
    host.main = &main;
    CMultiScreenDlg s(0, &host);
    s.CreateScreen(&main);
    s.SetScreenRect(0, 0, 800, 600, 1, kScreenPlainColour);
    ztest::ShowAndWait(&main);
    RoundTrips(
        s, main, [&](int m) { s.EnterFullScreen(m); }, host.splits, SPLIT_4);
}

TEST(ScreenFullScreen, SingleScreenLeavesAndChangesSplitsByRealInput) {
    Main main;
    main.Create(103);
    main.MoveWindow(0, 0, 820, 620);
    SingleOwner owner;
    CSingleScreenDlg s({}, &owner);
    s.CreateScreen(&main);
    s.SetScreenRect(0, 0, 800, 600, 1, 0x969696);
    ztest::ShowAndWait(&main);
    RoundTrips(
        s, main, [&](int m) { s.EnterFullScreen(m); }, owner.splits, SINGLE_SPLIT_4);
}

}  // namespace
