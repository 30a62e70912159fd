// The older generation's time set rules: entries of a list answer, the run a range keeps (sorted,
// unsorted, outside, reversed), the interval list's labels, slider range and Start per mode (the
// 10-second entry of the list modes' table, entries too short for a range), and the play's screen.
#include <gtest/gtest.h>

#include "playback/TimeSetRules.h"

namespace {

RecordingListEntry TimeSetTestEntry(std::int32_t start, std::int32_t end) {
    RecordingListEntry e;
    e.start = start;
    e.end = end;
    return e;
}

}  // namespace

TEST(TimeSetRules, EntriesAndPrefill) {
    const PlayIntervalRecord recs[2] = {{0x00030005u, 100, 200}, {0xFFFF0001u, 300, 400}};
    const auto e = RecordingEntriesOf(recs, 2);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].channelWord, 0x0005);
    EXPECT_EQ(e[1].channelWord, 0x0001);
    EXPECT_EQ(e[1].start, 300);
    EXPECT_TRUE(RecordingEntriesOf(recs, -3).empty());
    EXPECT_TRUE(RecordingEntriesOf(nullptr, 2).empty());
    for (const std::int32_t t : {-5, 0, 86399}) EXPECT_EQ(TimeSetPrefill(t), 86400) << t;
    EXPECT_EQ(TimeSetPrefill(86401), 86401);
}

TEST(TimeSetRules, OverlapRun) {
    const std::vector<RecordingListEntry> list = {TimeSetTestEntry(100, 200), TimeSetTestEntry(300, 400),
                                                  TimeSetTestEntry(500, 600)};
    const struct {
        long long start, end;
        int first, last;
    } rows[] = {
        {0, 1000, 0, 2},    {150, 350, 0, 1},   {200, 300, 0, 1}, {250, 280, -1, -1},  // in a gap: none
        {201, 550, 1, 2},   {601, 700, -1, -1},                                        // after the list
        {0, 99, -1, -1},                                                               // before it
        {400, 300, -1, -1},                                                            // reversed
        {600, 600, 2, 2},
    };
    // An answer's records give the same runs before their entries are made.
    const PlayIntervalRecord records[3] = {{1, 100, 200}, {2, 300, 400}, {4, 500, 600}};
    for (const auto& r : rows) {
        const RecordingRun run = OverlapRun(list, r.start, r.end);
        EXPECT_EQ(run.first, r.first) << r.start << "-" << r.end;
        EXPECT_EQ(run.last, r.last) << r.start << "-" << r.end;
        const RecordingRun fromRecords = OverlapRun(records, 3, r.start, r.end);
        EXPECT_EQ(fromRecords.first, r.first) << r.start << "-" << r.end;
        EXPECT_EQ(fromRecords.last, r.last) << r.start << "-" << r.end;
    }
    EXPECT_TRUE(OverlapRun(nullptr, 3, 0, 1000).Empty());
    EXPECT_TRUE(OverlapRun(records, 0, 0, 1000).Empty());
    EXPECT_TRUE(OverlapRun(records, -5, 0, 1000).Empty());
    // Times past 0x7FFFFFFF read as the entries read them: before 1970.
    const PlayIntervalRecord late[1] = {{1, 0x80000000u, 0x80000010u}};
    EXPECT_TRUE(OverlapRun(late, 1, 0, 1000).Empty());
    EXPECT_EQ(OverlapRun(late, 1, -0x80000000LL, 0).Count(), 1);
    EXPECT_EQ(OverlapRun(list, 150, 350).Count(), 2);
    EXPECT_TRUE(OverlapRun({}, 0, 10).Empty());
    // Unsorted: the run stays within the list.
    const std::vector<RecordingListEntry> mixed = {TimeSetTestEntry(500, 600), TimeSetTestEntry(100, 200)};
    EXPECT_EQ(OverlapRun(mixed, 0, 1000).Count(), 2);
    EXPECT_TRUE(OverlapRun(mixed, 700, 800).Empty());
}

