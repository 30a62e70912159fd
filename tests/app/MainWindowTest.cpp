// The main window driven offscreen: start-up and shut-down, its private messages and its timers.
#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <thread>
#include <filesystem>
#include <string>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/MainMessages.h"
#include "app/ProgramLog.h"
#include "app/StartSites.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/Clock.h"
#include "platform/sys/ScreenSaver.h"
#include "platform/sys/StandInScreenSaver.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "ui/CommonDlgs.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "AppTestUtil.h"

namespace {

// The window as the program runs it, but modeless, so the test keeps the thread; the default save
// root lands in the test's own home.
struct Window {
    ztest::TempDir dir;
    ztest::ScopedEnv home{"HOME", dir.path().c_str()};
    CCmsDlg dlg;
    explicit Window(bool create = true) {
        if (create) Create();
    }
    void Create() { ASSERT_TRUE(dlg.Create(103)); }
    ~Window() {
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    std::filesystem::path Log() const { return dir.path() / "Zelkom" / "Log"; }
};

// A window that keeps the messages it gets.
struct Sink : CWnd {
    Sink() { CreateEx(0, nullptr, "sink", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m >= 0x10) got.push_back({m, w, l, ++Seq()});
        return m == WM_CLOSE_WINDOW ? 0 : CWnd::WindowProc(m, w, l);
    }
    static int& Seq() {
        static int n = 0;
        return n;
    }
    struct Msg {
        UINT m;
        WPARAM w;
        LPARAM l;
        int seq;
    };
    int SeqOf(UINT m) const {
        for (const auto& x : got)
            if (x.m == m) return x.seq;
        return -1;
    }
    int Count(UINT m) const {
        int n = 0;
        for (const auto& x : got) n += x.m == m;
        return n;
    }
    std::vector<Msg> got;
};

std::vector<ProgramLogRecord> ProgramLogRecords(const std::filesystem::path& file) {
    const std::string bytes = apptest::ReadFile(file);
    std::vector<ProgramLogRecord> out;
    if (bytes.size() < static_cast<size_t>(kProgramLogHeaderSize)) return out;
    const ProgramLogHeader h = DecodeProgramLogHeader(reinterpret_cast<const BYTE*>(bytes.data()));
    for (DWORD i = 0; i < h.nextIndex; ++i) {
        const size_t at = kProgramLogHeaderSize + i * kProgramLogRecordSize;
        if (at + kProgramLogRecordSize > bytes.size()) break;
        out.push_back(DecodeProgramLogRecord(reinterpret_cast<const BYTE*>(bytes.data() + at)));
    }
    return out;
}

int ConnectedEvents(const std::filesystem::path& file) {
    const std::string bytes = apptest::ReadFile(file);
    int n = 0;
    for (size_t at = 0; at + kConnEventRecordSize <= bytes.size(); at += kConnEventRecordSize) {
        const ConnEventRecord r = DecodeConnEventRecord(reinterpret_cast<const BYTE*>(bytes.data() + at));
        n += std::string(r.state) == "Connected";
    }
    return n;
}

StartSite SimSite(int port, const char* password) {
    StartSite s;
    s.hostPort = "127.0.0.1:" + std::to_string(port);
    s.login = SiteLogin::Of(s.hostPort.c_str(), port, "admin", password, s.hostPort.c_str());
    return s;
}

}  // namespace

// Start-up writes "Program start" and opens event.log empty; shut-down writes "Program end" last, after
// every connection has gone.
TEST(MainWindow, StartAndEndWriteTheProgramLogAndTheEventLog) {
    Window w(false);
    std::filesystem::create_directories(w.Log());
    apptest::WriteFile(w.Log() / "event.log", std::string(kConnEventRecordSize, 'x'));  // last run's
    w.Create();
    EXPECT_EQ(std::filesystem::file_size(w.Log() / "event.log"), 0u);
    EXPECT_EQ(w.dlg.App().Routes().GetMain(), w.dlg.m_hWnd);
    CString title;
    w.dlg.GetWindowText(title);
    EXPECT_STREQ(title.c_str(), w.dlg.App().Branding().m_strTitle.c_str());
    w.dlg.DestroyWindow();
    const auto recs = ProgramLogRecords(w.Log() / "cms.log");
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].kind, kLogKindProgram);
    EXPECT_EQ(recs[0].subKind, kLogProgramStart);
    EXPECT_EQ(recs[1].kind, kLogKindProgram);
    EXPECT_EQ(recs[1].subKind, kLogProgramEnd);
    EXPECT_EQ(w.dlg.App().Logs().m_hEventLog, -1);
    EXPECT_EQ(w.dlg.App().Routes().GetMain(), nullptr);
}

