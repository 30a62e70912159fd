// Half-sample block prediction and border padding of the MPEG-4 decoder.
#pragma once

#include <cstdint>

// Predicts a width x height block (width 8 or 16) from src (the integer source position) into dst.
// halfX/halfY select the interpolation; rounding is vop_rounding_type; with average the result is
// combined with what dst holds as (r + t + 1) >> 1.
void PredictBlock(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width, int height,
                  int halfX, int halfY, int rounding, bool average);

// Repeats the edge samples of a width x height picture area over a border of the given size.
void PadPlaneBorders(uint8_t* origin, int stride, int width, int height, int border);
