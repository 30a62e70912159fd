// Recursive critical sections with a scoped guard, and the Win32-style calls over them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <source_location>
#include <string>
#include <vector>

class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Lock() { m_m.lock(); }
    void Unlock() { m_m.unlock(); }
    bool TryLock() { return m_m.try_lock(); }

    // std::lock_guard and friends work on it too.
    void lock() { m_m.lock(); }
    void unlock() { m_m.unlock(); }

private:
    std::recursive_mutex m_m;
};

// A shared lock whose waiting writer holds back new readers. A plain reader-first lock lets a
// writer wait for ever while readers overlap, as many decoding threads do on a loaded machine. A
// thread must not take it shared twice while another may be waiting to write.
class CWriterFirstLock {
public:
    CWriterFirstLock();
    ~CWriterFirstLock();
    CWriterFirstLock(const CWriterFirstLock&) = delete;
    CWriterFirstLock& operator=(const CWriterFirstLock&) = delete;

    // The names std::unique_lock and std::shared_lock use.
    void lock() { pthread_rwlock_wrlock(&m_l); }
    void unlock() { pthread_rwlock_unlock(&m_l); }
    void lock_shared() { pthread_rwlock_rdlock(&m_l); }
    void unlock_shared() { pthread_rwlock_unlock(&m_l); }
    bool try_lock_shared() { return pthread_rwlock_tryrdlock(&m_l) == 0; }

private:
    pthread_rwlock_t m_l;
};

// A recursive section that notes where its outermost hold began and when, so that a hold or a wait
// longer than the watch's limit can be put down to the code that held it. The cost on the way in is a
// clock read and a few relaxed stores; reports happen only past the limit.
class CWatchedSection {
public:
    struct Site {
        const char* file = nullptr;
        const char* function = nullptr;
        unsigned line = 0;
    };
    CWatchedSection() = default;
    CWatchedSection(const CWatchedSection&) = delete;
    CWatchedSection& operator=(const CWatchedSection&) = delete;

    void Lock(std::source_location where = std::source_location::current());
    void Unlock();
    bool TryLock(std::source_location where = std::source_location::current());
    void lock() { Lock(); }
    void unlock() { Unlock(); }

    // The outermost hold now, read without the lock: false when nobody holds it.
    bool CurrentHold(Site* site, double* heldS) const;

private:
    void NoteAcquired(const std::source_location& where);

    std::recursive_mutex m_m;
    int m_depth = 0;  // the holder's own, under m_m
    std::atomic<const char*> m_file{nullptr};
    std::atomic<const char*> m_function{nullptr};
    std::atomic<unsigned> m_line{0};
    std::atomic<std::int64_t> m_sinceNs{0};
};

// What the watched sections saw past the limit, by the code that held or waited.
namespace LockWatch {
struct Entry {
    bool wait = false;   // a wait for the lock; else a hold of it
    std::string where;   // "file:line function" of the holder (a hold) or of the waiter (a wait)
    std::string holder;  // a wait: who held the lock when it began
    int count = 0;
    double worstS = 0;
    double totalS = 0;
};
// The limit past which a hold or a wait is noted (default 2 s).
void SetLimitS(double seconds);
double LimitS();
// The entries so far, the worst first.
std::vector<Entry> Entries();
void Reset();
// Whole-program figures: the longest hold and the longest wait seen, whatever their length.
double LongestHoldS();
double LongestWaitS();
std::string SiteText(const CWatchedSection::Site& s);
}  // namespace LockWatch

// Holds a critical section for the lifetime of the guard; a null section is allowed and ignored.
class CCsGuard {
public:
    explicit CCsGuard(CCriticalSection* cs) : m_cs(cs) {
        if (m_cs) m_cs->Lock();
    }
    explicit CCsGuard(CCriticalSection& cs) : CCsGuard(&cs) {}
    // A watched section notes the guard's place as its holder.
    explicit CCsGuard(CWatchedSection& ws, std::source_location where = std::source_location::current())
        : m_ws(&ws) {
        m_ws->Lock(where);
    }
    ~CCsGuard() {
        if (m_cs) m_cs->Unlock();
        if (m_ws) m_ws->Unlock();
    }
    CCsGuard(const CCsGuard&) = delete;
    CCsGuard& operator=(const CCsGuard&) = delete;

private:
    CCriticalSection* m_cs = nullptr;
    CWatchedSection* m_ws = nullptr;
};

using CRITICAL_SECTION = CCriticalSection;
inline void EnterCriticalSection(CRITICAL_SECTION* cs) {
    cs->Lock();
}
inline void LeaveCriticalSection(CRITICAL_SECTION* cs) {
    cs->Unlock();
}
