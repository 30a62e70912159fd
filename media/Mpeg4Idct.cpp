/*
 * Turns one 8 x 8 block of coefficients into pixels, either stored over the destination or added
 * to what is already there, and clamped to 0..255. With SSE2, Transform loads the block, finds
 * which halves are zero and picks the Idct variant that skips them; that runs transpose, row pass,
 * transpose and column pass in place on eight registers. Without SSE2 the same two entry points
 * work on a copy of the block through InverseDctPut and InverseDctAdd. Nothing is kept between
 * calls.
 */
#include "media/Mpeg4Idct.h"

#include "media/Idct.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)

namespace {
namespace mpeg4idct {

// The constants and shifts of media/Idct.cpp.
constexpr int W1 = 22725, W2 = 21407, W3 = 19266, W4 = 16384, W5 = 12873, W6 = 8867, W7 = 4520;
// The shifts total 31 bits against the 28 that two multiplications by W4 (2 to the 14th) add,
// which leaves a division by 8. A lone DC of 80 becomes (80 * 16384 + 1024) >> 11 = 640 in the row
// pass and (640 * 16384 + 524288) >> 20 = 10 in every pixel.
constexpr int kRowShift = 11, kColShift = 20;

// Repeats (a, b) with a in the even lanes, so that _mm_madd_epi16 on interleaved x and y gives x *
// a + y * b in each 32-bit lane.
inline __m128i Pair(int a, int b) {
    return _mm_set_epi16(int16_t(b), int16_t(a), int16_t(b), int16_t(a), int16_t(b), int16_t(a), int16_t(b),
                         int16_t(a));
}

// One 1-D pass over eight lanes: x[k] holds coefficient k of each lane. HighZero: x[4..7] are zero;
// UpperLanesZero: lanes 4..7 of every x[k] are zero (their results are zero too: the rounding term
// alone shifts out).
template <int Shift, bool HighZero, bool UpperLanesZero>
__attribute__((always_inline)) inline void Pass(__m128i x[8]) {
    const __m128i k04p = Pair(W4, W4), k04m = Pair(W4, -W4);
    const __m128i k26a = Pair(W2, W6), k26b = Pair(W6, -W2);
    // For the odd coefficients the last letter names the output pair: a feeds outputs 0 and 7, b 1
    // and 6, c 2 and 5, d 3 and 4.
    const __m128i k13a = Pair(W1, W3), k57a = Pair(W5, W7);
    const __m128i k13b = Pair(W3, -W7), k57b = Pair(-W1, -W5);
    const __m128i k13c = Pair(W5, -W1), k57c = Pair(W7, W3);
    const __m128i k13d = Pair(W7, -W5), k57d = Pair(W3, -W1);
    // Added to the even part only, this reaches each of the eight outputs exactly once, because
    // every output is an even sum plus or minus an odd one.
    const __m128i rnd = _mm_set1_epi32(1 << (Shift - 1));
    __m128i y[2][8];
    // The products are 32 bits wide, so a register holds four lanes: half 0 is lanes 0..3, half 1
    // lanes 4..7. With one half, y[1] stays unset and must not be read.
    constexpr int halves = UpperLanesZero ? 1 : 2;
#pragma GCC unroll 2
    for (int h = 0; h < halves; ++h) {
        const __m128i p04 = h ? _mm_unpackhi_epi16(x[0], x[4]) : _mm_unpacklo_epi16(x[0], x[4]);
        const __m128i p26 = h ? _mm_unpackhi_epi16(x[2], x[6]) : _mm_unpacklo_epi16(x[2], x[6]);
        const __m128i p13 = h ? _mm_unpackhi_epi16(x[1], x[3]) : _mm_unpacklo_epi16(x[1], x[3]);
        const __m128i a0 = _mm_add_epi32(_mm_madd_epi16(p04, k04p), rnd);
        // With x[4] zero, the sum and the difference of x[0] and x[4] are the same value.
        const __m128i a1 = HighZero ? a0 : _mm_add_epi32(_mm_madd_epi16(p04, k04m), rnd);
        const __m128i a3 = _mm_madd_epi16(p26, k26a);
        const __m128i a2 = _mm_madd_epi16(p26, k26b);
        const __m128i e0 = _mm_add_epi32(a0, a3), e3 = _mm_sub_epi32(a0, a3);
        const __m128i e1 = _mm_add_epi32(a1, a2), e2 = _mm_sub_epi32(a1, a2);
        __m128i b0 = _mm_madd_epi16(p13, k13a), b1 = _mm_madd_epi16(p13, k13b);
        __m128i b2 = _mm_madd_epi16(p13, k13c), b3 = _mm_madd_epi16(p13, k13d);
        if constexpr (!HighZero) {
            const __m128i p57 = h ? _mm_unpackhi_epi16(x[5], x[7]) : _mm_unpacklo_epi16(x[5], x[7]);
            b0 = _mm_add_epi32(b0, _mm_madd_epi16(p57, k57a));
            b1 = _mm_add_epi32(b1, _mm_madd_epi16(p57, k57b));
            b2 = _mm_add_epi32(b2, _mm_madd_epi16(p57, k57c));
            b3 = _mm_add_epi32(b3, _mm_madd_epi16(p57, k57d));
        }
        // Outputs k and 7 - k share the same even and odd sums and differ only in the sign of the
        // odd one.
        y[h][0] = _mm_srai_epi32(_mm_add_epi32(e0, b0), Shift);
        y[h][7] = _mm_srai_epi32(_mm_sub_epi32(e0, b0), Shift);
        y[h][1] = _mm_srai_epi32(_mm_add_epi32(e1, b1), Shift);
        y[h][6] = _mm_srai_epi32(_mm_sub_epi32(e1, b1), Shift);
        y[h][2] = _mm_srai_epi32(_mm_add_epi32(e2, b2), Shift);
        y[h][5] = _mm_srai_epi32(_mm_sub_epi32(e2, b2), Shift);
        y[h][3] = _mm_srai_epi32(_mm_add_epi32(e3, b3), Shift);
        y[h][4] = _mm_srai_epi32(_mm_sub_epi32(e3, b3), Shift);
    }
    if constexpr (UpperLanesZero) {
        const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) x[k] = _mm_packs_epi32(y[0][k], zero);
    } else {
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) x[k] = _mm_packs_epi32(y[0][k], y[1][k]);
    }
}

