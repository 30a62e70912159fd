// The audio select buttons: Audio1-Audio4 under a view's screens and Single mode's "Audio". A press
// moves the screen's focus channel (the channel whose audio is heard) on to the next one shown. What
// the screen plays decides the channels and the tries; the main window applies the plan.
#pragma once

#include "platform/base/Types.h"

enum class AudioSelectSource {
    None,          // nothing plays: the press does nothing
    LiveOrRemote,  // live video or remote play of a recorder
    LocalPlay,     // the older generation's local player on this screen
    FilePlayer,    // the downloaded-file player on this screen
};

struct AudioSelectInput {
    AudioSelectSource source = AudioSelectSource::None;
    // Live or remote play: the recorder's generation, family and channels.
    bool newer = false;
    int family = 0;
    DWORD recorderMask = 0;
    // The screen's channel mask (family 6 and file model 6 hear only what it shows).
    DWORD screenMask = 0;
    // The older local player: the recorded audio byte of its playback.
    BYTE audioByte = 0;
    // The file player: its local model index and the channels whose audio it met.
    int localModel = 0;
    DWORD audioMask = 0;
};

struct AudioSelectPlan {
    bool acts = false;  // false: the focus stays as it is
    // With `fixed` >= -1 the focus becomes that channel; else it steps over 0 .. count - 1, at most
    // maxTries steps, to the first channel shown for `mask` (-1 when none is).
    int fixed = -2;
    DWORD mask = 0;
    int count = 0, maxTries = 0;
};

AudioSelectPlan PlanAudioSelect(const AudioSelectInput& in);

// Steps a focus on (from count - 1, or from none, to 0) until shown(focus) holds, at most maxTries
// steps; -1 when no step found one. The first step is taken before looking: a press always moves.
template <class Shown>
int StepAudioFocus(int focus, int count, int maxTries, Shown shown) {
    if (count <= 0) return -1;
    for (int tries = 0; tries < maxTries; ++tries) {
        focus = (focus < 0 || focus >= count - 1) ? 0 : focus + 1;
        if (shown(focus)) return focus;
    }
    return -1;
}

// Single mode's "Audio": the focus tile of the current group, over 64 tiles.
inline constexpr int kSingleAudioTiles = 64;
template <class Shown>
int StepSingleAudioFocus(int tile, Shown shown) {
    return StepAudioFocus(tile, kSingleAudioTiles, kSingleAudioTiles + 1, shown);
}
