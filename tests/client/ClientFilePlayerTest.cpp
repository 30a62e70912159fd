// The client's player of downloaded recordings on sets the P6000 writer made: the queue items and the
// split a set asks for, the speeds and the on-screen indicator, the marks every tile gets (a frame
// whose watermark or sum fails pauses the play), seek, steps and a recording gap on the drivable
// clock, the position slider, and the sets it refuses to start on.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "backup/BackupWriter.h"
#include "backup/LocalScan.h"
#include "backup/RecordingFileSet.h"
#include "backup/WriterTestSupport.h"
#include "client/ClientDlg.h"
#include "client/ClientFilePlayer.h"
#include "client/ClientVideoThread.h"
#include "client/ClientWatermarkCheck.h"
#include "client/h264/WatermarkGenerator.h"
#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "records/FrameQueueItem.h"
#include "records/ModelFamily.h"
#include "records/StreamHeaders.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace fs = std::filesystem;
using backuptest::Bytes;

namespace {

constexpr DWORD kKey = 0x5A3C96E1;  // the tests' own key
constexpr DWORD kT0 = 1700000000;

struct SetFrame {
    int channel = 0;
    DWORD t = 0, ms = 0;
    bool key = true;
    Bytes video;
    BYTE kind = kClientMarkKindH264;
    int sum = -1;  // kind 3: the stored sum; -1 the video's own
};

// A P6000 recorder's 40-byte frame header: channel and 352 x 240 (w8), seconds (w12), video size
// (w20), milliseconds (w24), frame type (w28, 1 a key frame).
Bytes StreamHead(const SetFrame& f) {
    Bytes h(40, 0);
    bo::WriteLE32(h.data() + 8, static_cast<DWORD>(f.channel));
    bo::WriteLE32(h.data() + 12, f.t);
    bo::WriteLE32(h.data() + 20, static_cast<DWORD>(f.video.size()));
    bo::WriteLE32(h.data() + 24, f.ms << 16);
    bo::WriteLE32(h.data() + 28, f.key ? 1u : 0u);
    return h;
}

// The frames as the writer stores a download, moved into the client's download folder.
void WriteSet(const fs::path& downloads, const std::vector<SetFrame>& frames) {
    const fs::path tmp = downloads.parent_path() / "writer";
    const BackupModel& m = *FindBackupModel(MF_P6000);
    {
        backuptest::FakeWriterHost host(tmp);
        auto w = std::make_unique<CBackupWriter>(host, 0, MF_P6000, 10, "", BackupWriterOptions{});
        ASSERT_TRUE(w->Start());
        for (const SetFrame& f : frames) {
            FrameInfo info;
            info.channel = static_cast<BYTE>(f.channel);
            info.videoSize = static_cast<DWORD>(f.video.size());
            Bytes item(sizeof info);
            std::memcpy(item.data(), &info, sizeof info);
            const Bytes h = backuptest::HostHeader(cmd::TRANS_ON_DATA, 0);
            item.insert(item.end(), h.begin(), h.end());
            Bytes head(192, 0);
            PutWord(m, head.data(), 16, fileset::kVideoMarker);
            PutWord(m, head.data(), 24, f.t);
            PutWord(m, head.data(), 40, 1);
            head[51] = f.kind;
            const WORD sum =
                f.sum >= 0 ? static_cast<WORD>(f.sum) : PayloadChecksum16(f.video.data(), f.video.size());
            bo::WriteLE16(head.data() + 92, sum);
            item.insert(item.end(), head.begin(), head.end());
            const Bytes s = StreamHead(f);
            item.insert(item.end(), s.begin(), s.end());
            item.insert(item.end(), f.video.begin(), f.video.end());
            w->Queue(std::move(item));
        }
        w->SetStop();
        ASSERT_TRUE(ztest::WaitUntil([&] { return w->ThreadId() == 0; }));
        w->DestroyWindow();
    }
    fs::create_directories(downloads);
    for (const auto& e : fs::directory_iterator(BackupFolder(tmp, m)))
        fs::rename(e.path(), downloads / e.path().filename());
}

// Marked H.264 of 352 x 240: packet 0 the key frame, then P pictures.
std::vector<h264test::Packet> Marked(int frames, DWORD key = kKey, int tamperFrame = -1) {
    h264test::WmGenSpec s;
    s.mbWidth = 22;
    s.mbHeight = 15;
    s.frames = frames;
    s.key = key;
    s.tamperFrame = tamperFrame;
    s.tamperMb = tamperFrame >= 0 ? 7 : -1;
    return h264test::GenerateWatermarked(s);
}

// `channels` channels of the same marked stream at 2 pictures a second from kT0.
std::vector<SetFrame> MarkedFrames(int channels, const std::vector<h264test::Packet>& stream) {
    std::vector<SetFrame> out;
    for (std::size_t i = 0; i < stream.size(); ++i)
        for (int c = 0; c < channels; ++c) {
            SetFrame f;
            f.channel = c;
            f.t = kT0 + static_cast<DWORD>(i / 2);
            f.ms = static_cast<DWORD>(i % 2) * 500;
            f.key = i == 0;
            f.video = stream[i];
            out.push_back(f);
        }
    return out;
}

// Kind-3 key frames of channel 0 at 2 a second over the given seconds.
std::vector<SetFrame> SumFrames(const std::vector<DWORD>& seconds) {
    std::vector<SetFrame> out;
    BYTE n = 0;
    for (DWORD t : seconds)
        for (DWORD ms : {0u, 500u}) {
            SetFrame f;
            f.t = t;
            f.ms = ms;
            f.kind = kClientMarkKindSum;
            f.video = {0x01, 0x00, 0x00, n++};
            out.push_back(f);
        }
    return out;
}

// A decode object without a thread: what the player queues stays for the test.
class HeldQueue : public CDecodeQueue {
public:
    HeldQueue() : CDecodeQueue(100000) {}
    BOOL DestroyWindow() override { return TRUE; }
    int DrainedCount() const override { return 0; }
    int Items() {
        CCsGuard g(m_csQueue);
        return m_pQueue ? m_pQueue->ItemCount() : 0;
    }
    std::vector<FrameBlockPtr> Take() {
        std::vector<FrameBlockPtr> out;
        CCsGuard g(m_csQueue);
        while (m_pQueue && m_pQueue->ItemCount()) out.push_back(m_pQueue->TakeOldest());
        return out;
    }
};

struct PlayerWindow {
    ztest::TempDir dir;
    ztest::ScopedEnv home{"HOME", dir.path().c_str()};
    ztest::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").c_str()};
    CClientProgramLog log;
    std::unique_ptr<CClientDlg> dlg;
    CClientFilePlayer* player = nullptr;
    std::mutex m;
    std::vector<HeldQueue*> queues = std::vector<HeldQueue*>(16, nullptr);

