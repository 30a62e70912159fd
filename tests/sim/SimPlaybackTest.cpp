// The simulated recorder's play control as a client on the socket sees it, checked against bytes
// written from the message tables: the older play's channel information and frames (prefix, the live
// stream's PES packet with the play's time stamps and picture type, speed code and channel in the
// header) within the grants, steps and backward play of key pictures, refusals, the stop; the newer
// acceptance.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Socket.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "sim/SimOptions.h"
#include "sim/SimLive.h"
#include "sim/SimRecorder.h"
#include "sim/clips/ClipCache.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Be(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Message {
    Bytes header, payload;  // as on the wire
    int Code() const { return int((std::uint32_t(header[2]) << 8 | header[3]) >> 7); }
    bool Last() const { return header[4] & 0x40; }
};

class Client {
public:
    explicit Client(int port) {
        std::uint32_t lo = 0;
        SockParseIPv4("127.0.0.1", &lo);
        m_s = SockCreateTcp();
        SockConnect(m_s, lo, port, 2000);
    }
    ~Client() { closesocket(m_s); }
    // A header of `code` (word 2 as given) and the payload, as the program sends them.
    void Send(int code, const Bytes& payload = {}, std::uint32_t word2 = 0) {
        const Bytes wire =
            Cat({Be(std::uint32_t(code) << 7), Be(std::uint32_t(payload.size())), Be(word2), Be(0), payload});
        ::send(m_s, wire.data(), wire.size(), MSG_NOSIGNAL);
    }
    std::optional<Message> Read(int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (m_in.size() >= 16) {
                const std::size_t size = std::size_t(m_in[6]) << 8 | m_in[7];
                if (m_in.size() >= 16 + size) {
                    Message m{Bytes(m_in.begin(), m_in.begin() + 16),
                              Bytes(m_in.begin() + 16, m_in.begin() + long(16 + size))};
                    m_in.erase(m_in.begin(), m_in.begin() + long(16 + size));
                    return m;
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{m_s, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) continue;
            std::uint8_t buf[65536];
            const ssize_t n = ::recv(m_s, buf, sizeof buf, 0);
            if (n <= 0) return std::nullopt;
            m_in.insert(m_in.end(), buf, buf + n);
        }
    }
    // The fragments of one frame put together, with the last fragment's header.
    std::optional<Message> ReadFrame(int timeoutMs = 5000) {
        Message f;
        for (;;) {
            std::optional<Message> m = Read(timeoutMs);
            if (!m) return std::nullopt;
            f.payload.insert(f.payload.end(), m->payload.begin(), m->payload.end());
            if (m->Last()) {
                f.header = m->header;
                return f;
            }
        }
    }

private:
    SOCKET m_s = INVALID_SOCKET;
    Bytes m_in;
};

SimConfig Config(int generation) {
    SimConfig c;
    c.family = generation == 0 ? MF_P6000 : MF_K7000;
    c.generation = generation;
    c.channels = 4;
    return c;
}

// A span of channel 0 at least ten minutes long.
SimSpan LongSpan(CSimRecorder& rec) {
    for (const SimSpan& s : rec.Store().Spans(rec.Search().Now()))
        if (s.channel == 0 && s.end - s.start >= 600) return s;
    return {};
}

}  // namespace

