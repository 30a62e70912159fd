// SIMD kernels of the YV12 to RGB24 conversion, compiled once for SSE2 and once for SSSE3 (each
// translation unit gets its own internal copy).
#pragma once

#include <cstdint>

#include <emmintrin.h>
#if defined(Z_YUV_SHUFFLE)
#include <tmmintrin.h>
#endif

namespace {

// B, G, R bytes of 16 pixels into 48 interleaved bytes.
inline void StoreBgr16(uint8_t* o, __m128i b, __m128i g, __m128i r) {
    const __m128i zero = _mm_setzero_si128();
    // Interleaving bytes, then words, makes 4-byte pixels B, G, R, 0; px[0] holds pixels 0 to 3
    // and px[3] pixels 12 to 15.
    const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
    const __m128i r0Lo = _mm_unpacklo_epi8(r, zero), r0Hi = _mm_unpackhi_epi8(r, zero);
    __m128i px[4] = {_mm_unpacklo_epi16(bgLo, r0Lo), _mm_unpackhi_epi16(bgLo, r0Lo),
                     _mm_unpacklo_epi16(bgHi, r0Hi), _mm_unpackhi_epi16(bgHi, r0Hi)};
    // Each mask keeps the three colour bytes of one pixel. Shifting pixel n down by n bytes closes
    // the zero gaps before it, so pixel 3 moves from byte 12 to byte 9.
    const __m128i m0 = _mm_setr_epi32(0xFFFFFF, 0, 0, 0), m1 = _mm_setr_epi32(0, 0xFFFFFF, 0, 0);
    const __m128i m2 = _mm_setr_epi32(0, 0, 0xFFFFFF, 0), m3 = _mm_setr_epi32(0, 0, 0, 0xFFFFFF);
    for (auto& p : px)  // 4 pixels of 4 bytes -> 12 bytes at the bottom
        p = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(p, m0), _mm_srli_si128(_mm_and_si128(p, m1), 1)),
            _mm_or_si128(_mm_srli_si128(_mm_and_si128(p, m2), 2), _mm_srli_si128(_mm_and_si128(p, m3), 3)));
    // Four groups of 12 bytes fill three stores of 16: 12 + 4, then 8 + 8, then 4 + 12. The OR
    // works because the bytes above each group are zero.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_or_si128(px[0], _mm_slli_si128(px[1], 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16),
                     _mm_or_si128(_mm_srli_si128(px[1], 4), _mm_slli_si128(px[2], 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 32),
                     _mm_or_si128(_mm_srli_si128(px[2], 8), _mm_slli_si128(px[3], 4)));
}

#if defined(Z_YUV_SHUFFLE)
// With byte shuffles: luma is split into even and odd pixels (which share their chroma sample), and
// the store's shuffles put the pixels back in order.
struct ShuffleMasks {
    alignas(16) uint8_t m[3][3][16];  // [output vector][channel][byte]
    alignas(16) uint8_t even[16], odd[16];
    // Output byte k belongs to pixel k / 3 and channel k % 3. For v = 1, i = 0, k is 16: green of
    // pixel 5, which is odd and so sits at 8 + 2 = 10. The other two channels get 0x80, which
    // makes the shuffle write zero.
    ShuffleMasks() {
        for (int v = 0; v < 3; ++v)
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 16; ++i) {
                    const int k = 16 * v + i, px = k / 3;
                    m[v][c][i] = k % 3 == c ? uint8_t((px & 1) ? 8 + px / 2 : px / 2) : 0x80;
                }
        // With these weights the multiply-add yields 74 times one pixel of each pair and drops the
        // other. The weights are read as signed bytes, so they may not exceed 127; the largest
        // result, 255 * 74 = 18870, fits a signed word.
        for (int i = 0; i < 16; ++i) even[i] = (i & 1) ? 0 : 74, odd[i] = (i & 1) ? 74 : 0;
    }
};
// Filled by its constructor at start-up, so a conversion called from another file's static
// initialiser could run before the tables are ready.
const ShuffleMasks kMasks;

