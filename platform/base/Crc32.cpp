#include "platform/base/Crc32.h"

#include <array>
#include <cstring>

namespace {

// Long runs are cut into blocks of kBraids 64-bit words; word j of every block belongs to braid j, and
// each braid keeps its own CRC register, so the table lookups of the braids do not wait on each other.
// Short runs and the tail use slicing-by-8. Where the processor has carry-less multiplication, runs of
// kFoldFrom bytes or more are folded first (Crc32Fold.cpp), and only the folded 16 bytes and a tail of
// under 16 come here.
constexpr int kBraids = 6;
constexpr std::size_t kBlock = 8 * kBraids;

struct CrcTables {
    // slice[0] is the classic byte table; slice[k] advances a byte by k further zero bytes.
    std::array<std::array<std::uint32_t, 256>, 8> slice{};
    // braid[k]: a byte at position k of its word, advanced to the same braid's next word.
    std::array<std::array<std::uint32_t, 256>, 8> braid{};

    constexpr CrcTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            slice[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s)
                slice[s][i] = (slice[s - 1][i] >> 8) ^ slice[0][slice[s - 1][i] & 0xFF];
        for (int k = 0; k < 8; ++k) {
            const int zeros = (7 - k) + 8 * (kBraids - 1);
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = slice[0][i];
                for (int z = 0; z < zeros; ++z) c = slice[0][c & 0xFF] ^ (c >> 8);
                braid[k][i] = c;
            }
        }
    }
};

constexpr CrcTables kTables;

inline std::uint64_t LoadLE64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) v = __builtin_bswap64(v);
    return v;
}

// The CRC register after eight bytes `x` (register already folded into the low half), from zero.
inline std::uint32_t Slice8(std::uint64_t x) {
    const auto& t = kTables.slice;
    return t[7][x & 0xFF] ^ t[6][(x >> 8) & 0xFF] ^ t[5][(x >> 16) & 0xFF] ^ t[4][(x >> 24) & 0xFF] ^
           t[3][(x >> 32) & 0xFF] ^ t[2][(x >> 40) & 0xFF] ^ t[1][(x >> 48) & 0xFF] ^ t[0][x >> 56];
}

inline std::uint32_t Braid8(std::uint64_t x) {
    const auto& t = kTables.braid;
    return t[0][x & 0xFF] ^ t[1][(x >> 8) & 0xFF] ^ t[2][(x >> 16) & 0xFF] ^ t[3][(x >> 24) & 0xFF] ^
           t[4][(x >> 32) & 0xFF] ^ t[5][(x >> 40) & 0xFF] ^ t[6][(x >> 48) & 0xFF] ^ t[7][x >> 56];
}

#if defined(__x86_64__) || defined(__i386__)
// Runs long enough to pay for the fold's setup and its last 16 bytes through the tables.
constexpr std::size_t kFoldFrom = 256;
const bool g_pclmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
// Crc32Fold.cpp, built for PCLMULQDQ.
std::size_t Crc32FoldPclmul(std::uint32_t crc, const std::uint8_t* p, std::size_t length,
                            std::uint8_t out[16]);
#endif

namespace {

// The register after `length` bytes by the tables alone.
std::uint32_t ByTables(std::uint32_t c, const std::uint8_t* p, std::size_t length) {
    if (length >= 2 * kBlock) {
        std::size_t blocks = length / kBlock;
        length -= blocks * kBlock;
        std::uint32_t r[kBraids] = {c};
        for (; blocks > 1; --blocks, p += kBlock) {
            std::uint64_t x[kBraids];
#pragma GCC unroll 8
            for (int j = 0; j < kBraids; ++j) x[j] = r[j] ^ LoadLE64(p + 8 * j);
#pragma GCC unroll 8
            for (int j = 0; j < kBraids; ++j) r[j] = Braid8(x[j]);
        }
        // The last block folds the braids back into one register, word by word.
        c = 0;
#pragma GCC unroll 8
        for (int j = 0; j < kBraids; ++j) c = Slice8(c ^ r[j] ^ LoadLE64(p + 8 * j));
        p += kBlock;
    }
    for (; length >= 8; length -= 8, p += 8) c = Slice8(c ^ LoadLE64(p));
    while (length--) c = kTables.slice[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint32_t c = ~crc;
#if defined(__x86_64__) || defined(__i386__)
    if (g_pclmul && length >= kFoldFrom) {
        std::uint8_t rest[16];
        const std::size_t done = Crc32FoldPclmul(c, p, length, rest);
        p += done;
        length -= done;
        c = Slice8(Slice8(LoadLE64(rest)) ^ LoadLE64(rest + 8));
    }
#endif
    return ~ByTables(c, p, length);
}

std::uint32_t Crc32Tables(std::uint32_t crc, const void* data, std::size_t length) {
    return ~ByTables(~crc, static_cast<const std::uint8_t*>(data), length);
}
