/*
 * Provides a virtual clock that can run in real time, run scaled or stand still until advanced,
 * and builds tick counts, sleeps and calendar time on it. Virtual time is computed from the steady
 * clock and a few parameters, which WriteParams replaces under g_lock and ReadParams reads without
 * that lock. A sleeping thread registers a Waiter, and each parameter change pokes the registered
 * waiters so that they work out their remaining wait again. The same list lets a driver of manual
 * time see which threads are still waiting and which have fallen due.
 */
#include "platform/sys/Clock.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zclock {

// One thread's place in the waiter list. The mutex m guards poked, while deadline and the links
// belong to g_lock. The poked flag stays set until Block consumes it, so a wake-up that comes
// before the wait is not lost.
struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    bool poked = false;
    std::int64_t deadline = INT64_MAX;
    Waiter* prev = nullptr;
    Waiter* next = nullptr;
};

}  // namespace zclock

namespace {

using zclock::Waiter;

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// virtual = offset + (steady - base) * factor. All zero-initialised values give virtual = steady,
// so the clock needs no start-up step. Readers go through a sequence lock; writers hold g_lock.
std::atomic<std::uint64_t> g_seq{0};
std::atomic<std::int64_t> g_offset{0};
std::atomic<std::int64_t> g_base{0};
std::atomic<double> g_factor{1.0};
std::atomic<int> g_mode{static_cast<int>(ClockMode::Real)};
std::atomic<std::int64_t> g_wallSkewMs{0};
// Counts mode changes; a sleep chain from before a change is not continued after it.
std::atomic<std::uint64_t> g_epoch{0};

std::mutex g_lock;  // guards the waiter list and parameter changes
Waiter g_head;      // sentinel of the circular list of registered waiters
bool g_listReady = false;

struct Params {
    std::int64_t offset;
    std::int64_t base;
    double factor;
    ClockMode mode;
};

// Takes a consistent snapshot: an odd sequence number means a write is under way, and a number
// that changed during the reads means the values may be mixed, so both cases try again.
Params ReadParams() {
    for (;;) {
        const std::uint64_t s1 = g_seq.load();
        if (s1 & 1) {
            sched_yield();
            continue;
        }
        Params p{g_offset.load(), g_base.load(), g_factor.load(), static_cast<ClockMode>(g_mode.load())};
        if (g_seq.load() == s1) return p;
    }
}

// With offset 1000, base 500 and factor 2, steady 800 gives 1000 + 300 * 2 = 1600. Factor 1 stays
// in integers because a double cannot hold every large nanosecond count exactly.
std::int64_t VirtualAt(const Params& p, std::int64_t steady) {
    if (p.factor == 1.0) return p.offset + (steady - p.base);
    if (p.factor == 0.0) return p.offset;
    return p.offset + static_cast<std::int64_t>(static_cast<double>(steady - p.base) * p.factor);
}

std::int64_t NowRaw() {
    return VirtualAt(ReadParams(), SteadyNs());
}

// An empty list is the sentinel linked to itself, which spares the insert and remove code any null
// checks. The caller holds g_lock.
void EnsureList() {
    if (!g_listReady) {
        g_head.next = g_head.prev = &g_head;
        g_listReady = true;
    }
}

// Caller holds g_lock. Writes new parameters, keeping virtual time continuous, then wakes everyone.
void WriteParams(double factor, ClockMode mode, std::int64_t extraNs) {
    const std::int64_t steady = SteadyNs();
    const std::int64_t now = VirtualAt(ReadParams(), steady);
    g_seq.fetch_add(1);
    // At steady == base the formula yields just the offset, so storing the current virtual time
    // here avoids a jump; extraNs is the only step added.
    g_offset.store(now + extraNs);
    g_base.store(steady);
    g_factor.store(factor);
    if (g_mode.load() != static_cast<int>(mode) || g_factor.load() != factor) g_epoch.fetch_add(1);
    g_mode.store(static_cast<int>(mode));
    g_seq.fetch_add(1);
    EnsureList();
    // This takes each waiter's m while g_lock is held. Block must therefore not take g_lock while
    // it holds m, or the two could deadlock.
    for (Waiter* w = g_head.next; w != &g_head; w = w->next) zclock::Poke(w);
}

thread_local Waiter t_waiter;
// The deadline of this thread's last Sleep, from which the next one may start.
thread_local std::int64_t t_chainEnd = 0;
thread_local bool t_chainValid = false;
thread_local std::uint64_t t_chainEpoch = 0;

}  // namespace

