/*
 * Checks the main window's top bar at two levels. The TopBar cases call the free functions and
 * lookup tables with plain numbers and need no window: tooltip texts, size limits, monitor choice,
 * layout and the refusal flags. The TopBarWindow cases drive a TestMainWindow, click controls by
 * id and read the outcome from its members, from the text of a message box or from the drawn
 * pixels. The fixture's fields, such as setupActive, livePending and monitors, supply the program
 * state, so a test sets them before the click that has to see them.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "MainControlsFixture.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/ToolTipCtrl.h"
#include "resources/ResourceIds.h"

using namespace ztest;
using maintest::TestMainWindow;

TEST(TopBar, ToolTipTexts) {
    // An empty text is a result too: ids without a tooltip must give "" and not a neighbour's
    // text. Id 2 is IDCANCEL, the Exit button. Several ids may share one text, as 20140 and 20201
    // both give "Quad".
    const std::pair<UINT, const char*> cases[] = {
        {20040, "Registration"},
        {20041, "Connect"},
        {20044, "Save image"},
        {20050, "Connection Log"},
        {20051, "PC Status"},
        {20054, "Health Check"},
        {20055, "Single Screen"},
        {20056, "Multi Screen"},
        {20052, ""},
        {20053, ""},
        {20057, ""},
        {2, ""},
        {20139, "Full(1ch)"},
        {20140, "Quad"},
        {20141, "Split 8"},
        {20147, "Split 64"},
        {20170, "Full(1ch)"},
        {20201, "Quad"},
        {20182, "Split 6"},
        {20207, "Split 13"},
        {20178, "Split 16"},
        {20179, ""},
        {20155, "Expand 1/4"},
        {20158, "Expand 4/4"},
        {20159, "Reduce 1-4"},
        {20160, "Mute"},
        {20254, "Select Audio"},
        {20249, "Select Audio"},
        {20270, "Step Bakcward"},
        {20274, ""},
        {20296, "Stop"},
        {20297, "Step Forward"},
        {21980, "Slow Playback - Backward"},
        {21986, "Event Jumping - Backward"},
        {22007, "Event Jumping - Backward"},
        {21950, ""},
        {20238, ""},
    };
    // Wrapping the result in std::string compares characters, not pointers; the id is streamed so
    // that a failure names its row.
    for (auto [id, text] : cases) EXPECT_EQ(std::string(MainToolTipText(id)), text) << id;
}

TEST(TopBar, SizeLimitsAndHitTest) {
    const CRect big(0, 0, 1920, 1080), small(0, 0, 1024, 768);
    struct Case {
        CRect in;
        const RECT* monitor;
        CRect out;
    } cases[] = {
        {CRect(10, 20, 910, 620), &big, CRect(10, 20, 1110, 788)},       // 900 x 600 grows to the least size
        {CRect(0, 0, 1200, 800), &small, CRect(0, 0, 1024, 768)},        // held to a small monitor
        {CRect(100, 50, 2500, 1500), &big, CRect(100, 50, 2020, 1130)},  // top-left kept
        {CRect(0, 0, 1300, 900), nullptr, CRect(0, 0, 1300, 900)},
    };
    // The least size is 1100 x 768, and the monitor's size caps it: on the 1024 wide monitor the
    // result is 1024, below the least width. Only the size is limited, never the position, so the
    // third case, 2400 x 1450 at (100, 50), becomes 1920 x 1080 and ends at 2020, past the
    // monitor's right edge. A null monitor sets no upper limit.
    for (const Case& c : cases) EXPECT_EQ(ClampMainWindowRect(c.in, c.monitor), c.out);

    // Both coordinates must lie in the corner: x above 1300 - 14 = 1286 and y above 900 - 14 =
    // 886. The points below sit on either side of each limit.
    const CRect w(100, 100, 1300, 900);
    EXPECT_EQ(MainWindowHitTest(w, CPoint(1299, 899)), HTBOTTOMRIGHT);
    EXPECT_EQ(MainWindowHitTest(w, CPoint(1287, 887)), HTBOTTOMRIGHT);
    EXPECT_EQ(MainWindowHitTest(w, CPoint(1286, 899)), HTCAPTION);  // corner is x > right - 14
    EXPECT_EQ(MainWindowHitTest(w, CPoint(1299, 886)), HTCAPTION);
    EXPECT_EQ(MainWindowHitTest(w, CPoint(500, 500)), HTCAPTION);
}

TEST(TopBar, MonitorChoice) {
    auto mon = [](int l, int t, int r, int b) {
        MONITORINFO m;
        // The work area equals the full bounds here, so these cases do not tell which of the two
        // rectangles is read; the maximise test further down does.
        m.rcMonitor = m.rcWork = CRect(l, t, r, b);
        return m;
    };
    const std::vector<MONITORINFO> two = {mon(0, 0, 1920, 1080), mon(1920, 0, 3200, 1024)};
    EXPECT_EQ(MonitorAtPoint(two, CPoint(1920, 500)), 0);  // inclusive bounds: the first one holding it
    EXPECT_EQ(MonitorAtPoint(two, CPoint(2500, 500)), 1);
    EXPECT_EQ(MonitorAtPoint(two, CPoint(5000, 500)), -1);
    EXPECT_EQ(MonitorAtPoint({}, CPoint(0, 0)), -1);

    // The result is an index into the list, for a monitor other than the one holding the point. It
    // is -1 when the point is on none, or when there is no other usable one.
    EXPECT_EQ(FindOtherMonitor(two, CPoint(500, 500)), 1);
    EXPECT_EQ(FindOtherMonitor(two, CPoint(2500, 500)), 0);
    EXPECT_EQ(FindOtherMonitor(two, CPoint(-5, 500)), -1);  // centre on no monitor
    const std::vector<MONITORINFO> one = {mon(0, 0, 1920, 1080)};
    EXPECT_EQ(FindOtherMonitor(one, CPoint(500, 500)), -1);
    const std::vector<MONITORINFO> withEmpty = {mon(0, 0, 1920, 1080), mon(0, 0, 0, 0),
                                                mon(-1280, 0, 0, 1024)};
    EXPECT_EQ(FindOtherMonitor(withEmpty, CPoint(500, 500)), 2);  // a monitor without area is not usable
    EXPECT_EQ(FindOtherMonitor({}, CPoint(0, 0)), -1);
}

TEST(TopBar, LayoutPutsTheButtonsWhereTheWindowSizeSays) {
    // Controls on the right keep their distance from the right edge and those at the bottom from
    // the lower edge: Exit starts at 1280 - 36 = 1244, and the sound button at 1024 - 29 = 995.
    const MainWindowLayout l = ComputeMainWindowLayout(1280, 1024);
    EXPECT_EQ(l.siteTree, CRect(17, 124, 197, 917));
    const std::pair<UINT, CRect> expect[] = {
        {IDC_TOP_MINIMIZE, CRect(1182, 9, 1208, 35)}, {IDC_TOP_MAXIMIZE, CRect(1213, 9, 1239, 35)},
        {IDCANCEL, CRect(1244, 9, 1270, 35)},         {IDC_TOP_HEALTH, CRect(1115, 9, 1169, 35)},
        {IDC_TOP_VERSION, CRect(1049, 10, 1085, 46)}, {IDC_SOUND, CRect(22, 995, 50, 1023)},
        {IDC_VOLUME1, CRect(58, 998, 129, 1007)},     {IDC_VOLUME2, CRect(58, 1010, 129, 1019)},
    };
    // The layout keeps the two groups in separate arrays; joined, a single search by id covers
    // both.
    std::vector<PlacedControl> placed(std::begin(l.topRight), std::end(l.topRight));
    placed.insert(placed.end(), std::begin(l.bottomLeft), std::end(l.bottomLeft));
    for (auto [id, rc] : expect) {
        // The capture is written id = id because a structured binding cannot be captured by its
        // plain name before C++20.
        auto it = std::find_if(placed.begin(), placed.end(),
                               [id = id](const PlacedControl& p) { return p.id == id; });
        ASSERT_NE(it, placed.end()) << id;
        EXPECT_EQ(it->rect, rc) << id;
    }
    // The fixed top bar: the buttons' x positions and strips, 49 x 49 at y 10.
    const std::tuple<UINT, int, UINT> bar[] = {
        {20040, 19, 20022},  {20041, 76, 20023},  {20042, 151, 20024}, {20043, 208, 20025},
        {20044, 283, 20026}, {20045, 340, 20027}, {20046, 415, 20028}, {20048, 472, 20030},
        {20049, 529, 20031}, {20047, 605, 20029}, {20051, 662, 20033}, {20050, 719, 20032},
    };
    for (auto [id, x, bmp] : bar) {
        const DlgControl* row = FindDlgControl(TopBarControlTable(), id);
        ASSERT_NE(row, nullptr) << id;
        // Each picture button is 49 wide and high, so x = 19 gives a rectangle from 19 to 68
        // across and 10 to 59 down.
        EXPECT_EQ(CRect(row->rect), CRect(x, 10, x + 49, 59)) << id;
        EXPECT_EQ(row->bitmap, bmp) << id;
    }
    EXPECT_EQ(CRect(FindDlgControl(TopBarControlTable(), IDC_TOP_SINGLE)->rect), CRect(15, 73, 101, 109));
    EXPECT_EQ(CRect(FindDlgControl(TopBarControlTable(), IDC_TOP_MULTI)->rect), CRect(111, 73, 197, 109));
}

TEST(TopBar, RefusalTable) {
    // While a remote setup is open these do nothing; the others go on.
    const UINT setupRefused[] = {20040, 20041, 20044, 20045, 20046, 20047, 20050, 20051, 20054};
    // Each id from 20040 to 20057 must have a command row, including those that refuse nothing.
    // The window test below relies on this when it reads the row without a null check.
    for (UINT id = 20040; id <= 20057; ++id) {
        const TopBarCommand* c = FindTopBarCommand(id);
        ASSERT_NE(c, nullptr) << id;
        const bool refused =
            std::find(std::begin(setupRefused), std::end(setupRefused), id) != std::end(setupRefused);
        EXPECT_EQ((c->refuse & kRefuseRemoteSetup) != 0, refused) << id;
    }
    // The exact flag set is compared, so an extra reason to refuse would fail here as well as a
    // lost one.
    EXPECT_EQ(FindTopBarCommand(20046)->refuse,
              unsigned(kRefuseRemoteSetup | kRefuseLiveRequest | kRefuseRemotePlay));
    EXPECT_EQ(FindTopBarCommand(IDCANCEL), nullptr);  // Exit is the dialog's own cancel
}

TEST(TopBarWindow, EveryButtonActsRefusesOrSaysItIsNotThereYet) {
    TestMainWindow w;
    w.Open();
    // The leading space joins the tooltip to the resource text, as in "Connect is not available
    // yet."
    const std::string tail = " " + std::string(LoadResString(IDS_NOT_AVAILABLE_YET));
    ASSERT_EQ(tail, " is not available yet.");
    const std::pair<UINT, const char*> later[] = {
        {20040, "Registration"},   {20041, "Connect"},    {20042, "Smart Display"},
        {20043, "Arrange Screen"}, {20044, "Save image"}, {20045, "View Image"},
        {20046, "E-Map"},          {20047, "Setup"},      {20049, "Full Screen"},
        {20050, "Connection Log"}, {20051, "PC Status"},  {20054, "Health Check"},
    };
    for (auto [id, tip] : later) EXPECT_EQ(w.ClickForBox(id), tip + tail) << id;
    // OSD acts on the screens (none here), with no box.
    EXPECT_EQ(w.ClickForBox(20048), "");

    // A remote setup open: those that refuse on it are silent, the rest still answer.
    w.setupActive = true;
    // The expected answer comes from the command table, so the click handler and the table must
    // agree. Of these buttons only 20042, 20043 and 20049 still show their box.
    for (auto [id, tip] : later) {
        const TopBarCommand* c = FindTopBarCommand(id);
        EXPECT_EQ(w.ClickForBox(id), (c->refuse & kRefuseRemoteSetup) ? std::string() : tip + tail) << id;
    }
    // Each flag is cleared before the next is set, so that each silence below has a single cause.
    w.setupActive = false;
    // E-map also refuses while a live request or a remote play is pending.
    w.livePending = true;
    EXPECT_EQ(w.ClickForBox(IDC_TOP_EMAP), "");
    w.livePending = false;
    w.remotePlay = true;
    EXPECT_EQ(w.ClickForBox(IDC_TOP_EMAP), "");
    w.remotePlay = false;

    // Version asks the window for the version box; no box of its own.
    EXPECT_EQ(w.ClickForBox(IDC_TOP_VERSION), "");
    // The request may arrive after the click has returned, so messages are pumped until it is
    // there; the assertion also guards the read of element 0.
    ASSERT_TRUE(PumpUntil([&] { return !w.errorNotices.empty(); }));
    EXPECT_EQ(w.errorNotices[0].first, reinterpret_cast<WPARAM>(w.m_hWnd));
    EXPECT_EQ(w.errorNotices[0].second, LPARAM(0x130000));

    // A play-panel button says so with its tooltip. Multi mode's fresh panels leave Play enabled: it is
    // how local playback starts.
    w.Click(IDC_TOP_SINGLE);
    w.Click(IDC_TOP_MULTI);
    EXPECT_TRUE(w.screens.m_btnPlay[0][2].IsButtonEnabled());
    EXPECT_EQ(w.ClickForBox(IDC_PLAY_FIRST + 2), "Playback" + tail);
    // Button n of panel 0 has the id IDC_PLAY_FIRST + n, so this enables the very button that the
    // next line clicks.
    w.screens.m_btnPlay[0][4].EnableButton(TRUE);
    EXPECT_EQ(w.ClickForBox(IDC_PLAY_FIRST + 4), "Play 1-5" + tail);
    w.DestroyWindow();
}

TEST(TopBarWindow, ExitEndsTheModalLoopAndMinimiseMinimises) {
    TestMainWindow w;
    // DoModal does not return until the dialog ends, so the clicks are queued first and run inside
    // its loop. The lambda waits for the window to be visible before it touches any control.
    QTimer::singleShot(0, [&] {
        PumpUntil([&] { return w.IsWindow() && w.IsWindowVisible(); });
        w.Click(IDC_TOP_MINIMIZE);
        EXPECT_TRUE(w.GetWidget()->isMinimized());
        w.ShowWindow(SW_SHOW);
        w.Click(IDCANCEL);
    });
    // Exit must end the loop with IDCANCEL; if it did not, this call would not return.
    EXPECT_EQ(w.DoModal(), IDCANCEL);
}

TEST(TopBarWindow, MaximiseTakesTheWorkAreaOfTheMonitorUnderTheCentre) {
    TestMainWindow w;
    MONITORINFO second;
    second.rcMonitor = CRect(1280, 0, 2560, 1024);
    second.rcWork = CRect(1280, 0, 2560, 1000);
    w.monitors.push_back(second);
    // Both work areas are smaller than their monitors, by 24 rows at the bottom of the second and
    // 30 at the top of the first, so using the full bounds by mistake would show.
    w.monitors[0].rcWork = CRect(0, 30, 1280, 1024);
    w.Open();
    // The centre is (1500 + 550, 100 + 384) = (2050, 484), which lies on the second monitor.
    w.MoveWindow(1500, 100, 1100, 768);
    w.SendMessage(WM_EXITSIZEMOVE);
    w.Click(IDC_TOP_MAXIMIZE);
    CRect rc;
    w.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(1280, 0, 2560, 1000));
    EXPECT_EQ(w.top.m_nWidth, 1280);
    EXPECT_EQ(w.top.m_nHeight, 1000);
    CRect exit;
    w.top.m_btnExit.GetWindowRect(&exit);
    w.ScreenToClient(&exit);
    // The controls follow the new size: the width is again 1280, so Exit is back at 1244 in client
    // coordinates.
    EXPECT_EQ(exit, CRect(1244, 9, 1270, 35));
    // Off every monitor: the primary monitor's work area.
    w.MoveWindow(-4000, -4000, 1100, 768);
    w.SendMessage(WM_EXITSIZEMOVE);
    // A second click does not restore the earlier size; it chooses the monitor afresh from where
    // the window is now.
    w.Click(IDC_TOP_MAXIMIZE);
    w.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(0, 30, 1280, 1024));
    w.DestroyWindow();
}

TEST(TopBarWindow, ResizeKeepsTheLeastSizeAndTheToolTipsComeFromTheTable) {
    TestMainWindow w;
    w.Open();
    w.MoveWindow(10, 10, 900, 600);
    w.SendMessage(WM_EXITSIZEMOVE);
    CRect rc;
    w.GetWindowRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(1100, 768));
    EXPECT_EQ(w.top.m_nWidth, 1100);
    // More than one layout pass must have run by now, so the controls have been placed again since
    // the first.
    EXPECT_GT(w.layouts, 1);

    CString tip;
    w.top.m_ToolTip.GetText(tip, &w.Top(IDC_TOP_REGISTRATION));
    EXPECT_EQ(tip, CString("Registration"));
    w.top.m_ToolTip.GetText(tip, w.GetDlgItem(20274));
    EXPECT_EQ(tip, CString(""));
    w.top.m_ToolTip.GetText(tip, w.GetDlgItem(20186));
    EXPECT_EQ(tip, CString("Split 10"));
    // The sum is 127 registered tools. Adding or removing a control with a tooltip changes this
    // count.
    EXPECT_EQ(w.top.m_ToolTip.GetToolCount(), 12 + 3 + 9 + 6 + 36 + 4 + 1 + 28 + 28);
    w.DestroyWindow();
}

TEST(TopBarWindow, SoundMutesAndTheVolumeSlidersFollowEachOther) {
    TestMainWindow w;  // no mixer: the sliders stay disabled, the button still toggles
    w.Open();
    EXPECT_FALSE(w.top.m_sldVolume[0].IsWindowEnabled());
    EXPECT_FALSE(w.top.m_sldVolume[1].IsWindowEnabled());
    EXPECT_EQ(w.top.m_sldVolume[0].m_nPos, 40000);
    w.Click(IDC_SOUND);
    EXPECT_TRUE(w.top.m_bMute);
    EXPECT_EQ(w.top.m_btnSound.m_nState, 4);
    w.Click(IDC_SOUND);
    EXPECT_FALSE(w.top.m_bMute);
    EXPECT_EQ(w.top.m_btnSound.m_nState, 0);
    // Unmuting must not enable the sliders when there is no mixer.
    EXPECT_FALSE(w.top.m_sldVolume[0].IsWindowEnabled());

    w.top.m_sldVolume[0].SetPos(1234);
    // The message carries the slider's id and its position. Handling it brings the other slider
    // and the master volume to the same value.
    w.SendMessage(WM_SLIDER_UP, IDC_VOLUME1, 1234);
    EXPECT_EQ(w.top.m_sldVolume[1].m_nPos, 1234);
    EXPECT_EQ(w.top.m_dwMasterVolume, 1234u);
    w.SendMessage(WM_SLIDER_UP, IDC_VOLUME2, 70000);  // out of range: nothing
    EXPECT_EQ(w.top.m_dwMasterVolume, 1234u);
    w.DestroyWindow();
}

TEST(TopBarWindow, TheButtonsShowTheirStripsInTheirPlaces) {
    TestMainWindow w;
    w.Open();
    const QImage shot = RenderWindow(&w);
    // Frame 0 of each strip, at the button's place in a 1280 x 1024 window.
    const std::tuple<UINT, CRect> at[] = {{IDB_TOP_REGISTRATION, {19, 10, 68, 59}},
                                          {IDB_TOP_PC_STATUS, {662, 10, 711, 59}},
                                          {IDB_MODE_SINGLE, {15, 73, 101, 109}},
                                          {IDB_TOP_EXIT, {1244, 9, 1270, 35}},
                                          {IDB_SOUND, {22, 995, 50, 1023}}};
    for (auto [bmp, rc] : at) {
        // Frame 0 is the leftmost part of the strip, as wide as the button.
        const QImage own = ResLoadBitmap(bmp).copy(0, 0, rc.Width(), rc.Height());
        ASSERT_FALSE(own.isNull()) << bmp;
        const CPoint p = rc.TopLeft();
        int same = 0, total = 0;
        // Every third pixel is compared in both directions. A 49 x 49 button gives 17 x 17 = 289
        // samples, of which more than 231 must match, so some differing pixels are allowed.
        for (int y = 0; y < own.height(); y += 3)
            for (int x = 0; x < own.width(); x += 3, ++total)
                same += PixelAt(shot, p.x + x, p.y + y) == PixelAt(own, x, y);
        EXPECT_GT(same, total * 8 / 10) << bmp;
    }
    w.DestroyWindow();
}
