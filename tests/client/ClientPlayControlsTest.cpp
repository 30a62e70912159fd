// The main window's play row, the slow-play bar, the Audio and Sound buttons and the volume slider: the
// buttons drive a local player (a stand-in here) and show its mode, the bar appears once over the video
// window and snaps to its edges, Audio switches the recorder's audio by its header bytes, and Sound and
// the slider set the master mute and volume, given back at the end.
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "client/BookmarkBarDlg.h"
#include "client/ClientDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "media/AudioListenThread.h"
#include "platform/sys/StandInScreenSaver.h"
#include "protocol/DvrConnection.h"
#include "protocol/PlayStream.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// What the stand-in mixer was asked, kept past the window.
struct MixerLog {
    int volume = 1234;
    int mute = 1;
    std::vector<int> volumes;
};

class StandInMixer : public IMasterVolume {
public:
    explicit StandInMixer(MixerLog* log) : m_log(log) {}
    bool IsOpen() const override { return true; }
    int GetVolume() override { return m_log->volume; }
    bool SetVolume(DWORD v) override {
        m_log->volume = static_cast<int>(v);
        m_log->volumes.push_back(m_log->volume);
        return true;
    }
    int GetMuteState() override { return m_log->mute; }
    bool SetMute(DWORD m) override {
        m_log->mute = static_cast<int>(m & 0xFF);
        return true;
    }

private:
    MixerLog* m_log;
};

// A player that keeps its modes as the file player does and shows them on the main window.
struct PlayerLog {
    std::vector<int> modes;
    bool stopped = false;
};

class StandInPlayer : public IClientLocalPlayer {
public:
    StandInPlayer(CClientDlg* main, PlayerLog* log) : m_main(main), m_log(log) {}
    int PlayMode() const override { return m_state.mode; }
    int PlaySpeed() const override { return m_state.speed; }
    void SetPlayMode(int mode) override {
        m_log->modes.push_back(mode);
        m_main->ShowPlayModeButtons(SetClientPlayMode(m_state, mode));
    }
    void StopPlay() override { m_log->stopped = true; }

private:
    CClientDlg* m_main;
    PlayerLog* m_log;
    ClientPlayState m_state;
};

struct PlayWindow {
    ztest::TempDir dir;
    ztest::ScopedEnv home{"HOME", dir.path().c_str()};
    ztest::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").c_str()};
    CClientProgramLog log;
    MixerLog mixer;
    std::unique_ptr<CClientDlg> dlg;
    explicit PlayWindow(const ClientLocalPrefs& prefs = ClientLocalPrefs{}) {
        log.Configure(dir.path() / "H264", false);
        dlg = std::make_unique<CClientDlg>(ClientSettings{}, prefs, &log, false);
        dlg->m_openMixer = [this] { return std::make_unique<StandInMixer>(&mixer); };
        dlg->m_runNoticeBox = [](const ClientNoticeBox&) { return IDOK; };
    }
    ~PlayWindow() {
        if (dlg->IsWindow()) dlg->DestroyWindow();
        dlg.reset();
    }
    bool Create() {
        if (!dlg->Create(IDD_CLIENT, nullptr)) return false;
        ztest::ShowAndWait(dlg.get());
        return true;
    }
    void Click(CWnd* parent, UINT id) {
        CWnd* w = parent->GetDlgItem(id);
        ASSERT_NE(w, nullptr) << id;
        ztest::MouseClick(w, CPoint(5, 5));
    }
    bool Enabled(UINT id) { return dlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
};

constexpr UINT kPlayRow[] = {340, 341, 342, 343, 345, 346};

}  // namespace

