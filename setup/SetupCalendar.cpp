/*
 * Converts weekday rules to days of a month and back, and wall-clock fields to seconds and back,
 * in integer arithmetic with no stored state. The weekday functions build on SetupMonthLength and
 * SetupFirstWeekday. The seconds conversions use a day count of their own, with the full Gregorian
 * leap rule.
 */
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
    // Counts days so that the remainder by 7 is the weekday, 0 for Sunday: 1 January 2024 gives
    // 738886, remainder 1, a Monday.
    long d = 365 * y + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 - 364;
    for (int m = 0; m < month; ++m) d += SetupMonthLength(year, m);
    return static_cast<int>(((d % 7) + 7) % 7);
}

int SetupDayOfNthWeekday(int year, int month, int week, int weekday) {
    if (month < 0 || month > 11 || weekday < 0 || weekday > 6 || week < 0 || week > 3) return 0;
    const int w1 = SetupFirstWeekday(year, month), len = SetupMonthLength(year, month);
    // March 2024 starts on a Friday (5), so its first Sunday is 1 + (0 - 5 + 7) % 7 = 3.
    const int first = 1 + (weekday - w1 + 7) % 7;
    if (week < 3) return first + 7 * week;
    int day = first;
    while (day + 7 <= len) day += 7;
    return day;
}

int SetupRuleToDay(int year, int month, int week, int weekday) {
    if (month < 0 || month > 11 || week < 0 || week > 4 || weekday < 0 || weekday > 6) return 0;
    const int first = SetupFirstWeekday(year, month);
    const int g = ((weekday - first) % 7 + 7) % 7;
    if (week != 4) return 7 * week + g + 1;
    const int len = SetupMonthLength(year, month);
    const int last = (first + len - 1) % 7;
    return len - ((last - weekday) % 7 + 7) % 7;
}

bool SetupDayToRule(int year, int month, int dayIndex, int* week, int* weekday) {
    const int len = SetupMonthLength(year, month);
    if (len == 0 || dayIndex < 0 || dayIndex >= len) return false;
    int w = dayIndex / 7;
    if (w > 4) w = 4;
    // A fourth weekday with no fifth after it counts as the last: index 21 gives week 4 in a
    // 28-day month but 3 in a 30-day one.
    if (w == 3 && dayIndex + 7 >= len) w = 4;
    if (week) *week = w;
    if (weekday) *weekday = (SetupFirstWeekday(year, month) + dayIndex) % 7;
    return true;
}

namespace {
// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t SetupDaysFromCivil(std::int64_t y, int m, int d) {
    // Years run from March here, so the leap day falls at the end of a year and cannot shift the
    // months before it.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
}  // namespace

std::int64_t SetupWallSeconds(int year, int month, int day, int hour, int minute, int second) {
    return SetupDaysFromCivil(year, month + 1, day) * 86400 + hour * 3600 + minute * 60 + second;
}

SetupWallFields SetupWallFieldsOf(std::int64_t t) {
    // Rounds down for negative times too: -1 becomes day -1 with 86399 seconds left, which is
    // 23:59:59 on 31 December 1969.
    std::int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    std::int64_t rem = t - days * 86400;
    SetupWallFields f;
    f.hour = static_cast<int>(rem / 3600);
    f.minute = static_cast<int>(rem / 60 % 60);
    f.second = static_cast<int>(rem % 60);
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    f.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    f.month = m - 1;
    f.year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    return f;
}

std::int64_t SetupClampDvrTime(std::uint32_t v, long lowerBound) {
    // The signed test has to come first: 0xFFFFFFFF reads as -1 and is raised to a bound of 3600
    // instead of being lowered to the latest time.
    if (static_cast<std::int32_t>(v) < lowerBound) return lowerBound;
    if (v > kSetupLatestDvrTime) return kSetupLatestDvrTime;
    return v;
}