// The load faults on an address that is not 16-byte aligned, so pass only rows of kMasks.
inline __m128i Mask(const uint8_t* m) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

// b, g, r hold the even pixels in bytes 0..7 and the odd ones in bytes 8..15.
inline void StoreBgr16Split(uint8_t* o, __m128i b, __m128i g, __m128i r) {
    // Each output byte comes from exactly one channel and is zero in the other two shuffles, so OR
    // merges them.
    for (int v = 0; v < 3; ++v) {
        const __m128i x = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, Mask(kMasks.m[v][0])),
                                                    _mm_shuffle_epi8(g, Mask(kMasks.m[v][1]))),
                                       _mm_shuffle_epi8(r, Mask(kMasks.m[v][2])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * v), x);
    }
}

struct PairTerms {
    __m128i bu, guv, rv;  // 129 U, 25 U + 52 V (never saturates), 102 V for 8 pixel pairs
};

// Reads 8 samples from each plane and centres them on zero, giving -128 to 127. The terms stay one
// per pixel pair: even and odd pixels are computed in separate vectors, so nothing has to be
// doubled.
inline PairTerms PairChroma(const uint8_t* cb, const uint8_t* cr) {
    const __m128i zero = _mm_setzero_si128(), k128 = _mm_set1_epi16(128);
    const __m128i u =
        _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero), k128);
    const __m128i v =
        _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero), k128);
    return {_mm_mullo_epi16(u, _mm_set1_epi16(129)),
            _mm_add_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(25)), _mm_mullo_epi16(v, _mm_set1_epi16(52))),
            _mm_mullo_epi16(v, _mm_set1_epi16(102))};
}

// Word i of ye is pixel 2i and word i of yo is pixel 2i+1, so both add the same chroma word. With
// neutral chroma, Y = 128 gives 128 * 74 - 1184 = 8288, and 8288 >> 6 = 129 in all three channels.
inline void Row16Split(uint8_t* o, const uint8_t* yl, const PairTerms& t) {
    const __m128i yv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yl));
    const __m128i k1184 = _mm_set1_epi16(16 * 74);
    const __m128i ye = _mm_sub_epi16(_mm_maddubs_epi16(yv, Mask(kMasks.even)), k1184);
    const __m128i yo = _mm_sub_epi16(_mm_maddubs_epi16(yv, Mask(kMasks.odd)), k1184);
    // Only blue can leave the signed 16-bit range: 239 * 74 + 127 * 129 = 34069. The saturating
    // add stops at 32767, which still packs to 255; a wrapping add would turn bright blue into 0.
    // Red peaks at 30640 and green at 27542, so plain arithmetic does for them.
    const __m128i b = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(ye, t.bu), 6),
                                       _mm_srai_epi16(_mm_adds_epi16(yo, t.bu), 6));
    const __m128i g = _mm_packus_epi16(_mm_srai_epi16(_mm_sub_epi16(ye, t.guv), 6),
                                       _mm_srai_epi16(_mm_sub_epi16(yo, t.guv), 6));
    const __m128i r = _mm_packus_epi16(_mm_srai_epi16(_mm_add_epi16(ye, t.rv), 6),
                                       _mm_srai_epi16(_mm_add_epi16(yo, t.rv), 6));
    StoreBgr16Split(o, b, g, r);
}

// Both rows share one set of chroma terms, as 4:2:0 has one chroma row for two luma rows. Pixels
// beyond the last full 16 are not written; the return value says where they start.
inline int RowPairSplit(uint8_t* o0, uint8_t* o1, const uint8_t* yl0, const uint8_t* yl1, const uint8_t* cbl,
                        const uint8_t* crl, int width) {
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const PairTerms t = PairChroma(cbl + x / 2, crl + x / 2);
        Row16Split(o0 + 3 * x, yl0 + x, t);
        if (yl1) Row16Split(o1 + 3 * x, yl1 + x, t);
    }
    return x;
}
#endif

