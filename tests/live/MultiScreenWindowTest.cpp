// The Multi screen as a window: what each painted tile draws, the mouse (drag swap, click as PTZ
// follow, 1-tile round trip), Arrange, full screen with its split bar and the split bar's timers.
#include <gtest/gtest.h>

#include <vector>

#include "live/MultiScreenDlg.h"
#include "live/SplitBarDlg.h"
#include "support/UiTestSupport.h"

namespace {

struct FakeHost : IMultiScreenHost {
    bool hasRecorder = false;
    ScreenRecorderState rec;
    std::vector<int> panels, pressed, ptz;
    std::vector<std::pair<int, int>> splits;  // mode, button
    std::vector<WORD> requests;
    CWnd* main = nullptr;
    bool ScreenRecorder(int, ScreenRecorderState* out) const override {
        if (hasRecorder) *out = rec;
        return hasRecorder;
    }
    void SelectScreenPanel(int panel) override { panels.push_back(panel); }
    void ChangeScreenSplit(int, int mode, int button) override { splits.emplace_back(mode, button); }
    void PressScreenSplitButton(int, int button) override { pressed.push_back(button); }
    void RequestShownChannels(int, WORD visible) override { requests.push_back(visible); }
    void FollowPtzChannel(int, int channel) override {
        ptz.push_back(channel);
        rec.ptzChannel = channel;
    }
    CWnd* MainWindow() override { return main; }
};

struct Owner : CDialog {
    Owner() : CDialog(103) {}
};

// A screen window of 800 x 600 in an owner window, every channel present.
struct ScreenFixture {
    Owner owner;
    FakeHost host;
    CMultiScreenDlg screen{1, &host};
    ScreenFixture() {
        owner.Create(103);
        owner.MoveWindow(0, 0, 820, 620);
        host.main = &owner;
        screen.CreateScreen(&owner);
        screen.SetScreenRect(0, 0, 800, 600, 1, kScreenPlainColour);
        screen.SetChannelMask(0xFFFF, true);
        ztest::ShowAndWait(&owner);
    }
    CPoint Centre(int tile) const {
        int mode = 0;
        screen.GetSplitState(&mode, nullptr);
        const RECT r = screen.TileRect(mode, tile);
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

TEST(MultiScreenWindow, EachTileDrawsByVisibilityMasksAndRecorderState) {
    struct Case {
        const char* what;
        bool visible, video, frame;
        bool recorder;
        ScreenRecorderState rec;
        TileDrawing want;
    };
    ScreenRecorderState live;
    live.newer = true, live.liveOn = true, live.family = 2;
    ScreenRecorderState covert = live;
    covert.covertMask = 0x0004;
    ScreenRecorderState lost = live;
    lost.videoLossMask = 0x0004;
    ScreenRecorderState covertRight = covert;
    covertRight.covertViewRight = false;
    ScreenRecorderState n2150 = covert;
    n2150.family = 6;
    ScreenRecorderState play;
    play.newer = true, play.playOn = true, play.playDrawing = true, play.covertMask = 0x0004;
    ScreenRecorderState playPlain = play;
    playPlain.playDrawing = false;
    ScreenRecorderState older = lost;
    older.newer = false;
    const Case cases[] = {
        {"no recorder, new frame", true, true, true, false, {}, TileDrawing::Picture},
        {"no recorder, no frame", true, true, false, false, {}, TileDrawing::Empty},
        {"no recorder, hidden", false, true, true, false, {}, TileDrawing::Empty},
        {"live, new frame", true, true, true, true, live, TileDrawing::Picture},
        {"live, covert", true, true, true, true, covert, TileDrawing::Covert},
        {"live, no frame, video loss", true, true, false, true, lost, TileDrawing::VideoLoss},
        {"live, no frame", true, true, false, true, live, TileDrawing::Empty},
        {"live, no video, video loss", true, false, false, true, lost, TileDrawing::VideoLoss},
        {"live, no video, covert with the right", true, false, false, true, covert, TileDrawing::Empty},
        {"live, no video, covert without the right", true, false, false, true, covertRight, TileDrawing::Covert},
        {"live, no video, family 6 covert", true, false, false, true, n2150, TileDrawing::Covert},
        {"play drawing, covert", true, true, true, true, play, TileDrawing::Covert},
        {"play drawing, hidden covert", false, true, true, true, play, TileDrawing::Covert},
        {"play without drawing, new frame", true, true, true, true, playPlain, TileDrawing::Picture},
        {"play without drawing, hidden covert", false, true, true, true, playPlain, TileDrawing::Empty},
        {"older recorder, no video, loss", true, false, false, true, older, TileDrawing::Empty},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTileDrawing(c.visible, c.video, c.frame, 2, c.recorder ? &c.rec : nullptr), c.want)
            << c.what;
}

TEST(MultiScreenWindow, DraggingATileOntoAnotherSwapsThemAndArrangeRestores) {
    ScreenFixture f;
    f.screen.SetSplitMode(14);
    ztest::MousePress(&f.screen, f.Centre(3));
    EXPECT_TRUE(f.screen.IsDragging());
    EXPECT_EQ(f.host.panels, std::vector<int>{2});  // screen 1 is panel 2 of its view
    ztest::MouseMove(&f.screen, f.Centre(7));
    ztest::MouseRelease(&f.screen, f.Centre(7));
    EXPECT_FALSE(f.screen.IsDragging());
    EXPECT_EQ(f.screen.GetTileChannel(3), 7);
    EXPECT_EQ(f.screen.GetTileChannel(7), 3);
    // A release off every present tile leaves the map.
    f.screen.SetChannelMask(0x00FF, false);
    ztest::MousePress(&f.screen, f.Centre(0));
    ztest::MouseRelease(&f.screen, f.Centre(12));
    EXPECT_EQ(f.screen.GetTileChannel(0), 0);
    // No drag from a tile whose channel is absent.
    ztest::MousePress(&f.screen, f.Centre(12));
    EXPECT_FALSE(f.screen.IsDragging());
    ztest::MouseRelease(&f.screen, f.Centre(12));
    f.screen.ArrangeChannels();
    for (int p = 0; p < 16; ++p) EXPECT_EQ(f.screen.GetTileChannel(p), p);
}

TEST(MultiScreenWindow, AClickSwapsNothingAndMakesTheTileThePtzChannel) {
    ScreenFixture f;
    f.screen.SetSplitMode(14);
    f.host.hasRecorder = true;
    f.host.rec.newer = true, f.host.rec.liveOn = true;
    f.host.rec.ptzWindowOpen = true;
    f.host.rec.ptzChannel = 0;
    f.host.ptz.clear();
    ztest::MouseClick(&f.screen, f.Centre(5));
    EXPECT_EQ(f.screen.GetTileChannel(5), 5);
    EXPECT_EQ(f.host.ptz, std::vector<int>{5});
    // Without the PTZ window nothing follows.
    f.host.rec.ptzWindowOpen = false;
    ztest::MouseClick(&f.screen, f.Centre(6));
    EXPECT_EQ(f.host.ptz, std::vector<int>{5});
}

TEST(MultiScreenWindow, DoubleClickShowsOneTileAndReturnsToTheSamePage) {
    ScreenFixture f;
    f.screen.HoldPageAdvance(false);
    f.screen.SetSplitMode(6);
    f.screen.SetSplitMode(6);  // page 1: tiles 9-15
    ASSERT_EQ(f.screen.GetPage(), 1);
    f.host.hasRecorder = true;
    f.host.rec.newer = true, f.host.rec.liveOn = true, f.host.rec.liveChannelMask = 0xFFFF;
    ztest::MouseDoubleClick(&f.screen, f.Centre(10));
    int mode = -1;
    WORD visible = 0;
    f.screen.GetSplitState(&mode, &visible);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(visible, 1u << 10);
    EXPECT_EQ(f.screen.FocusChannel(), 10);
    EXPECT_FALSE(f.screen.IsDragging());  // no drag in the 1-tile mode
    ASSERT_FALSE(f.host.requests.empty());
    EXPECT_EQ(f.host.requests.back(), 1u << 10);
    ztest::MouseDoubleClick(&f.screen, f.Centre(10));
    f.screen.GetSplitState(&mode, &visible);
    EXPECT_EQ(mode, 6);
    EXPECT_EQ(f.screen.GetPage(), 1);
    EXPECT_EQ(visible, 0xFE00);
    EXPECT_EQ(f.host.pressed.back(), 5);  // "9"
    EXPECT_EQ(f.host.requests.back(), 0xFE00);
    // A channel that is not present: nothing changes.
    f.screen.SetChannelMask(0x0001, false);
    EXPECT_FALSE(f.screen.ShowChannelFullIfAvailable(4));
    f.screen.GetSplitState(&mode, nullptr);
    EXPECT_EQ(mode, 6);
}

TEST(MultiScreenWindow, FullScreenFillsTheMonitorWithItsBarAndComesBack) {
    ScreenFixture f;
    MONITORINFOEX mons[4];
    mons[0].rcMonitor = {0, 0, 1280, 1024};
    mons[1].rcMonitor = {1920, 0, 3200, 1024};
    f.screen.SetMonitorInfos(mons);
    f.screen.EnterFullScreen(1);
    ASSERT_TRUE(f.screen.IsFullScreen());
    CSplitBarMultiDlg* bar = f.screen.SplitBar();
    ASSERT_NE(bar, nullptr);
    f.screen.EnterFullScreen(1);  // no second bar
    EXPECT_EQ(f.screen.SplitBar(), bar);
    const RECT rc = f.screen.ScreenRect();
    EXPECT_EQ(rc.left, 1920);
    EXPECT_EQ(rc.right, 3200);
    EXPECT_EQ(f.screen.Background(), kScreenPlainColour);
    CRect barRect;
    bar->GetWindowRect(&barRect);
    EXPECT_EQ(barRect.left, 2386);
    EXPECT_EQ(barRect.top, 980);
    // The bar comes up 100 ms after it is made and hides 4 s after the last show.
    EXPECT_TRUE(ztest::PumpUntil([&] { return bar->IsWindowVisible() != FALSE; }, 3000));
    // Its "13" asks the main window for mode 13 with button 7; ESC leaves.
    bar->SendMessage(WM_COMMAND, 21397, 0);
    ASSERT_FALSE(f.host.splits.empty());
    EXPECT_EQ(f.host.splits.back(), (std::pair<int, int>{13, 7}));
    EXPECT_TRUE(f.screen.IsFullScreen());
    MSG alt{};
    alt.message = WM_SYSKEYDOWN;
    alt.wParam = VK_F4;
    EXPECT_TRUE(f.screen.PreTranslateMessage(&alt));
    bar->SendMessage(WM_COMMAND, 21399, 0);
    EXPECT_FALSE(f.screen.IsFullScreen());
    EXPECT_EQ(f.screen.SplitBar(), nullptr);
    EXPECT_EQ(f.screen.ScreenRect().right, 800);
    EXPECT_EQ(f.screen.Background(), kScreenFrameColour);
    EXPECT_EQ(f.screen.GetParent(), &f.owner);
    // Escape: in and out; a second Escape does nothing.
    f.screen.EnterFullScreen(0);
    MSG esc{};
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    EXPECT_FALSE(f.screen.PreTranslateMessage(&esc));
    EXPECT_FALSE(f.screen.IsFullScreen());
    EXPECT_FALSE(f.screen.PreTranslateMessage(&esc));
    // The right button leaves too.
    f.screen.EnterFullScreen(0);
    ztest::MouseClick(&f.screen, CPoint(100, 100), Qt::RightButton);
    EXPECT_FALSE(f.screen.IsFullScreen());
}

TEST(MultiScreenWindow, SplitBarHidesFourSecondsAfterTheLastShow) {
    Owner owner;
    owner.Create(103);
    CSplitBarMultiDlg bar(&owner);
    bar.Create(107, &owner);
    EXPECT_TRUE(ztest::PumpUntil([&] { return bar.IsWindowVisible() != FALSE; }, 3000));
    bar.ShowSplitBar(true);
    ztest::Pump(2500);
    bar.ShowSplitBar(true);  // restarts the hide timer
    ztest::Pump(2500);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_TRUE(ztest::PumpUntil([&] { return bar.IsWindowVisible() == FALSE; }, 6000));
    const POINT at = CSplitBarDlg::BarPlace(RECT{1920, 0, 3200, 1024}, 347, 44);
    EXPECT_EQ(at.x, 2386);
    EXPECT_EQ(at.y, 980);
}

}  // namespace
