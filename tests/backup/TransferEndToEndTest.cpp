// The older generation's download end to end: the main window makes the K6000 writer for a
// connection to the simulated recorder, and the pair it leaves holds what the recorder sent.
#include <gtest/gtest.h>

#include <numeric>

#include "support/TestSupport.h"
#include "backup/WriterTestSupport.h"
#include "backup/TransferWriter_K6000.h"
#include "platform/base/ByteOrder.h"
#include "protocol/ConnTestUtil.h"

using namespace conntest;
namespace fs = std::filesystem;

// Runs a whole download against the simulated recorder: log in, start, wait until every unit is
// sent, stop, then wait for the writer to be gone. Only then are the files read and compared with
// the units the recorder kept.
TEST(TransferEndToEnd, OlderDownloadLeavesAPairOfWhatTheRecorderSent) {
    SimConfig cfg = AdminRecorder(MF_K7000, 0);
    cfg.channels = 4;
    CSimRecorder rec(cfg);
    SimStoreConfig sc;
    sc.family = MF_K7000;
    sc.channels = 4;
    rec.SetStore(sc);
    SimBackupConfig bc;
    // The recorder sends exactly 12 units, which is the count the wait before the stop relies on.
    bc.units = 12;
    bc.fragment = 1500;
    rec.Backup().SetConfig(bc);
    const int port = rec.Listen();
    MainFixture f;
    int slot = -1;
    ASSERT_EQ(f.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "s"),
                                                    nullptr, &slot),
              ConnectResult::Started);
    CDvrConnection* c = f.dlg.App().SlotConnection(slot);
    ASSERT_TRUE(c);
    // The transfer is started only once the login has reached state 2.
    ASSERT_TRUE(ztest::WaitUntil([&] { return c->m_nLoginState == 2; }));

    // 0x000F has one bit set for each of the four channels configured above.
    c->StartTransfer(0x000F, 1000, 5000);
    ASSERT_TRUE(c->m_pTransferWriter.load());
    ASSERT_TRUE(ztest::WaitUntil([&] { return rec.Backup().SentUnits().size() == 12; }, 20000));
    c->StopTransfer();  // the writer ends on the recorder's answer
    // The writer pointer going null marks the end of writing; reading the files earlier could find
    // them half written.
    ASSERT_TRUE(ztest::WaitUntil([&] { return !c->m_pTransferWriter.load(); }, 20000));
    ASSERT_TRUE(ztest::WaitUntil([&] { return f.poster.Count(WM_TRANSFER_END) >= 1; }));
    EXPECT_EQ(f.poster.Count(WM_TRANSFER_START), 1);

    const fs::path folder = f.dir.path() / "Download" / "K6000";
    std::vector<fs::path> data;
    // The index carries the extension .idx and the data file has none, so this keeps just the data
    // file.
    for (const auto& e : fs::directory_iterator(folder))
        if (!e.path().has_extension()) data.push_back(e.path());
    ASSERT_EQ(data.size(), 1u);
    backuptest::Bytes want;
    const auto sent = rec.Backup().SentUnits();
    for (const auto& u : sent) {
        // Guards the begin() + 8 below, which would run past the end of a shorter unit.
        ASSERT_GE(u.size(), 8u);
        // The first 8 bytes of a unit are its time and other leading fields; they are left out of
        // the data file, which holds the recorded bytes alone.
        want.insert(want.end(), u.begin() + 8, u.end());
    }
    EXPECT_EQ(backuptest::ReadAll(data[0]), want);
    fs::path idxPath = data[0];
    idxPath += ".idx";
    const backuptest::Bytes idx = backuptest::ReadAll(idxPath);
    const int head = k6000::HeaderSize(c->m_nSubType);
    // One header followed by one entry per unit: all 12 units are expected in a single block.
    ASSERT_EQ(idx.size(), static_cast<std::size_t>(head) + sent.size() * k6000::kEntrySize);
    // Running offset of each unit in the data file. The first entry must say 0, the second the
    // first unit's size less 8, and so on.
    DWORD at = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const BYTE* e = idx.data() + head + i * k6000::kEntrySize;
        EXPECT_EQ(bo::ReadBE32(e), k6000::kEntryMarker) << i;
        EXPECT_EQ(bo::ReadBE32(e + 8), at) << i;
        // The entry's time, at offset 16, must equal the unit's first four bytes, both read
        // big-endian.
        EXPECT_EQ(bo::ReadBE32(e + 16), bo::ReadBE32(sent[i].data())) << i;
        at += static_cast<DWORD>(sent[i].size() - 8);
    }
}
