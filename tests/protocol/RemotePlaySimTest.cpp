// Remote play of a simulated recorder's recordings through the main window's connections: a play
// started at a recorded time reaches the decode objects, pause, resume, speed and stop change what the
// recorder sends, two connections play at once, refusals and the end of a span, and the older
// generation's frames within its grants.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/MainRemotePlay.h"
#include "app/ScreenControls.h"
#include "app/ZelkomApp.h"
#include "media/VideoThread.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/ConnTestUtil.h"
#include "records/FrameQueueItem.h"
#include "records/ModelFamily.h"

using namespace conntest;

namespace {

using Bytes = std::vector<BYTE>;

struct Recorder {
    Recorder(int generation, int family) {
        sc.family = generation == 0 ? MF_P6000 : family;
        sc.generation = generation;
        sc.channels = 4;
        sc.password = "pw";
        rec = std::make_unique<CSimRecorder>(sc);
        SimLiveConfig live;
        for (auto& f : live.format) f = {352, 240, 10};
        live.maxFragment = 3000;
        live.recordLimit = 4096;
        rec->Live().SetConfig(live);
        port = rec->Listen();
    }
    // A span of `channel` at least `seconds` long.
    SimSpan Span(int channel, std::uint32_t seconds) const {
        for (const SimSpan& s : rec->Store().Spans(rec->Search().Now()))
            if (s.channel == channel && s.end - s.start >= seconds) return s;
        return {};
    }
    SimConfig sc;
    std::unique_ptr<CSimRecorder> rec;
    int port = 0;
};

std::vector<SimSentUnit> Video(std::vector<SimSentUnit> units) {
    std::erase_if(units, [](const SimSentUnit& u) { return u.audio; });
    return units;
}

struct Window {
    Window() {
        f.dlg.App().Live().m_nScreenMode = 0;
        // No decoder: the loops stop at once and the items stay queued for the checks here.
        f.dlg.App().Decode().m_ffmpeg.Unbind();
        f.dlg.App().Decode().m_bOlderLoopsOff = true;
    }
    ~Window() { f.dlg.App().Connections().DisconnectAll(); }
    // A logged-in connection to `r` and the recorder's number for it.
    CDvrConnection* Connect(Recorder& r, int* conn) {
        int slot = -1;
        // The site key names the port, so that two recorders of this host are two sites.
        const std::string host = "127.0.0.1:" + std::to_string(r.port);
        const std::size_t before = r.rec->LoggedInCount();
        if (f.dlg.App().Connections().ConnectSite(SiteLogin::Of(host.c_str(), r.port, "admin", "pw", "site"),
                                                  nullptr, &slot) != ConnectResult::Started)
            return nullptr;
        CDvrConnection* c = f.dlg.App().SlotConnection(slot);
        if (!c ||
            !WaitUntil([&] { return c->m_nLoginState == 2 && r.rec->LoggedInCount() == before + 1; }, 10000))
            return nullptr;
        *conn = r.rec->LoggedInConnections().back();
        return c;
    }
    // Takes up to `n` items of `channel` as a decode loop does.
    static std::vector<FrameBlockPtr> Take(CDvrConnection& c, int channel, std::size_t n) {
        std::vector<FrameBlockPtr> items;
        WaitUntil(
            [&] {
                auto* v = static_cast<CVideoThread*>(c.m_pVideoThread[channel].load());
                if (!v) return true;
                if (v->m_nThreadID == 0) v->m_bStop = 0;
                if (FrameBlockPtr item = v->TakeFrame()) items.push_back(std::move(item));
                return items.size() >= n;
            },
            20000);
        return items;
    }
    MainFixture f;
};

}  // namespace

