// The family-10 voice decoder: frames of codec type 3 (IMA ADPCM, shift-and-add, high nibble first),
// each starting from its own predictor and step index.
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Expands 4-bit ADPCM voice frames into 16-bit samples. DecReset stamps the caller's state, and
// DecodeFrame refuses a state without that stamp. Decoding only reads the state: predictor and
// step index come from each frame's header, so a lost frame does not disturb the next. This table
// gives the step size for an index from 0 to 88.
const int kStep[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Codes 0 to 3 shrink the step slowly and 4 to 7 grow it fast; the second half repeats this for
// codes with the sign bit set.
const int kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr int kCodecIma = 3;
constexpr std::uint32_t kStateMagic = 0x56434F44;  // marks a state that DecReset prepared
constexpr int kMaxWords = 82;                      // what 168 bytes hold

struct State {
    std::uint32_t magic;
    std::int32_t codec;
    std::uint8_t unused[8];
};
static_assert(sizeof(State) == 16);

}  // namespace

// Writes 16 bytes to the state, and nothing when it returns -1.
extern "C" __attribute__((visibility("default"))) int HI_VOICE_DecReset(void* state, int codecType) {
    if (!state || codecType != kCodecIma) return -1;
    State s{kStateMagic, codecType, {}};
    std::memcpy(state, &s, sizeof s);
    return 0;
}

// The frame must hold 4 + 2 * words bytes and out 4 * words - 8 samples: 82 words mean 168 bytes
// and 320 samples. On -1, out and count are untouched.
extern "C" __attribute__((visibility("default"))) int HI_VOICE_DecodeFrame(void* state,
                                                                           const unsigned char* frame,
                                                                           short* out,
                                                                           unsigned short* count) {
    if (!state || !frame || !out || !count) return -1;
    State s;
    std::memcpy(&s, state, sizeof s);
    if (s.magic != kStateMagic || s.codec != kCodecIma) return -1;
    const unsigned word = frame[0] | frame[1] << 8;
    const int words = frame[2];
    // Bit 8 marks a voice frame, bit 9 another kind; the length must fit the frame.
    if (!(word & 0x100) || (word & 0x200) || words < 3 || words > kMaxWords) return -1;
    int predictor = static_cast<std::int16_t>(frame[4] | frame[5] << 8);
    // Clamped because the byte comes from the data and indexes kStep.
    int index = std::clamp<int>(frame[6], 0, 88);
    const int samples = 4 * words - 8;
    const unsigned char* codes = frame + 8;
    for (int i = 0; i < samples; ++i) {
        const int code = (i & 1) ? codes[i / 2] & 15 : codes[i / 2] >> 4;
        const int step = kStep[index];
        // Each shift rounds down by itself, as in the encoder; one multiplication would drift from
        // it. With step 7, code 7 gives 0 + 7 + 3 + 1 = 11, not 13, and the index rises from 0 to
        // 8, so the next step is 16.
        int diff = step >> 3;
        if (code & 4) diff += step;
        if (code & 2) diff += step >> 1;
        if (code & 1) diff += step >> 2;
        predictor = std::clamp((code & 8) ? predictor - diff : predictor + diff, -32768, 32767);
        index = std::clamp(index + kIndex[code], 0, 88);
        out[i] = static_cast<short>(predictor);
    }
    *count = static_cast<unsigned short>(samples);
    return 0;
}
