/*
 * Holds the rules for editing a date range or a single moment: which values a part can take, how
 * they are written and which changes are accepted. The Pick methods serve a range and try each
 * change on a copy, so a refused one leaves the form untouched. The Set methods change the start
 * directly and do not compare it with the end.
 */
#include "playback/DateRangeForm.h"

DatePart DatePartAt(int dateFormat, int position) {
    static constexpr DatePart kDateRangeFormOrder[3][3] = {
        {DatePart::Year, DatePart::Month, DatePart::Day},
        {DatePart::Month, DatePart::Day, DatePart::Year},
        {DatePart::Day, DatePart::Month, DatePart::Year},
    };
    // An unknown format falls back to year, month, day, and an unknown position to the first part.
    const int f = dateFormat >= 0 && dateFormat <= 2 ? dateFormat : 0;
    const int p = position >= 0 && position <= 2 ? position : 0;
    return kDateRangeFormOrder[f][p];
}

DatePartList DatePartListOf(const CalendarFields& side, DatePart part) {
    switch (part) {
        case DatePart::Year:
            return {kCalendarYears, 210, true};
        case DatePart::Month:
            return {12, 50, false};
        case DatePart::Day: {
            int days = 0;
            // The number of days follows the side's own year and month, so February 2001 offers 28
            // entries.
            GetDaysInMonth(side.year, side.month, &days);
            return {days, 180, true};
        }
    }
    return {};
}

CString DatePartEntry(DatePart part, int index) {
    CString s;
    if (part == DatePart::Year) {
        if (index >= 0 && index < kCalendarYears) s.Format("%04d", kCalendarFirstYear + index);
    } else if (index >= 0 && index < (part == DatePart::Month ? 12 : 31)) {
        s.Format("%02d", index + 1);
    }
    return s;
}

CDateRangeForm CDateRangeForm::FromToday(const CalendarFields& today) {
    CDateRangeForm f;
    f.start = today;
    f.start.hour = f.start.minute = f.start.second = 0;
    // Month 11 and day 30 are indexes, so the end is 31 December 2037, 23:59:59, the last second
    // the year list can reach.
    f.end = CalendarFields{kCalendarLastYear, 11, 30, 23, 59, 59};
    return f;
}

namespace {

void DateRangeFormSet(CalendarFields& side, DatePart part, int index) {
    switch (part) {
        case DatePart::Year:
            side.year = kCalendarFirstYear + index;
            break;
        case DatePart::Month:
            side.month = index;
            break;
        case DatePart::Day:
            side.day = index;
            break;
    }
}

void DateRangeFormClampDay(CalendarFields& side) {
    int days = 0;
    GetDaysInMonth(side.year, side.month, &days);
    // Moving from 31 January to February 2001 leaves day index 30, which is cut to 27, the 28th.
    if (side.day > days - 1) side.day = days - 1;
}

}  // namespace

bool CDateRangeForm::PickDatePart(bool endSide, DatePart part, int index) {
    // The limit comes from the side before the change, so day index 30 is refused while that side
    // is in a 30-day month.
    if (index < 0 || index >= DatePartListOf(endSide ? end : start, part).count) return false;
    CDateRangeForm next = *this;
    CalendarFields& side = endSide ? next.end : next.start;
    DateRangeFormSet(side, part, index);
    // This check sees the day before it is clamped, so an order that is already wrong is refused
    // here.
    if (!next.InOrder()) return false;
    DateRangeFormClampDay(side);
    // The clamp moves the side back in time, which can put an end at or before the start.
    if (!next.InOrder()) return false;
    *this = next;
    return true;
}

bool CDateRangeForm::PickTime(bool endSide, int hour, int minute, int second) {
    // Out-of-range parts are refused as a whole, not clamped.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    CDateRangeForm next = *this;
    CalendarFields& side = endSide ? next.end : next.start;
    side.hour = hour, side.minute = minute, side.second = second;
    if (!next.InOrder()) return false;
    *this = next;
    return true;
}

CString CDateRangeForm::PartLabel(bool endSide, DatePart part) const {
    const CalendarFields& side = endSide ? end : start;
    CString s;
    switch (part) {
        case DatePart::Year:
            s.Format("%04d.", side.year);
            break;
        case DatePart::Month:
            // Indexes count from 0, so 1 is added for display.
            s.Format("%02d.", side.month + 1);
            break;
        case DatePart::Day:
            s.Format("%02d.", side.day + 1);
            break;
    }
    return s;
}

CString CDateRangeForm::TimeLabel(bool endSide) const {
    const CalendarFields& side = endSide ? end : start;
    CString s;
    s.Format("%02d : %02d : %02d", side.hour, side.minute, side.second);
    return s;
}

bool CDateRangeForm::SetStartPart(DatePart part, int index) {
    if (index < 0 || index >= DatePartListOf(start, part).count) return false;
    DateRangeFormSet(start, part, index);
    // A new year or month can be shorter than the old day allows, so the day is cut after the
    // change.
    DateRangeFormClampDay(start);
    return true;
}

bool CDateRangeForm::SetStartTime(int hour, int minute, int second) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    start.hour = hour, start.minute = minute, start.second = second;
    return true;
}