TEST(SimPlayback, OlderFramesWithinGrantsStepsAndStop) {
    CClockOverride manual(ClockMode::Manual);
    CSimRecorder rec(Config(0));
    SimLiveConfig lc = rec.Live().Config();
    for (auto& f : lc.format) f = {176, 144, 10};
    rec.Live().SetConfig(lc);
    SimPlaybackConfig pc;
    pc.olderPtsBase = 0x89ABCDEF;
    pc.olderFragment = 1000;
    rec.Playback().SetConfig(pc);
    // The older live stream's pictures of channel 0: a key picture at every whole second.
    ClipParams cp;
    cp.generation = 0;
    cp.family = MF_P6000;
    cp.width = 176;
    cp.height = 144;
    cp.fps = 10;
    const auto clip = CSimLive::SharedCache()->Get(cp);
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->frames.size(), 20u);
    ASSERT_TRUE(clip->frames[10].key);
    ASSERT_FALSE(clip->frames[11].key);
    Client c(rec.Listen(0));
    const SimSpan span = LongSpan(rec);
    ASSERT_GT(span.end, 0u);
    // An odd second: its first picture is the clip's second key picture.
    const std::uint32_t start = (span.start + 4) | 1;
    c.Send(cmd::PLAY_ON_REQ_OLD, Cat({{0x00, 0x01, 0x00, 0x00}, Be(start), Be(span.end)}));
    std::optional<Message> info = c.Read();
    ASSERT_TRUE(info);
    // Code 52 (0x1A00), sub-type 0 for four channels; the playing channels.
    EXPECT_EQ(info->header, Cat({Be(0x00001A00), Be(0x40000004), Be(0), Be(0)}));
    EXPECT_EQ(info->payload, Be(0x0001));
    EXPECT_FALSE(c.Read(100)) << "nothing before the first grant";

    c.Send(cmd::PLAY_SPEED, {}, 2);
    // A PES packet of `es`: start code and stream E0, the length after the length field, PTS and DTS
    // with an extension, 27 header bytes; the time stamps (0011 / 0001, bits 32-30, marker; 29-22;
    // 21-15, marker; 14-7; 6-0, marker); private data flag; the picture type at 27.
    auto pes = [](const Bytes& stamp, std::uint8_t type, const std::vector<std::uint8_t>& es) {
        const std::size_t length = es.size() + 30;
        return Cat(
            {{0x00, 0x00, 0x01, 0xE0, std::uint8_t(length >> 8), std::uint8_t(length), 0x80, 0xC1, 0x1B},
             {std::uint8_t(0x30 | stamp[0])},
             Bytes(stamp.begin() + 1, stamp.end()),
             {std::uint8_t(0x10 | stamp[0])},
             Bytes(stamp.begin() + 1, stamp.end()),
             {0x8E},
             Bytes(7, 0),
             {type},
             Bytes(8, 0),
             es});
    };
    std::optional<Message> f = c.ReadFrame();
    ASSERT_TRUE(f);
    // Code 53, speed code 11, channel 0, last fragment; prefix: time, no mark, spare.
    const Bytes first =
        Cat({Be(start), {0, 0, 0, 0}, pes({0x05, 0x26, 0xAF, 0x9B, 0xDF}, 1, clip->frames[10].data)});
    EXPECT_EQ(Bytes(f->header.begin(), f->header.begin() + 6), Cat({Be(0x00001A80), {0x40, 0x0B}}));
    ASSERT_EQ(f->payload.size(), first.size());
    EXPECT_EQ(f->payload, first);
    EXPECT_GT(first.size(), 1000u) << "more than one fragment";
    // The second granted frame falls due 100 ms later, 9000 ticks on: the predicted picture after.
    EXPECT_FALSE(c.Read(100));
    CClock::Advance(100);
    f = c.ReadFrame();
    ASSERT_TRUE(f);
    // 0x89ABCDEF + 9000 = 0x89ABF117.
    EXPECT_EQ(f->payload,
              Cat({Be(start), {0, 0, 0, 0}, pes({0x05, 0x26, 0xAF, 0xE2, 0x2F}, 2, clip->frames[11].data)}));
    CClock::Advance(1000);
    EXPECT_FALSE(c.Read(100)) << "the grants are spent";

    // Paused, a step sends the next picture; backward play sends key pictures only, each a second back,
    // with its own speed code.
    c.Send(cmd::PLAY_PAUSE);
    c.Send(cmd::PLAY_SPEED, {}, 1);
    c.Send(cmd::PLAY_NEXT_STEP);
    f = c.ReadFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->header[5], 11);
    EXPECT_EQ(f->payload[8 + 27], 2);
    c.Send(cmd::PLAY_BACKWARD);
    c.Send(cmd::PLAY_SPEED, {}, 3);
    for (std::uint32_t back = 0; back < 3; ++back) {
        f = c.ReadFrame();
        ASSERT_TRUE(f) << back;
        EXPECT_EQ(f->header[5], kSimOlderBackward);
        EXPECT_EQ(Bytes(f->payload.begin(), f->payload.begin() + 4), Be(start - back));
        // The clip's first picture as it comes round again: its time one second on.
        EXPECT_EQ(Bytes(f->payload.begin() + 8 + 36, f->payload.end()),
                  back % 2 ? clip->loopKey : clip->frames[10].data)
            << back;
        EXPECT_EQ(f->payload[8 + 27], 1);
        EXPECT_FALSE(c.Read(100)) << "a second of recording a second";
        CClock::Advance(1000);
    }
    const int conn = rec.Sim().Connections()[0];
    EXPECT_EQ(rec.Playback().Session(conn).framesSent, 6u);
    const std::vector<SimOlderPlayFrame> sent = rec.Playback().OlderSent(conn);
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[5].picture, std::uint64_t(start - 2) * 10);

    // Forward play pressed twice: double speed, its own code, going on after the last key picture, a
    // picture every 50 ms.
    c.Send(cmd::PLAY_FORWARD);
    c.Send(cmd::PLAY_FORWARD);
    c.Send(cmd::PLAY_SPEED, {}, 2);
    for (int k = 1; k <= 2; ++k) {
        f = c.ReadFrame();
        ASSERT_TRUE(f) << k;
        EXPECT_EQ(f->header[5], kSimOlderSpeed2);
        EXPECT_EQ(Bytes(f->payload.begin() + 8 + 36, f->payload.end()), clip->frames[10 + k].data) << k;
        EXPECT_FALSE(c.Read(100));
        CClock::Advance(50);
    }

    c.Send(cmd::RPLAY_STOP);
    std::optional<Message> off = c.Read();
    ASSERT_TRUE(off);
    EXPECT_EQ(off->header, Cat({Be(0x00001C00), Be(0), Be(0), Be(0)}));
    EXPECT_FALSE(rec.Playback().Session(conn).active);
}