// A newer play from a recorded time: frames reach the screen's decode objects; pause stops the
// recorder, resume seeks it to the shown time, forward play again doubles the speed the screen shows,
// stop ends the stream and gives the screen back.
TEST(RemotePlaySim, NewerPlayPauseResumeSpeedStop) {
    CClockOverride fast(ClockMode::Scaled, 10);
    Recorder r(1, MF_K7000);
    ASSERT_TRUE(r.rec->Live().PrepareClips(0x0001));
    Window w;
    int conn = -1;
    CDvrConnection* c = w.Connect(r, &conn);
    ASSERT_NE(c, nullptr);
    const SimSpan span = r.Span(0, 600);
    ASSERT_GT(span.end, 0u);
    const std::uint32_t start = span.start + 5;
    c->SendPlayOnRequest(0x0001, start, 0);
    ASSERT_TRUE(WaitUntil([&] { return c->m_bRemotePlayOn && c->m_nScreenIdx == 1; }));
    EXPECT_EQ(c->m_bPlayRequestPending.load(), 0);
    EXPECT_EQ(w.f.dlg.App().Live().MultiScreen(1)->Source(), 2);
    ASSERT_EQ(Window::Take(*c, 0, 8).size(), 8u) << c->CountsText();
    const std::vector<SimSentUnit> sent = Video(r.rec->Live().Sent(conn, 0, true));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().timeSeconds, start);
    ASSERT_TRUE(WaitUntil([&] { return w.f.dlg.App().Live().PlayClock(1) >= start; }));

    c->RemotePlayControl(kPlayPaused);
    ASSERT_TRUE(WaitUntil([&] { return r.rec->Live().PlayStats(conn).paused; }));
    const std::uint64_t atPause = r.rec->Live().PlayStats(conn).videoSent;
    r.rec->Live().Pump();
    r.rec->Live().Pump();
    EXPECT_EQ(r.rec->Live().PlayStats(conn).videoSent, atPause) << "a paused recorder sends nothing";

    const DWORD shown = w.f.dlg.App().Live().PlayClock(1);
    c->RemotePlayControl(kPlayForward);
    ASSERT_TRUE(WaitUntil([&] {
        const SimPlayStats st = r.rec->Live().PlayStats(conn);
        return st.seeks == 1 && !st.paused && st.videoSent > atPause + 5;
    }));
    const std::vector<SimSentUnit> resumed = Video(r.rec->Live().Sent(conn, 0, true));
    EXPECT_GE(resumed.back().timeSeconds, shown) << "the recorder goes on from the shown time";

    ASSERT_TRUE(WaitUntil([&] { return c->m_nPlayStreamState == kPlayStreaming; }, 20000));
    c->RemotePlayControl(kPlayForward);
    EXPECT_TRUE(WaitUntil([&] { return c->GetRemotePlaySpeed() == 2; }, 20000)) << c->GetRemotePlaySpeed();

    c->RemotePlayStop();
    EXPECT_TRUE(
        WaitUntil([&] { return !r.rec->Live().PlayStats(conn).active && r.rec->Playback().Stops() == 1; }));
    for (auto& v : c->m_pVideoThread) EXPECT_EQ(v.load(), nullptr);
    EXPECT_EQ(w.f.dlg.App().Live().MultiScreen(1)->Source(), 0);
    EXPECT_EQ(c->m_bRemotePlayOn.load(), 0);
}

