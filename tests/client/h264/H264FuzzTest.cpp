// Truncated and bit-flipped streams never make the parser read outside its
// input, crash or leak; run under AddressSanitizer in CI.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "H264TestUtil.h"
#include "WatermarkGenerator.h"
#include "client/h264/WmDecoder.h"

using namespace h264test;

namespace {

// One decoder and one WatermarkState serve the whole run, so a damaged unit is followed by further
// units on the same instance and not on a fresh one.
TEST(H264Fuzz, TruncatedAndFlippedUnits) {
    std::vector<Packet> seeds;
    EncodeSpec base;
    base.frames = 6;
    base.gop = 3;
    base.x264Params = "cabac=0:bframes=2:8x8dct=1:partitions=all";
    base.profile = "high";
    for (const Packet& p : EncodeX264(base)) seeds.push_back(p);
    EncodeSpec mbaff = base;
    mbaff.width = 320;
    mbaff.height = 240;
    mbaff.frames = 3;
    mbaff.interlaced = true;
    for (const Packet& p : EncodeX264(mbaff)) seeds.push_back(p);
    WmGenSpec gen;
    gen.key = 0x5a5a1234u;
    gen.frames = 3;
    gen.slicesPerFrame = 2;
    for (const Packet& p : GenerateWatermarked(gen)) seeds.push_back(p);
    // The three sources ask for 6, 3 and 3 frames, so fewer than 10 units means that an encoder
    // gave too little.
    ASSERT_GE(seeds.size(), 10u);

    // The fixed seed repeats the same sequence of mutations; the deadline below only decides how
    // far into it a run gets.
    std::mt19937 rng(20261215u);
    WmDecoder* dec = nullptr;
    ASSERT_EQ(WmDecoderCall(kWmOpOpen, nullptr, &dec), 0);
    WatermarkState state;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    int runs = 0;
    for (; runs < 20000 && std::chrono::steady_clock::now() < deadline; ++runs) {
        const Packet& seed = seeds[rng() % seeds.size()];
        Packet unit = seed;
        switch (rng() % 3) {
            case 0:
                // The + 1 lets the new length be anything from 0 to the full size, so empty and
                // untouched units occur too.
                unit.resize(rng() % (unit.size() + 1));
                break;
            case 1:
                // One to eight single-bit flips. The emptiness test comes before the modulo by
                // unit.size(), which must not be zero.
                for (int i = 1 + static_cast<int>(rng() % 8); i > 0 && !unit.empty(); --i)
                    unit[rng() % unit.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            default:
                // Overwrites one to four bytes with values 0 to 3, the bytes that make up start
                // codes and emulation prevention sequences, so that NAL boundaries move, appear or
                // vanish.
                for (int i = 1 + static_cast<int>(rng() % 4); i > 0 && !unit.empty(); --i)
                    unit[rng() % unit.size()] = static_cast<uint8_t>(rng() % 4);
                // Cuts up to a quarter off the end: a 100-byte unit loses 0 to 25 bytes. The + 1
                // keeps the divisor above zero for short units.
                unit.resize(unit.size() - rng() % (unit.size() / 4 + 1));
                break;
        }
        // Heap copy of exactly the unit's size, so that any over-read is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[unit.size() ? unit.size() : 1]);
        std::copy(unit.begin(), unit.end(), exact.get());
        WatermarkPrepareCall(&state, WmParserConfig{gen.key, 1 + static_cast<int>(rng() % 3)});
        WmDecodeIo io;
        io.data = exact.get();
        io.length = static_cast<int32_t>(unit.size());
        io.state = &state;
        int r = WmDecoderCall(kWmOpDecode, dec, &io);
        ASSERT_TRUE(io.result == 0 || io.result == -1);
        ASSERT_LE(r, static_cast<int>(unit.size()) > 0 ? static_cast<int>(unit.size()) : 0);
        if (state.mbFlags) {
            ASSERT_GT(state.mbFlagsCount, 0);
        }
        ASSERT_GE(state.mismatchCount, 0);
        // Reopens about once in 200 runs, so that both fresh and long-used instances meet damaged
        // input.
        if (rng() % 200 == 0) {
            WmDecoderCall(kWmOpClose, dec, nullptr);
            ASSERT_EQ(WmDecoderCall(kWmOpOpen, nullptr, &dec), 0);
        }
    }
    // The test owns the state, so its buffers are released by a call of their own beside closing
    // the decoder.
    WatermarkReleaseBuffers(&state);
    WmDecoderCall(kWmOpClose, dec, nullptr);
    EXPECT_GT(runs, 200);
}

}  // namespace
