// The client's decode object of one channel: producers queue whole frames (the connection's P6000
// items: FrameInfo, ProtocolHeader, the 40-byte stream header and the H.264 data); its thread hands
// the H.264 data to the H264_P6 library, which writes the picture into the channel's tile buffer of
// the video window, and then refreshes the tile's texts, icons and picture.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "client/ClientDecodeSteps.h"
#include "media/DecodeQueue.h"
#include "media/TileScreen.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"
#include "records/FrameBlock.h"

class IMultiTiles;

// The decoder library's file, loaded beside the program.
inline constexpr const char* kClientDecoderLibName = "H264_P6.dll";
inline constexpr int kClientDecoderContextBytes = 48;
// Words 16, 20, 24 and the picture size the library reports (words 28 and 32).
inline constexpr std::size_t kP6HoldsAt = 16, kP6InitAt = 20, kP6FormatAt = 24, kP6WidthAt = 28,
                             kP6HeightAt = 32;
inline constexpr DWORD kP6FormatYuv = 0, kP6FormatRgb24 = 3;
// The captions' string ids by view mode (1 live, 2 remote playback, 3 local playback).
inline constexpr UINT kClientCaptionLiveId = 5013, kClientCaptionRemoteId = 5125,
                      kClientCaptionLocalId = 5528;
inline constexpr const char kClientDecoderInitError[] = "H.264 Decoder Init Error !";

// What the decode object asks of the main window; tests use a fake. Called from the object's thread.
class IClientVideoHost {
public:
    virtual ~IClientVideoHost() = default;
    virtual IMultiTiles* VideoTiles() = 0;
    // 1 live, 2 remote playback, 3 local playback, other values none.
    virtual int ViewMode() const = 0;
    // An entry point of the decoder library by name (GetProcAddress); null when it is not loaded.
    virtual void* DecoderProc(const char* name) const = 0;
    // The channel is covert for the account (the connection has the live channel information).
    virtual bool IsCovertChannel(int channel) const = 0;
    // The remote or local play clock's time (0 without one).
    virtual DWORD PlayClockTime(int viewMode) const = 0;
    // The main window's clock and the tile's time slot.
    virtual void ShowFrameTime(int channel, DWORD time) = 0;
    // The channel's Deinterlace setting: 0 deinterlaces.
    virtual int DeinterlaceSetting(int channel) const = 0;
    // Full-height pictures hold their two fields stacked, and the window weaves (and deinterlaces)
    // them as it draws a YUV tile: doubling lines before that would mix the fields.
    virtual bool StackedFields() const { return false; }
    // The local camera name (empty: none), then the one the recorder reported.
    virtual void LocalCameraName(int channel, char* out, std::size_t size) const = 0;
    virtual void RecorderCameraName(int channel, char* out, std::size_t size) const = 0;
    virtual void LoadResString(UINT id, char* out, std::size_t size) const = 0;
    // -1: no source (the icon is left alone); 0: no sound shown; 1: sound shown, ask GetAudioMark.
    virtual int AudioShown(int viewMode, bool mix) const = 0;
    // 2 the heard channel, 1 another channel of the mix, 0 none, negative: leave the icon.
    virtual int GetAudioMark(int viewMode, int channel, bool mix) const = 0;
    // The decoder's Init failed: the main window shows its box (posted, never from this thread).
    virtual void PostDecoderInitError() = 0;
};

// The producers' side (queueing, draining, the stop protocol) is the one every decode object shares, so
// the connection feeds this thread as it feeds the management program's decode loops.
class CClientVideoThread : public CDecodeQueue {
public:
    // Starts the thread at once.
    CClientVideoThread(IClientVideoHost* host, int channel);
    ~CClientVideoThread() override;

    // Frees what is queued; the owner calls it once the thread id reads 0.
    BOOL DestroyWindow() override;
    // The thread takes an item whenever one is queued.
    int DrainedCount() const override { return CFrameQueue::kSentinels; }

    std::atomic<BYTE> m_bSkip{1};
    // Runs `f` while no picture is being written into the tile (the snapshot's copy).
    template <class F>
    void WhileNotDecoding(F&& f) {
        CCsGuard lock(m_csDecoder);
        f();
    }

    // For tests and the bench.
    std::atomic<DWORD> m_nPictures{0}, m_nDropped{0}, m_nDecodeCalls{0};
    // Items taken from the queue (every path), so a test can wait for the thread to catch up.
    std::atomic<DWORD> m_nTaken{0};
    // A backlog beyond this stops the producers; above the 30-item skip, so that rule can act.
    static constexpr int kQueueCap = 120;
    // A starved thread sleeps on its event; the bound only matters when nothing comes at all.
    static constexpr DWORD kStarvedWaitMs = 1000;

private:
    void ThreadProc();
    void BindLibrary();
    bool Reinit();
    void ShowPicture(int width, int height, const char* itemTitle, bool mix, int viewMode);
    void UpdateAudioMark(int viewMode, const char* channelText, int charWidth, bool mix);

    IClientVideoHost* m_pMain;
    int m_nChannel;
    CCriticalSection m_csDecoder;
    alignas(8) BYTE m_Context[kClientDecoderContextBytes] = {};
    char m_szCaption[3][30] = {};
    bool m_bReleased = false;

    // Thread state.
    using InitFn = int (*)(void*);
    using FrameFn = int (*)(void*, const BYTE*, int, BYTE*);
    using UninitFn = void (*)(void*);
    InitFn m_pInit = nullptr;
    FrameFn m_pGetOneFrame = nullptr;
    UninitFn m_pUninit = nullptr;
    bool m_bInitFailed = false;
    bool m_bInitErrorPosted = false;
    std::unique_ptr<BYTE[]> m_pInput;
    BYTE m_bRgb = 0;
    int m_nCharWidth = 0;
    int m_nLastTileWidth = -1;
    char m_szLastTitle[kTileTitleSize] = {};
    char m_szShownTitle[kTileTitleSize] = {};
};

// How an owner stops an object: optionally discard and drain, stop, wait for the thread, release and
// delete (StopDecodeObject). Clears `p`.
void StopClientVideoThread(CClientVideoThread*& p, bool discard, DWORD stepMs = 10);
