// Manual- and auto-reset events whose time-outs are measured on the drivable clock.
#pragma once

#include <mutex>
#include <vector>

#include "platform/base/Types.h"
#include "platform/sys/Clock.h"

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

namespace zclock {
struct Waiter;
}

class CEvent {
public:
    // The MFC order of arguments: an auto-reset event unless bManualReset is set.
    explicit CEvent(BOOL bInitiallySignalled = FALSE, BOOL bManualReset = FALSE);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    // WAIT_OBJECT_0 when signalled (an auto-reset event is then cleared), WAIT_TIMEOUT otherwise.
    DWORD Wait(DWORD timeoutMs = INFINITE);
    BOOL Lock(DWORD timeoutMs = INFINITE) { return Wait(timeoutMs) == WAIT_OBJECT_0; }
    bool IsManualReset() const { return m_manual; }

private:
    friend DWORD WaitForMultipleObjects(DWORD, CEvent* const*, BOOL, DWORD);
    bool TryTake();  // caller holds m_m
    void AddWaiter(zclock::Waiter* w);
    void RemoveWaiter(zclock::Waiter* w);

    std::mutex m_m;
    bool m_signalled;
    const bool m_manual;
    std::vector<zclock::Waiter*> m_waiters;
};

DWORD WaitForSingleObject(CEvent* ev, DWORD timeoutMs);
// Waits until any one of the events is signalled: WAIT_OBJECT_0 + its index, or WAIT_TIMEOUT.
// Waiting for all of them (bWaitAll) is not supported and gives WAIT_FAILED.
DWORD WaitForMultipleObjects(DWORD count, CEvent* const* events, BOOL bWaitAll, DWORD timeoutMs);
