/*
 * Converts planar 4:2:0 pictures to packed 24-bit blue, green, red pixels or to packed 4:2:2. The
 * RGB path takes two output rows at a time, since both use one chroma row; a vector kernel picked
 * by CPU feature does the left part and scalar code finishes each row. The 4:2:2 path goes row by
 * row in scalar code. In both, a negative height flips the picture vertically, and destination
 * strides count pixels, not bytes.
 */
#include "media/YV12ToRGB24.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include "media/YV12ToRGB24Kernels.h"
#endif

// The SSSE3 and AVX2 builds of the kernels (YV12ToRGB24Ssse3.cpp, YV12ToRGB24Avx2.cpp).
int Yv12RowPairSsse3(uint8_t* o0, uint8_t* o1, const uint8_t* yl0, const uint8_t* yl1, const uint8_t* cbl,
                     const uint8_t* crl, int width);
int Yv12RowPairAvx2(uint8_t* o0, uint8_t* o1, const uint8_t* yl0, const uint8_t* yl1, const uint8_t* cbl,
                    const uint8_t* crl, int width);

namespace {

inline int Sat16(int v) {
    return std::clamp(v, -32768, 32767);
}
inline uint8_t Sat8(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}

// One pixel, with the 16-bit saturation of the vector code.
inline void Pixel(uint8_t* o, int y, int u, int v) {
    // Fixed point with 6 fraction bits: luma 235 with neutral chroma gives 219 * 74 = 16206, and
    // 16206 >> 6 = 253.
    const int yy = int16_t((y - 16) * 74);
    o[0] = Sat8(Sat16(yy + 129 * u) >> 6);
    o[1] = Sat8(Sat16(Sat16(yy - 25 * u) - 52 * v) >> 6);
    o[2] = Sat8(Sat16(yy + 102 * v) >> 6);
}

// Columns count from the row start, so a span can begin where a kernel stopped and still find its
// chroma at x / 2.
void PlainSpan(uint8_t* o, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int from, int to) {
    for (int x = from; x < to; ++x) Pixel(o + 3 * x, y[x], cb[x / 2] - 128, cr[x / 2] - 128);
}

#if defined(__SSE2__)

int RowPairSse2(uint8_t* o0, uint8_t* o1, const uint8_t* yl0, const uint8_t* yl1, const uint8_t* cbl,
                const uint8_t* crl, int width) {
    return RowPairBody(o0, o1, yl0, yl1, cbl, crl, width);
}

// Set during static initialisation; a conversion run earlier than that may read false and take a
// slower kernel.
const bool g_ssse3 = __builtin_cpu_supports("ssse3");
const bool g_avx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

void ConvertYV12ToRGB24(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                        int yStride, int cStride, int width, int height) {
    if (!dst || !y || !cb || !cr || width <= 0 || height == 0) return;
    const bool bottomUp = height < 0;
    const int h = std::abs(height);
    for (int r = 0; r < h; r += 2) {
        const int s0 = bottomUp ? h - 1 - r : r;
        // With height -4, output rows 0 and 1 read source rows 3 and 2, and both use chroma row 1.
        const int s1 = bottomUp ? s0 - 1 : s0 + 1;
        // An odd height leaves a last row without a partner; s1 and o1 are then not valid rows,
        // and a null yl1 marks this.
        const bool two = r + 1 < h;
        const uint8_t* yl0 = y + s0 * yStride;
        const uint8_t* yl1 = two ? y + s1 * yStride : nullptr;
        const uint8_t* cbl = cb + (std::min(s0, two ? s1 : s0) / 2) * cStride;
        const uint8_t* crl = cr + (std::min(s0, two ? s1 : s0) / 2) * cStride;
        uint8_t* o0 = dst + size_t(r) * dstStride * 3;
        uint8_t* o1 = o0 + size_t(dstStride) * 3;
        int x = 0;
#if defined(__SSE2__)
        // The returned x is the first column left for PlainSpan; without SSE2 it stays 0 and the
        // whole row is scalar.
        if (g_avx2)
            x = Yv12RowPairAvx2(o0, o1, yl0, yl1, cbl, crl, width);
        else if (g_ssse3)
            x = Yv12RowPairSsse3(o0, o1, yl0, yl1, cbl, crl, width);
        else
            x = RowPairSse2(o0, o1, yl0, yl1, cbl, crl, width);
#endif
        PlainSpan(o0, yl0, cbl, crl, x, width);
        if (two) PlainSpan(o1, yl1, cbl, crl, x, width);
    }
}

namespace {

void Packed(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int yStride,
            int cStride, int width, int height, bool uyvy) {
    if (!dst || !y || !cb || !cr || width <= 0 || height == 0) return;
    const bool bottomUp = height < 0;
    const int h = std::abs(height);
    for (int r = 0; r < h; ++r) {
        const int s = bottomUp ? h - 1 - r : r;
        const uint8_t* yl = y + s * yStride;
        const uint8_t* cbl = cb + (s / 2) * cStride;
        const uint8_t* crl = cr + (s / 2) * cStride;
        uint8_t* o = dst + size_t(r) * dstStride * 2;
        // Pixels go out in pairs sharing one chroma sample, so an odd last column is not written:
        // width 5 yields 8 bytes.
        for (int x = 0; x + 1 < width; x += 2, o += 4) {
            if (uyvy)
                o[0] = cbl[x / 2], o[1] = yl[x], o[2] = crl[x / 2], o[3] = yl[x + 1];
            else
                o[0] = yl[x], o[1] = cbl[x / 2], o[2] = yl[x + 1], o[3] = crl[x / 2];
        }
    }
}

}  // namespace

void Yv12ToYuy2Mmx(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                   int yStride, int cStride, int width, int height) {
    Packed(dst, dstStride, y, cb, cr, yStride, cStride, width, height, false);
}

void Yv12ToUyvyMmx(uint8_t* dst, int dstStride, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                   int yStride, int cStride, int width, int height) {
    Packed(dst, dstStride, y, cb, cr, yStride, cStride, width, height, true);
}