TEST(ClientPlayControls, ButtonTables) {
    // Remote play: (button, mode, paused, stepping) -> control.
    const struct {
        UINT button;
        int mode;
        bool paused, stepping;
        int control;
    } remote[] = {
        {340, kPlayPaused, true, false, kPlayStepBackward}, {340, kPlayForward, false, false, 0},
        {341, kPlayForward, false, false, kPlayBackward},   {341, kPlayBackward, false, false, 0},
        {341, kPlayStepForward, false, true, kPlayBackward}, {341, kPlayPaused, true, false, kPlayBackward},
        {342, kPlayBackward, false, false, kPlayForward},    {342, kPlayForward, false, false, kPlayForward},
        {342, kPlayStepForward, false, true, 0},             {342, kPlayPaused, true, false, kPlayForward},
        {343, kPlayForward, false, false, kPlayPaused},      {343, kPlayBackward, false, false, kPlayPaused},
        {343, kPlayPaused, true, false, 0},                  {343, kPlayBackward, true, false, 0},
        {345, kPlayForward, false, false, kClientRemoteStop}, {346, kPlayPaused, true, false, kPlayStepForward},
        {346, kPlayForward, false, false, 0},                {344, kPlayPaused, true, false, 0},
    };
    for (const auto& c : remote)
        EXPECT_EQ(ClientRemotePlayControl(c.button, c.mode, c.paused, c.stepping), c.control)
            << c.button << " mode " << c.mode << " paused " << c.paused;
    // Local play: (button, mode) -> the mode asked of the player.
    const struct {
        UINT button;
        int mode, asked;
    } local[] = {
        {340, kClientPlayPause, kClientPlayStepBack},     {340, kClientPlayForward, 0},
        {341, kClientPlayPause, kClientPlayReverse},      {341, kClientPlayReverse, kClientPlayReverse},
        {342, kClientPlayForward, kClientPlayForward},    {343, kClientPlayReverse, kClientPlayPause},
        {343, kClientPlayForward, kClientPlayPause},      {343, kClientPlaySlowReverse, kClientPlayPause},
        {343, kClientPlaySlowForward, kClientPlayPause},  {343, kClientPlayStepBack, 0},
        {343, kClientPlayPause, 0},                       {346, kClientPlayPause, kClientPlayStepForward},
        {346, kClientPlayStepForward, 0},                 {345, kClientPlayForward, 0},
    };
    for (const auto& c : local)
        EXPECT_EQ(ClientLocalPlayButtonMode(c.button, c.mode), c.asked) << c.button << " mode " << c.mode;
}

