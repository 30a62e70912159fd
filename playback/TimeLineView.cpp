/*
 * Converts between seconds of a day and pixels on a bar, moves and scales the shown part of the
 * day, and turns recording records into rectangles in channel rows. Everything works on the
 * TimeLineView passed in and nothing is kept between calls; the zooms return a new view, while the
 * pan changes its argument. Records are decoded into spans first, and the spans are then clipped
 * to the day and the view and scaled by its whole seconds per pixel.
 */
#include "playback/TimeLineView.h"

#include <algorithm>

#include "platform/base/ByteOrder.h"
#include "platform/base/CString.h"
#include "playback/CalendarMath.h"

namespace {

// At the default 300 seconds per pixel, 288 pixels are exactly the 86400 seconds of a day.
constexpr int kTimeLineBarWidth = 288;

// A view `width` seconds wide at `spp` seconds per pixel, reaching from `start` (rightwards) or to
// `end` (leftwards), kept inside the day.
TimeLineView TimeLineFixedView(int start, int end, bool rightwards, int width, int spp) {
    TimeLineView v;
    v.secondsPerPixel = spp;
    if (rightwards) {
        v.start = start, v.end = start + width;
        // The view slides back instead of shrinking: start 86300 with width 288 would end at
        // 86588, so it becomes 86112 to 86400.
        if (v.end > kTimeLineDay) v.start = kTimeLineDay - width, v.end = kTimeLineDay;
    } else {
        v.start = end - width, v.end = end;
        if (v.start < 0) v.start = 0, v.end = width;
    }
    return v;
}

}  // namespace

int TimeLineX(const TimeLineView& v, int seconds) {
    // The max keeps a view with 0 seconds per pixel from dividing by zero.
    return kTimeLineLeft + (seconds - v.start) / std::max(v.secondsPerPixel, 1);
}

int TimeLinePick(const TimeLineView& v, int x) {
    // The last pixel, 401, lies 288 pixels from the left edge, so in the whole-day view it picks
    // 288 * 300 = 86400, the day's very end.
    const int cx = std::clamp(x, kTimeLineLeft, kTimeLineRight - 1);
    return std::clamp(v.start + (cx - kTimeLineLeft) * v.secondsPerPixel, 0, kTimeLineDay);
}

int TimeLineArrow(const TimeLineView& v, int selected, bool right) {
    return std::clamp(selected + (right ? v.secondsPerPixel : -v.secondsPerPixel), 0, kTimeLineDay);
}

TimeLineView TimeLineZoomIn(const TimeLineView& v, int x0, int x1) {
    if (x0 == x1 || v.end - v.start <= kTimeLineBarWidth) return v;
    const int a = std::clamp(std::min(x0, x1), kTimeLineLeft, kTimeLineRight - 1);
    const int b = std::clamp(std::max(x0, x1), kTimeLineLeft, kTimeLineRight - 1);
    // Both edges are measured in the old view's scale. In the whole-day view a drag from 200 to
    // 201 gives 26100 to 26400.
    const int start = v.start + (a - kTimeLineLeft) * v.secondsPerPixel;
    const int end = v.start + (b - kTimeLineLeft) * v.secondsPerPixel;
    const int span = end - start;
    const bool rightwards = x0 < x1;
    if (span >= 576) return {start, end, span / kTimeLineBarWidth};
    // Short drags snap to 2 or 1 seconds per pixel, keeping the edge where the drag began. The 300
    // seconds above become 26100 to 26388 when dragged rightwards, and 26112 to 26400 when dragged
    // leftwards.
    if (span >= 432) return TimeLineFixedView(start, end, rightwards, 576, 2);
    return TimeLineFixedView(start, end, rightwards, 288, 1);
}

TimeLineView TimeLineZoomOut(const TimeLineView& v) {
    if (v.start == 0 && v.end == kTimeLineDay) return v;
    // Half the width is added on both sides, so the width doubles around the same middle: 30000 to
    // 40000 becomes 25000 to 45000.
    const int half = (v.end - v.start) / 2;
    int start = v.start - half, end = v.end + half;
    if (start < 0) {
        // What sticks out before midnight is added at the other end: 1000 to 11000 grows to -4000
        // to 16000 and ends as 0 to 20000.
        end = std::min(end - start, kTimeLineDay);
        start = 0;
    }
    if (end > kTimeLineDay) {
        start = std::max(start + kTimeLineDay - end, 0);
        end = kTimeLineDay;
    }
    const int span = end - start;
    if (span >= 576) return {start, end, span / kTimeLineBarWidth};
    return {v.start, v.start + kTimeLineBarWidth, 1};
}

bool TimeLinePan(TimeLineView& v, int delta) {
    // One step is one pixel's worth of seconds; both ends move together, so the width and the
    // scale stay as they are.
    const int step = v.secondsPerPixel, span = v.end - v.start;
    if (delta > 0) {
        if (v.end + step > kTimeLineDay) {
            v.start = kTimeLineDay - span, v.end = kTimeLineDay;
            return false;
        }
        v.start += step, v.end += step;
        return true;
    }
    if (v.start - step < 0) {
        v.start = 0, v.end = span;
        return false;
    }
    v.start -= step, v.end -= step;
    return true;
}

