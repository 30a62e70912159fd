// The program's main window driven offscreen through its buttons: the top bar's commands, refusals and
// boxes, Single and Multi mode with the views, the window's geometry and tooltips, the master volume
// and what start and end take and give back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <memory>
#include <string>

#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "app/HealthCheckDlg.h"
#include "app/ZelkomApp.h"
#include "app/LocalSetupDlg.h"
#include "app/StartSites.h"
#include "devices/emap/EMapDlg.h"
#include "live/MultiScreenDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/StandInScreenSaver.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "ui/CommonDlgs.h"
#include "resources/ResourceIds.h"
#include "sim/SimLive.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "app/MainMessages.h"
#include "app/TopBar.h"

namespace {

constexpr int W = apptest::kMainW, H = apptest::kMainH;

// What a stand-in mixer holds; it outlives the window that owns the mixer.
struct MixerState {
    int volume = 0;
    int mute = 0;
    bool readable = true;
    int volumeWrites = 0;
};

class StandInMixer : public IMasterVolume {
public:
    explicit StandInMixer(MixerState& s) : m_s(s) {}
    bool IsOpen() const override { return true; }
    int GetVolume() override { return m_s.readable ? m_s.volume : -1; }
    bool SetVolume(DWORD v) override {
        if (v > 65535) return false;
        m_s.volume = static_cast<int>(v);
        ++m_s.volumeWrites;
        return true;
    }
    int GetMuteState() override { return m_s.readable ? m_s.mute : -1; }
    bool SetMute(DWORD b) override {
        m_s.mute = (b & 0xFF) ? 1 : 0;
        return true;
    }

private:
    MixerState& m_s;
};

using Window = apptest::MainWindow;
// The same window logged in to a simulated recorder on slot 0.
template <class Dlg = CCmsDlg>
using Connected = apptest::ConnectedWindowOf<Dlg>;

const std::string kTail = " is not available yet.";

// Share of sampled pixels of the rectangle that show frame 0 of the bitmap.
double ShareShowing(const QImage& shot, UINT bitmap, const CRect& rc) {
    const QImage own = ResLoadBitmap(bitmap);
    if (own.isNull()) return 0;
    int same = 0, total = 0;
    for (int y = 0; y < rc.Height() && y < own.height(); y += 2)
        for (int x = 0; x < rc.Width() && x < own.width(); x += 3, ++total)
            same += ztest::PixelAt(shot, rc.left + x, rc.top + y) == ztest::PixelAt(own, x, y);
    return total ? double(same) / total : 0;
}

}  // namespace

