// The split a recorder's live video opens with, from its channel count: the Multi screen's split mode,
// the panel button that shows it (0-8: "1", "4", "6", "7", "8", "9", "10", "13", "16") and the pages of
// every split mode for that many channels.
#pragma once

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
int SplitButtonOfMode(int mode);
