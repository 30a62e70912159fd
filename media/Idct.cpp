/*
 * Turns an 8 x 8 block of DCT coefficients into samples or residuals with two 1-D passes, first
 * along the rows and then down the columns. The SSE2 build runs a pass over eight lanes at once
 * and transposes before each pass; the other build walks the block with a stride. Both round and
 * saturate at the same points, so that their results agree. The public functions differ in what
 * follows the passes: the block is written back, stored as clipped pixels, or added to the pixels
 * already there. The two DC functions skip the passes and compute the one value the whole block
 * would take.
 */
#include "media/Idct.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// cos(k pi / 16) * sqrt(2) * 2^14
constexpr int W1 = 22725, W2 = 21407, W3 = 19266, W4 = 16384, W5 = 12873, W6 = 8867, W7 = 4520;
// The shifts add up to 31: 28 bits for the two cosine factors of 2^14, and 3 for the 2-D
// transform's division by 8. The row pass drops 11 of its 14 bits, so three fraction bits survive
// into the column pass. With DC 80 alone, the row pass gives (16384 * 80 + 1024) >> 11 = 640 and
// the column pass (16384 * 640 + 524288) >> 20 = 10, which is 80 / 8.
constexpr int kRowShift = 11, kColShift = 20;

#if defined(__SSE2__)

// Puts a in the even lanes and b in the odd ones. A multiply-add with two interleaved registers u
// and v then yields a * u + b * v as 32 bits per lane pair, which is the form Pass needs.
inline __m128i Pair(int a, int b) {
    return _mm_set_epi16(int16_t(b), int16_t(a), int16_t(b), int16_t(a), int16_t(b), int16_t(a), int16_t(b),
                         int16_t(a));
}

// One 1-D pass over eight lanes: x[k] holds coefficient k of each lane.
template <int Shift>
__attribute__((always_inline)) inline void Pass(__m128i x[8]) {
    const __m128i k04p = Pair(W4, W4), k04m = Pair(W4, -W4);
    const __m128i k26a = Pair(W2, W6), k26b = Pair(W6, -W2);
    const __m128i k13a = Pair(W1, W3), k57a = Pair(W5, W7);
    const __m128i k13b = Pair(W3, -W7), k57b = Pair(-W1, -W5);
    const __m128i k13c = Pair(W5, -W1), k57c = Pair(W7, W3);
    const __m128i k13d = Pair(W7, -W5), k57d = Pair(W3, -W1);
    // Half of the divisor, for rounding to nearest. It goes into a0 and a1 alone: each of e0 to e3
    // is built from exactly one of these, so each output gets it once.
    const __m128i rnd = _mm_set1_epi32(1 << (Shift - 1));
    __m128i y[2][8];
    // The sums need 32 bits, so one register holds four lanes: h = 0 works on the low four and h =
    // 1 on the high four.
    for (int h = 0; h < 2; ++h) {
        const __m128i p04 = h ? _mm_unpackhi_epi16(x[0], x[4]) : _mm_unpacklo_epi16(x[0], x[4]);
        const __m128i p26 = h ? _mm_unpackhi_epi16(x[2], x[6]) : _mm_unpacklo_epi16(x[2], x[6]);
        const __m128i p13 = h ? _mm_unpackhi_epi16(x[1], x[3]) : _mm_unpacklo_epi16(x[1], x[3]);
        const __m128i p57 = h ? _mm_unpackhi_epi16(x[5], x[7]) : _mm_unpacklo_epi16(x[5], x[7]);
        const __m128i a0 = _mm_add_epi32(_mm_madd_epi16(p04, k04p), rnd);
        const __m128i a1 = _mm_add_epi32(_mm_madd_epi16(p04, k04m), rnd);
        const __m128i a3 = _mm_madd_epi16(p26, k26a);
        const __m128i a2 = _mm_madd_epi16(p26, k26b);
        const __m128i e0 = _mm_add_epi32(a0, a3), e3 = _mm_sub_epi32(a0, a3);
        const __m128i e1 = _mm_add_epi32(a1, a2), e2 = _mm_sub_epi32(a1, a2);
        const __m128i b0 = _mm_add_epi32(_mm_madd_epi16(p13, k13a), _mm_madd_epi16(p57, k57a));
        const __m128i b1 = _mm_add_epi32(_mm_madd_epi16(p13, k13b), _mm_madd_epi16(p57, k57b));
        const __m128i b2 = _mm_add_epi32(_mm_madd_epi16(p13, k13c), _mm_madd_epi16(p57, k57c));
        const __m128i b3 = _mm_add_epi32(_mm_madd_epi16(p13, k13d), _mm_madd_epi16(p57, k57d));
        // Outputs k and 7 - k share the even part e and take the odd part b with opposite signs,
        // so four sums and four differences give the eight outputs.
        y[h][0] = _mm_srai_epi32(_mm_add_epi32(e0, b0), Shift);
        y[h][7] = _mm_srai_epi32(_mm_sub_epi32(e0, b0), Shift);
        y[h][1] = _mm_srai_epi32(_mm_add_epi32(e1, b1), Shift);
        y[h][6] = _mm_srai_epi32(_mm_sub_epi32(e1, b1), Shift);
        y[h][2] = _mm_srai_epi32(_mm_add_epi32(e2, b2), Shift);
        y[h][5] = _mm_srai_epi32(_mm_sub_epi32(e2, b2), Shift);
        y[h][3] = _mm_srai_epi32(_mm_add_epi32(e3, b3), Shift);
        y[h][4] = _mm_srai_epi32(_mm_sub_epi32(e3, b3), Shift);
    }
    // Joins the two halves again and saturates to 16 bits, the width the next pass multiplies;
    // Sat16 does the same in the plain build.
    for (int k = 0; k < 8; ++k) x[k] = _mm_packs_epi32(y[0][k], y[1][k]);
}

