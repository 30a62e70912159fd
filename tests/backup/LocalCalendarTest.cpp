// The local calendar on sets the backup writer wrote: marks are the downloaded spans (a span over the
// new year marks both years' days, each entry with the whole segment's times), kinds 6 and 7 enable
// the month only, the entry rules per model group, and a day click by the user's click.
#include <gtest/gtest.h>

#include <memory>

#include "backup/BackupWriter.h"
#include "backup/LocalCalendarDlg.h"
#include "backup/LocalMenuDlg.h"
#include "backup/WriterTestSupport.h"
#include "playback/CalendarMath.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace backuptest;
namespace fs = std::filesystem;

namespace {

// Month and day count from zero, so (2023, 11, 29, ...) is 30 December 2023; hours, minutes and
// seconds are plain.
DWORD LocalCalendarAt(int y, int mo, int d, int h, int mi, int s) {
    CalendarFields f;
    f.year = y;
    f.month = mo;
    f.day = d;
    f.hour = h;
    f.minute = mi;
    f.second = s;
    return static_cast<DWORD>(CalendarSeconds(f));
}

// One picture to feed the writer. Frames that share a segment number end up as one calendar entry,
// running from the first frame's time to the last one's.
struct LocalCalendarFrame {
    DWORD time;
    DWORD segment;
    BYTE kind = 0;
    int channel = 0;
};

// Runs a real writer over the frames and returns once its thread has ended. An ASSERT that fails
// in here leaves only this helper, so the calling test still goes on.
void LocalCalendarWrite(const fs::path& root, int family, const std::vector<LocalCalendarFrame>& frames) {
    FakeWriterHost host(root);
    const BackupModel& m = *FindBackupModel(family);
    auto w = std::make_unique<CBackupWriter>(host, 0, family, 10, "");
    ASSERT_TRUE(w->Start());
    for (const LocalCalendarFrame& f : frames) {
        // 192 header bytes and a token body of 8; the fields below are all the header carries, the
        // rest stays zero.
        Bytes b(192 + 8, 0);
        PutWord(m, b.data(), 16, fileset::kVideoMarker);
        PutWord(m, b.data(), 24, f.time);
        PutWord(m, b.data(), 40, f.segment);
        b[50] = f.kind;
        b[164] = static_cast<BYTE>(f.channel);
        // Which packet number means video depends on the model: 1 under VideoIsOne, otherwise 0.
        w->Queue(BackupItem(m.kinds == PacketKinds::VideoIsOne ? 1 : 0, b));
    }
    w->SetStop();
    // SetStop only asks for the end. Waiting for the thread id to drop to 0 keeps the test from
    // reading the set while the writer is still at work on it.
    ASSERT_TRUE(ztest::WaitUntil([&] { return w->ThreadId() == 0; }));
    w->DestroyWindow();
}

// Stands in for the main window: it plays nothing, and counts the "No data!" notices so that a
// test can check them.
struct LocalCalendarHost : ILocalSearchHost {
    fs::path root;
    int noData = 0;
    fs::path SaveRoot() const override { return root; }
    // Must match the family the tests pass to LocalCalendarWrite, or the window would look for
    // another model's sets.
    int ModelIndex() const override { return MF_K7000; }
    int DateFormat() const override { return 0; }
    std::array<int, 4> ProgramVersion() const override { return {}; }
    void StopLocalPlayback() override {}
    bool StartLocalPlayback(int, PlayList, int) override { return true; }
    void NoticeNoData() override { ++noData; }
    UINT notAvailable = 0;
    void NoticeNotAvailable(UINT what) override { notAvailable = what; }
    void NoticeDamagedSets(const std::string&, int) override {}
};

}  // namespace