CString TimeLineHourLabel(int seconds) {
    // The parts are not padded with zeros: 3661 gives 1:1:1 and 21600 gives 6.
    const int h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    CString t;
    if (m == 0 && s == 0)
        t.Format("%d", h);
    else if (s == 0)
        t.Format("%d:%d", h, m);
    else
        t.Format("%d:%d:%d", h, m, s);
    return t;
}

int TimeLineHourLabelTime(const TimeLineView& v, int k) {
    // Labels stand 72 pixels apart, a quarter of the bar; label 1 of the whole-day view is 72 *
    // 300 = 21600, six o'clock.
    return v.start + 72 * k * v.secondsPerPixel;
}

int TimeLineKindIndex(int modelType, BYTE kindBits, DWORD mask, int channel) {
    switch (modelType) {
        case 5:
        case 7:
            return (kindBits & 2) ? 1 : (kindBits & 1) ? 0 : -1;
        case 2:
        case 3: {
            int k = -1;
            for (int b = 0; b < 6 && k < 0; ++b)
                if (kindBits & (1 << b)) k = b;
            // The low half of the mask names channels and the high half holds a flag for each, so
            // channel 2 is looked up at bit 18.
            if (modelType == 3 && (k == 1 || k == 2) && channel >= 0 && channel < 16 &&
                (mask & (1u << (16 + channel))))
                k = 0;
            return k;
        }
        default: {
            // Searching downwards lets the highest bit win: kind bits 5 give 2 here, but 0 for
            // model type 2.
            for (int b = 5; b >= 0; --b)
                if (kindBits & (1 << b)) return b;
            return -1;
        }
    }
}

std::vector<TimeLineStrip> ComputeTimeLineSpanStrips(const std::vector<TimeLineSpan>& spans,
                                                     const TimeLineView& v, int year, int month, int day) {
    std::vector<TimeLineStrip> out;
    const long long dayStart = CalendarSeconds({year, month, day, 0, 0, 0});
    const long long dayLast = dayStart + kTimeLineDay - 1;
    // The right edge of each channel's latest strip. Strips start at 113 or later, so the initial
    // 0 can't cause a join.
    int lastEdge[16] = {};
    for (const TimeLineSpan& sp : spans) {
        const int c = sp.channel;
        if (c < 0 || c >= 16) continue;
        const long long start = std::max<long long>(sp.start, 0);
        // The test for 0 comes before the clamp, so a negative end is not mistaken for a recording
        // still running. An open end reaches only to the last second of the shown day.
        const long long end = sp.end == 0 ? dayLast : std::max<long long>(sp.end, 0);
        if (end < start) continue;
        const long long t1s = std::max(start, dayStart), t2s = std::min(end, dayLast);
        if (t2s < t1s) continue;
        const int t1 = static_cast<int>(t1s - dayStart), t2 = static_cast<int>(t2s - dayStart);
        if (t2 < v.start || t1 > v.end) continue;
        int x1 = t1 < v.start ? kTimeLineLeft : std::max(TimeLineX(v, t1), kTimeLineLeft);
        int x2 = t2 > v.end ? kTimeLineRight : std::min(TimeLineX(v, t2), kTimeLineRight);
        if (x1 == x2) x2 = x1 + 1;
        // At 300 seconds per pixel a strip ending at 32399 has its edge at 220 and one starting at
        // 32400 begins at 221; moving it to 220 closes the gap. Only the channel's preceding span
        // is compared, so joining depends on the order of the spans.
        if (lastEdge[c] + 1 == x1) --x1;  // adjacent intervals join without a gap
        lastEdge[c] = x2;
        out.push_back({c, sp.kind, CRect(x1, 76 + 18 * c, x2, 84 + 18 * c)});
    }
    return out;
}

std::vector<TimeLineStrip> ComputeTimeLineStrips(int modelType, const BYTE* records, int count,
                                                 DWORD channelMask, const TimeLineView& v, int year,
                                                 int month, int day) {
    if (!records || count <= 0) return {};
    const bool six = modelType == 6;
    const int size = six ? 12 : 24;
    std::vector<TimeLineSpan> spans;
    for (int i = 0; i < count; ++i) {
        const BYTE* r = records + static_cast<std::size_t>(i) * size;
        // Times are big-endian and sit at bytes 4 and 8 of a 12-byte record, or at 16 and 20 of a
        // 24-byte one; records must hold count times that size.
        const auto rawStart = static_cast<std::int32_t>(bo::ReadBE32(r + (six ? 4 : 16)));
        const auto rawEnd = static_cast<std::int32_t>(bo::ReadBE32(r + (six ? 8 : 20)));
        if (six) {
            const int c = r[0], k = r[1];
            // Here byte 1 is already a kind index, not a set of bits, so it skips
            // TimeLineKindIndex.
            if (c < 16 && k <= 3 && (channelMask & (1u << c))) spans.push_back({c, k, rawStart, rawEnd});
            continue;
        }
        const DWORD mask = bo::ReadBE32(r);
        // One record can cover several channels and yields a span for each that is also in
        // channelMask.
        for (int c = 0; c < 16; ++c) {
            if (!(mask & channelMask & (1u << c))) continue;
            const int k = TimeLineKindIndex(modelType, r[4], mask, c);
            if (k >= 0) spans.push_back({c, k, rawStart, rawEnd});
        }
    }
    return ComputeTimeLineSpanStrips(spans, v, year, month, day);
}
