// Watermark coefficient readers for MPEG-2 and JPEG pictures: they walk a picture's syntax only as
// far as needed to feed each macroblock's (or 4:2:0 MCU's) six blocks of levels to the check.
#pragma once

#include <cstddef>
#include <cstdint>

struct Mpeg4DecoderState;
struct Mpeg4BitReader;

// 1 when a picture was walked, 0 otherwise.
int CheckWatermarkMpeg2(Mpeg4DecoderState& st, Mpeg4BitReader& br, const uint8_t* data, size_t length);
// Walks a copy of the frame with the compressed bytes gathered; the frame itself is left as it is.
int CheckWatermarkJpeg(Mpeg4DecoderState& st, Mpeg4BitReader& br, const uint8_t* data, size_t length);