// The command-line site is connected once the window is up; a recorder restart is noticed, the slot is
// released through WM_CONN_CLOSED on the window and the reconnect logs in again.
TEST(MainWindow, ReconnectsARestartedRecorderThroughItsMessages) {
    CClockOverride fast(ClockMode::Scaled, 20.0);
    SimConfig sc;
    sc.password = "pw";
    CSimRecorder rec(sc);
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    Window w(false);
    w.dlg.m_startSites.push_back(SimSite(port, "pw"));
    w.Create();
    const auto loggedIn = [&] {
        CCsGuard g(w.dlg.App().Connections().m_csSlots);
        const CDvrConnection* c = w.dlg.App().Connections().m_pConn[0];
        return c && c->m_bLoggedIn;
    };
    ASSERT_TRUE(ztest::PumpUntil(loggedIn, 10000));
    ASSERT_TRUE(ztest::PumpUntil([&] { return ConnectedEvents(w.Log() / "event.log") == 1; }, 5000));
    rec.Stop();
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.App().Connections().HasAutoConnect(0); }, 10000));
    EXPECT_EQ(w.dlg.App().Connections().SlotConnection(0),
              nullptr);                                 // released by the window's WM_CONN_CLOSED
    EXPECT_TRUE(w.dlg.Messages().IsConnLogBlinking());  // the loss blinks the Connection Log button
    ASSERT_EQ(rec.Listen(port), port);
    ASSERT_TRUE(ztest::PumpUntil(loggedIn, 20000));
    EXPECT_TRUE(ztest::PumpUntil([&] { return ConnectedEvents(w.Log() / "event.log") == 2; }, 5000));
    w.dlg.DestroyWindow();
    EXPECT_EQ(w.dlg.App().Connections().LiveConnectionCount(), 0);
    EXPECT_FALSE(w.dlg.App().Connections().HasAutoConnect(0));
}