    explicit PlayerWindow(int watermark = 1, DWORD key = kKey) {
        log.Configure(dir.path() / "log", false);
        ClientLocalPrefs prefs;
        prefs.m_bWatermark = watermark;
        prefs.m_dwWatermarkKey = key;
        prefs.m_strSaveRoot = CString((dir.path() / "root").string());
        dlg = std::make_unique<CClientDlg>(ClientSettings{}, prefs, &log, false);
        dlg->m_runNoticeBox = [this](const ClientNoticeBox&) { return IDOK; };
    }
    ~PlayerWindow() {
        dlg->StopLocalPlay();
        if (dlg->IsWindow()) dlg->DestroyWindow();
        dlg.reset();
    }
    bool Create() {
        if (!dlg->Create(IDD_CLIENT, nullptr)) return false;
        ztest::ShowAndWait(dlg.get());
        return true;
    }
    fs::path Downloads() const { return dlg->DownloadFolder(); }
    // A player over the download folder with held decode objects, started and playing forward.
    bool Play(DWORD from = 0, bool forward = true) {
        auto p = std::make_unique<CClientFilePlayer>(
            *dlg, BuildLocalPlayListIn(Downloads(), MF_P6000, false, from, 0));
        p->m_makeDecodeObject = [this](int c) {
            auto* q = new HeldQueue;
            std::lock_guard<std::mutex> g(m);
            queues[static_cast<std::size_t>(c)] = q;
            return q;
        };
        if (!p->Start()) return false;
        player = p.get();
        if (!dlg->StartLocalPlay(std::move(p))) return false;
        if (forward) player->SetPlayMode(kClientPlayForward);
        return true;
    }
    HeldQueue* Queue(int c) {
        std::lock_guard<std::mutex> g(m);
        return queues[static_cast<std::size_t>(c)];
    }
    bool WaitPaused() {
        return ztest::PumpUntil([&] { return player->PlayMode() == kClientPlayPause; }, 20000);
    }
    int Mark(int c) const { return dlg->VideoWnd()->WatermarkState(c); }
};

}  // namespace

