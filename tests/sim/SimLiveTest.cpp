// The simulated recorder's live and play streams as a client on the socket sees them: the answer to
// the request, pacing on the drivable clock, the faults, grants and controls, and the record of what
// was sent against what arrived.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "ClipTestUtil.h"
#include "platform/base/Crc32.h"
#include "platform/net/Socket.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/Live.h"
#include "sim/SimLive.h"
#include "sim/SimOptions.h"
#include "sim/SimRecorder.h"
#include "sim/clips/AudioTones.h"
#include "sim/clips/ClipCache.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// at() throws when the unit is too short, so a cut message fails the test instead of being read
// past its end. LE32 below does the same.
std::uint32_t BE32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b.at(at)) << 24 | std::uint32_t(b.at(at + 1)) << 16 |
           std::uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
// For the P6000 unit words, which the checks below read low byte first.
std::uint32_t LE32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b.at(at + 3)) << 24 | std::uint32_t(b.at(at + 2)) << 16 |
           std::uint32_t(b.at(at + 1)) << 8 | b.at(at);
}

struct Message {
    ProtocolHeader header;
    Bytes payload;
};
// One picture or audio unit as the client rebuilt it: the payloads of its fragments joined, with
// the headers left out. The fragment count lets a test see that one went missing.
struct Unit {
    Bytes bytes;
    ProtocolHeader last;  // the last fragment's header
    int fragments = 0;
};

// A client of its own: messages read with a real-time limit, units put together from fragments.
class Client {
public:
    // A failed connect leaves INVALID_SOCKET, which Ok reports; the constructor itself fails no
    // test.
    explicit Client(int port) {
        std::uint32_t lo = 0;
        SockParseIPv4("127.0.0.1", &lo);
        m_s = SockCreateTcp();
        if (SockConnect(m_s, lo, port, 2000) != 0) {
            closesocket(m_s);
            m_s = INVALID_SOCKET;
        }
    }
    ~Client() {
        if (m_s != INVALID_SOCKET) closesocket(m_s);
    }
    bool Ok() const { return m_s != INVALID_SOCKET; }

    // Header and payload go out in one send. Word 2 is zero unless given; the older live request
    // carries its channel mask there.
    void Send(int code, const Bytes& payload = {}, std::uint32_t word2 = 0) {
        ProtocolHeader h = ProtocolHeader::Make(code, static_cast<int>(payload.size()));
        h.SetWord2(word2);
        Bytes wire(16);
        h.ToWire(wire.data());
        wire.insert(wire.end(), payload.begin(), payload.end());
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal that
        // would end the test program. A failed ASSERT leaves just this function, so the calling
        // test runs on.
        ASSERT_EQ(::send(m_s, wire.data(), wire.size(), MSG_NOSIGNAL), static_cast<ssize_t>(wire.size()));
    }

    // Returns nothing on timeout, on a closed connection and on a socket error alike. The limit
    // uses the steady clock because the tests hold CClock still, and a limit on that clock would
    // never run out.
    std::optional<Message> Read(int timeoutMs = ztest::TimeLimit(5000)) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Bytes already buffered are tried before the socket, since one recv may bring several
            // messages or end in the middle of one. What is left stays in m_in for the next call.
            if (m_in.size() >= 16) {
                const ProtocolHeader h = ProtocolHeader::FromWire(m_in.data());
                const std::size_t need = 16 + static_cast<std::size_t>(h.PayloadSize());
                if (m_in.size() >= need) {
                    Message m{h, Bytes(m_in.begin() + 16, m_in.begin() + static_cast<std::ptrdiff_t>(need))};
                    m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(need));
                    return m;
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{m_s, POLLIN, 0};
            // A poll that timed out or was interrupted goes round again, and the check of the time
            // left above decides whether to give up.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            std::uint8_t buf[65536];
            const ssize_t n = ::recv(m_s, buf, sizeof buf, 0);
            if (n <= 0) return std::nullopt;
            m_in.insert(m_in.end(), buf, buf + n);
        }
    }

    // The next whole unit of `code` (other messages are kept aside).
    std::optional<Unit> ReadUnit(int code = cmd::LIVE_DATA, int timeoutMs = ztest::TimeLimit(5000)) {
        // The time limit holds for each message, not for the whole unit. Fragments of the wanted
        // code are joined in order of arrival without a look at their channel, so the units of one
        // code have to arrive one after another. If the reading stops halfway, the fragments
        // gathered so far are dropped.
        Unit u;
        for (;;) {
            std::optional<Message> m = Read(timeoutMs);
            if (!m) return std::nullopt;
            if (m->header.Command() != code) {
                others.push_back(*m);
                continue;
            }
            u.bytes.insert(u.bytes.end(), m->payload.begin(), m->payload.end());
            ++u.fragments;
            if (m->header.LastFragment()) {
                u.last = m->header;
                return u;
            }
        }
    }

    std::vector<Message> others;

private:
    SOCKET m_s = INVALID_SOCKET;
    Bytes m_in;
};

bool WaitUntil(const std::function<bool()>& done, int realMs = 10000) {
    return ztest::WaitUntil(done, realMs);
}

