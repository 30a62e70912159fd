/*
 * Enumerates monitors through the Win32-style calls into a four-entry table and compares the
 * result with Qt's screens. The five-screen layout must be in place before the GUI application
 * starts, so one test writes it to a JSON file and runs this same executable again on the
 * offscreen platform. The disabled child test makes the real checks inside that second process,
 * and the parent judges it by exit code and printed gtest summary. The last test works on whatever
 * platform runs the suite and skips itself unless there is exactly one screen.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "support/TestSupport.h"
#include "platform/ui/Monitors.h"

namespace {

// The main window's table: at most four entries, each zeroed, sized 72 and filled in turn.
struct MonitorTable {
    MONITORINFOEX m[4];
    int count = 0;
    int calls = 0;
};

// The table's address travels in the LPARAM, so the table must outlive the enumeration. The FALSE
// returned after the fourth entry ends the walk before a fifth could be written past the end of m,
// so count must be below 4 on entry.
BOOL StoreMonitor(HMONITOR h, HDC, RECT*, LPARAM data) {
    auto* t = reinterpret_cast<MonitorTable*>(data);
    ++t->calls;
    MONITORINFOEX& e = t->m[t->count];
    // Nothing here sets cbSize; the 72 checked by the child test has to come from this fresh
    // object or from the call below.
    e = MONITORINFOEX();
    GetMonitorInfoA(h, &e);
    ++t->count;
    return t->count < 4 ? TRUE : FALSE;
}

// Five screens of different places and sizes.
const char* const kFiveScreens = R"({"screens": [
  {"name": "a", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "b", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "c", "x": 3200, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "d", "x": 4000, "y": 100, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "e", "x": 5024, "y": 0, "width": 640, "height": 480, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";

// The corners are the JSON's position plus size: "d" at (4000, 100) with 1024 x 768 ends at (5024,
// 868). An unknown name gives an empty rectangle, so the comparison fails with the name printed.
CRect PlaceOf(const std::string& name) {
    static const std::map<std::string, CRect> places = {{"a", CRect(1920, 0, 3200, 1024)},
                                                        {"b", CRect(0, 0, 1920, 1080)},
                                                        {"c", CRect(3200, 0, 4000, 600)},
                                                        {"d", CRect(4000, 100, 5024, 868)},
                                                        {"e", CRect(5024, 0, 5664, 480)}};
    const auto it = places.find(name);
    return it == places.end() ? CRect() : it->second;
}

}  // namespace

// Runs only inside the child started by the test below, under a five-screen offscreen platform.
TEST(MonitorsChild, DISABLED_FourOfFiveWithQtsPrimaryFirst) {
    // Stops at once when the test is run by hand with disabled tests enabled but without the
    // parent's environment.
    ASSERT_TRUE(std::getenv("Z_MONITORS_CHILD"));
    ASSERT_EQ(GetSystemMetrics(SM_CMONITORS), 5);
    MonitorTable t;
    ASSERT_TRUE(EnumDisplayMonitors(nullptr, nullptr, StoreMonitor, reinterpret_cast<LPARAM>(&t)));
    EXPECT_EQ(t.calls, 4);  // the callback's FALSE ends the enumeration
    ASSERT_EQ(t.count, 4);

    // Entry 0 is Qt's primary and the only one flagged, wherever it lies.
    EXPECT_EQ(std::string(t.m[0].szDevice), QGuiApplication::primaryScreen()->name().toStdString());
    // Catches one screen listed twice, which the checks per entry would let pass.
    std::set<std::string> listed;
    for (int i = 0; i < 4; ++i) {
        const std::string name = t.m[i].szDevice;
        EXPECT_EQ(t.m[i].cbSize, 72u);
        EXPECT_EQ(bool(t.m[i].dwFlags & MONITORINFOF_PRIMARY), i == 0) << name;
        EXPECT_EQ(CRect(t.m[i].rcMonitor), PlaceOf(name)) << name;
        EXPECT_EQ(CRect(t.m[i].rcWork), PlaceOf(name)) << name;  // no panels on this platform
        listed.insert(name);
    }
    EXPECT_EQ(listed.size(), 4u);

    // The primary's work area is what the main window fills.
    RECT work{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(CRect(work), CRect(t.m[0].rcWork));
    // Both points lie inside screen "d", which spans x 4000 to 5023 and y 100 to 867, so they must
    // give the same handle.
    EXPECT_EQ(MonitorFromPoint(CPoint(4500, 500), MONITOR_DEFAULTTONULL),
              MonitorFromPoint(CPoint(4001, 101), MONITOR_DEFAULTTONULL));
}

TEST(Monitors, TableOfFourAndThePrimaryUnderFiveScreens) {
    ztest::TempDir dir;
    const QString config = QString::fromStdString((dir.path() / "screens.json").string());
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kFiveScreens);
    // Closing flushes the layout to disk before the child reads it.
    f.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    env.insert("Z_MONITORS_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The target's name starts with DISABLED_, so gtest needs the extra flag even though the
    // filter names it exactly.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=MonitorsChild.DISABLED_FourOfFiveWithQtsPrimaryFirst"});
    ASSERT_TRUE(child.waitForStarted(10000));
    if (!child.waitForFinished(30000)) {
        // The second wait collects the killed process before the QProcess object is destroyed.
        child.kill();
        child.waitForFinished(5000);
        FAIL() << "child did not finish";
    }
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    // The exit code alone is not enough: by default gtest also returns 0 when the filter matches
    // nothing or the test is skipped.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

TEST(Monitors, OneScreenLeavesTheOtherEntriesZero) {
    if (GetSystemMetrics(SM_CMONITORS) != 1) GTEST_SKIP() << "skipped: needs a one-screen platform";
    MonitorTable t;
    // With one screen the callback returns TRUE, so the enumeration runs to its natural end and
    // leaves entries 1 to 3 as the table was constructed.
    ASSERT_TRUE(EnumDisplayMonitors(nullptr, nullptr, StoreMonitor, reinterpret_cast<LPARAM>(&t)));
    ASSERT_EQ(t.count, 1);
    EXPECT_TRUE(t.m[0].dwFlags & MONITORINFOF_PRIMARY);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(CRect(t.m[i].rcWork), CRect(0, 0, 0, 0)) << i;
        EXPECT_EQ(t.m[i].dwFlags, 0u) << i;
    }
    // A handle that names no monitor fills nothing.
    MONITORINFOEX mi;
    EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(std::intptr_t(99)), &mi));
}
