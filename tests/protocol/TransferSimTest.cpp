// Backups end to end against a simulated recorder, both generations: the bytes that reach the writer
// equal the recorder's units; restart, done, fail and stop; one transfer at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "records/CommandCodes.h"
#include "protocol/ConnTestUtil.h"
#include "records/StreamHeaders.h"
#include "protocol/Transport.h"
#include "records/Search.h"

using namespace conntest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs whole backups over a loopback connection and compares the units the simulated recorder says
// it sent with the items its client handed to the writer. A Session starts the recorder, connects
// and waits for the login. The test then supplies a writer and asks for data (newer), or calls
// StartTransfer, which makes the writer through a hook (older). Items arrive while the test waits,
// so it polls the log and the posted messages before it compares anything.
struct WriterLog {
    std::mutex m;
    std::vector<Bytes> items;
    std::vector<DWORD> parts;
    // Atomic, so that a test can poll it without taking the lock.
    std::atomic<int> deleted{0};
    // Takes the lock itself, so it must not be called while m is held: the mutex is not recursive.
    std::size_t Count() {
        std::lock_guard<std::mutex> g(m);
        return items.size();
    }
};

// Stores an item as soon as it is queued. Its queue is therefore reported as empty, and the stop
// calls have nothing to do.
class RecordingWriter : public IBackupWriter {
public:
    explicit RecordingWriter(WriterLog& l) : log(l) {}
    ~RecordingWriter() override { ++log.deleted; }
    void Queue(Bytes item) override {
        std::lock_guard<std::mutex> g(log.m);
        log.items.push_back(std::move(item));
    }
    int QueueCount() const override { return 0; }
    int QueueLength() const override { return 0; }
    void SetStop() override {}
    DWORD ThreadId() const override { return 0; }
    void DestroyWindow() override {}
    void SetNextPart(DWORD p) override {
        std::lock_guard<std::mutex> g(log.m);
        log.parts.push_back(p);
    }
    WriterLog& log;
};

// A recorder and a logged-in client. If the connect or the login fails, ok stays false and c may
// be null, so a test has to check ok before it uses c.
struct Session {
    Session(int family, int generation, SimBackupConfig bc) : rec(Config(family, generation)) {
        SimStoreConfig sc;
        sc.family = family;
        sc.channels = 4;
        // The store and the backup settings are in place before Listen, so no client can meet a
        // half-configured recorder.
        rec.SetStore(sc);
        rec.Backup().SetConfig(bc);
        port = rec.Listen();
        ok = f.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "s"),
                                                   nullptr, &slot) == ConnectResult::Started;
        c = ok ? f.dlg.App().SlotConnection(slot) : nullptr;
        // Started means only that the connect is under way; requests have to wait for login state
        // 2.
        ok = c && WaitUntil([&] { return c->m_nLoginState == 2; });
    }
    // Static because it runs in the initialiser list, before the other members exist.
    static SimConfig Config(int family, int generation) {
        SimConfig s = AdminRecorder(family, generation);
        s.channels = 4;
        return s;
    }
    // Writes the request straight to the connection's socket, so the writer must have been set
    // beforehand to receive the answer. The mask 0xF covers the four channels configured above.
    void AskData() {
        TimeRangePayload t;
        t.Set(TimeRangePayload::channel_mask, 0xF);
        t.Set(TimeRangePayload::start_time, 1000);
        ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_DATA_REQ, static_cast<int>(t.Size()));
        SendPacket(c->m_hSocket.load(), h, t.Data(), static_cast<int>(t.Size()));
    }
    // Declared before the client, so it is destroyed after it and is still there while the client
    // shuts down.
    CSimRecorder rec;
    MainFixture f;
    int port = 0, slot = -1;
    CDvrConnection* c = nullptr;
    bool ok = false;
};

// The frame of a newer item: behind the header, kind and length words (family 3: behind FrameInfo
// and the header).
Bytes FrameOf(int family, const Bytes& item) {
    const std::size_t head = family == MF_P6000 || family == MF_S5030 ? sizeof(FrameInfo) + 16 : 16 + 8;
    // An item shorter than its head gives an empty frame instead of a range that starts past the
    // end.
    return item.size() < head ? Bytes{} : Bytes(item.begin() + static_cast<std::ptrdiff_t>(head), item.end());
}

}  // namespace

