// The day time line's view model: zoom, zoom out and pan vectors, picks and arrows, hour labels, the
// kind rule of each model type, and strip rectangles from hand-made day records (clipped to the day,
// joined where they meet, nothing for records that end before they start).
#include <gtest/gtest.h>

#include "platform/base/ByteOrder.h"
#include "platform/base/CString.h"
#include "playback/CalendarMath.h"
#include "playback/TimeLineView.h"

namespace {

void TimeLineRecord(std::vector<BYTE>& out, DWORD mask, BYTE kinds, long long start, long long end) {
    BYTE r[24] = {};
    bo::WriteBE32(r, mask);
    r[4] = kinds;
    bo::WriteBE32(r + 16, static_cast<DWORD>(start));
    bo::WriteBE32(r + 20, static_cast<DWORD>(end));
    out.insert(out.end(), r, r + 24);
}

}  // namespace

TEST(TimeLineView, ZoomPanAndPicks) {
    const TimeLineView day;
    struct Zoom {
        TimeLineView from;
        int x0, x1;
        TimeLineView to;
    };
    const Zoom zooms[] = {
        {day, 257, 259, {43200, 43800, 2}},
        {{43200, 43800, 2}, 113, 363, {43200, 43776, 2}},
        {day, 401, 400, {86112, 86400, 1}},
        {day, 113, 114, {0, 288, 1}},
        {day, 200, 200, day},  // a click is no zoom
        {{1000, 1288, 1}, 120, 300, {1000, 1288, 1}},
        {day, 400, 401, {86100, 86388, 1}},
        {{85824, 86400, 2}, 400, 401, {86112, 86400, 1}},  // rightwards past the end of the day
        {{0, 576, 2}, 114, 113, {0, 288, 1}},              // leftwards before its start
    };
    for (const Zoom& z : zooms) {
        const TimeLineView v = TimeLineZoomIn(z.from, z.x0, z.x1);
        EXPECT_TRUE(v == z.to) << z.x0 << "->" << z.x1 << ": " << v.start << ".." << v.end << " @"
                               << v.secondsPerPixel;
    }
    struct Out {
        TimeLineView from, to;
    };
    const Out outs[] = {
        {{43200, 43776, 2}, {42912, 44064, 4}},
        {{0, 288, 1}, {0, 576, 2}},
        {day, day},
        {{86112, 86400, 1}, {85824, 86400, 2}},
    };
    for (const Out& o : outs) {
        const TimeLineView v = TimeLineZoomOut(o.from);
        EXPECT_TRUE(v == o.to) << o.from.start << ": " << v.start << ".." << v.end << " @"
                               << v.secondsPerPixel;
    }
    TimeLineView p{1000, 1576, 2};
    EXPECT_TRUE(TimeLinePan(p, 120));
    EXPECT_TRUE(p == (TimeLineView{1002, 1578, 2}));
    EXPECT_TRUE(TimeLinePan(p, -120));
    p = {1, 577, 2};
    EXPECT_FALSE(TimeLinePan(p, -120)) << "pinned at the start";
    EXPECT_TRUE(p == (TimeLineView{0, 576, 2}));
    p = day;
    EXPECT_FALSE(TimeLinePan(p, 1));

    EXPECT_EQ(TimeLinePick(day, 185), 21600);
    EXPECT_EQ(TimeLinePick(day, 500), 86400) << "clamped to the bar";
    EXPECT_EQ(TimeLinePick(day, 20), 0);
    EXPECT_EQ(TimeLineArrow(day, 86398, true), 86400);
    EXPECT_EQ(TimeLineArrow(day, 60, false), 0);
    const char* labels[4] = {"0", "6", "12", "18"};
    for (int k = 0; k < 4; ++k)
        EXPECT_STREQ(TimeLineHourLabel(TimeLineHourLabelTime(day, k)).c_str(), labels[k]);
    EXPECT_STREQ(TimeLineHourLabel(43200 + 144).c_str(), "12:2:24");
    EXPECT_STREQ(TimeLineHourLabel(43200 + 120).c_str(), "12:2");
}

