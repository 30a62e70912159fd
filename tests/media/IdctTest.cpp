// The inverse DCT against the IEEE 1180 accuracy limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/Idct.h"

namespace {

// The random generator of the IEEE 1180 test procedure.
struct Ieee1180Random {
    // The fixed seed gives each range the same underlying sequence on every run.
    long randx = 1;
    int Next(int low, int high) {
        // With a 64-bit long the product stays below 2^63, as randx is under 2^32.
        randx = (randx * 1103515245 + 12345) & 0xFFFFFFFF;
        const long i = randx & 0x7FFFFFFE;
        // The quotient is below 1, so the result runs from -low to high; low is passed as a
        // positive number. Next(256, 255) spans 512 values, -256 to 255.
        const double x = double(i) / double(0x7FFFFFFF) * (low + high + 1);
        return int(x) - low;
    }
};

// These factors make the basis orthonormal, so the inverse is the transpose and Transform can use
// one table both ways.
double C(int u) {
    return u == 0 ? std::sqrt(0.125) : 0.5;
}

// Works on rows into tmp, then on columns. The inverse only swaps the table's indices.
void Transform(const double in[64], double out[64], bool inverse) {
    static double cosTable[8][8];
    static bool ready = false;
    if (!ready) {
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u) cosTable[x][u] = C(u) * std::cos((2 * x + 1) * u * M_PI / 16);
        ready = true;
    }
    double tmp[64];
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) {
            double s = 0;
            for (int n = 0; n < 8; ++n) s += in[8 * r + n] * (inverse ? cosTable[k][n] : cosTable[n][k]);
            tmp[8 * r + k] = s;
        }
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 8; ++k) {
            double s = 0;
            for (int n = 0; n < 8; ++n) s += tmp[8 * n + c] * (inverse ? cosTable[k][n] : cosTable[n][k]);
            out[8 * k + c] = s;
        }
}

// sign flips the samples after they are drawn: {256, 255, -1} gives -255 to 256.
struct Range {
    int low, high, sign;
};

class Ieee1180 : public ::testing::TestWithParam<Range> {};

TEST_P(Ieee1180, WithinTheAccuracyLimits) {
    const Range rg = GetParam();
    Ieee1180Random rnd;
    constexpr int kBlocks = 10000;
    double sumErr[64] = {}, sumSq[64] = {};
    int peak = 0;
    for (int n = 0; n < kBlocks; ++n) {
        double pixels[64], coef[64], ref[64];
        for (auto& p : pixels) p = rg.sign * rnd.Next(rg.low, rg.high);
        Transform(pixels, coef, false);
        int16_t block[64];
        for (int i = 0; i < 64; ++i) {
            // Rounded before either inverse runs, so both start from the same integers and only
            // the inverse is measured.
            coef[i] = std::clamp(std::round(coef[i]), -2048.0, 2047.0);
            block[i] = int16_t(coef[i]);
        }
        Transform(coef, ref, true);
        InverseDct8x8(block);
        for (int i = 0; i < 64; ++i) {
            // Both sides are clamped to the same range, so differences beyond it do not count.
            const int want = int(std::clamp(std::round(ref[i]), -256.0, 255.0));
            const int got = std::clamp(int(block[i]), -256, 255);
            const int e = got - want;
            peak = std::max(peak, std::abs(e));
            sumErr[i] += e;
            sumSq[i] += e * e;
        }
    }
    double totalErr = 0, totalSq = 0;
    for (int i = 0; i < 64; ++i) {
        EXPECT_LE(sumSq[i] / kBlocks, 0.06) << "position " << i;
        EXPECT_LE(std::abs(sumErr[i]) / kBlocks, 0.015) << "position " << i;
        // Signed errors may cancel here, so this measures bias; the squares measure size.
        totalErr += sumErr[i];
        totalSq += sumSq[i];
    }
    EXPECT_LE(peak, 1);
    EXPECT_LE(totalSq / (64.0 * kBlocks), 0.02);
    EXPECT_LE(std::abs(totalErr) / (64.0 * kBlocks), 0.0015);
}

INSTANTIATE_TEST_SUITE_P(Ranges, Ieee1180,
                         ::testing::Values(Range{256, 255, 1}, Range{256, 255, -1}, Range{5, 5, 1},
                                           Range{5, 5, -1}, Range{300, 300, 1}, Range{300, 300, -1}));

TEST(Idct, ZeroInZeroOutAndDcPathsAgree) {
    int16_t zero[64] = {};
    InverseDct8x8(zero);
    for (int v : zero) EXPECT_EQ(v, 0);
    // A DC term alone adds dc / 8 to each pixel, so 4 and -4 fall exactly on a half, where two
    // rounding rules could part.
    for (int dc : {-2048, -100, -5, -4, -3, 0, 3, 4, 5, 100, 2047}) {
        int16_t block[64] = {};
        block[0] = int16_t(dc);
        uint8_t full[64], quick[64];
        std::memset(full, 100, 64);
        std::memset(quick, 100, 64);
        InverseDctAdd(block, full, 8);
        InverseDctAddDc(dc, quick, 8);
        EXPECT_EQ(0, std::memcmp(full, quick, 64)) << dc;
        // Set again so that the Put call gets the same DC whatever the Add call left there.
        block[0] = int16_t(dc);
        InverseDctPut(block, full, 8);
        InverseDctPutDc(dc, quick, 8);
        EXPECT_EQ(0, std::memcmp(full, quick, 64)) << dc;
    }
}

}  // namespace
