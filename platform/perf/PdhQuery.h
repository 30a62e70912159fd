// Processor load counters over /proc/stat, in the shape of a PDH query: counters are added by path,
// the query collects a raw sample of all of them, and a counter answers its formatted value and the
// statistics of its last 20 raw samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Types.h"

// The one counter path the processor meter uses.
inline constexpr const char* kProcessorTimePath = "\\Processor(_Total)\\% Processor Time";
// The value of a reading that failed.
inline constexpr int kPdhReadFailed = -999;

// Jiffies of the machine's "cpu" line: all of them and the idle ones (idle + iowait).
struct PdhRawCounter {
    std::uint64_t total = 0;
    std::uint64_t idle = 0;
};

// Percent busy between two raw samples; false when no time passed or the counters went back.
bool ProcessorPercent(const PdhRawCounter& older, const PdhRawCounter& newer, int* pPercent);
// The "cpu" line of /proc/stat text; false when it is missing or malformed.
bool ParseProcStat(const std::string& text, PdhRawCounter* pRaw);

class CPdhQuery {
public:
    static constexpr int kRingSize = 20;
    struct CounterRecord {
        int id = 0;
        int lastValue = 0;
        PdhRawCounter ring[kRingSize];
        int next = 0, oldest = 0, count = 0;
    };

    explicit CPdhQuery(std::string statPath = "/proc/stat") : m_statPath(std::move(statPath)) {}

    BOOL Open();
    void Close();
    // The new counter's id (ids in the order of adding), or -1 for an unknown path or a closed query.
    int AddCounter(const char* szPath);
    // Reads a raw sample for the counters; FALSE when the source cannot be read.
    BOOL Collect();
    // The counter's value over the last two collections, or kPdhReadFailed; a good reading also
    // stores the raw sample in the counter's ring.
    int ReadCounter(int id);
    // Minimum, maximum and mean of the values between the ring's samples (0 each when fewer than two).
    BOOL GetStatistics(int id, int* pMin, int* pMax, int* pMean);
    const CounterRecord* FindCounter(int id) const;

private:
    CounterRecord* Find(int id);
    std::string m_statPath;
    bool m_bOpen = false;
    std::vector<CounterRecord> m_counters;
    int m_nNextId = 0;
    // The query's last two collected samples (count of good collections, at most 2).
    PdhRawCounter m_prev, m_cur;
    int m_nCollected = 0;
};