// Bad command-line sites are refused with a reason and start nothing.
TEST(MainWindow, BadCommandLineSitesAreRefusedWithAReason) {
    Window w;
    struct Case {
        bool registered;
        const char* text;
        const char* reason;
    } cases[] = {
        {false, "nohost", "host:port"},  {false, "h:0", "host:port"},
        {false, "h:70000", "host:port"}, {false, ":80", "host:port"},
        {false, "h:12x", "host:port"},   {false, "h:", "host:port"},
        {true, "group", "group/site"},   {true, "/site", "group/site"},
        {true, "group/", "group/site"},  {true, "Nowhere/Gate", "no such site"},
    };
    for (const auto& c : cases) {
        StartSite s;
        s.registered = c.registered;
        s.hostPort = c.text;
        std::string error;
        EXPECT_FALSE(ConnectStartSite(w.dlg.App().Connections(), s, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
    StartSite tooLong;
    tooLong.hostPort = "127.0.0.1:9";
    tooLong.login = SiteLogin::Of("127.0.0.1:9", 9, "seventeen-chars!!", "", "127.0.0.1:9");
    std::string error;
    EXPECT_FALSE(ConnectStartSite(w.dlg.App().Connections(), tooLong, &error));
    EXPECT_NE(error.find("longer than 16"), std::string::npos);
    EXPECT_EQ(w.dlg.App().Connections().LiveConnectionCount(), 0);
}

// The simulated site's password file: its first line, and refused while others may read or write it.
TEST(MainWindow, PasswordFileMustBeTheOwnersAlone) {
    namespace fs = std::filesystem;
    ztest::TempDir dir;
    const fs::path file = dir.path() / "sim-password";
    apptest::WriteFile(file, "s3cret\nsecond line\n");
    struct Case {
        fs::perms mode;
        bool ok;
    } cases[] = {
        {fs::perms::owner_read | fs::perms::owner_write, true},
        {fs::perms::owner_read, true},
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read, false},
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, false},
        {fs::perms::owner_read | fs::perms::group_write, false},
    };
    for (const auto& c : cases) {
        fs::permissions(file, c.mode);
        std::string pw = "unchanged", error;
        EXPECT_EQ(ReadPrivatePasswordFile(file.string(), &pw, &error), c.ok) << static_cast<int>(c.mode);
        EXPECT_EQ(pw, c.ok ? "s3cret" : "unchanged");
        EXPECT_EQ(error.empty(), c.ok) << error;
    }
    std::string pw, error;
    EXPECT_FALSE(ReadPrivatePasswordFile((dir.path() / "missing").string(), &pw, &error));
    EXPECT_FALSE(error.empty());
}

namespace {

// A window connected to a simulated recorder, logged in on slot 0.
struct Connected {
    CSimRecorder rec{Config()};
    Window w{false};
    CDvrConnection* c = nullptr;
    bool ok = false;
    static SimConfig Config() {
        SimConfig sc;
        sc.password = "pw";
        return sc;
    }
    Connected() {
        const int port = rec.Listen();
        if (port <= 0) return;
        w.dlg.m_startSites.push_back(SimSite(port, "pw"));
        w.Create();
        ok = ztest::PumpUntil(
            [&] {
                CCsGuard g(w.dlg.App().Connections().m_csSlots);
                c = w.dlg.App().Connections().m_pConn[0];
                return c && c->m_bLoggedIn;
            },
            10000);
    }
};

}  // namespace

// The health check's rate threads: a second start while one runs starts nothing, and a start right after
// a stop waits for the stopped thread to end, so the connection never has two.
TEST(MainWindow, RateThreadsNeverRunTwicePerConnection) {
    CClockOverride fast(ClockMode::Scaled, 20.0);  // a rate period of 2 s takes 100 ms
    Connected s;
    ASSERT_TRUE(s.ok);
    Sink health;
    s.w.dlg.App().Routes().Register(PostTarget::HealthCheck, -1, health.m_hWnd);
    s.w.dlg.App().SetHealthCheckOpen(true);
    CCmsDlg& dlg = s.w.dlg;
    dlg.SendMessage(WM_START_RATE_THREAD, 0, 0);
    const DWORD first = s.c->m_nRateThreadID;
    EXPECT_NE(first, 0u);
    dlg.SendMessage(WM_START_RATE_THREAD, 0, 0);
    EXPECT_EQ(s.c->m_nRateThreadID, first);
    ASSERT_TRUE(ztest::PumpUntil([&] { return health.Count(WM_TRANSFER_RATE) >= 1; }, 5000));

    // A start right after the stop: whether the old thread has ended by then is the scheduler's, so the
    // test does not look at it; the posts below show that one thread runs, not two.
    dlg.SendMessage(WM_STOP_RATE_THREADS, 0, 0);
    dlg.SendMessage(WM_START_RATE_THREAD, 0, 0);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return s.c->m_nRateThreadID != first && s.c->m_nRateThreadID != 0; }, 5000));
    EXPECT_TRUE(s.c->m_bRateStarted);
    // One thread posts once per period: over ten periods, about ten posts, not twenty. Time stands still
    // and moves a period at a time, each once the period's post is in: however late the scheduler lets
    // the thread run, it sees exactly ten periods (and the recorder's keep-alives their answers).
    int posts = 0;
    {
        CClockOverride manual(ClockMode::Manual);
        const int before = health.Count(WM_TRANSFER_RATE);
        for (int period = 1; period <= 10; ++period) {
            CClock::Advance(2000);
            ztest::PumpUntil([&] { return health.Count(WM_TRANSFER_RATE) - before >= period; }, 5000);
        }
        ztest::Pump(100);  // room for the posts of a second thread
        posts = health.Count(WM_TRANSFER_RATE) - before;
    }
    CClock::SetScaled(20.0);
    EXPECT_GE(posts, 5);
    EXPECT_LE(posts, 13);
    // Slots without a connection and negative slots are ignored.
    dlg.SendMessage(WM_START_RATE_THREAD, 7, 0);
    dlg.SendMessage(WM_START_RATE_THREAD, static_cast<WPARAM>(-1), 0);
    dlg.SendMessage(WM_STOP_RATE_THREADS, 0, 0);
}