TEST(ClientFilePlayer, QueueItemsSplitAndVerifiedMarksOnEveryTile) {
    CClockOverride clock(ClockMode::Scaled, 50.0);
    PlayerWindow w;
    ASSERT_TRUE(w.Create());
    const auto stream = Marked(6);
    WriteSet(w.Downloads(), MarkedFrames(16, stream));
    ASSERT_TRUE(w.Play());
    // Forward play past the list's last frame pauses.
    ASSERT_TRUE(w.WaitPaused());
    EXPECT_EQ(w.dlg->VideoWnd()->View().SplitMode(), 14);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(w.Mark(c), kClientMarkVerified) << c;
        const std::vector<FrameBlockPtr> items = w.Queue(c)->Take();
        ASSERT_EQ(items.size(), stream.size()) << c;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // FrameInfo, then the 16-byte header in host order: {0x901, channel << 22, 0, 0}.
            const BYTE* head = items[i]->Data() + sizeof(FrameInfo);
            const DWORD words[4] = {0x00000901u, static_cast<DWORD>(c) << 22, 0, 0};
            EXPECT_EQ(std::memcmp(head, words, sizeof words), 0) << c << " " << i;
            FrameItemView v;
            ASSERT_TRUE(ReadFrameItem(FrameItemLayout::kP6000, *items[i], &v));
            ASSERT_EQ(v.size, 40 + stream[i].size());
            EXPECT_EQ(Bytes(v.data + 40, v.data + v.size), stream[i]);
            EXPECT_EQ(v.parts.info.channel, c);
        }
    }
    EXPECT_EQ(w.player->OpenParsers(), 16);
    w.dlg->StopLocalPlay();
    // The slider goes with the player; the split stays at sixteen tiles.
    EXPECT_TRUE(ztest::PumpUntil([&] { return !w.dlg->PositionSlider().IsWindowVisible(); }));
    EXPECT_EQ(w.dlg->PressedSplitButton(), 8);
}