// Two recorders play at once: the second takes the next free screen, each stream feeds its own
// connection, and one stop leaves the other playing.
TEST(RemotePlaySim, TwoConnectionsPlayAtOnce) {
    CClockOverride fast(ClockMode::Scaled, 10);
    Recorder a(1, MF_K7000), b(1, MF_N2150);
    ASSERT_TRUE(a.rec->Live().PrepareClips(0x0001));
    ASSERT_TRUE(b.rec->Live().PrepareClips(0x0001));
    Window w;
    int ca = -1, cb = -1;
    CDvrConnection* pa = w.Connect(a, &ca);
    CDvrConnection* pb = w.Connect(b, &cb);
    ASSERT_TRUE(pa && pb);
    pa->SendPlayOnRequest(0x0001, a.Span(0, 600).start + 1, 0);
    ASSERT_TRUE(WaitUntil([&] { return pa->m_bRemotePlayOn && pa->m_nScreenIdx == 1; }));
    pb->SendPlayOnRequest(0x0001, b.Span(0, 600).start + 1, 0);
    ASSERT_TRUE(WaitUntil([&] { return pb->m_bRemotePlayOn && pb->m_nScreenIdx == 2; }));
    EXPECT_EQ(Window::Take(*pa, 0, 4).size(), 4u);
    EXPECT_EQ(Window::Take(*pb, 0, 4).size(), 4u);
    pa->RemotePlayStop();
    ASSERT_TRUE(WaitUntil([&] { return !a.rec->Live().PlayStats(ca).active; }));
    const std::uint64_t n = b.rec->Live().PlayStats(cb).videoSent;
    EXPECT_TRUE(WaitUntil([&] { return b.rec->Live().PlayStats(cb).videoSent > n + 3; }));
    EXPECT_EQ(pb->m_nScreenIdx.load(), 2);
}

// Refusals on demand and a time without recordings show their notices; a play that reaches the end
// of its span is finished by the recorder and the program pauses.
TEST(RemotePlaySim, RefusalsAndTheEndOfASpan) {
    CClockOverride fast(ClockMode::Scaled, 10);
    Recorder r(1, MF_K7000);
    ASSERT_TRUE(r.rec->Live().PrepareClips(0x0001));
    Window w;
    int conn = -1;
    CDvrConnection* c = w.Connect(r, &conn);
    ASSERT_NE(c, nullptr);
    auto noticeCount = [&](int kind, int detail) {
        int n = 0;
        for (const Posted& p : w.f.poster.Take())
            n += p.msg == WM_ERROR_NOTICE && p.l == NoticeParam(c->m_nSlot, kind, detail);
        return n;
    };
    SimPlaybackConfig refuse;
    refuse.refuse = 53;
    r.rec->Playback().SetConfig(refuse);
    c->SendPlayOnRequest(0x0001, r.Span(0, 60).start + 1, 0);
    ASSERT_TRUE(WaitUntil([&] { return noticeCount(6, 4) == 1; }));
    EXPECT_EQ(c->m_bPlayRequestPending.load(), 0);
    r.rec->Playback().SetConfig({});
    c->SendPlayOnRequest(0x0001, 1000, 0);  // long before anything was recorded
    ASSERT_TRUE(WaitUntil([&] { return noticeCount(4, 0) == 1; }));
    EXPECT_EQ(c->m_bRemotePlayOn.load(), 0);

    const SimSpan span = r.Span(0, 10);
    c->SendPlayOnRequest(0x0001, span.end - 2, 0);
    ASSERT_TRUE(WaitUntil([&] { return c->m_bRemotePlayOn.load() != 0; }));
    ASSERT_TRUE(WaitUntil([&] { return r.rec->Playback().Session(conn).finished; }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return c->m_bPlayHeld && c->m_nPlayStreamState == kPlayStreaming; }, 20000));
    EXPECT_FALSE(r.rec->Live().PlayStats(conn).active);
}