// Moves the clock once the streaming thread waits on it, so no wake-up is missed.
void Step(std::int64_t ms) {
    CClock::WaitForBlockedWaiters(1, ztest::TimeLimit(2000));
    CClock::Advance(ms);
}

// Gives every channel the same small format. At 10 frames a second a frame time is 100 ms, which
// is the step most tests below move the clock by.
SimLiveConfig SmallLive(int w = 352, int h = 240, int fps = 10) {
    SimLiveConfig c;
    for (SimChannelFormat& f : c.format) f = {w, h, fps};
    return c;
}

Bytes LiveRequest(std::uint16_t mask) {
    LiveRequestRecord r;
    MakeLiveRequest(false, mask, &r);
    return r.ToVector();
}

SimConfig Config(int family, int generation, int channels) {
    SimConfig c;
    c.family = family;
    c.generation = generation;
    c.channels = channels;
    return c;
}

// The live settings are in place before the recorder listens, so no client can connect and find
// the defaults. Tests declare their Client after this, so the client's socket closes before the
// recorder goes away.
struct Recorder {
    Recorder(int family, int channels, const SimLiveConfig& live, int generation = 1)
        : rec(Config(family, generation, channels)) {
        rec.Live().SetConfig(live);
        port = rec.Listen(0);
    }
    CSimRecorder rec;
    int port = -1;
};

// Units whose channel the stream frame header (families 1, 4-8, 10) names.
int FrameChannel(const Bytes& u) {
    // The channel is the low four bits of byte 36 of the stream frame header.
    return u.at(live_unit::kFrameHeaderAt + 36) & 0xF;
}

// Follows one connection from request to stop: the answer, the counts per frame time, the bytes
// that arrived against the recorder's own record, and silence after the stop.
TEST(SimLive, AnswersTheRequestAndStreamsPacedByTheClock) {
    CClockOverride manual(ClockMode::Manual);
    SimLiveConfig cfg = SmallLive();
    // Bit n stands for channel n: channel 1 is covert and channel 3 has no video. Audio is off so
    // that every unit counted is a picture.
    cfg.covertMask = 0x0002;
    cfg.noVideoMask = 0x0008;
    cfg.audioMask = 0;
    Recorder r(MF_N2150, 4, cfg);
    Client c(r.port);
    ASSERT_TRUE(c.Ok());
    c.Send(cmd::LIVE_REQ, LiveRequest(0x000F));
    std::optional<Message> info = c.Read();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->header.Command(), cmd::LIVE_CHANNEL_INFO);
    // Two big-endian 16-bit masks, covert then video: 0x000F asked for without 0x0008 leaves
    // 0x0007. The covert channel is still counted among those with video and streams like the
    // others.
    EXPECT_EQ(info->payload, (Bytes{0x00, 0x02, 0x00, 0x07}));  // covert 1; video 0-2, not 3

    CSimLive& live = r.rec.Live();
    ASSERT_TRUE(WaitUntil([&] { return live.LiveConnections().size() == 1; }));
    const int conn = live.LiveConnections()[0];
    // The first picture of a channel goes out without the clock being moved. It has to be waited
    // for here, because the counts in the loop start from it.
    ASSERT_TRUE(WaitUntil([&] { return live.SentCount(conn, 0) == 1 && live.SentCount(conn, 2) == 1; }));
    // Ten frames a second: each 100 ms of the clock brings one more of each channel, never more.
    for (int step = 1; step <= 10; ++step) {
        // Waiting for the exact count after each step keeps test and streaming thread together. A
        // second picture in one step would put a later count beyond 1 + step, and that wait would
        // run out.
        Step(100);
        ASSERT_TRUE(WaitUntil([&] {
            return live.SentCount(conn, 0) == 1u + step && live.SentCount(conn, 1) == 1u + step &&
                   live.SentCount(conn, 2) == 1u + step;
        })) << step;
    }
    EXPECT_EQ(live.SentCount(conn, 3), 0u);

    // What arrived is what the record holds, unit for unit, each channel starting on a key frame.
    std::map<int, std::size_t> seen;
    // Three channels with one first picture and ten paced ones each make 3 * 11 = 33 units.
    for (int i = 0; i < 33; ++i) {
        std::optional<Unit> u = c.ReadUnit();
        ASSERT_TRUE(u) << i;
        const int ch = FrameChannel(u->bytes);
        EXPECT_EQ(u->last.CamID(), ch);
        const std::vector<SimSentUnit> sent = live.Sent(conn, ch);
        // seen[ch] is the index of the channel's next unit in the record. Checking it first keeps
        // the access below within range if more units arrive than were noted.
        ASSERT_LT(seen[ch], sent.size());
        const SimSentUnit& s = sent[seen[ch]++];
        EXPECT_EQ(u->bytes, s.unit) << ch;
        EXPECT_EQ(u->last.Word3(), s.timeSeconds);
        if (s.seq == 0) {
            EXPECT_TRUE(s.key);
        }
        // The top two bits of this header byte are zero for a key picture and nonzero for the
        // others.
        EXPECT_EQ((u->bytes.at(live_unit::kFrameHeaderAt + 2) >> 6) == 0, s.key);
    }
    EXPECT_EQ(seen[0], 11u);
    EXPECT_EQ(seen[2], 11u);

    c.Send(cmd::LIVE_STOP);
    ASSERT_TRUE(WaitUntil([&] { return live.LiveConnections().empty(); }));
    std::optional<Message> ack = c.Read();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->header.Command(), cmd::LIVE_STOP_ACK);
    // Ten more frame times pass after the stop; with the stream still running they would bring new
    // pictures.
    Step(1000);
    EXPECT_FALSE(c.Read(200));
    EXPECT_EQ(live.SentCount(conn, 0), 11u);
}

