// The calendar the daylight-saving and time pages share: two-digit years, leap years, month lengths and
// the day of the n-th weekday of a month. Months count from 0 (January), weekdays from 0 (Sunday).
#pragma once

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
