#include "protocol/LiveSplit.h"

namespace {

// The pages are the screens' own table for the channel count: a mode with more tiles than the
// recorder has channels has no pages (0), so turning its page stays on page 0.
constexpr LiveSplit kFour = {SPLIT_4, 1, {4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr LiveSplit kEight = {SPLIT_8, 4, {8, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr LiveSplit kSixteen = {SPLIT_16, 8, {16, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}};

}  // namespace

const LiveSplit& LiveSplitForChannels(int channelNum) {
    if (channelNum <= 4) return kFour;
    if (channelNum <= 8) return kEight;
    return kSixteen;
}

int SplitButtonOfMode(int mode) {
    switch (mode) {
        case SPLIT_4:
            return 1;
        case SPLIT_6:
            return 2;
        case SPLIT_7:
            return 3;
        case SPLIT_8:
            return 4;
        case SPLIT_9:
            return 5;
        case SPLIT_10:
            return 6;
        case SPLIT_13:
            return 7;
        case SPLIT_16:
            return 8;
        default:
            return 0;
    }
}