TEST(ClientFilePlayer, SplitByTheHighestChannel) {
    const struct {
        int high, split, button;
    } cases[] = {{3, 1, 1}, {4, 6, 5}, {7, 6, 5}, {8, 14, 8}, {15, 14, 8}};
    for (const auto& c : cases) {
        CClockOverride clock(ClockMode::Scaled, 50.0);
        PlayerWindow w(0);
        ASSERT_TRUE(w.Create());
        std::vector<SetFrame> frames = SumFrames({kT0});
        for (SetFrame& f : frames) f.channel = c.high;
        WriteSet(w.Downloads(), frames);
        // Another split first: the chain's split must replace it.
        w.dlg->SetSplitMode(c.button == 1 ? 8 : 1);
        ASSERT_TRUE(w.Play());
        ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg->PressedSplitButton() == c.button; })) << c.high;
        EXPECT_EQ(w.dlg->VideoWnd()->View().SplitMode(), c.split) << c.high;
        int pages[15];
        ClientPagesPerSplit(c.split, pages);
        for (int m = 0; m < 15; ++m) EXPECT_EQ(w.dlg->VideoWnd()->View().PageCount(m), pages[m]) << m;
    }
    // The pages per split mode for 4, 8 and 16 channels.
    const int four[15] = {4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const int eight[15] = {8, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const int sixteen[15] = {16, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};
    int got[15];
    ClientPagesPerSplit(1, got);
    EXPECT_TRUE(std::equal(got, got + 15, four));
    ClientPagesPerSplit(6, got);
    EXPECT_TRUE(std::equal(got, got + 15, eight));
    ClientPagesPerSplit(14, got);
    EXPECT_TRUE(std::equal(got, got + 15, sixteen));
}

TEST(ClientFilePlayer, SpeedsAndTheIndicator) {
    PlayerWindow w(0);
    ASSERT_TRUE(w.Create());
    std::vector<DWORD> seconds;
    for (DWORD s = 0; s < 30; ++s) seconds.push_back(kT0 + s);
    WriteSet(w.Downloads(), SumFrames(seconds));
    // A clock that stands still holds the reader in its pacing wait: it moves a frame or two a mode
    // change, never to an end of the list, which would pause it and change the speed. Made
    // after the window, so it runs again before the window stops the player.
    CClockOverride clock(ClockMode::Manual);
    // From the middle: each press moves the reader a frame or two, never to an end of the list.
    ASSERT_TRUE(w.Play(kT0 + 15, false));
    CClientFilePlayer& p = *w.player;
    // Forward: 1 to 6, then 1 again; reverse: -2 to -6, then -2 again.
    for (int s : {1, 2, 3, 4, 5, 6, 1}) {
        p.SetPlayMode(kClientPlayForward);
        EXPECT_EQ(p.PlaySpeed(), s);
        EXPECT_EQ(p.GetPlaySpeedIndicator(), s);
    }
    for (int s : {-2, -3, -4, -5, -6, -2}) {
        p.SetPlayMode(kClientPlayReverse);
        EXPECT_EQ(p.PlaySpeed(), s);
        EXPECT_EQ(p.GetPlaySpeedIndicator(), s + 1);
    }
    p.SetPlayMode(kClientPlaySlowForward);
    EXPECT_EQ(p.GetPlaySpeedIndicator(), 11);
    p.SetPlayMode(kClientPlaySlowReverse);
    EXPECT_EQ(p.GetPlaySpeedIndicator(), 10);
    p.SetPlayMode(kClientPlayForward);
    p.SetPlayMode(kClientPlayPause);
    EXPECT_EQ(p.PlaySpeed(), 7);
    EXPECT_EQ(p.GetPlaySpeedIndicator(), 0);
    // The window's on-screen display reads the player's indicator.
    ScreenLocalState st;
    w.dlg->LocalState(0, &st);
    EXPECT_TRUE(st.hasPlayState);
    EXPECT_EQ(st.playState, 0);
    // The reverse button's press shows on the row.
    p.SetPlayMode(kClientPlayReverse);
    EXPECT_TRUE(ztest::PumpUntil([&] { return w.dlg->IsPlayButtonPressed(IDC_CLIENT_PLAY_REVERSE); }));
}

TEST(ClientFilePlayer, FailedMarksPauseWithTheTileTampered) {
    const auto good = Marked(8);
    const auto flipped = Marked(8, kKey, 4);
    const auto foreign = Marked(8, kKey ^ 0x00F00000u);
    struct Case {
        const char* name;
        DWORD playerKey;
        std::vector<SetFrame> frames;
        DWORD pausedAt;  // the second of the failed frame
    };
    std::vector<Case> cases;
    // The player's key one bit off the recorder's.
    cases.push_back({"key bit", kKey ^ 0x80u, MarkedFrames(1, good), kT0});
    // The marked coefficient's parity changed in picture 4.
    cases.push_back({"parity", kKey, MarkedFrames(1, flipped), kT0 + 2});
    // Picture 5 spliced in from a stream marked with another key.
    {
        std::vector<SetFrame> f = MarkedFrames(1, good);
        f[5].video = foreign[5];
        cases.push_back({"spliced", kKey, f, kT0 + 2});
    }
    // A kind-3 frame whose sum is not the one stored.
    {
        std::vector<SetFrame> f = SumFrames({kT0, kT0 + 1, kT0 + 2, kT0 + 3});
        f[3].sum = PayloadChecksum16(f[3].video.data(), f[3].video.size()) ^ 1;
        cases.push_back({"sum", kKey, f, kT0 + 1});
    }
    for (const Case& c : cases) {
        CClockOverride clock(ClockMode::Scaled, 50.0);
        PlayerWindow w(1, c.playerKey);
        ASSERT_TRUE(w.Create());
        WriteSet(w.Downloads(), c.frames);
        ASSERT_TRUE(w.Play());
        ASSERT_TRUE(w.WaitPaused()) << c.name;
        EXPECT_EQ(w.Mark(0), kClientMarkTampered) << c.name;
        EXPECT_EQ(w.player->Player().ClockTime(), c.pausedAt) << c.name;
        EXPECT_TRUE(ztest::PumpUntil([&] { return w.dlg->IsPlayButtonPressed(IDC_CLIENT_PLAY_PAUSE); }))
            << c.name;
    }
}

TEST(ClientFilePlayer, WatermarkOffOrAnotherSpeedChecksNothing) {
    {
        CClockOverride clock(ClockMode::Scaled, 50.0);
        PlayerWindow w(0);
        ASSERT_TRUE(w.Create());
        // Every frame would fail its check.
        WriteSet(w.Downloads(), MarkedFrames(2, Marked(4, kKey ^ 1u)));
        ASSERT_TRUE(w.Play());
        ASSERT_TRUE(w.WaitPaused());
        for (int c = 0; c < 2; ++c) EXPECT_EQ(w.Mark(c), kClientMarkNoCheck) << c;
        EXPECT_EQ(w.player->OpenParsers(), 0);
    }
    // Twice the speed on real time: frames half a second apart leave the switch time to land. Every
    // frame after the first would fail its sum.
    PlayerWindow w(1);
    ASSERT_TRUE(w.Create());
    std::vector<SetFrame> f = SumFrames({kT0, kT0 + 1, kT0 + 2});
    for (std::size_t i = 1; i < f.size(); ++i) f[i].sum = 0x7777;
    WriteSet(w.Downloads(), f);
    ASSERT_TRUE(w.Play(0, false));
    w.player->SetPlayMode(kClientPlayForward);
    w.player->SetPlayMode(kClientPlayForward);
    ASSERT_EQ(w.player->PlaySpeed(), 2);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.player->Player().ClockTime() == kT0 + 2; }, 20000));
    ASSERT_TRUE(w.WaitPaused());
    EXPECT_EQ(w.Mark(0), kClientMarkNoCheck);
}