// Interleaves by 16, 32 and then 64 bits; the word in register 2, lane 5 ends in register 5, lane
// 2.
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

// Rows 4..7 zero (LowRows) and columns 4..7 zero (LowCols) select the shortened passes.
template <bool LowRows, bool LowCols>
__attribute__((always_inline)) inline void Idct(__m128i r[8]) {
    Transpose(r);  // lanes are rows
    Pass<kRowShift, LowCols, LowRows>(r);
    Transpose(r);  // lanes are columns; rows 4..7 of the row pass's result are zero with LowRows
    // The row pass spreads even a block with empty right columns over all eight, so the upper
    // lanes are always computed here.
    Pass<kColShift, LowRows, false>(r);
}

__attribute__((always_inline)) inline void Transform(const int16_t* block, __m128i r[8]) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowRows = _mm_or_si128(_mm_or_si128(r[4], r[5]), _mm_or_si128(r[6], r[7]));
    __m128i all = _mm_or_si128(_mm_or_si128(_mm_or_si128(r[0], r[1]), _mm_or_si128(r[2], r[3])), lowRows);
    const bool rowsZero = _mm_movemask_epi8(_mm_cmpeq_epi16(lowRows, zero)) == 0xFFFF;
    // The upper eight mask bits are words 4..7 of all rows ORed together, that is columns 4..7. A
    // block whose only coefficient is at index 5 has rowsZero but not colsZero.
    const bool colsZero = (_mm_movemask_epi8(_mm_cmpeq_epi16(all, zero)) & 0xFF00) == 0xFF00;
    if (rowsZero && colsZero)
        Idct<true, true>(r);
    else if (rowsZero)
        Idct<true, false>(r);
    else if (colsZero)
        Idct<false, true>(r);
    else
        Idct<false, false>(r);
}

}  // namespace mpeg4idct
}  // namespace

void Mpeg4IdctPut(const int16_t block[64], uint8_t* dst, int stride) {
    __m128i r[8];
    mpeg4idct::Transform(block, r);
    for (int i = 0; i < 8; i += 2) {
        // Unsigned saturation does the clamping: -3 is stored as 0 and 300 as 255.
        const __m128i p = _mm_packus_epi16(r[i], r[i + 1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i * stride), p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (i + 1) * stride), _mm_srli_si128(p, 8));
    }
}

void Mpeg4IdctAdd(const int16_t block[64], uint8_t* dst, int stride) {
    __m128i r[8];
    mpeg4idct::Transform(block, r);
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 8; i += 2) {
        uint8_t* d0 = dst + i * stride;
        uint8_t* d1 = d0 + stride;
        const __m128i s0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d0)), zero);
        const __m128i s1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d1)), zero);
        // Clamping comes after the addition, so a negative residual can still darken a pixel: 100
        // with -30 gives 70, and 250 with 20 gives 255.
        const __m128i p = _mm_packus_epi16(_mm_adds_epi16(s0, r[i]), _mm_adds_epi16(s1, r[i + 1]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d0), p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d1), _mm_srli_si128(p, 8));
    }
}

#else

void Mpeg4IdctPut(const int16_t block[64], uint8_t* dst, int stride) {
    // The block is const for the caller, so the transform gets a writable copy.
    int16_t b[64];
    for (int i = 0; i < 64; ++i) b[i] = block[i];
    InverseDctPut(b, dst, stride);
}

void Mpeg4IdctAdd(const int16_t block[64], uint8_t* dst, int stride) {
    int16_t b[64];
    for (int i = 0; i < 64; ++i) b[i] = block[i];
    InverseDctAdd(b, dst, stride);
}

#endif
