// Calendar arithmetic against std::chrono's calendar for every month of 1900-2100, a table of known
// months, and the wall-clock seconds of the recorder's range ends.
#include <gtest/gtest.h>

#include <chrono>

#include "playback/CalendarMath.h"

namespace {

// Months and days are zero-based in the calendar functions and one-based in chrono, so chrono gets
// m + 1 and the last day is days - 1: January 1900 is month 0, and its 31st is day 30.
TEST(CalendarMath, EveryMonthOf1900To2100MatchesChrono) {
    using namespace std::chrono;
    for (int y = 1900; y <= 2100; ++y) {
        EXPECT_EQ(IsLeapYear(y), year{y}.is_leap()) << y;
        for (int m = 0; m < 12; ++m) {
            const year_month_day first{year{y}, month{static_cast<unsigned>(m + 1)}, day{1}};
            const year_month_day_last last{year{y}, month_day_last{month{static_cast<unsigned>(m + 1)}}};
            // The outputs start at -1, which no month can give, so a call that left one unset
            // would fail the comparison.
            int wd = -1, days = -1, days2 = -1;
            GetMonthLayout(y, m, &wd, &days);
            GetDaysInMonth(y, m, &days2);
            // Both sides count weekdays from Sunday as 0.
            ASSERT_EQ(wd, static_cast<int>(weekday{sys_days{first}}.c_encoding())) << y << "-" << m + 1;
            ASSERT_EQ(days, static_cast<int>(static_cast<unsigned>(last.day()))) << y << "-" << m + 1;
            ASSERT_EQ(days2, days);
            // The seconds of the first and of the last second of the month.
            const long long s = sys_seconds{sys_days{first}}.time_since_epoch().count();
            ASSERT_EQ(CalendarSeconds({y, m, 0, 0, 0, 0}), s);
            const CalendarFields end{y, m, days - 1, 23, 59, 59};
            const long long e = sys_seconds{sys_days{last}}.time_since_epoch().count() + 86399;
            ASSERT_EQ(CalendarSeconds(end), e);
            // The way back is checked from 1970 on only: earlier seconds are negative, and
            // CalendarFieldsOf does not split those into their own date, as the -5 below shows.
            if (s >= 0) {
                const CalendarFields back = CalendarFieldsOf(e);
                EXPECT_EQ(back.year, y);
                EXPECT_EQ(back.month, m);
                EXPECT_EQ(back.day, days - 1);
                EXPECT_EQ(back.hour * 3600 + back.minute * 60 + back.second, 86399);
            }
        }
    }
}

TEST(CalendarMath, KnownMonthsAndInstants) {
    struct Row {
        int year, month, weekday, days;
    };
    // The month column is zero-based, so {2000, 1, 2, 29} is February 2000 beginning on a Tuesday.
    // February 2000 has 29 days but 2100 and 1900 have 28, which pins the century rule.
    const Row rows[] = {
        {2000, 0, 6, 31}, {2013, 2, 5, 31}, {2024, 1, 4, 29}, {2037, 11, 2, 31},
        {2100, 1, 1, 28}, {2000, 1, 2, 29}, {2001, 1, 4, 28}, {1900, 1, 4, 28},
    };
    for (const Row& r : rows) {
        int wd = -1, days = -1;
        GetMonthLayout(r.year, r.month, &wd, &days);
        EXPECT_EQ(wd, r.weekday) << r.year << "-" << r.month + 1;
        EXPECT_EQ(days, r.days) << r.year << "-" << r.month + 1;
    }
    int days = -1;
    // Month 12 lies past December, and the output is overwritten with 0 rather than left at -1.
    GetDaysInMonth(2024, 12, &days);
    EXPECT_EQ(days, 0);

    EXPECT_EQ(CalendarSeconds({1970, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(CalendarSeconds({2037, 11, 30, 23, 59, 59}), 0x7FE8177F);
    // 29 February of a common year counts on into March.
    EXPECT_EQ(CalendarSeconds({2023, 1, 28, 0, 0, 0}), CalendarSeconds({2023, 2, 0, 0, 0, 0}));
    // A negative time gives the first day of 1970, not 31 December 1969.
    const CalendarFields f = CalendarFieldsOf(-5);
    EXPECT_EQ(f.year, 1970);
    EXPECT_EQ(f.day, 0);

    EXPECT_STREQ(CalendarYearText(0).c_str(), "2000");
    EXPECT_STREQ(CalendarYearText(kCalendarYears - 1).c_str(), "2037");
    EXPECT_TRUE(CalendarYearText(kCalendarYears).IsEmpty());
    EXPECT_TRUE(CalendarYearText(-1).IsEmpty());
}

}  // namespace
