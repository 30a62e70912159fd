/*
 * Builds prediction blocks at whole or half sample positions and extends picture edges into the
 * border around them. PredictBlock chooses the 16- or 8-wide Predict, which with SSE2 jumps
 * through a table to a specialised row loop and otherwise runs one scalar loop; both give the same
 * bytes. Positions are not clipped, so a reference picture needs PadPlaneBorders before a block
 * that reaches outside it is predicted. The functions keep no state between calls.
 */
#include "media/Mpeg4Prediction.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)

// Unaligned loads, since a block may start at any byte. Width 8 reads only 8 bytes and zeroes the
// upper half.
template <int W>
inline __m128i Load(const uint8_t* p) {
    if constexpr (W == 16)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    else
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Width 8 writes only the low 8 bytes, leaving the samples beside the block alone.
template <int W>
inline void Store(uint8_t* p, __m128i v) {
    if constexpr (W == 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// (a + b + 1 - rounding) >> 1 for bytes.
inline __m128i Avg2(__m128i a, __m128i b, int rounding) {
    const __m128i r = _mm_avg_epu8(a, b);
    if (!rounding) return r;
    // The byte average rounds up, so 1 is taken off where the sum is odd: 4 and 7 average to 6,
    // their lowest bits differ, and the result is 5.
    return _mm_sub_epi8(r, _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// One case of interpolation and averaging per instance: the row loops carry no tests.
template <int W, bool HX, bool HY, bool Average>
void PredictCase(const uint8_t* src, int ss, uint8_t* dst, int ds, int h, int rounding) {
    if constexpr (HX && HY) {
        const __m128i zero = _mm_setzero_si128();
        // Sums are widened to 16 bits because four samples reach 1020. With 10, 11, 12, 13 the
        // result is 48 >> 2 = 12, or 47 >> 2 = 11 when rounding is 1.
        const __m128i bias = _mm_set1_epi16(int16_t(2 - rounding));
        const __m128i a = Load<W>(src), b = Load<W>(src + 1);
        __m128i sumLo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        __m128i sumHi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        for (int y = 0; y < h; ++y) {
            src += ss;
            const __m128i c = Load<W>(src), d = Load<W>(src + 1);
            const __m128i nLo = _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero));
            const __m128i nHi = _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero));
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sumLo, nLo), bias), 2);
            const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sumHi, nHi), bias), 2);
            __m128i r = _mm_packus_epi16(lo, hi);
            // Averaging with dst rounds up whatever the rounding argument says.
            if constexpr (Average) r = _mm_avg_epu8(r, Load<W>(dst));
            Store<W>(dst, r);
            dst += ds;
            // The lower row's sums become the next upper row's, so each source row is loaded once;
            // h + 1 rows are read in total.
            sumLo = nLo;
            sumHi = nHi;
        }
    } else {
        for (int y = 0; y < h; ++y) {
            __m128i r = Load<W>(src);
            if constexpr (HX)
                r = Avg2(r, Load<W>(src + 1), rounding);
            else if constexpr (HY)
                r = Avg2(r, Load<W>(src + ss), rounding);
            if constexpr (Average) r = _mm_avg_epu8(r, Load<W>(dst));
            Store<W>(dst, r);
            src += ss;
            dst += ds;
        }
    }
}

template <int W>
void Predict(const uint8_t* src, int ss, uint8_t* dst, int ds, int h, int hx, int hy, int rounding,
             bool average) {
    using Fn = void (*)(const uint8_t*, int, uint8_t*, int, int, int);
    // The order must match the index built below: halfX counts 4, halfY 2 and average 1, so halfX
    // with average picks entry 5.
    static constexpr Fn kCases[8] = {
        PredictCase<W, false, false, false>, PredictCase<W, false, false, true>,
        PredictCase<W, false, true, false>,  PredictCase<W, false, true, true>,
        PredictCase<W, true, false, false>,  PredictCase<W, true, false, true>,
        PredictCase<W, true, true, false>,   PredictCase<W, true, true, true>,
    };
    kCases[(hx ? 4 : 0) | (hy ? 2 : 0) | (average ? 1 : 0)](src, ss, dst, ds, h, rounding);
}

#else

template <int W>
void Predict(const uint8_t* src, int ss, uint8_t* dst, int ds, int h, int hx, int hy, int rounding,
             bool average) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < W; ++x) {
            // halfX and halfY serve as offsets here, so they must be 0 or 1.
            const int a = src[x], b = src[x + hx], c = src[x + hy * ss], d = src[x + hx + hy * ss];
            int r;
            if (hx && hy)
                r = (a + b + c + d + 2 - rounding) >> 2;
            else if (hx || hy)
                r = (a + (hx ? b : c) + 1 - rounding) >> 1;
            else
                r = a;
            if (average) r = (r + dst[x] + 1) >> 1;
            dst[x] = uint8_t(r);
        }
        src += ss;
        dst += ds;
    }
}

#endif

}  // namespace

void PredictBlock(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width, int height,
                  int halfX, int halfY, int rounding, bool average) {
    // Every width other than 16 is handled as 8.
    if (width == 16)
        Predict<16>(src, srcStride, dst, dstStride, height, halfX, halfY, rounding, average);
    else
        Predict<8>(src, srcStride, dst, dstStride, height, halfX, halfY, rounding, average);
}

// The buffer must hold border samples on all four sides of origin, within the stride.
void PadPlaneBorders(uint8_t* origin, int stride, int width, int height, int border) {
#if defined(__SSE2__)
    // Whole 16-byte stores fill the border exactly only when it is a multiple of 16; other sizes
    // take the memset path.
    if (border % 16 == 0) {
        // Two calls of memset a row cost more than their 16-byte stores.
        for (int y = 0; y < height; ++y) {
            uint8_t* row = origin + y * stride;
            const __m128i l = _mm_set1_epi8(char(row[0])), r = _mm_set1_epi8(char(row[width - 1]));
            for (int i = 0; i < border; i += 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row - border + i), l);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + width + i), r);
            }
        }
    } else
#endif
        for (int y = 0; y < height; ++y) {
            uint8_t* row = origin + y * stride;
            std::memset(row - border, row[0], border);
            std::memset(row + width, row[width - 1], border);
        }
    // Rows are copied with their side borders, which must already be filled, so the corners take
    // the corner samples. A width of 16 with border 16 copies 48 bytes.
    const int full = width + 2 * border;
    for (int y = 1; y <= border; ++y) {
        std::memcpy(origin - border - y * stride, origin - border, full);
        std::memcpy(origin - border + (height - 1 + y) * stride, origin - border + (height - 1) * stride,
                    full);
    }
}
