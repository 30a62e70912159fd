// The MPEG-4 decoder's inverse DCT gives InverseDctPut's and InverseDctAdd's samples exactly, for blocks
// with coefficients in every quarter and with the zero halves its shortened passes leave out.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "media/Idct.h"
#include "media/Mpeg4Idct.h"

namespace {

TEST(Mpeg4Idct, SameSamplesAsTheFullTransform) {
    std::mt19937 rng(11);
    // Which coefficients may be non-zero: everywhere, the first four rows, the first four columns,
    // the top-left quarter, and single ones at the edges of those areas.
    const auto inArea = [](int shape, int p) {
        const int row = p / 8, col = p % 8;
        switch (shape) {
            case 0: return true;
            case 1: return row < 4;
            case 2: return col < 4;
            case 3: return row < 4 && col < 4;
            case 4: return p == 3 * 8 + 3 || p == 0;
            default: return p == 4 * 8 || p == 4;
        }
    };
    int compared = 0;
    for (int round = 0; round < 6000; ++round) {
        const int shape = round % 6;
        // Small levels, large ones, and values at the extremes (saturation of the passes).
        const int range = round % 3 == 0 ? 40 : round % 3 == 1 ? 600 : 2048;
        int16_t block[64] = {};
        const int count = 1 + int(rng() % 12);
        for (int k = 0; k < count; ++k) {
            const int p = int(rng() % 64);
            if (inArea(shape, p)) block[p] = int16_t(int(rng() % (2 * range + 1)) - range);
        }
        uint8_t base[8 * 12];
        for (auto& v : base) v = uint8_t(rng());
        uint8_t want[8 * 12], got[8 * 12];
        int16_t copy[64];
        std::memcpy(copy, block, sizeof block);
        std::memcpy(want, base, sizeof base);
        std::memcpy(got, base, sizeof base);
        InverseDctAdd(copy, want, 12);
        Mpeg4IdctAdd(block, got, 12);
        ASSERT_EQ(std::memcmp(want, got, sizeof want), 0) << "add, round " << round;
        std::memcpy(copy, block, sizeof block);
        InverseDctPut(copy, want, 12);
        Mpeg4IdctPut(block, got, 12);
        ASSERT_EQ(std::memcmp(want, got, sizeof want), 0) << "put, round " << round;
        ++compared;
    }
    EXPECT_EQ(compared, 6000);
}

}  // namespace
