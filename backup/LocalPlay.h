// The older generation's local player: plays the downloads under "Download/K6000" on one Multi screen.
// Start scans the folder, lets the user pick a range and a recording, and starts a thread that reads
// the chosen block's index entries, hands each frame to the screen's per-channel decode objects (and
// audio to an audio object) and paces video by the frames' PES time stamps on the program clock.
// The play panel's buttons change the play mode; its slider seeks inside the current block.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "backup/K6000Index.h"
#include "backup/LocalPlayHost.h"
#include "media/DecodeLoopSources.h"
#include "platform/base/Types.h"
#include "platform/sys/File.h"
#include "playback/TimeSetRules.h"

class CAudioListenThread;
class CVideoThread;

// The play modes of the panel's buttons.
enum LocalPlayMode : int {
    kLocalStepBackward = 1,
    kLocalPlayBackward = 2,
    kLocalPlayForward = 3,
    kLocalPause = 4,
    kLocalStepForward = 7,
};

class CLocalPlay {
public:
    explicit CLocalPlay(ILocalPlayHost& host);
    virtual ~CLocalPlay();
    CLocalPlay(const CLocalPlay&) = delete;
    CLocalPlay& operator=(const CLocalPlay&) = delete;

    // Screen 1-16 (view x 4 + panel + 1). FALSE when nothing was found, the user cancelled, or the
    // screen is none; the caller then discards the object.
    BOOL Start(int screenIndex);
    // Modes 1-7 of the panel buttons (5 and 6 do nothing). Never sleeps.
    void SetPlayMode(int mode);
    // -1 backward, 1 or 2 forward at that speed, 0 otherwise.
    int GetPlayDirection() const;
    // Ends the play thread first, then stops and deletes the decode and audio objects and the clock,
    // and gives the screen and panel back. Safe in any order with DestroyWindow, and twice.
    void Stop();
    // Ends the play thread.
    BOOL DestroyWindow();

    // The panel slider of the screen: pressed, dragged, and let go at position p.
    void OnSliderDown() { m_nSeekState = 1; }
    void OnSliderMove() { m_nSeekState = 2; }
    void OnSliderUp(int p);

    // What the decode loops read (IDecodeLoopSources::LocalPlay).
    LocalPlayState State() const;

    int ScreenIndex() const { return m_nScreenIndex; }
    int PlayMode() const { return m_nPlayMode.load(); }
    int Speed() const { return m_nSpeed.load(); }
    int CurrentEntry() const { return m_nCurrent.load(); }
    bool ThreadRunning() const { return m_nThreadId.load() != 0; }
    const std::vector<RecordingListEntry>& Entries() const { return m_entries; }
    CVideoThread* VideoThread(int channel) const {
        return channel >= 0 && channel < 16 ? m_pVideo[channel] : nullptr;
    }
    CAudioListenThread* AudioThread() const { return m_pAudio.load(); }
    // The block's audio byte: 0x20 the focus channel's audio, 0x1N the channels of mask N (audio select
    // steps over them); 0 before any audio.
    BYTE RecordedAudioByte() const { return m_nAudioByte.load(); }

private:
    void PlayThread();
    // One block: false when its files do not open (the thread ends).
    bool PlayBlock();
    void FrameLoop(IK6000Bytes& idx, FileHandle data, std::uint64_t dataSize, std::uint64_t first,
                   std::uint64_t end);
    bool DeliverVideo(const K6000IndexEntry& e, FileHandle data, std::uint64_t dataSize);
    void DeliverAudio(const K6000IndexEntry& e, FileHandle data, std::uint64_t dataSize);
    void Pace(std::int64_t pts);
    void StopAudio();

    ILocalPlayHost& m_host;
    int m_nScreenIndex = 0;

    // Shared with the play thread.
    std::atomic<BYTE> m_bStop{0};
    std::atomic<DWORD> m_nThreadId{0};
    std::atomic<int> m_nPlayMode{kLocalPlayForward};
    std::atomic<int> m_nSpeed{0};
    std::atomic<int> m_nSeekState{0};
    std::atomic<std::int32_t> m_nSeekTime{0};
    std::atomic<unsigned> m_nSeekSerial{0};
    std::atomic<BYTE> m_bResync{1};
    std::atomic<std::int32_t> m_nBlockStart{0}, m_nBlockEnd{0};
    std::atomic<int> m_nCurrent{0};
    std::atomic<DWORD> m_nClockTime{0};
    std::atomic<WORD> m_nChannelMask{0};
    std::atomic<BYTE> m_nAudioMode{0};
    std::atomic<BYTE> m_nAudioByte{0};
    std::atomic<bool> m_bStarted{false};

    std::vector<RecordingListEntry> m_entries;
    std::int32_t m_nStartTime = 0;
    int m_nStartEntry = 0;

    CVideoThread* m_pVideo[16] = {};
    std::atomic<CAudioListenThread*> m_pAudio{nullptr};
    bool m_bClock = false;

    // Play thread only.
    DWORD m_nBlockCounter = 0;
    std::int32_t m_nSkip = 0;
    bool m_bFromEnd = false;
    int m_nKind = 0;
    BYTE m_nAudioMarks = 0;
    WORD m_nStepSet = 0;
    std::int64_t m_nBaseTick = 0, m_nBasePts = 0;
    std::unique_ptr<BYTE[]> m_pFrame;
};