// Interleaves 16-, then 32-, then 64-bit units, after which r[k] holds element k of the eight
// former rows. Applying it twice restores the order.
__attribute__((always_inline)) inline void Transpose(__m128i r[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Rows of the sample-domain result in r[0..7].
__attribute__((always_inline)) inline void Idct(const int16_t* block, __m128i r[8]) {
    for (int i = 0; i < 8; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
    Transpose(r);  // lanes are rows: the pass transforms along each row
    Pass<kRowShift>(r);
    Transpose(r);  // lanes are columns
    Pass<kColShift>(r);
}

#else

inline int16_t Sat16(int v) {
    return int16_t(std::clamp(v, -32768, 32767));
}

// One 1-D transform of x[0], x[s], ... x[7s] in place.
template <int Shift>
void Pass1(int16_t* x, int s) {
    // The eight inputs are read before the first store, because the outputs overwrite them in
    // place.
    const int x0 = x[0], x1 = x[s], x2 = x[2 * s], x3 = x[3 * s], x4 = x[4 * s], x5 = x[5 * s], x6 = x[6 * s],
              x7 = x[7 * s];
    const int rnd = 1 << (Shift - 1);
    const int a0 = W4 * x0 + W4 * x4 + rnd, a1 = W4 * x0 - W4 * x4 + rnd;
    const int a3 = W2 * x2 + W6 * x6, a2 = W6 * x2 - W2 * x6;
    const int e0 = a0 + a3, e3 = a0 - a3, e1 = a1 + a2, e2 = a1 - a2;
    const int b0 = W1 * x1 + W3 * x3 + W5 * x5 + W7 * x7;
    const int b1 = W3 * x1 - W7 * x3 - W1 * x5 - W5 * x7;
    const int b2 = W5 * x1 - W1 * x3 + W7 * x5 + W3 * x7;
    const int b3 = W7 * x1 - W5 * x3 + W3 * x5 - W1 * x7;
    x[0] = Sat16((e0 + b0) >> Shift);
    x[7 * s] = Sat16((e0 - b0) >> Shift);
    x[s] = Sat16((e1 + b1) >> Shift);
    x[6 * s] = Sat16((e1 - b1) >> Shift);
    x[2 * s] = Sat16((e2 + b2) >> Shift);
    x[5 * s] = Sat16((e2 - b2) >> Shift);
    x[3 * s] = Sat16((e3 + b3) >> Shift);
    x[4 * s] = Sat16((e3 - b3) >> Shift);
}

void IdctPlain(int16_t* b) {
    // Rows come first here as in the SSE2 path. Each pass rounds and saturates, so swapping them
    // would change low bits and break the match between the builds.
    for (int i = 0; i < 8; ++i) Pass1<kRowShift>(b + 8 * i, 1);
    for (int i = 0; i < 8; ++i) Pass1<kColShift>(b + i, 8);
}

#endif

inline uint8_t Clip8(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}

}  // namespace

void InverseDct8x8(int16_t block[64]) {
#if defined(__SSE2__)
    __m128i r[8];
    Idct(block, r);
    for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * i), r[i]);
#else
    IdctPlain(block);
#endif
}

