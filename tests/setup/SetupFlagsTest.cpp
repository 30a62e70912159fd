// The setup window's family flags, its page table and the category menus' rows: pure tables.
#include <gtest/gtest.h>

#include <set>

#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenu.h"

namespace {

// One input set with the flags it should give. want is filled by position, so its eight numbers
// follow the field order of SetupFamilyFlags, listed above the table below.
struct FlagCase {
    const char* name;
    int product;
    BYTE major, minor;
    bool connected;
    BYTE subVariant, extFlag;
    SetupFamilyFlags want;
};

// Several rows sit on either side of a version step: family 1 gets camEnable at 3.14, family 4
// gets a palMidFps of 6 at 3.8. Product 2 drops the sub-variant but keeps the extension flag, and
// without a connection even product 30 is treated as family 1 with both flags cleared.
TEST(SetupFamilyFlags, FromProductVersionAndConnection) {
    // family, subModel, palMidFps, camEnable, newOptions, profiles, subVariant, extFlag
    const FlagCase cases[] = {
        {"product 0", 0, 3, 2, true, 0, 0, {1, 0, 5, 0, 0, 0, 0, 0}},
        {"product 1 sub-model 1", 1, 3, 2, true, 0, 0, {1, 1, 5, 0, 0, 0, 0, 0}},
        {"family 1 at 3.13", 0, 3, 13, true, 0, 0, {1, 0, 5, 0, 0, 0, 0, 0}},
        {"family 1 at 3.14", 0, 3, 14, true, 0, 0, {1, 0, 5, 1, 0, 0, 0, 0}},
        {"product 2", 2, 4, 0, true, 1, 1, {2, 2, 5, 0, 0, 0, 0, 1}},
        {"product 3", 3, 4, 0, true, 0, 0, {2, 3, 5, 0, 0, 0, 0, 0}},
        {"product 4 sub-variant", 4, 4, 6, true, 1, 1, {3, 4, 5, 1, 0, 0, 1, 1}},
        {"product 4 plain", 4, 4, 6, true, 0, 0, {3, 4, 5, 0, 0, 0, 0, 0}},
        {"family 4 at 3.7", 5, 3, 7, true, 0, 0, {4, 0, 5, 0, 0, 0, 0, 0}},
        {"family 4 at 3.8", 5, 3, 8, true, 0, 0, {4, 0, 6, 0, 0, 0, 0, 0}},
        {"family 4 at 4.0", 8, 4, 0, true, 0, 0, {4, 1, 6, 1, 0, 0, 0, 0}},
        {"product 10", 10, 1, 0, true, 0, 0, {8, 0, 6, 1, 1, 1, 0, 0}},
        {"product 30", 30, 1, 0, true, 0, 0, {10, 0, 6, 1, 1, 1, 0, 0}},
        {"no connection", 30, 3, 2, false, 1, 1, {1, 0, 5, 0, 0, 0, 0, 0}},
        {"3.11 above 3.8", 8, 3, 11, true, 0, 0, {4, 1, 6, 0, 0, 0, 0, 0}},
    };
    // The last row guards the version compare: 3.11 is newer than 3.8 because the minor parts are
    // compared as whole numbers, not as decimals.
    for (const FlagCase& c : cases)
        EXPECT_EQ(
            ComputeSetupFamilyFlags(c.product, {c.major, c.minor}, c.connected, c.subVariant, c.extFlag),
            c.want)
            << c.name;
}

TEST(SetupPageTable, SlotsAreUniqueAndEachSwitcherServesItsFamilies) {
    std::set<int> used;
    for (const SetupPageRow& r : SetupPageTable()) {
        // insert reports false for a slot already in the set, so two rows sharing one slot fail
        // here with the slot's number.
        EXPECT_TRUE(used.insert(r.slot).second) << r.slot;
        EXPECT_GE(r.slot, 0);
        EXPECT_LT(r.slot, kSetupPageSlots);
        // Slot 9 must stay free of any page in the table.
        EXPECT_NE(r.slot, 9);
    }
    // As no slot repeats, the size of the set is also the number of rows. Adding or removing a
    // page means changing this count.
    EXPECT_EQ(used.size(), 87u);
    // Families without a page class.
    EXPECT_EQ(FindSetupPage(SetupSwitch::RecordAlarm, MF_VX3020N), nullptr);
    EXPECT_EQ(FindSetupPage(SetupSwitch::AlarmPreset, MF_TW7000), nullptr);
    EXPECT_EQ(FindSetupPage(SetupSwitch::Etc, MF_K7000), nullptr);
    // Stops the test here if the page is absent, since the next line reads the slot through the
    // pointer.
    ASSERT_NE(FindSetupPage(SetupSwitch::Etc, MF_P6000), nullptr);
    EXPECT_EQ(FindSetupPage(SetupSwitch::Etc, MF_P6000)->slot, 70);
    // One switch can lead to different pages: the same OsdSetting request ends in slot 5 for M7000
    // and slot 8 for TW7000.
    EXPECT_EQ(FindSetupPage(SetupSwitch::OsdSetting, MF_M7000)->slot, 5);
    EXPECT_EQ(FindSetupPage(SetupSwitch::OsdSetting, MF_TW7000)->slot, 8);
    EXPECT_EQ(FindSetupPage(SetupSwitch::ScheduleTable, MF_VX3020N)->slot, 41);
    EXPECT_EQ(FindSetupPage(SetupSwitch::AlarmPreset, MF_P7000)->slot, 44);
    EXPECT_EQ(FindSetupPage(SetupSwitch::DstSetup, MF_P6000)->slot, kDstPageSlot);
    // An unknown family has no pages at all.
    EXPECT_EQ(FindSetupPage(SetupSwitch::CameraSetting, 0), nullptr);
}

// Rows of the shown buttons as (id - 450, row) pairs.
std::vector<std::pair<int, int>> Shown(int category, const SetupMenuInput& in) {
    // Hidden buttons are left out and the rest keep the order of SetupMenuRows, which the
    // comparisons depend on. That order follows the ids and not the screen rows, so {10, 4} can
    // stand last in a list.
    std::vector<std::pair<int, int>> out;
    for (const SetupMenuRow& r : SetupMenuRows(category, in))
        if (r.shown) out.emplace_back(static_cast<int>(r.id - IDC_SETUP_MENU_FIRST), r.row);
    return out;
}
using Rows = std::vector<std::pair<int, int>>;

SetupMenuInput In(int family, BYTE major, BYTE minor, BYTE camEnable = 0, int subModel = 0, BYTE ext = 0,
                  BYTE serial = 0) {
    // camEnable, subModel and the flags are taken as given and not worked out from the family or
    // version, so a caller has to pass a fitting set, such as 1 for camEnable with 3.14.
    SetupMenuInput in;
    in.family = family;
    in.version = {major, minor};
    in.camEnable = camEnable;
    in.subModel = subModel;
    in.extFlag = ext;
    in.serialPort = serial;
    return in;
}

// Hiding an entry normally moves the later ones up. VX3020N lacks entry 0, so entry 1 takes row 0
// and becomes the first entry.
TEST(SetupMenuRows, Display) {
    EXPECT_EQ(Shown(kCategoryDisplay, In(MF_VX3020N, 1, 0, 1)), (Rows{{1, 0}, {2, 1}, {4, 2}, {5, 3}}));
    EXPECT_EQ(SetupMenuFirstEntry(kCategoryDisplay, MF_VX3020N), IDC_SETUP_MENU_FIRST + 1);
    EXPECT_EQ(Shown(kCategoryDisplay, In(MF_TW7000, 1, 0, 1)),
              (Rows{{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 4}}));
    EXPECT_EQ(SetupMenuFirstEntry(kCategoryDisplay, MF_TW7000), IDC_SETUP_MENU_FIRST);
    // Without camEnable, entry 5 is missing; the next check sets it and the entry appears in row
    // 5.
    EXPECT_EQ(Shown(kCategoryDisplay, In(MF_K7000, 3, 13)), (Rows{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    EXPECT_EQ(Shown(kCategoryDisplay, In(MF_K7000, 3, 14, 1)),
              (Rows{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    // Sub-model 1 drops entry 3, so entries 4 and 5 close the gap by moving to rows 3 and 4.
    EXPECT_EQ(Shown(kCategoryDisplay, In(MF_K7000, 3, 14, 1, 1)),
              (Rows{{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 4}}));
    // Extension flag on family 3: Spot hidden, OSD up to row 3, Camera Status stays in row 5.
    EXPECT_EQ(Shown(kCategoryDisplay, In(MF_P6000, 4, 6, 1, 4, 1)),
              (Rows{{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 5}}));
}

TEST(SetupMenuRows, RecordSystemAndEvent) {
    // P6000 has no entry 5 in this menu, so entries 6 and 7 move up one row, while P7000 shows all
    // eight.
    EXPECT_EQ(Shown(kCategoryRecord, In(MF_P6000, 4, 6)),
              (Rows{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 5}, {7, 6}}));
    EXPECT_EQ(Shown(kCategoryRecord, In(MF_P7000, 4, 6)).size(), 8u);
    // The last argument alone decides where entry 4 leads: 1 opens the table page, 0 the record
    // schedule.
    EXPECT_EQ(SetupMenuTargetOf(kCategoryRecord, IDC_SETUP_MENU_FIRST + 4, 1).sw, SetupSwitch::ScheduleTable);
    EXPECT_EQ(SetupMenuTargetOf(kCategoryRecord, IDC_SETUP_MENU_FIRST + 4, 0).sw,
              SetupSwitch::RecordSchedule);
    // The eight entries common to the next cases, each in the row of its own number. The helper
    // below appends what a family and version add.
    const Rows base{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}};
    auto with = [&](Rows extra) {
        Rows r = base;
        r.insert(r.end(), extra.begin(), extra.end());
        return r;
    };
    // P6000 has entry 9 already at 4.6, in row 8; at 4.7 entry 8 appears and pushes it down to row
    // 9.
    EXPECT_EQ(Shown(kCategorySystem, In(MF_P6000, 4, 6)), with({{9, 8}}));
    EXPECT_EQ(Shown(kCategorySystem, In(MF_P6000, 4, 7)), with({{8, 8}, {9, 9}}));
    // P7000 gains entry 8 at 4.1 and entry 9 only at 4.8, so the pairs 4.0/4.1 and 4.7/4.8 check
    // both steps.
    EXPECT_EQ(Shown(kCategorySystem, In(MF_P7000, 4, 0)), with({}));
    EXPECT_EQ(Shown(kCategorySystem, In(MF_P7000, 4, 1)), with({{8, 8}}));
    EXPECT_EQ(Shown(kCategorySystem, In(MF_P7000, 4, 7)), with({{8, 8}}));
    EXPECT_EQ(Shown(kCategorySystem, In(MF_P7000, 4, 8)), with({{8, 8}, {9, 9}}));
    EXPECT_EQ(Shown(kCategorySystem, In(MF_K7000, 2, 6)), with({}));
    EXPECT_EQ(Shown(kCategorySystem, In(MF_M7000, 2, 7)), with({{8, 8}}));
    EXPECT_EQ(Shown(kCategorySystem, In(MF_TW7000, 1, 0)), with({{8, 8}}));
    // Version 0.0: row 7 stays empty.
    EXPECT_EQ(Shown(kCategorySystem, In(MF_VX3020N, 0, 0)),
              (Rows{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {8, 8}}));
    // A serial-port recorder: no PTZ entries, Serial Setup at row 4, DST at row 5.
    EXPECT_EQ(Shown(kCategorySystem, In(MF_P6000, 4, 7, 0, 4, 0, 1)),
              (Rows{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {6, 5}, {7, 6}, {8, 7}, {9, 8}, {10, 4}}));
    EXPECT_EQ(Shown(kCategoryEvent, In(MF_K7000, 3, 2)), (Rows{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    // Counts all buttons of the category, shown or not: entries 0-10, including the serial one
    // that appears in just one case above.
    EXPECT_EQ(SetupMenuButtonCount(kCategorySystem), 11);
}

}  // namespace
