// The schedule-change blocks unpacked in their three layouts, from bytes written by hand: bit k of a
// 21-byte block is bit k % 8 of byte k / 8; day by day it is hour k % 24 of day k / 24, hour by hour
// day k % 7 of hour k / 7; the profile schedule's byte n holds hours 2(n % 12) and 2(n % 12) + 1 of
// day n / 12 in its low and high nibbles. Tables are indexed 24 x day + hour.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "logs/ScheduleChange.h"

namespace {

std::vector<std::pair<int, int>> ScheduleChangeTestOn(const ScheduleChangeTable& t) {
    std::vector<std::pair<int, int>> on;  // (day, hour) of each non-zero cell, with value in a second pass
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h)
            if (t[static_cast<std::size_t>(24 * d + h)]) on.emplace_back(d, h);
    return on;
}

}  // namespace

TEST(ScheduleChange, BlocksInTheirLayouts) {
    struct Case {
        ScheduleLayout layout;
        std::vector<std::pair<int, BYTE>> bytes;
        std::vector<std::pair<int, int>> on;
    };
    const std::vector<Case> cases = {
        {ScheduleLayout::HourBits, {{0, 0x01}}, {{0, 0}}},
        {ScheduleLayout::HourBits, {{0, 0x80}}, {{0, 1}}},  // bit 7: day 0 of hour 1
        {ScheduleLayout::HourBits, {{20, 0x80}}, {{6, 23}}},
        {ScheduleLayout::DayBits, {{0, 0x01}}, {{0, 0}}},
        {ScheduleLayout::DayBits, {{0, 0x80}}, {{0, 7}}},
        {ScheduleLayout::DayBits, {{3, 0x01}}, {{1, 0}}},  // bit 24: Monday 0:00
        {ScheduleLayout::DayBits, {{20, 0x80}}, {{6, 23}}},
    };
    for (const Case& c : cases) {
        BYTE block[84] = {};
        for (const auto& [i, v] : c.bytes) block[i] = v;
        EXPECT_EQ(ScheduleChangeTestOn(UnpackScheduleBlock(c.layout, block)), c.on);
    }
    BYTE nibbles[84] = {};
    nibbles[0] = 0x35;
    nibbles[13] = 0xC0;  // day 1, hours 2 and 3
    const ScheduleChangeTable t = UnpackScheduleBlock(ScheduleLayout::Nibbles, nibbles);
    EXPECT_EQ(t[0], 5);
    EXPECT_EQ(t[1], 3);
    EXPECT_EQ(t[24 + 2], 0);
    EXPECT_EQ(t[24 + 3], 12);
}

TEST(ScheduleChange, RecordBlocksAndGridModeByFamily) {
    RemoteLogRecord r;
    r.Data()[88] = 0x80;   // before, 21-byte form
    r.Data()[120] = 0x01;  // after
    r.Data()[40] = 0x0C;   // before, profile form
    r.Data()[124] = 0x35;  // after
    struct Case {
        int modelType;
        bool profile;
        int hello14;
        std::pair<int, int> before, after;
        int mode, limit;
        const char* cls;
    };
    const std::vector<Case> cases = {
        {3, false, 1, {0, 1}, {0, 0}, 1, 1, "CRemoteLogScheduleDlg_P6000"},
        {2, false, 1, {0, 1}, {0, 0}, 0, 1, "CRemoteLogScheduleDlg_P7000"},
        {5, false, 1, {0, 7}, {0, 0}, 0, 1, "CRemoteLogScheduleDlg_S7000"},
        {10, false, 1, {0, 7}, {0, 0}, 0, 1, "CRemoteLogScheduleDlg_K7000"},
        {1, true, 0, {0, 0}, {0, 0}, 1, 8, "CRemoteLogScheduleDlg_K7000"},
        // The profile flag means nothing off the K7000 family.
        {7, true, 0, {0, 7}, {0, 0}, 0, 1, "CRemoteLogScheduleDlg_S7000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelType);
        ASSERT_NE(ScheduleChangeRowOf(c.modelType), nullptr);
        EXPECT_STREQ(ScheduleChangeRowOf(c.modelType)->className, c.cls);
        const ScheduleChangeView v = ScheduleChangeOf(c.modelType, r, c.profile, c.hello14);
        EXPECT_EQ(v.gridMode, c.mode);
        EXPECT_EQ(v.limit, c.limit);
        ASSERT_FALSE(ScheduleChangeTestOn(v.before).empty());
        EXPECT_EQ(ScheduleChangeTestOn(v.before)[0], c.before);
        EXPECT_EQ(ScheduleChangeTestOn(v.after)[0], c.after);
    }
    const ScheduleChangeView k = ScheduleChangeOf(1, r, true, 0);
    EXPECT_EQ(k.before[0], 12);
    EXPECT_EQ(k.after[0], 5);
    EXPECT_EQ(k.after[1], 3);
    EXPECT_EQ(ScheduleChangeRowOf(6), nullptr);
}
