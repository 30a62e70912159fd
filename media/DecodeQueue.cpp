/*
 * Passes frames from producer threads to a decode thread through a locked queue and an event, and
 * takes the decode object down in a fixed order. Both queueing calls signal the event even when
 * they refuse the frame. Teardown relies on the discard flag, the stop flag and the thread id,
 * which are atomics that several threads share.
 */
#include "media/DecodeQueue.h"

#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"

CDecodeQueue::CDecodeQueue(int queueLimit)
    : m_hFrameEvent(std::make_unique<CEvent>(FALSE, TRUE)),
      m_pQueue(std::make_unique<CFrameQueue>()),
      m_nQueueLimit(queueLimit) {}

QueueResult CDecodeQueue::QueueFrame(FrameBlockPtr item, CCriticalSection* frameLock) {
    QueueResult result = QueueResult::kQueued;
    {
        CCsGuard outer(frameLock);
        if (m_bDiscard.load()) {
            result = QueueResult::kDiscarded;
        } else {
            CCsGuard inner(m_csQueue);
            // With a limit of 30, a frame arriving at count 29 is queued and one arriving at 30 is
            // refused. A refused frame is still owned by the parameter and freed with it.
            if (!m_pQueue)
                result = QueueResult::kNoQueue;
            else if (m_pQueue->GetCount() >= m_nQueueLimit)
                result = QueueResult::kFull;
            else
                m_pQueue->AddTail(std::move(item));
        }
        // Under the caller's frame lock, which a stop takes before deleting this object.
        if (m_hFrameEvent) m_hFrameEvent->SetEvent();
    }
    return result;
}

QueueResult CDecodeQueue::QueueFrameOlder(FrameBlockPtr item) {
    QueueResult result = QueueResult::kQueued;
    {
        CCsGuard lock(m_csQueue);
        if (!m_pQueue)
            result = QueueResult::kNoQueue;
        else if (m_pQueue->GetCount() >= kOlderFrameQueueLimit)
            result = QueueResult::kFull;
        else
            m_pQueue->AddTail(std::move(item));
    }
    if (m_hFrameEvent) m_hFrameEvent->SetEvent();
    return result;
}

void CDecodeQueue::RequestStop() {
    m_bStop.store(1);
    if (m_hFrameEvent) m_hFrameEvent->SetEvent();
}

int CDecodeQueue::QueueCount() {
    CCsGuard lock(m_csQueue);
    return m_pQueue ? m_pQueue->GetCount() : 0;
}

void StopDecodeObject(CDecodeQueue*& p, StopDrain drain, DWORD stepMs) {
    if (!p) return;
    // Set before polling, so QueueFrame adds nothing while the queue empties. QueueFrameOlder does
    // not look at this flag.
    if (drain == StopDrain::kDiscardAndWait) p->m_bDiscard.store(1);
    if (drain != StopDrain::kNone) {
        // A thread that has ended takes nothing more out: waiting for the queue would never end.
        while (p->QueueCount() > p->DrainedCount() && p->m_nThreadID.load() != 0) Sleep(stepMs);
    }
    p->RequestStop();
    StopThreadAndWait(p->m_bStop, p->m_nThreadID, stepMs);
    // Called before the delete because a base destructor could no longer reach the derived class's
    // override.
    p->DestroyWindow();
    delete p;
    p = nullptr;
}
