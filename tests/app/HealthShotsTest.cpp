// Under Xvfb: the health check window, its status cells and a cell's drop-down, as the screen shows them,
// kept under screens/health/. The pictures come from the window tests themselves, run again in a child on a
// real X server.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QSet>
#include <filesystem>

#include "support/TestSupport.h"
#include "support/XvfbServer.h"

TEST(HealthShots, KeptFromARealXServer) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the screenshots run in the release and AddressSanitizer builds";
#endif
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1280x1024x24")) << x.Error();
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    const char* files[] = {"health/healthcheck.png", "health/healthcheck-dropdown.png"};
    for (const char* f : files) std::filesystem::remove(dir / f);
    QProcess child;
    child.setProcessEnvironment(x.Environment());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("/proc/self/exe", {"--gtest_filter=HealthCheckList.ColoursClicksDropDownAndLook"});
    ASSERT_TRUE(child.waitForFinished(240000));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    ASSERT_EQ(child.exitCode(), 0) << out;
    // Each shot holds its window: far more colours than Xvfb's empty screen.
    for (const char* f : files) {
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString((dir / f).string()))) << f << out;
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 2)
            for (int x2 = 0; x2 < img.width(); x2 += 2) colours.insert(img.pixel(x2, y) & 0xFFFFFF);
        EXPECT_GE(colours.size(), 12) << f;
    }
}
