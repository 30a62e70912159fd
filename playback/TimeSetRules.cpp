/*
 * Holds the arithmetic behind the interval list: decoding records, finding the entries a time
 * range touches, and mapping slider positions to moments. IntervalListRangeOf works out the base
 * and slider limits for an entry, and its result must be passed on with the same entry and mode to
 * the functions that turn a position into a time. Entries are normalised again on each use, so
 * callers may pass them raw. Nothing is stored between calls.
 */
#include "playback/TimeSetRules.h"

#include <algorithm>

namespace {

// Negative starts count as 0, an end below 1 as 1 (as the list stores them back).
RecordingListEntry TimeSetRulesNormal(const RecordingListEntry& in) {
    // Works on a copy. Start 0 with end 0 becomes 0 to 1, and 500 to 300 becomes 500 to 500, so
    // later clamps always have their lower bound at or below the upper.
    RecordingListEntry e = in;
    if (e.start < 0) e.start = 0;
    if (e.end < 1) e.end = 1;
    if (e.end < e.start) e.end = e.start;  // an entry that ends before it starts is one moment
    return e;
}

}  // namespace

std::vector<RecordingListEntry> RecordingEntriesOf(const PlayIntervalRecord* records, int count) {
    std::vector<RecordingListEntry> out;
    if (!records || count <= 0) return out;
    // Bounds the allocation, since each entry carries 520 bytes of path buffers alone.
    const int n = std::min(count, kOlderListMaxEntries);
    out.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        RecordingListEntry& e = out[static_cast<std::size_t>(i)];
        e.start = static_cast<std::int32_t>(records[i].startTime);
        e.end = static_cast<std::int32_t>(records[i].endTime);
        e.channelWord = static_cast<std::uint16_t>(records[i].channelBits & 0xFFFF);
    }
    return out;
}

std::int32_t TimeSetPrefill(std::int32_t t) {
    return t < kTimeSetFirst ? kTimeSetFirst : t;
}

namespace {

template <class StartOf, class EndOf>
RecordingRun OverlapRunOf(int n, StartOf startOf, EndOf endOf, long long start, long long end) {
    RecordingRun run;
    if (n <= 0 || end < start) return run;
    // Two scans from opposite ends, and entries between the two hits are not tested, so the run is
    // meaningful for a list in time order. With 100-200, 300-400 and 500-600, the range 250 to 450
    // gives first 1 and last 1.
    for (int i = 0; i < n && run.first < 0; ++i)
        if (endOf(i) >= start) run.first = i;
    for (int i = n - 1; i >= 0 && run.last < 0; --i)
        if (startOf(i) <= end) run.last = i;
    // A range in a gap, such as 210 to 290 in that list, finds first 1 and last 0; resetting turns
    // this into the plain empty run.
    if (run.Empty()) run = {};
    return run;
}

}  // namespace

RecordingRun OverlapRun(const std::vector<RecordingListEntry>& entries, long long start, long long end) {
    const auto at = [&](int i) -> const RecordingListEntry& { return entries[static_cast<std::size_t>(i)]; };
    return OverlapRunOf(
        static_cast<int>(entries.size()), [&](int i) { return at(i).start; },
        [&](int i) { return at(i).end; }, start, end);
}

RecordingRun OverlapRun(const PlayIntervalRecord* records, int count, long long start, long long end) {
    if (!records) return {};
    return OverlapRunOf(
        std::min(count, kOlderListMaxEntries),
        [&](int i) { return static_cast<std::int32_t>(records[i].startTime); },
        [&](int i) { return static_cast<std::int32_t>(records[i].endTime); }, start, end);
}

