// cms.log read by the Local Log page: files laid out by hand (8-byte header {wrapped, next index},
// 184-byte records: index 0, size 4, kind 8, sub-kind 12, time 16, site 24, user 152, little-endian),
// unwrapped, wrapped at 10, hostile, and a file the program's own writer made.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/Helpers.h"
#include "app/ProgramLog.h"
#include "logs/LocalLogTable.h"
#include "support/TestSupport.h"

namespace {

// Builds log images in memory, passes them to LoadLogTable and checks which records come back, in
// what order, and the texts LocalLogColumnTexts and LocalLogKindText give for them.
// LocalLogTestFile lays out header and slots through LocalLogTestPut, which stores the low byte
// first and checks no bounds, so the vector must already be large enough. Because slot i carries
// index i, a returned index shows which slot a record came from. The last test swaps the hand-made
// bytes for a file written by CProgramLogs, tying the assumed layout to the real one.
void LocalLogTestPut(std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = BYTE(v >> (8 * k));
}

// The texts default to empty strings rather than null because LocalLogTestFile calls strlen on
// both.
struct LocalLogTestRow {
    std::uint32_t kind, sub, time;
    const char* site = "";
    const char* user = "";
};

// A file of `records` ring slots; slot i holds index i, and the rows given fill the first slots.
std::vector<BYTE> LocalLogTestFile(std::uint32_t wrapped, std::uint32_t next, int records,
                                   const std::vector<LocalLogTestRow>& rows = {}, std::uint32_t size = 184) {
    // The size argument is both the stride and the value in each record's size word, so a test can
    // widen the records consistently: 3 records of 200 bytes make 608 bytes.
    std::vector<BYTE> f(8 + static_cast<std::size_t>(records) * size, 0);
    LocalLogTestPut(f, 0, wrapped);
    LocalLogTestPut(f, 4, next);
    for (int i = 0; i < records; ++i) {
        const std::size_t at = 8 + static_cast<std::size_t>(i) * size;
        LocalLogTestPut(f, at, static_cast<std::uint32_t>(i));
        LocalLogTestPut(f, at + 4, size);
        LocalLogTestPut(f, at + 16, static_cast<std::uint32_t>(1000 + i));
        if (i < static_cast<int>(rows.size())) {
            LocalLogTestPut(f, at + 8, rows[i].kind);
            LocalLogTestPut(f, at + 12, rows[i].sub);
            LocalLogTestPut(f, at + 16, rows[i].time);
            // The terminating zero is not copied; the zero-filled buffer supplies it. That holds
            // while the site stays under 128 bytes (24 to 151) and the user under 32 (152 to 183).
            std::memcpy(f.data() + at + 24, rows[i].site, std::strlen(rows[i].site));
            std::memcpy(f.data() + at + 152, rows[i].user, std::strlen(rows[i].user));
        }
    }
    return f;
}

}  // namespace

TEST(LocalLogTable, UnwrappedFileListsOldestToNewest) {
    const std::vector<BYTE> f =
        LocalLogTestFile(0, 3, 3, {{0x01, 0x01, 0}, {0x02, 0x04, 60, "Site A", "admin"}, {0x08, 0x02, 3600}});
    const std::vector<LocalLogRecord> t = LoadLogTable(f.data(), static_cast<long long>(f.size()));
    ASSERT_EQ(t.size(), 3u);
    struct Case {
        int position;
        const char* want[5];
    } cases[] = {
        {0, {"0001", "1970-01-01 00:00:00", " Program start", "", ""}},
        {1, {"0002", "1970-01-01 00:01:00", " logfail", "admin", "Site A"}},
        {2, {"0003", "1970-01-01 01:00:00", " Save image", "", ""}},
    };
    // Columns are number, time, kind, user, site, so user comes before site although the record
    // stores the site first. The number is position plus one: position 1 prints "0002", and its
    // time 60 prints as one minute past the epoch.
    for (const Case& c : cases) {
        const auto texts = LocalLogColumnTexts(t[c.position], c.position, 0);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(texts[i], c.want[i]) << c.position << " column " << i;
    }
    // Kind and sub-kind bits outside the table.
    const std::vector<BYTE> odd = LocalLogTestFile(0, 2, 2, {{0x10, 0x01, 0}, {0x04, 0x04, 0}});
    const std::vector<LocalLogRecord> o = LoadLogTable(odd.data(), static_cast<long long>(odd.size()));
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(LocalLogKindText(o[0]), "");
    EXPECT_EQ(LocalLogKindText(o[1]), "");
}

