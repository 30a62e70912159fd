// Saved screen positions: both files byte for byte, the five-per-site rule, and hostile records.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "live/ScreenPositions.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

ScreenPosInfo Info(const char* key, const char* name, int mode, int page) {
    ScreenPosInfo i;
    std::snprintf(i.szKey, sizeof i.szKey, "%s", key);
    std::snprintf(i.szName, sizeof i.szName, "%s", name);
    i.nMode = mode;
    i.nPage = page;
    for (int p = 0; p < 16; ++p) i.map[p] = static_cast<signed char>(p);
    return i;
}

// The header both files start with: magic 0x20120417 little-endian, then 0.
const Bytes kHeader = {0x17, 0x04, 0x12, 0x20, 0, 0, 0, 0};

TEST(ScreenPositions, BothFilesHoldTheRecordsAsLaidOut) {
    ztest::TempDir dir;
    const CScreenPositions pos(dir.path() / "Log");
    ScreenPosInfo a = Info("10.0.0.7:9000", "Hall", 6, 1);
    std::swap(a.map[3], a.map[7]);
    ASSERT_TRUE(pos.Save(a, 0x5F5E1234));
    ScreenPosInfo b = Info("host:1", "", 14, 0);
    ASSERT_TRUE(pos.Save(b, 0x01020304));

    Bytes index = kHeader;
    index.insert(index.end(), {1, 1});
    EXPECT_EQ(ReadAll(pos.IndexPath()), index);

    // Record of slot 1 at 8 + 812: key, name, mode, page, map, time, reserved, slot.
    Bytes rec(812, 0);
    const char key[] = "host:1";
    std::copy(key, key + 6, rec.begin());
    rec[520] = 14;  // mode
    for (int p = 0; p < 16; ++p) rec[528 + p] = static_cast<unsigned char>(p);
    rec[544] = 0x04, rec[545] = 0x03, rec[546] = 0x02, rec[547] = 0x01;  // time
    rec[808] = 1;                                                        // slot
    const Bytes data = ReadAll(pos.DataPath());
    ASSERT_EQ(data.size(), 8u + 2 * 812);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), kHeader);
    EXPECT_EQ(Bytes(data.begin() + 8 + 812, data.end()), rec);
    // The first record's own fields: name at 260, mode 6, page 1, the swapped map, its time, slot 0.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[8 + 260])), "Hall");
    EXPECT_EQ(data[8 + 520], 6);
    EXPECT_EQ(data[8 + 524], 1);
    EXPECT_EQ(data[8 + 528 + 3], 7);
    EXPECT_EQ(data[8 + 528 + 7], 3);
    EXPECT_EQ(Bytes(data.begin() + 8 + 544, data.begin() + 8 + 548), (Bytes{0x34, 0x12, 0x5E, 0x5F}));
    EXPECT_EQ(Bytes(data.begin() + 8 + 808, data.begin() + 8 + 812), (Bytes{0, 0, 0, 0}));

    // Found again whatever the key's case; the record read back as written.
    ScreenPosInfo got[5];
    ASSERT_EQ(pos.Read("10.0.0.7:9000", got), 1);
    ASSERT_EQ(pos.Read("HOST:1", got), 1);
    EXPECT_EQ(got[0].nMode, 14);
    EXPECT_EQ(got[0].nSlot, 1);
    EXPECT_EQ(got[0].dwTime, 0x01020304u);
}

