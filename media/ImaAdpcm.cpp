/*
 * Expands 4-bit IMA ADPCM codes and 8-bit mu-law codes to 16-bit samples. Both ADPCM forms look up
 * a step by index, move the predictor by a code-dependent part of it and then shift the index for
 * the next code, so codes have to arrive in stream order. Mu-law carries no state and is a table
 * lookup.
 */
#include "media/ImaAdpcm.h"

#include <algorithm>

const int kImaStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Codes with magnitude 0-3 lower the step index by one, 4-7 raise it by 2 to 8. The second half
// repeats the first, as bit 3 is the sign.
const int kImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

int ImaAdpcmStep(int code, ImaAdpcmState& state) {
    if (code < 0 || code > 15) return 0;
    const int index = std::clamp(state.index, 0, 88);
    const int step = kImaStepTable[index];
    state.index = std::clamp(index + kImaIndexTable[code], 0, 88);
    // One division at the end keeps the fractions that the shift form drops term by term. With
    // step 7 and code 7 this is 15 * 7 / 8 = 13, while CImaAdpcm::Step gives 0 + 7 + 3 + 1 = 11,
    // so the two are not interchangeable.
    const int diff = ((2 * (code & 7) + 1) * step) / 8;
    const int p = (code & 8) ? state.predictor - diff : state.predictor + diff;
    state.predictor = std::clamp(p, -32768, 32767);
    return state.predictor;
}

int CImaAdpcm::Step(int code, int& predictor, int& index, int low) {
    const int step = kImaStepTable[std::clamp(index, 0, 88)];
    int diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    predictor = std::clamp((code & 8) ? predictor - diff : predictor + diff, low, 32767);
    index = std::clamp(index + kImaIndexTable[code & 15], 0, 88);
    return predictor;
}

int CImaAdpcm::Decode(const BYTE* codes, int nBytes, int16_t* out, int capacity) {
    if (!codes || !out || nBytes <= 0 || capacity < 4) return 0;
    // One code byte becomes two samples, or 4 output bytes: 100 codes with a capacity of 50 decode
    // 12 bytes and return 48. The result divided by 4 tells how many codes were used.
    const int n = std::min(nBytes, capacity / 4);
    int predictor = m_nPredictor, index = std::clamp(m_nIndex, 0, 88);
    for (int i = 0; i < n; ++i) {
        out[2 * i] = static_cast<int16_t>(Step(codes[i] >> 4, predictor, index));
        out[2 * i + 1] = static_cast<int16_t>(Step(codes[i] & 15, predictor, index));
    }
    // Predictor and index carry over to the next call, so one object serves one audio stream.
    m_nPredictor = static_cast<int16_t>(predictor);
    m_nIndex = index;
    return n * 4;
}

namespace {

struct MuLawTable {
    int16_t v[256];
    MuLawTable() {
        for (int code = 0; code < 256; ++code) {
            const int u = ~code & 0xFF;
            // Code 0x00 inverts to 0xFF: t = (120 + 132) << 7 = 32256, and the sign bit gives 132
            // - 32256 = -32124. Code 0xFF gives t = 132 and so 0.
            const int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
            v[code] = static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
        }
    }
};
const MuLawTable kMuLaw;

}  // namespace

int16_t DecodeMuLaw(BYTE code) {
    return kMuLaw.v[code];
}

void DecodeMuLaw(const BYTE* codes, int n, int16_t* out) {
    const int16_t* table = kMuLaw.v;
    for (int i = 0; i < n; ++i) out[i] = table[codes[i]];
}