TEST(LocalLogTable, WrappedRingStartsAtTheNextIndex) {
    // A full ring whose next write goes to slot 10, so slot 10 is the oldest. The table must run
    // 10 to 2499 and then 0 to 9, which puts index 2499 at 10 + 2489, position 2489.
    const std::vector<BYTE> f = LocalLogTestFile(1, 10, kLocalLogCapacity);
    const std::vector<LocalLogRecord> t = LoadLogTable(f.data(), static_cast<long long>(f.size()));
    ASSERT_EQ(t.size(), 2500u);
    EXPECT_EQ(t.front().Get(LocalLogRecord::index), 10u);  // the oldest
    EXPECT_EQ(t.back().Get(LocalLogRecord::index), 9u);    // the newest, listed first
    EXPECT_EQ(t[2489].Get(LocalLogRecord::index), 2499u);
    EXPECT_EQ(t[2490].Get(LocalLogRecord::index), 0u);
    // The list numbers positions; the printout the ring index.
    EXPECT_EQ(LocalLogColumnTexts(t.back(), 2499, 0)[0], "2500");
    EXPECT_EQ(LocalLogColumnTexts(t.back(), 2499, 0, true)[0], "0009");
}

TEST(LocalLogTable, HostileFilesGiveWhatIsValid) {
    struct Case {
        const char* name;
        std::vector<BYTE> file;
        std::size_t want;
        std::uint32_t firstIndex;
    } cases[] = {
        {"empty", {}, 0, 0},
        {"header only", std::vector<BYTE>(8, 0xFF), 0, 0},
        {"size 0",
         [] {
             std::vector<BYTE> f = LocalLogTestFile(0, 3, 3);
             // Offset 12 is the size word of the first record: 8 header bytes plus 4. A zero
             // stride would never advance, so nothing is read even though three records follow.
             LocalLogTestPut(f, 12, 0);
             return f;
         }(),
         0, 0},
        {"truncated record",
         [] {
             std::vector<BYTE> f = LocalLogTestFile(0, 2, 2);
             f.resize(f.size() - 1);
             return f;
         }(),
         1, 0},
        {"next index past the ring", LocalLogTestFile(1, 5000, kLocalLogCapacity), 2500, 0},
        {"wrapped but short", LocalLogTestFile(1, 10, 20), 20, 0},
        {"size 200: stride 200, 184 kept", LocalLogTestFile(0, 3, 3, {}, 200), 3, 0},
        {"more than the ring", LocalLogTestFile(0, 0, kLocalLogCapacity + 40), 2500, 0},
    };
    for (const Case& c : cases) {
        const std::vector<LocalLogRecord> t =
            LoadLogTable(c.file.data(), static_cast<long long>(c.file.size()));
        ASSERT_EQ(t.size(), c.want) << c.name;
        if (!t.empty()) {
            EXPECT_EQ(t[0].Get(LocalLogRecord::index), c.firstIndex) << c.name;
            // The last index is want - 1 only if the records stay in file order, so this also
            // proves that the bad next index and the short wrapped file are not rotated, and that
            // the 40 records beyond the ring are cut from the end.
            EXPECT_EQ(t.back().Get(LocalLogRecord::index), static_cast<std::uint32_t>(c.want - 1)) << c.name;
        }
    }
    EXPECT_TRUE(LoadLogTable(nullptr, 1000).empty());
    // A huge size word reads no record.
    std::vector<BYTE> huge = LocalLogTestFile(0, 1, 1);
    LocalLogTestPut(huge, 12, 0xFFFFFFFFu);
    EXPECT_TRUE(LoadLogTable(huge.data(), static_cast<long long>(huge.size())).empty());
}

TEST(LocalLogTable, ReadsWhatTheProgramWrote) {
    ztest::TempDir dir;
    const CString root(dir.path().string().c_str());
    CLocalClock clock;
    CProgramLogs logs(root, clock);
    logs.WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramStart, 0, nullptr, nullptr);
    // The writer takes the user before the site, matching the column order checked below.
    logs.WriteProgramLog(kProgramLogRecordSize, 2, 1, 0, "admin", "Front door");
    logs.WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramEnd, 0, nullptr, nullptr);
    std::ifstream in(logs.LogFolder() / "cms.log", std::ios::binary);
    ASSERT_TRUE(in.good());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<BYTE> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<LocalLogRecord> t = LoadLogTable(f.data(), static_cast<long long>(f.size()));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(LocalLogKindText(t[0]), " Program start");
    const auto mid = LocalLogColumnTexts(t[1], 1, 0);
    EXPECT_EQ(mid[2], " login");
    EXPECT_EQ(mid[3], "admin");
    EXPECT_EQ(mid[4], "Front door");
    EXPECT_EQ(LocalLogKindText(t[2]), " Program end");
}