TEST(TimeLineView, KindRules) {
    struct Row {
        int type;
        BYTE bits;
        DWORD mask;
        int want;
    };
    const Row rows[] = {
        {3, 0x06, 0x00010001, 0},  // Alarm and Motion with the channel's second flag: Normal
        {3, 0x06, 0x00000001, 1}, {1, 0x24, 1, 5},  {4, 0x24, 1, 5}, {2, 0x24, 1, 2},
        {5, 0x07, 1, 1},          {7, 0x04, 1, -1}, {5, 0x01, 1, 0}, {1, 0x00, 1, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TimeLineKindIndex(r.type, r.bits, r.mask, 0), r.want) << r.type << " " << int(r.bits);
}

TEST(TimeLineView, StripsOfADay) {
    const long long d = CalendarSeconds({2013, 2, 4, 0, 0, 0});  // 2013-03-05
    std::vector<BYTE> recs;
    TimeLineRecord(recs, 0x1, 0x01, d + 21600, d + 25200);             // 06:00-07:00, channel 1
    TimeLineRecord(recs, 0x1, 0x01, d + 25200 + 300, d + 25800);       // one pixel later: joined
    TimeLineRecord(recs, 0x2, 0x01, d - 3600, d + 600);                // from the day before
    TimeLineRecord(recs, 0x4, 0x01, d + 86000, d + 90000);             // into the next day
    TimeLineRecord(recs, 0x8, 0x01, d + 5000, d + 4000);               // ends before it starts
    TimeLineRecord(recs, 0x8, 0x01, d + 86400 + 10, d + 86400 + 500);  // the next day only
    TimeLineRecord(recs, 0x10, 0x01, d + 100, d + 101);                // shorter than a pixel
    TimeLineRecord(recs, 0x20, 0x01, d + 100, d + 200);                // a channel not in the mask
    const auto strips = ComputeTimeLineStrips(1, recs.data(), 8, 0x1F, TimeLineView{}, 2013, 2, 4);
    ASSERT_EQ(strips.size(), 5u);
    EXPECT_EQ(strips[0].rect, CRect(185, 76, 197, 84));
    EXPECT_EQ(strips[1].rect, CRect(197, 76, 199, 84)) << "joined to the strip before";
    EXPECT_EQ(strips[2].channel, 1);
    EXPECT_EQ(strips[2].rect, CRect(113, 94, 115, 102));
    EXPECT_EQ(strips[3].rect, CRect(113 + 86000 / 300, 112, 113 + 86399 / 300, 120));
    EXPECT_EQ(strips[4].rect, CRect(113, 148, 114, 156));
    // A zoomed view draws only what lies in it.
    const auto zoomed =
        ComputeTimeLineStrips(1, recs.data(), 8, 0x1F, TimeLineView{21600, 22176, 2}, 2013, 2, 4);
    ASSERT_EQ(zoomed.size(), 1u);
    EXPECT_EQ(zoomed[0].rect, CRect(113, 76, 402, 84));
    // Model type 6: channel byte and kind index; channels over 15 and kinds over 3 draw nothing.
    const BYTE six[36] = {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0,
                          0, 0, 0, 0, 0, 0, 2, 4, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0};
    std::vector<BYTE> sixRecs(six, six + 36);
    for (int i = 0; i < 3; ++i) {
        bo::WriteBE32(sixRecs.data() + i * 12 + 4, static_cast<DWORD>(d + 3600));
        bo::WriteBE32(sixRecs.data() + i * 12 + 8, static_cast<DWORD>(d + 7200));
    }
    const auto s6 = ComputeTimeLineStrips(6, sixRecs.data(), 3, 0xFFFF, TimeLineView{}, 2013, 2, 4);
    ASSERT_EQ(s6.size(), 1u);
    EXPECT_EQ(s6[0].kind, 3);
    EXPECT_TRUE(ComputeTimeLineStrips(1, nullptr, 5, 0xFF, TimeLineView{}, 2013, 2, 4).empty());
}