TEST(LocalCalendar, MarksAreTheDownloadedSpans) {
    ztest::TempDir dir;
    // 30 December 2023 to 2 January 2024: one segment that touches two days in each year.
    const DWORD a = LocalCalendarAt(2023, 11, 29, 23, 59, 58), b = LocalCalendarAt(2024, 0, 1, 0, 0, 1);
    const DWORD c = LocalCalendarAt(2024, 4, 9, 10, 0, 0);
    LocalCalendarWrite(dir.path(), MF_K7000, {{a, 1, 1}, {b, 1, 1}, {c, 2, 6}, {c + 5, 2, 6}});
    const LocalCalendarSource src = ReadLocalCalendarSource(dir.path(), MF_K7000);
    // Four frames, but only two segment numbers.
    ASSERT_EQ(src.segments.size(), 2u);

    const LocalYearIndex y23 = BuildLocalYearIndex(src, 2023);
    EXPECT_EQ(y23.year, 2023);
    const CalendarYearView v23 = y23.View();
    for (int m = 0; m < 12; ++m) EXPECT_EQ(v23.month[m], m == 11) << m;
    EXPECT_TRUE(v23.day[11][29] && v23.day[11][30]);
    EXPECT_FALSE(v23.day[11][28]);
    ASSERT_EQ(y23.lists[11][30].size(), 1u);
    // The fields are channel mask, kind, start and end; channel 0 gives mask 1.
    EXPECT_EQ(y23.lists[11][30][0], (LocalDayEntry{1, 1, a, b})) << "the whole segment's times";

    const CalendarYearView v24 = BuildLocalYearIndex(src, 2024).View();
    EXPECT_TRUE(v24.day[0][0] && v24.day[0][1]);
    EXPECT_FALSE(v24.day[0][2]);
    EXPECT_TRUE(v24.month[4]) << "kind 6 enables its month";
    EXPECT_FALSE(v24.day[4][9]) << "but marks no day";
    // May counts as the latest month although none of its days is marked.
    EXPECT_EQ(v24.latestMonth, 4);
    // Year 0 is the answer for a year without recordings.
    EXPECT_EQ(BuildLocalYearIndex(src, 2022).year, 0);
}

// The first-year search tries each year once and ends; nothing downloaded says "No data!".
TEST(LocalCalendar, FirstYearSearchEnds) {
    int tried = 0;
    // The comma operator counts the call and still answers false, so no year ever matches.
    EXPECT_EQ(FirstCalendarYearOf(2150, [&](int) { return ++tried, false; }), -1);
    EXPECT_EQ(tried, kCalendarYears);
    // The search runs downwards: 2001, 2000, 2037, 2036 and so on, reaching 2030 at the tenth try.
    EXPECT_EQ(FirstCalendarYearOf(2001, [](int y) { return y == 2030; }), 2030)
        << "the wrap from 2000 to 2037";

    ztest::TempDir dir;
    LocalCalendarHost host;
    host.root = dir.path();
    CLocalSearchDlg w(&host, nullptr, 1, 0, 250);
    ASSERT_TRUE(w.Create(IDD_LOCAL_SEARCH, nullptr));
    w.Menu(LocalMenu::Search)->Click(2);
    EXPECT_NE(w.Page(LocalPage::Calendar), nullptr);
    EXPECT_EQ(host.noData, 1);
    w.DestroyWindow();
}

// By clicks: the calendar opens on the latest year and month with recordings; a marked day hands
// that day's entries on.
TEST(LocalCalendar, DayClickHandsTheDayOn) {
    ztest::TempDir dir;
    const DWORD a = LocalCalendarAt(2024, 2, 3, 8, 0, 0);
    // Channels 0 and 2 share segment 1, so they merge into one entry.
    LocalCalendarWrite(dir.path(), MF_K7000, {{a, 1, 0, 0}, {a + 2, 1, 0, 2}});
    LocalCalendarHost host;
    host.root = dir.path();
    CLocalSearchDlg w(&host, nullptr, 1, 0, 250);
    ASSERT_TRUE(w.Create(IDD_LOCAL_SEARCH, nullptr));
    ztest::ShowAndWait(&w);
    CLocalMenuDlg* menu = w.Menu(LocalMenu::Search);
    ASSERT_NE(menu, nullptr);
    CRect rc;
    menu->m_btn[2].GetClientRect(&rc);
    ztest::MouseClick(&menu->m_btn[2], rc.CenterPoint());
    ztest::Pump(10);
    auto* cal = static_cast<CLocalCalendarDlg*>(w.Page(LocalPage::Calendar));
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->Year(), 2024);
    EXPECT_EQ(cal->Month(), 2);
    // Buttons count from zero too: 2 is 3 March, without recordings, and 3 is 4 March.
    EXPECT_FALSE(cal->DayButton(2).m_bSelectable);
    ASSERT_TRUE(cal->DayButton(3).m_bSelectable);
    cal->DayButton(3).GetClientRect(&rc);
    ztest::MouseClick(&cal->DayButton(3), rc.CenterPoint());
    // The day click closes the calendar page, so cal must not be used from here on.
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Page(LocalPage::Calendar) == nullptr; }));
    ASSERT_EQ(w.DayEntries().size(), 1u);
    // Mask 0x5 is bit 0 for channel 0 plus bit 2 for channel 2.
    EXPECT_EQ(w.DayEntries()[0], (LocalDayEntry{0x5, 0, a, a + 2}));
    EXPECT_EQ(w.DayYear(), 2024);
    w.DestroyWindow();
}
