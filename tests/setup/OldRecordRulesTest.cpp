// The older Record page's pure rules (frame budget, rate rule, refills, schedule's Select All) and the
// calendar the daylight-saving pages share.
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "setup/SetupCalendar.h"
#include "setup/old/OldRecordRules.h"
#include "setup/old/RemoteSetupDST.h"

namespace {

TEST(OldRecordRules, BudgetByResolutionAndStandard) {
    const struct {
        int r;
        bool pal;
        int per, total;
    } cases[] = {{0, false, 30, 120}, {1, false, 30, 60}, {0, true, 25, 100},
                 {1, true, 25, 50},   {-1, false, 0, 0},  {2, true, 0, 0}};
    for (const auto& c : cases) {
        const OldFrameBudget b = OldRecordFrameBudget(c.r, c.pal);
        EXPECT_EQ(b.perCamera, c.per) << c.r << c.pal;
        EXPECT_EQ(b.total, c.total) << c.r << c.pal;
    }
}

TEST(OldRecordRules, RateRuleKeepsInsideTheBudgetAndNeverBelowZero) {
    const OldFrameBudget ntsc360 = OldRecordFrameBudget(0, false);
    auto others = [](int each) {
        std::array<int, 16> r{};
        r.fill(each);
        return r;
    };
    const struct {
        int each, typed, want;
    } cases[] = {
        {6, 30, 30},   // 15 x 6 + 30 = 120: fits
        {6, 31, 30},   // over the camera limit: what is left (30), capped at 30
        {7, 50, 15},   // 120 - 105
        {7, 10, 10},   // fits
        {9, 5, 0},     // the others hold 135, past the total: 0, not a wrapped byte
        {0, 400, 30},  // a rate past a byte is capped first
    };
    for (const auto& c : cases) {
        const auto r = others(c.each);
        EXPECT_EQ(OldRateRule(r, 0, c.typed, ntsc360), c.want) << c.each << " " << c.typed;
    }
    // No resolution chosen: no budget at all.
    EXPECT_EQ(OldRateRule(others(1), 3, 5, OldRecordFrameBudget(-1, false)), 0);
}

TEST(OldRecordRules, RateTextReadsDigitsOnly) {
    const struct {
        const char* text;
        int want;
    } cases[] = {{"25", 25},
                 {"", 0},
                 {"7x", 0},
                 {"-3", 0},
                 {"2147483647", 2147483647},
                 {"2147483648", 0},
                 {"99999999999999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(OldRateFromText(c.text), c.want) << c.text;
}

TEST(OldRecordRules, RefillsSpendExactlyTheBudget) {
    for (int kind : {1, 3, 0})
        for (bool pal : {false, true})
            for (int r : {0, 1}) {
                const OldRefill f = OldResolutionRefill(kind, pal, r);
                const int cams = kind == 1 ? 16 : kind == 3 ? 8 : 4;
                const OldFrameBudget b = OldRecordFrameBudget(r, pal);
                int sum = 0;
                for (int c = 0; c < 16; ++c) {
                    if (c < cams) {
                        EXPECT_LE(f.eventRates[c], b.perCamera);
                        sum += f.eventRates[c];
                    } else {
                        EXPECT_EQ(f.eventRates[c], 0);
                    }
                }
                EXPECT_EQ(sum, b.total) << kind << pal << r;
                EXPECT_EQ(f.allBlocks, kind != 1 && kind != 3);
                EXPECT_EQ(f.plainRate, 1);
            }
    // 16 cameras PAL at 720: 4, 4, then 3.
    const OldRefill f = OldResolutionRefill(1, true, 1);
    EXPECT_EQ(f.eventRates[0], 4);
    EXPECT_EQ(f.eventRates[1], 4);
    EXPECT_EQ(f.eventRates[2], 3);
    EXPECT_EQ(f.eventRates[15], 3);
    // Short form PAL at 720: 12 for cameras 1 and 3, 13 for 2 and 4.
    const OldRefill s = OldResolutionRefill(0, true, 1);
    EXPECT_EQ(s.eventRates[0], 12);
    EXPECT_EQ(s.eventRates[1], 13);
    EXPECT_EQ(s.eventRates[2], 12);
    EXPECT_EQ(s.eventRates[3], 13);
}

TEST(OldRecordRules, ScheduleSelectAllAndClearAllGoByTheTicks) {
    std::array<std::uint32_t, 7> m{};
    m.fill(0xFFFFFF);
    m[3] = 0xFF000000u | 0xFFFFFE;  // one hour clear, bits past 23 set
    EXPECT_FALSE(OldScheduleAllTicked(m));
    OldScheduleToggleAll(m);
    for (std::uint32_t v : m) EXPECT_EQ(v, 0xFFFFFFu);
    EXPECT_TRUE(OldScheduleAllTicked(m));
    OldScheduleToggleAll(m);
    for (std::uint32_t v : m) EXPECT_EQ(v, 0u);
}

TEST(SetupCalendar, YearsMonthsAndWeekdays) {
    EXPECT_EQ(SetupExpandYear(69), 2069);
    EXPECT_EQ(SetupExpandYear(70), 1970);
    EXPECT_EQ(SetupExpandYear(0), 2000);
    EXPECT_TRUE(SetupIsLeapYear(2000));
    EXPECT_TRUE(SetupIsLeapYear(2068));
    EXPECT_FALSE(SetupIsLeapYear(2069));
    EXPECT_EQ(SetupMonthLength(2024, 1), 29);
    EXPECT_EQ(SetupMonthLength(2026, 1), 28);
    EXPECT_EQ(SetupMonthLength(2026, 12), 0);
    // 1 January 2026 was a Thursday; 1 March 2024 a Friday; 1 January 1970 a Thursday.
    EXPECT_EQ(SetupFirstWeekday(2026, 0), 4);
    EXPECT_EQ(SetupFirstWeekday(2024, 2), 5);
    EXPECT_EQ(SetupFirstWeekday(1970, 0), 4);
    const struct {
        int year, month, week, weekday, want;
    } cases[] = {
        {2026, 0, 3, 6, 31},  // LAST Saturday, and the 31st is one
        {2026, 2, 1, 0, 8},   // 2ND Sunday of March 2026
        {2026, 9, 3, 0, 25},  // LAST Sunday of October 2026
        {2024, 1, 3, 4, 29},  // LAST Thursday of a leap February
        {2026, 0, 0, 4, 1},   // 1ST Thursday is the first
        {2026, 0, 4, 1, 0},   // no fifth rule
        {2026, 12, 0, 1, 0},  // no thirteenth month
        {2026, 0, 0, 7, 0},   // no eighth weekday
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupDayOfNthWeekday(c.year, c.month, c.week, c.weekday), c.want)
            << c.year << "-" << c.month << " " << c.week << " " << c.weekday;
}

TEST(SetupCalendar, MondayFirstListsGiveTheirOwnWeekday) {
    // "2ND Monday" (list index 0) is a Monday between the 8th and the 14th, in every month of 2026.
    for (int m = 0; m < 12; ++m) {
        const int day = OldDstDayOfRule(26, m, 1, 0);
        EXPECT_GE(day, 8);
        EXPECT_LE(day, 14);
        EXPECT_EQ((SetupFirstWeekday(2026, m) + day - 1) % 7, 1) << m;
    }
    // Sunday is the list's last entry.
    EXPECT_EQ(OldDstDayOfRule(26, 2, 1, 6), 8);
    EXPECT_EQ(OldDstDayOfRule(26, 2, 1, 7), 0);
    EXPECT_EQ(SetupWeekdayOfMondayIndex(-1), -1);
}

TEST(OldDstRules, PrevAndTheRepeatedHour) {
    const std::time_t s = OldDstMoment(26, 2, 8, 2, 0), e = OldDstMoment(26, 9, 25, 3, 0);
    EXPECT_TRUE(OldDstRuleAccepted(s, e, 3600));
    EXPECT_FALSE(OldDstRuleAccepted(s, s, 3600));
    EXPECT_FALSE(OldDstRuleAccepted(s, s + 3600, 3600));
    EXPECT_TRUE(OldDstRuleAccepted(s, s + 3601, 3600));
    // At both bounds of the repeated hour, and just outside.
    EXPECT_TRUE(OldDstInRepeatedHour(e, e, 3600));
    EXPECT_TRUE(OldDstInRepeatedHour(e - 3600, e, 3600));
    EXPECT_FALSE(OldDstInRepeatedHour(e - 3601, e, 3600));
    EXPECT_FALSE(OldDstInRepeatedHour(e + 1, e, 3600));
    // The year byte 69 is 2069, not 1969 or 2000 + 169.
    std::tm t{};
    const std::time_t y69 = OldDstMoment(69, 0, 1, 0, 0);
    localtime_r(&y69, &t);
    EXPECT_EQ(t.tm_year + 1900, 2069);
}

}  // namespace
