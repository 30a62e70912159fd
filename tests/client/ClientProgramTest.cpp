// The real client under Xvfb on a dvrsim P6000 recorder, in a home of its own: it opens its window,
// connects the recorder given on its command line, shows the recorder's live video moving in its video
// area and ends cleanly on SIGTERM. The screens go to build/<kind>/screens/client/.
#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <QProcess>
#include <QSet>
#include <filesystem>
#include <string>

#include "client/ClientDlg.h"
#include "support/DvrsimProcess.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "support/XvfbServer.h"

namespace fs = std::filesystem;

namespace {

// Distinct colours of the video area on the screen: sixteen moving test pictures give hundreds, an
// empty video window a handful.
int ClientProgramColours(const QImage& area) {
    QSet<QRgb> colours;
    for (int y = 0; y < area.height(); y += 2)
        for (int x = 0; x < area.width(); x += 2) colours.insert(area.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

}  // namespace

TEST(ClientProgram, ConnectsShowsMovingLiveVideoAndEndsOnSigterm) {
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    const fs::path client = ztest::BinaryDir() / "bin" / "client";
    if (!fs::exists(client)) GTEST_SKIP() << "client is not built";
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "skipped in sanitizer builds: the programs there are not the ones shipped";
#endif
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1024x768x24")) << x.Error();
    ztest::DvrsimProcess sim;
    ASSERT_TRUE(sim.Start({"--family", "P6000", "--port", "0", "--channels", "16", "--password", "pw"}));

    ztest::TempDir home;
    QProcessEnvironment env = x.Environment();
    const std::string runtime = (home.path() / "run").string();
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    env.insert("HOME", QString::fromStdString(home.path().string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home.path() / ".config").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    env.insert("CLIENT_PASSWORD", "pw");
    QProcess prog;
    prog.setProcessEnvironment(env);
    prog.start(QString::fromStdString(client.string()),
               {"--connect", QString("127.0.0.1:%1").arg(sim.Port()), "--user", "admin"});
    ASSERT_TRUE(prog.waitForStarted(10000));
    const auto output = [&] {
        return QString::fromLocal8Bit(prog.readAllStandardOutput() + prog.readAllStandardError())
            .toStdString();
    };

    ztest::XClient xc(x.Display());
    ASSERT_TRUE(xc.Ok());
    // The main window: the largest top window (the program has no other one open).
    QRect main;
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            for (const auto& w : xc.ShownTopWindows())
                if (w.rect.width() * w.rect.height() > main.width() * main.height()) main = w.rect;
            return main.width() >= kClientVideoRect.right && main.height() >= kClientVideoRect.bottom;
        },
        30000))
        << output();
    const QRect video(main.left() + kClientVideoRect.left, main.top() + kClientVideoRect.top,
                      kClientVideoRect.right - kClientVideoRect.left,
                      kClientVideoRect.bottom - kClientVideoRect.top);
    const fs::path shots = ztest::BinaryDir() / "screens" / "client";
    fs::create_directories(shots);

    QImage first;
    const bool live = ztest::PumpUntil(
        [&] {
            first = xc.Grab().copy(video);
            return ClientProgramColours(first) > 300;
        },
        40000);
    xc.Grab().save(QString::fromStdString((shots / "xvfb-client-live.png").string()), "PNG");
    ASSERT_TRUE(live) << ClientProgramColours(first) << " colours; " << output();
    // The pictures move: a later screen of the video area differs.
    QImage later;
    EXPECT_TRUE(ztest::PumpUntil(
        [&] {
            later = xc.Grab().copy(video);
            return later != first && ClientProgramColours(later) > 300;
        },
        20000));
    xc.Grab().save(QString::fromStdString((shots / "xvfb-client-live-later.png").string()), "PNG");

    ::kill(static_cast<pid_t>(prog.processId()), SIGTERM);
    ASSERT_TRUE(prog.waitForFinished(30000)) << output();
    EXPECT_EQ(prog.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.exitCode(), 0) << output();
}
