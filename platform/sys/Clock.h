// The program's one clock. GetTickCount, the performance counter, wall time, Sleep and every timed
// wait read it, so tests can drive time: run it faster than real time or move it by hand.
//
//   Real:   virtual time follows the monotonic clock (the program's normal mode).
//   Scaled: virtual time runs `factor` times faster than real time (a 60 s watchdog passes in 60 ms
//           at factor 1000).
//   Manual: virtual time stands still until CClock::Advance moves it.
//
// Mode changes keep virtual time continuous (it never runs backwards). In the scaled and manual modes
// a thread's consecutive Sleeps continue from where its previous Sleep ended rather than from "now",
// so loops that count sleeps (1,200 x 50 ms = 60 s) measure virtual time exactly even when real
// scheduling lags or a test jumps the clock ahead by minutes; reading the clock or waiting on an
// event starts the chain afresh from the current time.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "platform/base/Types.h"

struct LARGE_INTEGER {
    LONGLONG QuadPart;
};

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Milliseconds of virtual time, wrapping at 2^32 like the system's tick count.
DWORD GetTickCount();
// Counter in nanoseconds of virtual time; the frequency is 1,000,000,000.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Suspends the calling thread for `ms` milliseconds of virtual time (0 yields).
void Sleep(DWORD ms);
// Wall time: seconds since 1970 (UTC), as time() would give, and the local calendar time.
std::time_t ClockTime();
void GetLocalTime(SYSTEMTIME* st);
void GetSystemTime(SYSTEMTIME* st);

enum class ClockMode { Real, Scaled, Manual };

class CClock {
public:
    // Virtual monotonic time in nanoseconds.
    static std::int64_t NowNs();
    static std::int64_t NowMs() { return NowNs() / 1000000; }
    // Wall time in milliseconds since 1970 (UTC).
    static std::int64_t WallMs();

    static ClockMode Mode();
    static void SetReal();
    static void SetScaled(double factor);
    static void SetManual();
    // Moves virtual time forward by `ms` (any mode; tests only) and wakes every sleeper that is due.
    static void Advance(std::int64_t ms);
    // Sets the wall clock to `unixMs` from now on; it keeps running with virtual time.
    static void SetWallMs(std::int64_t unixMs);

    // Number of threads blocked in a clock wait (Sleep or a timed event wait) that is not yet due.
    static int BlockedWaiters();
    // Waits, in real time, until at least `count` threads are blocked in clock waits that are not
    // due. Manual-mode tests use it to know that a thread has reached its next sleep.
    static bool WaitForBlockedWaiters(int count, int realTimeoutMs = 5000);
    // Manual mode: advances `stepMs` at a time, giving the woken threads a moment of real time after
    // each step, until `done` holds (true) or `realTimeoutMs` of real time have passed (false). Lets a
    // test wind down threads that poll their stop flags between sleeps.
    static bool AdvanceUntil(const std::function<bool()>& done, std::int64_t stepMs,
                             int realTimeoutMs = 5000);
};

// Puts the clock into a mode for one test and back into the real mode afterwards.
class CClockOverride {
public:
    explicit CClockOverride(ClockMode mode, double factor = 1000.0);
    ~CClockOverride();
    CClockOverride(const CClockOverride&) = delete;
    CClockOverride& operator=(const CClockOverride&) = delete;
};

namespace zclock {

// A waiter that clock changes and events can wake; used by the timed waits of platform/sys.
struct Waiter;

// Registers `w` with virtual deadline `deadlineNs` (INT64_MAX: none) so that mode changes and
// Advance wake it; returns false when the deadline has already passed.
void Register(Waiter* w, std::int64_t deadlineNs);
void Unregister(Waiter* w);
// Blocks until `w` is poked or its deadline may have come; callers re-check their condition.
void Block(Waiter* w, std::int64_t deadlineNs);
// Wakes `w` (from any thread).
void Poke(Waiter* w);
// Ends the calling thread's sleep chain (the next Sleep counts from the current time).
void BreakChain();
// A per-thread waiter.
Waiter* ThisThreadWaiter();

}  // namespace zclock
