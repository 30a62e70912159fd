/*
 * Checks two logs byte by byte: a ring of 2500 fixed-size records behind a small header in
 * cms.log, and a plain run of connection events in event.log. Header and Record build the bytes a
 * file should hold, and the tests compare them with what the window's app object left on disk.
 * LogFixture pins the clock, time zone and save folder so that the bytes are predictable. Ring
 * records carry local time, events carry UTC. The last test goes through a window's own start-up
 * and shut-down instead of the fixture.
 */
#include <gtest/gtest.h>
#include <thread>

#include "AppTestUtil.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "platform/sys/Clock.h"

using apptest::Le32;
using apptest::ReadFile;
using apptest::Text;

namespace {

constexpr time_t kNow = 1262304000;  // 2010-01-01 00:00:00 UTC

// A main window with its save root in a temp folder, a fixed clock and UTC+9.
struct LogFixture {
    // Members are built in this order and destroyed in reverse: zone and manual clock are in place
    // before the window exists, and the folder is removed only after the window is gone.
    ztest::TempDir dir;
    // In POSIX zone strings the sign counts west of Greenwich, so -9 means nine hours ahead of
    // UTC.
    apptest::ScopedTz tz{"JST-9"};
    CClockOverride clock{ClockMode::Manual};
    CCmsDlg dlg;
    LogFixture() {
        CClock::SetWallMs(kNow * 1000LL);
        dlg.App().Prefs().m_strSaveRoot = (dir.path() / "save").string().c_str();
        dlg.App().Clock().InitUtcOffset();
    }
    std::filesystem::path Cms() const { return dir.path() / "save" / "Log" / "cms.log"; }
    std::filesystem::path Events() const { return dir.path() / "save" / "Log" / "event.log"; }
};

// The two words before the ring: whether it has wrapped, and the index the next record takes.
// Header(0, 3) means three records with index 3 next; Header(1, 0) means a full ring whose index 0
// is overwritten next.
std::string Header(unsigned wrapped, unsigned next) {
    std::string h;
    Le32(h, wrapped);
    Le32(h, next);
    return h;
}

// One ring record: six 4-byte words, then 128 bytes of site and 32 of user, 24 + 128 + 32 = 184.
// Site comes before user here, while WriteProgramLog takes user first.
std::string Record(unsigned index, unsigned kind, unsigned sub, unsigned time, const std::string& site,
                   const std::string& user) {
    std::string r;
    Le32(r, index);
    Le32(r, 184);
    Le32(r, kind);
    Le32(r, sub);
    Le32(r, time);
    Le32(r, 0);
    Text(r, site, 128);
    Text(r, user, 32);
    return r;
}

}  // namespace

