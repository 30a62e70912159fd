/*
 * Computes processor load from differences between cumulative /proc/stat samples. Collect keeps
 * the last two samples for the whole query; ReadCounter turns them into a percentage and files the
 * newer one in that counter's ring, from which GetStatistics works. A query must be opened before
 * counters are added, and needs two good collections before a reading succeeds.
 */
#include "platform/perf/PdhQuery.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

bool ProcessorPercent(const PdhRawCounter& older, const PdhRawCounter& newer, int* pPercent) {
    // Rules out a division by zero and unsigned wrap. Totals 1000 to 1200 with idle 800 to 950
    // give (200 - 150) * 100 / 200 = 25.
    if (newer.total <= older.total || newer.idle < older.idle) return false;
    const std::uint64_t dt = newer.total - older.total, di = newer.idle - older.idle;
    if (di > dt) return false;
    *pPercent = static_cast<int>((dt - di) * 100 / dt);
    return true;
}

bool ParseProcStat(const std::string& text, PdhRawCounter* pRaw) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The space after "cpu" skips the per-core lines such as "cpu0".
        if (line.rfind("cpu ", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        // Eight fields only: the guest times after them are already contained in user and nice.
        std::uint64_t v[8] = {};
        int n = 0;
        while (n < 8 && fields >> v[n]) ++n;
        // user nice system idle at least; iowait counts as idle when present.
        if (n < 4) return false;
        std::uint64_t total = 0;
        for (int i = 0; i < n; ++i) total += v[i];
        pRaw->total = total;
        pRaw->idle = v[3] + (n > 4 ? v[4] : 0);
        return true;
    }
    return false;
}

BOOL CPdhQuery::Open() {
    m_bOpen = true;
    m_nCollected = 0;
    return TRUE;
}

void CPdhQuery::Close() {
    m_bOpen = false;
    m_counters.clear();
    // m_nNextId is not reset, so ids from before the close never match a later counter.
    m_nCollected = 0;
}

int CPdhQuery::AddCounter(const char* szPath) {
    if (!m_bOpen || !szPath || std::strcmp(szPath, kProcessorTimePath) != 0) return -1;
    CounterRecord rec;
    rec.id = m_nNextId++;
    m_counters.push_back(rec);
    return rec.id;
}

BOOL CPdhQuery::Collect() {
    if (!m_bOpen) return FALSE;
    std::ifstream f(m_statPath);
    if (!f) return FALSE;
    std::stringstream ss;
    ss << f.rdbuf();
    PdhRawCounter raw;
    if (!ParseProcStat(ss.str(), &raw)) return FALSE;
    // Reached only after a good parse, so a failed collection leaves both samples alone.
    m_prev = m_cur;
    m_cur = raw;
    m_nCollected = std::min(m_nCollected + 1, 2);
    return TRUE;
}

CPdhQuery::CounterRecord* CPdhQuery::Find(int id) {
    for (CounterRecord& r : m_counters)
        if (r.id == id) return &r;
    return nullptr;
}

const CPdhQuery::CounterRecord* CPdhQuery::FindCounter(int id) const {
    return const_cast<CPdhQuery*>(this)->Find(id);
}

int CPdhQuery::ReadCounter(int id) {
    CounterRecord* r = Find(id);
    if (!r) return kPdhReadFailed;
    int value = 0;
    if (m_nCollected < 2 || !ProcessorPercent(m_prev, m_cur, &value)) return kPdhReadFailed;
    r->lastValue = value;
    r->ring[r->next] = m_cur;
    r->next = (r->next + 1) % kRingSize;
    if (r->count < kRingSize) ++r->count;
    // Once full, the slot to be overwritten next holds the oldest sample: the 21st reading fills
    // slot 0 and makes slot 1 the oldest.
    if (r->count == kRingSize) r->oldest = r->next;
    return value;
}

BOOL CPdhQuery::GetStatistics(int id, int* pMin, int* pMax, int* pMean) {
    const CounterRecord* r = Find(id);
    if (!r) return FALSE;
    int lo = 0, hi = 0, n = 0;
    long long sum = 0;
    for (int k = 1; k < r->count; ++k) {
        int v = 0;
        // Neighbouring samples are compared in age order. Pairs without a valid difference are
        // skipped, such as one sample stored twice by two readings without a collection between
        // them.
        if (!ProcessorPercent(r->ring[(r->oldest + k - 1) % kRingSize], r->ring[(r->oldest + k) % kRingSize],
                              &v))
            continue;
        lo = n ? std::min(lo, v) : v;
        hi = n ? std::max(hi, v) : v;
        sum += v;
        ++n;
    }
    if (pMin) *pMin = lo;
    if (pMax) *pMax = hi;
    if (pMean) *pMean = n ? static_cast<int>(sum / n) : 0;
    return TRUE;
}
