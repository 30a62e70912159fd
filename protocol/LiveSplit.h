// The split a recorder's live video opens with, from its channel count: the Multi screen's split mode,
// the panel button that shows it (0-8: "1", "4", "6", "7", "8", "9", "10", "13", "16") and the pages of
// every split mode for that many channels.
#pragma once

// The Multi screen's split modes by their tile count. The reserved modes show the layout, button and
// name of the mode with as many tiles; the sixteen-tile mode shows every channel on one page.
enum SplitMode : int {
    SPLIT_1 = 0,
    SPLIT_4 = 1,
    SPLIT_6 = 2,
    SPLIT_7 = 3,
    SPLIT_7_RESERVED = 4,
    SPLIT_8 = 5,
    SPLIT_9 = 6,
    SPLIT_10 = 7,
    SPLIT_10_RESERVED_A = 8,
    SPLIT_10_RESERVED_B = 9,
    SPLIT_10_RESERVED_C = 10,
    SPLIT_13_RESERVED_A = 11,
    SPLIT_13_RESERVED_B = 12,
    SPLIT_13 = 13,
    SPLIT_16 = 14,
};

constexpr int kSplitModeCount = 15;
constexpr int kSplitButtonCount = 9;

struct LiveSplit {
    int mode;
    int button;
    int pages[kSplitModeCount];
};

// Up to 4 channels four tiles, 5 to 8 eight tiles, more sixteen.
const LiveSplit& LiveSplitForChannels(int channelNum);

// The panel button of a split mode; the reserved modes show "1".
int SplitButtonOfMode(int splitMode);
