/*
 * Builds the writer-first shared lock and times watched sections on the steady clock. Taking a
 * section's outermost level stores the call site and start time in its atomics, and releasing that
 * level turns them into a hold time. Holds and contended waits raise two program-wide maxima;
 * those past the limit are also added to one table, shared by the sections and guarded by g_mutex.
 * LockWatch reads, sorts and clears these figures.
 */
#include "platform/sys/CriticalSection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

CWriterFirstLock::CWriterFirstLock() {
    pthread_rwlockattr_t a;
    pthread_rwlockattr_init(&a);
    // In glibc a waiting writer holds back new readers only with this non-recursive kind; plain
    // PTHREAD_RWLOCK_PREFER_WRITER_NP still behaves reader-first.
    pthread_rwlockattr_setkind_np(&a, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&m_l, &a);
    pthread_rwlockattr_destroy(&a);
}

CWriterFirstLock::~CWriterFirstLock() { pthread_rwlock_destroy(&m_l); }

namespace {

std::int64_t NowNs() {
    // Real time, not the program's drivable clock: a hold is measured as the other threads feel it.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<std::int64_t> g_limitNs{2'000'000'000};
std::atomic<std::int64_t> g_longestHoldNs{0};
std::atomic<std::int64_t> g_longestWaitNs{0};

struct Key {
    bool wait;
    const char* file;
    unsigned line;
    bool operator<(const Key& o) const {
        return std::tie(wait, file, line) < std::tie(o.wait, o.file, o.line);
    }
};
std::mutex g_mutex;
// Callers hold g_mutex for as long as they use the map or a reference into it.
std::map<Key, LockWatch::Entry>& Table() {
    static std::map<Key, LockWatch::Entry> t;
    return t;
}

// A failed exchange reloads cur, so the loop ends once v is stored or another thread has stored
// something at least as large.
void RaiseTo(std::atomic<std::int64_t>& a, std::int64_t v) {
    std::int64_t cur = a.load(std::memory_order_relaxed);
    while (v > cur && !a.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
    }
}

void Note(bool wait, const CWatchedSection::Site& where, const CWatchedSection::Site* holder,
          std::int64_t ns) {
    const double s = static_cast<double>(ns) / 1e9;
    std::lock_guard<std::mutex> g(g_mutex);
    LockWatch::Entry& e = Table()[Key{wait, where.file, where.line}];
    if (e.count == 0) {
        e.wait = wait;
        e.where = LockWatch::SiteText(where);
    }
    ++e.count;
    e.totalS += s;
    // Waits of 2.5, 4 and 3 s at one site give count 3, total 9.5 and worst 4, with the holder
    // text taken from the 4 s wait if one was known.
    if (s > e.worstS) {
        e.worstS = s;
        if (holder) e.holder = LockWatch::SiteText(*holder);
    }
}

CWatchedSection::Site SiteOf(const std::source_location& l) {
    return {l.file_name(), l.function_name(), l.line()};
}

}  // namespace

void CWatchedSection::NoteAcquired(const std::source_location& where) {
    // Runs with m_m held, which protects the plain m_depth. Only the step from 0 to 1 records a
    // site, so nested locks leave the outermost one in place.
    if (m_depth++ != 0) return;
    m_file.store(where.file_name(), std::memory_order_relaxed);
    m_function.store(where.function_name(), std::memory_order_relaxed);
    m_line.store(where.line(), std::memory_order_relaxed);
    // Stored last, with release: a reader that loads this time with acquire also sees the site
    // stored before it.
    m_sinceNs.store(NowNs(), std::memory_order_release);
}

void CWatchedSection::Lock(std::source_location where) {
    // A re-entry by the holding thread succeeds here, so it is not timed as a wait.
    if (!m_m.try_lock()) {
        Site holder;
        double unused = 0;
        // Read before blocking, since the holder clears its start time before it lets go of m_m.
        const bool held = CurrentHold(&holder, &unused);
        const std::int64_t t0 = NowNs();
        m_m.lock();
        const std::int64_t waited = NowNs() - t0;
        RaiseTo(g_longestWaitNs, waited);
        if (waited > g_limitNs.load(std::memory_order_relaxed))
            Note(true, SiteOf(where), held ? &holder : nullptr, waited);
    }
    NoteAcquired(where);
}

bool CWatchedSection::TryLock(std::source_location where) {
    if (!m_m.try_lock()) return false;
    NoteAcquired(where);
    return true;
}

void CWatchedSection::Unlock() {
    if (--m_depth == 0) {
        const std::int64_t held = NowNs() - m_sinceNs.load(std::memory_order_relaxed);
        // Copied while m_m is still held, as the next holder overwrites these fields.
        const Site site{m_file.load(std::memory_order_relaxed), m_function.load(std::memory_order_relaxed),
                        m_line.load(std::memory_order_relaxed)};
        m_sinceNs.store(0, std::memory_order_release);
        RaiseTo(g_longestHoldNs, held);
        if (held > g_limitNs.load(std::memory_order_relaxed)) Note(false, site, nullptr, held);
    }
    m_m.unlock();
}

bool CWatchedSection::CurrentHold(Site* site, double* heldS) const {
    const std::int64_t since = m_sinceNs.load(std::memory_order_acquire);
    if (since == 0) return false;
    // Racy against a change of holder, which only mislabels a report.
    *site = {m_file.load(std::memory_order_relaxed), m_function.load(std::memory_order_relaxed),
             m_line.load(std::memory_order_relaxed)};
    *heldS = static_cast<double>(NowNs() - since) / 1e9;
    return true;
}

namespace LockWatch {

void SetLimitS(double seconds) {
    g_limitNs = static_cast<std::int64_t>(seconds * 1e9);
}

double LimitS() {
    return static_cast<double>(g_limitNs.load()) / 1e9;
}

std::vector<Entry> Entries() {
    std::vector<Entry> out;
    {
        std::lock_guard<std::mutex> g(g_mutex);
        for (const auto& [k, e] : Table()) out.push_back(e);
    }
    // Sorts the copies after g_mutex is released, so threads adding reports are not held up.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.worstS > b.worstS; });
    return out;
}

void Reset() {
    std::lock_guard<std::mutex> g(g_mutex);
    Table().clear();
    g_longestHoldNs = 0;
    g_longestWaitNs = 0;
}

double LongestHoldS() {
    return static_cast<double>(g_longestHoldNs.load()) / 1e9;
}

double LongestWaitS() {
    return static_cast<double>(g_longestWaitNs.load()) / 1e9;
}

std::string SiteText(const CWatchedSection::Site& s) {
    if (!s.file) return "?";
    // From the source tree's root on: the build's absolute prefix says nothing.
    static const std::size_t root = std::strlen(__FILE__) - std::strlen("platform/sys/CriticalSection.cpp");
    const char* file = std::strncmp(s.file, __FILE__, root) == 0 ? s.file + root : s.file;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s:%u %s", file, s.line, s.function ? s.function : "");
    return buf;
}

}  // namespace LockWatch