// Where each control of the window is for its size, whether it shows at start (Single mode), and its
// tooltip through the window's tooltip control.
TEST(MainWindowControls, GeometryVisibilityAndToolTipsAtStart) {
    Window w;
    w.Open();
    struct Case {
        UINT id;
        CRect rect;
        bool shown;
        const char* tip;
    } cases[] = {
        {20040, {19, 10, 68, 59}, true, "Registration"},
        {20046, {415, 10, 464, 59}, true, "E-Map"},
        {20047, {605, 10, 654, 59}, true, "Setup"},
        {20050, {719, 10, 768, 59}, true, "Connection Log"},
        {20052, {W - 98, 9, W - 72, 35}, true, ""},
        {20053, {W - 67, 9, W - 41, 35}, true, ""},
        {IDCANCEL, {W - 36, 9, W - 10, 35}, true, ""},
        {20054, {W - 165, 9, W - 111, 35}, true, "Health Check"},
        {20057, {W - 231, 10, W - 195, 46}, true, ""},
        {20055, {15, 73, 101, 109}, true, "Single Screen"},
        {20056, {111, 73, 197, 109}, true, "Multi Screen"},
        {20139, {221, 73, 260, 109}, true, "Full(1ch)"},
        {20140, {260, 73, 292, 109}, true, "Quad"},
        {20147, {484, 73, 523, 109}, true, "Split 64"},
        {21940, {547, 73, 586, 109}, true, ""},
        {21943, {650, 73, 689, 109}, true, ""},
        {21950, {727, 73, 766, 109}, false, ""},
        {21954, {869, 73, 908, 109}, false, ""},
        {20155, {221, 73, 260, 109}, false, "Expand 1/4"},
        {20159, {356, 73, 395, 109}, false, "Reduce 1-4"},
        {20170, {410, 73, 449, 109}, false, "Full(1ch)"},
        {20208, {673, 73, 712, 109}, false, "Split 16"},
        {20160, {22, H - 29, 50, H - 1}, true, "Mute"},
        {20238, {58, H - 26, 129, H - 17}, true, ""},
        {20239, {58, H - 14, 129, H - 5}, true, ""},
        {20254, {150, H - 29, 178, H - 1}, true, "Select Audio"},
        {20246, {150, H - 29, 178, H - 1}, false, "Select Audio"},
        {20270, {635, H - 29, 663, H - 1}, false, "Step Bakcward"},
        {20274, {747, H - 29, 775, H - 1}, false, ""},
        {22007, {1010, H - 29, 1038, H - 1}, false, "Event Jumping - Backward"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CWnd* ctl = w.dlg.GetDlgItem(static_cast<int>(c.id));
        ASSERT_NE(ctl, nullptr);
        CRect rc;
        ctl->GetWindowRect(&rc);
        w.dlg.ScreenToClient(&rc);
        EXPECT_EQ(rc, c.rect);
        EXPECT_EQ(ctl->IsWindowVisible() != FALSE, c.shown);
        CString tip;
        w.dlg.TopBar().m_ToolTip.GetText(tip, ctl);
        EXPECT_STREQ(tip.c_str(), c.tip);
    }
    // Start is Single mode with 64 tiles; OSD shows pressed.
    EXPECT_EQ(w.dlg.Screens().m_nScreenMode, 1);
    EXPECT_EQ(w.Top(IDC_TOP_SINGLE).m_nState, 1);
    EXPECT_EQ(w.Top(IDC_TOP_MULTI).m_nState, 0);
    EXPECT_EQ(w.Top(IDC_TOP_OSD).m_nState, 1);
    EXPECT_EQ(w.dlg.Screens().m_btnSingleSplit[8].m_nState, 1);

    // A resize below the least size grows back, and the right-hand buttons follow the new width.
    w.dlg.MoveWindow(0, 0, 900, 600);
    w.dlg.SendMessage(WM_EXITSIZEMOVE);
    CRect rc;
    w.dlg.GetWindowRect(&rc);
    const RECT& mon = w.dlg.m_monitors.m_Monitors[w.dlg.m_monitors.m_nPrimaryMonitor].rcMonitor;
    EXPECT_EQ(rc.Width(), std::min(1100, static_cast<int>(mon.right - mon.left)));
    EXPECT_EQ(w.dlg.Width(), rc.Width());
    w.dlg.TopBar().m_btnExit.GetWindowRect(&rc);
    w.dlg.ScreenToClient(&rc);
    EXPECT_EQ(rc.left, w.dlg.Width() - 36);
    // The whole background drags, the bottom-right corner resizes.
    w.dlg.GetWindowRect(&rc);
    EXPECT_EQ(w.dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left + 500, rc.top + 300)), HTCAPTION);
    EXPECT_EQ(w.dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.right - 3, rc.bottom - 3)), HTBOTTOMRIGHT);
}

