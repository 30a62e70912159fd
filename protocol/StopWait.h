// Stopping a worker thread: its stop flag (and wake event) set, then waiting until it has cleared its id.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/base/Types.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Event.h"

// A thread woken by `wake` usually ends within a moment, so a short real-time wait comes first; a
// thread that sleeps on the clock is then waited for in `stepMs` steps of the clock, with the flag and
// the event set again each time (a thread that has just started may have cleared its flag after the
// first set).
inline void StopAndWait(std::atomic<BYTE>& stop, const std::atomic<DWORD>& id, DWORD stepMs,
                        CEvent* wake = nullptr) {
    stop = 1;
    if (wake) wake->SetEvent();
    for (int i = 0; i < 100 && id.load() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    while (id.load() != 0) {
        Sleep(stepMs);
        stop = 1;
        if (wake) wake->SetEvent();
    }
}
