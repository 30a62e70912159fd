// The IMA ADPCM decoders and G.711 mu-law of the recorders' audio. CImaAdpcm is the shift-and-add
// form (high nibble first, predictor held within -32767..32767) of the family-2 units and the voice
// frames; ImaAdpcmStep is the multiply form of the older generation's blocks.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

extern const int kImaStepTable[89];
extern const int kImaIndexTable[16];

struct ImaAdpcmState {
    int index = 0;
    int predictor = 0;
};

// The multiply form: diff = (2m + 1) * step / 8; a code outside 0-15 gives 0 and leaves the state.
int ImaAdpcmStep(int code, ImaAdpcmState& state);

class CImaAdpcm {
public:
    virtual ~CImaAdpcm() = default;
    // Decodes min(nBytes, capacity / 4) code bytes into 16-bit samples; returns the bytes written.
    int Decode(const BYTE* codes, int nBytes, int16_t* out, int capacity);
    // One code; `low` is the lower clamp (-32767 here, -32768 for the voice frames).
    static int Step(int code, int& predictor, int& index, int low = -32767);

    int16_t m_nPredictor = 0;
    int m_nIndex = 0;
};

// ITU-T G.711 mu-law expansion (-32124..32124).
int16_t DecodeMuLaw(BYTE code);
// n codes into n samples.
void DecodeMuLaw(const BYTE* codes, int n, int16_t* out);
