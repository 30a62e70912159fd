// The player of downloaded recordings: plays one screen's play list of recording file sets on the PC.
// A reader thread walks the list, reads each entry's records (CFileRecordReader), paces the frames by
// their recorded times on the program clock, queues them to the screen's sixteen decode objects,
// keeps the play panel and the recording-time clock current and checks each shown frame's integrity
// sum (the tile's watermark state). The four model groups share this one loop; what differs between
// them is a row of a table in FilePlayer.cpp and the reader's record forms.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "backup/FilePlayerHost.h"
#include "backup/FileRecordReader.h"
#include "backup/LocalScan.h"
#include "media/DecodeLoopSources.h"
#include "platform/sys/CriticalSection.h"

class CAudioListenThread;
class CDecodeQueue;
class CVideoThread;
class IVideoThreadHost;

// Play modes of the panel buttons and the player.
enum FilePlayMode : int {
    kFileStepBackward = 1,
    kFilePlayBackward = 2,
    kFilePlayForward = 3,
    kFilePause = 4,
    kFileStepForward = 7,
    kFileSlowBackward = 10,
    kFileSlowForward = 11,
};

class CFilePlayer {
public:
    CFilePlayer(IFilePlayerHost& host, int localModelIndex, PlayList list);
    ~CFilePlayer();
    CFilePlayer(const CFilePlayer&) = delete;
    CFilePlayer& operator=(const CFilePlayer&) = delete;

    // Screen 1-16 (view x 4 + panel + 1). False with no screen, an empty list or a model with no
    // loop; nothing runs then. The reader waits paused for the first SetPlayMode.
    bool Start(int screen);
    // Ends the reader thread, then the decode objects, and gives the screen and panel back. Safe in
    // either order with DestroyWindow, and twice.
    void Stop();
    // Ends the reader thread.
    BOOL DestroyWindow();

    // The panel's play buttons (1, 2, 3, 4, 7) and slow modes (10, 11); never sleeps.
    void SetPlayMode(int mode);
    // What the screen's play-state mark shows.
    int GetPlayState() const;

    // The panel slider: pressed, dragged, let go at x seconds into the chain.
    void OnSliderDown() { m_nSeekState = 1; }
    void OnSliderMove() { m_nSeekState = 2; }
    void OnSliderUp(int x);

    FilePlayerState State() const;
    const PlayList& List() const { return m_list; }
    DWORD ClockTime() const { return m_nClockTime.load(); }
    int ScreenIndex() const { return m_nScreen; }
    int Model() const { return m_nModel; }
    int PlayMode() const { return m_nPlayMode.load(); }
    int Speed() const { return m_nSpeed.load(); }
    // The family's top speed.
    int Limit() const { return m_nLimit; }
    std::size_t CurrentEntry() const { return m_nCurrent.load(); }
    // The .vid of the entry playing now; empty before the start.
    std::string CurrentDataPath() const {
        const std::size_t i = m_nCurrent.load();
        return m_bStarted.load() && i < m_list.entries.size() ? m_list.entries[i].dataPath : std::string();
    }
    std::int32_t ChainStart() const { return m_tChainStart.load(); }
    bool ThreadRunning() const { return m_nThreadId.load() != 0; }
    CAudioListenThread* AudioThread() const { return m_pAudio.load(); }
    // Channels whose audio the player has met; the main window moves the audio focus by it.
    DWORD AudioMask() const { return m_dwAudioMask.load(); }
    // The chain's last second.
    std::int32_t ChainEnd() const { return m_tChainEnd.load(); }
    // Silences the audio; forward play at speed 1 starts it again from the shown frame.
    void StopAudio();
    // The channel's decode object, and the same as the management program's kind (null for another).
    CDecodeQueue* DecodeObject(int channel) const {
        return channel >= 0 && channel < 16 ? m_pVideo[static_cast<std::size_t>(channel)] : nullptr;
    }
    CVideoThread* VideoThread(int channel) const;
    // Held while a frame goes into a decode queue; the main window takes it to restart a decode object.
    CCriticalSection& QueueLock() { return m_csQueue; }
    // A decode object whose decoding failed: a new one for the same screen and channel, under the
    // queue lock so that no frame goes to the old one meanwhile.
    void RestartVideoThread(int channel, IVideoThreadHost* host);
    // Set when the visible tiles change during forward play or pause.
    void ResyncAfterTileChange() { m_bResyncNew = 1; }

private:
    enum class Pass { kNext, kEnd };
    void ReaderThread();
    void ChainSetup(const PlayListEntry& e);
    void PositionEntry(const PlayListEntry& e, bool firstPass);
    Pass InnerLoop(const PlayListEntry& e);
    // 0 the seek is over with `f` read, 1 go on, -1 another pass (entry changed or positioning failed).
    int SeekStep(const PlayListEntry& e, FileFrame* f);
    bool MoveToEntryOf(int direction);
    // At the entry's end in the playing direction: true when another pass follows.
    bool AtEntryEnd(const PlayListEntry& e, int mode, bool forward);
    void Damaged(const PlayListEntry& e);
    // False when the frame's data could not be read (the entry is damaged there).
    bool Show(const PlayListEntry& e, const FileFrame& f, int mode);
    void Queue(const FileFrame& f, int mode, const char* title);
    void Pace(const FileFrame& f, int mode);
    void FillTitle(const FileFrame& f, char title[32]) const;
    // Models with a .aud file: the audio of the shown frame's second, on its own thread.
    bool StartAudioFile(const PlayListEntry& e, DWORD frameTime, DWORD headerAt);
    bool FindAudioStart(const PlayListEntry& e, DWORD frameTime, DWORD headerAt);
    void AudioFileThread();
    // Models whose audio blocks lie in .vid: the focus channel's chunk of a block met in play.
    void QueueVidAudio(const PlayListEntry& e, const FileFrame& f);
    // Models 3 and 9: the heard channel's share of the audio part of the frame just queued.
    void QueueFrameAudio(const FileFrame& f);
    // The audio object, made when there is none (under m_csAudio).
    CAudioListenThread* CreateAudioOutput();
    void PushChunk(CAudioListenThread* a, const BYTE* chunk, std::size_t n);

