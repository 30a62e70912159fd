// Under Xvfb: the remote event list and the older generation's Time set dialogs (time range, time range
// with channels, interval list) as the screen shows them, kept under screens/search/ and screens/local/.
// The pictures come from the page and dialog tests themselves, run again in a child on a real X server.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QSet>
#include <cstdlib>
#include <filesystem>

#include "support/TestSupport.h"
#include "support/XvfbServer.h"

namespace {

int SearchShotColours(const QImage& img) {
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

// Pixels near the event list's row ink, RGB(60, 60, 120): the rows' texts, drawn as the list asks
// the page for them.
int SearchShotInk(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (std::abs(qRed(p) - 60) < 30 && std::abs(qGreen(p) - 60) < 30 && std::abs(qBlue(p) - 120) < 30) ++n;
        }
    return n;
}

// Pixels of a strong blue selection bar: blue well above red.
int SearchShotSelection(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qBlue(p) > 150 && qRed(p) < 110 && qBlue(p) - qRed(p) > 80) ++n;
        }
    return n;
}

}  // namespace

TEST(SearchShots, KeptFromARealXServer) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the screenshots run in the release and AddressSanitizer builds";
#endif
    if (!ztest::XvfbServer::Available()) GTEST_SKIP() << "Xvfb not installed";
    ztest::XvfbServer x;
    ASSERT_TRUE(x.Start("1280x1024x24")) << x.Error();
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    const char* files[] = {"search/eventlist.png", "local/time_set.png", "local/time_set_channels.png",
                           "local/interval_list.png"};
    for (const char* f : files) std::filesystem::remove(dir / f);
    QProcess child;
    child.setProcessEnvironment(x.Environment());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("/proc/self/exe",
                {"--gtest_filter=EventListPage.WholeAnswerFilterSelectAndPlay:TimeSetDialogs.TimeRangeByClicks:"
                 "TimeSetDialogs.ChannelFormByClicks:TimeSetDialogs.IntervalListLocalPlayByClicks"});
    ASSERT_TRUE(child.waitForFinished(ztest::TimeLimit(240000)));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    ASSERT_EQ(child.exitCode(), 0) << out;
    for (const char* f : files) {
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString((dir / f).string()))) << f << out;
        // Each shot holds its window: far more colours than Xvfb's empty screen.
        EXPECT_GE(SearchShotColours(img), 12) << f;
    }
    QImage list;
    ASSERT_TRUE(list.load(QString::fromStdString((dir / files[0]).string())));
    // Two rows of start, end and channels in the row ink.
    EXPECT_GE(SearchShotInk(list), 100) << "the event list's rows show no text";
    // The interval list's clicked row is selected on screen: a bar across the list.
    QImage intervals;
    ASSERT_TRUE(intervals.load(QString::fromStdString((dir / files[3]).string())));
    EXPECT_GE(SearchShotSelection(intervals), 2000) << "no selected row in the interval list";
}
