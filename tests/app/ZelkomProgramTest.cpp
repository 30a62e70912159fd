// The real Zelkom under Xvfb on a dvrsim recorder, in a home of its own: it opens its window, connects
// the recorder through its site tree, shows its channels, loses them and blinks Log while the recorder is
// away and reconnects after a recorder restart, holds the screen saver off, keeps a second copy out and ends
// cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/ProgramLog.h"
#include "platform/base/Types.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/StandInScreenSaver.h"
#include "resources/ResourceIds.h"
#include "support/DvrsimProcess.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "support/XvfbServer.h"
#include "AppTestUtil.h"

namespace fs = std::filesystem;

namespace {

int EventsWithState(const fs::path& file, const std::string& state) {
    const std::string bytes = apptest::ReadFile(file);
    int n = 0;
    for (size_t at = 0; at + kConnEventRecordSize <= bytes.size(); at += kConnEventRecordSize)
        n += DecodeConnEventRecord(reinterpret_cast<const BYTE*>(bytes.data() + at)).state == state;
    return n;
}

// The newest entry of cms.log.
ProgramLogRecord LastProgramLogRecord(const fs::path& file) {
    const std::string bytes = apptest::ReadFile(file);
    if (bytes.size() < static_cast<size_t>(kProgramLogHeaderSize)) return {};
    const ProgramLogHeader h = DecodeProgramLogHeader(reinterpret_cast<const BYTE*>(bytes.data()));
    const DWORD last = (h.nextIndex + kProgramLogCapacity - 1) % kProgramLogCapacity;
    const size_t at = kProgramLogHeaderSize + last * kProgramLogRecordSize;
    if (at + kProgramLogRecordSize > bytes.size()) return {};
    return DecodeProgramLogRecord(reinterpret_cast<const BYTE*>(bytes.data() + at));
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    return ztest::PumpUntil(done, ms);
}

}  // namespace

TEST(ZelkomProgram, ChildGrabsTheScreen) {
    const char* shot = std::getenv("ZTEST_GRAB_SHOT");
    if (!shot) GTEST_SKIP() << "runs as the child of ZelkomProgram.OpensConnectsReconnectsAndEndsOnSigterm";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->grabWindow(0).save(shot, "PNG"));
}