// Three separate recorders under one manual clock: a P6000 of the older generation, one that
// refuses, and one with sound.
TEST(SimLive, OlderGenerationRefusalsAndAudio) {
    CClockOverride manual(ClockMode::Manual);
    {
        // The older request carries its mask in word 2; the stream is PES packets routed by CamID.
        Recorder r(MF_P6000, 4, SmallLive(), 0);
        Client c(r.port);
        c.Send(cmd::LIVE_REQ_OLD, {}, 0x0004);
        std::optional<Message> info = c.Read();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->payload,
                  (Bytes{0, 0, 0, 0x0F}));  // every channel with a picture; the asked one streams
        // Mask 0x0004 asks for channel 2 alone, so the first unit to arrive has to be that
        // channel's.
        std::optional<Unit> u = c.ReadUnit();
        ASSERT_TRUE(u);
        EXPECT_EQ(u->last.CamID(), 2);
        ASSERT_GT(u->bytes.size(), 36u);
        EXPECT_EQ(Bytes(u->bytes.begin(), u->bytes.begin() + 4), (Bytes{0, 0, 1, 0xE0}));
        EXPECT_EQ(u->bytes[27], 1);  // an intra picture first
    }
    {
        SimLiveConfig cfg = SmallLive();
        // The configured code 2 comes back as a big-endian 32-bit word in the refusal, and the
        // connection must not be listed as live.
        cfg.liveNack = 2;
        Recorder r(MF_K7000, 4, cfg);
        Client c(r.port);
        c.Send(cmd::LIVE_REQ, LiveRequest(1));
        std::optional<Message> m = c.Read();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->header.Command(), cmd::LIVE_NACK);
        EXPECT_EQ(m->payload, (Bytes{0, 0, 0, 2}));
        EXPECT_TRUE(r.rec.Live().LiveConnections().empty());
    }
    {
        // S7000 audio units: one block of each live channel's own tone, ascending, mask at 40.
        SimLiveConfig cfg = SmallLive();
        // Channels 0 and 2 have sound. The request covers 0 to 2, so an audio unit carries two
        // blocks although three channels stream.
        cfg.audioMask = 0x0005;
        cfg.audioFlag = true;
        Recorder r(MF_S7000, 4, cfg);
        Client c(r.port);
        c.Send(cmd::LIVE_REQ, LiveRequest(0x0007));
        ASSERT_TRUE(c.Read());
        // Built with the same arguments as the expected sources, so these tones give the same
        // blocks in the same order. Next moves on by one block and is called once per audio unit,
        // which keeps them level with the stream.
        CAudioTone tone0(1, MF_S7000, 0), tone2(1, MF_S7000, 2);
        int audioUnits = 0;
        // When nothing arrives within 300 ms of real time the clock is moved by 16 ms. The limit
        // of 100 rounds ends the test if the sound never comes.
        for (int i = 0; i < 100 && audioUnits < 3; ++i) {
            std::optional<Unit> u = c.ReadUnit(cmd::LIVE_DATA, 300);
            if (!u) {
                Step(16);
                continue;
            }
            // The flag is expected on pictures as well as sound, so it is checked before the
            // pictures are skipped. What marks an audio unit is the magic word at byte 16.
            EXPECT_TRUE(u->last.AudioFlag());
            if (BE32(u->bytes, 16) != AudioBlockMagic) continue;
            ++audioUnits;
            // A 64-byte head and two blocks of 48 bytes make 160: channel 0 takes bytes 64 to 111
            // and channel 2 takes 112 to 159.
            ASSERT_EQ(u->bytes.size(), 64u + 2 * 48u);
            EXPECT_EQ(BE32(u->bytes, 40), 0x5u);
            const AudioBlock& a = tone0.Next();
            EXPECT_EQ(Bytes(u->bytes.begin() + 64, u->bytes.begin() + 112), Bytes(a.data, a.data + a.size));
            const AudioBlock& b = tone2.Next();
            EXPECT_EQ(Bytes(u->bytes.begin() + 112, u->bytes.end()), Bytes(b.data, b.data + b.size));
        }
        EXPECT_EQ(audioUnits, 3);
    }
}

// Each fault on its own channel; the check reads the first unit of that channel as it arrived.
struct FaultCase {
    SimLiveFault fault;
    int count;
    std::function<void(const Unit& u, const SimSentUnit& clean)> check;
};

