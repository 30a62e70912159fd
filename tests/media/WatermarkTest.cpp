// The watermark check: HMAC-MD5 key layout, and an embedder on the recorders' side whose marks the
// check accepts and whose tampering it finds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/md5.h>
}

#include "media/Watermark.h"
#include "tests/media/Mpeg4TestStreams.h"

namespace {

const uint32_t kKey[16] = {0x101, 0x2,  0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                           0x99,  0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0xF1};

void Md5(const std::vector<uint8_t>& in, uint8_t out[16]) {
    av_md5_sum(out, in.data(), int(in.size()));
}

TEST(Watermark, HmacMd5OverTheKeyBlock) {
    const std::vector<uint8_t> msg = {'a', 'b', 'c', 0, 0xFF};
    uint8_t got[16];
    HmacMd5(kKey, msg.data(), int(msg.size()), got);
    std::vector<uint8_t> inner(64), outer(64);
    for (int i = 0; i < 64; ++i) {
        const uint8_t k = i < 48 ? 0 : uint8_t(kKey[i - 48]);  // low byte of each key word
        inner[i] = k ^ 0x36;
        outer[i] = k ^ 0x5C;
    }
    inner.insert(inner.end(), msg.begin(), msg.end());
    uint8_t innerDigest[16], want[16];
    Md5(inner, innerDigest);
    outer.insert(outer.end(), innerDigest, innerDigest + 16);
    Md5(outer, want);
    EXPECT_EQ(0, std::memcmp(got, want, 16));
}

using Block = int16_t[64];

struct Macroblock {
    int16_t blocks[6][64] = {};
    uint16_t sizes[6] = {};
};

// Marks a picture the way the recorders' embedder does at density level 0: the selected levels of
// each group carry the digest bits of the group before.
std::vector<Macroblock> EmbedPicture(int columns, int rows) {
    std::vector<Macroblock> mbs(size_t(columns) * rows);
    std::vector<uint8_t> previous;  // hashed bytes of the group before (none before the first)
    std::vector<uint8_t> group;
    uint8_t digest[16];
    int bitIndex = 0;
    auto bit = [&](int i) { return i >= 128 ? (digest[0] >> 7) & 1 : (digest[i >> 3] >> (7 - (i & 7))) & 1; };
    for (size_t n = 0; n < mbs.size(); ++n) {
        const int column = int(n) % columns;
        if (column % 5 == 0) {
            previous = group;
            group.clear();
            HmacMd5(kKey, previous.data(), int(previous.size()), digest);
            bitIndex = 0;
        }
        for (int b = 0; b < 6; ++b) {
            int16_t* blk = mbs[n].blocks[b];
            blk[0] = int16_t(100 + b);
            blk[9] = 1;  // magnitude 1 is never selected
            const bool luma = b < 4;
            const int count = luma ? kWatermarkLumaCount[0] : kWatermarkChromaCount[0];
            const uint8_t* cand = luma ? kWatermarkLumaCandidates : kWatermarkChromaCandidates;
            bool marked[64] = {};
            for (int i = 0; i < count; ++i) marked[cand[i]] = true;
            // Bits go out in column order of the marked positions.
            for (int c = 0; c < 8; ++c)
                for (int r = 0; r < 8; ++r) {
                    const int p = 8 * r + c;
                    if (!marked[p]) continue;
                    const int magnitude = 4 + 2 * ((p + b) % 3) + bit(bitIndex++);
                    blk[p] = int16_t((p & 1) ? -magnitude : magnitude);
                }
            for (int j = 0; j < 64; ++j) {
                int v = blk[j];
                if (marked[j]) v = v > 0 ? (v & ~1) : ((v & 1) ? v + 1 : v);
                group.push_back(uint8_t(v));
            }
            mbs[n].sizes[b] = 20;
        }
    }
    return mbs;
}

// Flips the bit a level carries (its magnitude's lowest bit) without changing the hashed data.
void FlipBit(int16_t& v) {
    v = int16_t(v < 0 ? -((-v) ^ 1) : (v ^ 1));
}

struct Outcome {
    int32_t failure = 0, failureMb = -1;
};

Outcome Check(const std::vector<Macroblock>& mbs, int columns, int early, WatermarkCheckState& s) {
    Outcome o;
    for (size_t n = 0; n < mbs.size(); ++n) {
        if (n == 0) o.failure = 0;
        CheckWatermarkMacroblock(s, 0, kKey, early, int(n), int(n) % columns, mbs[n].blocks, mbs[n].sizes,
                                 &o.failure, &o.failureMb);
    }
    // The last group is compared when the next picture starts; close it with an empty macroblock.
    Macroblock end;
    CheckWatermarkMacroblock(s, 0, kKey, early, int(mbs.size()), 0, end.blocks, end.sizes, &o.failure,
                             &o.failureMb);
    return o;
}

TEST(Watermark, MarkedPicturePassesAndTamperingIsFound) {
    constexpr int kCols = 22, kRows = 3;  // groups at columns 0, 5, 10, 15 and 20
    const auto marked = EmbedPicture(kCols, kRows);
    auto fresh = [] { return std::make_unique<WatermarkCheckState>(); };
    {
        auto s = fresh();
        const Outcome o = Check(marked, kCols, 1, *s);
        EXPECT_EQ(o.failure, 0);
    }
    struct Case {
        const char* what;
        size_t mb;  // macroblock tampered with
        int early;
        int32_t failure;
        int32_t failureMb;
    } cases[] = {
        {"group 10..14, found when the next group starts", 12, 0, 1, 15},
        {"last group of a row (two macroblocks)", 21, 0, 1, 22},
        {"first group with early check off: not reported", 2, 0, 0, -1},
        {"first group with early check on", 2, 1, 1, 5},
    };
    for (const auto& c : cases) {
        auto mbs = marked;
        FlipBit(mbs[c.mb].blocks[0][kWatermarkLumaCandidates[0]]);
        auto s = fresh();
        const Outcome o = Check(mbs, kCols, c.early, *s);
        EXPECT_EQ(o.failure, c.failure) << c.what;
        EXPECT_EQ(o.failureMb, c.failureMb) << c.what;
    }
    // Two mismatches in one picture record the first; a busy block silences the next ten macroblocks.
    auto twice = marked;
    FlipBit(twice[12].blocks[1][kWatermarkLumaCandidates[1]]);
    FlipBit(twice[40].blocks[4][kWatermarkChromaCandidates[0]]);
    auto s = fresh();
    Outcome o = Check(twice, kCols, 0, *s);
    EXPECT_EQ(o.failureMb, 15);
    auto busy = marked;
    FlipBit(busy[12].blocks[0][kWatermarkLumaCandidates[0]]);
    busy[12].sizes[2] = 101;
    s = fresh();
    o = Check(busy, kCols, 0, *s);
    EXPECT_EQ(o.failure, 0);
    // Levels of magnitude 0 and 1 are never selected: a group of them matches anything.
    std::vector<Macroblock> plain(size_t(kCols) * kRows);
    for (auto& mb : plain)
        for (auto& b : mb.blocks) b[kWatermarkLumaCandidates[0]] = -1, b[kWatermarkChromaCandidates[0]] = 1;
    s = fresh();
    o = Check(plain, kCols, 1, *s);
    EXPECT_EQ(o.failure, 0);
}

// Through the decoder: with the check on, FFmpeg's (unmarked) stream is reported and its pictures
// are unchanged; with it off, the query reports no failure.
TEST(Watermark, DecoderReportsUnmarkedStream) {
    mp4test::EncodeOptions o;
    o.width = 176;
    o.height = 144;
    o.frames = 3;
    o.bitRate = 200000;
    const auto packets = mp4test::EncodeMpeg4(o);
    mp4test::OurDecoder plain(176, 144), checked(176, 144);
    Mpeg4WatermarkParams wm;
    wm.words[0] = 1;
    wm.words[1] = 4;
    for (int i = 0; i < 16; ++i) wm.words[2 + i] = kKey[i];
    ASSERT_EQ(Mpeg4Decode(1, MP4D_SET_WATERMARK, &checked.params, &wm), MP4D_OK);
    int32_t frame = -1, mb = -1;
    for (const auto& p : packets) {
        ASSERT_EQ(plain.Decode(p), MP4D_OK);
        ASSERT_EQ(checked.Decode(p), MP4D_OK);
        EXPECT_EQ(plain.output, checked.output);
    }
    EXPECT_EQ(Mpeg4Decode(1, MP4D_QUERY_WATERMARK, &frame, &mb), MP4D_WM_FAILED);
    EXPECT_EQ(frame, 2);
    EXPECT_GT(mb, 5);
    ASSERT_EQ(plain.Decode(packets[0]), MP4D_OK);  // makes the unchecked instance current
    Mpeg4WatermarkParams off;
    ASSERT_EQ(Mpeg4Decode(1, MP4D_SET_WATERMARK, &plain.params, &off), MP4D_OK);
    EXPECT_EQ(Mpeg4Decode(1, MP4D_QUERY_WATERMARK, &frame, &mb), MP4D_WM_PASSED);
}

}  // namespace
