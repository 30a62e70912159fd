// The date-range form: part order by date format, the part lists, the range rule with the day clamp
// (tested again after the clamp), time picks and the labels.
#include <gtest/gtest.h>

#include "playback/DateRangeForm.h"

namespace {

TEST(DateRangeForm, PartOrderAndLists) {
    struct Row {
        int format;
        DatePart parts[3];
    };
    const Row rows[] = {
        {0, {DatePart::Year, DatePart::Month, DatePart::Day}},
        {1, {DatePart::Month, DatePart::Day, DatePart::Year}},
        {2, {DatePart::Day, DatePart::Month, DatePart::Year}},
        {7, {DatePart::Year, DatePart::Month, DatePart::Day}},  // an unknown setting reads as 0
    };
    for (const Row& r : rows)
        for (int p = 0; p < 3; ++p) EXPECT_EQ(DatePartAt(r.format, p), r.parts[p]) << r.format << " " << p;

    const CalendarFields feb2024{2024, 1, 28, 0, 0, 0}, feb2023{2023, 1, 0, 0, 0, 0};
    const DatePartList y = DatePartListOf(feb2024, DatePart::Year);
    const DatePartList m = DatePartListOf(feb2024, DatePart::Month);
    EXPECT_EQ(y.count, 38);
    EXPECT_EQ(y.width, 210);
    EXPECT_TRUE(y.fourColumns);
    EXPECT_EQ(m.count, 12);
    EXPECT_EQ(m.width, 50);
    EXPECT_FALSE(m.fourColumns);
    EXPECT_EQ(DatePartListOf(feb2024, DatePart::Day).count, 29);
    EXPECT_EQ(DatePartListOf(feb2023, DatePart::Day).count, 28);
    EXPECT_EQ(DatePartListOf(feb2023, DatePart::Day).width, 180);
    EXPECT_STREQ(DatePartEntry(DatePart::Year, 24).c_str(), "2024");
    EXPECT_STREQ(DatePartEntry(DatePart::Month, 4).c_str(), "05");
    EXPECT_STREQ(DatePartEntry(DatePart::Day, 30).c_str(), "31");
    EXPECT_TRUE(DatePartEntry(DatePart::Day, 31).IsEmpty());
}

TEST(DateRangeForm, DefaultsAndLabels) {
    const CDateRangeForm f = CDateRangeForm::FromToday({2024, 4, 16, 13, 14, 15});
    EXPECT_STREQ(f.PartLabel(false, DatePart::Month).c_str(), "05.");
    EXPECT_STREQ(f.PartLabel(false, DatePart::Day).c_str(), "17.");
    EXPECT_STREQ(f.PartLabel(false, DatePart::Year).c_str(), "2024.");
    EXPECT_STREQ(f.TimeLabel(false).c_str(), "00 : 00 : 00");
    EXPECT_STREQ(f.TimeLabel(true).c_str(), "23 : 59 : 59");
    EXPECT_EQ(f.EndSeconds(), 0x7FE8177Fu);
    EXPECT_EQ(f.StartSeconds(), 1715904000u);  // 2024-05-17 00:00:00 as UTC
}

TEST(DateRangeForm, PicksKeepTheStartBeforeTheEnd) {
    // A leap day: a common year keeps the pick (1 March still lies before the end), then clamps to 28.
    CDateRangeForm f = CDateRangeForm::FromToday({2024, 1, 28, 0, 0, 0});
    EXPECT_TRUE(f.PickDatePart(false, DatePart::Year, 23));
    EXPECT_EQ(f.start.year, 2023);
    EXPECT_EQ(f.start.day, 27);
    EXPECT_STREQ(f.PartLabel(false, DatePart::Day).c_str(), "28.");

    // An end year before the start year is refused; the end keeps its year.
    f = CDateRangeForm::FromToday({2024, 4, 16, 0, 0, 0});
    EXPECT_FALSE(f.PickDatePart(true, DatePart::Year, 23));
    EXPECT_EQ(f.end.year, 2037);

    // Start equal to the end to the second is refused.
    f.end = {2024, 4, 16, 0, 0, 5};
    EXPECT_FALSE(f.PickTime(false, 0, 0, 5));
    EXPECT_TRUE(f.PickTime(false, 0, 0, 4));
    EXPECT_EQ(f.start.second, 4);

    // The clamp itself would put the end before the start: the whole pick is undone.
    f.start = {2023, 1, 27, 12, 0, 0};
    f.end = {2024, 1, 28, 10, 0, 0};
    EXPECT_FALSE(f.PickDatePart(true, DatePart::Year, 23));  // 2023-02-29 reads as 1 March, 28 Feb 10:00 not
    EXPECT_EQ(f.end.year, 2024);
    EXPECT_EQ(f.end.day, 28);

    // Entries outside a part's list and times outside a day are refused.
    f = CDateRangeForm::FromToday({2024, 1, 0, 0, 0, 0});
    EXPECT_FALSE(f.PickDatePart(false, DatePart::Day, 29));
    EXPECT_FALSE(f.PickDatePart(false, DatePart::Month, 12));
    EXPECT_FALSE(f.PickDatePart(false, DatePart::Year, -1));
    EXPECT_FALSE(f.PickTime(true, 24, 0, 0));
    EXPECT_TRUE(f.PickDatePart(false, DatePart::Day, 28));
    EXPECT_EQ(f.start.day, 28);
}

}  // namespace
