// The start and end of a search range as the date-time pages edit them: three date parts in the order
// of the date-format setting, a time per side, the popup lists of each part, and the rule that a pick
// is kept only while the start lies strictly before the end.
#pragma once

#include "platform/base/CString.h"
#include "playback/CalendarMath.h"

enum class DatePart : int { Year, Month, Day };

// The part shown at position 0-2 for date format 0 (y-m-d), 1 (m-d-y) or 2 (d-m-y).
DatePart DatePartAt(int dateFormat, int position);

// The list a part's popup offers for one side: years 2000-2037 ("%04d", 210 wide in four columns),
// months "%02d" (50 wide, one column), the side's month's days "%02d" (180 wide, four columns).
struct DatePartList {
    int count = 0;
    int width = 0;
    bool fourColumns = false;
};
DatePartList DatePartListOf(const CalendarFields& side, DatePart part);
CString DatePartEntry(DatePart part, int index);

class CDateRangeForm {
public:
    CalendarFields start, end;

    // Today 00:00:00 to 2037-12-31 23:59:59.
    static CDateRangeForm FromToday(const CalendarFields& today);

    bool InOrder() const { return CalendarSeconds(start) < CalendarSeconds(end); }
    // A list pick of a date part. The side's day is clamped to its month; the pick is kept only when
    // the range holds before and after the clamp, else the side stays as it was. False when not kept.
    bool PickDatePart(bool endSide, DatePart part, int index);
    bool PickTime(bool endSide, int hour, int minute, int second);
    // The one-moment form (no end): the start part is taken as picked and its day clamped to the month.
    bool SetStartPart(DatePart part, int index);
    bool SetStartTime(int hour, int minute, int second);

    // "%04d." of the year, "%02d." of month and day (as shown).
    CString PartLabel(bool endSide, DatePart part) const;
    // "%02d : %02d : %02d".
    CString TimeLabel(bool endSide) const;
    // Seconds of each side as the requests carry them (the fields as UTC).
    unsigned StartSeconds() const { return static_cast<unsigned>(CalendarSeconds(start)); }
    unsigned EndSeconds() const { return static_cast<unsigned>(CalendarSeconds(end)); }
};