// Case k is put on channel k, so a call can have at most the four cases that the recorder has
// channels. channelOf finds the channel from the bytes of a unit, because its place depends on the
// family's layout.
void RunFaults(int family, const std::vector<FaultCase>& cases,
               const std::function<int(const Bytes&)>& channelOf) {
    CClockOverride manual(ClockMode::Manual);
    // Larger pictures than in the other tests, so that a unit takes several fragments; the lost
    // fragment case counts on three.
    SimLiveConfig cfg = SmallLive(704, 480, 10);
    cfg.audioMask = 0;
    Recorder r(family, 4, cfg);
    CSimLive& live = r.rec.Live();
    // The faults are set before the client connects, so they meet the first unit of each channel.
    for (std::size_t k = 0; k < cases.size(); ++k)
        ASSERT_TRUE(live.InjectFault(cases[k].fault, static_cast<int>(k), cases[k].count))
            << SimLiveFaultName(cases[k].fault);
    // A fault that rewrites a field of another family's layout must be refused: P7000 has no video
    // size field of the P6000 kind, and the others have no P7000 length word.
    EXPECT_FALSE(
        live.InjectFault(family == MF_P7000 ? SimLiveFault::BadVideoSize : SimLiveFault::BadP7000Length, 0));
    Client c(r.port);
    c.Send(cmd::LIVE_REQ, LiveRequest(0x000F));
    ASSERT_TRUE(c.Read());
    std::map<int, std::vector<Unit>> got;
    // Reads until every channel with a case has delivered something, and moves the clock by one
    // frame time when the socket is quiet. A channel that stays silent ends the loop after 60
    // rounds and is caught by the check below.
    for (int i = 0; i < 60 && got.size() < cases.size(); ++i) {
        std::optional<Unit> u = c.ReadUnit(cmd::LIVE_DATA, 300);
        if (!u) {
            Step(100);
            continue;
        }
        got[channelOf(u->bytes)].push_back(*u);
    }
    const int conn = live.LiveConnections().at(0);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(SimLiveFaultName(cases[k].fault));
        const std::vector<SimSentUnit> sent = live.Sent(conn, static_cast<int>(k));
        ASSERT_FALSE(sent.empty());
        // Looking up a channel that delivered nothing creates an empty list, so this fails with
        // the fault's name instead of reading a unit that isn't there.
        ASSERT_FALSE(got[static_cast<int>(k)].empty());
        cases[k].check(got[static_cast<int>(k)][0], sent[0]);
    }
}

TEST(SimLive, FaultsOfTheStreamFrameHeaderFamilies) {
    RunFaults(
        MF_K7000,
        {{SimLiveFault::TruncatedUnit, 1,
          [](const Unit& u, const SimSentUnit& s) {
              StreamFrameHeaderRecord h;
              h.Load(u.bytes.data() + live_unit::kFrameHeaderAt, 64);
              // The header still gives the full size, while fewer bytes than that follow it.
              EXPECT_GT(h.DataSize2(), u.bytes.size() - live_unit::kFrameDataAt);  // the data is shorter
              EXPECT_EQ(s.fault, SimLiveFault::TruncatedUnit);
          }},
         {SimLiveFault::BadSize20, 1,
          [](const Unit& u, const SimSentUnit&) {
              StreamFrameHeaderRecord h;
              h.Load(u.bytes.data() + live_unit::kFrameHeaderAt, 64);
              // Both size fields are 1000 too large, and they agree with each other, so comparing
              // them wouldn't reveal the fault.
              EXPECT_EQ(h.DataSize2(), u.bytes.size() - live_unit::kFrameDataAt + 1000);
              EXPECT_EQ(h.DataSize(), h.DataSize2());
          }},
         {SimLiveFault::LostFragment, 1,
          [](const Unit& u, const SimSentUnit& s) {
              // The record notes three fragments for the whole unit; two arrived and were joined,
              // which leaves a gap.
              EXPECT_EQ(s.fragments, 3u);
              EXPECT_EQ(u.fragments, 2);
              EXPECT_LT(u.bytes.size(), s.unit.size());
          }},
         {SimLiveFault::CorruptBytes, 1,
          [](const Unit& u, const SimSentUnit& s) {
              EXPECT_EQ(u.bytes, s.unit);  // the record holds the corrupted bytes as sent
              // This case is the fourth, so it runs on channel 3, and the size and rate are those
              // set in RunFaults. The shared cache then gives the clip without the damage to
              // compare with.
              const ClipParams p{1, MF_K7000, 3, "", 704, 480, 10};
              const auto clip = CSimLive::SharedCache()->Get(p);
              ASSERT_TRUE(clip);
              const Bytes& clean = clip->frames[0].data;
              const Bytes d(s.Data().begin(), s.Data().begin() + static_cast<std::ptrdiff_t>(clean.size()));
              EXPECT_NE(d, clean);
              std::size_t differ = 0;
              for (std::size_t i = 0; i < clean.size(); ++i) differ += d[i] != clean[i];
              // Exactly 16 bytes of the picture data are changed, and the length stays the same.
              EXPECT_EQ(differ, 16u);
              EXPECT_EQ(u.bytes.at(live_unit::kFrameHeaderAt + 5), 44);  // header intact
          }}},
        FrameChannel);
}