IntervalListRange IntervalListRangeOf(IntervalListMode mode, const RecordingListEntry& in, bool firstShown,
                                      long long downloadStart) {
    const RecordingListEntry e = TimeSetRulesNormal(in);
    IntervalListRange r;
    const bool endList = mode == IntervalListMode::DownloadEnd;
    // Only the first row of a Download End list counts from the chosen start; later rows count
    // from their own.
    r.base = endList && firstShown ? std::max(0LL, downloadStart) : e.start;
    // A download start chosen past this entry cannot be its base.
    r.base = std::clamp<long long>(r.base, e.start, e.end);
    r.left = endList ? r.base : e.start;
    r.right = e.end;
    switch (mode) {
        case IntervalListMode::RemotePlay:
        case IntervalListMode::LocalPlay:
            r.centre = e.start;
            break;
        case IntervalListMode::DownloadStart:
            r.centre = std::min<long long>(e.start + 1, e.end);
            break;
        case IntervalListMode::DownloadEnd:
            r.centre = std::max<long long>(e.end - 1, r.base);
            break;
    }
    // An entry under two seconds leaves no room: the slider stays at 0.
    const long long span = endList ? e.end - r.base - 1 : static_cast<long long>(e.end) - e.start - 2;
    // For 1000 to 1100 with a download start of 1040, Download End gives base 1040, centre 1099
    // and a slider of 0 to 59, set at 59. Download Start gives centre 1001 and 0 to 98, set at 0.
    r.sliderMax = static_cast<int>(std::clamp<long long>(span, 0, 0x7FFFFFFF));
    r.sliderPos = endList ? r.sliderMax : 0;
    return r;
}

long long IntervalListStartTime(IntervalListMode mode, const RecordingListEntry& in,
                                const IntervalListRange& r, int p) {
    const RecordingListEntry e = TimeSetRulesNormal(in);
    p = std::clamp(p, 0, r.sliderMax);
    long long t = 0;
    switch (mode) {
        case IntervalListMode::RemotePlay:
        case IntervalListMode::LocalPlay:
            t = static_cast<long long>(e.start) + p;
            break;
        case IntervalListMode::DownloadStart:
            t = static_cast<long long>(e.start) + p;
            // The first position moves one second in, and the last stays two seconds before the
            // end: in 1000 to 1100, position 0 gives 1001 and 98 gives 1098.
            if (t == e.start)
                t = e.start + 1LL;
            else if (t >= e.end - 2LL)
                t = e.end - 2LL;
            break;
        case IntervalListMode::DownloadEnd:
            // The extra second keeps the end after the base: with base 1040, position 0 gives
            // 1041, while 59 reaches 1100 and is pulled back to 1099.
            t = r.base + p + 1;
            if (t >= e.end) t = e.end - 1LL;
            break;
    }
    // Very short entries need this: for 1000 to 1000, Download Start has stepped to 1001 and is
    // brought back to 1000.
    return std::clamp<long long>(t, mode == IntervalListMode::DownloadEnd ? r.base : e.start, e.end);
}

long long IntervalListMovingLabel(IntervalListMode mode, const RecordingListEntry& e,
                                  const IntervalListRange& r, int p) {
    return std::max(0LL, IntervalListStartTime(mode, e, r, p));
}

long long IntervalListReleasedLabel(const IntervalListRange& r, int p) {
    return std::max(0LL, r.base + std::clamp(p, 0, r.sliderMax));
}

CString IntervalListClock(long long t) {
    // Whole days drop out, so 90061 shows as 01:01:01.
    const long long s = t < 0 ? 0 : t % 86400;
    CString out;
    out.Format("%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s % 3600 / 60),
               static_cast<int>(s % 60));
    return out;
}

int OlderPlayScreen(int current, const bool busy[16]) {
    if (!busy) return -1;
    // An out-of-range current screen is moved to the nearest valid one, so the modulo below never
    // sees a negative number. From 14, with 14 and 15 busy, the search wraps to 0.
    const int c = std::clamp(current, 0, 15);
    for (int k = 0; k < 16; ++k) {
        const int s = (c + k) % 16;
        if (!busy[s]) return s;
    }
    return -1;
}
