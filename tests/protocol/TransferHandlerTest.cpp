// The transfer's connection side fed byte strings written from the message tables, with writers that
// record every call: the items that reach them, the stops, the one buffer for all connections.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "protocol/FakeHost.h"
#include "protocol/PayloadSource.h"
#include "protocol/SocketPair.h"
#include "records/StreamHeaders.h"
#include "protocol/TransferBuffer.h"
#include "protocol/Transport.h"
#include "protocol/HandlerFixture.h"
#include "support/ByteFixture.h"

using namespace conntest;
using handlertest::Be;
using handlertest::Bytes;
using handlertest::Feed;
using handlertest::Header;
using handlertest::HostHeader;
using handlertest::HostWords;
using handlertest::Msg;

namespace {

// Feeds hand-built transfer messages to a connection and compares what its writer receives byte
// for byte. The older generation gets its writer from the host when StartTransfer is called, the
// newer one is handed it through SetBackupWriter. Either way the connection must first obtain the
// one shared CTransferBuffer, which is released when the transfer stops. Fragments collect into a
// frame, the frame reaches the writer as one item with words and a header in front, and the stop
// deletes the writer. The log therefore lives outside the writer, so that the counts can still be
// read afterwards.
struct WriterLog {
    std::mutex m;
    std::vector<Bytes> items;
    // Part numbers in the order SetNextPart received them.
    std::vector<DWORD> parts;
    // Counted separately, so that a test can tell a writer that was stopped from one that was also
    // deleted.
    int stops = 0, destroyed = 0, deleted = 0;
    int queueLength = 0;
    // The fake never lowers this itself: a test that sets 50 has a writer that reports 50 items
    // for good.
    int queueCount = 0;
};

// A writer with no thread: it keeps what it is given and counts how it is stopped.
class FakeWriter : public IBackupWriter {
public:
    explicit FakeWriter(WriterLog& l) : log(l) {}
    ~FakeWriter() override { ++log.deleted; }
    // The lock covers the item list; the counters beside it are plain integers and are changed
    // without it.
    void Queue(Bytes item) override {
        std::lock_guard<std::mutex> g(log.m);
        log.items.push_back(std::move(item));
    }
    int QueueCount() const override { return log.queueCount; }
    int QueueLength() const override { return log.queueLength; }
    void SetStop() override { ++log.stops; }
    // No thread stands behind the fake, so there is no id to give.
    DWORD ThreadId() const override { return 0; }
    void DestroyWindow() override { ++log.destroyed; }
    void SetNextPart(DWORD p) override { log.parts.push_back(p); }
    WriterLog& log;
};

// Joins the fake host to a real transfer buffer and makes the older writers. The buffer is held by
// reference, so two hosts built on the same one compete for it as two connections of one program
// would.
class TransferHost : public FakeHost {
public:
    explicit TransferHost(CTransferBuffer& b) : buffer(b) {}
    BYTE* AcquireTransferBuffer(const CDvrConnection* o) override { return buffer.Acquire(o); }
    void ReleaseTransferBuffer(const CDvrConnection* o) override { buffer.Release(o); }
    // Notes the sub type and the time range, so a test can count the writers made and check their
    // arguments. The caller receives a new object and has to see to its deletion, which the tests
    // follow through log.deleted.
    ITransferWriter* CreateTransferWriterOld(int, int subType, DWORD start, DWORD end) override {
        made.push_back({static_cast<DWORD>(subType), start, end});
        return new FakeWriter(log);
    }
    CTransferBuffer& buffer;
    WriterLog log;
    std::vector<std::vector<DWORD>> made;
};

// A connection with its own host, given its family and generation directly instead of by a login.
// The host is declared first because the connection takes a reference to it: it is built before
// the connection and destroyed after it. The 4 passed to the constructor comes back as the first
// argument of the expected notices.
struct Conn {
    Conn(CTransferBuffer& b, int family, int generation) : host(b) {
        c.m_nModelFamily = family;
        c.m_nGeneration = generation;
    }
    TransferHost host;
    CDvrConnection c{host, SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"), 4, nullptr};
    std::vector<FakeHost::Message> Posts(UINT msg) const { return host.Posts(msg); }
};

Bytes Pattern(std::size_t n, BYTE seed) {
    return handlertest::Pattern(n, seed, 13);
}

// A frame sent in fragments of `cut` bytes.
Bytes Fragments(int code, const Bytes& frame, std::size_t cut) {
    Bytes out;
    // The last argument of Msg is true for the final piece alone. 2500 bytes cut by 1000 give
    // pieces of 1000, 1000 and 500, with the flag on the 500. An empty frame gives no message, and
    // the cut must be above zero or the loop would not advance.
    for (std::size_t at = 0; at < frame.size(); at += cut) {
        const std::size_t n = std::min(cut, frame.size() - at);
        const Bytes m = Msg(code,
                            Bytes(frame.begin() + static_cast<std::ptrdiff_t>(at),
                                  frame.begin() + static_cast<std::ptrdiff_t>(at + n)),
                            at + n == frame.size());
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

}  // namespace

// The older transfer: start request on the wire, channel info, frames in fragments, the end item and
// the stop; a second start refused here and on another connection while the first runs.
TEST(Transfer, OlderTransferEndToEndOfTheConnection) {
    CTransferBuffer buffer;
    SocketPair sp;
    Conn t(buffer, MF_UNKNOWN, 0);
    t.c.m_nSubType = 3;
    t.c.m_hSocket = sp.client;
    t.c.StartTransfer(0x0005, 1000, 2000);
    ASSERT_EQ(t.host.made.size(), 1u);
    EXPECT_EQ(t.host.made[0], (std::vector<DWORD>{3, 1000, 2000}));
    // 16 header bytes and 12 of payload. The code word 0x3500 is 106 shifted left by seven, and
    // the payload is three big-endian words: the mask 5, then 1000 as 0x03E8 and 2000 as 0x07D0.
    Bytes req(28);
    ASSERT_TRUE(RecvExact(sp.peer, req.data(), 28));
    EXPECT_EQ(req, (Bytes{0x00, 0x00, 0x35, 0x00, 0,    0,    0, 12, 0,    0,    0, 0, 0,    0,
                          0,    0,    0x00, 0x05, 0x00, 0x00, 0, 0,  0x03, 0xE8, 0, 0, 0x07, 0xD0}));
    t.c.StartTransfer(0x0005, 1000, 2000);
    EXPECT_EQ(t.host.made.size(), 1u) << "a transfer runs";

    // It has a host of its own but the same buffer, so nothing except the buffer can refuse this
    // start.
    Conn other(buffer, MF_UNKNOWN, 0);
    other.c.StartTransfer(1, 1, 2);
    EXPECT_TRUE(other.host.made.empty()) << "the buffer is held by the first";

    // Channel info: format bits 20-22, 23, 24-25.
    const Bytes info = Msg(cmd::TRANS_CHANNEL_INFO, Be(0x02D00000u));  // 0b10 1 101 << 20
    const Bytes frame = Pattern(2500, 7);
    Bytes stream = info;
    const Bytes frames = Fragments(cmd::TRANS_ON_ACK, frame, 1000);
    stream.insert(stream.end(), frames.begin(), frames.end());
    // Four messages go in, the info and three fragments, but two items come out, because the
    // fragments are joined before they are queued.
    Feed(t.c, stream);
    EXPECT_EQ(t.c.m_nTransferFormat[0], 5);
    EXPECT_EQ(t.c.m_nTransferFormat[1], 1);
    EXPECT_EQ(t.c.m_nTransferFormat[2], 2);
    EXPECT_EQ(t.c.m_bTransferOn.load(), 1);
    ASSERT_EQ(t.host.log.items.size(), 2u);
    // An older item starts with three words in host order, followed by the 16-byte header, also in
    // host order. For the channel info the words are zero and nothing follows the header.
    Bytes wantInfo = HostWords({0, 0, 0});
    const Bytes ih = HostHeader(info);
    wantInfo.insert(wantInfo.end(), ih.begin(), ih.end());
    EXPECT_EQ(t.host.log.items[0], wantInfo);
    Bytes wantFrame = HostWords({2500, 1, 0});
    // The header kept with a frame is that of its last fragment. The last message is 16 + 500
    // bytes long, so its header starts 516 bytes before the end of the stream.
    const Bytes lastHeader(frames.end() - 16 - 500, frames.end() - 500);
    const Bytes fh = HostHeader(lastHeader);
    wantFrame.insert(wantFrame.end(), fh.begin(), fh.end());
    wantFrame.insert(wantFrame.end(), frame.begin(), frame.end());
    EXPECT_EQ(t.host.log.items[1], wantFrame);

    // The other connection's frames are read past, not written anywhere.
    Feed(other.c, Fragments(cmd::TRANS_ON_ACK, frame, 700));
    EXPECT_TRUE(other.host.log.items.empty());

    // Sends a bare 16-byte header and leaves the writer in place, since frames may still be on
    // their way until the recorder answers.
    t.c.StopTransfer();
    Bytes off(16);
    ASSERT_TRUE(RecvExact(sp.peer, off.data(), 16));
    EXPECT_EQ(off, (Bytes{0x00, 0x00, 0x33, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(t.host.log.deleted, 0) << "the older writer stops on the answer";
    // The answer completes the stop: an end item is queued, then the writer is stopped and deleted
    // and the buffer becomes free.
    Feed(t.c, Msg(cmd::TRANS_OFF_ACK, {}));
    ASSERT_EQ(t.host.log.items.size(), 3u);
    EXPECT_EQ(Bytes(t.host.log.items[2].begin(), t.host.log.items[2].begin() + 12), HostWords({0, 0, 0}));
    EXPECT_EQ(t.host.log.stops, 1);
    EXPECT_EQ(t.host.log.destroyed, 1);
    EXPECT_EQ(t.host.log.deleted, 1);
    EXPECT_FALSE(buffer.IsActive());
    EXPECT_EQ(t.c.m_bTransferOn.load(), 0);

    // The very call that was refused above succeeds now, which shows that the buffer was really
    // given back.
    other.c.StartTransfer(1, 1, 2);
    EXPECT_EQ(other.host.made.size(), 1u) << "free again";
    // A refused start must clear away the writer made for it, without any StopTransfer call.
    Feed(other.c, Msg(cmd::TRANS_ON_NACK, Be(1)));
    EXPECT_EQ(other.host.log.deleted, 1);
    // The handle came from the SocketPair, so the connection lets go of it before either is
    // destroyed.
    t.c.m_hSocket = INVALID_SOCKET;
}

// Newer frames by family: the kind from the word at byte 16, and family 3's items with its frame info.
TEST(Transfer, NewerFrameKindsByFamily) {
    // The flag says in which byte order the test writes the word. MF_VX3020N shows why it matters:
    // 0x20061123 gives kind 1 in host order and 0 in big-endian order. A word that is not
    // recognised does not give the same kind everywhere: 0x12345678 is 3 for MF_S7000.
    struct Case {
        int family;
        DWORD word;
        bool wordBigEndian;
        DWORD kind;
    } cases[] = {
        {MF_K7000, 0x20061123, true, 1},    {MF_K7000, 0x2518F049, true, 0},
        {MF_VX3020N, 0x20061123, false, 1}, {MF_VX3020N, 0x20061123, true, 0},
        {MF_S7000, 0x20061123, true, 0},    {MF_S7000, 0x2518F049, true, 1},
        {MF_S7000, 0x20100611, true, 2},    {MF_S7000, 0x12345678, true, 3},
        {MF_VX3020, 0x2518F049, false, 1},  {MF_N2150, 0x2518F049, true, 1},
        {MF_N2150, 0x20100611, true, 2},
    };
    for (const auto& k : cases) {
        CTransferBuffer buffer;
        Conn t(buffer, k.family, 1);
        WriterLog log;
        ASSERT_TRUE(t.c.SetBackupWriter(new FakeWriter(log)));
        Bytes frame = Pattern(300, 3);
        const Bytes w = k.wordBigEndian ? Be(k.word) : HostWords({k.word});
        // Overwrites bytes 16 to 19 of the pattern, the place the kind is read from.
        std::copy(w.begin(), w.end(), frame.begin() + 16);
        const Bytes stream = Fragments(cmd::TRANS_ON_DATA, frame, 128);
        Feed(t.c, stream);
        ASSERT_EQ(log.items.size(), 1u);
        // 300 bytes cut by 128 leave 44 for the last fragment, so its header lies 16 bytes before
        // those 44. Unlike an older item, a newer one has the header first and then two host-order
        // words, the kind and the length.
        Bytes want = HostHeader(Bytes(stream.end() - 16 - 44, stream.end() - 44));
        const Bytes kl = HostWords({k.kind, 300});
        want.insert(want.end(), kl.begin(), kl.end());
        want.insert(want.end(), frame.begin(), frame.end());
        EXPECT_EQ(log.items[0], want) << k.family << " " << std::hex << k.word;
        // A newer writer is deleted during the call itself, with no answer from the recorder
        // needed.
        t.c.StopTransfer();
        EXPECT_EQ(log.deleted, 1);
    }

    // Family 3: the marker 511 at byte 192 (as is), the P6000 header behind it.
    CTransferBuffer buffer;
    Conn t(buffer, MF_P6000, 1);
    WriterLog log;
    ASSERT_TRUE(t.c.SetBackupWriter(new FakeWriter(log)));
    Bytes bad = Pattern(400, 1);
    Bytes good = Pattern(400, 2);
    const Bytes marker = HostWords({0x1FF});
    std::copy(marker.begin(), marker.end(), good.begin() + 192);
    // Cut by 150, the marker's offset 192 falls at byte 42 of the second fragment, so it can be
    // checked only once the frame has been put together.
    Bytes stream = Fragments(cmd::TRANS_ON_DATA, bad, 150);
    const Bytes g = Fragments(cmd::TRANS_ON_DATA, good, 150);
    stream.insert(stream.end(), g.begin(), g.end());
    Feed(t.c, stream);
    ASSERT_EQ(log.items.size(), 1u) << "a frame without the marker is not written";
    const Bytes& item = log.items[0];
    // Guards the two copies below, which read a FrameInfo and a 16-byte header from the item.
    ASSERT_GE(item.size(), sizeof(FrameInfo) + 16);
    FrameInfo fi;
    std::memcpy(&fi, item.data(), sizeof fi);
    P6000FrameFields f;
    // The expected values come from the same parser, so this checks that they are passed on, not
    // that they are parsed correctly.
    ParseFrameHeader_P6000(good.data() + 192, &f);
    EXPECT_EQ(fi.channel, f.channel);
    ProtocolHeader hh;
    std::memcpy(hh.w, item.data() + sizeof fi, 16);
    // The queued header carries the low four bits of the frame's own channel as its camera number.
    EXPECT_EQ(hh.CamID(), f.channel & 0xF);
    // What is kept ends 40 bytes after the video, or at the end of the frame if that comes first:
    // a video size of 100 would keep 332 of the 400 bytes.
    const std::size_t take = std::min<std::size_t>(400, 192 + f.videoSize + 40);
    EXPECT_EQ(Bytes(item.begin() + static_cast<std::ptrdiff_t>(sizeof fi + 16), item.end()),
              Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(take)));
}

// Restart, done, fail and the refusals of the newer backup; one writer for all connections.
TEST(Transfer, NewerControlAndRefusals) {
    CTransferBuffer buffer;
    Conn t(buffer, MF_S7000, 1);
    WriterLog log;
    ASSERT_TRUE(t.c.SetBackupWriter(new FakeWriter(log)));
    Conn other(buffer, MF_S7000, 1);
    WriterLog otherLog;
    auto* second = new FakeWriter(otherLog);
    EXPECT_FALSE(other.c.SetBackupWriter(second)) << "one transfer at a time";
    // A refused writer still belongs to the caller, so the test has to delete it.
    delete second;
    // Its frames are drained.
    Feed(other.c, Fragments(cmd::TRANS_ON_DATA, Pattern(100, 1), 40));

    // The first restart names part 7; the second has no payload and must not add a part.
    Feed(t.c, Msg(cmd::TRANS_ON_RESTART, Be(7)));
    Feed(t.c, Msg(cmd::TRANS_ON_RESTART, {}));
    EXPECT_EQ(log.parts, (std::vector<DWORD>{7}));
    Feed(t.c, Msg(cmd::TRANS_ON_FAIL, Be(53)));
    EXPECT_EQ(log.deleted, 1);
    EXPECT_FALSE(buffer.IsActive());
    const auto posts = t.host.Posts();
    // Keeps the look at the last two posts within the list.
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ(posts[posts.size() - 2].msg, WM_TRANSFER_END) << "stopped first";
    EXPECT_EQ(posts.back().msg, WM_ERROR_NOTICE);
    EXPECT_EQ(posts.back().l, NoticeParam(4, 6, 4));

    // A kind of 0 means that no notice is expected. The same number can count differently by
    // message: 53 brings a notice with TRANS_ON_FAIL above, but none with TRANS_OFF_NACK.
    struct Case {
        int code;
        Bytes payload;
        int kind, detail;
    } cases[] = {
        {cmd::TRANS_ON_NACK, ztest::Fixture(12, {{0, {0, 0, 0, 87, 0, 0, 0x28, 0, 0, 0, 0x10, 0}}}), 6, 5},
        {cmd::TRANS_ON_NACK, Be(83), 4, 0},
        {cmd::TRANS_ON_NACK, Be(99), 0, 0},
        {cmd::TRANS_OFF_NACK, Be(2), 6, 1},
        {cmd::TRANS_OFF_NACK, Be(53), 0, 0},
    };
    for (const auto& k : cases) {
        // A fresh connection for each row, so the notices counted belong to that row. It has no
        // writer: a refusal is reported even when no transfer runs.
        Conn n(buffer, MF_S7000, 1);
        Feed(n.c, Msg(k.code, k.payload));
        const auto notes = n.Posts(WM_ERROR_NOTICE);
        ASSERT_EQ(notes.size(), k.kind ? 1u : 0u) << k.code;
        if (k.kind) {
            EXPECT_EQ(notes[0].l, NoticeParam(4, k.kind, k.detail));
        }
        // Behind the result 87 the payload holds two more big-endian words, 0x2800 at byte 4 and
        // 0x1000 at byte 8, which the connection keeps.
        if (k.detail == 5) {
            EXPECT_EQ(n.c.m_nBigDataRequired.load(), 0x2800u);
            EXPECT_EQ(n.c.m_nBigDataLimit.load(), 0x1000u);
        }
    }
}

// A frame larger than the buffer is read past and dropped; the next frame is whole.
TEST(Transfer, FrameOverTheBuffer) {
    CTransferBuffer buffer;
    Conn t(buffer, MF_K7000, 1);
    WriterLog log;
    ASSERT_TRUE(t.c.SetBackupWriter(new FakeWriter(log)));
    const Bytes chunk = Pattern(65535, 9);
    Bytes stream;
    // The division rounds down, so one more chunk already passes the buffer's size and the second
    // keeps data coming after that. With a size of 1,000,000 it would be 15 + 2 = 17 chunks, of
    // which the sixteenth overflows.
    const int parts = CTransferBuffer::kSize / 65535 + 2;
    for (int i = 0; i < parts; ++i) {
        const Bytes m = Msg(cmd::TRANS_ON_DATA, chunk, i + 1 == parts);
        stream.insert(stream.end(), m.begin(), m.end());
    }
    const Bytes next = Msg(cmd::TRANS_ON_DATA, Pattern(64, 1));
    stream.insert(stream.end(), next.begin(), next.end());
    Feed(t.c, stream);
    ASSERT_EQ(log.items.size(), 1u);
    // Header, then the kind and length words, then the 64 bytes of the second frame, with nothing
    // left over from the dropped one.
    EXPECT_EQ(log.items[0].size(), 16u + 8u + 64u);
}

// The stop from the user-interface thread and the one from the receive thread at once: the writer is
// stopped and deleted once.
TEST(Transfer, StopFromTwoThreadsDeletesOnce) {
    // Which thread gets there first varies from run to run, so the race is repeated with fresh
    // objects.
    for (int round = 0; round < 10; ++round) {
        CTransferBuffer buffer;
        Conn t(buffer, MF_K7000, 1);
        WriterLog log;
        ASSERT_TRUE(t.c.SetBackupWriter(new FakeWriter(log)));
        std::thread ui([&] { t.c.StopTransfer(); });
        const Bytes done = Msg(cmd::TRANS_ON_DONE, {});
        BytePayload in(done);
        BYTE raw[16];
        // Dispatch takes a header already read and a source standing at the payload. This thread
        // plays the receive thread.
        ASSERT_TRUE(in.Read(raw, 16));
        ProtocolHeader h = ProtocolHeader::FromWire(raw);
        EXPECT_TRUE(t.c.Dispatch(h, in));
        // The counters are plain integers, so they are read only after the other thread has ended.
        ui.join();
        EXPECT_EQ(log.deleted, 1);
        EXPECT_EQ(log.stops, 1);
    }
}

// A writer whose thread has died with items left: the stop does not wait for a queue nobody empties.
TEST(Transfer, StopOfAWriterWhoseThreadEndedWithAFullQueueReturns) {
    CTransferBuffer buffer;
    Conn t(buffer, MF_K7000, 1);
    WriterLog log;
    // The count stays at 50 because nothing empties the queue. A stop that waited for zero would
    // hang here instead of failing an expectation.
    log.queueCount = 50;
    ASSERT_TRUE(t.c.SetBackupWriter(new FakeWriter(log)));
    t.c.StopTransfer();
    EXPECT_EQ(log.stops, 1);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_FALSE(buffer.IsActive());
}