// The older generation: a picked range plays as frames within the grants; the queued items carry
// the recorder's frames; pause holds it, forward play resumes it, stop ends it.
TEST(RemotePlaySim, OlderPlayWithinGrants) {
    CClockOverride fast(ClockMode::Scaled, 10);
    Recorder r(0, 0);
    Window w;
    int conn = -1;
    CDvrConnection* c = w.Connect(r, &conn);
    ASSERT_NE(c, nullptr);
    const SimSpan span = r.Span(0, 600);
    ASSERT_GT(span.end, 0u);
    c->StartRemotePlay(0x0001, span.start + 1, span.end, 1);
    ASSERT_TRUE(WaitUntil([&] { return c->m_bRemotePlayOn.load() != 0; }));
    const auto items = Window::Take(*c, 0, 6);
    ASSERT_EQ(items.size(), 6u);
    const std::vector<SimOlderPlayFrame> sent = r.rec->Playback().OlderSent(conn);
    ASSERT_GE(sent.size(), 6u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        FrameItemView view;
        ASSERT_TRUE(ReadFrameItem(FrameItemLayout::kOlder, *items[i], &view));
        EXPECT_EQ(Bytes(view.data, view.data + view.size),
                  Bytes(sent[i].bytes.begin() + 8, sent[i].bytes.end()));
        EXPECT_EQ(view.parts.prefix.dataLength, sent[i].bytes.size());
    }
    EXPECT_EQ(sent.front().time, span.start + 1);
    // 31 at the start; the recorder never runs past what was granted.
    const SimPlaySession s = r.rec->Playback().Session(conn);
    EXPECT_GE(s.grants, 1u);
    EXPECT_GE(s.credit, 0);
    ASSERT_TRUE(WaitUntil([&] { return r.rec->Playback().Session(conn).grants >= 2; }, 20000));

    c->RemotePlayControl(kPlayPaused);
    ASSERT_TRUE(WaitUntil([&] { return r.rec->Playback().Session(conn).paused; }));
    c->RemotePlayControl(kPlayForward);
    const std::uint64_t n = r.rec->Playback().Session(conn).framesSent;
    ASSERT_TRUE(WaitUntil([&] { return r.rec->Playback().Session(conn).framesSent > n + 3; }, 20000));
    c->RemotePlayStop();
    EXPECT_TRUE(
        WaitUntil([&] { return !r.rec->Playback().Session(conn).active && r.rec->Playback().Stops() == 1; }));
    for (auto& v : c->m_pVideoThread) EXPECT_EQ(v.load(), nullptr);
}

