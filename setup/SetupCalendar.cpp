#include "setup/SetupCalendar.h"

namespace {
constexpr int kSetupMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}

int SetupMonthLength(int year, int month) {
    if (month < 0 || month > 11) return 0;
    return kSetupMonthDays[month] + (month == 1 && SetupIsLeapYear(year) ? 1 : 0);
}

int SetupFirstWeekday(int year, int month) {
    if (month < 0 || month > 11) return 0;
    const long y = year;
    long d = 365 * y + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 - 364;
    for (int m = 0; m < month; ++m) d += SetupMonthLength(year, m);
    return static_cast<int>(((d % 7) + 7) % 7);
}

int SetupDayOfNthWeekday(int year, int month, int week, int weekday) {
    if (month < 0 || month > 11 || weekday < 0 || weekday > 6 || week < 0 || week > 3) return 0;
    const int w1 = SetupFirstWeekday(year, month), len = SetupMonthLength(year, month);
    const int first = 1 + (weekday - w1 + 7) % 7;
    if (week < 3) return first + 7 * week;
    int day = first;
    while (day + 7 <= len) day += 7;
    return day;
}