// Every top-bar button: the ones whose windows come later say so in one OK box; while a recorder has its
// setup open, those that refuse on it do nothing; the rest act.
TEST(MainWindowControls, EveryTopBarButtonActsRefusesOrSaysItIsNotThereYet) {
    Connected<> w;
    ASSERT_TRUE(w.Connect());
    // E-Map, Single and Multi refuse while the start-up live request is unanswered.
    ASSERT_TRUE(w.rec.Sim().WaitForMessage(cmd::LIVE_REQ, 5000).has_value());
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 10000));
    // Health Check opens its window, with no box; a second click only focuses it.
    EXPECT_EQ(w.ClickForBox(IDC_TOP_HEALTH), "");
    ASSERT_NE(w.dlg.HealthCheck(), nullptr);
    CHealthCheckDlg* const health = w.dlg.HealthCheck();
    EXPECT_TRUE(w.dlg.App().IsHealthCheckOpen());
    EXPECT_EQ(w.ClickForBox(IDC_TOP_HEALTH), "");
    EXPECT_EQ(w.dlg.HealthCheck(), health);
    ASSERT_EQ(health->m_list.GetItemCount(), static_cast<int>(health->Rows().size()));
    health->CloseWindow();
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.HealthCheck() == nullptr; }));
    EXPECT_FALSE(w.dlg.App().IsHealthCheckOpen());
    // OSD changes the screens' text mode, with no box.
    EXPECT_EQ(w.ClickForBox(IDC_TOP_OSD), "");
    EXPECT_EQ(w.ClickForBox(IDC_TOP_OSD), "");
    EXPECT_EQ(w.ClickForBox(IDC_TOP_OSD), "");
    // Smart switches the smart display on and off, with no box.
    EXPECT_EQ(w.ClickForBox(IDC_TOP_SMART), "");
    EXPECT_EQ(w.Top(IDC_TOP_SMART).m_nState, 1);
    EXPECT_EQ(w.ClickForBox(IDC_TOP_SMART), "");
    EXPECT_EQ(w.Top(IDC_TOP_SMART).m_nState, 0);
    {
        // Load opens the picture dialog; cancelled, it shows no picture.
        bool opened = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (opened || !w.dlg.PreviewFileDlg() || !modal || !modal->isVisible()) return;
            opened = true;
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        watch.start();
        w.Click(IDC_TOP_VIEW_IMAGE);
        EXPECT_TRUE(opened);
        EXPECT_EQ(w.dlg.ImageView(), nullptr);
    }
    // Save image asks for a name, then saves the shown pictures (none here: live video stopped).
    int asked = 0;
    w.dlg.m_askImageName = [&](CString*) { return ++asked > 0; };
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 15000));
    w.c->LiveStop();
    EXPECT_EQ(w.ClickForBox(IDC_TOP_SAVE_IMAGE), "");
    EXPECT_EQ(asked, 1);
    // Single mode: Arrange and Full go to the Single screen.
    EXPECT_EQ(w.ClickForBox(IDC_TOP_ARRANGE), "");
    CSingleScreenDlg& single = w.dlg.App().Live().Single();
    EXPECT_EQ(w.ClickForBox(IDC_TOP_FULL), "");
    EXPECT_TRUE(single.IsFullScreen());
    // The main window hides, as in Multi mode; Escape on the screen brings it back.
    EXPECT_FALSE(w.dlg.IsWindowVisible());
    ztest::KeyClick(&single, Qt::Key_Escape);
    EXPECT_TRUE(ztest::PumpUntil([&] { return !single.IsFullScreen(); }));
    EXPECT_TRUE(w.dlg.IsWindowVisible());
    EXPECT_TRUE(single.IsWindowVisible());
    EXPECT_EQ(w.ClickForBox(IDC_TOP_FULL), "");
    EXPECT_TRUE(single.IsFullScreen());
    single.LeaveFullScreen();
    EXPECT_FALSE(single.IsFullScreen());
    // Registration, Setup and Connection Log open their windows.
    const std::pair<UINT, UINT> windows[] = {{20040, 19991}, {20047, 21723}, {20050, 21724}};
    for (auto [id, tmpl] : windows) EXPECT_EQ(w.ClickForWindow(id), tmpl) << id;
    // E-Map runs the e-map window until its X.
    EXPECT_EQ(w.ClickForWindow(IDC_TOP_EMAP, IDC_EMAP_CLOSE), IDD_EMAP);
    {
        // Setup's first choice opens the local setup window.
        QTimer closeSetup;
        UINT setupTemplate = 0;
        closeSetup.setInterval(10);
        QObject::connect(&closeSetup, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<CLocalSetupDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            if (setupTemplate || !d || !d->IsWindowVisible()) return;
            setupTemplate = d->GetTemplateId();
            d->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        closeSetup.start();
        EXPECT_EQ(w.ClickForWindow(IDC_TOP_SETUP, IDOK), 21723u);
        ASSERT_TRUE(ztest::PumpUntil([&] { return setupTemplate != 0; }));
        EXPECT_EQ(setupTemplate, IDD_LOCAL_SETUP);
    }
    // Connect opens the Connect dialog; not while a recorder has its setup open.
    const auto clickForDialog = [&] {
        bool opened = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (opened || !modal) return;
            opened = true;
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        watch.start();
        w.Click(IDC_TOP_CONNECT);
        return opened;
    };
    EXPECT_TRUE(clickForDialog());
    // PC Status opens its window, refused while a remote setup is open.
    w.c->m_bRemoteSetupOpen = 1;
    EXPECT_EQ(w.ClickForBox(IDC_TOP_PC_STATUS), "");
    EXPECT_EQ(w.dlg.PcStatus(), nullptr);
    w.c->m_bRemoteSetupOpen = 0;
    EXPECT_EQ(w.ClickForBox(IDC_TOP_PC_STATUS), "");
    ASSERT_NE(w.dlg.PcStatus(), nullptr);
    w.dlg.ClosePcStatus();

    w.c->m_bRemoteSetupOpen = 1;
    // Health Check refuses while a remote setup is open.
    EXPECT_EQ(w.ClickForBox(IDC_TOP_HEALTH), "");
    EXPECT_EQ(w.dlg.HealthCheck(), nullptr);
    EXPECT_EQ(w.ClickForBox(IDC_TOP_SAVE_IMAGE), "");
    EXPECT_EQ(asked, 1);                                                        // refused
    for (auto [id, tmpl] : windows) EXPECT_EQ(w.ClickForWindow(id), 0u) << id;  // all three refuse
    EXPECT_EQ(w.ClickForWindow(IDC_TOP_EMAP, IDC_EMAP_CLOSE), 0u);              // and so does E-Map
    EXPECT_FALSE(clickForDialog());
    w.c->m_bRemoteSetupOpen = 0;

    // E-map, Single and Multi refuse while a live request is pending.
    w.c->m_bLiveRequestPending = 1;
    EXPECT_EQ(w.ClickForBox(IDC_TOP_EMAP), "");
    w.Click(IDC_TOP_MULTI);
    EXPECT_EQ(w.dlg.Screens().m_nScreenMode, 1);
    w.c->m_bLiveRequestPending = 0;
    w.Click(IDC_TOP_MULTI);
    EXPECT_EQ(w.dlg.Screens().m_nScreenMode, 0);

    // The Log button stops the blink whether or not its window opens.
    w.dlg.App().WriteConnectionEvent("h:1", "Disconnected", "x", "System", TRUE);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.Messages().IsConnLogBlinking(); }));
    EXPECT_EQ(w.ClickForWindow(IDC_TOP_CONNECTION_LOG), 21724u);
    EXPECT_FALSE(w.dlg.Messages().IsConnLogBlinking());
    EXPECT_EQ(w.Top(IDC_TOP_CONNECTION_LOG).m_nState, 0);

    // Version opens the program's version box through the window's own notice.
    std::string versionLine;
    QTimer::singleShot(50, [&] {
        ztest::PumpUntil([] { return QApplication::activeModalWidget() != nullptr; }, 2000);
        auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!box) return;
        versionLine = box->m_szLine[0];
        box->SendMessage(WM_CLOSE_WINDOW, 0, 0);
    });
    w.Click(IDC_TOP_VERSION);
    ztest::PumpUntil([&] { return !versionLine.empty(); }, 3000);
    EXPECT_EQ(versionLine.rfind("Program Version", 0), 0u) << versionLine;

    // Minimise minimises.
    w.Click(IDC_TOP_MINIMIZE);
    EXPECT_TRUE(w.dlg.GetWidget()->isMinimized());
    w.dlg.ShowWindow(SW_SHOW);
}

