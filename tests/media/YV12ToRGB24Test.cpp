#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/YV12ToRGB24.h"

namespace {

uint8_t Sat8(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}
int Sat16(int v) {
    return std::clamp(v, -32768, 32767);
}

// The conversion written out once per pixel.
void Expected(uint8_t out[3], int y, int cb, int cr) {
    const int yy = (y - 16) * 74, u = cb - 128, v = cr - 128;
    out[0] = Sat8(Sat16(yy + 129 * u) >> 6);
    out[1] = Sat8(Sat16(Sat16(yy - 25 * u) - 52 * v) >> 6);
    out[2] = Sat8(Sat16(yy + 102 * v) >> 6);
}

struct Colour {
    int y, cb, cr;
    uint8_t b, g, r;
};

TEST(YV12ToRGB24, KnownColours) {
    const Colour cases[] = {
        {16, 128, 128, 0, 0, 0},         // black
        {235, 128, 128, 253, 253, 253},  // white of this converter: 219 * 74 >> 6
        {81, 90, 240, 0, 0, 253},        // red, green and blue saturate at 0
        {0, 128, 128, 0, 0, 0},          // below black is not clamped before the subtraction
        {255, 255, 255, 255, 123, 255},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> y(16, uint8_t(c.y)), cb(4, uint8_t(c.cb)), cr(4, uint8_t(c.cr));
        uint8_t out[8 * 2 * 3];
        ConvertYV12ToRGB24(out, 8, y.data(), cb.data(), cr.data(), 8, 4, 8, 2);
        uint8_t want[3];
        Expected(want, c.y, c.cb, c.cr);
        EXPECT_EQ(want[0], c.b) << c.y;  // the table agrees with the formula
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(out[3 * i], c.b) << "Y " << c.y;
            EXPECT_EQ(out[3 * i + 1], c.g) << "Y " << c.y;
            EXPECT_EQ(out[3 * i + 2], c.r) << "Y " << c.y;
        }
    }
}

// Every pixel of pictures of several widths, both row orders, equals the formula, and nothing is
// written past the last pixel of a row.
TEST(YV12ToRGB24, MatchesFormulaAtEveryWidthAndRowOrder) {
    for (int w : {8, 24, 40, 352, 704}) {
        for (int sign : {1, -1}) {
            const int h = 6, ys = w + 5, cs = w / 2 + 3, ds = w + 2;
            std::vector<uint8_t> y(size_t(ys) * h), cb(size_t(cs) * h / 2), cr(cb.size());
            uint32_t seed = uint32_t(w * 31 + sign);
            for (auto* v : {&y, &cb, &cr})
                for (auto& b : *v) seed = seed * 1664525u + 1013904223u, b = uint8_t(seed >> 24);
            std::vector<uint8_t> out(size_t(ds) * 3 * h, 0xEE);
            ConvertYV12ToRGB24(out.data(), ds, y.data(), cb.data(), cr.data(), ys, cs, w, sign * h);
            for (int r = 0; r < h; ++r) {
                const int s = sign > 0 ? r : h - 1 - r;
                for (int x = 0; x < w; ++x) {
                    uint8_t want[3];
                    Expected(want, y[size_t(s) * ys + x], cb[size_t(s / 2) * cs + x / 2],
                             cr[size_t(s / 2) * cs + x / 2]);
                    ASSERT_EQ(0, std::memcmp(&out[size_t(r) * ds * 3 + 3 * x], want, 3))
                        << "w " << w << " row " << r << " x " << x;
                }
                for (int x = w * 3; x < ds * 3; ++x) ASSERT_EQ(out[size_t(r) * ds * 3 + x], 0xEE);
            }
        }
    }
}

// Widths on either side of the 16- and 32-pixel steps of the vector code, odd widths (the last pixel
// has a chroma sample of its own) and an odd height (a last row without a partner).
TEST(YV12ToRGB24, OddSizesAroundTheVectorSteps) {
    for (int w : {1, 3, 15, 17, 31, 33, 47, 48, 63, 65, 81, 97}) {
        for (int h : {1, 5}) {
            for (int sign : {1, -1}) {
                const int ys = w + 3, cs = (w + 1) / 2 + 1, ds = w + 1, ch = (h + 1) / 2;
                std::vector<uint8_t> y(size_t(ys) * h), cb(size_t(cs) * ch), cr(cb.size());
                uint32_t seed = uint32_t(w * 131 + h * 7 + sign);
                for (auto* v : {&y, &cb, &cr})
                    for (auto& b : *v) seed = seed * 1664525u + 1013904223u, b = uint8_t(seed >> 24);
                std::vector<uint8_t> out(size_t(ds) * 3 * h, 0xEE);
                ConvertYV12ToRGB24(out.data(), ds, y.data(), cb.data(), cr.data(), ys, cs, w, sign * h);
                for (int r = 0; r < h; ++r) {
                    const int s = sign > 0 ? r : h - 1 - r;
                    // Rows go in pairs, and a pair takes the chroma row of the upper of its two source rows.
                    const int p = r & ~1, s0 = sign > 0 ? p : h - 1 - p;
                    const int cr0 = (p + 1 < h ? std::min(s0, sign > 0 ? s0 + 1 : s0 - 1) : s0) / 2;
                    for (int x = 0; x < w; ++x) {
                        uint8_t want[3];
                        Expected(want, y[size_t(s) * ys + x], cb[size_t(cr0) * cs + x / 2],
                                 cr[size_t(cr0) * cs + x / 2]);
                        ASSERT_EQ(0, std::memcmp(&out[size_t(r) * ds * 3 + 3 * x], want, 3))
                            << "w " << w << " h " << h << " sign " << sign << " row " << r << " x " << x;
                    }
                    for (int x = w * 3; x < ds * 3; ++x) ASSERT_EQ(out[size_t(r) * ds * 3 + x], 0xEE);
                }
            }
        }
    }
}

TEST(YV12ToRGB24, PackedFormatsUseEachChromaRowTwice) {
    const uint8_t y[16] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18};
    const uint8_t cb[4] = {100, 101, 102, 103}, cr[4] = {200, 201, 202, 203};
    uint8_t yuy2[32], uyvy[32];
    Yv12ToYuy2Mmx(yuy2, 8, y, cb, cr, 8, 4, 8, 2);
    Yv12ToUyvyMmx(uyvy, 8, y, cb, cr, 8, 4, 8, -2);
    const uint8_t yuy2Row1[8] = {11, 100, 12, 200, 13, 101, 14, 201};
    EXPECT_EQ(0, std::memcmp(yuy2 + 16, yuy2Row1, 8));
    const uint8_t uyvyRow0[8] = {100, 11, 200, 12, 101, 13, 201, 14};  // bottom-up: source row 1 first
    EXPECT_EQ(0, std::memcmp(uyvy, uyvyRow0, 8));
}

}  // namespace