// The play panel of a screen in a newer play of an event list: Pause, then the forward and backward
// event jumps carry the last PLAY_ABSTIME_CHANGE as it came, the shown time and the list's kind
// (bytes written from the message table) and land the screen's clock on the event's start; Stop ends
// the play, frees the screen's event index and leaves no play origin.
TEST(RemotePlaySim, PlayPanelEventJumpsAndStop) {
    CClockOverride fast(ClockMode::Scaled, 10);
    Recorder r(1, MF_M7000);
    ASSERT_TRUE(r.rec->Live().PrepareClips(0x0001));
    Window w;
    int conn = -1;
    CDvrConnection* c = w.Connect(r, &conn);
    ASSERT_NE(c, nullptr);
    // A span of channel 0 holding an event whose kind comes again later on that channel.
    std::vector<SimEvent> ch0;
    for (const SimEvent& e : r.rec->Store().Events())
        if (e.channel == 0) ch0.push_back(e);
    std::sort(ch0.begin(), ch0.end(), [](const SimEvent& a, const SimEvent& b) { return a.start < b.start; });
    int kind = -1;
    std::uint32_t from = 0;
    for (std::size_t i = 0; i < ch0.size() && kind < 0; ++i)
        for (std::size_t j = i + 1; j < ch0.size() && kind < 0; ++j)
            if (ch0[j].kind == ch0[i].kind && ch0[j].start > ch0[i].start + 5)
                for (const SimSpan& s : r.rec->Store().Spans(r.rec->Search().Now()))
                    if (s.channel == 0 && s.start + 2 < ch0[i].start && ch0[i].start < s.end) {
                        kind = ch0[i].kind;
                        from = s.start;
                    }
    ASSERT_GE(kind, 0);
    // Of the store: the next / previous event of the kind on channel 0.
    auto next = [&](std::uint32_t t, bool forward) {
        std::uint32_t best = 0;
        for (const SimEvent& e : ch0)
            if (e.kind == kind &&
                (forward ? e.start > t && (!best || e.start < best) : e.start < t && e.start > best))
                best = e.start;
        return best;
    };

    // A click of a play panel button as the window's top bar hands it on.
    auto press = [&](UINT id) { return static_cast<IMainWindowParts&>(w.f.dlg).OnRemotePlayButton(id); };
    // As the event list's play: its kind for the screen, its origin kept.
    PlayOrigin o;
    o.active = 1;
    o.originPage = PlayOrigin::kEventList;
    c->SetPlayOrigin(o);
    c->m_nPendingEventKind = kind;
    c->SendPlayOnRequest(0x0001, from, 0);
    ASSERT_TRUE(WaitUntil([&] { return c->m_bRemotePlayOn && c->m_nScreenIdx == 1; }));
    IMultiScreen* screen = w.f.dlg.App().Live().MultiScreen(1);
    int shownKind = -1;
    ASSERT_TRUE(WaitUntil([&] { return screen->EventIndex(&shownKind); }));
    EXPECT_EQ(shownKind, kind);
    ASSERT_TRUE(WaitUntil([&] { return r.rec->Playback().Session(conn).absTimesSent > 0; }));

    auto absNow = [&] {
        CCsGuard g(c->m_csState);
        return Bytes(c->m_PlayAbsTime, c->m_PlayAbsTime + 8);
    };
    auto be = [](std::uint32_t v) { return Bytes{BYTE(v >> 24), BYTE(v >> 16), BYTE(v >> 8), BYTE(v)}; };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Paused, the recorder stands still and its clock messages settle on where it stopped.
    ASSERT_TRUE(press(IDC_PLAY_FIRST + 3));
    ASSERT_TRUE(WaitUntil([&] { return r.rec->Live().PlayStats(conn).paused; }));
    auto settled = [&] {
        const std::int64_t ms = r.rec->Live().PlayStats(conn).recordingMs;
        const Bytes want = cat({be(std::uint32_t(ms / 1000)), be(std::uint32_t(ms % 1000))});
        const std::array<std::uint8_t, 8> sent = r.rec->Playback().Session(conn).lastAbsTime;
        return absNow() == want && Bytes(sent.begin(), sent.end()) == want;
    };
    ASSERT_TRUE(WaitUntil(settled, 20000));

    std::uint32_t at = w.f.dlg.App().Live().PlayClock(1);
    std::uint64_t pauses = r.rec->Live().PlayStats(conn).pauses;
    for (const bool forward : {true, true, false}) {
        const std::uint32_t target = next(at, forward);
        ASSERT_GT(target, 0u) << at;
        const Bytes want = cat({absNow(), be(at), {BYTE(kind), 0, 0, 0}});
        r.rec->Sim().ClearMessages();
        ASSERT_TRUE(press(IDC_SUBPANEL_FIRST + (forward ? 6 : 5)));
        ASSERT_TRUE(
            WaitUntil([&] { return w.f.dlg.App().Live().PlayClock(1) == target && settled(); }, 20000))
            << w.f.dlg.App().Live().PlayClock(1) << " " << target;
        // Pause first, then the jump, as sent.
        std::vector<int> codes;
        Bytes jump;
        for (const SimMessage& m : r.rec->Sim().Messages()) {
            if (m.Command() == cmd::PLAY_PAUSE || m.Command() == cmd::PLAY_DIRECTION_FORWARD ||
                m.Command() == cmd::PLAY_DIRECTION_BACKWARD)
                codes.push_back(m.Command());
            if (m.Command() == cmd::PLAY_DIRECTION_FORWARD || m.Command() == cmd::PLAY_DIRECTION_BACKWARD)
                jump = m.payload;
        }
        EXPECT_EQ(codes, (std::vector<int>{cmd::PLAY_PAUSE, forward ? cmd::PLAY_DIRECTION_FORWARD
                                                                    : cmd::PLAY_DIRECTION_BACKWARD}));
        EXPECT_EQ(jump, want);
        EXPECT_EQ(r.rec->Live().PlayStats(conn).pauses, ++pauses);
        EXPECT_TRUE(r.rec->Live().PlayStats(conn).paused);
        at = target;
    }
    EXPECT_EQ(r.rec->Playback().Session(conn).jumps, 3u);

    // Tagged Archive's first press marks this screen and holds the other panels' buttons; the stop
    // takes the mark away and gives them back.
    CScreenControls& sc = w.f.dlg.Screens();
    ASSERT_TRUE(press(IDC_SUBPANEL_FIRST + 2));
    EXPECT_EQ(sc.m_btnSub[0][2].m_nState, 1);
    for (int p = 1; p < 4; ++p) EXPECT_FALSE(sc.m_btnSub[p][2].IsButtonEnabled()) << p;

    ASSERT_TRUE(press(IDC_PLAY_FIRST + 5));
    EXPECT_TRUE(WaitUntil([&] { return r.rec->Playback().Stops() == 1; }));
    EXPECT_EQ(c->m_bRemotePlayOn.load(), 0);
    EXPECT_FALSE(screen->EventIndex(nullptr));
    EXPECT_EQ(c->GetPlayOrigin().active, 0);
    EXPECT_EQ(c->GetOriginAnswers().monthCount, 0);
    EXPECT_EQ(sc.m_btnSub[0][2].m_nState, 0);
    for (int p = 1; p < 4; ++p) EXPECT_TRUE(sc.m_btnSub[p][2].IsButtonEnabled()) << p;
    // Stopped, the jump buttons send nothing.
    r.rec->Sim().ClearMessages();
    press(IDC_SUBPANEL_FIRST + 6);
    for (const SimMessage& m : r.rec->Sim().Messages()) EXPECT_NE(m.Command(), cmd::PLAY_DIRECTION_FORWARD);
}

