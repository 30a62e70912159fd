// The rules of the older generation's "Time set" dialogs and of the interval list that follows them:
// the list entries of an older list answer, the run of entries a chosen range keeps, the list's time
// labels and slider range per mode, the moment Start takes, and the screen a remote play goes to.
// Every time here is wall-clock seconds (fields read as UTC), the dialogs' results included.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "records/Search.h"

struct RecordingListEntry {
    char dataPath[260] = {};
    char indexPath[260] = {};
    std::int32_t indexPos = 0, dataPos = 0;
    std::int32_t start = 0, end = 0;
    std::uint16_t channelWord = 0;
    BYTE kind = 0, continued = 0, valid = 0;
};

// No older answer is taken beyond the panel answers' bound.
inline constexpr int kOlderListMaxBytes = 16588800;
inline constexpr int kOlderListMaxEntries = kOlderListMaxBytes / 12;
// The end a remote play of the older generation asks for (0x7FFFFFFF less a day).
inline constexpr std::int32_t kOlderPlayEnd = 2147397247;
// The pickers' first moment: 1970-01-02 00:00:00.
inline constexpr std::int32_t kTimeSetFirst = 86400;

enum class IntervalListMode : int { RemotePlay = 0, LocalPlay = 1, DownloadStart = 2, DownloadEnd = 3 };

std::vector<RecordingListEntry> RecordingEntriesOf(const PlayIntervalRecord* records, int count);
// A prefilled picker value: at least 1970-01-02 00:00:00.
std::int32_t TimeSetPrefill(std::int32_t t);

// The consecutive entries that overlap [start, end]: from the first whose end is at or after start to
// the last whose start is at or before end. Empty (first -1) when the range lies outside the list or
// ends before it starts.
struct RecordingRun {
    int first = -1, last = -1;
    bool Empty() const { return first < 0 || last < first; }
    int Count() const { return Empty() ? 0 : last - first + 1; }
};
RecordingRun OverlapRun(const std::vector<RecordingListEntry>& entries, long long start, long long end);
// The same over an answer's records, times read as RecordingEntriesOf reads them: a long list is
// narrowed before its entries are made.
RecordingRun OverlapRun(const PlayIntervalRecord* records, int count, long long start, long long end);

// What the list shows for the clicked entry: the base the slider counts from, the three labels and the
// slider's range and position. `firstShown`: the entry is the first row of a Download End list, whose
// base is the chosen download start.
struct IntervalListRange {
    long long base = 0, left = 0, right = 0, centre = 0;
    int sliderMax = 0, sliderPos = 0;
};
IntervalListRange IntervalListRangeOf(IntervalListMode mode, const RecordingListEntry& e, bool firstShown,
                                      long long downloadStart);
// The moment Start takes at slider position p; it always lies inside the entry.
long long IntervalListStartTime(IntervalListMode mode, const RecordingListEntry& e,
                                const IntervalListRange& r, int p);
// The centre label while the slider moves (as Start would take it), and once it is let go (base + p);
// never negative.
long long IntervalListMovingLabel(IntervalListMode mode, const RecordingListEntry& e,
                                  const IntervalListRange& r, int p);
long long IntervalListReleasedLabel(const IntervalListRange& r, int p);
// "%02d:%02d:%02d" of the time of day.
CString IntervalListClock(long long t);

// The screen a remote play of the older generation goes to: the current one when free, else the next
// free one after it, wrapping over the 16; -1 when none is free.
int OlderPlayScreen(int current, const bool busy[16]);