TEST(TransferSim, NewerUnitsReachTheWriter) {
    // The fragment sizes run from 333 bytes to 65535. A partBytes of 0 leaves out the demand that
    // restarts were seen.
    struct Case {
        int family, fragment, partBytes;
    } cases[] = {{MF_K7000, 4096, 0},
                 {MF_S7000, 333, 2000},
                 {MF_N2150, 65535, 0},
                 {MF_P6000, 1000, 5000},
                 {MF_VX3020, 777, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "family " << k.family);
        SimBackupConfig bc;
        bc.fragment = k.fragment;
        bc.partBytes = k.partBytes;
        Session s(k.family, 1, bc);
        ASSERT_TRUE(s.ok);
        WriterLog log;
        ASSERT_TRUE(s.c->SetBackupWriter(new RecordingWriter(log)));
        const auto transfers = [&] {
            int n = 0;
            for (const SimLogEntry& e : s.rec.Store().Log()) n += e.kind == 3 && e.item == 4;
            return n;
        };
        // Counted before the request, so that the check is on the increase and not on what the log
        // already held.
        const int transfersBefore = transfers();
        s.AskData();
        // When this message is posted the writer is already gone and the buffer free, so the
        // checks below need no further waiting.
        ASSERT_TRUE(WaitUntil([&] { return s.f.poster.Count(WM_TRANSFER_END) == 1; }, 20000));
        // The recorder's log keeps the transfer as a remote entry (family 6 logs in its own forms).
        EXPECT_EQ(transfers(), transfersBefore + (k.family == MF_N2150 ? 0 : 1));
        EXPECT_EQ(log.deleted.load(), 1);
        EXPECT_EQ(s.c->m_bTransferOn.load(), 0);
        EXPECT_FALSE(s.f.dlg.App().TransferBuffer().IsActive());
        const auto sent = s.rec.Backup().SentUnits();
        ASSERT_EQ(log.Count(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            // Family 3 keeps the first 192 + frame size bytes: the whole unit here.
            EXPECT_EQ(FrameOf(k.family, log.items[i]), sent[i]) << i;
        }
        if (k.partBytes) {
            EXPECT_FALSE(log.parts.empty());
        }
        // Part numbers count up from 1 without gaps: index 0 holds 1, index 1 holds 2.
        for (std::size_t i = 0; i < log.parts.size(); ++i) EXPECT_EQ(log.parts[i], i + 1);
    }
}

TEST(TransferSim, NewerFailAndStop) {
    SimBackupConfig bc;
    bc.failAfter = 5;
    bc.failCode = 98;
    Session s(MF_S7000, 1, bc);
    ASSERT_TRUE(s.ok);
    WriterLog log;
    ASSERT_TRUE(s.c->SetBackupWriter(new RecordingWriter(log)));
    s.AskData();
    // The notice follows the stop, so the writer must be deleted by now, with exactly the five
    // units sent before the failure.
    ASSERT_TRUE(WaitUntil([&] { return s.f.poster.Count(WM_ERROR_NOTICE) == 1; }, 20000));
    EXPECT_EQ(log.deleted.load(), 1);
    EXPECT_EQ(log.Count(), 5u);
    Posted last{};
    for (const auto& p : s.f.poster.Take())
        if (p.msg == WM_ERROR_NOTICE) last = p;
    EXPECT_EQ(last.l, NoticeParam(s.slot, 6, 6));

    // The user's stop: TRANS_OFF_REQ goes out and the writer goes at once.
    bc.failAfter = -1;
    // With 100000 units and a pause of 1 ms the backup cannot finish before the stop below. It
    // uses the same session, so accepting a second writer also shows that the failure freed the
    // buffer.
    bc.units = 100000;
    bc.pauseMs = 1;
    s.rec.Backup().SetConfig(bc);
    WriterLog log2;
    ASSERT_TRUE(s.c->SetBackupWriter(new RecordingWriter(log2)));
    s.AskData();
    // Waits for a few items, so that the stop lands in the middle of a running transfer.
    ASSERT_TRUE(WaitUntil([&] { return log2.Count() >= 3; }));
    s.c->StopTransfer();
    EXPECT_EQ(log2.deleted.load(), 1);
    ASSERT_TRUE(s.rec.Sim().WaitForMessage(cmd::TRANS_OFF_REQ));
    ASSERT_TRUE(WaitUntil([&] { return !s.rec.Backup().Running(); }));
}

TEST(TransferSim, OlderTransfer) {
    SimBackupConfig bc;
    bc.units = 12;
    bc.fragment = 1500;
    Session s(MF_K7000, 0, bc);
    ASSERT_TRUE(s.ok);
    WriterLog log;
    std::atomic<int> made{0};
    // Replaces the writer factory, so the test can count the writers made and read what they were
    // given.
    s.f.dlg.App().m_makeTransferWriter = [&](int, int, DWORD, DWORD) -> ITransferWriter* {
        ++made;
        return new RecordingWriter(log);
    };
    s.c->StartTransfer(0x000F, 1000, 5000);
    ASSERT_EQ(made.load(), 1);
    // A second transfer anywhere is refused while this one runs.
    s.c->StartTransfer(0x000F, 1000, 5000);
    EXPECT_EQ(made.load(), 1);
    ASSERT_TRUE(WaitUntil([&] { return log.Count() == 13; }, 20000));  // channel info + 12 frames
    // The older transfer stays on after its last frame; it takes a stop to end it.
    EXPECT_EQ(s.c->m_bTransferOn.load(), 1);
    s.c->StopTransfer();
    // Waits, because the older writer is deleted when the recorder answers and not inside
    // StopTransfer.
    ASSERT_TRUE(WaitUntil([&] { return log.deleted.load() == 1; }, 10000));
    const auto sent = s.rec.Backup().SentUnits();
    ASSERT_EQ(sent.size(), 12u);
    // Held to the end of the test, so the items are read directly and not through Count, which
    // would lock again.
    std::lock_guard<std::mutex> g(log.m);
    ASSERT_EQ(log.items.size(), 14u);  // and the end item
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // Index 0 is the channel info, so unit i is item i + 1.
        const Bytes& it = log.items[i + 1];
        DWORD len = 0, seq = 0;
        std::memcpy(&len, it.data(), 4);
        std::memcpy(&seq, it.data() + 4, 4);
        EXPECT_EQ(len, sent[i].size());
        EXPECT_EQ(seq, 1u);
        // The frame starts at 28: three words of 4 bytes and the 16-byte header.
        EXPECT_EQ(Bytes(it.begin() + 28, it.end()), sent[i]);
    }
    // The end item is a bare head with no frame behind it.
    EXPECT_EQ(log.items.back().size(), 28u);
    EXPECT_FALSE(s.f.dlg.App().TransferBuffer().IsActive());
}
