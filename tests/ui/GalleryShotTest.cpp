// The gallery program on a real X server (Xvfb): a picture of the whole kit for review, kept in the
// build folder as gallery.png.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QSet>
#include <filesystem>

#include "support/TestSupport.h"
#include "support/XvfbServer.h"

TEST(Gallery, ScreenshotUnderXvfbShowsTheKit) {
    const std::filesystem::path program = ztest::BinaryDir() / "bin" / "gallery";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "gallery not built";
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer server;
    ASSERT_TRUE(server.Start("1110x680x24")) << server.Error();

    const std::string shot = (ztest::BinaryDir() / "gallery.png").string();
    std::filesystem::remove(shot);
    QProcess child;
    QProcessEnvironment env = server.Environment();
    child.setProcessEnvironment(env);
    child.start(QString::fromStdString(program.string()), {"--shot", QString::fromStdString(shot)});
    const bool finished = child.waitForFinished(60000);
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    server.Stop();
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
