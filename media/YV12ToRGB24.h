// Planar 4:2:0 to packed 24-bit B, G, R (studio-range BT.601 in units of 1/64; white is 253), and
// to packed 4:2:2. Width a multiple of 8, height even; a negative height reads the source bottom-up.
#pragma once

#include <cstdint>

void ConvertYV12ToRGB24(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                        int yStride, int cStride, int width, int height);

// Y0 Cb Y1 Cr and Cb Y0 Cr Y1 per two pixels; strides in pixels.
void Yv12ToYuy2Mmx(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                   int yStride, int cStride, int width, int height);
void Yv12ToUyvyMmx(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                   int yStride, int cStride, int width, int height);

inline void Yv12ToRgb24Mmx(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* cb,
                           const uint8_t* cr, int yStride, int cStride, int width, int height) {
    ConvertYV12ToRGB24(dst, dstStride, y, cb, cr, yStride, cStride, width, height);
}