    IFilePlayerHost& m_host;
    const int m_nModel;
    int m_nLimit = 4;
    PlayList m_list;
    CFileRecordReader m_reader;
    int m_nScreen = 0;

    // Shared with the reader thread.
    std::atomic<BYTE> m_bStop{0};
    std::atomic<DWORD> m_nThreadId{0};
    std::atomic<int> m_nPlayMode{kFilePlayForward};
    std::atomic<int> m_nSpeed{0};
    std::atomic<int> m_nSeekState{0};
    std::atomic<std::int32_t> m_tSeekTarget{0};
    std::atomic<std::int32_t> m_tChainStart{0}, m_tChainEnd{0};
    std::atomic<BYTE> m_bResyncNew{1}, m_bResync{1};
    std::atomic<std::size_t> m_nCurrent{0};
    std::atomic<DWORD> m_nClockTime{0};
    std::atomic<bool> m_bStarted{false};
    std::atomic<DWORD> m_nSequence{0};

    std::array<CDecodeQueue*, 16> m_pVideo{};
    CCriticalSection m_csQueue;

    // Audio: the object and its .aud reader; the time stamps the two threads compare.
    CCriticalSection m_csAudio;
    std::atomic<CAudioListenThread*> m_pAudio{nullptr};
    std::atomic<BYTE> m_bAudioStop{0}, m_bAudioArmed{1};
    std::atomic<DWORD> m_nAudioThreadId{0};
    std::atomic<DWORD> m_dwAudioMask{0};
    DWORD m_dwFocusMask = 0;  // the mask the screen last moved the focus by (reader thread)
    DWORD m_nAudioStartOffset = 64;
    PlayListEntry m_audioEntry;  // the entry the .aud reader reads (set before it starts)
    std::atomic<std::int64_t> m_llVideoMs{0}, m_llAudioMs{0};

    // Reader thread only.
    bool m_bStepAfterSeek = false;
    std::size_t m_nSeekMoves = 0;
    WORD m_wStepMask = 0;
    std::array<BYTE, 16> m_bSkipToKey{};
    std::array<int, 16> m_nDecimate{};
    std::array<int, 16> m_nSinceKey{};
    int m_nLastHigh = -1;
    std::int64_t m_llBaseMs = 0, m_llBaseTick = 0, m_llWait = 0;
    std::string m_lastDamaged;
    std::unique_ptr<BYTE[]> m_frameBuffer;
};
