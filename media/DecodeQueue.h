// The producer's side of a channel's decode object, which the connection and the players feed, drain
// and stop without knowing which decoder is behind it: the management program's decode loops
// (CVideoThread) or the client's H.264 thread. The consumer side is each object's own.
#pragma once

#include <atomic>
#include <memory>

#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/Event.h"
#include "records/FrameBlock.h"

enum class QueueResult { kQueued, kDiscarded, kFull, kNoQueue };

// The older producers' queues, unbounded where they were written, stop well above the loops' own
// 30-entry rule.
constexpr int kOlderFrameQueueLimit = 120;

class CDecodeQueue {
public:
    // `queueLimit`: QueueFrame queues while the count (sentinels included) is below it.
    explicit CDecodeQueue(int queueLimit);
    virtual ~CDecodeQueue() = default;
    CDecodeQueue(const CDecodeQueue&) = delete;
    CDecodeQueue& operator=(const CDecodeQueue&) = delete;

    // The release step, once the thread has ended: frees what is queued and the object's buffers.
    virtual BOOL DestroyWindow() = 0;
    // The count a drain waits for: what the consumer leaves in the queue, sentinels included.
    virtual int DrainedCount() const = 0;

    // Producer contract of the newer generation: the caller holds its own frame lock (or passes it).
    // The item is dropped unless it was queued. The event is set after the queue lock is released.
    QueueResult QueueFrame(FrameBlockPtr item, CCriticalSection* frameLock = nullptr);
    // The older producers: queue lock only, no discard test, the wide cap.
    QueueResult QueueFrameOlder(FrameBlockPtr item);
    // Sets m_bStop and wakes a waiting consumer, so it ends at once.
    void RequestStop();
    int QueueCount();

    std::atomic<BYTE> m_bStop{0};
    std::atomic<DWORD> m_nThreadID{0};
    std::unique_ptr<CEvent> m_hFrameEvent;
    std::atomic<BYTE> m_bDiscard{0};
    CCriticalSection m_csQueue;
    CCriticalSection m_csState;
    std::unique_ptr<CFrameQueue> m_pQueue;
    // Raised by the receiving thread at a play's first frame, read and cleared by the decode thread.
    std::atomic<BYTE> m_bWaitKey{0};

private:
    const int m_nQueueLimit;
};

// How an owner stops an object: optionally drain (set the discard flag and wait until only what the
// consumer leaves is queued, or until the thread has ended, since a thread that has ended drains
// nothing), then stop, wait for the thread, release and delete. Clears `p`.
enum class StopDrain { kNone, kDiscardAndWait, kWaitOnly };
void StopDecodeObject(CDecodeQueue*& p, StopDrain drain, DWORD stepMs = 10);