TEST(ZelkomProgram, OpensConnectsReconnectsAndEndsOnSigterm) {
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    const fs::path zelkom = ztest::BinaryDir() / "bin" / "Zelkom";
    if (!fs::exists(zelkom)) GTEST_SKIP() << "Zelkom is not built";
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "skipped in sanitizer builds: the programs there are not the ones shipped";
#endif
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1024x768x24")) << x.Error();
    ztest::PrivateSessionBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon could not be started";
    ztest::StandInScreenSaver saver(bus.address());
    ASSERT_TRUE(saver.registered());

    // The recorder notes every message it receives: the live requests are seen there.
    ztest::TempDir simDir;
    const std::string simLog = (simDir.path() / "received.log").string();
    const auto liveRequests = [&] {
        std::ifstream in(simLog);
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find(" code 16 ") != std::string::npos;
        return n;
    };
    ztest::DvrsimProcess sim;
    ASSERT_TRUE(sim.Start({"--port", "0", "--channels", "16", "--password", "pw", "--log", simLog}));
    const int port = sim.Port();

    ztest::TempDir home;
    QProcessEnvironment env = x.Environment();
    const std::string runtime = (home.path() / "run").string();
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    env.insert("HOME", QString::fromStdString(home.path().string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home.path() / ".config").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(bus.address()));
    env.insert("ZELKOM_SIM_PASSWORD", "pw");
    // The site tree traces what it shows.
    const fs::path trace = home.path() / "trace.log";
    env.insert("ZELKOM_TRACE", QString::fromStdString(trace.string()));
    const auto traced = [&](const std::string& text) {
        std::ifstream in(trace);
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
        return n;
    };
    const QStringList args = {"--sim-site", QString("127.0.0.1:%1").arg(port)};
    QProcess prog;
    prog.setProcessEnvironment(env);
    prog.start(QString::fromStdString(zelkom.string()), args);
    ASSERT_TRUE(prog.waitForStarted(10000));
    const auto output = [&] {
        return QString::fromLocal8Bit(prog.readAllStandardOutput() + prog.readAllStandardError())
            .toStdString();
    };

    const fs::path log = home.path() / "Zelkom" / "Log";
    ASSERT_TRUE(WaitFor([&] { return EventsWithState(log / "event.log", "Connected") == 1; }, 30000))
        << output();
    EXPECT_TRUE(WaitFor([&] { return !saver.calls().empty(); }, 5000));
    // Registered as the simulated recorder and connected through the tree, which shows its channels.
    EXPECT_TRUE(WaitFor([&] { return traced("Site tree...slot 0: 16 channels") == 1; }, 30000)) << output();
    // The command-line recorder asks live video once it has logged in.
    EXPECT_TRUE(WaitFor([&] { return liveRequests() == 1; }, 30000)) << output();

    // A second copy ends at once and leaves the first alone.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QString::fromStdString(zelkom.string()), args);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(prog.state(), QProcess::Running);

    // What the screen shows: the window fills the work area (here the whole screen).
    const auto grabShot = [&](const char* name, QImage* out) {
        const fs::path shot = ztest::BinaryDir() / name;
        fs::remove(shot);
        QProcess grab;
        QProcessEnvironment genv = x.Environment();
        genv.insert("ZTEST_GRAB_SHOT", QString::fromStdString(shot.string()));
        grab.setProcessEnvironment(genv);
        grab.start("/proc/self/exe", {"--gtest_filter=ZelkomProgram.ChildGrabsTheScreen"});
        ASSERT_TRUE(grab.waitForFinished(60000));
        EXPECT_EQ(grab.exitCode(), 0) << QString::fromLocal8Bit(grab.readAll()).toStdString();
        ASSERT_TRUE(out->load(QString::fromStdString(shot.string())));
    };
    QImage img;
    grabShot("mainwindow.png", &img);
    if (img.isNull()) return;
    int black = 0;
    for (int y = 0; y < img.height(); y += 8)
        for (int x0 = 0; x0 < img.width(); x0 += 8) black += (img.pixel(x0, y) & 0xFFFFFF) == 0;
    EXPECT_LT(black, (img.width() / 8) * (img.height() / 8) / 10);  // not Xvfb's empty black screen
    // The buttons show their strips where the window's size puts them; Single is pressed at start.
    const int W = img.width(), H = img.height();
    const struct {
        UINT bitmap;
        int frame;
        CRect rc;
    } buttons[] = {
        {IDB_TOP_REGISTRATION, 0, {19, 10, 68, 59}}, {IDB_TOP_CONNECTION_LOG, 0, {719, 10, 768, 59}},
        {IDB_TOP_EXIT, 0, {W - 36, 9, W - 10, 35}},  {IDB_TOP_VERSION, 0, {W - 231, 10, W - 195, 46}},
        {IDB_MODE_SINGLE, 1, {15, 73, 101, 109}},    {IDB_MODE_MULTI, 0, {111, 73, 197, 109}},
        {IDB_SPLIT_1, 0, {221, 73, 260, 109}},       {IDB_SOUND, 0, {22, H - 29, 50, H - 1}},
    };
    for (const auto& b : buttons) {
        const QImage strip = ResLoadBitmap(b.bitmap);
        ASSERT_FALSE(strip.isNull()) << b.bitmap;
        const QImage own = strip.copy(b.frame * b.rc.Width(), 0, b.rc.Width(), b.rc.Height());
        int same = 0, total = 0;
        for (int y = 0; y < own.height(); y += 2)
            for (int x = 0; x < own.width(); x += 2, ++total)
                same += (img.pixel(b.rc.left + x, b.rc.top + y) & 0xFFFFFF) == (own.pixel(x, y) & 0xFFFFFF);
        EXPECT_GT(same, total * 8 / 10) << b.bitmap;
    }

    // A recorder restart: the connection is lost, released and made again through the window's messages.
    ASSERT_GE(sim.Stop(SIGTERM), 0);
    // The lost recorder's channels leave the tree and the Log button blinks (both of its frames show).
    EXPECT_TRUE(WaitFor([&] { return traced("Site tree...slot 0: channels removed") == 1; }, 30000))
        << output();
    const QImage logStrip = ResLoadBitmap(IDB_TOP_CONNECTION_LOG);
    const auto logFrame = [&](const QImage& shot) {
        for (int f = 0; f < 2; ++f) {
            int same = 0, total = 0;
            for (int y = 0; y < 49; y += 2)
                for (int x0 = 0; x0 < 49; x0 += 2, ++total)
                    same += (shot.pixel(719 + x0, 10 + y) & 0xFFFFFF) ==
                            (logStrip.pixel(f * 49 + x0, y) & 0xFFFFFF);
            if (same > total * 8 / 10) return f;
        }
        return -1;
    };
    bool seen[2] = {false, false};
    for (int i = 0; i < 8 && !(seen[0] && seen[1]); ++i) {
        QImage lost;
        grabShot(i == 0 ? "sitetree-lost.png" : "sitetree-lost-blink.png", &lost);
        if (const int f = lost.isNull() ? -1 : logFrame(lost); f >= 0) seen[f] = true;
        ztest::Pump(150 + 70 * i);
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "the Log button does not blink";
    ASSERT_TRUE(
        sim.Start({"--port", std::to_string(port), "--channels", "16", "--password", "pw", "--log", simLog}));
    EXPECT_TRUE(WaitFor([&] { return EventsWithState(log / "event.log", "Connected") == 2; }, 60000))
        << output();
    // The reconnect brings the live view back, and the channels.
    EXPECT_TRUE(WaitFor([&] { return liveRequests() == 2; }, 30000)) << output();
    EXPECT_TRUE(WaitFor([&] { return traced("Site tree...slot 0: 16 channels") == 2; }, 30000)) << output();
    QImage back;
    grabShot("sitetree-back.png", &back);

    ::kill(static_cast<pid_t>(prog.processId()), SIGTERM);
    ASSERT_TRUE(prog.waitForFinished(30000)) << output();
    EXPECT_EQ(prog.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.exitCode(), 0);
    const ProgramLogRecord last = LastProgramLogRecord(log / "cms.log");
    EXPECT_EQ(last.kind, kLogKindProgram);
    EXPECT_EQ(last.subKind, kLogProgramEnd);  // "Program end"
    const auto calls = saver.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "Inhibit");
    EXPECT_EQ(calls[1].method, "UnInhibit");
    EXPECT_EQ(calls[1].cookie, calls[0].cookie);
}
