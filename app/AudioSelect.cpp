/*
 * Decides what a press of an audio select button does for the source a screen is playing.
 * PlanAudioSelect fills only an AudioSelectPlan and changes no focus itself. The plan's count and
 * maxTries are the bounds StepAudioFocus takes.
 */
#include "app/AudioSelect.h"

#include "records/ModelFamily.h"

namespace {

// One past the highest set bit among bits 0-15: 0x0005 gives 3, an empty mask gives 0.
int AudioSelectTop(DWORD mask) {
    for (int i = 15; i >= 0; --i)
        if (mask >> i & 1) return i + 1;
    return 0;
}

}  // namespace

AudioSelectPlan PlanAudioSelect(const AudioSelectInput& in) {
    AudioSelectPlan p;
    switch (in.source) {
        case AudioSelectSource::None:
            break;
        case AudioSelectSource::LiveOrRemote: {
            // The older generation and families 2 and 3 send one audio the screen cannot choose.
            if (!in.newer || in.family == MF_P7000 || in.family == MF_P6000) break;
            // An empty mask still acts here: count becomes 0, for which StepAudioFocus answers -1.
            DWORD mask = in.recorderMask & 0xFFFF;
            if (in.family == MF_N2150) mask &= in.screenMask;
            const int top = AudioSelectTop(mask);
            p.acts = true;
            p.mask = mask;
            p.count = top;
            p.maxTries = top + 1;
            break;
        }
        case AudioSelectSource::LocalPlay: {
            p.acts = true;
            // 0x1B splits into 1 and 0xB, so channels 0, 1 and 3 are offered out of four. 0x10 has
            // no channel bits and ends with fixed -1.
            const int high = in.audioByte >> 4, low = in.audioByte & 0x0F;
            if (high == 1 && low != 0) {
                p.mask = static_cast<DWORD>(low);
                p.count = 4;
                p.maxTries = 5;
            } else {
                p.fixed = in.audioByte >= 0x20 && in.audioByte <= 0x2F ? 0 : -1;
            }
            break;
        }
        case AudioSelectSource::FilePlayer: {
            // These models' downloads carry one audio the player mixes itself.
            if (in.localModel == 2 || in.localModel == 3 || in.localModel == 9) break;
            DWORD mask = in.audioMask & 0xFFFF;
            if (in.localModel == 6) mask &= in.screenMask;
            if (!mask) break;
            p.acts = true;
            p.mask = mask;
            p.count = 16;
            p.maxTries = 17;
            break;
        }
    }
    return p;
}
