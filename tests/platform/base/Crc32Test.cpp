#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "platform/base/Crc32.h"

namespace {

TEST(Crc32, CheckValues) {
    EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(0, "", 0), 0u);
    EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
    // Continuing from a previous result equals one pass over the whole.
    EXPECT_EQ(Crc32(Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
}

// zlib's crc32 judges ours on random data of odd lengths at odd offsets, across every path
// (bytes, eight-byte slices, braided blocks and their tails, the carry-less fold), and the tables
// alone, which a processor without the fold takes.
TEST(Crc32, AgreesWithZlib) {
    std::mt19937 rng(20261215);
    std::vector<unsigned char> buf(300000);
    for (auto& b : buf) b = static_cast<unsigned char>(rng());
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    // Around the start of the folded path and its 64- and 16-byte steps.
    for (std::size_t n = 240; n <= 420; ++n) lengths.push_back(n);
    for (int i = 0; i < 200; ++i) lengths.push_back(rng() % 100000);
    lengths.push_back(100000);
    lengths.push_back(buf.size() - 7);
    for (std::size_t n : lengths) {
        const std::size_t off = rng() % 8;
        if (off + n > buf.size()) continue;
        const std::uint32_t seed = (n % 3 == 0) ? 0 : static_cast<std::uint32_t>(rng());
        const auto want = static_cast<std::uint32_t>(crc32(seed, buf.data() + off, static_cast<uInt>(n)));
        ASSERT_EQ(Crc32(seed, buf.data() + off, n), want) << "length " << n << " offset " << off;
        ASSERT_EQ(Crc32Tables(seed, buf.data() + off, n), want)
            << "tables, length " << n << " offset " << off;
    }
}

}  // namespace