// Single and Multi, the views, Expand/Reduce and the per-view split buttons; the panel strip of the skin
// shows in Multi mode only.
TEST(MainWindowControls, SingleMultiAndViews) {
    Window w;
    w.Open();
    CScreenControls& s = w.dlg.Screens();
    const CRect strip(200, H - 29, 600, H - 25);  // above the position slider, left of the play buttons
    EXPECT_LT(ShareShowing(ztest::RenderWindow(&w.dlg), IDB_MAIN_PANEL_STRIP, strip), 0.5);

    // Single while in Single does nothing: the chosen split stays.
    w.Click(20140);
    EXPECT_EQ(s.m_btnSingleSplit[1].m_nState, 1);
    w.Click(IDC_TOP_SINGLE);
    EXPECT_EQ(s.m_btnSingleSplit[1].m_nState, 1);
    EXPECT_EQ(s.m_btnSingleSplit[8].m_nState, 0);

    w.Click(IDC_TOP_MULTI);
    EXPECT_EQ(s.m_nScreenMode, 0);
    EXPECT_EQ(s.m_nCurrentView, 0);
    for (int v = 0; v < kViewCount; ++v) {
        EXPECT_EQ(s.m_nViewLayout[v], 5);
        EXPECT_EQ(s.m_nViewScreen[v], 1);
    }
    EXPECT_EQ(s.m_btnView[0].m_nState, 1);
    EXPECT_EQ(s.m_btnExpand[4].m_nState, 1);
    struct Shown {
        UINT id;
        bool shown;
    } multi[] = {{20170, true},  {20178, true},  {20180, false}, {20270, true}, {20277, false},
                 {20139, false}, {21940, false}, {20254, false}, {20246, true}, {21950, true},
                 {21953, true},  {21954, false}, {20155, true},  {20159, true}};
    for (auto [id, shown] : multi) EXPECT_EQ(w.Shown(id), shown) << id;
    EXPECT_GT(ShareShowing(ztest::RenderWindow(&w.dlg), IDB_MAIN_PANEL_STRIP, strip), 0.8);

    // A split chosen in view 1 comes back when view 1 is shown again; view 2 has its own.
    w.Click(20173);
    EXPECT_EQ(s.m_btnSplit[0][3].m_nState, 1);
    w.Click(21951);
    EXPECT_EQ(s.m_nCurrentView, 1);
    EXPECT_EQ(s.m_btnView[1].m_nState, 1);
    EXPECT_EQ(s.m_btnSplit[0][3].m_nState, 0);
    w.Click(21950);
    EXPECT_EQ(s.m_nCurrentView, 0);
    EXPECT_EQ(s.m_btnSplit[0][3].m_nState, 1);

    // Expand 2 selects panel 2: its row shows instead of row 1; Multi again changes nothing.
    w.Click(20156);
    EXPECT_EQ(s.m_nViewLayout[0], 2);
    EXPECT_EQ(s.m_nViewScreen[0], 2);
    EXPECT_EQ(s.m_btnExpand[1].m_nState, 1);
    EXPECT_TRUE(w.Shown(20180));
    EXPECT_FALSE(w.Shown(20170));
    w.Click(IDC_TOP_MULTI);
    EXPECT_EQ(s.m_nViewLayout[0], 2);
    w.Click(20159);
    EXPECT_EQ(s.m_nViewLayout[0], 5);
    EXPECT_EQ(s.m_btnExpand[4].m_nState, 1);

    w.Click(IDC_TOP_SINGLE);
    EXPECT_EQ(s.m_nScreenMode, 1);
    for (int v = 0; v < kViewCount; ++v) EXPECT_EQ(s.m_nViewLayout[v], 0);
    for (UINT id : {20170u, 20180u, 20270u, 21950u, 20155u}) EXPECT_FALSE(w.Shown(id)) << id;
    for (UINT id : {20139u, 21940u, 20254u}) EXPECT_TRUE(w.Shown(id)) << id;
    EXPECT_EQ(s.m_btnSingleSplit[8].m_nState, 1);
    EXPECT_LT(ShareShowing(ztest::RenderWindow(&w.dlg), IDB_MAIN_PANEL_STRIP, strip), 0.5);
}