TEST(ClientPlayControls, BarSnapsToTheVideoArea) {
    const CRect area(100, 50, 855, 618);
    const struct {
        int x, y, wantX, wantY;
    } cases[] = {
        {400, 300, 400, 300},  // well inside: stays
        {119, 69, 100, 50},    // 19 pixels from the top-left corner: snaps into it
        {121, 71, 121, 71},    // 21 pixels: stays
        {60, 20, 100, 50},     // past the corner: back onto it
        {680, 550, 693, 564},  // within 20 of the bottom-right: onto it
        {900, 300, 693, 300},  // past the right edge only
    };
    for (const auto& c : cases) {
        int x = c.x, y = c.y;
        SnapBookmarkBar(area, &x, &y, kBookmarkBarWidth, kBookmarkBarHeight);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
}

// A local player drives the play row and the bar: the buttons come on with it, show its mode, the bar's
// buttons ask for slow play only from the player's bar, and Stop ends it all.
TEST(ClientPlayControls, ALocalPlayerDrivesTheRowAndTheBar) {
    PlayWindow w;
    ASSERT_TRUE(w.Create());
    for (UINT id : kPlayRow) EXPECT_FALSE(w.Enabled(id)) << id;
    EXPECT_TRUE(w.Enabled(IDC_CLIENT_RECORD));

    PlayerLog log;
    ASSERT_TRUE(w.dlg->StartLocalPlay(std::make_unique<StandInPlayer>(w.dlg.get(), &log)));
    EXPECT_FALSE(w.dlg->StartLocalPlay(std::make_unique<StandInPlayer>(w.dlg.get(), &log)));
    for (UINT id : kPlayRow) EXPECT_TRUE(w.Enabled(id)) << id;

    // Forward, pressed again (speed 2); pause; step back while paused; pause in step mode asks nothing.
    w.Click(w.dlg.get(), IDC_CLIENT_PLAY_FORWARD);
    w.Click(w.dlg.get(), IDC_CLIENT_PLAY_FORWARD);
    EXPECT_EQ(w.dlg->LocalPlayer()->PlaySpeed(), 2);
    EXPECT_TRUE(w.dlg->IsPlayButtonPressed(IDC_CLIENT_PLAY_FORWARD));
    w.Click(w.dlg.get(), IDC_CLIENT_PLAY_PAUSE);
    EXPECT_TRUE(w.dlg->IsPlayButtonPressed(IDC_CLIENT_PLAY_PAUSE));
    EXPECT_FALSE(w.dlg->IsPlayButtonPressed(IDC_CLIENT_PLAY_FORWARD));
    w.Click(w.dlg.get(), IDC_CLIENT_PLAY_STEP_BACK);
    w.Click(w.dlg.get(), IDC_CLIENT_PLAY_PAUSE);
    EXPECT_EQ(log.modes, (std::vector<int>{3, 3, 4, 1}));

    // The player's show message: one bar at its place over the main window.
    w.dlg->PostMessage(WM_CLIENT_SHOW_BOOKMARK_BAR, 1, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg->BookmarkBar() != nullptr; }));
    CBookmarkBarDlg* bar = w.dlg->BookmarkBar();
    ztest::ShowAndWait(bar);
    CRect rc;
    bar->GetWindowRect(&rc);
    CPoint origin(kBookmarkBarOffset.x, kBookmarkBarOffset.y);
    w.dlg->ClientToScreen(&origin);
    EXPECT_EQ(rc, CRect(origin, CSize(kBookmarkBarWidth, kBookmarkBarHeight)));
    CRect b1, b2;
    bar->GetDlgItem(IDC_BOOKMARK_SLOW_BACKWARD)->GetWindowRect(&b1);
    bar->GetDlgItem(IDC_BOOKMARK_SLOW_FORWARD)->GetWindowRect(&b2);
    EXPECT_EQ(b1, CRect(CPoint(rc.left + 17, rc.top + 12), CSize(67, 32)));
    EXPECT_EQ(b2, CRect(CPoint(rc.left + 84, rc.top + 12), CSize(67, 32)));

    // The pictures: the caps and the stretched middle behind, each button its strip's first frame.
    {
        const QImage img = ztest::RenderWindow(bar);
        const QImage left = ResLoadBitmap(IDB_BOOKMARK_BAR_LEFT), mid = ResLoadBitmap(IDB_BOOKMARK_BAR_MID),
                     right = ResLoadBitmap(IDB_BOOKMARK_BAR_RIGHT),
                     slowBack = ResLoadBitmap(IDB_BOOKMARK_SLOW_BACKWARD),
                     slowFwd = ResLoadBitmap(IDB_BOOKMARK_SLOW_FORWARD);
        ASSERT_FALSE(left.isNull() || mid.isNull() || right.isNull() || slowBack.isNull() || slowFwd.isNull());
        EXPECT_EQ(ztest::PixelAt(img, 2, 30), ztest::PixelAt(left, 2, 30));
        EXPECT_EQ(ztest::PixelAt(img, 80, 50), ztest::PixelAt(mid, 75, 50));
        EXPECT_EQ(ztest::PixelAt(img, 158, 30), ztest::PixelAt(right, 2, 30));
        EXPECT_EQ(ztest::PixelAt(img, 17 + 33, 12 + 16), ztest::PixelAt(slowBack, 33, 16));
        EXPECT_EQ(ztest::PixelAt(img, 84 + 33, 12 + 16), ztest::PixelAt(slowFwd, 33, 16));
        EXPECT_NE(ztest::PixelAt(slowBack, 33, 16), ztest::PixelAt(mid, 75, 28));
    }

    // Slow forward by the bar: its button pressed, the row's released; the row's pause releases the bar.
    w.Click(bar, IDC_BOOKMARK_SLOW_FORWARD);
    EXPECT_EQ(log.modes.back(), kClientPlaySlowForward);
    EXPECT_EQ(bar->Pressed(), 2);
    EXPECT_FALSE(w.dlg->IsPlayButtonPressed(IDC_CLIENT_PLAY_PAUSE));
    w.Click(bar, IDC_BOOKMARK_SLOW_BACKWARD);
    EXPECT_EQ(log.modes.back(), kClientPlaySlowReverse);
    EXPECT_EQ(bar->Pressed(), 1);
    w.Click(w.dlg.get(), IDC_CLIENT_PLAY_PAUSE);
    EXPECT_EQ(log.modes.back(), kClientPlayPause);
    EXPECT_EQ(bar->Pressed(), 0);

    // Dragged near the video area's top-left corner, it snaps into it.
    const CRect area = w.dlg->VideoArea();
    bar->MoveWindow(area.left + 12, area.top + 15, kBookmarkBarWidth, kBookmarkBarHeight);
    bar->GetWindowRect(&rc);
    EXPECT_EQ(rc.TopLeft(), area.TopLeft());

    // A second show replaces the bar; a bar not the player's asks nothing.
    const HWND first = bar->m_hWnd;
    w.dlg->PostMessage(WM_CLIENT_SHOW_BOOKMARK_BAR, 0, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg->BookmarkBar() && w.dlg->BookmarkBar()->m_hWnd != first; }));
    EXPECT_FALSE(IsWindow(first));
    const std::size_t asked = log.modes.size();
    ztest::ShowAndWait(w.dlg->BookmarkBar());
    w.Click(w.dlg->BookmarkBar(), IDC_BOOKMARK_SLOW_FORWARD);
    EXPECT_EQ(log.modes.size(), asked);

    // Stop: the player ends and goes, and the bar and the row with it.
    w.Click(w.dlg.get(), IDC_CLIENT_PLAY_STOP);
    EXPECT_TRUE(log.stopped);
    EXPECT_EQ(w.dlg->LocalPlayer(), nullptr);
    EXPECT_EQ(w.dlg->BookmarkBar(), nullptr);
    for (UINT id : kPlayRow) EXPECT_FALSE(w.Enabled(id)) << id;
}