TEST(SimPlayback, RefusalsAndTheNewerAcceptance) {
    CClockOverride manual(ClockMode::Manual);
    CSimRecorder rec(Config(1));
    Client c(rec.Listen(0));
    const SimSpan span = LongSpan(rec);
    ASSERT_GT(span.end, 0u);
    const Bytes range = Cat({Be(0x0003), Bytes(12, 0), Be(span.start + 1), Be(0)});
    SimPlaybackConfig refuse;
    refuse.refuse = 98;
    rec.Playback().SetConfig(refuse);
    c.Send(cmd::PLAY_ON_REQ, range);
    std::optional<Message> m = c.Read();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->header, Cat({Be(0x00001B00), Be(4), Be(0), Be(0)}));
    EXPECT_EQ(m->payload, Be(98));
    rec.Playback().SetConfig({});
    c.Send(cmd::PLAY_ON_REQ_EX, Cat({Be(0x0001), Bytes(12, 0), Be(1000), Be(0)}));  // nothing recorded then
    m = c.Read();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->payload, Be(83));

    c.Send(cmd::PLAY_ON_REQ, range);
    m = c.Read();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->header, Cat({Be(0x00001A80), Be(0), Be(0), Be(0)}));
    m = c.Read();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Code(), cmd::PLAY_CHANNEL_INFO);
    std::uint32_t recorded = 0;
    for (const SimSpan& s : rec.Store().Spans(rec.Search().Now()))
        if (s.channel < 2 && s.start <= span.start + 1 && span.start + 1 < s.end) recorded |= 1u << s.channel;
    EXPECT_EQ(m->payload, Be(recorded));
    EXPECT_TRUE(rec.Live().PlayStats(rec.Sim().Connections()[0]).active);
    c.Send(cmd::RPLAY_STOP);
    // Play audio may come ahead of the answer.
    do m = c.Read();
    while (m && m->Code() == cmd::PLAY_DATA);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Code(), cmd::PLAY_OFF_ACK);
}

TEST(SimPlayback, CommandLineSwitches) {
    const char* argv[] = {"dvrsim", "--play-refuse", "53", "--play-fail", "86", "--play-stop-refuse", "2"};
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions(static_cast<int>(std::size(argv)), const_cast<char**>(argv), &o, &error))
        << error;
    EXPECT_EQ(o.playback.refuse, 53);
    EXPECT_EQ(o.playback.failCode, 86u);
    EXPECT_GE(o.playback.failAfterFrames, 0);
    EXPECT_EQ(o.playback.offRefuse, 2);
    const char* bad[] = {"dvrsim", "--play-refuse", "0"};
    EXPECT_FALSE(ParseSimOptions(3, const_cast<char**>(bad), &o, &error));
    EXPECT_FALSE(error.empty());
}

