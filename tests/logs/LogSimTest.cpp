// dvrsim's side of the log: its seeded setting changes carry their values where the detail pages read
// them, the K7000 schedule set its own text, and --log-records adds entries of every kind in turn.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "logs/LogPageRules.h"
#include "records/ModelFamily.h"
#include "sim/SimOptions.h"
#include "sim/SimStore.h"

namespace {

// Builds a store of the family, takes its log answer as raw bytes and runs it through
// LoadLogRecords, so the tests read parsed records and not the store's own entries. The input
// points into the local vector a, which therefore has to live until the load has returned.
std::vector<RemoteLogRecord> LogSimTestTable(int family, int extra) {
    SimStoreConfig c;
    c.family = family;
    c.extraLogEntries = extra;
    const CSimStore store(c);
    const std::vector<std::uint8_t> a = store.LogAnswer(false);
    LogLoadInput in;
    in.connected = true;
    in.answer = a.data();
    in.answerLen = static_cast<int>(a.size());
    return LoadLogRecords(family, in).table;
}

// Kind and item must both match. Each comparison yields 0 or 1, which is added to the count.
int LogSimTestCount(const std::vector<RemoteLogRecord>& t, std::uint32_t kind, int item) {
    int n = 0;
    for (const RemoteLogRecord& r : t) n += GetLogKind(r) == static_cast<int>(kind) && GetLogItem(r) == item;
    return n;
}

}  // namespace

TEST(LogSim, SeededChangesCarryTheirValues) {
    for (const int family : {MF_K7000, MF_P6000, MF_VX3020}) {
        const std::vector<RemoteLogRecord> t = LogSimTestTable(family, 0);
        ASSERT_FALSE(t.empty()) << family;
        bool name = false, set = false;
        for (const RemoteLogRecord& r : t) {
            // The item number is looked at for operation entries only, since other kinds have item
            // numbers of their own.
            if (GetLogKind(r) != kRemoteLogOperation) continue;
            const std::span<const BYTE> data = r.Span(RemoteLogRecord::item_data);
            if (GetLogItem(r) == 13) {
                name = true;
                EXPECT_EQ(r.Get(RemoteLogRecord::channel_le), 3u) << family;
                // The explicit length of 5 compares just the characters of the name, whatever
                // follows them in the field.
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data() + 48), 5), "CAM 3");
                EXPECT_EQ(GetLogColumnTexts(family, r, 0)[2], " Cam03 Name");
            }
            if (GetLogItem(r) == 20) {
                set = true;
                EXPECT_EQ(GetLogColumnTexts(family, r, 0)[3], "weekday set");
            }
        }
        EXPECT_TRUE(name) << family;
        // Comparing the two flags checks both directions: the K7000 must have an item 20 entry and
        // the other two families must have none.
        EXPECT_EQ(set, family == MF_K7000) << family;
    }
}

TEST(LogSim, LogRecordsOptionAddsEntriesOfEveryKind) {
    const std::vector<RemoteLogRecord> base = LogSimTestTable(MF_K7000, 0);
    const std::vector<RemoteLogRecord> more = LogSimTestTable(MF_K7000, 10);
    ASSERT_EQ(more.size(), base.size() + 10);
    // Both counts are taken relative to the seeded log, so new seed entries do not disturb them.
    // Of the ten added entries, two are remote entries with item 0 and two are event entries with
    // item 1.
    EXPECT_EQ(LogSimTestCount(more, kRemoteLogRemote, 0), LogSimTestCount(base, kRemoteLogRemote, 0) + 2);
    EXPECT_EQ(LogSimTestCount(more, kRemoteLogEvent, 1), LogSimTestCount(base, kRemoteLogEvent, 1) + 2);

    SimOptions o;
    std::string error;
    const char* argv[] = {"dvrsim", "--log-records", "64800"};
    ASSERT_TRUE(ParseSimOptions(3, const_cast<char**>(argv), &o, &error)) << error;
    EXPECT_EQ(o.logEntries, 64800);
    const char* bad[] = {"dvrsim", "--log-records", "-1"};
    EXPECT_FALSE(ParseSimOptions(3, const_cast<char**>(bad), &o, &error));
}

TEST(LogSim, RefuseOptionTakesCodeAndResult) {
    SimOptions o;
    std::string error;
    // A repeated option adds to the list in the order given, and neither pair replaces the other.
    const char* argv[] = {"dvrsim", "--refuse", "1234:86", "--refuse", "77:1"};
    ASSERT_TRUE(ParseSimOptions(5, const_cast<char**>(argv), &o, &error)) << error;
    EXPECT_EQ(o.refusals, (std::vector<std::pair<int, int>>{{1234, 86}, {77, 1}}));
    // In turn: no colon, a code that is not a number, an empty result, an empty code, and a code
    // of zero.
    for (const char* bad : {"86", "x:1", "12:", ":3", "0:5"}) {
        const char* args[] = {"dvrsim", "--refuse", bad};
        EXPECT_FALSE(ParseSimOptions(3, const_cast<char**>(args), &o, &error)) << bad;
    }
}

TEST(LogSim, SetupChangeCorpusPerFamily) {
    // Each family's store holds a motion change with differing areas, one with equal areas, and the
    // items of its own decoders.
    struct Case {
        int family;
        // Items that must occur at least once. A family may hold others too, because the check is
        // a lower bound.
        std::vector<int> items;
    };
    const std::vector<Case> cases = {{MF_K7000, {4, 9, 14, 16, 17, 18, 19}},
                                     {MF_P7000, {4, 9, 14, 16, 17}},
                                     {MF_P6000, {4, 9, 14, 16, 17, 18}},
                                     {MF_S7000, {4, 9, 14, 16, 17, 19, 21, 22, 28}},
                                     {MF_TW7000, {9, 17, 19}}};
    for (const Case& c : cases) {
        const std::vector<RemoteLogRecord> t = LogSimTestTable(c.family, 0);
        for (const int item : c.items)
            EXPECT_GE(LogSimTestCount(t, kRemoteLogOperation, item), 1) << c.family << " " << item;
        int differ = 0, equal = 0;
        for (const RemoteLogRecord& r : t) {
            // The areas are 13 bytes each, at 93 and 124. That is 5 bytes into the block at 88 but
            // 4 bytes into the block at 120, so comparing the two blocks at equal offsets would be
            // wrong.
            if (GetLogKind(r) != kRemoteLogOperation || GetLogItem(r) != 17 || r.Data()[88] != 2) continue;
            (std::memcmp(r.Data() + 93, r.Data() + 124, 13) != 0 ? differ : equal)++;
        }
        EXPECT_EQ(differ, 1) << c.family;
        EXPECT_EQ(equal, 1) << c.family;
    }
}