TEST(ProgramLog, FirstRecordOfAnEmptyRing) {
    LogFixture f;
    f.dlg.App().WriteProgramLog(184, 2, 1, 0, "admin", "10.0.0.5:80");
    const unsigned local = kNow + 9 * 3600;
    EXPECT_EQ(ReadFile(f.Cms()), Header(0, 1) + Record(0, 2, 1, local, "10.0.0.5:80", "admin"));

    // Long texts are cut to their fields; nothing else of the caller follows them.
    const std::string user40(40, 'u'), site200(200, 's');
    // 40 and 200 characters come back as 31 and 127, one less than each field, so the last byte
    // stays zero.
    f.dlg.App().WriteProgramLog(184, 8, 2, 0, user40.c_str(), site200.c_str());
    // Null texts are stored as empty fields.
    f.dlg.App().WriteProgramLog(184, 1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(ReadFile(f.Cms()), Header(0, 3) + Record(0, 2, 1, local, "10.0.0.5:80", "admin") +
                                     Record(1, 8, 2, local, std::string(127, 's'), std::string(31, 'u')) +
                                     Record(2, 1, 1, local, "", ""));
}

TEST(ProgramLog, WrapsAfterIndex2499) {
    LogFixture f;
    std::filesystem::create_directories(f.Cms().parent_path());
    // Filler for indices 0 to 2498, so the next write takes 2499, the last place. The file then
    // reaches its full size, 8 + 2500 * 184 = 460008, and the header turns to wrapped with index 0
    // next.
    const std::string body(2499 * 184, '\x5a');
    apptest::WriteFile(f.Cms(), Header(0, 2499) + body);
    f.dlg.App().WriteProgramLog(184, 1, 2, 0, nullptr, nullptr);
    const unsigned local = kNow + 9 * 3600;
    std::string want = Header(1, 0) + body + Record(2499, 1, 2, local, "", "");
    ASSERT_EQ(want.size(), 460008u);
    EXPECT_EQ(ReadFile(f.Cms()), want);

    f.dlg.App().WriteProgramLog(184, 4, 1, 0, nullptr, nullptr);  // overwrites the oldest, index 0
    // Past the wrap only the header and the 184 bytes of index 0 change; the file does not grow.
    want.replace(0, 8, Header(1, 1));
    want.replace(8, 184, Record(0, 4, 1, local, "", ""));
    EXPECT_EQ(ReadFile(f.Cms()), want);
}

TEST(ProgramLog, DamagedHeaderOrSizeStartsAFreshRing) {
    const unsigned local = kNow + 9 * 3600;
    // Its time of 1 and its texts tell this old record from the one the test writes, so the result
    // shows whether it was kept or dropped.
    const std::string rec = Record(0, 2, 2, 1, "x", "y");
    // Each case gives the file found on disk and the whole file expected after one write.
    // Header(0, 10) needs 10 * 184 bytes after it and a wrapped header needs all 2500 records, but
    // only one is there, so the old record is dropped too. In the last case the header is sound
    // and its one counted record stays.
    struct {
        const char* what;
        std::string bytes;
        std::string want;
    } const cases[] = {
        {"index past the ring", Header(0, 5000) + rec, Header(0, 1) + Record(0, 1, 1, local, "", "")},
        {"wrapped flag not 0 or 1", Header(7, 0) + rec, Header(0, 1) + Record(0, 1, 1, local, "", "")},
        {"header promises more than the file holds", Header(0, 10) + rec,
         Header(0, 1) + Record(0, 1, 1, local, "", "")},
        {"wrapped but short", Header(1, 3) + rec, Header(0, 1) + Record(0, 1, 1, local, "", "")},
        {"shorter than a header", std::string("\1\0\0", 3), Header(0, 1) + Record(0, 1, 1, local, "", "")},
        // A write that stopped before its header: the next one takes the same place.
        {"record past the header's index", Header(0, 1) + rec + rec,
         Header(0, 2) + rec + Record(1, 1, 1, local, "", "")},
    };
    for (const auto& c : cases) {
        LogFixture f;
        std::filesystem::create_directories(f.Cms().parent_path());
        apptest::WriteFile(f.Cms(), c.bytes);
        f.dlg.App().WriteProgramLog(184, 1, 1, 0, nullptr, nullptr);
        EXPECT_EQ(ReadFile(f.Cms()), c.want) << c.what;
    }
}

TEST(ProgramLog, ConnectionEventsOfThisRunOnly) {
    LogFixture f;
    std::filesystem::create_directories(f.Events().parent_path());
    // An event takes 4 + 128 + 32 + 256 + 32 = 452 bytes, so this is one whole old event, which
    // opening the log discards.
    apptest::WriteFile(f.Events(), std::string(452, 'o'));  // last run's events
    ASSERT_TRUE(f.dlg.App().Logs().OpenEventLog());
    EXPECT_EQ(ReadFile(f.Events()), "");

    f.dlg.App().WriteConnectionEvent("10.0.0.5:80", "Connected", "", "admin", 0);
    EXPECT_FALSE(f.dlg.App().Logs().m_bConnLogBlink);
    const std::string detail300(300, 'd');
    // The last argument of 1 raises the blink flag that 0 left down. The 300-character detail is
    // cut to 255 and the null user becomes empty.
    f.dlg.App().WriteConnectionEvent("10.0.0.6:80", "Disconnected", detail300.c_str(), nullptr, 1);
    EXPECT_TRUE(f.dlg.App().Logs().m_bConnLogBlink);

    std::string want;
    Le32(want, kNow);  // UTC, without the offset
    Text(want, "10.0.0.5:80", 128);
    Text(want, "Connected", 32);
    Text(want, "", 256);
    Text(want, "admin", 32);
    Le32(want, kNow);
    Text(want, "10.0.0.6:80", 128);
    Text(want, "Disconnected", 32);
    Text(want, std::string(255, 'd'), 256);
    Text(want, "", 32);
    EXPECT_EQ(ReadFile(f.Events()), want);

    std::vector<ConnEventRecord> events;
    ASSERT_TRUE(f.dlg.App().Logs().ReadConnectionEvents(events));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_STREQ(events[1].state, "Disconnected");

    f.dlg.App().Logs().CloseEventLog();
    f.dlg.App().WriteConnectionEvent("10.0.0.7:80", "Connected", "", "", 1);  // no log: nothing written
    EXPECT_EQ(ReadFile(f.Events()), want);
}

TEST(ProgramLog, ConcurrentWritersLoseNoRecord) {
    LogFixture f;
    ASSERT_TRUE(f.dlg.App().Logs().OpenEventLog());
    constexpr int kThreads = 6, kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&f, t] {
            const std::string site = "site" + std::to_string(t);
            for (int i = 0; i < kEach; ++i) {
                // User and detail carry the thread's own counter and site its number, so the
                // checks below can tell who wrote each record and in what order.
                f.dlg.App().WriteProgramLog(184, 2, 1, 0, std::to_string(i).c_str(), site.c_str());
                f.dlg.App().WriteConnectionEvent(site.c_str(), "Connected", std::to_string(i).c_str(), "", 0);
            }
        });
    }
    for (auto& th : threads) th.join();

    const std::string cms = ReadFile(f.Cms());
    // 6 * 50 = 300 records stay far below 2500, so the ring never wraps and a record's index
    // equals its place in the file.
    ASSERT_EQ(cms.size(), 8u + kThreads * kEach * 184);
    EXPECT_EQ(cms.substr(0, 8), Header(0, kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (int i = 0; i < kThreads * kEach; ++i) {
        const ProgramLogRecord r =
            DecodeProgramLogRecord(reinterpret_cast<const BYTE*>(cms.data()) + 8 + i * 184);
        ASSERT_EQ(r.index, static_cast<DWORD>(i));
        // Skips the four letters of "site" to reach the thread number.
        const int t = std::atoi(r.site + 4);
        EXPECT_EQ(std::atoi(r.user), next[t]++) << "thread " << t;  // each thread's records in its order
    }
    std::vector<ConnEventRecord> events;
    ASSERT_TRUE(f.dlg.App().Logs().ReadConnectionEvents(events));
    ASSERT_EQ(events.size(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> seen(kThreads, 0);
    for (const auto& e : events) EXPECT_EQ(std::atoi(e.detail), seen[std::atoi(e.site + 4)]++);
}

TEST(ProgramLog, TextOfAnEntry) {
    struct {
        DWORD kind, sub;
        // An id of 0 means the entry has no text. Kind 3 with sub 6 combines bits 1 and 2 with
        // bits 2 and 4, and gets the id of 1/2, the lowest bit of each.
        UINT id;
    } const cases[] = {{1, 1, 5360}, {1, 2, 5361}, {2, 1, 5362}, {2, 2, 5363}, {2, 4, 5364},
                       {4, 1, 5365}, {4, 2, 5366}, {8, 1, 5004}, {8, 2, 5368}, {3, 6, 5361},
                       {16, 1, 0},   {2, 8, 0},    {0, 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(ProgramLogTextId(c.kind, c.sub), c.id) << c.kind << "/" << c.sub;
}

TEST(ProgramLog, FirstStartAndEndOfTheProgram) {
    ztest::TempDir dir;
    RegSetStoreFolder((dir.path() / "config").string());
    apptest::ScopedTz tz("JST-9");
    const std::string home = ztest::TestHome().string();
    setenv("HOME", dir.path().c_str(), 1);  // the default save root lands in the temp folder
    {
        CClockOverride clock(ClockMode::Manual);
        CClock::SetWallMs(kNow * 1000LL);
        CCmsDlg dlg;
        ASSERT_TRUE(
            dlg.Create(103));  // the window's start-up; no CMS.bin beside the tests: built-in branding
        EXPECT_EQ(std::string(dlg.App().Prefs().m_strSaveRoot), (dir.path() / "Zelkom").string());
        const auto log = dir.path() / "Zelkom" / "Log";
        EXPECT_EQ(ReadFile(log / "cms.log"), Header(0, 1) + Record(0, 1, 1, kNow + 9 * 3600, "", ""));
        EXPECT_TRUE(std::filesystem::exists(log / "event.log"));
        dlg.App().WriteConnectionEvent("h:1", "Connected", "", "", 0);
        dlg.DestroyWindow();  // the window's shut-down
        EXPECT_EQ(ReadFile(log / "cms.log").size(), 8u + 2 * 184);
        // Skips the header, the first record and the second's index and size words, landing on its
        // kind and sub: 1 and 2, the entry written at shut-down, against 1 and 1 at start.
        EXPECT_EQ(ReadFile(log / "cms.log").substr(8 + 184 + 8, 8), std::string("\1\0\0\0\2\0\0\0", 8));
        // Exactly one event: start-up and shut-down add none of their own.
        EXPECT_EQ(ReadFile(log / "event.log").size(), 452u);
    }
    // The window and the manual clock have ended with the block above, so the shut-down entry
    // still went to the temp folder.
    setenv("HOME", home.c_str(), 1);
    RegSetStoreFolder((dir.path() / "unused").string());
}