// Start takes the master volume and mute as found, unmutes and sets the sliders' start volume; Sound and
// the sliders act on the mixer; the end gives back what was found (a volume that could not be read is
// not written), and the screen saver is held for the run and given back after it.
TEST(MainWindowControls, StartAndEndGiveBackVolumeMuteAndScreenSaver) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "skipped under ThreadSanitizer: Qt's D-Bus threads are not instrumented";
#endif
    ztest::PrivateSessionBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    ztest::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    ztest::StandInScreenSaver saver(bus.address());
    ASSERT_TRUE(saver.registered());
    const struct {
        int volume, mute;
        bool readable;
    } cases[] = {{12345, 1, true}, {0, 0, true}, {777, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        MixerState m{c.volume, c.mute, c.readable, 0};
        const size_t callsBefore = saver.calls().size();
        {
            Window w;
            w.dlg.SetStartMixer(std::make_unique<StandInMixer>(m));
            w.Open();
            EXPECT_EQ(m.mute, 0);
            EXPECT_EQ(m.volume, 40000);
            EXPECT_TRUE(w.dlg.TopBar().m_sldVolume[0].IsWindowEnabled());
            ASSERT_EQ(saver.calls().size(), callsBefore + 1);
            EXPECT_EQ(saver.calls().back().method, "Inhibit");

            w.Click(IDC_SOUND);
            EXPECT_EQ(m.mute, 1);
            EXPECT_FALSE(w.dlg.TopBar().m_sldVolume[0].IsWindowEnabled());
            w.Click(IDC_SOUND);
            EXPECT_EQ(m.mute, 0);
            w.dlg.SendMessage(WM_SLIDER_UP, IDC_VOLUME2, 50000);
            EXPECT_EQ(m.volume, 50000);
            EXPECT_EQ(w.dlg.TopBar().m_sldVolume[0].m_nPos, 50000);
            w.dlg.SendMessage(WM_SLIDER_UP, IDC_VOLUME1, 70000);  // out of range
            EXPECT_EQ(m.volume, 50000);
            m.volumeWrites = 0;
        }
        EXPECT_EQ(m.volume, c.readable ? c.volume : 50000);
        EXPECT_EQ(m.volumeWrites, c.readable ? 1 : 0);
        EXPECT_EQ(m.mute, c.readable ? c.mute : 0);
        const auto calls = saver.calls();
        ASSERT_EQ(calls.size(), callsBefore + 2);
        EXPECT_EQ(calls.back().method, "UnInhibit");
        EXPECT_EQ(calls.back().cookie, calls[callsBefore].cookie);
    }
}

