// Talk and audio listen: the answers' handlers over byte strings written from the tables, and talk
// to simulated recorders end to end: request, acceptance, TALK_AUDIO at most one per 100 ms carrying
// our encoding of the capture, refusals, two recorders, and a close while talking.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "media/AudioMikeThread.h"
#include "media/G726.h"
#include "platform/audio/WaveIn.h"
#include "records/CommandCodes.h"
#include "protocol/ConnTestUtil.h"
#include "protocol/FakeHost.h"

using namespace conntest;

namespace {

bool Step(CDvrConnection& c, BytePayload& in) {
    BYTE raw[ProtocolHeader::kSize];
    if (!in.Read(raw, sizeof raw)) return false;
    ProtocolHeader h = ProtocolHeader::FromWire(raw);
    return c.Dispatch(h, in);
}

// A message as the recorder sends it: word 0 the code word (code x 128), word 1 the payload size.
std::vector<BYTE> Msg(BYTE hi, BYTE lo, std::vector<BYTE> payload) {
    std::vector<BYTE> m = {0, 0, hi, lo, 0, 0, 0, static_cast<BYTE>(payload.size()), 0, 0, 0, 0, 0, 0, 0, 0};
    m.reserve(m.size() + payload.size());
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

struct Conn {
    FakeHost host;
    CDvrConnection c{host, SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"), 4, nullptr};
};

TEST(TalkHandlers, AcceptancesDrainTheirPayloadAndStartedCarriesTheGeneration) {
    Conn t;
    // A_LISTEN_ACK 273 (0x8880) and A_LISTEN_STOP_ACK 277 (0x8A80), each with a stray payload, then
    // a REBOOT_NACK that must be read in step.
    std::vector<BYTE> stream = Msg(0x88, 0x80, {1, 2, 3});
    const auto stop = Msg(0x8A, 0x80, {9, 9});
    const auto next = Msg(0xAC, 0x00, {0, 0, 0, 1});
    stream.insert(stream.end(), stop.begin(), stop.end());
    stream.insert(stream.end(), next.begin(), next.end());
    BytePayload in(stream);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step(t.c, in)) << i;
    EXPECT_EQ(in.Left(), 0u);
    const auto posts = t.host.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].msg, WM_LISTEN_STARTED);
    EXPECT_EQ(posts[0].w, 4u);
    EXPECT_EQ(posts[0].l, static_cast<LPARAM>(t.c.m_nConnGen));
    EXPECT_EQ(posts[0].who.gen, t.c.m_nConnGen);
    EXPECT_EQ(posts[1].l, NoticeParam(4, 6, 0));
}

TEST(TalkHandlers, RefusalTables) {
    struct Case {
        BYTE hi, lo;  // code word
        BYTE result;
        bool stopped;
        int kind, detail;  // -1: no notice
    } cases[] = {
        // A_LISTEN_NACK 274 (0x8900)
        {0x89, 0x00, 1, false, 6, 0},
        {0x89, 0x00, 2, true, 6, 1},
        {0x89, 0x00, 53, true, 6, 4},
        {0x89, 0x00, 54, false, 12, 0},
        {0x89, 0x00, 55, true, 12, 1},
        {0x89, 0x00, 98, true, 6, 6},
        {0x89, 0x00, 7, false, -1, 0},
        // DB_INIT_NACK 338 (0xA900)
        {0xA9, 0x00, 1, false, 6, 0},
        {0xA9, 0x00, 2, false, 6, 1},
        {0xA9, 0x00, 97, false, 7, 3},
        {0xA9, 0x00, 3, false, -1, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.hi) << "/" << int(k.result));
        Conn t;
        const std::vector<BYTE> bytes = Msg(k.hi, k.lo, {0, 0, 0, k.result});
        BytePayload in(bytes);
        ASSERT_TRUE(Step(t.c, in));
        EXPECT_EQ(in.Left(), 0u);
        const auto posts = t.host.Posts();
        size_t i = 0;
        if (k.stopped) {
            ASSERT_GE(posts.size(), 1u);
            EXPECT_EQ(posts[0].msg, WM_LISTEN_STOPPED);
            EXPECT_EQ(posts[0].w, 4u);
            EXPECT_EQ(posts[0].l, static_cast<LPARAM>(t.c.m_nConnGen));
            i = 1;
        }
        if (k.kind < 0) {
            EXPECT_EQ(posts.size(), i);
        } else {
            ASSERT_EQ(posts.size(), i + 1);
            EXPECT_EQ(posts[i].msg, WM_ERROR_NOTICE);
            EXPECT_EQ(posts[i].l, NoticeParam(4, k.kind, k.detail));
        }
    }
}