namespace zclock {

// The waiter must not be in the list yet, since its links are overwritten, and it must stay alive
// until Unregister.
void Register(Waiter* w, std::int64_t deadlineNs) {
    std::lock_guard<std::mutex> g(g_lock);
    EnsureList();
    w->deadline = deadlineNs;
    w->next = &g_head;
    w->prev = g_head.prev;
    g_head.prev->next = w;
    g_head.prev = w;
}

void Unregister(Waiter* w) {
    std::lock_guard<std::mutex> g(g_lock);
    // A null link means the waiter is not registered, so a second call does nothing.
    if (!w->next) return;
    w->prev->next = w->next;
    w->next->prev = w->prev;
    w->next = w->prev = nullptr;
}

// Returns on a poke as well as at the deadline, so callers must check the time again and loop, as
// Sleep does.
void Block(Waiter* w, std::int64_t deadlineNs) {
    std::unique_lock<std::mutex> lk(w->m);
    if (w->poked) {
        w->poked = false;
        return;
    }
    // Read with m held: WriteParams pokes only after storing its values, so a change missed here
    // still sets poked and ends the wait below.
    const Params p = ReadParams();
    if (deadlineNs == INT64_MAX || p.factor == 0.0) {
        w->cv.wait(lk, [w] { return w->poked; });
    } else {
        // The inverse of VirtualAt: with base 500, offset 1000 and factor 2, deadline 1600 gives
        // 500 + 600 / 2 = 800. The cap keeps the cast within the range of int64.
        const double realNs =
            static_cast<double>(p.base) + std::ceil(static_cast<double>(deadlineNs - p.offset) / p.factor);
        const auto until = std::chrono::steady_clock::time_point(
            std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(realNs, 9.0e18))));
        w->cv.wait_until(lk, until, [w] { return w->poked; });
    }
    w->poked = false;
}

void Poke(Waiter* w) {
    std::lock_guard<std::mutex> g(w->m);
    w->poked = true;
    w->cv.notify_one();
}

void BreakChain() {
    t_chainValid = false;
}

Waiter* ThisThreadWaiter() {
    return &t_waiter;
}

}  // namespace zclock

// Reading the clock ends the sleep chain, so the thread's next Sleep counts from the present
// instead of from its previous deadline. Internal code uses NowRaw to leave the chain alone.
std::int64_t CClock::NowNs() {
    zclock::BreakChain();
    return NowRaw();
}

// Wall time = virtual time + (system clock - monotonic clock). That difference is sampled once and
// taken again only when the system clock was set (a jump of more than 100 ms), so that wall time is
// exactly as steady as virtual time: frozen in the manual mode, free of sampling jitter otherwise.
static std::int64_t WallOffsetNs() {
    static std::atomic<std::int64_t> cached{INT64_MIN};
    const std::int64_t sys = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t fresh = sys - SteadyNs();
    const std::int64_t old = cached.load();
    // INT64_MIN marks that no sample exists and is tested first, because subtracting it could
    // overflow. A drift of 99 ms keeps the old offset, one of 100 ms replaces it.
    if (old != INT64_MIN && fresh - old < 100000000 && old - fresh < 100000000) return old;
    cached.store(fresh);
    return fresh;
}

std::int64_t CClock::WallMs() {
    const std::int64_t virt = NowNs();
    return (virt + WallOffsetNs()) / 1000000 + g_wallSkewMs.load();
}

ClockMode CClock::Mode() {
    return ReadParams().mode;
}

void CClock::SetReal() {
    std::lock_guard<std::mutex> g(g_lock);
    WriteParams(1.0, ClockMode::Real, 0);
}

void CClock::SetScaled(double factor) {
    // Written as a negation so that NaN is caught along with zero and negative factors.
    if (!(factor > 0.0)) factor = 1.0;
    std::lock_guard<std::mutex> g(g_lock);
    WriteParams(factor, ClockMode::Scaled, 0);
}

void CClock::SetManual() {
    std::lock_guard<std::mutex> g(g_lock);
    WriteParams(0.0, ClockMode::Manual, 0);
}

// Jumps ahead in whichever mode is set, keeping mode and factor. Steps of zero or less are
// ignored, so time cannot be moved back this way.
void CClock::Advance(std::int64_t ms) {
    if (ms <= 0) return;
    std::lock_guard<std::mutex> g(g_lock);
    const Params p = ReadParams();
    WriteParams(p.factor, p.mode, ms * 1000000);
}

void CClock::SetWallMs(std::int64_t unixMs) {
    const std::int64_t virt = NowRaw();
    // The skew is worked out without the previous one, so calls do not add up: if the unskewed
    // wall time is 10000 ms and 25000 is asked for, the skew becomes 15000.
    g_wallSkewMs.store(unixMs - (virt + WallOffsetNs()) / 1000000);
}

