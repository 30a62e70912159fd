#include "protocol/LiveSplit.h"

namespace {

// The pages are the screens' own table for the channel count: a mode with more tiles than the
// recorder has channels has no pages (0), so turning its page stays on page 0.
constexpr LiveSplit kFour = {1, 1, {4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr LiveSplit kEight = {5, 4, {8, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr LiveSplit kSixteen = {14, 8, {16, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}};

}  // namespace

const LiveSplit& LiveSplitForChannels(int channelNum) {
    if (channelNum <= 4) return kFour;
    if (channelNum <= 8) return kEight;
    return kSixteen;
}

int SplitButtonOfMode(int mode) {
    switch (mode) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 3;
        case 5:
            return 4;
        case 6:
            return 5;
        case 7:
            return 6;
        case 13:
            return 7;
        case 14:
            return 8;
        default:
            return 0;
    }
}
