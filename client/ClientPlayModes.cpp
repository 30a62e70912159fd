// The file player's modes and speeds.
#include "client/ClientPlayModes.h"

#include "protocol/LiveSplit.h"

// Holds the file player's rules as functions without a window or a file. SetClientPlayMode changes
// the play state and returns what the caller has to do about audio and buttons; the speed
// indicator, the wait between pictures and the key frame stride are then worked out from mode and
// speed. The remaining functions choose a split from a channel mask, check a picture size and sum
// a payload.
ClientPlayModeEffect SetClientPlayMode(ClientPlayState& s, int mode) {
    ClientPlayModeEffect e;
    e.known = true;
    e.stopAudio = true;
    switch (mode) {
        case kClientPlayStepBack:
            s.mode = kClientPlayStepBack;
            break;
        case kClientPlayReverse:
            s.modeChanged = true;
            s.mode = kClientPlayReverse;
            // The first press gives -2 and each further one goes a step faster, down to -6; a
            // press at -6 starts again at -2.
            s.speed = s.speed >= -5 && s.speed <= -2 ? s.speed - 1 : -2;
            e.touchesButtons = true;
            e.pressedButton = IDC_CLIENT_PLAY_REVERSE;
            break;
        case kClientPlayForward:
            s.mode = kClientPlayForward;
            // Climbs from 1 to 6, and a press at 6 falls back to 1. Audio is left running only at
            // speed 1.
            if (s.speed >= 1 && s.speed <= 5) {
                ++s.speed;
            } else {
                s.speed = 1;
                e.stopAudio = false;
            }
            s.restart = true;
            e.touchesButtons = true;
            e.pressedButton = IDC_CLIENT_PLAY_FORWARD;
            break;
        case kClientPlayPause:
            s.modeChanged = true;
            if (s.mode == kClientPlayReverse || s.mode == kClientPlaySlowReverse) {
                s.speed = 0;
                s.restart = true;
            } else if (s.mode == kClientPlayForward || s.mode == kClientPlaySlowForward) {
                // Pausing from speed 1 asks for no restart. The 7 stored next lies outside 1 to 5,
                // so the following Forward begins at 1.
                if (s.speed >= 2 && s.speed <= 6) s.restart = true;
                s.speed = 7;
            }
            s.mode = kClientPlayPause;
            e.touchesButtons = true;
            e.pressedButton = IDC_CLIENT_PLAY_PAUSE;
            break;
        case kClientPlayStepForward:
            s.mode = kClientPlayStepForward;
            break;
        case kClientPlaySlowReverse:
            s.modeChanged = true;
            s.mode = s.speed = kClientPlaySlowReverse;
            e.touchesButtons = true;
            e.barButton = 1;
            break;
        case kClientPlaySlowForward:
            s.mode = s.speed = kClientPlaySlowForward;
            s.restart = true;
            e.touchesButtons = true;
            e.barButton = 2;
            break;
        default:
            // An unknown mode leaves the state as it was, and the effect built above is discarded.
            return ClientPlayModeEffect{};
    }
    return e;
}

int ClientPlaySpeedIndicator(const ClientPlayState& s) {
    if (s.mode == kClientPlaySlowReverse || s.mode == kClientPlaySlowForward) return s.mode;
    if (s.speed >= 1 && s.speed <= 6) return s.speed;
    // Reverse speeds start at -2, so they are shown one closer to zero: -2 as -1, -6 as -5. The 0
    // and 7 left by a pause show as 0.
    if (s.speed < 0) return s.speed + 1;
    return 0;
}

// Reverse subtracts the other way round, since its times run backward. Slow modes double the gap;
// fast speeds shift it right, so 800 ms at speed 4 becomes 800 >> 4 = 50 ms.
std::int64_t ClientPaceWaitMs(int mode, int speed, std::int64_t t, std::int64_t t0) {
    if (mode == kClientPlaySlowReverse) return 2 * (t0 - t);
    if (mode == kClientPlaySlowForward) return 2 * (t - t0);
    static constexpr int kShift[7] = {0, 0, 1, 2, 4, 6, 8};
    if (speed == 1) return t - t0;
    if (speed >= 2 && speed <= 6) return (t - t0) >> kShift[speed];
    if (speed <= -2 && speed >= -6) return (t0 - t) >> kShift[-speed];
    return 0;
}

int ClientKeyFrameStride(int speed) {
    const int a = speed < 0 ? -speed : speed;
    // Speeds 3 to 6 in either direction give 2 to 5, so -4 gives 3; every other speed gives 1.
    return a >= 3 && a <= 6 ? a - 1 : 1;
}

// The highest channel decides, not how many are set: channel 9 alone needs the 16 split. An empty
// mask gives the 4 split.
int ClientPlaySplitMode(WORD channelMask) {
    int highest = 0;
    for (int ch = 0; ch < 16; ++ch)
        if (channelMask & (1u << ch)) highest = ch;
    if (highest <= 3) return SPLIT_4;
    if (highest <= 7) return SPLIT_9;
    return SPLIT_16;
}

bool IsValidPictureSize(int width, int height) {
    switch (width) {
        case 176:
        case 180:
            return height == 120 || height == 144;
        case 352:
        case 360:
            return height == 240 || height == 288;
        case 704:
        case 720:
            return height == 240 || height == 288 || height == 480 || height == 576;
        default:
            return false;
    }
}

WORD PayloadChecksum16(const BYTE* data, std::size_t length) {
    unsigned sum = 0;
    // Each byte read sets the distance to the next, 2 to 16 bytes: a byte of 3 moves on by 3 * 2 +
    // 2 = 8. Only the bytes landed on are summed, and the low 16 bits are kept. Length 0 reads
    // nothing and gives 0.
    for (std::size_t pos = 0; pos < length; pos += static_cast<std::size_t>(data[pos] & 7) * 2 + 2)
        sum += data[pos];
    return static_cast<WORD>(sum);
}
