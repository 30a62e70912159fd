// The conversion kernels 32 pixels at a time; called only when the processor has AVX2. Each 128-bit
// half works as the 16-pixel byte-shuffle kernel does, on its own 16 pixels.
#if defined(__x86_64__) || defined(__i386__)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC target("avx2")
#endif
#endif

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Must come before the include: it makes the header define kMasks, PairChroma and Row16Split,
// which the code below uses.
#define Z_YUV_SHUFFLE 1
#include "media/YV12ToRGB24Kernels.h"

namespace {

// A 256-bit byte shuffle looks up only inside its own 128-bit half, so both halves get the same
// 16-byte mask. The aligned load relies on the alignas(16) of the mask tables.
inline __m256i Mask2(const uint8_t* m) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m)));
}

struct Masks32 {
    __m256i m[3][3], even, odd;
};

struct PairTerms32 {
    __m256i bu, guv, rv;
};

// Reads 16 samples from each plane. Widening keeps their order, so word i serves pixels 2i and
// 2i+1, and the low half serves pixels 0 to 15, as Row32 needs.
inline PairTerms32 PairChroma32(const uint8_t* cb, const uint8_t* cr) {
    const __m256i k128 = _mm256_set1_epi16(128);
    const __m256i u =
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb))), k128);
    const __m256i v =
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr))), k128);
    return {_mm256_mullo_epi16(u, _mm256_set1_epi16(129)),
            _mm256_add_epi16(_mm256_mullo_epi16(u, _mm256_set1_epi16(25)),
                             _mm256_mullo_epi16(v, _mm256_set1_epi16(52))),
            _mm256_mullo_epi16(v, _mm256_set1_epi16(102))};
}

inline void Row32(uint8_t* o, const uint8_t* yl, const PairTerms32& t, const Masks32& k) {
    const __m256i yv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yl));
    const __m256i k1184 = _mm256_set1_epi16(16 * 74);
    const __m256i ye = _mm256_sub_epi16(_mm256_maddubs_epi16(yv, k.even), k1184);
    const __m256i yo = _mm256_sub_epi16(_mm256_maddubs_epi16(yv, k.odd), k1184);
    // The pack works within each half and so leaves 8 even pixels followed by 8 odd ones there,
    // the order the shuffle masks expect. A pack across halves would break them.
    const __m256i b = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_adds_epi16(ye, t.bu), 6),
                                          _mm256_srai_epi16(_mm256_adds_epi16(yo, t.bu), 6));
    const __m256i g = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_sub_epi16(ye, t.guv), 6),
                                          _mm256_srai_epi16(_mm256_sub_epi16(yo, t.guv), 6));
    const __m256i r = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(ye, t.rv), 6),
                                          _mm256_srai_epi16(_mm256_add_epi16(yo, t.rv), 6));
    __m256i x[3];
    for (int v = 0; v < 3; ++v)
        x[v] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(b, k.m[v][0]), _mm256_shuffle_epi8(g, k.m[v][1])),
            _mm256_shuffle_epi8(r, k.m[v][2]));
    // x[v] holds bytes 16 v.. of the first 16 pixels in its low half and of the next 16 in its high half.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(x[0], x[1], 0x20));
    // Selector 0x30 joins the low half of x[2], bytes 32 to 47 of the first 16 pixels, to the high
    // half of x[0], bytes 0 to 15 of the next 16.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), _mm256_permute2x128_si256(x[2], x[0], 0x30));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 64), _mm256_permute2x128_si256(x[1], x[2], 0x31));
}

}  // namespace

// Returns how many pixels were done, a multiple of 16, so the caller knows where the rest begins:
// width 40 gives 32. A null yl1 means a single row, and o1 is then not touched.
int Yv12RowPairAvx2(uint8_t* o0, uint8_t* o1, const uint8_t* yl0, const uint8_t* yl1, const uint8_t* cbl,
                    const uint8_t* crl, int width) {
    Masks32 k;
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c) k.m[v][c] = Mask2(kMasks.m[v][c]);
    k.even = Mask2(kMasks.even);
    k.odd = Mask2(kMasks.odd);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const PairTerms32 t = PairChroma32(cbl + x / 2, crl + x / 2);
        Row32(o0 + 3 * x, yl0 + x, t, k);
        if (yl1) Row32(o1 + 3 * x, yl1 + x, t, k);
    }
    // Runs at most once, as fewer than 32 pixels are left: width 56 takes 32, then 16, and returns
    // 48.
    for (; x + 16 <= width; x += 16) {
        const PairTerms t = PairChroma(cbl + x / 2, crl + x / 2);
        Row16Split(o0 + 3 * x, yl0 + x, t);
        if (yl1) Row16Split(o1 + 3 * x, yl1 + x, t);
    }
    return x;
}
#endif
