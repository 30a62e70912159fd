// The audio object of one recorder stream: the packet queue that the receive thread and the players
// push into, its lock and event, the discard flag and chunk count that the play controls reset, and the
// stop handshake. The decoding loops and the sound output come with the audio decoders; until then the
// thread ends at once, and what is queued is freed when the object is released.
#pragma once

#include <atomic>
#include <memory>

#include "media/FrameBlock.h"
#include "media/VideoThread.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"

// The packet queue was unbounded; a stalled output must not let it grow without end. Ten seconds of
// the smallest packets, far above what one chunk gathers.
constexpr int kAudioQueueLimit = 512;

class CDSoundOut;

class CAudioListenThread {
public:
    // (main window, slot or -1 for a local player, 1-based screen or 0, mode: two-channel older audio)
    CAudioListenThread(IVideoThreadHost* host, int slot, int screen, int mode);
    virtual ~CAudioListenThread();
    CAudioListenThread(const CAudioListenThread&) = delete;
    CAudioListenThread& operator=(const CAudioListenThread&) = delete;

    // Stops the thread if it still runs, frees every queued packet and the queue.
    virtual BOOL DestroyWindow();

    // Queue lock, tail, event, yield. kFull drops the packet.
    QueueResult Push(FrameBlockPtr packet);
    // The oldest packet once at least two are queued (count 4), else null.
    FrameBlockPtr TakePacket();
    int QueueCount();
    const VideoSource& Source() const { return m_source; }

    std::atomic<BYTE> m_bStop{0};
    std::atomic<DWORD> m_nThreadID{0};
    std::unique_ptr<CEvent> m_hEvent;
    std::atomic<BYTE> m_bDiscard{0};
    std::atomic<int> m_nChunkCount{0};
    int m_nSlot;
    int m_nScreen;
    IVideoThreadHost* m_pMain;
    int m_nMode;
    CDSoundOut* m_pOutput = nullptr;
    CCriticalSection m_csQueue;
    std::unique_ptr<CFrameQueue> m_pQueue;

private:
    void ThreadProc();

    VideoSource m_source;
    bool m_bReleased = false;
};

// Stop flag, wait in `stepMs` sleeps for the thread, release, delete; clears `p`.
void StopAudioListenThread(CAudioListenThread*& p, DWORD stepMs = 10);
