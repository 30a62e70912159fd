#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "SocketPair.h"
#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "records/ProtocolHeader.h"
#include "protocol/Transport.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadN(SOCKET s, std::size_t n) {
    Bytes b(n);
    std::size_t got = 0;
    while (got < n) {
        const int r = SockRecv(s, b.data() + got, static_cast<int>(n - got));
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    b.resize(got);
    return b;
}

Bytes Wire(const ProtocolHeader& h) {
    Bytes b(16);
    h.ToWire(b.data());
    return b;
}

TEST(ProtocolHeader, WireBytesOfTheFields) {
    struct Case {
        const char* what;
        ProtocolHeader h;
        Bytes wire;
    };
    ProtocolHeader lastFrag;
    lastFrag.SetLastFragment(true);
    lastFrag.SetCamID(15);
    lastFrag.SetPayloadSize(0x0210);
    ProtocolHeader audioOn = ProtocolHeader::Make(23);
    audioOn.SetAudioFlag(true);
    ProtocolHeader ptz = ProtocolHeader::Make(64);
    ptz.SetParameter(1 << 3);
    ProtocolHeader play;
    play.SetSpeedCode(0x3F);
    play.SetHiddenMark(true);
    play.SetWord2(0x01020304);
    play.SetWord3(0xA0B0C0D0);
    const std::vector<Case> cases = {
        {"HELLO48_ACK with 768 bytes",
         ProtocolHeader::Make(5, 768),
         {0, 0, 0x02, 0x80, 0, 0, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"last fragment, channel 15", lastFrag, {0, 0, 0, 0, 0x43, 0xC0, 0x02, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"keep-alive", ProtocolHeader::Make(511), {0, 0, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"audio on", audioOn, {0, 0, 0x0B, 0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"older PTZ move, channel 3", ptz, {0x00, 0x08, 0x20, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"speed, hidden, words 2 and 3",
         play,
         {0, 0, 0, 0, 0x80, 0x3F, 0, 0, 1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wire(c.h), c.wire) << c.what;
        const ProtocolHeader back = ProtocolHeader::FromWire(c.wire.data());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(back.w[i], c.h.w[i]) << c.what;
    }
    EXPECT_EQ(lastFrag.CamID(), 15);
    EXPECT_TRUE(lastFrag.LastFragment());
    EXPECT_EQ(lastFrag.PayloadSize(), 0x210);
    EXPECT_EQ(audioOn.Command(), 23);
    EXPECT_TRUE(audioOn.AudioFlag());
    // The command is bits 7-15 only, whatever the parameter half holds.
    ProtocolHeader wide;
    wide.w[0] = 0xFFFF0000u | (18u << 7) | 0x5;
    EXPECT_EQ(wide.Command(), 18);
    EXPECT_EQ(wide.SubType(), 5);
    // Setting the command keeps the low bits and the parameter.
    wide.SetCommand(266);
    EXPECT_EQ(wide.w[0], 0xFFFF0000u | (266u << 7) | 0x5);
}

TEST(Transport, SendPacketWritesOneMessageAndLeavesTheHeaderInNetworkOrder) {
    SocketPair sp;
    ProtocolHeader h = ProtocolHeader::Make(16, 4);
    const std::uint8_t mask[4] = {0, 0, 0, 0x0F};
    ASSERT_TRUE(SendPacket(sp.client, h, mask, 4));
    EXPECT_EQ(ReadN(sp.peer, 20), (Bytes{0, 0, 0x08, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F}));
    EXPECT_EQ(h.w[0], bo::HostToNet32(16u << 7));
    EXPECT_EQ(h.w[1], bo::HostToNet32(4));

    // A header-only message is exactly 16 bytes; a sender that reuses a header sends it swapped.
    ProtocolHeader bye = ProtocolHeader::Make(4);
    ASSERT_TRUE(SendPacket(sp.client, bye, nullptr, 0));
    ASSERT_TRUE(SendPacket(sp.client, bye, nullptr, 0));
    EXPECT_EQ(ReadN(sp.peer, 32), (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                         0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ProtocolHeader h2 = ProtocolHeader::Make(16, 4);
    EXPECT_FALSE(SendPacket(sp.client, h2, nullptr, 4));  // a missing payload is refused, not read
}

TEST(Transport, SendCommandPausesOnTheClock) {
    SocketPair sp;
    CClockOverride manual(ClockMode::Manual);
    std::atomic<bool> done{false};
    std::thread t([&] {
        const std::uint8_t speed[4] = {0, 0, 0, 2};
        SendCommand(sp.client, 61, speed, 4);
        done = true;
    });
    EXPECT_EQ(ReadN(sp.peer, 20), (Bytes{0, 0, 0x1E, 0x80, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
    ASSERT_TRUE(CClock::WaitForBlockedWaiters(1));
    EXPECT_FALSE(done);
    CClock::Advance(50);
    t.join();
    EXPECT_TRUE(done);
}

TEST(Transport, RecvExactAssemblesPiecesAndStopsAtOnceWhenThePeerCloses) {
    SocketPair sp;
    std::thread writer([&] {
        for (std::uint8_t b : {1, 2, 3, 4, 5}) {
            SockSend(sp.peer, &b, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::uint8_t buf[5] = {};
    EXPECT_TRUE(RecvExact(sp.client, buf, 5));
    writer.join();
    EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{1, 2, 3, 4, 5}));

    // Half a message, then the peer goes: the call ends at once, without waiting out its limit.
    CClockOverride manual(ClockMode::Manual);  // time stands still: only the close can end the call
    SockSend(sp.peer, "ab", 2);
    sp.ClosePeer();
    std::atomic<int> result{-1};
    std::thread reader([&] {
        std::uint8_t more[8];
        result = RecvExact(sp.client, more, 8) ? 1 : 0;
    });
    ztest::WaitUntil([&] { return result != -1; }, 2000);
    const int seen = result;
    if (seen == -1) CClock::Advance(180000);  // release a reader stuck until the limit
    reader.join();
    EXPECT_EQ(seen, 0);
}

TEST(Transport, RecvExactGivesUpOnASilentPeerAfter180Seconds) {
    SocketPair sp;
    CClockOverride manual(ClockMode::Manual);
    SockSend(sp.peer, "0123456789", 10);  // part of a header, then silence
    ASSERT_TRUE(ztest::WaitUntil([&] { return SockBytesAvailable(sp.client) == 10; }));
    std::atomic<int> result{-1};
    std::thread reader([&] {
        std::uint8_t buf[16];
        result = RecvExact(sp.client, buf, 16) ? 1 : 0;
    });
    // Once the reader took the bytes its limit runs from the clock's present: only then move it.
    ASSERT_TRUE(ztest::WaitUntil([&] { return SockBytesAvailable(sp.client) == 0; }));
    CClock::Advance(179999);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(result, -1);
    CClock::Advance(1);
    reader.join();
    EXPECT_EQ(result, 0);
}

TEST(Transport, RecvResultCodeCases) {
    struct Case {
        const char* what;
        int payloadSize;
        Bytes sent;
        bool withDestination;
        int expected;
        Bytes copied;
    };
    const std::vector<Case> cases = {
        {"no payload", 0, {}, true, kResultNoPayload, Bytes(8, 0xEE)},
        {"plain refusal", 4, {0, 0, 0, 0x21}, false, 33, Bytes(8, 0xEE)},
        {"12 bytes with destination",
         12,
         {0, 0, 0, 0x21, 1, 2, 3, 4, 5, 6, 7, 8},
         true,
         33,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"12 bytes, label only", 12, {0, 0, 0, 0x21, 1, 2, 3, 4, 5, 6, 7, 8}, false, 33, Bytes(8, 0xEE)},
        {"8 bytes with destination", 8, {0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4}, true, -2, Bytes(8, 0xEE)},
        {"short payload", 2, {0x12, 0x34}, true, 0x12340000, Bytes(8, 0xEE)},
        {"payload cut short by the peer", 12, {0, 0, 0, 1}, true, kResultUnreadable, Bytes(8, 0xEE)},
    };
    for (const Case& c : cases) {
        SocketPair sp;
        if (!c.sent.empty()) SockSend(sp.peer, c.sent.data(), static_cast<int>(c.sent.size()));
        // A marker byte behind the payload shows how much was read.
        const std::uint8_t marker = 0x5A;
        SockSend(sp.peer, &marker, 1);
        if (c.expected == kResultUnreadable) SockShutdown(sp.peer, SD_SEND);
        ProtocolHeader h;
        h.SetPayloadSize(c.payloadSize);
        Bytes dest(8, 0xEE);
        const int r = c.withDestination ? RecvResultCode(sp.client, h, dest.data())
                                        : RecvResultCode(sp.client, h, "RecvFn_LiveNack");
        EXPECT_EQ(r, c.expected) << c.what;
        EXPECT_EQ(dest, c.copied) << c.what;
        if (c.expected != kResultUnreadable) {
            std::uint8_t next = 0;
            EXPECT_TRUE(RecvExact(sp.client, &next, 1)) << c.what;
            EXPECT_EQ(next, marker) << c.what << ": read exactly PayloadSize bytes";
        }
    }
}

TEST(Transport, SendAllGivesUpOnAPeerThatStopsReading) {
    SocketPair sp;  // the peer never reads
    CClockOverride fast(ClockMode::Scaled, 1000.0);
    std::vector<std::uint8_t> big(64 << 20, 0x11);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendAll(sp.client, big.data(), static_cast<int>(big.size())));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

TEST(Transport, CopyBytesAndDrain) {
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 8u, 11u}) {
        Bytes src(16), dst(16, 0);
        for (std::size_t i = 0; i < 16; ++i) src[i] = static_cast<std::uint8_t>(i + 1);
        CopyBytes(dst.data(), src.data(), n);
        for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(dst[i], i < n ? src[i] : 0) << n;
    }
    SocketPair sp;
    Bytes junk(10000, 7);
    junk.push_back(9);
    SockSend(sp.peer, junk.data(), static_cast<int>(junk.size()));
    EXPECT_TRUE(DrainPayload(sp.client, 10000));
    std::uint8_t last = 0;
    EXPECT_TRUE(RecvExact(sp.client, &last, 1));
    EXPECT_EQ(last, 9);
}

}  // namespace

// A recorder that stops reading holds up only its own connection: while a large message to it waits
// for room, 20 other connections send their keep-alives every 10 s on the clock, each read whole by its
// peer; the stalled send gives up at its own limit.
TEST(Transport, AStalledPeerHoldsUpOnlyItsOwnConnection) {
    SocketPair stalled;  // its peer never reads
    std::vector<std::unique_ptr<SocketPair>> others;
    for (int i = 0; i < 20; ++i) others.push_back(std::make_unique<SocketPair>());
    CClockOverride manual(ClockMode::Manual);
    std::atomic<int> stalledResult{-1};
    std::thread t([&] {
        std::vector<std::uint8_t> big(16 << 20, 0x22);
        ProtocolHeader h = ProtocolHeader::Make(61, 0);
        stalledResult = SendPacket(stalled.client, h, big.data(), static_cast<int>(big.size())) ? 1 : 0;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the socket's buffers are full by now
    ASSERT_EQ(stalledResult, -1);

    for (int round = 0; round < 2; ++round) {
        std::atomic<int> sent{0};
        std::thread keepAlives([&] {
            for (auto& sp : others) {
                ProtocolHeader h;
                h.SetCodeWord(0xFF80);
                sent += SendPacket(sp->client, h, nullptr, 0) ? 1 : 0;
            }
        });
        ztest::WaitUntil([&] { return sent == 20; });
        if (sent < 20) CClock::Advance(kSendStallLimitMs);  // let the stalled send go, so the test ends
        keepAlives.join();
        ASSERT_EQ(sent, 20) << "round " << round;
        for (auto& sp : others)
            EXPECT_EQ(ReadN(sp->peer, 16), (Bytes{0, 0, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(stalledResult, -1);
        CClock::Advance(10000);
    }
    // Bytes the stalled peer's window still takes now and then restart its limit: step until it gives up.
    ztest::WaitUntil([&] {
        CClock::Advance(kSendStallLimitMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return stalledResult != -1;
    });
    t.join();
    EXPECT_EQ(stalledResult, 0);
}

// Whoever holds a lock that others need asks first whether a send would wait: it would while the peer
// has stopped reading and the socket is full, and while another message of the socket is going out;
// it would not on a fresh socket, once the peer has read, or on a socket whose peer has gone (that send
// fails at once) or one that is closed.
TEST(Transport, SendWouldWaitWhileThePeerStallsOrAnotherMessageIsGoingOut) {
    SocketPair sp;
    EXPECT_FALSE(SendWouldWait(sp.client));
    Bytes chunk(65536, 0x33);
    std::size_t queued = 0;
    for (int n; (n = SockSend(sp.client, chunk.data(), static_cast<int>(chunk.size()))) > 0;)
        queued += static_cast<std::size_t>(n);
    EXPECT_TRUE(SendWouldWait(sp.client));

    // A message waiting for room holds its socket: another one would wait behind it while it goes
    // out, and not once it is out whole.
    Bytes big(16 << 20, 0x44);
    std::atomic<int> sent{-1};
    std::thread t([&] {
        ProtocolHeader h = ProtocolHeader::Make(61, 0);
        sent = SendPacket(sp.client, h, big.data(), static_cast<int>(big.size())) ? 1 : 0;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sent, -1);
    EXPECT_TRUE(SendWouldWait(sp.client));
    const std::size_t all = queued + 16 + big.size();
    const std::size_t read = ReadN(sp.peer, all).size();
    t.join();
    EXPECT_EQ(read, all);
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(SendWouldWait(sp.client));

    sp.ClosePeer();
    ztest::WaitUntil([&] { return !SendWouldWait(sp.client); });
    EXPECT_FALSE(SendWouldWait(sp.client));
    EXPECT_FALSE(SendWouldWait(INVALID_SOCKET));
}