TEST(ClientFilePlayer, TheCheckOfOneFrame) {
    const auto good = Marked(3);
    CClientWatermarkCheck check(kKey);
    auto frame = [](int channel, bool key, int width, const h264test::Packet& p) {
        ClientMarkFrame f;
        f.channel = channel;
        f.key = key;
        f.width = width;
        f.height = 240;
        f.kind = kClientMarkKindH264;
        f.video = p.data();
        f.videoLength = p.size();
        return f;
    };
    // A channel that starts on a P picture waits for its key frame.
    EXPECT_EQ(check.Check(frame(0, false, 352, good[1])), kClientMarkKeep);
    EXPECT_EQ(check.OpenCount(), 0);
    EXPECT_EQ(check.Check(frame(0, true, 352, good[0])), kClientMarkVerified);
    EXPECT_EQ(check.Check(frame(0, false, 352, good[1])), kClientMarkVerified);
    // A cut slice is never verified.
    h264test::Packet cut(good[2].begin(), good[2].begin() + static_cast<long>(good[2].size() / 2));
    EXPECT_EQ(check.Check(frame(0, false, 352, cut)), kClientMarkNotChecked);
    // Another picture size: unchecked until its key frame, then the parser opens again.
    EXPECT_EQ(check.Check(frame(0, false, 704, good[1])), kClientMarkKeep);
    EXPECT_EQ(check.Check(frame(0, true, 704, good[0])), kClientMarkVerified);
    EXPECT_EQ(check.OpenCount(), 1);
    // CABAC slices are not parsed: never verified.
    ztest::X264Spec cabac;
    cabac.width = 352;
    cabac.height = 240;
    cabac.frames = 2;
    cabac.profile = "main";
    const auto cabacStream = ztest::EncodeX264(cabac);
    ASSERT_FALSE(cabacStream.empty());
    EXPECT_EQ(check.Check(frame(1, true, 352, cabacStream[0])), kClientMarkNotChecked);
    // Kind 3: the 16-bit sum of 01 00 00 is 1.
    const BYTE three[3] = {0x01, 0x00, 0x00};
    ClientMarkFrame k3;
    k3.kind = kClientMarkKindSum;
    k3.video = three;
    k3.videoLength = 3;
    k3.storedSum = 1;
    EXPECT_EQ(check.Check(k3), kClientMarkVerified);
    k3.storedSum = 2;
    EXPECT_EQ(check.Check(k3), kClientMarkTampered);
    // Another kind has no check.
    k3.kind = 7;
    EXPECT_EQ(check.Check(k3), kClientMarkNotChecked);
    check.CloseAll();
    EXPECT_EQ(check.OpenCount(), 0);
}

