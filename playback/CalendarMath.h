// Calendar arithmetic the calendar pages and the date-time pages share: the Gregorian leap rule, month
// lengths, the weekday a month begins on, the 2000-2037 year list, and wall-clock seconds of calendar
// fields (the fields read as UTC, so no daylight-saving hour is lost or doubled).
#pragma once

#include "platform/base/CString.h"

inline constexpr int kCalendarFirstYear = 2000, kCalendarLastYear = 2037;
inline constexpr int kCalendarYears = kCalendarLastYear - kCalendarFirstYear + 1;  // list index = year - 2000

bool IsLeapYear(int year);
// monthIndex 0-11; an index outside gives 0 days.
void GetDaysInMonth(int year, int monthIndex, int* days);
// Weekday of the month's first day (0 Sunday) and its length.
void GetMonthLayout(int year, int monthIndex, int* firstWeekday, int* days);
// The year list's entry i: "2000" ... "2037" (empty outside).
CString CalendarYearText(int index);

// Calendar fields as the pages keep them: month index 0-11, day index 0-30.
struct CalendarFields {
    int year = 2000, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// Seconds since 1970-01-01 00:00:00 of the fields read as UTC; a day past the month's end counts on
// into the next month.
long long CalendarSeconds(const CalendarFields& f);
// The fields of a count of seconds since 1970 (negative counts as 0).
CalendarFields CalendarFieldsOf(long long seconds);
