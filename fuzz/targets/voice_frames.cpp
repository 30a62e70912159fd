// Family 10's voice frames through its voice library (plugins/HiVoice, linked in here rather than
// loaded): each 168-byte frame of the input, as the listen thread hands them over.
#include <cstring>
#include <memory>

#include "fuzz/FuzzTarget.h"
#include "media/VoiceDecoder.h"

extern "C" int HI_VOICE_DecReset(void* state, int codecType);
extern "C" int HI_VOICE_DecodeFrame(void* state, const unsigned char* frame, short* out,
                                    unsigned short* count);

Z_FUZZ_TARGET(voice_frames) {
    zfuzz::InputBytes in(data, size);
    unsigned char state[kVoiceStateBytes] = {};
    HI_VOICE_DecReset(state, in.Byte() & 1 ? 3 : in.Byte());
    while (in.Left() >= static_cast<std::size_t>(kVoiceFrameBytes)) {
        // A frame in a buffer of exactly its size.
        std::unique_ptr<unsigned char[]> frame(new unsigned char[kVoiceFrameBytes]);
        std::memcpy(frame.get(), in.Data(), kVoiceFrameBytes);
        for (int i = 0; i < kVoiceFrameBytes; ++i) in.Byte();
        short out[kVoiceFrameSamples] = {};
        unsigned short count = 0;
        HI_VOICE_DecodeFrame(state, frame.get(), out, &count);
    }
    return 0;
}