// ---- end to end --------------------------------------------------------------------------------------

// The microphone: a 500 Hz tone in both channels, paced as a real device; what it gave is kept.
struct ToneMicrophone {
    std::mutex m;
    std::vector<int16_t> given;
    long n = 0;
    ToneMicrophone() {
        CWaveInDevice::UseSource(
            [this](int16_t* pcm, int frames, int channels) {
                std::lock_guard<std::mutex> g(m);
                for (int i = 0; i < frames; ++i, ++n) {
                    const auto v =
                        static_cast<int16_t>(std::lround(7000 * std::sin(2 * M_PI * 500 * n / 8000.0)));
                    for (int c = 0; c < channels; ++c) pcm[i * channels + c] = v;
                }
                given.insert(given.end(), pcm, pcm + frames * channels);
                return true;
            },
            true);
    }
    ~ToneMicrophone() { CWaveInDevice::UseSdl(); }
    std::vector<int16_t> Given() {
        std::lock_guard<std::mutex> g(m);
        return given;
    }
};

struct TalkSite {
    CSimRecorder rec;
    int port = 0, slot = -1, conn = 0;
    CDvrConnection* c = nullptr;
    // `slotFor` >= 0: the connection goes straight into that slot (the site table takes one site per
    // host, and every simulated recorder is 127.0.0.1).
    TalkSite(MainFixture& f, int family = 1, int slotFor = -1) : rec(Config(family)) {
        port = rec.Listen();
        if (slotFor < 0) {
            EXPECT_EQ(f.dlg.App().Connections().ConnectSite(
                          SiteLogin::Of("127.0.0.1", port, "admin", "pw", "site"), nullptr, &slot),
                      ConnectResult::Started);
        } else {
            slot = slotFor;
            auto* made = new CDvrConnection(
                f.dlg.App(), SiteLogin::Of("127.0.0.1", port, "admin", "pw", "site2"), slot, nullptr);
            EXPECT_TRUE(f.dlg.App().PlaceConnection(slot, made));
        }
        c = f.dlg.App().SlotConnection(slot);
        EXPECT_TRUE(c && WaitUntil([&] { return c->m_nLoginState == 2 && rec.LoggedInCount() == 1; }));
        if (rec.LoggedInCount() == 1) conn = rec.LoggedInConnections().at(0);
    }
    static SimConfig Config(int family) {
        SimConfig sc;
        sc.family = family;
        sc.user = "admin";
        sc.password = "pw";
        return sc;
    }
    size_t TalkCount() {
        size_t n = 0;
        for (const auto& a : rec.Talk().Received()) n += a.conn == conn;
        return n;
    }
};

// The main window's part: every WM_LISTEN_* posted so far for `slot`, handled in order.
void PumpListen(MainFixture& f, size_t* from) {
    const auto all = f.poster.Take();
    for (; *from < all.size(); ++*from) {
        const auto& p = all[*from];
        if (p.msg == WM_LISTEN_STARTED) f.dlg.OnListenStarted(p.w, p.l);
        if (p.msg == WM_LISTEN_STOPPED) f.dlg.OnListenStopped(p.w, p.l);
    }
}

bool Posted(MainFixture& f, UINT msg, int slot) {
    for (const auto& p : f.poster.Take())
        if (p.msg == msg && p.w == static_cast<WPARAM>(slot)) return true;
    return false;
}

class TalkEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { CDvrConnection::ResetTalkMenuStampForTests(); }
    ToneMicrophone mic;
    MainFixture f;
    size_t pumped = 0;
};

