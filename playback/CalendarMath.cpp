/*
 * Converts between calendar fields and seconds since 1970 and works out month lengths and
 * weekdays, using integer arithmetic alone. Both conversions count years from 1 March, so that the
 * leap day comes last and needs no special case.
 */
#include "playback/CalendarMath.h"

namespace {

constexpr int kCalendarMathMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days from 1970-01-01 to the first of a month (civil-from-days inverted, any year).
long long CalendarMathDaysBefore(long long y, int m0) {
    // January and February count as months 10 and 11 of the year before. For March 2000, era is 5
    // and yoe and doy are 0, giving 5 * 146097 - 719468 = 11017 days.
    long long mm = m0 + 1;
    if (mm <= 2) --y;
    // Division truncates toward zero, so negative years are shifted to round down.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

void GetDaysInMonth(int year, int monthIndex, int* days) {
    if (!days) return;
    if (monthIndex < 0 || monthIndex > 11) {
        *days = 0;
        return;
    }
    *days = kCalendarMathMonthDays[monthIndex] + (monthIndex == 1 && IsLeapYear(year) ? 1 : 0);
}

void GetMonthLayout(int year, int monthIndex, int* firstWeekday, int* days) {
    // Days from 1 January of year 1 to 1 January of `year`, plus one: its weekday with 0 = Sunday.
    const long long y = year;
    // For 2000 this gives 730120, and 730120 % 7 = 6, a Saturday.
    long long c = (y - 1) / 400 + (y - 1) / 4 + 365 * y - (y - 1) / 100 - 364;
    // February adds just its leap day, because its other 28 days are whole weeks.
    for (int i = 0; i < monthIndex && i < 12; ++i)
        c += i == 1 ? (IsLeapYear(year) ? 1 : 0) : kCalendarMathMonthDays[i];
    if (firstWeekday) *firstWeekday = static_cast<int>(((c % 7) + 7) % 7);
    GetDaysInMonth(year, monthIndex, days);
}

CString CalendarYearText(int index) {
    CString s;
    if (index >= 0 && index < kCalendarYears) s.Format("%d", kCalendarFirstYear + index);
    return s;
}

long long CalendarSeconds(const CalendarFields& f) {
    // The day is already zero-based, so it is added without subtracting 1.
    const long long days = CalendarMathDaysBefore(f.year, f.month) + f.day;
    return days * 86400 + f.hour * 3600LL + f.minute * 60LL + f.second;
}

CalendarFields CalendarFieldsOf(long long seconds) {
    if (seconds < 0) seconds = 0;
    // Day 11016 becomes z = 730484, era 4, yoe 399, doy 365 and mp 11, which is 29 February 2000.
    long long z = seconds / 86400 + 719468;
    const long long era = z / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    CalendarFields f;
    f.year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    f.month = m - 1;
    f.day = d;
    const long long rest = seconds % 86400;
    f.hour = static_cast<int>(rest / 3600);
    f.minute = static_cast<int>(rest / 60 % 60);
    f.second = static_cast<int>(rest % 60);
    return f;
}
