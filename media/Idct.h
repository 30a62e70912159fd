// 8 x 8 inverse DCT in 16/32-bit fixed point (row pass >> 11, column pass >> 20, 2^14-scaled cosines),
// accurate to the IEEE 1180 limits.
#pragma once

#include <cstdint>

// In place; the result is the sample-domain block, not clipped.
void InverseDct8x8(int16_t block[64]);
// Inverse DCT, samples clipped to 0..255 and stored.
void InverseDctPut(int16_t block[64], uint8_t* dst, int stride);
// Inverse DCT, residual added to dst with saturation to 0..255.
void InverseDctAdd(int16_t block[64], uint8_t* dst, int stride);
// Only the DC coefficient is non-zero: the same results, computed directly.
void InverseDctPutDc(int dc, uint8_t* dst, int stride);
void InverseDctAddDc(int dc, uint8_t* dst, int stride);
