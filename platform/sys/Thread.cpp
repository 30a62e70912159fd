/*
 * Runs detached threads under ids from one process-wide counter, and stops them by polling. The
 * body must clear its published id itself as its last act, since the wait loops end only on 0.
 */
#include "platform/sys/Thread.h"

#include <system_error>
#include <thread>

#include "platform/sys/Clock.h"

namespace {

std::atomic<DWORD> g_nextId{0};
thread_local DWORD t_id = 0;

DWORD NewId() {
    DWORD id;
    // Skips 0 when the counter wraps, because 0 means "no thread".
    do id = g_nextId.fetch_add(1) + 1;
    while (id == 0);
    return id;
}

}  // namespace

bool BeginThread(std::function<void()> body, std::atomic<DWORD>* idOut) {
    const DWORD id = NewId();
    if (idOut) idOut->store(id);
    try {
        std::thread([id, body = std::move(body)]() {
            t_id = id;
            body();
        }).detach();
    } catch (const std::system_error&) {
        // Without this, an owner waiting for the id to clear would wait forever.
        if (idOut) idOut->store(0);
        return false;
    }
    return true;
}

DWORD GetCurrentThreadId() {
    if (t_id == 0) t_id = NewId();
    return t_id;
}

void StopThreadAndWait(std::atomic<BYTE>& stop, const std::atomic<DWORD>& id, DWORD stepMs, bool repeatFlag) {
    stop.store(1);
    while (id.load() != 0) {
        Sleep(stepMs);
        if (repeatFlag) stop.store(1);
    }
}

void WaitThreadIdCleared(const std::atomic<DWORD>& id, DWORD stepMs) {
    while (id.load() != 0) Sleep(stepMs);
}