// The mixer as found is kept; the window unmutes and sets 40,000; Sound mutes and greys the slider; the
// slider sets the volume; the end gives back what was found.
TEST(ClientPlayControls, SoundAndVolumeSetTheMasterMixer) {
    auto w = std::make_unique<PlayWindow>();
    ASSERT_TRUE(w->Create());
    MixerLog& m = w->mixer;
    EXPECT_EQ(m.mute, 0);
    EXPECT_EQ(m.volume, kClientStartVolume);
    EXPECT_EQ(w->dlg->Volume(), kClientStartVolume);

    w->Click(w->dlg.get(), IDC_CLIENT_SOUND);
    EXPECT_TRUE(w->dlg->IsMuted());
    EXPECT_EQ(m.mute, 1);
    EXPECT_FALSE(w->Enabled(IDC_CLIENT_VOLUME));
    w->Click(w->dlg.get(), IDC_CLIENT_SOUND);
    EXPECT_EQ(m.mute, 0);
    EXPECT_TRUE(w->Enabled(IDC_CLIENT_VOLUME));

    w->dlg->PostMessage(WM_SLIDER_MOVE, IDC_CLIENT_VOLUME, 20000);
    ASSERT_TRUE(ztest::PumpUntil([&] { return m.volume == 20000; }));
    // Another slider's move is not the volume.
    w->dlg->PostMessage(WM_SLIDER_MOVE, IDC_CLIENT_VOLUME + 1, 5);
    w->dlg->PostMessage(WM_SLIDER_UP, IDC_CLIENT_VOLUME, 30000);
    ASSERT_TRUE(ztest::PumpUntil([&] { return m.volume == 30000; }));
    EXPECT_EQ(m.volumes, (std::vector<int>{kClientStartVolume, 20000, 30000}));

    MixerLog* kept = &m;
    w->dlg->DestroyWindow();
    EXPECT_EQ(kept->volume, 1234);
    EXPECT_EQ(kept->mute, 1);
}

