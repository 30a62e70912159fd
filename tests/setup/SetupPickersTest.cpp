// The pickers' geometry and the number picker's rule, as tables; the page pattern's layout and cells.
#include <gtest/gtest.h>

#include "setup/SetupPage.h"
#include "setup/SetupPopupRequests.h"
#include "setup/SetupTestPage.h"

namespace {

// The popup's left edge is 300 + 10 - 70 + 1 = 241, which puts half its width of 140 to each side
// of the pointer, and its top is 200 + 5 + 1 = 206. The 63 is the height of the content; the frame
// adds 5 above and 5 below, hence 73.
TEST(SetupPickerGeometry, PlacementPutsTheTopCentreBelowThePointer) {
    const RECT anchor{300, 200, 400, 219};
    EXPECT_EQ(PopupPlacement(anchor, 10, 5, 140, 63),
              CRect(300 + 10 - 70 + 1, 206, 300 + 10 - 70 + 1 + 140, 206 + 73));
    // Odd widths truncate toward zero.
    EXPECT_EQ(PopupPlacement(anchor, 0, 0, 101, 21).left, 300 - 50 + 1);
    // Nine pieces in reading order with 5-pixel corners, so index 4 is the middle and index 8 the
    // bottom right corner.
    const auto f = PopupFramePieces(140, 63);
    EXPECT_EQ(f[0], CRect(0, 0, 5, 5));
    EXPECT_EQ(f[4], CRect(5, 5, 135, 68));
    EXPECT_EQ(f[8], CRect(135, 68, 140, 73));
}

// Each entry is 21 high, so 31 entries need 651, and the frame's 10 make 661.
TEST(SetupPickerGeometry, ListColumnsGridAndScroll) {
    const SetupListPopupLayout one = ComputeSetupListPopupLayout(31, 160, false);
    EXPECT_EQ(one.height, 651);
    EXPECT_EQ(one.height + 10, 661);
    EXPECT_FALSE(one.scrolls);
    EXPECT_EQ(one.rows[0].label, CRect(40, 9, 140, 23));
    // Row n starts at 5 + 21 * n; the leading 5 is the top of the frame.
    EXPECT_EQ(one.rows[30].mid, CRect(10, 5 + 21 * 30, 149, 26 + 21 * 30));
    const SetupListPopupLayout grid = ComputeSetupListPopupLayout(31, 700, true);
    // The grid has four columns, so 31 entries need 8 rows, the last one not full. Five entries
    // need two rows, or 42.
    EXPECT_EQ(grid.height, 21 * 8);
    const SetupListPopupLayout five = ComputeSetupListPopupLayout(5, 700, true);
    EXPECT_EQ(five.height, 42);
    ASSERT_EQ(five.rows.size(), 5u);
    // Integer division gives (700 - 13) / 4 = 171. Columns are one pixel further apart than that,
    // so the label in column 1 starts at 172 + 13 = 185.
    const int cw = (700 - 13) / 4;
    EXPECT_EQ(five.rows[4].left, CRect(5, 26, 10, 47));  // the second row holds one entry
    EXPECT_EQ(five.rows[1].label.left, (cw + 1) + 13);
    // Past 31 entries the list scrolls; past 100 it is cut.
    const SetupListPopupLayout many = ComputeSetupListPopupLayout(64, 160, false);
    EXPECT_TRUE(many.scrolls);
    EXPECT_EQ(many.visible, 31);
    EXPECT_EQ(ComputeSetupListPopupLayout(250, 160, false).count, 100);
    // The first visible entry can be at most 64 - 31 = 33, so that the last page stays full. A
    // list shorter than the visible 31 has nowhere to scroll and gives 0.
    EXPECT_EQ(ClampListScroll(50, 64, 31), 33);
    EXPECT_EQ(ClampListScroll(-3, 64, 31), 0);
    EXPECT_EQ(ClampListScroll(5, 10, 31), 0);
    EXPECT_EQ(ComputeSetupListPopupLayout(0, 160, false).rows.size(), 0u);
}

// Both modes use a slider 190 wide. The mode with names starts it at 110 instead of 40 to make
// room for them, and each further row lies 21 lower: row 2 has its slider at 10 + 42 = 52.
TEST(SetupPickerGeometry, SliderModes) {
    const SetupSliderPopupLayout v = ComputeSetupSliderPopupLayout(1, 328, false);
    EXPECT_EQ(v.height, 21);
    EXPECT_EQ(v.row[0].slider, CRect(40, 10, 230, 19));
    EXPECT_EQ(v.row[0].value, CRect(278, 9, 315, 23));
    EXPECT_EQ(v.minus, CRect(20, 9, 40, 23));
    EXPECT_EQ(v.plus, CRect(243, 9, 263, 23));
    const SetupSliderPopupLayout t = ComputeSetupSliderPopupLayout(3, 360, true);
    EXPECT_EQ(t.height, 63);
    EXPECT_EQ(t.row[2].slider, CRect(110, 52, 300, 61));
    EXPECT_EQ(t.row[2].name, CRect(18, 51, 62, 65));
    EXPECT_EQ(t.row[1].back.size(), 6u);
    // A value request of more rows still has one slider.
    EXPECT_EQ(ComputeSetupSliderPopupLayout(3, 328, false).rows, 1);
}

// Text that is out of range is not cut to the nearest limit but replaced by the last good value:
// with 1-999 allowed, "1000" gives back 100 and "0" gives back 3.
TEST(SetupNumberRule, TypedTextStaysInRange) {
    struct Case {
        const char* text;
        int last, value;
    } cases[] = {
        {"999", 99, 999}, {"1000", 100, 100}, {"", 7, 7},  {"a", 12, 12},
        {"-5", 3, 3},     {"0", 3, 3},        {"1", 3, 1}, {"99999999999999", 4, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyNumberText(c.text, 1, 999, c.last).value, c.value) << c.text;
    // Reading takes the leading digits and stops at the first other character. Text without
    // leading digits, or with too large a number, reads as 0, which is below the picker's minimum
    // of 1 and so falls back to the last value.
    EXPECT_EQ(ReadNumberText("12x"), 12);
    EXPECT_EQ(ReadNumberText("x12"), 0);
    EXPECT_EQ(ReadNumberText("99999999999"), 0);
}

TEST(SetupPagePattern, LayoutAndConditions) {
    SetupPageContext k;
    k.family = MF_K7000;
    const auto places = ComputeSetupPageLayout(setuptest::kTestRows, k);
    // There is one place for each row, hidden ones included, so the kRow constants index both the
    // rows and the result.
    ASSERT_EQ(places.size(), std::size(setuptest::kTestRows));
    EXPECT_TRUE(places[setuptest::kRowChoice].shown);
    EXPECT_EQ(places[setuptest::kRowChoice].value, CRect(210, 0, 350, 19));
    EXPECT_EQ(places[setuptest::kRowCheck].value, CRect(210, 117, 225, 132));
    EXPECT_FALSE(places[setuptest::kRowV810].shown);
    k.family = MF_TW7000;
    EXPECT_TRUE(ComputeSetupPageLayout(setuptest::kTestRows, k)[setuptest::kRowV810].shown);
    // Version and flag conditions.
    SetupRow r = setuptest::kTestRows[0];
    // Asks for at least 3.8 and the flag together. Version 3.11 passes only once the flag is set,
    // since 11 is above 8, and 3.7 fails even with the flag.
    r.cond = {kAllGroups, 3, 8, kFlagCamEnable};
    SetupPageContext c;
    c.family = MF_M7000;
    c.major = 3;
    c.minor = 11;
    EXPECT_FALSE(SetupRowShown(r, c));
    c.flags = kFlagCamEnable;
    EXPECT_TRUE(SetupRowShown(r, c));
    c.minor = 7;
    EXPECT_FALSE(SetupRowShown(r, c));
}

// A stored value outside its list shows as an empty cell and not as the nearest entry, so the user
// isn't shown a setting the record doesn't hold. A slider cell has no list and prints its number.
TEST(SetupPagePattern, CellTextsKeepStoredValuesOutsideTheirLists) {
    const SetupRow& choice = setuptest::kTestRows[setuptest::kRowChoice];
    EXPECT_EQ(SetupCellText(choice, 1), "Basic");
    EXPECT_EQ(SetupCellText(choice, 3), "");
    EXPECT_EQ(SetupCellText(choice, 255), "");
    const SetupRow& onOff = setuptest::kTestRows[setuptest::kRowOnOff];
    EXPECT_EQ(SetupCellText(onOff, 1), "On");
    EXPECT_EQ(SetupCellText(onOff, 0), "Off");
    EXPECT_EQ(SetupCellText(onOff, 2), "");
    EXPECT_EQ(SetupCellText(setuptest::kTestRows[setuptest::kRowSlider], 42), "42");
    EXPECT_EQ(SetupChannelCount(8), 8);
    // A count that isn't accepted becomes 16 and is not rounded, so both 5 and 0 give 16.
    EXPECT_EQ(SetupChannelCount(5), 16);
    EXPECT_EQ(SetupChannelCount(0), 16);
}

TEST(SetupPagePattern, TickedRowsRule) {
    // Mask 0b0110 ticks rows 1 and 2. A click on ticked row 2 writes both, while a click on
    // unticked row 0 writes that row alone.
    EXPECT_EQ(SetupTargetRows(2, 0b0110, 16), (std::vector<int>{1, 2}));
    EXPECT_EQ(SetupTargetRows(0, 0b0110, 16), (std::vector<int>{0}));
    // Rows past the channel count are never written, ticked or not.
    EXPECT_EQ(SetupTargetRows(1, 0xFFFF, 4), (std::vector<int>{0, 1, 2, 3}));
    // Row 5 lies past the four channels, so nothing is written, not even the ticked rows within
    // range.
    EXPECT_TRUE(SetupTargetRows(5, 0xFFFF, 4).empty());
    // Other counts count as 16.
    EXPECT_EQ(SetupTargetRows(12, 1u << 12, 5), (std::vector<int>{12}));
    EXPECT_TRUE(SetupTargetRows(-1, 0, 16).empty());
}

}  // namespace
