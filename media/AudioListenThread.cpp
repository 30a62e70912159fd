#include "media/AudioListenThread.h"

#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"

CAudioListenThread::CAudioListenThread(IVideoThreadHost* host, int slot, int screen, int mode)
    : m_nSlot(slot), m_nScreen(screen), m_pMain(host), m_nMode(mode) {
    m_pQueue = std::make_unique<CFrameQueue>();
    // The e-map popup and Single mode take the slot's connection; a Multi screen its own source.
    m_source = ResolveVideoSource(host, slot, screen);
    m_hEvent = std::make_unique<CEvent>(FALSE, TRUE);
    BeginThread([this] { ThreadProc(); }, &m_nThreadID);
}

CAudioListenThread::~CAudioListenThread() {
    if (!m_bReleased) DestroyWindow();
}

void CAudioListenThread::ThreadProc() {
    // No decoding loop exists yet for any source: every exit sets the stop flag and clears the id.
    m_bStop.store(1);
    m_nThreadID.store(0);
}

BOOL CAudioListenThread::DestroyWindow() {
    if (m_bReleased) return FALSE;
    m_bReleased = true;
    StopThreadAndWait(m_bStop, m_nThreadID, 100);
    CCsGuard lock(m_csQueue);
    m_pQueue.reset();
    return TRUE;
}

QueueResult CAudioListenThread::Push(FrameBlockPtr packet) {
    QueueResult result = QueueResult::kQueued;
    {
        CCsGuard lock(m_csQueue);
        if (!m_pQueue)
            result = QueueResult::kNoQueue;
        else if (m_pQueue->GetCount() >= kAudioQueueLimit)
            result = QueueResult::kFull;
        else
            m_pQueue->AddTail(std::move(packet));
    }
    m_hEvent->SetEvent();
    Sleep(0);
    return result;
}

FrameBlockPtr CAudioListenThread::TakePacket() {
    CCsGuard lock(m_csQueue);
    if (!m_pQueue || m_pQueue->GetCount() < 4) return nullptr;
    return m_pQueue->TakeOldest();
}

int CAudioListenThread::QueueCount() {
    CCsGuard lock(m_csQueue);
    return m_pQueue ? m_pQueue->GetCount() : 0;
}

void StopAudioListenThread(CAudioListenThread*& p, DWORD stepMs) {
    if (!p) return;
    StopThreadAndWait(p->m_bStop, p->m_nThreadID, stepMs);
    p->DestroyWindow();
    delete p;
    p = nullptr;
}