TEST(ClientFilePlayer, SeekStepsAndAGapOnTheDrivableClock) {
    PlayerWindow w(0);
    ASSERT_TRUE(w.Create());
    // Seconds 0-2, a gap of ten seconds, then 13-15.
    WriteSet(w.Downloads(), SumFrames({kT0, kT0 + 1, kT0 + 2, kT0 + 13, kT0 + 14, kT0 + 15}));
    CFilePlayer* p = nullptr;
    {
        // The clock moves only as the test drives it, so the wait is measured on the player's own clock.
        CClockOverride clock(ClockMode::Manual);
        ASSERT_TRUE(w.Play());
        p = &w.player->Player();
        // The first frame after the gap is shown as the one before it is due, then waits for its own
        // time: ten seconds away, given up after three. The next frame follows half a second later.
        std::int64_t before = -1, after = -1;
        ASSERT_TRUE(CClock::AdvanceUntil(
            [&] {
                const DWORD t = p->ClockTime();
                if (t == kT0 + 13 && before < 0) before = CClock::NowMs();
                if (t == kT0 + 14 && after < 0) after = CClock::NowMs();
                return after >= 0;
            },
            50, 60000));
        ASSERT_GE(before, 0);
        EXPECT_GE(after - before, 3000);
        EXPECT_LT(after - before, 8000);
    }
    ASSERT_TRUE(w.WaitPaused());
    // The slider's range is the chain's length.
    EXPECT_TRUE(ztest::PumpUntil([&] { return w.dlg->PositionSlider().IsWindowVisible(); }));

    // Let go at second 1 while paused: the frames there are shown, then the player pauses again.
    w.dlg->PostMessage(WM_SLIDER_DOWN, IDC_CLIENT_POSITION, 1);
    w.dlg->PostMessage(WM_SLIDER_UP, IDC_CLIENT_POSITION, 1);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return p->ClockTime() == kT0 + 1 && p->PlayMode() == kFilePause; }, 20000));
    // A target inside the gap ends at the nearest recorded second after it.
    w.dlg->PostMessage(WM_SLIDER_UP, IDC_CLIENT_POSITION, 8);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return p->ClockTime() == kT0 + 13 && p->PlayMode() == kFilePause; }, 20000));
    // Each step forward shows the next frame and pauses: 13.5, then 14.0.
    w.Queue(0)->Take();
    for (const DWORD second : {kT0 + 13, kT0 + 14}) {
        ztest::MouseClick(w.dlg->GetDlgItem(IDC_CLIENT_PLAY_STEP_FORWARD), CPoint(5, 5));
        ASSERT_TRUE(
            ztest::PumpUntil([&] { return p->PlayMode() == kFilePause && w.Queue(0)->Items() == 1; }));
        EXPECT_EQ(p->ClockTime(), second);
        const std::vector<FrameBlockPtr> items = w.Queue(0)->Take();
        ASSERT_EQ(items.size(), 1u);
        FrameItemView v;
        ASSERT_TRUE(ReadFrameItem(FrameItemLayout::kP6000, *items[0], &v));
        EXPECT_EQ(v.parts.info.timeSeconds, second);
    }
    // A step backward shows the key frame before the position (14.0, where the forward step stopped
    // behind it) and pauses at the one before that.
    ztest::MouseClick(w.dlg->GetDlgItem(IDC_CLIENT_PLAY_STEP_BACK), CPoint(5, 5));
    ASSERT_TRUE(ztest::PumpUntil([&] { return p->PlayMode() == kFilePause && w.Queue(0)->Items() == 1; }));
    const std::vector<FrameBlockPtr> back = w.Queue(0)->Take();
    ASSERT_EQ(back.size(), 1u);
    FrameItemView v;
    ASSERT_TRUE(ReadFrameItem(FrameItemLayout::kP6000, *back[0], &v));
    EXPECT_EQ(v.parts.info.timeSeconds, kT0 + 14);
    EXPECT_EQ(p->ClockTime(), kT0 + 14);
}

