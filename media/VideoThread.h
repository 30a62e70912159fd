// The decode object of one live or playback channel: its frame queue with the producer and consumer
// contracts, the picture buffer the screen draws from, the two frame buffers of the FFmpeg loops, and
// the stop handshake. The decode loops themselves come with the decoders; until a loop exists for the
// object's view and family its thread ends at once, which the owners' waits must survive.
#pragma once

#include <atomic>
#include <memory>

#include "media/FrameBlock.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"

// What a decode object asks of the program that holds it (the main window; tests use a fake). Called
// from the creating thread and from the object's own thread.
class IVideoThreadHost {
public:
    virtual ~IVideoThreadHost() = default;
    // 1 Single mode, 0 Multi mode.
    virtual int ScreenMode() const = 0;
    // The generation (0 older, 1 newer) and family of the connection in `slot`; false when the slot
    // holds none.
    virtual bool SlotSource(int slot, int* generation, int* family) const = 0;
    // The source of Multi screen `screen` (1-based): 0 free, 1 live, 2 remote play, 3 local play.
    virtual int ScreenSource(int screen) const = 0;
    // The local players' generation and model index.
    virtual void LocalPlaySource(int* generation, int* family) const = 0;
    // The screen's picture slot of `channel` (Multi mode); null clears it.
    virtual void SetScreenTileBuffer(int screen, int channel, BYTE* buffer) = 0;
};

// No family: no connection, a free screen, or a source the object cannot feed.
constexpr int kNoVideoFamily = -1;

// What the object finds for its view when it is made: Single or Multi, generation and family.
struct VideoSource {
    bool single = false;
    int generation = -1;
    int family = kNoVideoFamily;  // 0 for an older-generation connection
    bool localPlay = false;
};
VideoSource ResolveVideoSource(const IVideoThreadHost* host, int slot, int screen);

// The decode loops by view, generation and family; kNone where no row applies.
enum class VideoLoop {
    kNone,
    kMpeg4Single,
    kMpeg4Multi,
    kP7000Single,
    kP7000Multi,
    kK7000Single,
    kK7000Multi,
    kP6000Single,
    kP6000Multi,
    kM7000Single,
    kM7000Multi,
    kS7000N2150Single,
    kS7000N2150Multi,
    kVX3020Single,
    kVX3020Multi,
    kVX3020NSingle,
    kVX3020NMulti,
    kTW7000Single,
    kTW7000Multi,
};
VideoLoop PickVideoLoop(const VideoSource& source);

// Picture-buffer and frame-buffer sizes by family (0 when the family has none).
std::size_t PictureBufferSize(int family);
std::size_t FrameBufferSize(const VideoSource& source);

// Queue limits: the newer producers queue while the count is below 20 (18 items); the older producers'
// queues, unbounded where they were written, stop well above the loops' own 30-entry rule.
constexpr int kFrameQueueLimit = 20;
constexpr int kOlderFrameQueueLimit = 120;

enum class QueueResult { kQueued, kDiscarded, kFull, kNoQueue };

class CVideoThread {
public:
    // Starts the thread at once. `host` may be null: the object then has no family.
    CVideoThread(IVideoThreadHost* host, int slot, int screen, int channel);
    virtual ~CVideoThread();
    CVideoThread(const CVideoThread&) = delete;
    CVideoThread& operator=(const CVideoThread&) = delete;

    // The release step, once the thread has ended: frees what is queued and every buffer.
    virtual BOOL DestroyWindow();

    // Producer contract of the newer generation: the caller holds its own frame lock (or passes it).
    // The item is dropped unless it was queued. The event is set after the locks are released.
    QueueResult QueueFrame(FrameBlockPtr item, CCriticalSection* frameLock);
    // The older producers: queue lock only, no discard test, the wide cap.
    QueueResult QueueFrameOlder(FrameBlockPtr item);

    // Consumer skeleton: null when the object is stopping, the queue is short or the item was
    // discarded; otherwise the oldest item, now the caller's.
    FrameBlockPtr TakeFrame(DWORD waitMs);

    int QueueCount();
    bool HasFamily() const { return m_source.family != kNoVideoFamily; }
    const VideoSource& Source() const { return m_source; }

    std::atomic<BYTE> m_bStop{0};
    std::atomic<DWORD> m_nThreadID{0};
    std::unique_ptr<CEvent> m_hFrameEvent;
    std::atomic<BYTE> m_bDiscard{0};
    int m_nSlot;
    int m_nScreenIdx;
    IVideoThreadHost* m_pMain;
    int m_nChannel;
    CCriticalSection m_csQueue;
    CCriticalSection m_csState;
    std::unique_ptr<CFrameQueue> m_pQueue;
    CCriticalSection m_csPicture;
    BYTE m_bWaitKey = 0;
    int m_nBacklog = 0;
    std::unique_ptr<BYTE[]> m_pAssemblyBuf;
    std::unique_ptr<BYTE[]> m_pRgbBuf;
    std::unique_ptr<BYTE[]> m_hPictureMap;
    BYTE* m_pPicture = nullptr;
    BYTE m_ParamSets[32] = {};
    int m_nParamSetsLen = 0;

    void AllocFrameBuffers();
    void FreeFrameBuffers();

private:
    void ThreadProc();

    VideoSource m_source;
    std::size_t m_nPictureSize = 0;
    std::size_t m_nFrameBufferSize = 0;
    bool m_bReleased = false;
};

// How an owner stops an object: optionally drain (set the discard flag and wait until at most 3
// entries are left, or until the thread has ended, since a thread without a loop drains nothing),
// then stop, wait for the thread, release and delete. Clears `p`.
enum class StopDrain { kNone, kDiscardAndWait, kWaitOnly };
void StopVideoThread(CVideoThread*& p, StopDrain drain, DWORD stepMs = 10);