TEST_F(TalkEndToEnd, AcceptedTalkSendsOurEncodingOfTheCaptureAtMostEvery100Ms) {
    TalkSite s(f);
    ASSERT_TRUE(s.c);
    EXPECT_EQ(s.c->TalkMenuCommand(), CDvrConnection::TalkMenuResult::kStarted);
    ASSERT_TRUE(WaitUntil([&] { return Posted(f, WM_LISTEN_STARTED, s.slot); }));
    PumpListen(f, &pumped);
    ASSERT_NE(s.c->m_pAudioMike, nullptr);
    EXPECT_EQ(s.c->m_bTalkOn.load(), 1);
    // A second acceptance makes no second talk object.
    CAudioMikeThread* object = s.c->m_pAudioMike;
    EXPECT_FALSE(s.c->CreateTalkObject());
    EXPECT_EQ(s.c->m_pAudioMike, object);
    // A stale acceptance (another generation) does nothing.
    f.dlg.OnListenStopped(static_cast<WPARAM>(s.slot), static_cast<LPARAM>(s.c->m_nConnGen + 1));
    EXPECT_EQ(s.c->m_pAudioMike, object);

    ASSERT_TRUE(WaitUntil([&] { return s.TalkCount() >= 4; }, 10000));
    EXPECT_EQ(s.c->TalkMenuCommand(), CDvrConnection::TalkMenuResult::kStopped);
    EXPECT_EQ(s.c->m_pAudioMike, nullptr);
    EXPECT_EQ(s.c->m_bTalkOn.load(), 0);
    ASSERT_TRUE(s.rec.Sim().WaitForMessage(cmd::A_LISTEN_STOP_REQ).has_value());
    ASSERT_TRUE(WaitUntil([&] { return !s.rec.Talk().Talking(s.conn); }));

    const auto got = s.rec.Talk().Received();
    const auto msgs = s.rec.Sim().Messages();
    std::vector<uint8_t> codes;
    std::int64_t first = -1, last = -1;
    int sent = 0;
    for (const auto& m : msgs) {
        if (m.Command() != cmd::TALK_AUDIO) continue;
        EXPECT_EQ(m.header.PayloadSize(), 1536);
        EXPECT_TRUE(m.header.LastFragment());
        EXPECT_EQ(m.header.SubType(), 0);
        EXPECT_EQ(m.header.CodeWord(), 0x8980);
        // One send a turn of the 100 ms loop (arrival times carry some scheduling jitter).
        if (last >= 0) {
            EXPECT_GE(m.atMs - last, 50);
        }
        if (first < 0) first = m.atMs;
        last = m.atMs;
        ++sent;
        codes.insert(codes.end(), m.payload.begin(), m.payload.end());
    }
    ASSERT_GE(sent, 4);
    EXPECT_GE((last - first) / (sent - 1), 95);
    // What arrived is our encoder's output for the capture, buffer after buffer, from reset.
    const auto given = mic.Given();
    ASSERT_GE(given.size(), codes.size() * 8 / 3);
    CG726 enc;
    std::vector<uint8_t> want(codes.size());
    enc.Encode(given.data(), static_cast<int>(codes.size() * 8 / 3), want.data(),
               static_cast<int>(want.size()));
    EXPECT_TRUE(codes == want);
    // And decodes close to it.
    const auto decoded = s.rec.Talk().Decoded(s.conn);
    double sig = 0, err = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        sig += double(given[i]) * given[i];
        err += double(given[i] - decoded[i]) * (given[i] - decoded[i]);
    }
    EXPECT_GT(10 * std::log10(sig / std::max(err, 1.0)), 12.0);
}