TEST(ScreenPositions, ASixthSaveReplacesTheOldestInPlaceAndDeleteFreesTheSlot) {
    ztest::TempDir dir;
    const CScreenPositions pos(dir.path() / "Log");
    ScreenPosInfo other = Info("other:1", "o", 1, 0);
    ASSERT_TRUE(pos.Save(other, 100));
    // Times past 2038: the oldest is still found by the full unsigned comparison.
    const DWORD times[5] = {0x90000005, 0x90000001, 0x90000009, 0x90000003, 0x90000007};
    for (DWORD t : times) {
        ScreenPosInfo i = Info("site:1", "n", 1, 0);
        ASSERT_TRUE(pos.Save(i, t));
    }
    ScreenPosInfo sixth = Info("Site:1", "six", 5, 1);
    ASSERT_TRUE(pos.Save(sixth, 0x9000000A));
    EXPECT_EQ(sixth.nSlot, 2);  // where the 0x90000001 record was
    EXPECT_EQ(ReadAll(pos.IndexPath()).size(), 8u + 6);
    ScreenPosInfo got[5];
    ASSERT_EQ(pos.Read("site:1", got), 5);
    EXPECT_STREQ(got[1].szName, "six");
    ASSERT_EQ(pos.Read("other:1", got), 1);  // the other site's record untouched

    SortScreenPosNewestFirst(got, 1);
    ASSERT_TRUE(pos.Delete(got[0]));
    EXPECT_EQ(pos.Read("other:1", got), 0);
    ScreenPosInfo again = Info("new:1", "n", 0, 0);
    ASSERT_TRUE(pos.Save(again, 1));
    EXPECT_EQ(again.nSlot, 0);  // the freed slot is reused
}

TEST(ScreenPositions, HostileFilesAreReadSafely) {
    ztest::TempDir dir;
    const CScreenPositions pos(dir.path() / "Log");
    ScreenPosInfo got[5];
    EXPECT_EQ(pos.Read("a:1", got), 0);  // no files

    std::filesystem::create_directories(dir.path() / "Log");
    auto record = [](int mode, int page, int slotField, bool keyTerminated, bool mapOk) {
        Bytes r(812, 0);
        r[0] = 'a', r[1] = ':', r[2] = '1';
        if (!keyTerminated) std::fill(r.begin(), r.begin() + 260, 'k');
        r[520] = static_cast<unsigned char>(mode);
        r[524] = static_cast<unsigned char>(page);
        for (int p = 0; p < 16; ++p) r[528 + p] = static_cast<unsigned char>(mapOk ? 15 - p : p % 8);
        r[544] = 9;
        r[808] = static_cast<unsigned char>(slotField);
        return r;
    };
    Bytes data = kHeader;
    const Bytes recs[] = {
        record(4, 0, 0, true, true),   // a mode no command selects
        record(1, 0, 0, true, false),  // map no permutation
        record(1, 0, 0, false, true),  // unterminated key
        record(13, 1, 0, true, true),  // good, but claims slot 0
    };
    for (const Bytes& r : recs) data.insert(data.end(), r.begin(), r.end());
    data.resize(data.size() + 100);  // a short record at the end
    WriteAll(pos.DataPath(), data);
    Bytes index = kHeader;
    index.insert(index.end(), {1, 1, 1, 1, 7, 1});
    WriteAll(pos.IndexPath(), index);

    ASSERT_EQ(pos.Read("a:1", got), 1);
    EXPECT_EQ(got[0].nMode, 13);
    EXPECT_EQ(got[0].nSlot, 3);  // where it was read, not the slot it names
    EXPECT_EQ(got[0].map[0], 15);
    // A rewrite goes where the record was read.
    ASSERT_TRUE(pos.Write(got[0], true, 77));
    const Bytes after = ReadAll(pos.DataPath());
    EXPECT_EQ(Bytes(after.begin() + 8, after.begin() + 8 + 812), recs[0]);
    EXPECT_EQ(after[8 + 3 * 812 + 544], 77);
    // A new record does not take the slot a damaged index byte (7) marks.
    ScreenPosInfo fresh = Info("b:1", "", 1, 0);
    ASSERT_TRUE(pos.Save(fresh, 5));
    EXPECT_EQ(fresh.nSlot, 6);

    // A wrong magic yields nothing; saving then still appends.
    Bytes bad = ReadAll(pos.IndexPath());
    bad[0] = 0;
    WriteAll(pos.IndexPath(), bad);
    EXPECT_EQ(pos.Read("a:1", got), 0);
    ScreenPosInfo more = Info("c:1", "", 1, 0);
    ASSERT_TRUE(pos.Save(more, 6));
    EXPECT_EQ(more.nSlot, 7);
}

}  // namespace
