// The client's player of downloaded recordings: the shared player of recording file sets (its reading
// thread, record readers, pacing, seek and steps) over the client's one video window, with the client's
// own decode objects and the check of each shown frame's mark (H.264 watermark or 16-bit sum) that
// pauses the play on a tampered frame. Work on windows that the reading thread asks for is posted to
// the main window (WM_CLIENT_PLAYER_UI), which does it on its own thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "backup/FilePlayer.h"
#include "backup/LocalScan.h"
#include "client/ClientLocalPlayer.h"
#include "client/ClientWatermarkCheck.h"

class CClientDlg;

// Window work of the player: wParam the kind, lParam its value.
inline constexpr UINT WM_CLIENT_PLAYER_UI = 0x52F3;
enum ClientPlayerUi : int {
    kPlayerUiSplit = 1,    // split mode 1, 6 or 14 with its button and pages
    kPlayerUiMask,         // the recording's channel mask
    kPlayerUiSliderShow,   // 0 hide, 1 show
    kPlayerUiSliderRange,  // 0 to value
    kPlayerUiSliderPos,    // value
    kPlayerUiPlayButton,   // button (2 reverse, 3 forward, 4 pause) << 8 | pressed
    kPlayerUiBarButton,    // bar button (1, 2) << 8 | pressed
    kPlayerUiRepaint,
    kPlayerUiReset,  // back to 16 tiles of every channel
    kPlayerUiStrip,  // the strip behind the position slider
};

// The split a recording's highest channel asks for (0-3: 1, 4-7: 6, 8-15: 14) and the pages per split
// mode that go with it.
void ClientPagesPerSplit(int splitMode, int pages[15]);

class CClientFilePlayer : public IClientLocalPlayer, private IFilePlayerHost {
public:
    CClientFilePlayer(CClientDlg& main, PlayList list);
    ~CClientFilePlayer() override;

    // False for an empty list, a first set whose files do not open, or a thread that did not start;
    // the caller then deletes the player. The reader waits for SetPlayMode.
    bool Start();

    // ---- IClientLocalPlayer ----
    int PlayMode() const override { return m_player.PlayMode(); }
    int PlaySpeed() const override { return m_player.Speed(); }
    void SetPlayMode(int mode) override { m_player.SetPlayMode(mode); }
    void StopPlay() override;
    int GetPlaySpeedIndicator() const override { return m_player.GetPlayState(); }
    void OnSliderDown() override { m_player.OnSliderDown(); }
    void OnSliderMove() override { m_player.OnSliderMove(); }
    void OnSliderUp(int pos) override { m_player.OnSliderUp(pos); }
    bool IsPlaying() const override { return m_player.ThreadRunning(); }
    CCriticalSection* QueueLock() override { return &m_player.QueueLock(); }

    CFilePlayer& Player() { return m_player; }
    // Makes the decode objects in place of the client's H.264 threads when set (tests, the bench).
    std::function<CDecodeQueue*(int channel)> m_makeDecodeObject;
    // Parsers open now (the reading thread's; tests).
    int OpenParsers() const { return m_check.OpenCount(); }

private:
    // ---- IFilePlayerHost ----
    CDecodeQueue* MakeVideoThread(int screen, int channel) override;
    CAudioListenThread* MakeAudioThread(int screen) override;
    bool HasAudioOut() const override;
    bool IsHeardScreen(int) const override { return true; }
    int FocusChannel(int) const override;
    void SetFocusChannel(int, int channel) override;
    void SetScreenSource(int, int kind) override;
    void ShowChainSplit(int, int mode, int button) override;
    bool SetChannelMask(int, DWORD mask) override;
    WORD VisibleMask(int) const override;
    void SetWatermarkState(int, int channel, int state) override;
    void RepaintScreen(int) override { Ui(kPlayerUiRepaint, 0); }
    void ResetScreen(int) override { Ui(kPlayerUiReset, 0); }
    void ShowSlider(int, bool show) override { Ui(kPlayerUiSliderShow, show ? 1 : 0); }
    void SetSliderRange(int, int max) override { Ui(kPlayerUiSliderRange, max); }
    void SetSliderPos(int, int pos) override;
    void EnablePlayButton(int, int, bool) override {}
    void SetPlayButtonState(int, int button, int state) override {
        Ui(kPlayerUiPlayButton, button << 8 | (state ? 1 : 0));
    }
    void SetSubButtonState(int, int button, int state) override {
        Ui(kPlayerUiBarButton, button << 8 | (state ? 1 : 0));
    }
    void CreateClock(int) override {}
    void ShowClockTime(int, DWORD time) override;
    void DestroyClock(int) override;
    void RepaintPlayStrip() override { Ui(kPlayerUiStrip, 0); }
    void WriteLocalPlayLog(int subKind) override;
    bool WatermarkOn() const override;
    void NoticeDamagedInPlay(const std::string& dataPath) override;
    int FrameWatermarkMark(const FileFrame& f, const BYTE* data, std::size_t length, int verdict) override;

    void Ui(int kind, LPARAM value);

    CClientDlg& m_main;
    CClientWatermarkCheck m_check;
    std::atomic<int> m_nLastSliderPos{-1};
    std::atomic<WORD> m_wMask{0xFFFF};
    CFilePlayer m_player;  // last: its threads end before the members above go
};