// Registered waiters whose time has come but which have not left their wait yet.
static int DueWaiters() {
    std::lock_guard<std::mutex> g(g_lock);
    EnsureList();
    const std::int64_t now = NowRaw();
    int n = 0;
    for (Waiter* w = g_head.next; w != &g_head; w = w->next)
        if (w->deadline <= now) ++n;
    return n;
}

int CClock::BlockedWaiters() {
    std::lock_guard<std::mutex> g(g_lock);
    EnsureList();
    const std::int64_t now = NowRaw();
    int n = 0;
    for (Waiter* w = g_head.next; w != &g_head; w = w->next)
        if (w->deadline > now) ++n;
    return n;
}

bool CClock::WaitForBlockedWaiters(int count, int realTimeoutMs) {
    // The limit is measured on the real steady clock, as virtual time may be standing still.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    while (BlockedWaiters() < count) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool CClock::AdvanceUntil(const std::function<bool()>& done, std::int64_t stepMs, int realTimeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        const int blocked = BlockedWaiters();
        Advance(stepMs);
        // Let the threads that fell due run up to their next wait before time moves on again, so a
        // loaded machine does not see virtual time race ahead of the threads it drives.
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (!done() && std::chrono::steady_clock::now() < settle) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            // A step has settled when no waiter is overdue and at least as many are blocked as
            // before it. The 50 ms limit covers threads that finish instead of waiting again.
            if (DueWaiters() == 0 && BlockedWaiters() >= blocked) break;
        }
    }
    return true;
}

CClockOverride::CClockOverride(ClockMode mode, double factor) {
    switch (mode) {
        case ClockMode::Real:
            CClock::SetReal();
            break;
        case ClockMode::Scaled:
            CClock::SetScaled(factor);
            break;
        case ClockMode::Manual:
            CClock::SetManual();
            break;
    }
}

// Goes to real mode, not back to the mode found at construction, so an inner override also ends an
// outer one.
CClockOverride::~CClockOverride() {
    CClock::SetReal();
}

DWORD GetTickCount() {
    // The cast keeps the low 32 bits, so the count wraps to zero after 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(static_cast<std::uint64_t>(CClock::NowNs() / 1000000));
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    count->QuadPart = CClock::NowNs();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    // Counts are nanoseconds, hence 10^9 per second in every clock mode.
    frequency->QuadPart = 1000000000;
    return TRUE;
}

// Outside real mode, successive sleeps join end to end: after a Sleep(10) due at 10 ms, the next
// Sleep(10) is due at 20 ms even if the clock was advanced to 15 ms at once. Thus large steps do
// not stretch a periodic loop.
void Sleep(DWORD ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    const Params p = ReadParams();
    const bool chained = p.mode != ClockMode::Real && t_chainValid && t_chainEpoch == g_epoch.load();
    const std::int64_t start = chained ? t_chainEnd : VirtualAt(p, SteadyNs());
    const std::int64_t deadline = start + static_cast<std::int64_t>(ms) * 1000000;
    Waiter* w = &t_waiter;
    // Registering before the first time check means that a clock change after that check still
    // pokes this waiter.
    zclock::Register(w, deadline);
    while (NowRaw() < deadline) zclock::Block(w, deadline);
    zclock::Unregister(w);
    t_chainEnd = deadline;
    t_chainValid = ReadParams().mode != ClockMode::Real;
    t_chainEpoch = g_epoch.load();
}

std::time_t ClockTime() {
    return static_cast<std::time_t>(CClock::WallMs() / 1000);
}

static void FillSystemTime(SYSTEMTIME* st, const std::tm& tm, std::int64_t ms) {
    // The tm structure counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    st->wYear = static_cast<WORD>(tm.tm_year + 1900);
    st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st->wDay = static_cast<WORD>(tm.tm_mday);
    st->wHour = static_cast<WORD>(tm.tm_hour);
    st->wMinute = static_cast<WORD>(tm.tm_min);
    st->wSecond = static_cast<WORD>(tm.tm_sec);
    st->wMilliseconds = static_cast<WORD>(((ms % 1000) + 1000) % 1000);
}

void GetLocalTime(SYSTEMTIME* st) {
    if (!st) return;
    // Seconds and milliseconds come from this single reading, so they belong to the same instant.
    const std::int64_t ms = CClock::WallMs();
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    FillSystemTime(st, tm, ms);
}

void GetSystemTime(SYSTEMTIME* st) {
    if (!st) return;
    const std::int64_t ms = CClock::WallMs();
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    FillSystemTime(st, tm, ms);
}