// The status request reaches the recorder as a bare header; nothing goes out for an empty slot.
TEST(MainWindow, StatusRequestSendsAHeaderOnly) {
    Connected s;
    ASSERT_TRUE(s.ok);
    s.rec.Sim().ClearMessages();
    s.w.dlg.SendMessage(WM_REQUEST_STATUS, 5, 0);
    s.w.dlg.SendMessage(WM_REQUEST_STATUS, static_cast<WPARAM>(-3), 0);
    // A request meeting another send on its socket is handed back to the health check, not sent.
    ASSERT_TRUE(ztest::PumpUntil([&] { return !SendWouldWait(s.c->m_hSocket.load()); }, 5000));
    s.w.dlg.SendMessage(WM_REQUEST_STATUS, 0, 0);
    const auto got = s.rec.Sim().WaitForMessage(cmd::STATUS_INFO_REQ, 5000);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->header.PayloadSize(), 0);
    EXPECT_TRUE(got->payload.empty());
    ztest::Pump(200);
    int n = 0;
    for (const auto& m : s.rec.Sim().Messages()) n += m.header.Command() == cmd::STATUS_INFO_REQ;
    EXPECT_EQ(n, 1);
}

// Closing a connection asks its own recorder's windows to close, the panel's sub-window first; another
// slot's windows and a late WM_CONN_CLOSED of an older connection leave them alone.
TEST(MainWindow, ClosingAConnectionClosesItsRecorderWindows) {
    Connected s;
    ASSERT_TRUE(s.ok);
    CCmsDlg& dlg = s.w.dlg;
    Sink sub, panel, setup, ptz, other;
    dlg.App().Routes().Register(PostTarget::RemotePanelSub, 0, sub.m_hWnd);
    dlg.App().Routes().Register(PostTarget::RemotePanel, 0, panel.m_hWnd);
    dlg.App().Routes().Register(PostTarget::RemoteSetup, 0, setup.m_hWnd);
    dlg.App().Routes().Register(PostTarget::PtzWindow, 0, ptz.m_hWnd);
    dlg.App().Routes().Register(PostTarget::RemotePanel, 1, other.m_hWnd);
    dlg.SendMessage(WM_CONN_CLOSED, 0, static_cast<LPARAM>(s.c->m_nConnGen + 1000));  // stale
    ztest::Pump(50);
    for (Sink* k : {&sub, &panel, &setup, &ptz}) EXPECT_EQ(k->Count(WM_CLOSE_WINDOW), 0);
    dlg.SendMessage(WM_CONN_CLOSED, 0, static_cast<LPARAM>(s.c->m_nConnGen));
    EXPECT_EQ(dlg.App().Connections().SlotConnection(0), nullptr);
    ASSERT_TRUE(ztest::PumpUntil([&] { return ptz.Count(WM_CLOSE_WINDOW) == 1; }));
    for (Sink* k : {&sub, &panel, &setup, &ptz}) EXPECT_EQ(k->Count(WM_CLOSE_WINDOW), 1);
    EXPECT_EQ(other.Count(WM_CLOSE_WINDOW), 0);
    // One queue, in close order: the sub-window's first, then the panel's.
    EXPECT_LT(sub.SeqOf(WM_CLOSE_WINDOW), panel.SeqOf(WM_CLOSE_WINDOW));
    EXPECT_LT(panel.SeqOf(WM_CLOSE_WINDOW), setup.SeqOf(WM_CLOSE_WINDOW));
    EXPECT_EQ(sub.got.back().w, 0u);
}