// The event jump of a paused newer play, against bytes written from the message table: code 106 / 107
// (0x3500 / 0x3580) with 16 bytes (the last PLAY_ABSTIME_CHANGE as sent, the program's clock, the kind
// byte); PLAY_ABSTIME_CHANGE (0x2080) once a second and after a jump, the time in seconds then
// milliseconds. A running play, an unknown kind, nothing further and a short payload move nothing.
TEST(SimPlayback, EventJumpsAndThePlayClockMessages) {
    CClockOverride manual(ClockMode::Manual);
    SimConfig cfg = Config(1);
    cfg.family = MF_M7000;
    CSimRecorder rec(cfg);
    // Two events of one kind on channel 0 with none of that kind between them, inside one span.
    std::vector<SimEvent> ch0;
    for (const SimEvent& e : rec.Store().Events())
        if (e.channel == 0) ch0.push_back(e);
    std::sort(ch0.begin(), ch0.end(), [](const SimEvent& a, const SimEvent& b) { return a.start < b.start; });
    const SimEvent* first = nullptr;
    const SimEvent* second = nullptr;
    for (std::size_t i = 0; i < ch0.size() && !second; ++i)
        for (std::size_t j = i + 1; j < ch0.size(); ++j)
            if (ch0[j].kind == ch0[i].kind) {
                if (ch0[j].start > ch0[i].start) first = &ch0[i], second = &ch0[j];
                break;
            }
    ASSERT_TRUE(second) << "the store holds two events of one kind on channel 0";
    std::uint32_t playFrom = 0;
    for (const SimSpan& s : rec.Store().Spans(rec.Search().Now()))
        if (s.channel == 0 && s.start <= first->start && first->start < s.end) playFrom = s.start;
    ASSERT_GT(playFrom, 0u);
    const auto kind = static_cast<std::uint8_t>(first->kind);

    Client c(rec.Listen(0));
    c.Send(cmd::PLAY_ON_REQ, Cat({Be(0x0001), Bytes(12, 0), Be(playFrom), Be(0)}));
    std::optional<Message> m;
    auto readCode = [&](int code, int timeoutMs = 5000) {
        do m = c.Read(timeoutMs);
        while (m && m->Code() != code);
        return m.has_value();
    };
    ASSERT_TRUE(readCode(cmd::PLAY_CHANNEL_INFO));
    const int conn = rec.Sim().Connections()[0];
    EXPECT_FALSE(readCode(cmd::PLAY_ABSTIME_CHANGE, 100)) << "a second has not passed";
    CClock::Advance(1000);
    ASSERT_TRUE(readCode(cmd::PLAY_ABSTIME_CHANGE));
    EXPECT_EQ(m->header, Cat({Be(0x00002080), Be(8), Be(0), Be(0)}));
    EXPECT_EQ(m->payload, Cat({Be(playFrom), Be(0)}));
    const Bytes abs = m->payload;

    auto waitPlayAt = [&](std::uint32_t t) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (rec.Live().PlayStats(conn).recordingMs != std::int64_t(t) * 1000) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::yield();
        }
        return true;
    };
    auto jump = [&](int code, std::uint32_t from, std::uint8_t k) {
        const Bytes p = Cat({abs, Be(from), {k, 0, 0, 0}});
        EXPECT_EQ(p.size(), 16u);
        c.Send(code, p);
        return p;
    };

    // Running: nothing moves.
    jump(cmd::PLAY_DIRECTION_FORWARD, first->start - 1, kind);
    EXPECT_FALSE(readCode(cmd::PLAY_ABSTIME_CHANGE, 200));

    c.Send(cmd::PLAY_PAUSE);
    const Bytes sent = jump(cmd::PLAY_DIRECTION_FORWARD, first->start - 1, kind);
    ASSERT_TRUE(readCode(cmd::PLAY_ABSTIME_CHANGE));
    EXPECT_EQ(m->payload, Cat({Be(first->start), Be(0)}));
    EXPECT_TRUE(waitPlayAt(first->start)) << "one unit a channel at the event's start";
    SimPlaySession s = rec.Playback().Session(conn);
    EXPECT_EQ(s.jumps, 1u);
    EXPECT_EQ(Bytes(s.lastJump.begin(), s.lastJump.end()), sent);
    EXPECT_TRUE(rec.Live().PlayStats(conn).paused) << "it stays paused";

    jump(cmd::PLAY_DIRECTION_FORWARD, first->start, kind);
    ASSERT_TRUE(readCode(cmd::PLAY_ABSTIME_CHANGE));
    EXPECT_EQ(m->payload, Cat({Be(second->start), Be(0)}));
    EXPECT_TRUE(waitPlayAt(second->start));
    jump(cmd::PLAY_DIRECTION_BACKWARD, second->start, kind);
    ASSERT_TRUE(readCode(cmd::PLAY_ABSTIME_CHANGE));
    EXPECT_EQ(m->payload, Cat({Be(first->start), Be(0)}));
    EXPECT_TRUE(waitPlayAt(first->start));

    // A kind the store never holds, nothing after the last event, a short payload: nothing moves.
    jump(cmd::PLAY_DIRECTION_FORWARD, first->start - 1, 0x55);
    jump(cmd::PLAY_DIRECTION_FORWARD, 0xFFFFFFF0u, kind);
    c.Send(cmd::PLAY_DIRECTION_BACKWARD, Bytes(8, 0xAB));
    EXPECT_FALSE(readCode(cmd::PLAY_ABSTIME_CHANGE, 300));
    s = rec.Playback().Session(conn);
    EXPECT_EQ(s.jumps, 3u);
    EXPECT_EQ(s.jumpsAsked, 7u);
    EXPECT_EQ(rec.Live().PlayStats(conn).recordingMs, std::int64_t(first->start) * 1000);
}
