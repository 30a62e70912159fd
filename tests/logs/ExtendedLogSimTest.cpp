// dvrsim's extended log and status answers: --extended-log announces the log at login and its seeded
// corpus holds a "new log detail" change of every decoded sub-code and archive jobs with ranges, all
// readable by the detail rows; --status-short sends 16 bytes; model types 5 and 7 add extra disks.
#include <gtest/gtest.h>

#include <set>

#include "logs/ExtendedLog.h"
#include "logs/InfoRows.h"
#include "playback/RemotePanelDlg.h"
#include "records/ModelFamily.h"
#include "sim/SimOptions.h"
#include "sim/SimStore.h"

TEST(ExtendedLogSim, CorpusHoldsEveryDecodedChangeAndArchiveJobs) {
    SimStoreConfig c;
    c.family = MF_N2150;
    c.extendedLog = true;
    const std::vector<std::uint8_t> a = CSimStore(c).LogAnswer(true);
    ASSERT_EQ(a.size() % 608, 0u);
    const auto table = ParseExtendedLogRecords(a.data(), static_cast<int>(a.size()));
    std::set<DWORD> subs;
    int archives = 0;
    for (const auto& r : table) {
        if (!ExLogIsNewDetail(r)) continue;
        const ExLogDetail d = ExLogDetailRows(r, 1, 0);
        if (ExLogType(r) == 2) {
            subs.insert(ExLogSubCode(r));
            EXPECT_GE(d.rows.size(), 6u) << ExLogSubCode(r);
            EXPECT_EQ(d.region, ExLogSubCode(r) == 19);
        } else if (ExLogType(r) == 4 && ExLogSubCode(r) == 2) {
            ++archives;
            EXPECT_GE(d.rows.size(), 11u);
            EXPECT_TRUE(ExLogListRow(r, 5, 0, 1, 0, nullptr));
        }
    }
    EXPECT_EQ(subs.size(), 12u);
    EXPECT_EQ(*subs.begin(), 12u);
    EXPECT_EQ(*subs.rbegin(), 23u);
    EXPECT_EQ(archives, 2);

    // Without the option the family-6 store seeds no such records.
    c.extendedLog = false;
    const std::vector<std::uint8_t> plain = CSimStore(c).LogAnswer(true);
    EXPECT_LT(plain.size(), a.size());
}

TEST(ExtendedLogSim, OptionsAndStatusAnswers) {
    SimOptions o;
    std::string error;
    const char* argv[] = {"dvrsim", "--family", "6", "--extended-log", "--status-short", "--func1", "1"};
    ASSERT_TRUE(ParseSimOptions(7, const_cast<char**>(argv), &o, &error)) << error;
    EXPECT_TRUE(o.extendedLog);
    EXPECT_TRUE(o.statusShort);
    EXPECT_EQ(o.login.func1, 0x11);

    for (const int product : {11, 12}) {
        SimStoreConfig c;
        c.family = FamilyFromProductNumber(product);
        c.channels = 4;
        const std::vector<std::uint8_t> s = CSimStore(c).StatusAnswer(c.now, true);
        ASSERT_EQ(s.size(), 56u);
        const auto rows = StatusInfoRows(s.data(), static_cast<int>(s.size()), product == 11 ? 5 : 7, 4);
        int disks = 0;
        for (const InfoRow& r : rows) disks += r[1] == "Temperature";
        EXPECT_EQ(disks, 6) << product;
    }
    SimStoreConfig c;
    EXPECT_EQ(CSimStore(c).StatusAnswer(c.now, false).size(), 16u);
}