void InverseDctPut(int16_t block[64], uint8_t* dst, int stride) {
#if defined(__SSE2__)
    __m128i r[8];
    Idct(block, r);
    for (int i = 0; i < 8; i += 2) {
        // Packing saturates to 0..255 and joins two rows: row i ends up in the low eight bytes,
        // row i + 1 in the high eight, which the shift below brings down for the second store.
        const __m128i p = _mm_packus_epi16(r[i], r[i + 1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i * stride), p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (i + 1) * stride), _mm_srli_si128(p, 8));
    }
#else
    // Here the block doubles as work space and holds the unclipped samples afterwards, while the
    // SSE2 path leaves it as it was. Callers cannot count on its contents after the call.
    IdctPlain(block);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) dst[y * stride + x] = Clip8(block[8 * y + x]);
#endif
}

void InverseDctAdd(int16_t block[64], uint8_t* dst, int stride) {
#if defined(__SSE2__)
    __m128i r[8];
    Idct(block, r);
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 8; i += 2) {
        uint8_t* d0 = dst + i * stride;
        uint8_t* d1 = d0 + stride;
        const __m128i s0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d0)), zero);
        const __m128i s1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d1)), zero);
        // The saturating add matters for large residuals: 255 + 32767 stays at 32767 and packs to
        // 255, where a wrapping add would turn negative and pack to 0.
        const __m128i p = _mm_packus_epi16(_mm_adds_epi16(s0, r[i]), _mm_adds_epi16(s1, r[i + 1]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d0), p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d1), _mm_srli_si128(p, 8));
    }
#else
    IdctPlain(block);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) dst[y * stride + x] = Clip8(dst[y * stride + x] + block[8 * y + x]);
#endif
}

void InverseDctPutDc(int dc, uint8_t* dst, int stride) {
    // For a lone DC the two passes reduce to (dc + 4) >> 3, for example 84 >> 3 = 10 for 80. The
    // clamp mirrors the saturation after the row pass, which multiplies DC by 8: 5000 would
    // saturate at 32767 there and end as 512, and (4095 + 4) >> 3 is 512 too.
    const uint8_t v = Clip8((std::clamp(dc, -4096, 4095) + 4) >> 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) dst[y * stride + x] = v;
}

void InverseDctAddDc(int dc, uint8_t* dst, int stride) {
    const int v = (std::clamp(dc, -4096, 4095) + 4) >> 3;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // After the clamp v lies within -512..512, so it fits the 16-bit lanes.
    const __m128i add = _mm_set1_epi16(int16_t(v));
    for (int y = 0; y < 8; ++y) {
        uint8_t* d = dst + y * stride;
        const __m128i s = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(_mm_adds_epi16(s, add), zero));
    }
#else
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) dst[y * stride + x] = Clip8(dst[y * stride + x] + v);
#endif
}
