// The PTZ panels' decisions as pure functions: message parameters, number entry, the preset panel's
// keys and OK, and the snapping of a dragged panel.
#include <gtest/gtest.h>

#include <initializer_list>

#include "devices/ptz/PtzLogic.h"
#include "records/ModelFamily.h"

namespace {

// The channel's bit, 1 << channel, fills the high word, the action the second byte and the key the
// lowest. Channel 3, action 1, key 2 gives 0x0008, 0x01 and 0x02, so 0x00080102.
TEST(PtzLogic, PadKeyParamIsMaskActionKey) {
    struct Case {
        int channel, action, key;
        DWORD want;
    } cases[] = {
        {0, 0, 0, 0x00010000},   // Up pressed on channel 0
        {3, 0, 0, 0x00080000},   // channel 3: mask 0x0008
        {3, 1, 2, 0x00080102},   // Left released
        {15, 0, 4, 0x80000004},  // the preset key on the last channel
        {16, 0, 1, 0x00000001},  // masks past 16 bits are cut off
        {33, 1, 3, 0x00020103},  // the shift is modulo 32
    };
    for (const Case& c : cases)
        EXPECT_EQ(PtzPadKeyParam(c.channel, c.action, c.key), c.want) << c.channel << " " << c.key;
    // The preset parameter has the kind in the high word and the number in the low one: 300 is
    // 0x012C, and Tour's 9 with number 4 gives 0x00090004.
    EXPECT_EQ(PtzPresetParam(kPtzKindSet, 300), 0x0000012Cu);
    EXPECT_EQ(PtzPresetParam(kPtzKindTour, 4), 0x00090004u);
}

// Feeds each result back in as the number for the next digit, as successive key presses would;
// mode and action stay as given. Digit 10 stands for the 0 key.
int PtzEnter(PtzPresetPanelState s, std::initializer_list<int> digits) {
    for (int d : digits) s.number = PtzPresetEnterDigit(s, d);
    return s.number;
}

TEST(PtzLogic, NumberEntryByModeAndAction) {
    // The values are mode, action and number. Mode 1 is Learn; action 0 is Set, 1 is Call and 2 is
    // Tour.
    const PtzPresetPanelState preset{0, 1, 0}, tour{0, 2, 0}, learn{1, 0, 0};
    // Presets shift digits in and keep three: 123 then 4 is 1234, cut to 234, and 999 then 0 is
    // 990. Tour and Learn replace the number instead of appending, so 2 then 4 is 4, and 5 is not
    // taken as a tour.
    struct Case {
        const char* what;
        PtzPresetPanelState s;
        std::initializer_list<int> digits;
        int want;
    } cases[] = {
        {"1 2 3 4 keeps the last three", preset, {1, 2, 3, 4}, 234},
        {"0 then 5", preset, {10, 5}, 5},
        {"1 then 0", preset, {1, 10}, 10},
        {"0 alone", preset, {10}, 0},
        {"9 9 9 0", preset, {9, 9, 9, 10}, 990},
        {"tour 3", tour, {3}, 3},
        {"tour 5", tour, {5}, 0},
        {"tour 2 then 4", tour, {2, 4}, 4},
        {"learn 7 then 8", learn, {7, 8}, 8},
        {"learn 0", learn, {7, 10}, 0},
        {"a digit outside 1-10 changes nothing", preset, {4, 11}, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(PtzEnter(c.s, c.digits), c.want) << c.what;
}

TEST(PtzLogic, PresetPanelKeysAndLook) {
    using K = PtzPresetKey;
    // One state runs through the steps below, so their order matters. Starting in Learn with
    // number 7 shows that the Preset key resets mode, action and number together.
    PtzPresetPanelState s = PtzPresetOnKey({1, 0, 7}, K::Preset, true);
    EXPECT_EQ(s, (PtzPresetPanelState{0, 1, 0}));
    EXPECT_EQ(PtzPresetLookOf(s), (PtzPresetPanelLook{1, 0, 0, 1, 0, true, true}));
    // A number other than 0, so that the next key is seen to clear it.
    s.number = 12;
    s = PtzPresetOnKey(s, K::Tour, true);
    EXPECT_EQ(s, (PtzPresetPanelState{0, 2, 0}));
    EXPECT_EQ(PtzPresetLookOf(s), (PtzPresetPanelLook{1, 0, 0, 1, 1, true, true}));
    // A second Tour press goes back to action 1.
    s = PtzPresetOnKey(s, K::Tour, true);
    EXPECT_EQ(s.action, 1);
    s = PtzPresetOnKey(s, K::Set, true);
    EXPECT_EQ(s, (PtzPresetPanelState{0, 0, 0}));
    EXPECT_EQ(PtzPresetLookOf(s), (PtzPresetPanelLook{1, 0, 1, 0, 0, true, false}));
    // Tour is hidden while Set is selected and in Learn mode.
    EXPECT_EQ(PtzPresetOnKey(s, K::Tour, true), s);
    // Learn also moves the action from Set to 1, so entering it doesn't leave Set selected.
    s = PtzPresetOnKey(s, K::Learn, true);
    EXPECT_EQ(s, (PtzPresetPanelState{1, 1, 0}));
    EXPECT_EQ(PtzPresetLookOf(s), (PtzPresetPanelLook{0, 1, 0, 1, 0, false, false}));
    EXPECT_EQ(PtzPresetOnKey(s, K::Tour, true), s);
    // Without the preset right Set is ignored, number and all.
    PtzPresetPanelState n{0, 1, 42};
    EXPECT_EQ(PtzPresetOnKey(n, K::Set, false), n);
    // Only the M7000 row depends on the account's right; K7000 allows Set without it.
    EXPECT_FALSE(PtzPresetRightAllows(MF_M7000, false));
    EXPECT_TRUE(PtzPresetRightAllows(MF_M7000, true));
    EXPECT_TRUE(PtzPresetRightAllows(MF_K7000, false));
}

TEST(PtzLogic, OkKindsAndWhetherThePanelStays) {
    struct Case {
        const char* what;
        PtzPresetPanelState s;
        bool connected;
        int generation, family;
        // In order: whether to send, the kind to send, whether a learn sequence starts, and
        // whether the panel stays open. It stays for a missing number, and after a call only on a
        // P6000 or P7000 of generation 1. A lost connection closes it even with a valid number.
        PtzPresetOkResult want;
    } cases[] = {
        {"no number", {0, 1, 0}, true, 1, MF_P6000, {false, 0, false, true}},
        {"set 300", {0, 0, 300}, true, 1, MF_K7000, {true, kPtzKindSet, false, false}},
        {"call 12 on a newer P6000 stays", {0, 1, 12}, true, 1, MF_P6000, {true, kPtzKindCall, false, true}},
        {"call 12 on a newer P7000 stays", {0, 1, 12}, true, 1, MF_P7000, {true, kPtzKindCall, false, true}},
        {"call 12 on a K7000 closes", {0, 1, 12}, true, 1, MF_K7000, {true, kPtzKindCall, false, false}},
        {"call 12 on an older P6000 closes",
         {0, 1, 12},
         true,
         0,
         MF_P6000,
         {true, kPtzKindCall, false, false}},
        {"tour is sent as 9", {0, 2, 4}, true, 1, MF_P6000, {true, kPtzKindTour, false, false}},
        {"learn set starts the sequence",
         {1, 0, 3},
         true,
         1,
         MF_P6000,
         {true, kPtzKindLearnStart, true, false}},
        {"learn call", {1, 1, 8}, true, 1, MF_P6000, {true, kPtzKindLearnCall, false, false}},
        {"no connection closes", {0, 1, 12}, false, 1, MF_P6000, {false, 0, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PtzPresetOk(c.s, c.connected, c.generation, c.family), c.want) << c.what;
}

TEST(PtzLogic, SnappingToTheAreaAndThePad) {
    const CRect area(100, 50, 900, 650);
    struct AreaCase {
        // With a panel of 147 by 171 the furthest place inside is x = 900 - 147 = 753 and y = 650
        // - 171 = 479. From 735, 461 both gaps are 18, under 20, so it snaps; a gap of exactly 20
        // does not.
        int x, y, wantX, wantY;
    } areaCases[] = {
        {300, 300, 300, 300},  // well inside
        {119, 69, 100, 50},    // within 20 of the top-left: touches it
        {120, 70, 120, 70},    // 20 away: stays
        {40, 10, 100, 50},     // outside: back in
        {735, 461, 753, 479},  // within 20 of the bottom-right (cx 147, cy 171)
        {2000, 2000, 753, 479},
    };
    for (const AreaCase& c : areaCases) {
        // The function changes x and y in place, so it gets copies and the case keeps its start
        // position for the failure text.
        int x = c.x, y = c.y;
        PtzSnapToArea(area, x, y, 147, 171);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
    // The dome panel is 54 wide, so flush left is 500 - 54 = 446 and flush right is 647, with y
    // set to the pad's top, 300.
    const CRect pad(500, 300, 647, 471);
    struct PadCase {
        const char* what;
        CRect area;
        // A side without room gives way to the other: on the right 647 + 54 = 701 passes an area
        // edge of 690, and on the left 446 lies before 480. In the last row the panel ends at 100
        // + 171 = 271, 29 above the pad, so it isn't drawn to it.
        int x, y, wantX, wantY;
    } padCases[] = {
        {"19 left of the pad: flush left, top-aligned", area, 500 - 54 - 19, 320, 446, 300},
        {"20 left of the pad: stays", area, 500 - 54 - 20, 320, 426, 320},
        {"just right of the pad", area, 660, 350, 647, 300},
        {"over the left half: to the left", area, 510, 310, 446, 300},
        {"over the right half: to the right", area, 600, 310, 647, 300},
        {"right half, no room on the right", CRect(100, 50, 690, 650), 600, 310, 446, 300},
        {"left half, no room on the left", CRect(480, 50, 900, 650), 505, 310, 647, 300},
        {"above the pad: only the area", area, 510, 100, 510, 100},
    };
    for (const PadCase& c : padCases) {
        int x = c.x, y = c.y;
        PtzSnapDomeToPad(pad, c.area, x, y, 54, 171);
        EXPECT_EQ(x, c.wantX) << c.what;
        EXPECT_EQ(y, c.wantY) << c.what;
    }
}

}  // namespace
