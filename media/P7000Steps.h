// The step the P7000 decode loops share with the e-map's live popup: one picture from the two field
// decoders (or one), and in RGB converted and stored bottom-up.
#pragma once

#include <cstddef>

#include "platform/base/Types.h"

class CIvnetH264Decoder;

// Field mode 2: decoder 1 takes the first `firstLength` bytes, decoder 2 the rest of `length`; else
// decoder 1 the first `firstLength`. A first length past the data is cut to it. Held under the ivnet
// lock by the caller.
void DecodeP7000Picture(CIvnetH264Decoder* const decoders[2], int fieldMode, DWORD firstLength, DWORD length,
                        int width, int height, const BYTE* input, BYTE* output, std::size_t capacity,
                        bool rgb, BYTE* conversion);