// The same scheme for the two layouts that don't use the stream frame header. Sizes are big-endian
// in P7000 units and little-endian in P6000 units, and the lambda after each list finds the
// channel.
TEST(SimLive, FaultsOfTheP7000AndP6000Layouts) {
    RunFaults(
        MF_P7000,
        {{SimLiveFault::BadP7000Length, 1,
          [](const Unit& u, const SimSentUnit&) {
              // The first word normally counts the bytes after itself, which is the unit's size
              // less 4. Here it is 100000 more.
              EXPECT_EQ(BE32(u.bytes, 0), u.bytes.size() - 4 + 100000);
          }},
         {SimLiveFault::BadSizeWord, 1,
          [](const Unit& u, const SimSentUnit&) {
              // The size sits in bits 8 to 23 of this word, and the fault sets all 16 of them.
              EXPECT_EQ((BE32(u.bytes, live_unit::kP7000VideoAt + 4) >> 8) & 0xFFFF, 0xFFFFu);
          }},
         {SimLiveFault::LostUnit, 1,
          [](const Unit& u, const SimSentUnit& s) {
              // The key picture is in the record but was not sent. The first unit to arrive is
              // thus a later one, with the not-key bit set: the client is left without the picture
              // the others build on.
              EXPECT_FALSE(s.sent);
              EXPECT_TRUE(s.key);
              EXPECT_NE(BE32(u.bytes, live_unit::kP7000VideoAt + 8) & P7000FrameHeaderRecord::kNotKeyBit, 0u);
          }},
         {SimLiveFault::Burst, 5,
          [](const Unit&, const SimSentUnit& s) { EXPECT_EQ(s.fault, SimLiveFault::Burst); }}},
        [](const Bytes& u) { return static_cast<int>((BE32(u, live_unit::kP7000VideoAt + 8) >> 5) & 0x1F); });

    // The size here is the low 20 bits of the word at byte 20, all set by the fault. Of the marker
    // it is enough that the first word no longer matches.
    RunFaults(MF_P6000,
              {{SimLiveFault::BadVideoSize, 1,
                [](const Unit& u, const SimSentUnit&) { EXPECT_EQ(LE32(u.bytes, 20) & 0xFFFFF, 0xFFFFFu); }},
               {SimLiveFault::NoP6000Marker, 1,
                [](const Unit& u, const SimSentUnit&) { EXPECT_NE(LE32(u.bytes, 0), kP6000FrameMarker); }},
               {SimLiveFault::UnitPastBuffer, 1,
                [](const Unit& u, const SimSentUnit&) {
                    EXPECT_EQ(u.bytes.size(), static_cast<std::size_t>(kSimUnitPastBufferBytes));
                }},
               {SimLiveFault::StallChannel, 3,
                [](const Unit&, const SimSentUnit& s) {
                    // Three frame times silent: the first unit sent is the stream's first picture, late.
                    EXPECT_EQ(s.seq, 0u);
                    EXPECT_TRUE(s.key);
                }}},
              [](const Bytes& u) { return static_cast<int>(u.at(8) & 0xF); });
}

// Both faults run side by side on one connection, which also shows that a burst or a stall on one
// channel leaves the other's timing alone.
TEST(SimLive, BurstAndStallAgainstTheClock) {
    CClockOverride manual(ClockMode::Manual);
    SimLiveConfig cfg = SmallLive();
    cfg.audioMask = 0;
    Recorder r(MF_VX3020, 4, cfg);
    CSimLive& live = r.rec.Live();
    ASSERT_TRUE(live.InjectFault(SimLiveFault::Burst, 0, 30));
    ASSERT_TRUE(live.InjectFault(SimLiveFault::StallChannel, 1, 5));
    Client c(r.port);
    c.Send(cmd::LIVE_REQ, LiveRequest(0x0003));
    ASSERT_TRUE(c.Read());
    ASSERT_TRUE(WaitUntil([&] { return live.LiveConnections().size() == 1; }));
    const int conn = live.LiveConnections()[0];
    // At the first frame time channel 0 sends 30 pictures at once; channel 1 nothing.
    ASSERT_TRUE(WaitUntil([&] { return live.SentCount(conn, 0) == 30; }));
    // The clock hasn't moved yet, so this is still the first frame time, the first of the five
    // that channel 1 skips.
    EXPECT_EQ(live.SentCount(conn, 1), 0u);
    for (int step = 1; step <= 6; ++step) {
        Step(100);
        // The burst isn't made up for by a pause: after the 30 pictures channel 0 goes on with one
        // per frame time, from 31 to 36.
        ASSERT_TRUE(WaitUntil([&] { return live.SentCount(conn, 0) == 30u + step; })) << step;
    }
    // Silent for five frame times, then one a frame time.
    ASSERT_TRUE(WaitUntil([&] { return live.SentCount(conn, 1) == 2; }));
    // Frame times 0 to 4 are silent, so the steps 5 and 6 bring two pictures. The first of them
    // has number 0, so the stall delays the stream and drops nothing.
    EXPECT_EQ(live.Sent(conn, 1)[0].seq, 0u);
}

