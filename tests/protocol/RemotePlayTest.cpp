// Remote play control of a connection fed byte strings written from the message tables: the requests
// and controls as they reach the recorder's socket, the answers and refusals (also short and hostile
// ones, each followed by a message that must still be read in step), the older frames' items, grants
// and pacing on the stopped clock, and one stop when two threads stop at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "live/MultiScreenDlg.h"
#include "media/VideoThread.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "protocol/FakeHost.h"
#include "records/FrameQueueItem.h"
#include "protocol/PayloadSource.h"
#include "protocol/RemotePlayHost.h"
#include "protocol/SocketPair.h"
#include "protocol/Transport.h"

using namespace conntest;

namespace {

using Bytes = std::vector<BYTE>;

Bytes Be(DWORD v) {
    return {BYTE(v >> 24), BYTE(v >> 16), BYTE(v >> 8), BYTE(v)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A header as the recorder sends it: word 0 code << 7, word 1 size, speed code, channel, last fragment.
Bytes Header(int code, int size, bool last = true, int speedCode = 0, int channel = 0, DWORD word2 = 0) {
    return Cat({Be(DWORD(code) << 7),
                Be(DWORD(size) | DWORD(speedCode) << 16 | DWORD(channel) << 22 | (last ? 1u << 30 : 0u)),
                Be(word2), Be(0)});
}
Bytes Msg(int code, const Bytes& payload, bool last = true, int speedCode = 0, int channel = 0) {
    return Cat({Header(code, int(payload.size()), last, speedCode, channel), payload});
}
// The 24-byte range record of the controls: the mask at 0 and the start at 16.
Bytes Range(DWORD mask, DWORD start) {
    return Cat({Be(mask), Bytes(12, 0), Be(start), Be(0)});
}

struct Ui : IRemotePlayHost {
    int SelectedPanel(int) const override { return panel; }
    void SelectView(int v) override { views.push_back(v); }
    void SelectScreenPanel(int p) override { panels.push_back(p); }
    void SetPlayButtons(int, bool b, bool p, bool z) override { buttons = {b, p, z}; }
    void EnableFifthPlayButton(int, bool e) override { fifth.push_back(e); }
    void ResetPlayButtons(int) override { ++resets; }
    void CreatePlayClock(int s) override { clocks.push_back(s); }
    void DestroyPlayClock(int s) override { clocks.push_back(-s); }
    void ZeroPlayClock(int) override { ++zeroed; }
    DWORD ShownPlayTime(int) const override { return shown; }
    void RepaintPlayStrip() override {}
    void ShowSecondaryButtons(int, bool t, bool e) override { secondary = {t, e}; }
    bool ScreenHasEventIndex(int) const override { return eventIndex; }
    void FreeEventIndex(int) override { ++freedIndex; }
    void EndSecondaryButtons(int) override { ++ended; }
    int panel = 1;
    DWORD shown = 5000;
    bool eventIndex = false;
    std::vector<int> views, panels, clocks;
    std::vector<bool> fifth, buttons, secondary;
    int resets = 0, zeroed = 0, freedIndex = 0, ended = 0;
};

struct Screens : ILiveScreenHost {
    Screens() {
        for (int i = 0; i < 16; ++i) multi.push_back(std::make_unique<CMultiScreenDlg>(i));
    }
    int ScreenMode() const override { return mode; }
    IMultiScreen* MultiScreen(int n) override { return n >= 1 && n <= 16 ? multi[n - 1].get() : nullptr; }
    ISingleScreen* SingleScreen() override { return nullptr; }
    int HeardScreen() const override { return 1; }
    void SetScreenSplitButton(int, int b) override { splitButton = b; }
    WORD PlayVisibleMask() const override { return playVisible; }
    void SetPlayVisibleMask(WORD m) override { playVisible = m; }
    void SetPlayClock(int, DWORD t) override { playClock = t; }
    std::vector<std::unique_ptr<CMultiScreenDlg>> multi;
    int mode = 0, splitButton = -2;
    WORD playVisible = 0;
    DWORD playClock = 0;
};

struct VideoHost : IVideoThreadHost {
    int ScreenMode() const override { return 0; }
    bool SlotSource(int, int* g, int* f) const override { return *g = 1, *f = 1, true; }
    int ScreenSource(int) const override { return 2; }
    void LocalPlaySource(int* g, int* f) const override { *g = *f = 0; }
    void SetScreenTileBuffer(int, int, BYTE*) override {}
};

class PlayHost : public FakeHost {
public:
    PlayHost() { audioOut = false; }
    ILiveScreenHost* LiveScreens() override { return &screens; }
    IVideoThreadHost* VideoThreadHost() override { return &video; }
    IRemotePlayHost* RemotePlayHost() override { return &ui; }
    Screens screens;
    VideoHost video;
    Ui ui;
};

// A decode object that counts its deletions.
std::atomic<int> g_deleted{0};
struct CountedVideo : CVideoThread {
    using CVideoThread::CVideoThread;
    ~CountedVideo() override { ++g_deleted; }
};

struct Conn {
    Conn(int family, int generation, int channels = 4) {
        c.m_nModelFamily = family;
        c.m_nGeneration = generation;
        c.m_nChannelNum = channels;
        c.m_hSocket = sp.client;
    }
    ~Conn() {
        c.RemotePlayStop();
        c.m_hSocket = INVALID_SOCKET;
    }
    // Everything the connection sent, up to and with a probe this test sends after it.
    Bytes Sent() {
        ProtocolHeader probe = ProtocolHeader::Make(cmd::KEEP_ALIVE);
        SendPacket(sp.client, probe, nullptr, 0);
        const Bytes tail = Header(cmd::KEEP_ALIVE, 0, false);
        Bytes out;
        BYTE b;
        while (out.size() < tail.size() || !std::equal(tail.begin(), tail.end(), out.end() - 16)) {
            if (!RecvExact(sp.peer, &b, 1)) break;
            out.push_back(b);
        }
        out.resize(out.size() >= 16 ? out.size() - 16 : 0);
        return out;
    }
    // Runs the messages through the handler table, then a record-status push that must be read in step.
    void Feed(const Bytes& stream) {
        Bytes all = Cat({stream, Msg(cmd::REC_STATUS_ON, {})});
        c.m_bRecording = 0;
        BytePayload in(all);
        while (in.Left()) {
            BYTE raw[16];
            ASSERT_TRUE(in.Read(raw, 16));
            ProtocolHeader h = ProtocolHeader::FromWire(raw);
            ASSERT_TRUE(c.Dispatch(h, in)) << h.Command();
        }
        EXPECT_EQ(c.m_bRecording.load(), 1) << "the message behind was not read in step";
    }
    std::vector<LPARAM> Notices() const {
        std::vector<LPARAM> out;
        for (const auto& p : host.Posts())
            if (p.msg == WM_ERROR_NOTICE) out.push_back(p.l);
        return out;
    }
    int Posted(UINT msg) const {
        int n = 0;
        for (const auto& p : host.Posts()) n += p.msg == msg;
        return n;
    }
    // A newer play running on screen 1 in `mode` (paused: the stream stopped).
    void Playing(int mode, bool paused) {
        host.screens.multi[0]->SetChannelMask(0x000F, false);
        c.m_nScreenIdx = 1;
        c.m_bRemotePlayOn = 1;
        c.m_dwPlayChannelMask = 0x000F;
        c.m_nPlayMode = mode;
        c.m_nPlayStreamState = paused ? kPlayStreamPaused : kPlayStreaming;
        c.m_bPlayFirstFrame = 0;
        c.m_bPlayControlled = 0;
    }
    SocketPair sp;
    PlayHost host;
    CDvrConnection c{host, SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"), 4, nullptr};
};

// An older frame as it is assembled: recording time, unit mark, a spare word, then data whose bytes
// 14-18 hold the time stamp in the PES layout (4 bits, 32-30, marker; 29-22; 21-15, marker; 14-7;
// 6-0, marker).
Bytes OlderFrame(DWORD time, WORD mark, DWORD pts, int dataBytes = 40) {
    Bytes f = Cat({Be(time), {BYTE(mark >> 8), BYTE(mark)}, {0, 0}});
    for (int i = 0; i < dataBytes; ++i) f.push_back(BYTE(i * 5 + 1));
    BYTE* p = f.data() + 8 + 14;
    p[0] = BYTE(0x21 | ((pts >> 29) & 0x06));
    p[1] = BYTE(pts >> 22);
    p[2] = BYTE(((pts >> 14) & 0xFE) | 1);
    p[3] = BYTE(pts >> 7);
    p[4] = BYTE((pts << 1) | 1);
    return f;
}
// The frame in fragments of `cut` bytes; the channel and speed code ride on every header.
Bytes Fragments(const Bytes& frame, std::size_t cut, int speedCode, int channel) {
    Bytes out;
    for (std::size_t at = 0; at < frame.size(); at += cut) {
        const std::size_t n = std::min(cut, frame.size() - at);
        out = Cat({out, Msg(cmd::PLAY_ON_ACK, Bytes(frame.begin() + long(at), frame.begin() + long(at + n)),
                            at + n == frame.size(), speedCode, channel)});
    }
    return out;
}

// The decode loops of the connection end, so the items stay queued for the test to take.
void StopLoops(CDvrConnection& c) {
    for (auto& slot : c.m_pVideoThread)
        if (CDecodeQueue* v = slot) {
            v->m_bStop = 1;
            while (v->m_nThreadID != 0) std::this_thread::yield();
        }
}
int Queued(CVideoThread* v) {
    CCsGuard g(v->m_csQueue);
    return v->m_pQueue ? v->m_pQueue->ItemCount() : 0;
}

constexpr LPARAM Notice(int kind, int detail) {
    return NoticeParam(4, kind, detail);
}

}  // namespace

// The older requests and every older control, byte for byte; the grant value rides in header word 2.
TEST(RemotePlay, OlderRequestsAndControlsOnTheWire) {
    CClockOverride fast(ClockMode::Scaled, 50);
    Conn t(0, 0);
    t.c.StartRemotePlay(0x0005, 1000, 2000, 1);
    EXPECT_EQ(t.Sent(), Cat({Be(0x00001D80), Be(12), Be(0), Be(0), Be(0x00050000), Be(1000), Be(2000)}));
    EXPECT_EQ(t.host.ui.clocks, std::vector<int>{1});
    EXPECT_EQ(t.host.ui.fifth, std::vector<bool>{false});
    for (int ch = 0; ch < 4; ++ch) EXPECT_NE(t.c.m_pVideoThread[ch].load(), nullptr) << ch;
    EXPECT_EQ(t.c.m_pVideoThread[4].load(), nullptr);

    const Bytes speed1 = Cat({Be(0x00001E80), Be(0), Be(1), Be(0)});
    const Bytes speed32 = Cat({Be(0x00001E80), Be(0), Be(32), Be(0)});
    struct Case {
        int control;
        Bytes sent;
        int mode, steps;
    } cases[] = {
        {1, Cat({Header(cmd::PLAY_PREV_STEP, 0, false), speed1}), 4, 0},
        {7, Cat({Header(cmd::PLAY_NEXT_STEP, 0, false), speed1}), 4, 1},
        {7, Cat({Header(cmd::PLAY_NEXT_STEP, 0, false), speed1}), 4, 2},
        {2, Cat({Header(cmd::PLAY_BACKWARD, 0, false), speed32}), 2, 0},
        {3, Cat({Header(cmd::PLAY_FORWARD, 0, false), speed32}), 3, 0},
        {4, Header(cmd::PLAY_PAUSE, 0, false), 4, 0},
        {5, {}, 4, 0},
        {0, {}, 4, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.control);
        t.c.m_bPlayFirstFrame = 0;
        t.c.RemotePlayControl(k.control);
        EXPECT_EQ(t.Sent(), k.sent);
        EXPECT_EQ(t.c.m_nPlayMode.load(), k.mode);
        EXPECT_EQ(t.c.m_nStepCount.load(), k.steps);
        EXPECT_EQ(t.c.m_bPlayFirstFrame.load(), 1);
    }
    t.c.RemotePlayStop();
    EXPECT_EQ(t.Sent(), Header(cmd::RPLAY_STOP, 0, false));
    for (auto& v : t.c.m_pVideoThread) EXPECT_EQ(v.load(), nullptr);
    EXPECT_EQ(t.host.ui.clocks, (std::vector<int>{1, -1}));
    EXPECT_EQ(t.c.m_nScreenIdx.load(), 0);
}

// The panel's newer request: PLAY_ON_REQ (or _EX) with the range record; the request is pending.
TEST(RemotePlay, NewerRequestOnTheWire) {
    Conn t(MF_K7000, 1);
    t.c.SendPlayOnRequest(0x0003, 0x5F000000, 0x5F000100);
    EXPECT_EQ(t.Sent(), Cat({Be(0x00001980), Be(24), Be(0), Be(0), Be(3), Bytes(12, 0), Be(0x5F000000),
                             Be(0x5F000100)}));
    EXPECT_EQ(t.c.m_bPlayRequestPending.load(), 1);
    EXPECT_EQ(t.c.m_dwPlayChannelMask.load(), 3u);
    t.c.SendPlayOnRequest(0x0001, 7, 0, true);
    EXPECT_EQ(t.Sent(), Cat({Be(0x00002000), Be(24), Be(0), Be(0), Be(1), Bytes(12, 0), Be(7), Be(0)}));
}

// The newer controls of each variant, from streaming and from a paused stream: the messages in order
// and the state they leave.
TEST(RemotePlay, NewerControlsByVariant) {
    CClockOverride fast(ClockMode::Scaled, 50);
    const Bytes none;
    const Bytes mask = Be(0x000F);  // the step mask: the visible tiles AND the play mask 0x000F
    struct Sent {
        int code;
        Bytes payload;
    };
    struct Case {
        const char* name;
        int family, mode;
        bool paused;
        int control;
        std::vector<Sent> sent;
        int state, resync;
        BYTE held, firstFrame;
    } cases[] = {
        {"pause", MF_K7000, 3, false, 4, {{cmd::PLAY_PAUSE, none}}, 1, 0, 1, 0},
        {"forward after pause",
         MF_K7000,
         3,
         true,
         3,
         {{cmd::PLAY_PAUSE, none}, {cmd::PLAY_FORWARD, Range(0x000F, 5000)}, {cmd::PLAY_SPEED, Be(93)}},
         2,
         0,
         0,
         0},
        {"forward after pause, family 6",
         MF_N2150,
         3,
         true,
         3,
         {{cmd::PLAY_PAUSE, none}, {cmd::PLAY_FORWARD, Range(0x000F, 5000)}, {cmd::PLAY_SPEED, Be(45)}},
         2,
         0,
         0,
         0},
        {"forward after backward",
         MF_K7000,
         2,
         false,
         3,
         {{cmd::PLAY_FORWARD, none}, {cmd::PLAY_SPEED, Be(93)}},
         0,
         1,
         0,
         1},
        {"backward",
         MF_K7000,
         3,
         false,
         2,
         {{cmd::PLAY_BACKWARD, none}, {cmd::PLAY_SPEED, Be(93)}},
         0,
         2,
         0,
         1},
        {"backward, family 6",
         MF_N2150,
         3,
         false,
         2,
         {{cmd::PLAY_BACKWARD, Range(0x000F, 5000)}, {cmd::PLAY_SPEED, Be(1)}},
         0,
         2,
         0,
         1},
        {"backward after pause",
         MF_P7000,
         4,
         true,
         2,
         {{cmd::PLAY_BACKWARD, Range(0x000F, 5001)}, {cmd::PLAY_SPEED, Be(93)}},
         2,
         0,
         0,
         0},
        {"step forward",
         MF_K7000,
         3,
         false,
         7,
         {{cmd::PLAY_PAUSE, none},
          {cmd::PLAY_NEXT_STEP, none},
          {cmd::PLAY_CHANNEL_MASK, mask},
          {cmd::PLAY_SPEED, Be(1)}},
         0,
         0,
         1,
         0},
        {"step backward, family 2",
         MF_P7000,
         3,
         false,
         1,
         {{cmd::PLAY_PAUSE, none},
          {cmd::PLAY_PREV_STEP, none},
          {cmd::PLAY_CHANNEL_MASK, mask},
          {cmd::PLAY_SPEED, Be(1)}},
         0,
         2,
         1,
         0},
        {"step backward after pause, family 3",
         MF_P6000,
         3,
         true,
         1,
         {{cmd::PLAY_BACKWARD, Range(0x000F, 5001)}, {cmd::PLAY_SPEED, Be(4)}},
         2,
         2,
         1,
         1},
        {"step forward after pause, family 2",
         MF_P7000,
         2,
         true,
         7,
         {{cmd::PLAY_FORWARD, Range(0x000F, 5000)}, {cmd::PLAY_SPEED, Be(1)}},
         2,
         1,
         1,
         0},
        {"no variant", MF_S5030, 3, false, 4, {}, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Conn t(k.family, 1);
        t.Playing(k.mode, k.paused);
        t.c.RemotePlayControl(k.control);
        Bytes want;
        for (const Sent& s : k.sent)
            want = Cat({want, Header(s.code, int(s.payload.size()), false), s.payload});
        EXPECT_EQ(t.Sent(), want);
        if (k.sent.empty()) {
            EXPECT_EQ(t.c.m_bPlayControlled.load(), 0);
            continue;
        }
        EXPECT_EQ(t.c.m_bPlayControlled.load(), 1);
        EXPECT_EQ(t.c.m_nPlayStreamState.load(), k.state);
        EXPECT_EQ(t.c.m_nPlayResync.load(), k.resync);
        EXPECT_EQ(t.c.m_bPlayHeld.load(), k.held);
        EXPECT_EQ(t.c.m_bPlayFirstFrame.load(), k.firstFrame);
        EXPECT_EQ(t.c.m_nPlayMode.load(), k.control == 4 ? k.mode : k.control);
        t.c.m_nScreenIdx = 0;  // the stop of the fixture sends nothing more to check
    }
    // Families 2 and 3 remember the stepped channels; Single mode only marks the control.
    Conn b(MF_P7000, 1);
    b.Playing(3, false);
    b.c.RemotePlayControl(7);
    EXPECT_EQ(b.host.screens.playVisible, 0x000F);
    Conn single(MF_K7000, 1);
    single.Playing(3, false);
    single.host.screens.mode = 1;
    single.c.RemotePlayControl(4);
    EXPECT_EQ(single.Sent(), Bytes{});
    EXPECT_EQ(single.c.m_bPlayControlled.load(), 1);
    EXPECT_EQ(single.c.m_nPlayStreamState.load(), kPlayStreaming);
}

// The speed the screen shows, by family and mode.
TEST(RemotePlay, SpeedIndicatorByFamily) {
    struct Case {
        int family;
        bool v12;
        int mode, speed;
        BYTE held;
        int shown;
    } cases[] = {
        {MF_K7000, false, 3, 0, 0, 0},   {MF_K7000, false, 2, -2, 0, -1}, {MF_K7000, false, 3, 4, 0, 4},
        {MF_P7000, false, 2, -2, 0, -2}, {MF_N2150, false, 2, -3, 0, -3}, {MF_K7000, false, 3, 4, 1, 0},
        {MF_P6000, true, 2, -2, 0, -1},  {MF_P6000, false, 3, 2, 0, 2},   {MF_P6000, false, 3, 3, 0, 0},
        {MF_P6000, false, 2, -4, 0, -1}, {MF_P6000, false, 4, 1, 0, 0},   {MF_UNKNOWN, false, 3, 1, 0, 1},
    };
    for (const Case& k : cases) {
        Conn t(k.family, 1);
        t.c.m_bProductV12 = k.v12;
        t.c.m_nPlayMode = k.mode;
        t.c.m_nPlaySpeed = k.speed;
        t.c.m_bPlayHeld = k.held;
        EXPECT_EQ(t.c.GetRemotePlaySpeed(), k.shown) << k.family << " " << k.mode << " " << k.speed;
    }
}

// Refusals and failures: the notice of each code, the request no longer pending, the play stopped;
// short and empty answers read in step.
TEST(RemotePlay, RefusalsShowTheirNoticeAndStop) {
    CClockOverride fast(ClockMode::Scaled, 50);
    struct Case {
        int code;
        Bytes payload;
        std::vector<LPARAM> notices;
        bool stops;
    } cases[] = {
        {cmd::PLAY_ON_NACK, Be(1), {Notice(6, 0)}, true},
        {cmd::PLAY_ON_NACK, Be(53), {Notice(6, 4)}, true},
        {cmd::PLAY_ON_NACK, Be(83), {Notice(4, 0)}, true},
        {cmd::PLAY_ON_NACK, Be(98), {Notice(6, 6)}, true},
        {cmd::PLAY_ON_NACK, Be(7), {}, true},
        {cmd::PLAY_ON_NACK, Be(86), {}, true},  // only the failure answer names 86
        {cmd::PLAY_ON_NACK, {0, 0}, {}, true},  // short: the code its bytes make
        {cmd::PLAY_ON_NACK, {}, {}, true},
        {cmd::PLAY_ON_FAIL, Be(86), {Notice(6, 3)}, true},
        {cmd::PLAY_ON_FAIL, Be(83), {Notice(4, 0)}, true},
        {cmd::PLAY_ON_FAIL, Cat({Be(53), Bytes(40, 9)}), {Notice(6, 4)}, true},
        {cmd::PLAY_ON_FAIL, Be(2), {}, true},
        {cmd::PLAY_OFF_NACK, Be(1), {Notice(6, 0)}, false},
        {cmd::PLAY_OFF_NACK, Be(2), {Notice(6, 1)}, false},
        {cmd::PLAY_OFF_NACK, Be(3), {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.code << " " << k.payload.size());
        Conn t(MF_K7000, 1);
        t.Playing(3, false);
        t.c.m_bPlayRequestPending = 1;
        t.Feed(Msg(k.code, k.payload));
        EXPECT_EQ(t.Notices(), k.notices);
        EXPECT_EQ(t.c.m_bRemotePlayOn.load(), k.stops ? 0 : 1);
        if (k.code == cmd::PLAY_ON_NACK) {
            EXPECT_EQ(t.c.m_bPlayRequestPending.load(), 0);
        }
        EXPECT_EQ(t.Sent(), k.stops ? Header(cmd::RPLAY_STOP, 0, false) : Bytes{});
        t.c.m_nScreenIdx = 0;
    }
    // The older generation shows nothing: a refused play only stops.
    Conn old(0, 0);
    old.c.m_bRemotePlayOn = 1;
    old.Feed(Cat({Msg(cmd::PLAY_ON_NACK, Be(83)), Msg(cmd::PLAY_OFF_NACK, Be(1))}));
    EXPECT_TRUE(old.Notices().empty());
    EXPECT_EQ(old.c.m_bRemotePlayOn.load(), 0);
    EXPECT_EQ(old.Sent(), Header(cmd::RPLAY_STOP, 0, false));
}

// The newer end messages: PLAY_DATA_FINISH while resynchronising grants one frame; PLAY_ON_DONE pauses.
// Payloads nobody reads are read past.
TEST(RemotePlay, FinishAndDone) {
    CClockOverride fast(ClockMode::Scaled, 50);
    Conn t(MF_K7000, 1);
    t.Playing(3, false);
    t.Feed(Msg(cmd::PLAY_DATA_FINISH, Bytes(37, 1)));
    EXPECT_EQ(t.Sent(), Bytes{});
    t.c.m_nPlayStreamState = kPlayResynchronising;
    t.Feed(Msg(cmd::PLAY_DATA_FINISH, {}));
    EXPECT_EQ(t.Sent(), Cat({Be(0x00001E80), Be(4), Be(0), Be(0), Be(1)}));
    t.Feed(Msg(cmd::PLAY_ON_DONE, Bytes(5, 2)));
    EXPECT_EQ(t.Sent(), Header(cmd::PLAY_PAUSE, 0, false));
    EXPECT_EQ(t.c.m_nPlayStreamState.load(), kPlayStreaming);
    EXPECT_EQ(t.c.m_bPlayHeld.load(), 1);
    EXPECT_EQ(t.host.ui.buttons, (std::vector<bool>{false, false, true}));
}

// The newer acceptance: the selected screen, or the next free one after it (wrapping), or, all busy,
// the selected one; the first grant, the screen's source and split, the decode objects and the posts.
TEST(RemotePlay, NewerAcceptanceTakesAFreeScreen) {
    CClockOverride fast(ClockMode::Scaled, 50);
    struct Case {
        int family, panel;
        std::vector<int> busy;
        int screen;
        DWORD grant;
    } cases[] = {
        {MF_K7000, 1, {}, 1, 93},
        {MF_K7000, 1, {1, 2}, 3, 93},
        {MF_N2150, 4, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 1, 45},
        {MF_P7000, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 2, 93},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.screen);
        Conn t(k.family, 1);
        t.host.ui.panel = k.panel;
        for (int s : k.busy) t.host.screens.multi[s - 1]->SetSource(1);
        t.c.m_bPlayRequestPending = 1;
        t.Feed(Msg(cmd::PLAY_ON_ACK, Bytes(3, 0)));  // nothing is carried; stray bytes are read past
        EXPECT_EQ(t.c.m_nScreenIdx.load(), k.screen);
        EXPECT_EQ(t.Sent(), Cat({Be(0x00001E80), Be(4), Be(0), Be(0), Be(k.grant)}));
        EXPECT_EQ(t.c.m_bPlayRequestPending.load(), 0);
        EXPECT_EQ(t.c.m_bRemotePlayOn.load(), 1);
        EXPECT_EQ(t.c.m_nPlayMode.load(), kPlayForward);
        EXPECT_EQ(t.c.m_nPrevPlaySpeedCode.load(), -1);
        EXPECT_EQ(t.host.screens.multi[k.screen - 1]->Source(), 2);
        for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(t.c.m_pVideoThread[ch].load() != nullptr, ch < 4) << ch;
        EXPECT_EQ(t.Posted(0x5252), 1);
        EXPECT_EQ(t.host.ui.buttons, (std::vector<bool>{false, true, false}));
        const std::vector<bool> secondary =
            k.family == MF_P7000 ? std::vector<bool>{} : std::vector<bool>{true, false};
        EXPECT_EQ(t.host.ui.secondary, secondary);
        // PLAY_CHANNEL_INFO sets the screen's channels (not family 3's).
        t.Feed(Msg(cmd::PLAY_CHANNEL_INFO, Cat({Be(0x0005), Be(0xFFFF)})));
        EXPECT_EQ(t.host.screens.multi[k.screen - 1]->GetChannelMask(), 0x0005);
        t.c.RemotePlayStop();
        EXPECT_EQ(t.Sent(), Header(cmd::RPLAY_STOP, 0, false));
        EXPECT_EQ(t.host.screens.multi[k.screen - 1]->Source(), 0);
        EXPECT_EQ(t.host.ui.ended, 1);
        EXPECT_EQ(t.c.m_nScreenIdx.load(), 0);
    }
}

// Older frames: items in the queue layout (prefix with the assembled length, the header of the last
// fragment, the frame behind its 8-byte prefix), a marked unit not queued, the grants (31 at the
// channel information, then 16 after every 16 frames), short and oversized frames dropped in step.
TEST(RemotePlay, OlderFramesAreQueuedAndGranted) {
    CClockOverride fast(ClockMode::Scaled, 200);
    Conn t(0, 0);
    t.c.StartRemotePlay(0x0003, 100, 200, 1);
    StopLoops(t.c);
    (void)t.Sent();
    t.Feed(Msg(cmd::PLAY_CHANNEL_INFO, {0x12, 0x34, 0x00, 0x03, 0xEE}));
    EXPECT_EQ(t.c.m_wPlayChannelMask.load(), 0x0003);
    EXPECT_EQ(t.c.m_bRemotePlayOn.load(), 1);
    EXPECT_EQ(t.Sent(), Cat({Be(0x00001E80), Be(0), Be(31), Be(0)}));

    const Bytes frame = OlderFrame(0x5F5E1000, 0, 0x12345678);
    const Bytes wire = Fragments(frame, 20, 0, 1);
    t.Feed(wire);
    auto* v = static_cast<CVideoThread*>(t.c.m_pVideoThread[1].load());
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(Queued(v), 1);
    EXPECT_EQ(t.host.screens.playClock, 0x5F5E1000u);
    EXPECT_EQ(t.c.m_wPlayChannelsSeen.load(), 0x0002);
    {
        FrameBlockPtr item;
        {
            CCsGuard g(v->m_csQueue);
            item = v->m_pQueue->TakeOldest();
        }
        ASSERT_TRUE(item);
        FrameItemView view;
        ASSERT_TRUE(ReadFrameItem(FrameItemLayout::kOlder, *item, &view));
        EXPECT_EQ(view.parts.prefix.dataLength, frame.size());
        EXPECT_EQ(view.parts.prefix.liveSeq, 1u);
        const Bytes lastHeader(wire.end() - 16 - long(frame.size() % 20),
                               wire.end() - long(frame.size() % 20));
        EXPECT_EQ(view.parts.header.w[1], ProtocolHeader::FromWire(lastHeader.data()).w[1]);
        EXPECT_EQ(Bytes(view.data, view.data + view.size), Bytes(frame.begin() + 8, frame.end()));
    }
    // A marked unit and one too short for its prefix are not queued; each counts for the grant.
    t.Feed(Cat({Fragments(OlderFrame(1, 1, 0), 64, 0, 1), Msg(cmd::PLAY_ON_ACK, {1, 2, 3}, true, 0, 1)}));
    EXPECT_EQ(Queued(v), 0);
    EXPECT_EQ(t.Sent(), Bytes{});
    // 16 frames in all so far after 13 more; the 17th brings exactly one grant of 16.
    for (int i = 0; i < 13; ++i) t.Feed(Fragments(OlderFrame(2, 0, 0), 64, 0, 0));
    EXPECT_EQ(t.Sent(), Bytes{});
    t.Feed(Fragments(OlderFrame(3, 0, 0), 64, 0, 0));
    EXPECT_EQ(t.Sent(), Cat({Be(0x00001E80), Be(0), Be(16), Be(0)}));
    EXPECT_EQ(t.c.m_nPlayFrames.load(), 1);

    // A frame past the assembly buffer is read to its end and dropped; the next one is whole.
    Bytes big;
    const int part = 60000, parts = kLiveBufSize / part + 2;
    for (int i = 0; i < parts; ++i) {
        const Bytes m = Msg(cmd::PLAY_ON_ACK, Bytes(part, 7), i == parts - 1, 0, 1);
        big.insert(big.end(), m.begin(), m.end());
    }
    big.insert(big.end(), wire.begin(), wire.end());
    t.Feed(big);
    EXPECT_EQ(Queued(v), 1);
    EXPECT_EQ(t.c.m_nAssembled, 0);
}

// The older pacing holds frames at speed 1 to their time stamps on the program's clock, also across
// the 32-bit wrap of the stamps (frames would burst there if the stamps were subtracted as signed).
TEST(RemotePlay, OlderPacingAcrossTheWrap) {
    struct Due {
        DWORD frame, base;
        std::int64_t ms;
    } dues[] = {{9000, 0, 100},
                {0, 9000, -100},
                {4000, 0xFFFFF000u, 89},
                {0xFFFFF000u, 4000, -89},
                {0x7FFFFFFFu, 0, 23860929}};
    for (const Due& d : dues) EXPECT_EQ(OlderPlayDueMs(d.frame, d.base), d.ms) << d.frame;

    // Five frames 100 ms apart whose stamps cross the sign bit, and the 32-bit end, after the second.
    for (const DWORD first : {0x7FFFFFFFu - 13000, 0xFFFFFFFFu - 13000}) {
        SCOPED_TRACE(first);
        CClockOverride manual(ClockMode::Manual);
        Conn t(0, 0, 0);  // no decode objects: nothing else sleeps on the clock
        t.c.StartRemotePlay(0x0001, 100, 200, 0);
        t.c.m_bStopRecv = 0;  // pacing ends when the receive loop is told to stop
        const Bytes mask = Be(1);
        BytePayload info(mask);
        ProtocolHeader ih = ProtocolHeader::FromWire(Header(cmd::PLAY_CHANNEL_INFO, 4).data());
        ASSERT_TRUE(t.c.Dispatch(ih, info));
        std::vector<std::int64_t> released;
        std::atomic<bool> done{false};
        std::thread rx([&] {
            for (int i = 0; i < 5; ++i) {
                const Bytes wire = Fragments(OlderFrame(1, 0, first + DWORD(i) * 9000), 4096, 11, 0);
                BytePayload in(wire);
                BYTE raw[16];
                in.Read(raw, 16);
                ProtocolHeader h = ProtocolHeader::FromWire(raw);
                t.c.Dispatch(h, in);
                released.push_back(CClock::NowMs());
            }
            done = true;
        });
        while (!done)
            if (CClock::WaitForBlockedWaiters(1, 20)) CClock::Advance(1);
        rx.join();
        ASSERT_EQ(released.size(), 5u);
        for (int i = 1; i < 5; ++i) EXPECT_EQ(released[i] - released[0], i * 100) << i;
        CClock::SetScaled(1000);  // the fixture's stop waits on the clock
    }
}

// The receive thread's failure and the window's stop at once: every decode object is stopped and
// deleted once, and the screen is given back once.
TEST(RemotePlay, TwoStopsAtOnceStopEachObjectOnce) {
    CClockOverride fast(ClockMode::Scaled, 200);
    for (int round = 0; round < 20; ++round) {
        Conn t(MF_K7000, 1);
        t.Playing(3, false);
        t.host.screens.multi[0]->SetSource(2);
        g_deleted = 0;
        for (int ch = 0; ch < 4; ++ch) t.c.m_pVideoThread[ch] = new CountedVideo(&t.host.video, 4, 1, ch);
        std::thread ui([&] { t.c.RemotePlayStop(); });
        t.Feed(Msg(cmd::PLAY_ON_FAIL, Be(1)));
        ui.join();
        EXPECT_EQ(g_deleted.load(), 4);
        EXPECT_EQ(t.host.ui.resets, 1) << "the screen is given back once";
        EXPECT_EQ(t.host.screens.multi[0]->Source(), 0);
        for (auto& v : t.c.m_pVideoThread) EXPECT_EQ(v.load(), nullptr);
    }
}
