// Under Xvfb: the local search window's pages (file list, calendar, time line, event list, date/time)
// over sets the backup writer wrote, and a download playing on a screen of the main window with real
// decoders, two shots apart, then its tampered frame; and an older recorder's download played by the
// older player, two shots apart. The pictures come from the page and player tests themselves, run
// again in a child on a real X server, and are kept under screens/local/, screens/fileplayer/ and
// screens/k6000/.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QSet>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"
#include "support/XvfbServer.h"

namespace {

int LocalShotColours(const QImage& img) {
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

}  // namespace

TEST(LocalShots, KeptFromARealXServer) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the screenshots run in the release and AddressSanitizer builds";
#endif
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1280x1024x24")) << x.Error();
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    const char* files[] = {"local/local_file_list.png",
                           "local/local_calendar.png",
                           "local/local_time_line.png",
                           "local/local_event_list.png",
                           "local/local_date_time_range.png",
                           "local/local_date_time_point.png",
                           "fileplayer/playing_1.png",
                           "fileplayer/playing_2.png",
                           "fileplayer/tampered_screen.png",
                           "k6000/playing_1.png",
                           "k6000/playing_2.png"};
    for (const char* f : files) std::filesystem::remove(dir / f);
    QProcess child;
    child.setProcessEnvironment(x.Environment());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        "/proc/self/exe",
        {"--gtest_filter=LocalSearchWindow.FileListNewestFirstAndPlay:LocalTimeLine.PickAndPlayByClicks:"
         "LocalEventList.SegmentEventsNewestFirstAndPlay:LocalSearchTime.RangeByClicksAndPlay:"
         "FilePlayer.TheMainWindowPlaysADownloadOnAScreenWithRealDecoders:"
         "LocalPlayK6000.TheMainWindowPlaysAnOlderDownloadOnAScreenWithRealDecoders"});
    ASSERT_TRUE(child.waitForFinished(ztest::TimeLimit(240000)));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    ASSERT_EQ(child.exitCode(), 0) << out;
    for (const char* f : files) {
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString((dir / f).string()))) << f << out;
        // Each shot holds its window: far more colours than Xvfb's empty screen.
        EXPECT_GE(LocalShotColours(img), 12) << f;
    }
    // What the screen showed of each playing download (the newer one's, then the older one's) moved
    // between its two shots, where the picture is (channel 0's tile, the top left quarter).
    for (int i : {6, 9}) {
        SCOPED_TRACE(files[i]);
        QImage a, b;
        ASSERT_TRUE(a.load(QString::fromStdString((dir / files[i]).string())));
        ASSERT_TRUE(b.load(QString::fromStdString((dir / files[i + 1]).string())));
        ASSERT_EQ(a.size(), b.size());
        int moved = 0;
        for (int y = 0; y < a.height() / 2; ++y)
            for (int xx = 0; xx < a.width() / 2; ++xx)
                moved += (a.pixel(xx, y) & 0xFFFFFF) != (b.pixel(xx, y) & 0xFFFFFF);
        EXPECT_GT(moved, 500) << "the screen's picture did not move between the shots";
    }
}