// A blinking connection event starts the 500 ms blink from any thread; opening the log stops it.
TEST(MainWindow, ConnectionLogBlinkStartsFromAnyThreadAndStops) {
    Window w;
    std::thread([&] { w.dlg.App().WriteConnectionEvent("h:1", "Disconnected", "x", "System", TRUE); }).join();
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.Messages().IsConnLogBlinking(); }));
    std::vector<int> seen;
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            const int st = w.dlg.Messages().ConnLogButtonState();
            if (seen.empty() || seen.back() != st) seen.push_back(st);
            return seen.size() >= 3;
        },
        4000));
    EXPECT_EQ(seen[1], seen[0] ? 0 : 1);
    w.dlg.Messages().StopConnLogBlink();
    EXPECT_FALSE(w.dlg.Messages().IsConnLogBlinking());
    EXPECT_EQ(w.dlg.Messages().ConnLogButtonState(), 0);
    ztest::Pump(700);
    EXPECT_EQ(w.dlg.Messages().ConnLogButtonState(), 0);
    // An event without blink starts nothing.
    w.dlg.App().WriteConnectionEvent("h:1", "Connected", "", "", FALSE);
    ztest::Pump(50);
    EXPECT_FALSE(w.dlg.Messages().IsConnLogBlinking());
}

// The snapshot reaper deletes finished workers only; once all are gone each tick posts the kind-6 notice.
TEST(MainWindow, SnapshotReaperDeletesFinishedWorkersOnly) {
    Window w;
    static int destroyed = 0;
    destroyed = 0;
    struct Worker : CSaveImageThread {
        BOOL DestroyWindow() override {
            ++destroyed;
            return TRUE;
        }
    };
    CMainMessages& m = w.dlg.Messages();
    for (int i : {0, 5, 63}) m.m_pSaveImage[i] = std::make_unique<Worker>();
    m.m_pSaveImage[0]->m_bDone = 1;
    m.m_pSaveImage[63]->m_bDone = 1;
    EXPECT_FALSE(m.ReapSaveImages());
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(m.m_pSaveImage[0], nullptr);
    EXPECT_NE(m.m_pSaveImage[5], nullptr);
    m.m_pSaveImage[5]->m_bDone = 1;
    EXPECT_TRUE(m.ReapSaveImages());
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(m.OnTimer(kSaveImageReapTimer));
    EXPECT_FALSE(m.OnTimer(4242));  // not the window's
    // Workers still running at the end are stopped with the window.
    m.m_pSaveImage[9] = std::make_unique<Worker>();
    w.dlg.DestroyWindow();
    EXPECT_EQ(destroyed, 4);
}

// The remote-setup error a connection posts shows its box: the main window's own start-up message must
// not take it.
TEST(MainWindow, RemoteSetupErrorShowsItsBox) {
    Window w;
    std::string text;
    bool looked = false;
    QTimer::singleShot(50, [&] {
        ztest::PumpUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text().toStdString();
            box->done(QMessageBox::Ok);
        }
        looked = true;
    });
    w.dlg.SendMessage(WM_REMOTE_SETUP_ERROR, 0, 0);
    ztest::PumpUntil([&] { return looked; }, 10000);
    EXPECT_EQ(text, "Remote Setup Error!!!");
}

