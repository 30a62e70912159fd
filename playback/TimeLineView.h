// The day time line's view model: which part of the day the 288-pixel bar shows (zoom by a dragged
// rectangle, zoom out, pan by the wheel), the time a click or an arrow key picks, the hour labels, and
// the strip rectangles of the day answer, chosen by the model type's kind rule and joined where they
// meet. Pure: the page paints what these return.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

inline constexpr int kTimeLineLeft = 113, kTimeLineTop = 70, kTimeLineRight = 402, kTimeLineBottom = 359;
inline constexpr int kTimeLineDay = 86400;

struct TimeLineView {
    int start = 0, end = kTimeLineDay, secondsPerPixel = 300;
    bool operator==(const TimeLineView&) const = default;
};

// x of a second of the day (may lie outside the bar).
int TimeLineX(const TimeLineView& v, int seconds);
// The second a click at x picks (x clamped to the bar).
int TimeLinePick(const TimeLineView& v, int x);
// An arrow key's step of the selected time: one pixel's worth, kept within 0 .. 86400.
int TimeLineArrow(const TimeLineView& v, int selected, bool right);
// The view after a drag from x0 to x1 (unchanged for a view 288 s wide or a drag of no width).
TimeLineView TimeLineZoomIn(const TimeLineView& v, int x0, int x1);
TimeLineView TimeLineZoomOut(const TimeLineView& v);
// The wheel: later for delta > 0. False when the view is pinned at an end of the day (no repaint).
bool TimeLinePan(TimeLineView& v, int delta);
// "%d", "%d:%d" or "%d:%d:%d" of a second of the day.
CString TimeLineHourLabel(int seconds);
// Label k (0-3) of the view.
int TimeLineHourLabelTime(const TimeLineView& v, int k);

// The kind index a record draws channel c with, or -1: model types 5/7 bit 1 then bit 0; 2 and 3 the
// lowest of bits 0-5 (3: Alarm or Motion with the channel's second flag, bit 16 + c, draws as 0);
// 1/4/8/10 the highest.
int TimeLineKindIndex(int modelType, BYTE kindBits, DWORD mask, int channel);

struct TimeLineStrip {
    int channel = 0, kind = 0;
    CRect rect;
};
// One span for a channel's row: the record's times as it carries them (signed; a negative time counts
// as 0, end 0 means still recording).
struct TimeLineSpan {
    int channel = 0, kind = 0;
    std::int32_t start = 0, end = 0;
};
// The strips of spans in their order: each clipped to the day and the view, at least a pixel wide,
// joined to its channel's previous strip where they meet. Channels outside 0-15 draw nothing.
std::vector<TimeLineStrip> ComputeTimeLineSpanStrips(const std::vector<TimeLineSpan>& spans,
                                                     const TimeLineView& v, int year, int month, int day);
// The strips of `count` day records (24 bytes each, 12 for model type 6) for the day (month 0-11, day
// 0-30) on the channels of `channelMask`, in record order. A record is clipped to the day; one that
// ends before it starts, lies wholly outside the day or the view, or names a channel or kind outside
// the table draws nothing; end 0 means still recording.
std::vector<TimeLineStrip> ComputeTimeLineStrips(int modelType, const BYTE* records, int count,
                                                 DWORD channelMask, const TimeLineView& v, int year,
                                                 int month, int day);