// What each play button does in remote play, by generation, play state and the newer held flag: the
// held flag (not the stream state) lets a second step act; the fifth button does nothing.
TEST(PlayPanelButtons, RemoteControlOfEachButton) {
    struct Case {
        int button;
        bool older;
        int mode;
        bool paused;
        int control;
    };
    constexpr int kStop = kRemotePlayButtonStop;
    const Case cases[] = {
        // step backward: paused only
        {1, false, kPlayForward, false, 0},
        {1, false, kPlayStepForward, true, kPlayStepBackward},
        {1, true, kPlayPaused, true, kPlayStepBackward},
        {1, true, kPlayForward, false, 0},
        // backward: newer always, older from forward play or pause
        {2, false, kPlayStepForward, true, kPlayBackward},
        {2, true, kPlayForward, false, kPlayBackward},
        {2, true, kPlayPaused, true, kPlayBackward},
        {2, true, kPlayBackward, false, 0},
        // playback: newer in play or paused (pressed again in forward play: the speed), older 2-4
        {3, false, kPlayForward, false, kPlayForward},
        {3, false, kPlayBackward, false, kPlayForward},
        {3, false, kPlayStepForward, true, kPlayForward},
        {3, false, kPlayStepForward, false, 0},
        {3, true, kPlayBackward, false, kPlayForward},
        {3, true, kPlayPaused, true, kPlayForward},
        {3, true, kPlayStepBackward, true, 0},
        // pause: playing only
        {4, false, kPlayForward, false, kPlayPaused},
        {4, false, kPlayBackward, false, kPlayPaused},
        {4, false, kPlayForward, true, 0},
        {4, true, kPlayPaused, true, 0},
        {5, false, kPlayForward, false, 0},
        {6, false, kPlayForward, false, kStop},
        {6, true, kPlayPaused, true, kStop},
        // step forward: a second step while held acts
        {7, false, kPlayStepForward, true, kPlayStepForward},
        {7, false, kPlayForward, false, 0},
        {7, true, kPlayPaused, true, kPlayStepForward},
        {0, false, kPlayForward, false, 0},
        {8, false, kPlayForward, true, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(RemotePlayButtonControl(k.button, k.older, k.mode, k.paused), k.control)
            << "button " << k.button << " older " << k.older << " mode " << k.mode << " paused " << k.paused;
}
