// Line work on a picture buffer in place, bounded by the buffer's capacity: deinterlacing of 480- and
// 576-line pictures and the weave of pictures that come as two fields one after the other.
#pragma once

#include <cstddef>

#include "platform/base/Types.h"

// The bytes a picture takes: planar 4:2:0 at `width` bytes a luma line, or RGB24 of `width` pixels.
std::size_t PictureBytes(int width, int height, bool bRgb);

// Method 0 copies every even line onto the odd line below it; method 1 replaces every odd line that
// has lines on both sides by the truncated mean of the two; other methods do nothing. Each plane of a
// YUV picture is treated alike. False (and a trace) when the picture does not fit `capacity`.
bool Deinterlace(BYTE* buffer, std::size_t capacity, int width, int height, bool bRgb, int method);

// A planar 4:2:0 picture holding its first field's lines, then its second field's, in each plane:
// woven (bWeave) or line-doubled from the first field. False (and a trace) when it does not fit.
bool WeaveFields(BYTE* buffer, std::size_t capacity, int width, int height, bool bWeave);
