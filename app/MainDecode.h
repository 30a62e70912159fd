// The program's side of video decoding: the FFmpeg binding and its open lock, what the decode objects
// ask of the program (the connection behind a channel, the screens' tiles, the settings), and the
// rebuilding of a decode object whose decoding failed. It reads the application object and the screens
// the connections' host hands out; the rebuild request is the one thing it posts to the main window.
#pragma once

#include "app/MainOlderDecode.h"
#include "media/DSoundOut.h"
#include "media/FfmpegBinding.h"
#include "media/VideoThread.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/ConnMessages.h"

class CZelkomApp;
class IConnectionHost;

// The audio objects find their host by the same pointer (IAudioHost).
class CMainDecode : public IVideoThreadHost, public IAudioHost {
public:
    // Binds FFmpeg at once: the program starts with its decoder bound. The screens are the ones
    // `host` hands the connections (tests give their own); the rebuild request goes to the main window
    // through `window`.
    CMainDecode(CZelkomApp& app, IConnectionHost& host, IWindowPoster& window)
        : m_app(app), m_host(host), m_window(window), m_loopSources(app, host) {
        m_ffmpeg.Bind();
    }

    // IVideoThreadHost
    int ScreenMode() const override;
    bool EMapOpen() const override;
    bool SlotSource(int slot, int* generation, int* family) const override;
    int ScreenSource(int screen) const override;
    void LocalPlaySource(int* generation, int* family) const override;
    void SetScreenTileBuffer(int screen, int channel, BYTE* buffer) override;
    IMultiTiles* MultiTiles(int screen) override;
    ISingleTiles* SingleTiles() override;
    const CFfmpegBinding* Ffmpeg() const override { return &m_ffmpeg; }
    CCriticalSection* FFmpegOpenLock() override { return &m_csFFmpegOpen; }
    bool VideoChannel(int slot, int channel, int screen, VideoChannelInfo* out) const override;
    int DeinterlaceSetting() const override;
    void PostRestartVideoThread(WPARAM w, LPARAM l) override;

    // IAudioHost
    bool SlotRemotePlayOn(int slot) const override;
    IDecodeLoopSources* LoopSources() override;  // app/MainOlderDecode.cpp
    // Without sources the older-generation and P7000 loops end at once, as the FFmpeg ones do while
    // unbound: tests that take the queued items themselves set it.
    bool m_bOlderLoopsOff = false;

    // WM_RESTART_VIDEO_THREAD (channel | slot << 16; 1 or 2 a connection's object, 3 the file
    // player's): the old object drained, stopped and deleted under the owner's frame lock, a new one
    // for the same slot, screen and channel in its place.
    LRESULT OnRestartVideoThread(WPARAM wParam, LPARAM lParam);

    CFfmpegBinding m_ffmpeg;
    CCriticalSection m_csFFmpegOpen;
    int m_nLocalPlayGeneration = 0;
    void SetLocalPlay(const CLocalPlay* p) { m_loopSources.SetLocalPlay(p); }
    void SetFilePlayer(CFilePlayer* p) { m_loopSources.SetFilePlayer(p); }
    CFilePlayer* FilePlayerObject() const { return m_loopSources.FilePlayerObject(); }
    // The recording time of the file player's clock, 0 without a player.
    DWORD FilePlayerTime() const override;
    int m_nModelIndex = 0;

private:
    CZelkomApp& m_app;
    IConnectionHost& m_host;
    IWindowPoster& m_window;
    CMainLoopSources m_loopSources;
};