// Audio needs live video; it sends AUDIO_ONOFF_REQ on, then off once the recorder's headers say audio is
// on. The header bytes as the recorder reads them. The live audio's chunks gather as AudioBuf 1 says.
TEST(ClientPlayControls, AudioSwitchesTheRecordersAudio) {
    std::atomic<int> chunkBytes{0};
    CAudioListenThread::SetChunkTap([&](int, const BYTE*, int bytes) { chunkBytes = bytes; });
    struct TapOff {
        ~TapOff() { CAudioListenThread::SetChunkTap(nullptr); }
    } tapOff;
    SimConfig sc;
    sc.family = MF_P6000;
    sc.user = "admin";
    sc.password = "pw";
    sc.channels = 4;
    CSimRecorder rec(sc, SimLoginConfig{});
    ASSERT_TRUE(rec.Live().PrepareClips(0xF));
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    ClientLocalPrefs prefs;
    prefs.m_abAudioBuf[kAudioBufLive] = 5;
    prefs.m_abAudioBuf[kAudioBufRemotePlay] = 9;
    PlayWindow w(prefs);
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.dlg->AudioBufferSetting(0), 5);
    EXPECT_EQ(w.dlg->AudioBufferSetting(-1), 2);
    ASSERT_TRUE(w.dlg->Connect(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "Gate")));
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Enabled(IDC_CLIENT_LIVE); }, 15000));
    CDvrConnection* c = w.dlg->Session();
    ASSERT_NE(c, nullptr);
    auto audioRequests = [&] {
        std::vector<SimMessage> out;
        for (const SimMessage& m : rec.Sim().Messages())
            if (m.Command() == cmd::AUDIO_ONOFF_REQ) out.push_back(m);
        return out;
    };
    auto wire = [](const SimMessage& m) {
        std::vector<std::uint8_t> b(ProtocolHeader::kSize);
        m.header.ToWire(b.data());
        return b;
    };

    // Without live video: nothing.
    w.Click(w.dlg.get(), IDC_CLIENT_AUDIO);
    w.Click(w.dlg.get(), IDC_CLIENT_LIVE);
    ASSERT_TRUE(ztest::PumpUntil([&] { return c->m_bLiveOn.load() != 0; }, 15000));
    EXPECT_TRUE(audioRequests().empty());

    const std::vector<std::uint8_t> on = {0x00, 0x00, 0x0B, 0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> off = {0x00, 0x00, 0x0B, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    w.Click(w.dlg.get(), IDC_CLIENT_AUDIO);
    ASSERT_TRUE(rec.Sim().WaitForMessage(cmd::AUDIO_ONOFF_REQ, 10000));
    ASSERT_EQ(audioRequests().size(), 1u);
    EXPECT_EQ(wire(audioRequests()[0]), on);
    ASSERT_TRUE(ztest::PumpUntil([&] { return c->m_bAudioOn.load() != 0; }, 15000));
    // Heard is the channel shown alone: (5 + 3) x 512 mu-law samples, 16-bit each.
    w.Click(w.dlg.get(), IDC_CLIENT_SPLIT_FIRST);
    ASSERT_TRUE(ztest::PumpUntil([&] { return chunkBytes.load() != 0; }, 15000));
    EXPECT_EQ(chunkBytes.load(), 8 * 512 * 2);
    w.Click(w.dlg.get(), IDC_CLIENT_AUDIO);
    ASSERT_TRUE(ztest::PumpUntil([&] { return audioRequests().size() == 2; }, 10000));
    EXPECT_EQ(wire(audioRequests()[1]), off);
}

TEST(ClientPlayControls, AudioBufferGathersItsSamples) {
    const struct {
        int setting, bytes;
    } cases[] = {{2, 2560}, {5, 4096}, {64, 34304}, {0, 0}, {1, 0}, {65, 0}, {255, 0}};
    for (const auto& c : cases) EXPECT_EQ(MuLawGatherBytes(c.setting), c.bytes) << c.setting;
}