// Play is started on the recorder directly, with no request from the client. Video sent then goes
// from 5 on credit to 8 after the grant and 9 after the single step.
TEST(SimLive, PlayDataFollowsGrantsAndCountsControls) {
    CClockOverride manual(ClockMode::Manual);
    SimLiveConfig cfg = SmallLive();
    cfg.audioMask = 0;
    Recorder r(MF_K7000, 4, cfg);
    Client c(r.port);
    // The connection's number is needed to start play, and it exists only once the recorder has
    // accepted the client.
    ASSERT_TRUE(WaitUntil([&] { return r.rec.Sim().Connections().size() == 1; }));
    const int conn = r.rec.Sim().Connections()[0];
    CSimLive& live = r.rec.Live();
    SimPlayState ps;
    // Channel 2 alone plays, with credit for five frames.
    ps.channelMask = 0x0004;
    ps.speedLevel = 2;
    ps.initialCredit = 5;
    ps.startMs = 1'600'000'000'000LL;
    ASSERT_TRUE(live.StartPlay(conn, ps));

    // Five frames on credit, then the recorder waits however far the clock runs.
    for (int i = 0; i < 5; ++i) {
        std::optional<Unit> u = c.ReadUnit(cmd::PLAY_DATA, 300);
        if (!u) {
            Step(100);
            // Takes back the count of a round that brought no unit, so i counts units received and
            // also indexes the record.
            --i;
            continue;
        }
        EXPECT_EQ(u->last.SpeedCode(), 12);
        ASSERT_EQ(u->bytes.size(), live.Sent(conn, 2, true)[static_cast<std::size_t>(i)].unit.size());
        // The time in the unit is in whole seconds: startMs / 1000. All five frames must still
        // show the starting second.
        EXPECT_EQ(BE32(u->bytes, 24), 1'600'000'000u);  // the recording time
        // Channel 2 is named from one, hence Cam03. The name is zero-padded to 32 bytes, and the
        // checksum before it covers the padding too.
        std::array<std::uint8_t, 32> name{'C', 'a', 'm', '0', '3'};
        EXPECT_EQ(Bytes(u->bytes.begin() + 96, u->bytes.begin() + 128), Bytes(name.begin(), name.end()));
        EXPECT_EQ(BE32(u->bytes, 92), Crc32(0, name.data(), name.size()));
    }
    // Ten frame times pass without credit, and nothing may be sent.
    Step(1000);
    EXPECT_FALSE(c.ReadUnit(cmd::PLAY_DATA, 200));
    SimPlayStats st = live.PlayStats(conn);
    EXPECT_EQ(st.videoSent, 5u);
    EXPECT_TRUE(st.waitingForCredit);
    // The whole wait counts as one stall, however many frame times it lasts.
    EXPECT_EQ(st.stalls, 1u);

    PlayGrantRecord g;
    // A grant travels in the PLAY_SPEED message. Three more frames may follow, which brings the
    // total to 5 + 3 = 8.
    g.Set(PlayGrantRecord::count, 3);
    c.Send(cmd::PLAY_SPEED, g.ToVector());
    for (int i = 0; i < 3; ++i) {
        std::optional<Unit> u = c.ReadUnit(cmd::PLAY_DATA, 300);
        if (!u) {
            Step(100);
            --i;
            continue;
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return live.PlayStats(conn).videoSent == 8; }));

    // Paused, each step sends one frame; the channel mask is recorded.
    c.Send(cmd::PLAY_PAUSE);
    PlayChannelMaskRecord m;
    m.Set(PlayChannelMaskRecord::play_mask, 0x0004);
    m.Set(PlayChannelMaskRecord::visible_mask, 0x000F);
    c.Send(cmd::PLAY_CHANNEL_MASK, m.ToVector());
    // The pause was sent before this message on the same connection, so once the mask has been
    // counted the pause has been read as well.
    ASSERT_TRUE(WaitUntil([&] { return live.PlayStats(conn).channelMaskMessages == 1; }));
    // The credit is used up at this point, 5 + 3 frames having been sent, so the step sends its
    // frame without needing a grant.
    c.Send(cmd::PLAY_NEXT_STEP);
    ASSERT_TRUE(c.ReadUnit(cmd::PLAY_DATA, 2000));
    // Paused, a second of the clock brings nothing more.
    Step(1000);
    EXPECT_FALSE(c.ReadUnit(cmd::PLAY_DATA, 200));
    st = live.PlayStats(conn);
    EXPECT_EQ(st.pauses, 1u);
    EXPECT_EQ(st.nextSteps, 1u);
    EXPECT_EQ(st.grantMessages, 1u);
    EXPECT_EQ(st.granted, 3u);
    EXPECT_EQ(st.videoSent, 9u);
    EXPECT_EQ(st.playChannelMask, 0x0004u);
    EXPECT_EQ(st.visibleChannelMask, 0x000Fu);
}