TEST_F(TalkEndToEnd, RefusalsAndGates) {
    struct Case {
        int nack;
        bool stoppedPosted;
        int kind, detail;
    } cases[] = {{2, true, 6, 1}, {54, false, 12, 0}, {55, true, 12, 1}, {98, true, 6, 6}, {1, false, 6, 0}};
    TalkSite s(f);
    ASSERT_TRUE(s.c);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.nack);
        {
            std::lock_guard<std::mutex> g(f.poster.m);
            f.poster.all.clear();
        }
        pumped = 0;
        s.rec.Talk().Configure({k.nack, 0, ""});
        s.c->StartTalk();
        ASSERT_TRUE(WaitUntil([&] { return f.poster.Count(WM_ERROR_NOTICE) > 0; }));
        EXPECT_EQ(Posted(f, WM_LISTEN_STOPPED, s.slot), k.stoppedPosted);
        bool notice = false;
        for (const auto& p : f.poster.Take())
            notice |= p.msg == WM_ERROR_NOTICE && p.l == NoticeParam(s.slot, k.kind, k.detail);
        EXPECT_TRUE(notice);
        EXPECT_EQ(s.c->m_pAudioMike, nullptr);
    }
    // Older generation or no sound device: nothing is sent.
    const size_t before = s.rec.Talk().ListenRequests();
    f.dlg.App().SetHasAudioOut(false);
    s.c->StartTalk();
    f.dlg.App().SetHasAudioOut(true);
    s.c->m_nGeneration = 0;
    s.c->StartTalk();
    s.c->m_nGeneration = 1;
    // StopTalk without talk sends nothing and clears the flag.
    s.c->m_bTalkOn = 1;
    s.c->StopTalk();
    EXPECT_EQ(s.c->m_bTalkOn.load(), 0);
    Sleep(200);
    EXPECT_EQ(s.rec.Talk().ListenRequests(), before);
    for (const auto& m : s.rec.Sim().Messages()) EXPECT_NE(m.Command(), cmd::A_LISTEN_STOP_REQ);
}

TEST_F(TalkEndToEnd, TwoRecordersOneRefusingAndACloseWhileTalking) {
    TalkSite a(f), b(f, 4, 7);
    ASSERT_TRUE(a.c && b.c);
    a.c->StartTalk();
    b.c->StartTalk();
    ASSERT_TRUE(WaitUntil(
        [&] { return Posted(f, WM_LISTEN_STARTED, a.slot) && Posted(f, WM_LISTEN_STARTED, b.slot); }));
    PumpListen(f, &pumped);
    ASSERT_NE(a.c->m_pAudioMike, nullptr);
    ASSERT_NE(b.c->m_pAudioMike, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return a.TalkCount() >= 2 && b.TalkCount() >= 2; }, 10000));

    // The second recorder ends talk with a refusal: only its talk object goes.
    std::vector<uint8_t> result = {0, 0, 0, 55};
    b.rec.Push(cmd::A_LISTEN_NACK, result, b.conn);
    ASSERT_TRUE(WaitUntil([&] { return Posted(f, WM_LISTEN_STOPPED, b.slot); }));
    PumpListen(f, &pumped);
    EXPECT_EQ(b.c->m_pAudioMike, nullptr);
    EXPECT_EQ(b.c->m_bTalkOn.load(), 0);
    ASSERT_NE(a.c->m_pAudioMike, nullptr);
    const size_t aBefore = a.TalkCount();
    ASSERT_TRUE(WaitUntil([&] { return a.TalkCount() > aBefore + 1; }, 10000));

    // A close while talking: talk is stopped and its object gone before the socket closes, and a
    // late acceptance for the closed connection makes nothing.
    const DWORD gen = a.c->m_nConnGen;
    const int slot = a.slot;
    f.dlg.App().DisconnectSlot(slot, nullptr, gen);
    EXPECT_EQ(f.dlg.App().SlotConnection(slot), nullptr);
    f.dlg.OnListenStarted(static_cast<WPARAM>(slot), static_cast<LPARAM>(gen));
    // The goodbye may still be on its way to the recorder.
    EXPECT_TRUE(a.rec.Sim().WaitForMessage(cmd::BYE48, 5000).has_value());
    const auto msgs = a.rec.Sim().Messages();
    int stopAt = -1, byeAt = -1, lastTalk = -1;
    for (int i = 0; i < static_cast<int>(msgs.size()); ++i) {
        if (msgs[i].Command() == cmd::A_LISTEN_STOP_REQ) stopAt = i;
        if (msgs[i].Command() == cmd::BYE48) byeAt = i;
        if (msgs[i].Command() == cmd::TALK_AUDIO) lastTalk = i;
    }
    EXPECT_GE(stopAt, 0);
    EXPECT_GT(byeAt, stopAt);
    EXPECT_LT(lastTalk, stopAt);
}

}  // namespace
