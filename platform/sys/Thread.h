// Worker threads started with an id and stopped through a flag the thread polls.
//
// Stop protocol: the owner sets the thread's stop flag, then polls until the thread has cleared its
// id; clearing the id is the thread's last act, so after that the owner may delete what the thread
// used. Nothing waits on a thread handle.
#pragma once

#include <atomic>
#include <functional>

#include "platform/base/Types.h"

// Starts `body` on a new thread. A fresh non-zero id is stored in *idOut before the thread runs, so
// the owner never sees the id appear after the thread has already cleared it. False when no thread
// could be started (*idOut is then 0).
bool BeginThread(std::function<void()> body, std::atomic<DWORD>* idOut);

// The calling thread's id: the one BeginThread gave it, or a fresh one for any other thread.
DWORD GetCurrentThreadId();

// Owner side: sets `stop` to 1 and sleeps `stepMs` (on the drivable clock) between checks until `id`
// is 0. With `repeatFlag` the flag is set again before each check.
void StopThreadAndWait(std::atomic<BYTE>& stop, const std::atomic<DWORD>& id, DWORD stepMs,
                       bool repeatFlag = false);

// Sleeps `stepMs` between checks until `id` is 0.
void WaitThreadIdCleared(const std::atomic<DWORD>& id, DWORD stepMs);