namespace {

// The input box's prompt as drawn with a main window.
QImage PromptOf(CCmsDlg& main) {
    CInputBoxDlg box(nullptr, &main, 255, "File Name", FALSE);
    QImage shot;
    QTimer::singleShot(0, [&] {
        ztest::PumpUntil([&] { return box.IsWindow() && box.IsWindowVisible(); });
        shot = ztest::RenderWindow(&box);
        box.EndDialog(IDCANCEL);
    });
    box.DoModal();
    return shot.copy(14, 22, 106, 15);
}

}  // namespace

// The skin font keeps what the window's font has and sets size, weight and face; the input box given the
// main window draws its prompt in it.
TEST(MainWindowControls, SkinFontIsOverTheWindowFont) {
    Window w;
    w.Open();
    const QImage plain = PromptOf(w.dlg);
    ASSERT_FALSE(plain.isNull());
    LOGFONT base;
    base.lfHeight = -30;
    base.lfItalic = 1;
    base.lfUnderline = 1;
    std::strcpy(base.lfFaceName, "Tahoma");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&base));
    w.dlg.SetFont(&font, FALSE);
    LOGFONT lf;
    for (auto [points, height] : {std::pair{9, -12}, {12, -16}}) {
        w.dlg.GetSkinFont(&lf, points);
        EXPECT_EQ(lf.lfHeight, height);
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfWeight, 700);
        EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
        EXPECT_STREQ(lf.lfFaceName, "Arial Bold");
        EXPECT_EQ(lf.lfItalic, 1);
        EXPECT_EQ(lf.lfUnderline, 1);
    }
    EXPECT_NE(PromptOf(w.dlg), plain);  // now italic and underlined
    w.dlg.SetFont(nullptr, FALSE);
}

