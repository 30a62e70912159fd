// The file player's play modes and speeds, apart from its reading thread: what each play button does
// to the mode and speed, the speed shown on the screen, how long the pacing waits for a frame, which key
// frames fast play shows, the split a recording's channels ask for, the picture sizes it shows, and the
// 16-bit checksum of the frames that carry one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

// Play modes.
enum ClientPlayMode : int {
    kClientPlayStepBack = 1,
    kClientPlayReverse = 2,
    kClientPlayForward = 3,
    kClientPlayPause = 4,
    kClientPlayStepForward = 7,
    kClientPlaySlowReverse = 10,
    kClientPlaySlowForward = 11,
};
// The play buttons of the main window.
inline constexpr UINT IDC_CLIENT_PLAY_REVERSE = 341, IDC_CLIENT_PLAY_FORWARD = 342,
                      IDC_CLIENT_PLAY_PAUSE = 343;

struct ClientPlayState {
    int mode = kClientPlayForward;
    int speed = 0;
    bool restart = true;  // the pacing anchors again on the next frame
    bool modeChanged = true;
};

// What a mode change asks of the windows.
struct ClientPlayModeEffect {
    bool known = false;  // false: the mode is not one of the table, nothing changed
    bool stopAudio = false;
    UINT pressedButton = 0;  // the play button shown pressed (the others released); 0 all released
    int barButton = 0;       // the slow-play bar's button shown pressed: 1 first, 2 second, 0 neither
    bool touchesButtons = false;
};
ClientPlayModeEffect SetClientPlayMode(ClientPlayState& s, int mode);

// The on-screen speed: the mode in slow play, the speed 1-6 forward, speed + 1 in reverse, else 0.
int ClientPlaySpeedIndicator(const ClientPlayState& s);

// Milliseconds to wait before the frame of time T, from the anchor time T0.
std::int64_t ClientPaceWaitMs(int mode, int speed, std::int64_t t, std::int64_t t0);
// A wait for one frame longer than this crosses a gap in the recording at once.
inline constexpr std::int64_t kClientPaceGapMs = 3000;

// Fast play shows every n-th key frame per channel: 1 for speeds 2 and -2, 2 for 3, 3 for 4, 4 for 5,
// 5 for 6.
int ClientKeyFrameStride(int speed);

// The split a recording's channel mask asks for: the highest channel 0-3 four tiles, 4-7 nine,
// 8-15 sixteen.
int ClientPlaySplitMode(WORD channelMask);

// The sizes local play shows.
bool IsValidPictureSize(int width, int height);

// The sum of the byte at each step, the step being (byte AND 7) x 2 + 2; nothing past `length` is read.
WORD PayloadChecksum16(const BYTE* data, std::size_t length);