// Widens 8 of the 16 luma bytes and returns (Y - 16) * 74, from -1184 to 17686. Values below 16 go
// negative here and are clamped only by the final pack.
inline __m128i Luma(__m128i yv, bool high) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i y16 = high ? _mm_unpackhi_epi8(yv, zero) : _mm_unpacklo_epi8(yv, zero);
    return _mm_mullo_epi16(_mm_sub_epi16(y16, _mm_set1_epi16(16)), _mm_set1_epi16(74));
}

// Chroma terms of 8 chroma samples, each doubled for the two pixels it serves.
struct ChromaTerms {
    __m128i bu[2], gu[2], gv[2], rv[2];  // 129 U, 25 U, 52 V, 102 V; [low 8 pixels, high 8 pixels]
};

// Multiplies first and doubles afterwards, so each product is computed once for two pixels.
// Unpacking a vector with itself gives t0 t0 t1 t1 and so on, which lines up with luma in pixel
// order.
inline ChromaTerms Chroma(const uint8_t* cb, const uint8_t* cr) {
    const __m128i zero = _mm_setzero_si128(), k128 = _mm_set1_epi16(128);
    const __m128i u =
        _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero), k128);
    const __m128i v =
        _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero), k128);
    const __m128i bu = _mm_mullo_epi16(u, _mm_set1_epi16(129)), gu = _mm_mullo_epi16(u, _mm_set1_epi16(25));
    const __m128i gv = _mm_mullo_epi16(v, _mm_set1_epi16(52)), rv = _mm_mullo_epi16(v, _mm_set1_epi16(102));
    ChromaTerms t;
    t.bu[0] = _mm_unpacklo_epi16(bu, bu), t.bu[1] = _mm_unpackhi_epi16(bu, bu);
    t.gu[0] = _mm_unpacklo_epi16(gu, gu), t.gu[1] = _mm_unpackhi_epi16(gu, gu);
    t.gv[0] = _mm_unpacklo_epi16(gv, gv), t.gv[1] = _mm_unpackhi_epi16(gv, gv);
    t.rv[0] = _mm_unpacklo_epi16(rv, rv), t.rv[1] = _mm_unpackhi_epi16(rv, rv);
    return t;
}

// Luma stays in pixel order here, low 8 then high 8, so the packed channels suit StoreBgr16 and
// not the even and odd layout of StoreBgr16Split.
inline void Row16(uint8_t* o, const uint8_t* yl, const ChromaTerms& t) {
    const __m128i yv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yl));
    const __m128i y0 = Luma(yv, false), y1 = Luma(yv, true);
    const __m128i b = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(y0, t.bu[0]), 6),
                                       _mm_srai_epi16(_mm_adds_epi16(y1, t.bu[1]), 6));
    const __m128i g =
        _mm_packus_epi16(_mm_srai_epi16(_mm_subs_epi16(_mm_subs_epi16(y0, t.gu[0]), t.gv[0]), 6),
                         _mm_srai_epi16(_mm_subs_epi16(_mm_subs_epi16(y1, t.gu[1]), t.gv[1]), 6));
    const __m128i r = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(y0, t.rv[0]), 6),
                                       _mm_srai_epi16(_mm_adds_epi16(y1, t.rv[1]), 6));
    StoreBgr16(o, b, g, r);
}

// Returns the number of pixels converted, as RowPairSplit does. The test for a second row stands
// outside the loops, so it is made once per call.
inline int RowPairBody(uint8_t* o0, uint8_t* o1, const uint8_t* yl0, const uint8_t* yl1, const uint8_t* cbl,
                       const uint8_t* crl, int width) {
    int x = 0;
    if (yl1) {
        for (; x + 16 <= width; x += 16) {
            const ChromaTerms t = Chroma(cbl + x / 2, crl + x / 2);
            Row16(o0 + 3 * x, yl0 + x, t);
            Row16(o1 + 3 * x, yl1 + x, t);
        }
    } else {
        for (; x + 16 <= width; x += 16) Row16(o0 + 3 * x, yl0 + x, Chroma(cbl + x / 2, crl + x / 2));
    }
    return x;
}

}  // namespace