namespace {

// A window whose first Multi screen is the screen model the connections see.
struct ScreenModelDlg : CCmsDlg {
    mutable CMultiScreenDlg model{0};
    IMultiScreen* LiveScreen(int n) const override { return n == 0 ? &model : nullptr; }
};

// The requests of one payload only: Multi's own request for a free screen (all channels) may reach
// the recorder late, after the test cleared what it had.
int SentWith(CSimRecorder& rec, int code, const std::vector<std::uint8_t>& payload, int waitMs) {
    ztest::Pump(waitMs);
    int n = 0;
    for (const auto& m : rec.Sim().Messages()) n += m.header.Command() == code && m.payload == payload;
    return n;
}

}  // namespace

// A split chosen for the screen that shows a recorder's live video: the focus moves onto a shown
// channel, the recorder is asked for the channels the split shows, and a frozen picture is drawn again
// a moment later; the smart display's screens and screens without a recorder ask nothing.
TEST(MainWindowControls, ASplitChangeAsksTheRecorderForTheChannelsItShows) {
    Connected<ScreenModelDlg> w(1);
    SimLiveConfig quiet;
    quiet.noVideoMask = 0xFFFF;  // the request is what counts here, not the pictures
    w.rec.Live().SetConfig(quiet);
    ASSERT_TRUE(w.Connect());
    ASSERT_NE(w.c->m_nGeneration, 0);
    // A recorder named at start asks live video for screen 1 once logged in: not this test's request.
    ASSERT_TRUE(w.rec.Sim().WaitForMessage(cmd::LIVE_REQ, 5000).has_value());
    // Multi is refused until the recorder has answered that request.
    ASSERT_TRUE(ztest::PumpUntil([&] { return !w.dlg.App().Connections().IsLiveRequestPending(); }, 10000));
    w.Click(IDC_TOP_MULTI);
    CMultiScreenDlg& s = w.dlg.model;
    s.SetChannelCount(16);
    s.SetChannelMask(0xFFFF, true);
    s.SetSource(1);
    s.SetSplitMode(1);  // 4 tiles: channels 1-4 show
    s.SetFocusChannel(9);
    w.c->m_wChannelMask = 0xFFFF;
    w.c->m_bLiveOn = 1;
    w.c->m_nScreenIdx = 0;
    const std::vector<std::uint8_t> visible = {0x00, 0x00, 0x00, 0x0F};  // channels 1-4, big-endian
    w.rec.Sim().ClearMessages();
    w.dlg.ChangeScreenSplit(0, 1, 1);  // no recorder on screen 1 yet
    EXPECT_EQ(SentWith(w.rec, cmd::LIVE_REQ, visible, 200), 0);
    EXPECT_EQ(s.FocusChannel(), 9);

    w.c->m_nScreenIdx = 1;
    w.Click(20171);  // row 1, "4"
    const auto got = w.rec.Sim().WaitForMessage(
        [&](const SimMessage& m) { return m.Command() == cmd::LIVE_REQ && m.payload == visible; }, 5000);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->header.PayloadSize(), 4);
    EXPECT_EQ(s.FocusChannel(), 0);  // from 9 round to the first shown channel
    EXPECT_EQ(w.dlg.Screens().m_btnSplit[0][1].m_nState, 1);

    w.c->m_bLiveFrozen = 1;
    const int paints = s.RepaintCount(true);
    w.dlg.ChangeScreenSplit(0, 1, 1);
    EXPECT_EQ(s.RepaintCount(true), paints);  // not at once: the window goes on meanwhile
    EXPECT_TRUE(ztest::PumpUntil([&] { return s.RepaintCount(true) == paints + 1; }, 3000));
    w.c->m_bLiveFrozen = 0;

    w.rec.Sim().ClearMessages();
    w.dlg.Screens().m_bSmartOn = true;
    w.dlg.ChangeScreenSplit(0, 1, 1);
    EXPECT_EQ(SentWith(w.rec, cmd::LIVE_REQ, visible, 200), 0);
    w.dlg.Screens().m_bSmartOn = false;
    w.c->m_bLiveOn = 0;
}
