/*
 * Checks the highest frame rate one camera may still be given when the other cameras already use
 * part of a shared total. CalcRecordFpsLimit takes the resolution and rate of 16 cameras, and the
 * smallest of three limits decides: the rate of the video standard, the budget left over, and how
 * the frames fit into banks and their lanes. The call also leaves the camera and the total in two
 * globals, which the table test reads back.
 */
#include <gtest/gtest.h>

#include <array>

#include "records/RecordFpsLimit.h"

namespace {

// A lower code is a larger picture. One case below passes code 3, which has no name here.
constexpr std::uint8_t k4CIF = 0, k2CIF = 1, kCIF = 2;

struct Cam {
    // It is used directly as an array index, so it has to be 0 to 15.
    int index;
    std::uint8_t res;
    std::uint8_t fps;
};

struct Case {
    const char* what;
    bool pal;
    int total;
    int channels;
    Cam asked;  // its fps does not matter
    std::vector<Cam> others;
    int want;
};

}  // namespace

TEST(RecordFpsLimit, TableOfCases) {
    // A 4CIF frame costs 4 units, a 2CIF frame 2 and a CIF frame 1. In "budget left for CIF" the
    // others use 360 + 80 of 480, which leaves 40, so the expected 20 comes from the packing and
    // not from the sum. The number of banks steps up between a total of 240 and 241.
    const Case cases[] = {
        {"alone, CIF, NTSC", false, 480, 16, {0, kCIF, 0}, {}, 30},
        {"alone, CIF, PAL", true, 480, 16, {5, kCIF, 0}, {}, 25},
        {"alone, 4CIF fills one bank", false, 480, 16, {0, k4CIF, 0}, {}, 30},
        {"alone, 2CIF", false, 240, 4, {3, k2CIF, 0}, {}, 30},
        {"code 3: cap is the slot rate whatever the others use",
         false,
         480,
         16,
         {0, 3, 0},
         {{1, kCIF, 30}, {2, kCIF, 30}, {3, k4CIF, 20}},
         30},
        {"budget left for CIF",
         false,
         480,
         16,
         {0, kCIF, 0},
         {{1, k4CIF, 30}, {2, k4CIF, 30}, {3, k4CIF, 30}, {4, k2CIF, 20}, {5, k2CIF, 20}},
         20},
        {"two banks full of 4CIF", false, 240, 16, {0, k4CIF, 0}, {{1, k4CIF, 30}, {2, k4CIF, 30}}, 0},
        {"same cameras, four banks", false, 241, 16, {0, k4CIF, 0}, {{1, k4CIF, 30}, {2, k4CIF, 30}}, 30},
        {"others beyond the page's channels still take the banks",
         false,
         240,
         4,
         {0, kCIF, 0},
         {{4, kCIF, 30},
          {5, kCIF, 30},
          {6, kCIF, 30},
          {7, kCIF, 30},
          {8, kCIF, 30},
          {9, kCIF, 30},
          {10, kCIF, 30},
          {11, kCIF, 30}},
         0},
        {"CIF split over both lane pairs of a bank",
         false,
         240,
         16,
         {0, kCIF, 0},
         {{1, k4CIF, 15}, {2, k4CIF, 15}, {3, k4CIF, 15}},
         30},
        {"others over the budget: 0, not negative",
         false,
         240,
         16,
         {0, kCIF, 0},
         {{1, kCIF, 30},
          {2, kCIF, 30},
          {3, kCIF, 30},
          {4, kCIF, 30},
          {5, kCIF, 30},
          {6, kCIF, 30},
          {7, kCIF, 30},
          {8, kCIF, 30},
          {9, kCIF, 30}},
         0},
        {"4CIF over the budget: 0, not negative",
         true,
         480,
         16,
         {0, k4CIF, 0},
         {{1, k4CIF, 25}, {2, k4CIF, 25}, {3, k4CIF, 25}, {4, k4CIF, 25}, {5, kCIF, 5}},
         0},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 16> res{}, fps{};
        // Cameras a case does not name are CIF at rate 0, so they use none of the total.
        res.fill(kCIF);
        for (const Cam& o : c.others) res[o.index] = o.res, fps[o.index] = o.fps;
        res[c.asked.index] = c.asked.res;
        EXPECT_EQ(
            CalcRecordFpsLimit(res.data(), fps.data(), c.pal, c.total, static_cast<std::int8_t>(c.channels),
                               static_cast<std::int8_t>(c.asked.index)),
            c.want)
            << c.what;
        EXPECT_EQ(g_nFpsCalcCamera, c.asked.index);
        EXPECT_EQ(g_nFpsCalcTotal, c.total);
    }
}

TEST(RecordFpsLimit, PackingLowersWhatTheBudgetAllows) {
    // Two banks, NTSC: two 4CIF cameras at 20 leave 10 slots in every lane of both banks. The budget lets a
    // 2CIF camera have (240 - 160) / 2 = 40, capped at 30, but one bank holds only 20 of its frames.
    std::array<std::uint8_t, 16> res{}, fps{};
    res.fill(kCIF);
    res[0] = k2CIF;
    res[1] = k4CIF, fps[1] = 20;
    res[2] = k4CIF, fps[2] = 20;
    // Camera 0 is asked about while its own rate is still 0.
    EXPECT_EQ(CalcRecordFpsLimit(res.data(), fps.data(), 0, 240, 16, 0), 20);
    // With the 2CIF camera at 20, camera 1 may take a whole bank: the 2CIF frames split over both lane
    // pairs of the other bank.
    fps[0] = 20;
    // Camera 1's own 20 is not counted against it. The others use 40 + 80, which leaves 120 of
    // 240, or 30 frames at 4 units each, and the packing allows all of them.
    EXPECT_EQ(CalcRecordFpsLimit(res.data(), fps.data(), 0, 240, 16, 1), 30);
}
