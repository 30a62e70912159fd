// The gallery program on a real X server (Xvfb): a picture of the whole kit for review, kept in the
// build folder as gallery.png.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestSupport.h"

TEST(Gallery, ScreenshotUnderXvfbShowsTheKit) {
    const std::filesystem::path program = ztest::BinaryDir() / "bin" / "gallery";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "gallery not built";
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb not installed";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const std::string path = xvfb.toStdString();
        execl(path.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1110x680x24", "-nolisten",
              "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string display;
    pollfd p{fds[0], POLLIN, 0};
    char buf[32];
    while (display.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        display.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    auto stopServer = [&] {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    };
    if (display.find('\n') == std::string::npos) {
        stopServer();
        FAIL() << "Xvfb gave no display number";
    }
    display.erase(display.find('\n'));

    const std::string shot = (ztest::BinaryDir() / "gallery.png").string();
    std::filesystem::remove(shot);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QString::fromStdString(":" + display));
    child.setProcessEnvironment(env);
    child.start(QString::fromStdString(program.string()), {"--shot", QString::fromStdString(shot)});
    const bool finished = child.waitForFinished(60000);
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    stopServer();
    ASSERT_TRUE(finished) << out.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString();

    QImage img;
    ASSERT_TRUE(img.load(QString::fromStdString(shot))) << out.toStdString();
    // The gallery and the boxes cover the screen with many colours; an empty screen has one.
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 50);
}
