// The CRC of long runs by carry-less multiplication: four 16-byte lanes are folded forward over the
// data, then into one, and what is left goes back to the tables. Called only when the processor has
// PCLMULQDQ.
#if defined(__x86_64__) || defined(__i386__)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC target("pclmul,sse4.1")
#endif
#include <immintrin.h>
#endif

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
namespace {

// x^n mod P in the reflected order, as the 33-bit multiplier the fold takes.
constexpr std::uint64_t XPowModP(int n) {
    std::uint32_t c = 0x80000000u;
    for (int i = 0; i < n; ++i) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    return std::uint64_t{c} << 1;
}

// Folding 128 bits forward over d bits: the low half is multiplied by x^(d+32), the high by x^(d-32).
inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)),
                         next);
}

inline __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

// Folds the whole 16-byte blocks of at least 64 bytes into 16 bytes whose plain CRC from a zero
// register, continued over the rest, is the CRC of the whole from `crc` (the register, not inverted).
// Returns the bytes consumed, a multiple of 16.
std::size_t Crc32FoldPclmul(std::uint32_t crc, const std::uint8_t* p, std::size_t length,
                            std::uint8_t out[16]) {
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(XPowModP(512 - 32)),
                                        static_cast<long long>(XPowModP(512 + 32)));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(XPowModP(128 - 32)),
                                        static_cast<long long>(XPowModP(128 + 32)));
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    std::size_t at = 64;
    for (; at + 64 <= length; at += 64) {
        x0 = Fold(x0, k512, Load(p + at));
        x1 = Fold(x1, k512, Load(p + at + 16));
        x2 = Fold(x2, k512, Load(p + at + 32));
        x3 = Fold(x3, k512, Load(p + at + 48));
    }
    x1 = Fold(x0, k128, x1);
    x2 = Fold(x1, k128, x2);
    x3 = Fold(x2, k128, x3);
    for (; at + 16 <= length; at += 16) x3 = Fold(x3, k128, Load(p + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x3);
    return at;
}
#endif