// Counts are compared as differences between two moments, because the number of frames sent before
// a control takes effect isn't fixed.
TEST(SimLive, PlayFollowsTheChannelMaskTheSpeedAndItsOwnFaults) {
    CClockOverride manual(ClockMode::Manual);
    SimLiveConfig cfg = SmallLive();
    cfg.audioMask = 0;
    Recorder r(MF_K7000, 4, cfg);
    Client c(r.port);
    ASSERT_TRUE(WaitUntil([&] { return r.rec.Sim().Connections().size() == 1; }));
    const int conn = r.rec.Sim().Connections()[0];
    CSimLive& live = r.rec.Live();
    // Having the clips ready keeps the making of them out of the counts that are taken against the
    // clock.
    ASSERT_TRUE(live.PrepareClips(0x0003));
    SimPlayState ps;
    ps.channelMask = 0x0003;
    // Far more than this test can use up, so a lack of credit can't be what stops a channel.
    ps.initialCredit = 100000;
    ASSERT_TRUE(live.StartPlay(conn, ps));
    // The third argument picks the play record; without it the count is the live one, as used at
    // the end of this test.
    auto sent = [&](int ch) { return live.SentCount(conn, ch, true); };
    ASSERT_TRUE(WaitUntil([&] {
        // The clock is moved inside the condition, so play goes on for as long as the wait lasts.
        Step(100);
        return sent(0) >= 2 && sent(1) >= 2;
    }));

    // The channel mask plays the channels asked for that the screen shows: channel 0 stops.
    PlayChannelMaskRecord m;
    // 0x0003 asked for and 0x0002 visible leave 0x0002, so channel 1 alone goes on.
    m.Set(PlayChannelMaskRecord::play_mask, 0x0003);
    m.Set(PlayChannelMaskRecord::visible_mask, 0x0002);
    c.Send(cmd::PLAY_CHANNEL_MASK, m.ToVector());
    ASSERT_TRUE(WaitUntil([&] { return live.PlayStats(conn).channelMaskMessages == 1; }));
    // Taken after the mask message was counted, so from here on channel 0 must not grow at all.
    const std::size_t ch0 = sent(0), ch1 = sent(1);
    for (int i = 0; i < 10; ++i) Step(100);
    EXPECT_EQ(sent(0), ch0);
    const std::size_t atLevel1 = sent(1) - ch1;
    // Ten steps of 100 ms are one second, so about ten frames. The margin allows for a frame still
    // being made when a count is read.
    EXPECT_NEAR(double(atLevel1), 10.0, 2.0);  // 10 fps

    // Level 3 sends four recorded frames per frame time, with its speed code.
    live.SetPlaySpeed(conn, 3);
    const std::size_t before = sent(1);
    for (int i = 0; i < 10; ++i) Step(100);
    // Ten frame times of four frames give 40, with a margin of one frame time's worth.
    EXPECT_NEAR(double(sent(1) - before), 40.0, 4.0);
    EXPECT_EQ(live.Sent(conn, 1, true).back().speedCode, PlaySpeedCode(MF_K7000, 3));

    // Play takes its own faults, and none that rewrite a live header field.
    EXPECT_FALSE(live.InjectPlayFault(SimLiveFault::BadSize20, 1));
    ASSERT_TRUE(live.InjectPlayFault(SimLiveFault::TruncatedUnit, 1));
    // A unit already being made when the fault was asked for goes out whole; the next one is cut.
    const std::size_t n = live.Sent(conn, 1, true).size();
    // Both the copy of the record and the index are kept outside the condition, so that they still
    // point at the cut unit once the wait is over.
    std::vector<SimSentUnit> units;
    std::size_t at = 0;
    ASSERT_TRUE(WaitUntil([&] {
        Step(100);
        units = live.Sent(conn, 1, true);
        for (at = n; at < units.size(); ++at)
            if (units[at].fault == SimLiveFault::TruncatedUnit) return true;
        return false;
    }));
    const SimSentUnit& cut = units[at];
    // In a play unit the data starts after 192 bytes and its length stands at byte 28, so a whole
    // unit would have at least the sum of the two.
    EXPECT_LT(cut.unit.size(), 192 + BE32(cut.unit, 28));  // shorter than its header says
    EXPECT_EQ(live.SentCount(conn, 1), 0u);                // nothing of it went to live
}

// The P7000 two-field framing as it arrives: the size word ends the top field where the bottom one
// starts, and FFmpeg decodes both to what the clip's own fields decode to.
TEST(SimLive, P7000FieldsAsReceivedDecode) {
    CClockOverride manual(ClockMode::Manual);
    SimLiveConfig cfg = SmallLive(704, 480, 10);
    cfg.audioMask = 0;
    Recorder r(MF_P7000, 4, cfg);
    Client c(r.port);
    c.Send(cmd::LIVE_REQ, LiveRequest(0x0001));
    ASSERT_TRUE(c.Read());
    const ClipParams p{1, MF_P7000, 0, "", 704, 480, 10};
    const auto clip = CSimLive::SharedCache()->Get(p);
    ASSERT_TRUE(clip);
    // Top and bottom fields are decoded as two separate streams, and a decoder carries state from
    // picture to picture, so each field needs its own. The A pair takes what arrived, the B pair
    // the clip's fields.
    CTestDecoder topA(AV_CODEC_ID_H264), bottomA(AV_CODEC_ID_H264), topB(AV_CODEC_ID_H264),
        bottomB(AV_CODEC_ID_H264);
    std::vector<DecodedPicture> got, want;
    for (int i = 0; i < 4; ++i) {
        std::optional<Unit> u = c.ReadUnit(cmd::LIVE_DATA, 300);
        if (!u) {
            Step(100);
            // A round without a unit is repeated after one frame time, so i stays the index of the
            // matching clip frame.
            --i;
            continue;
        }
        const Bytes& b = u->bytes;
        const std::size_t frameAt = live_unit::kP7000VideoAt;
        // The size word counts units of four bytes from the start of the frame header. A value of
        // 256 gives 1024: the top field is then the 1004 bytes after the 20-byte header, and the
        // bottom field starts 1024 bytes in.
        const std::size_t dataSize = ((BE32(b, frameAt + 4) >> 8) & 0xFFFF) * 4;
        ASSERT_EQ(BE32(b, 0), b.size() - 4);
        // Makes sure that some bytes are left for the bottom field; otherwise the unsigned
        // subtraction for its length below would wrap round.
        ASSERT_LT(dataSize, b.size() - frameAt);
        ASSERT_TRUE(topA.Decode(b.data() + frameAt + 20, dataSize - 20, got));
        ASSERT_TRUE(bottomA.Decode(b.data() + frameAt + dataSize, b.size() - frameAt - dataSize, got));
        const ClipFrame& f = clip->frames[static_cast<std::size_t>(i)];
        // The clip holds both fields in one buffer, and firstFieldSize is where the second one
        // begins.
        ASSERT_TRUE(topB.Decode(f.data.data(), f.firstFieldSize, want));
        ASSERT_TRUE(bottomB.Decode(f.data.data() + f.firstFieldSize, f.data.size() - f.firstFieldSize, want));
    }
    // Two empty lists would be equal as well, so pictures must have come out before the comparison
    // means anything.
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
}

