// The calendar the daylight-saving and time pages share: two-digit years, leap years, month lengths and
// the day of the n-th weekday of a month. Months count from 0 (January), weekdays from 0 (Sunday).
#pragma once

#include <cstdint>

// 1900 + yy for yy >= 70, else 2000 + yy.
constexpr int SetupExpandYear(int yy) {
    return yy >= 70 ? 1900 + yy : 2000 + yy;
}
// Every fourth year, which is the Gregorian rule for the years two digits can name (1970..2069).
constexpr bool SetupIsLeapYear(int year) {
    return year % 4 == 0;
}
// 1..31; 0 for a month outside 0..11.
int SetupMonthLength(int year, int month);
// Weekday (0 Sunday) of the first day of the month.
int SetupFirstWeekday(int year, int month);
// The day (1..31) of the (week + 1)-th weekday `weekday` of the month for week 0..2, the last one for
// week 3; 0 for any other week, month or weekday.
int SetupDayOfNthWeekday(int year, int month, int week, int weekday);
// Weekday lists that start on Monday (index 0 Monday .. 6 Sunday), counted from Sunday; -1 outside.
constexpr int SetupWeekdayOfMondayIndex(int index) {
    return index >= 0 && index < 7 ? (index + 1) % 7 : -1;
}

// The newer daylight-saving rule's numbering: weeks 0..3 the 1st..4th, 4 the last; weekdays 0 Sunday.
// The day (1..31) a rule names; 0 when the month, week or weekday is outside its list.
int SetupRuleToDay(int year, int month, int week, int weekday);
// The week (0..4, 4 from day 22 on when no later same weekday follows) and weekday of day index
// `dayIndex` (day - 1); false, with nothing written, when the month or day is outside the month.
bool SetupDayToRule(int year, int month, int dayIndex, int* week, int* weekday);

// Wall-clock seconds as if UTC (1970 = 0) of a calendar moment, month 0..11, day 1..31; and back.
std::int64_t SetupWallSeconds(int year, int month, int day, int hour, int minute, int second);
struct SetupWallFields {
    int year = 1970, month = 0, day = 1, hour = 0, minute = 0, second = 0;
};
SetupWallFields SetupWallFieldsOf(std::int64_t wallSeconds);

// Whether `now` lies in the repeated interval before the end of daylight saving: 0 <= end - now <=
// offset, both bounds inclusive. All in wall-clock seconds.
constexpr bool SetupIsInEndOverlap(std::int64_t now, std::int64_t end, int offsetSeconds) {
    return end - now >= 0 && end - now <= offsetSeconds;
}

// The recorder's clock as WM_DVR_TIME carries it, kept inside what the calendar holds: read as signed,
// below `lowerBound` (the PC's offset from UTC) it is raised to it; read as unsigned, above 1 January 2037
// it is lowered to it.
inline constexpr std::uint32_t kSetupLatestDvrTime = 2114380800u;
std::int64_t SetupClampDvrTime(std::uint32_t v, long lowerBound);