// The older firmware dialog's results: success and reasons 1-4 show a two-line OK box, other reasons none.
TEST(MainWindow, FirmwareResultBoxes) {
    Window w;
    struct Case {
        UINT msg;
        WPARAM reason;
        UINT second;  // 0: no box
    } cases[] = {
        {WM_FW_SUCCESS, 0, 6020}, {WM_FW_FAILURE, 1, 5058}, {WM_FW_FAILURE, 2, 5059},
        {WM_FW_FAILURE, 3, 6022}, {WM_FW_FAILURE, 4, 5088}, {WM_FW_FAILURE, 0, 0},
        {WM_FW_FAILURE, 5, 5195}, {WM_FW_FAILURE, 6, 0},
    };
    for (const auto& c : cases) {
        std::string lines[3];
        int count = -1, mode = -1;
        QTimer::singleShot(50, [&] {
            ztest::PumpUntil([] { return QApplication::activeModalWidget() != nullptr; }, 1000);
            auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            if (!box) return;
            count = box->m_nLineCount;
            mode = box->m_nButtonMode;
            for (int i = 0; i < 3; ++i) lines[i] = box->m_szLine[i];
            box->SendMessage(WM_CLOSE_WINDOW, 0, 0);
        });
        w.dlg.SendMessage(c.msg, c.reason, 0);
        ztest::Pump(c.second ? 0 : 1200);
        SCOPED_TRACE(c.reason);
        if (!c.second) {
            EXPECT_EQ(count, -1);
            continue;
        }
        EXPECT_EQ(count, 2);
        EXPECT_EQ(mode, kMainBoxOkOnly);
        EXPECT_EQ(lines[0], LoadResString(c.msg == WM_FW_SUCCESS ? 5064 : 5063).c_str());
        EXPECT_EQ(lines[1], LoadResString(c.second).c_str());
    }
}

// An alarm brings a minimised window back only when the preference asks for it.
TEST(MainWindow, AlarmRestoresAMinimisedWindowWhenAsked) {
    Window w;
    for (int maxAlarm : {0, 1}) {
        w.dlg.App().Prefs().m_nMaxAlarm = maxAlarm;
        w.dlg.ShowWindow(SW_MINIMIZE);
        ztest::PumpUntil([&] { return w.dlg.IsIconic() != FALSE; }, 1000);
        if (!w.dlg.IsIconic()) GTEST_SKIP() << "this platform plugin does not minimise";
        w.dlg.SendMessage(WM_ALARM_RESTORE, 0, 0);
        if (maxAlarm)
            ztest::PumpUntil([&] { return w.dlg.IsIconic() == FALSE; }, 1000);
        else
            ztest::Pump(50);
        EXPECT_EQ(w.dlg.IsIconic() != FALSE, maxAlarm == 0) << maxAlarm;
    }
}

// The screen saver is held while the window runs and given back at the end; the system commands that
// would start it are swallowed meanwhile.
TEST(MainWindow, ScreenSaverHeldWhileRunningAndGivenBack) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "skipped under ThreadSanitizer: Qt's D-Bus threads are not instrumented";
#endif
    ztest::PrivateSessionBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    ztest::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    ztest::StandInScreenSaver saver(bus.address());
    ASSERT_TRUE(saver.registered());
    {
        Window w;
        ASSERT_EQ(saver.calls().size(), 1u);
        EXPECT_EQ(saver.calls()[0].method, "Inhibit");
        EXPECT_EQ(w.dlg.SendMessage(WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
        EXPECT_EQ(w.dlg.SendMessage(WM_SYSCOMMAND, SC_MONITORPOWER | 2, 2), 0);
    }
    const auto calls = saver.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].method, "UnInhibit");
    EXPECT_EQ(calls[1].cookie, calls[0].cookie);
}
