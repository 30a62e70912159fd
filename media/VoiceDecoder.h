// The family-10 voice library, loaded by name at first use: HI_VOICE_DecReset prepares a 16-byte
// state for a codec type, HI_VOICE_DecodeFrame turns one voice frame into samples. Missing, family 10
// stays silent (traced once).
#pragma once

#include <cstdint>

constexpr const char* kVoiceLibraryName = "HiVoice.dll";
constexpr int kVoiceStateBytes = 16;
constexpr int kVoiceFrameBytes = 168;
constexpr int kVoiceFrameSamples = 320;

using HiVoiceDecResetFn = int (*)(void* state, int codecType);
// 0 with *count samples in out (at most 320 for a 168-byte frame), -1 for a rejected frame.
using HiVoiceDecodeFrameFn = int (*)(void* state, const unsigned char* frame, short* out,
                                     unsigned short* count);

struct VoiceBinding {
    HiVoiceDecResetFn reset = nullptr;
    HiVoiceDecodeFrameFn decode = nullptr;
    bool Ok() const { return reset && decode; }
};

// Loads the library once per process; the same binding afterwards.
const VoiceBinding& GetVoiceBinding();