TEST(ClientFilePlayer, StartRefusesNothingToPlayAndASetThatDoesNotOpen) {
    PlayerWindow w(0);
    ASSERT_TRUE(w.Create());
    // Nothing downloaded: the Local Search button says "No data!".
    ztest::MouseClick(w.dlg->GetDlgItem(IDC_CLIENT_LOCAL_SEARCH), CPoint(5, 5));
    ASSERT_TRUE(ztest::PumpUntil([&] {
        return !w.dlg->m_shownNotices.empty() &&
               w.dlg->m_shownNotices.back() == ClientNoticeParam(kNoticeNoData, 0);
    }));
    EXPECT_EQ(w.dlg->LocalPlayer(), nullptr);
    {
        CClientFilePlayer empty(*w.dlg, PlayList{});
        EXPECT_FALSE(empty.Start());
    }
    WriteSet(w.Downloads(), SumFrames({kT0, kT0 + 1}));
    PlayList list = BuildLocalPlayListIn(w.Downloads(), MF_P6000, false, 0, 0);
    ASSERT_FALSE(list.Empty());
    fs::remove(list.Head()->dataPath);
    {
        CClientFilePlayer gone(*w.dlg, std::move(list));
        EXPECT_FALSE(gone.Start());
        EXPECT_FALSE(gone.IsPlaying());
    }
    EXPECT_FALSE(w.dlg->PositionSlider().IsWindowVisible());
}

TEST(ClientFilePlayer, LocalSearchPlaysTheDownloadsThroughTheDecoderAndStopEndsIt) {
    CClockOverride clock(ClockMode::Scaled, 20.0);
    PlayerWindow w;
    ASSERT_TRUE(w.Create());
    WriteSet(w.Downloads(), MarkedFrames(4, Marked(8)));
    ztest::MouseClick(w.dlg->GetDlgItem(IDC_CLIENT_LOCAL_SEARCH), CPoint(5, 5));
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg->LocalPlayer() != nullptr; }));
    auto* player = static_cast<CClientFilePlayer*>(w.dlg->LocalPlayer());
    // The client's own decode objects draw the pictures; every tile is verified.
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            for (int c = 0; c < 4; ++c) {
                auto* v = dynamic_cast<CClientVideoThread*>(player->Player().DecodeObject(c));
                if (!v || v->m_nPictures.load() == 0 || w.Mark(c) != kClientMarkVerified) return false;
            }
            return true;
        },
        20000));
    EXPECT_TRUE(ztest::PumpUntil([&] { return w.dlg->PositionSlider().IsWindowVisible(); }));
    EXPECT_TRUE(ztest::PumpUntil([&] { return w.dlg->BookmarkBar() != nullptr; }));
    EXPECT_EQ(w.dlg->VideoWnd()->Source(), 3);
    ztest::MouseClick(w.dlg->GetDlgItem(IDC_CLIENT_PLAY_STOP), CPoint(5, 5));
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg->LocalPlayer() == nullptr; }));
    EXPECT_TRUE(ztest::PumpUntil([&] { return !w.dlg->PositionSlider().IsWindowVisible(); }));
    EXPECT_EQ(w.dlg->VideoWnd()->Source(), 0);
    EXPECT_FALSE(w.dlg->GetDlgItem(IDC_CLIENT_PLAY_FORWARD)->IsWindowEnabled());
}
