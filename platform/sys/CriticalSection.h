// Recursive critical sections with a scoped guard, and the Win32-style calls over them.
#pragma once

#include <mutex>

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

// Holds a critical section for the lifetime of the guard; a null section is allowed and ignored.
class CCsGuard {
public:
    explicit CCsGuard(CCriticalSection* cs) : m_cs(cs) {
        if (m_cs) m_cs->Lock();
    }
    explicit CCsGuard(CCriticalSection& cs) : CCsGuard(&cs) {}
    ~CCsGuard() {
        if (m_cs) m_cs->Unlock();
    }
    CCsGuard(const CCsGuard&) = delete;
    CCsGuard& operator=(const CCsGuard&) = delete;

private:
    CCriticalSection* m_cs;
};

using CRITICAL_SECTION = CCriticalSection;
inline void EnterCriticalSection(CRITICAL_SECTION* cs) {
    cs->Lock();
}
inline void LeaveCriticalSection(CRITICAL_SECTION* cs) {
    cs->Unlock();
}