// P6000 pictures of 480 lines come as stacked fields unless the login answer's func2 bit 2 says whole.
TEST(SimLive, P6000PicturesFollowTheLoginFunc2Bit) {
    // Run once for each setting of the bit, with a recorder of its own, and what arrives must be
    // the clip made for that setting.
    CClockOverride manual(ClockMode::Manual);
    for (const bool whole : {false, true}) {
        SimLiveConfig cfg = SmallLive(704, 480, 10);
        cfg.audioMask = 0;
        Recorder r(MF_P6000, 4, cfg);
        SimLoginConfig login;
        // 4 is bit 2 alone. The answer is set before the clips are prepared and the client
        // connects, so both go by it.
        login.func2 = whole ? 4 : 0;
        r.rec.SetLogin(login);
        // The clip is made before the request, so the wait below is for its sending, not its encoding.
        ASSERT_TRUE(r.rec.Live().PrepareClips(0x0001));
        Client c(r.port);
        c.Send(cmd::LIVE_REQ, LiveRequest(0x0001));
        ASSERT_TRUE(c.Read());
        std::optional<Unit> u = c.ReadUnit();
        ASSERT_TRUE(u);
        ClipParams p{1, MF_P6000, 0, "", 704, 480, 10};
        // The cache must be asked for the same kind of picture as the recorder sends, or the clip
        // compared with would be the other one.
        p.func2Bit2 = whole;
        const auto clip = CSimLive::SharedCache()->Get(p);
        ASSERT_TRUE(clip);
        // The picture data follows a 40-byte head and must match the clip's first frame to the
        // last byte.
        EXPECT_EQ(Bytes(u->bytes.begin() + 40, u->bytes.end()), clip->frames[0].data) << whole;
    }
}

// Checks what the parser fills in, then hands the stored fault text to a recorder, which can tell
// whether the fault suits its family.
TEST(SimLive, CommandLine) {
    const char* argv[] = {"dvrsim",     "--covert",     "0x0002",   "--no-video", "8",
                          "--size",     "352x240",      "--fps",    "10",         "--fault",
                          "size20:1:2", "--audio-flag", "--family", "K7000"};
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions(static_cast<int>(std::size(argv)), const_cast<char**>(argv), &o, &error))
        << error;
    // Masks are taken in hex or decimal. Size and rate name no channel, so channels from the first
    // to the last are looked at.
    EXPECT_EQ(o.live.covertMask, 0x0002);
    EXPECT_EQ(o.live.noVideoMask, 0x0008);
    EXPECT_EQ(o.live.format[15].width, 352);
    EXPECT_EQ(o.live.format[0].height, 240);
    EXPECT_EQ(o.live.format[3].fps, 10);
    EXPECT_TRUE(o.live.audioFlag);
    ASSERT_EQ(o.faults.size(), 1u);
    CSimRecorder rec(Config(MF_K7000, 1, 4));
    // The parser has kept the fault as text; turning it into a fault is left to the recorder,
    // since the family decides which ones exist.
    EXPECT_TRUE(rec.Live().ParseFaultOption(o.faults[0], &error)) << error;
    EXPECT_FALSE(rec.Live().ParseFaultOption("n:0", &error));  // no P7000 length word in this family

    // An unknown fault name is refused by the parser already. 0x10000 is one more than a 16-bit
    // channel mask can hold, and a rate of 0 would give no frame time.
    const std::vector<std::vector<const char*>> bad = {{"dvrsim", "--fault", "bogus"},
                                                       {"dvrsim", "--size", "100x100"},
                                                       {"dvrsim", "--covert", "0x10000"},
                                                       {"dvrsim", "--fps", "0"}};
    for (const auto& args : bad) {
        EXPECT_FALSE(
            ParseSimOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), &o, &error))
            << args[1];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