// The list modes' table for a 10-second entry at 1000: range 0-8, Download Start from start + 1 to
// end - 2, Download End from base + 1 to end - 1.
TEST(TimeSetRules, IntervalListModes) {
    const RecordingListEntry e = TimeSetTestEntry(1000, 1010);
    const struct {
        IntervalListMode mode;
        bool firstShown;
        long long downloadStart;
        long long base, left, centre;
        int max, pos;
        long long atZero, atMax;
    } rows[] = {
        {IntervalListMode::RemotePlay, false, 0, 1000, 1000, 1000, 8, 0, 1000, 1008},
        {IntervalListMode::LocalPlay, false, 0, 1000, 1000, 1000, 8, 0, 1000, 1008},
        {IntervalListMode::DownloadStart, false, 0, 1000, 1000, 1001, 8, 0, 1001, 1008},
        {IntervalListMode::DownloadEnd, false, 0, 1000, 1000, 1009, 9, 9, 1001, 1009},
        {IntervalListMode::DownloadEnd, true, 1004, 1004, 1004, 1009, 5, 5, 1005, 1009},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.mode));
        const IntervalListRange g = IntervalListRangeOf(r.mode, e, r.firstShown, r.downloadStart);
        EXPECT_EQ(g.base, r.base);
        EXPECT_EQ(g.left, r.left);
        EXPECT_EQ(g.right, 1010);
        EXPECT_EQ(g.centre, r.centre);
        EXPECT_EQ(g.sliderMax, r.max);
        EXPECT_EQ(g.sliderPos, r.pos);
        EXPECT_EQ(IntervalListStartTime(r.mode, e, g, 0), r.atZero);
        EXPECT_EQ(IntervalListStartTime(r.mode, e, g, g.sliderMax), r.atMax);
        EXPECT_EQ(IntervalListStartTime(r.mode, e, g, 500), r.atMax) << "a position past the slider";
        EXPECT_EQ(IntervalListReleasedLabel(g, 2), r.base + 2);
    }
    const IntervalListRange g = IntervalListRangeOf(IntervalListMode::DownloadStart, e, false, 0);
    EXPECT_EQ(IntervalListMovingLabel(IntervalListMode::DownloadStart, e, g, 3), 1003);
    EXPECT_EQ(IntervalListClock(1362463200 + 3723), "07:02:03");
}

// Entries under two seconds, negative or reversed: the slider range is never negative and every
// chosen moment lies inside the entry.
TEST(TimeSetRules, ShortAndBadEntries) {
    for (const auto& e : {TimeSetTestEntry(1000, 1001), TimeSetTestEntry(1000, 1000),
                          TimeSetTestEntry(-50, 0), TimeSetTestEntry(1000, 900)}) {
        for (const IntervalListMode m :
             {IntervalListMode::RemotePlay, IntervalListMode::DownloadStart, IntervalListMode::DownloadEnd}) {
            const IntervalListRange g = IntervalListRangeOf(m, e, true, 5000);
            EXPECT_GE(g.sliderMax, 0);
            const long long lo = std::max(0, e.start), hi = std::max(1, e.end);
            for (const int p : {0, g.sliderMax}) {
                const long long t = IntervalListStartTime(m, e, g, p);
                EXPECT_GE(t, std::min(lo, hi)) << e.start << " " << e.end;
                EXPECT_LE(t, std::max(lo, hi)) << e.start << " " << e.end;
            }
        }
    }
}

TEST(TimeSetRules, OlderPlayScreen) {
    bool busy[16] = {};
    EXPECT_EQ(OlderPlayScreen(5, busy), 5);
    busy[5] = busy[6] = true;
    EXPECT_EQ(OlderPlayScreen(5, busy), 7);
    for (bool& b : busy) b = true;
    busy[2] = false;
    EXPECT_EQ(OlderPlayScreen(15, busy), 2) << "wrapping from 16 to 1";
    busy[2] = true;
    EXPECT_EQ(OlderPlayScreen(0, busy), -1);
}
