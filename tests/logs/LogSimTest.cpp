// dvrsim's side of the log: its seeded setting changes carry their values where the detail pages read
// them, the K7000 schedule set its own text, and --log-records adds entries of every kind in turn.
#include <gtest/gtest.h>

#include "logs/LogPageRules.h"
#include "records/ModelFamily.h"
#include "sim/SimOptions.h"
#include "sim/SimStore.h"

namespace {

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
            if (GetLogKind(r) != kRemoteLogOperation) continue;
            const std::span<const BYTE> data = r.Span(RemoteLogRecord::item_data);
            if (GetLogItem(r) == 13) {
                name = true;
                EXPECT_EQ(r.Get(RemoteLogRecord::channel_le), 3u) << family;
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data() + 48), 5), "CAM 3");
                EXPECT_EQ(GetLogColumnTexts(family, r, 0)[2], " Cam03 Name");
            }
            if (GetLogItem(r) == 20) {
                set = true;
                EXPECT_EQ(GetLogColumnTexts(family, r, 0)[3], "weekday set");
            }
        }
        EXPECT_TRUE(name) << family;
        EXPECT_EQ(set, family == MF_K7000) << family;
    }
}

TEST(LogSim, LogRecordsOptionAddsEntriesOfEveryKind) {
    const std::vector<RemoteLogRecord> base = LogSimTestTable(MF_K7000, 0);
    const std::vector<RemoteLogRecord> more = LogSimTestTable(MF_K7000, 10);
    ASSERT_EQ(more.size(), base.size() + 10);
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
