/*
 * Implements events on top of the clock's per-thread waiters. A wait that cannot finish at once
 * puts the thread's waiter on each event's list; SetEvent pokes the listed waiters, and their
 * threads test the events again. Each event's own mutex guards its signal state and list, while a
 * timed wait also registers its deadline with the clock.
 */
#include "platform/sys/Event.h"

#include <algorithm>
#include <climits>

CEvent::CEvent(BOOL bInitiallySignalled, BOOL bManualReset)
    : m_signalled(bInitiallySignalled != FALSE), m_manual(bManualReset != FALSE) {}

CEvent::~CEvent() = default;

void CEvent::SetEvent() {
    std::lock_guard<std::mutex> g(m_m);
    m_signalled = true;
    // Every listed waiter is poked even for an auto-reset event; the first thread to reach TryTake
    // clears it and the others find it unsignalled.
    for (zclock::Waiter* w : m_waiters) zclock::Poke(w);
}

void CEvent::ResetEvent() {
    std::lock_guard<std::mutex> g(m_m);
    m_signalled = false;
}

bool CEvent::TryTake() {
    if (!m_signalled) return false;
    if (!m_manual) m_signalled = false;
    return true;
}

void CEvent::AddWaiter(zclock::Waiter* w) {
    std::lock_guard<std::mutex> g(m_m);
    m_waiters.push_back(w);
}

void CEvent::RemoveWaiter(zclock::Waiter* w) {
    std::lock_guard<std::mutex> g(m_m);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), w), m_waiters.end());
}

DWORD CEvent::Wait(DWORD timeoutMs) {
    CEvent* self = this;
    return WaitForMultipleObjects(1, &self, FALSE, timeoutMs);
}

DWORD WaitForSingleObject(CEvent* ev, DWORD timeoutMs) {
    return ev ? ev->Wait(timeoutMs) : WAIT_FAILED;
}

DWORD WaitForMultipleObjects(DWORD count, CEvent* const* events, BOOL bWaitAll, DWORD timeoutMs) {
    if (count == 0 || !events || bWaitAll) return WAIT_FAILED;
    for (DWORD i = 0; i < count; ++i)
        if (!events[i]) return WAIT_FAILED;

    auto tryAll = [&]() -> DWORD {
        for (DWORD i = 0; i < count; ++i) {
            std::lock_guard<std::mutex> g(events[i]->m_m);
            // The lowest index wins: with events 1 and 2 both set the result is WAIT_OBJECT_0 + 1,
            // and event 2 stays signalled.
            if (events[i]->TryTake()) return WAIT_OBJECT_0 + i;
        }
        return WAIT_TIMEOUT;
    };

    zclock::BreakChain();
    DWORD r = tryAll();
    if (r != WAIT_TIMEOUT || timeoutMs == 0) return r;

    const std::int64_t deadline =
        timeoutMs == INFINITE ? INT64_MAX : CClock::NowNs() + static_cast<std::int64_t>(timeoutMs) * 1000000;
    zclock::Waiter* w = zclock::ThisThreadWaiter();
    for (DWORD i = 0; i < count; ++i) events[i]->AddWaiter(w);
    // Untimed waits need no wake-ups from the clock.
    if (deadline != INT64_MAX) zclock::Register(w, deadline);
    for (;;) {
        // Tried again after joining the lists, because a signal set before AddWaiter did not poke
        // this waiter. Coming before the deadline check, it also lets a signal win over a
        // time-out.
        r = tryAll();
        if (r != WAIT_TIMEOUT) break;
        if (deadline != INT64_MAX && CClock::NowNs() >= deadline) break;
        zclock::Block(w, deadline);
    }
    if (deadline != INT64_MAX) zclock::Unregister(w);
    for (DWORD i = 0; i < count; ++i) events[i]->RemoveWaiter(w);
    zclock::BreakChain();
    return r;
}
