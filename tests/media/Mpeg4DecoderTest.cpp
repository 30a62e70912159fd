// The decoder's entry, its records and results, the output formats and the behaviours that crafted
// streams show (B-VOPs, skipped macroblocks, vectors at and past the border, broken data).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>

#include "media/Mpeg4DecoderState.h"
#include "tests/media/Mpeg4CraftedStreams.h"
#include "tests/media/Mpeg4TestStreams.h"

using namespace mp4craft;
using mp4test::OurDecoder;
using mp4test::Picture;

namespace {

TEST(Mpeg4Decode, HandleZeroIsRefusedForEveryOption) {
    Mpeg4DecoderParams params;
    Mpeg4MemoryNeeds needs;
    for (uint32_t option : {MP4D_DECODE, MP4D_QUERY_MEMORY, MP4D_INIT, MP4D_RELEASE, MP4D_SET_POSTPROC,
                            MP4D_SET_OUTPUT, MP4D_PARSE_VOL_SIZE, MP4D_QUERY_WATERMARK, MP4D_SET_WATERMARK})
        EXPECT_EQ(Mpeg4Decode(0, option, &params, &needs), MP4D_BAD_ARGUMENT) << option;
}

TEST(Mpeg4Decode, MemoryNeedsAndGeometry) {
    Mpeg4DecoderParams p;
    p.width = 352;
    p.height = 240;
    Mpeg4MemoryNeeds n;
    ASSERT_EQ(Mpeg4Decode(1, MP4D_QUERY_MEMORY, &p, &n), MP4D_OK);
    EXPECT_EQ(n.frameBufferA, 214784u);
    EXPECT_EQ(n.frameBufferC, 214784u);
    EXPECT_EQ(n.displayBuffer, 126720u);
    EXPECT_EQ(n.stateBlock, 723568u);
    EXPECT_EQ(n.tablesBlock, 11332u);
    EXPECT_EQ(n.readerBlock, 2996u);
    OurDecoder d(176, 120);
    const auto* st = static_cast<const Mpeg4DecoderState*>(d.params.stateBlock);
    EXPECT_EQ(st->mbCols, 11);
    EXPECT_EQ(st->mbRows, 8);
}

TEST(Mpeg4Decode, PostProcessingLevels) {
    OurDecoder d(176, 144);
    const auto* st = static_cast<const Mpeg4DecoderState*>(d.params.stateBlock);
    struct {
        int32_t level;
        int32_t result;
        int on;
        int set;
    } cases[] = {{-1, MP4D_BAD_ARGUMENT, 0, 0}, {101, MP4D_BAD_ARGUMENT, 0, 0}, {25, MP4D_OK, 1, 0x13},
                 {5, MP4D_OK, 1, 0x01},         {75, MP4D_OK, 1, 0x3F},         {0, MP4D_OK, 0, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(Mpeg4Decode(1, MP4D_SET_POSTPROC, &c.level, nullptr), c.result) << c.level;
        if (c.result == MP4D_OK) {
            EXPECT_EQ(st->postProcOn, c.on) << c.level;
            EXPECT_EQ(st->filterSet, c.set) << c.level;
        }
    }
}

TEST(Mpeg4Decode, ParseVolSize) {
    BitWriter w;
    Vol v;
    v.width = 720;
    v.height = 576;
    PutVol(w, v);
    uint32_t word = uint32_t(w.bytes.size());
    EXPECT_EQ(Mpeg4Decode(1, MP4D_PARSE_VOL_SIZE, w.bytes.data(), &word), MP4D_OK);
    EXPECT_EQ(word, 0x2D0240u);
    // Cut short: the bits that are missing are not read and no size is found.
    word = 10;
    EXPECT_EQ(Mpeg4Decode(1, MP4D_PARSE_VOL_SIZE, w.bytes.data(), &word), MP4D_NOT_DECODED);
    EXPECT_EQ(word, 10u);
    BitWriter vop;
    PutVop(vop, kI, 4);
    word = uint32_t(vop.bytes.size());
    EXPECT_EQ(Mpeg4Decode(1, MP4D_PARSE_VOL_SIZE, vop.bytes.data(), &word), MP4D_NOT_DECODED);
}

Picture Flat(int w, int h, uint8_t luma, uint8_t chroma) {
    Picture p(w, h);
    std::fill(p.y.begin(), p.y.end(), luma);
    std::fill(p.cb.begin(), p.cb.end(), chroma);
    std::fill(p.cr.begin(), p.cr.end(), chroma);
    return p;
}

bool Same(const Picture& a, const Picture& b) {
    return a.y == b.y && a.cb == b.cb && a.cr == b.cr;
}

TEST(Mpeg4Decode, AnchorsAreShownOneFrameLate) {
    Vol v;
    OurDecoder d(v.width, v.height);
    ASSERT_EQ(d.Decode(FlatIntraFrame(v, true, 90, 100)), MP4D_OK);
    EXPECT_TRUE(
        Same(d.OutputPicture(), Flat(v.width, v.height, 127, 127)));  // frame buffer C as the caller left it
    // A frame with only a VOP uses the VOL of the frame before.
    ASSERT_EQ(d.Decode(FlatIntraFrame(v, false, 200, 60)), MP4D_OK);
    EXPECT_TRUE(Same(d.OutputPicture(), Flat(v.width, v.height, 90, 100)));
    ASSERT_EQ(d.Decode(FlatIntraFrame(v, false, 30, 140)), MP4D_OK);
    EXPECT_TRUE(Same(d.OutputPicture(), Flat(v.width, v.height, 200, 60)));
}

TEST(Mpeg4Decode, FramesThatAreNotDecoded) {
    Vol v;
    OurDecoder d(v.width, v.height);
    const std::vector<uint8_t> noStartCode(100, 0x55);
    EXPECT_EQ(d.Decode(noStartCode), MP4D_NOT_DECODED);
    Vol partitioned = v;
    partitioned.dataPartitioned = 1;
    EXPECT_EQ(d.Decode(FlatIntraFrame(partitioned, true, 50, 50)), MP4D_NOT_DECODED);
    EXPECT_EQ(d.Decode(FlatIntraFrame(v, true, 50, 50)), MP4D_OK);  // the next ordinary VOL decodes
    // A VOL of another size than the one given at initialisation.
    Vol other = v;
    other.width = 352;
    EXPECT_EQ(d.Decode(FlatIntraFrame(other, true, 50, 50)), MP4D_NOT_DECODED);
    // Pictures beyond the state tables are refused at decode.
    Vol big;
    big.width = 800;
    big.height = 600;
    OurDecoder tooBig(800, 600);
    EXPECT_EQ(tooBig.Decode(FlatIntraFrame(big, true, 50, 50)), MP4D_NOT_DECODED);
    EXPECT_EQ(tooBig.errorFlag, 1);
}

TEST(Mpeg4Decode, OutputFormats) {
    struct Case {
        int format;
        uint8_t luma;
        size_t bytes;  // written for 176 x 144
        uint8_t first, last;
    } cases[] = {
        {MP4D_OUT_RGB24, 16, 176 * 144 * 3, 0, 0},         {MP4D_OUT_RGB24, 235, 176 * 144 * 3, 255, 255},
        {MP4D_OUT_RGB32, 235, 176 * 144 * 4, 255, 0},      {8, 235, 176 * 144 * 4, 255, 0},
        {MP4D_OUT_RGB565, 235, 176 * 144 * 2, 0xDF, 0xFF}, {MP4D_OUT_RGB555, 235, 176 * 144 * 2, 0xFF, 0x7F},
        {MP4D_OUT_YUY2, 235, 176 * 144 * 2, 235, 128},     {MP4D_OUT_UYVY, 235, 176 * 144 * 2, 128, 235},
    };
    Vol v;
    for (const auto& c : cases) {
        OurDecoder d(v.width, v.height, c.format);
        d.Decode(FlatIntraFrame(v, true, c.luma, 128));
        std::fill(d.output.begin(), d.output.end(), 0xAB);
        ASSERT_EQ(d.Decode(FlatIntraFrame(v, false, 0, 0)), MP4D_OK);
        EXPECT_EQ(d.output[0], c.first) << c.format;
        EXPECT_EQ(d.output[c.bytes - 1], c.last) << c.format;
        EXPECT_EQ(d.output[c.bytes], 0xAB) << c.format;  // nothing past the picture
    }
}

// Rows of RGB24 come bottom row first; format 9 writes the same rows top-down; YV12 places Cr, then
// Cb, after the luma rows.
TEST(Mpeg4Decode, RowOrderAndPlaneOffsets) {
    mp4test::EncodeOptions o;
    o.width = 352;
    o.height = 240;
    o.frames = 2;
    const auto packets = mp4test::EncodeMpeg4(o);
    OurDecoder bottomUp(352, 240, MP4D_OUT_RGB24), topDown(352, 240, 9), yv12(352, 240, MP4D_OUT_YV12);
    for (auto* d : {&bottomUp, &topDown, &yv12})
        for (const auto& p : packets) d->Decode(p);
    const size_t row = 352 * 3;
    for (int r = 0; r < 240; ++r)
        ASSERT_EQ(0, std::memcmp(&bottomUp.output[r * row], &topDown.output[(239 - r) * row], row)) << r;
    EXPECT_NE(0, std::memcmp(&bottomUp.output[0], &topDown.output[0], row));
    const Picture p = yv12.OutputPicture();  // reads Cr at w*h and Cb at w*h*5/4
    EXPECT_EQ(p.cr[0], yv12.output[352 * 240]);
    EXPECT_EQ(p.cb[0], yv12.output[352 * 240 * 5 / 4]);

    OurDecoder noRender(352, 240);
    noRender.Decode(packets[0]);
    std::fill(noRender.output.begin(), noRender.output.end(), 0xAB);
    noRender.Decode(packets[1], 0);
    EXPECT_TRUE(
        std::all_of(noRender.output.begin(), noRender.output.end(), [](uint8_t b) { return b == 0xAB; }));
}

// A reference I-VOP from FFmpeg's encoder, then crafted VOPs on its VOL.
struct WithReference {
    static constexpr int kW = 176, kH = 144;
    std::vector<std::vector<uint8_t>> packets;
    int timeBits = 5;
    WithReference() {
        mp4test::EncodeOptions o;
        o.width = kW;
        o.height = kH;
        o.frames = 1;
        packets = mp4test::EncodeMpeg4(o);
    }
    static int Mbs() { return (kW / 16) * (kH / 16); }
};

std::vector<uint8_t> SkippedP(int timeBits, int mbs, int firstMvdX = 0, int firstMvdY = 0,
                              bool firstCoded = false, int fcode = 1) {
    BitWriter w;
    PutVop(w, kP, timeBits, 2, fcode);
    for (int i = 0; i < mbs; ++i) {
        if (i == 0 && firstCoded)
            PutInterMb(w, firstMvdX, firstMvdY, fcode);
        else
            w.Put("1");
    }
    w.Stuff();
    return w.bytes;
}

TEST(Mpeg4Crafted, SkippedMacroblocksReproduceTheReference) {
    WithReference ref;
    OurDecoder d(ref.kW, ref.kH);
    ASSERT_EQ(d.Decode(ref.packets[0]), MP4D_OK);
    ASSERT_EQ(d.Decode(SkippedP(ref.timeBits, ref.Mbs())), MP4D_OK);
    EXPECT_EQ(d.errorFlag, 0);
    const Picture intra = d.OutputPicture();
    ASSERT_EQ(d.Decode(SkippedP(ref.timeBits, ref.Mbs())), MP4D_OK);
    EXPECT_EQ(d.errorFlag, 0);
    const Picture again = d.OutputPicture();
    for (size_t i = 0; i < intra.y.size(); ++i) ASSERT_EQ(intra.y[i], again.y[i]) << i;
    EXPECT_TRUE(Same(again, intra));
}

// The luma of macroblock (0, 0) after a P-VOP whose first macroblock carries the given vector.
struct VectorCase {
    int mvdX;
    int fcode;
    int expectShift;  // source column offset in samples, or 99 when nothing is predicted
};

TEST(Mpeg4Crafted, VectorsAtAndBeyondTheLeftBorder) {
    WithReference ref;
    const VectorCase cases[] = {
        {-24, 1, -12},  // into the padded border: the repeated left column
        {-32, 1, -16},  // exactly 16 samples left: still predicted
        {-34, 2, 99},   // source more than 16 samples left of the picture: target unchanged
        {32, 1, -16},   // f_code 1: +32 half samples wraps to -32
    };
    for (const auto& c : cases) {
        OurDecoder d(ref.kW, ref.kH);
        ASSERT_EQ(d.Decode(ref.packets[0]), MP4D_OK);
        ASSERT_EQ(d.Decode(SkippedP(ref.timeBits, ref.Mbs(), c.mvdX, 0, true, c.fcode)), MP4D_OK);
        const Picture intra = d.OutputPicture();
        ASSERT_EQ(d.Decode(SkippedP(ref.timeBits, ref.Mbs())), MP4D_OK);
        EXPECT_EQ(d.errorFlag, 0);
        const Picture p = d.OutputPicture();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int want =
                    c.expectShift == 99 ? 127 : intra.y[size_t(y) * ref.kW + std::max(0, x + c.expectShift)];
                ASSERT_EQ(p.y[size_t(y) * ref.kW + x], want) << "mvd " << c.mvdX << " at " << x << "," << y;
            }
    }
}

TEST(Mpeg4Crafted, BrokenMacroblockDataStopsTheVopButTheFrameIsShown) {
    WithReference ref;
    // An inter block whose escaped run reaches position 63 and then goes on.
    BitWriter esc;
    PutVop(esc, kP, ref.timeBits);
    esc.Put("0");     // coded
    esc.Put("1");     // mcbpc inter, cbpc 0
    esc.Put("1011");  // cbpy: block 0 only
    PutMvd(esc, 0);
    PutMvd(esc, 0);
    esc.Put("0000011");  // escape, fixed length
    esc.Put("11");
    esc.Put(0, 1);
    esc.Put(63, 6);
    esc.Put(1, 1);
    esc.Put(5, 12);
    esc.Put(1, 1);
    esc.Put("100");  // run 0, level 1: position 64
    for (int i = 1; i < ref.Mbs(); ++i) esc.Put("1");
    esc.Stuff();
    // A resync marker after the first macroblock.
    BitWriter resync;
    PutVop(resync, kP, ref.timeBits);
    resync.Put("1");
    resync.Stuff();
    resync.Put(1, 17);
    resync.Put(0, 16);
    for (const auto* frame : {&esc.bytes, &resync.bytes}) {
        OurDecoder d(ref.kW, ref.kH);
        ASSERT_EQ(d.Decode(ref.packets[0]), MP4D_OK);
        std::fill(d.output.begin(), d.output.end(), 0xAB);
        EXPECT_EQ(d.Decode(*frame), MP4D_OK);
        EXPECT_EQ(d.errorFlag, 1);
        EXPECT_NE(d.output[0], 0xAB);                                     // the picture was still emitted
        EXPECT_EQ(d.Decode(SkippedP(ref.timeBits, ref.Mbs())), MP4D_OK);  // and the next frame decodes
        EXPECT_EQ(d.errorFlag, 0);
    }
}

std::vector<uint8_t> DirectB(int timeBits, int mbs, bool withVectorDifference) {
    BitWriter w;
    PutVop(w, kB, timeBits);
    for (int i = 0; i < mbs; ++i) {
        if (withVectorDifference) {
            w.Put("01");  // modb: mb_type follows, no cbpb
            w.Put("1");   // direct
            PutMvd(w, 5);
            PutMvd(w, -3);
        } else {
            w.Put("1");
        }
    }
    w.Stuff();
    return w.bytes;
}

// A direct B-macroblock is the average of its two references at zero motion, whatever vector
// difference it carries; a forward one copies the older anchor.
TEST(Mpeg4Crafted, BVopsBetweenTheirAnchors) {
    WithReference ref;
    for (int variant = 0; variant < 3; ++variant) {
        OurDecoder d(ref.kW, ref.kH);
        ASSERT_EQ(d.Decode(ref.packets[0]), MP4D_OK);
        // P: everything moved by one sample (+2 half samples on the first macroblock, predicted after).
        BitWriter p;
        PutVop(p, kP, ref.timeBits);
        for (int i = 0; i < ref.Mbs(); ++i) PutInterMb(p, i == 0 ? 2 : 0, 0);
        p.Stuff();
        ASSERT_EQ(d.Decode(p.bytes), MP4D_OK);
        const Picture older = d.OutputPicture();
        std::vector<uint8_t> b;
        if (variant < 2) {
            b = DirectB(ref.timeBits, ref.Mbs(), variant == 1);
        } else {
            BitWriter fw;
            PutVop(fw, kB, ref.timeBits);
            for (int i = 0; i < ref.Mbs(); ++i) {
                fw.Put("01");
                fw.Put("0001");  // forward
                PutMvd(fw, 0);
                PutMvd(fw, 0);
            }
            fw.Stuff();
            b = fw.bytes;
        }
        ASSERT_EQ(d.Decode(b), MP4D_OK);
        EXPECT_EQ(d.errorFlag, 0);
        const Picture between = d.OutputPicture();  // a B-VOP is shown at once
        ASSERT_EQ(d.Decode(SkippedP(ref.timeBits, ref.Mbs())), MP4D_OK);
        const Picture newer = d.OutputPicture();
        ASSERT_FALSE(Same(older, newer));
        for (size_t i = 0; i < between.y.size(); ++i) {
            const int want = variant == 2 ? older.y[i] : (older.y[i] + newer.y[i] + 1) >> 1;
            ASSERT_EQ(between.y[i], want) << "variant " << variant << " sample " << i;
        }
        for (size_t i = 0; i < between.cb.size(); ++i) {
            const int want = variant == 2 ? older.cb[i] : (older.cb[i] + newer.cb[i] + 1) >> 1;
            ASSERT_EQ(between.cb[i], want) << "variant " << variant << " chroma " << i;
        }
    }
}

// Truncated, bit-flipped and random frames give clean results and never touch memory outside the
// buffers (run under AddressSanitizer in CI).
TEST(Mpeg4Fuzz, BrokenStreamsGiveCleanResults) {
    mp4test::EncodeOptions o;
    o.width = 176;
    o.height = 144;
    o.frames = 8;
    o.fourMv = true;
    o.interlaced = true;
    const auto packets = mp4test::EncodeMpeg4(o);
    std::mt19937 rng(7);
    OurDecoder d(176, 144, MP4D_OUT_RGB24);
    int decoded = 0, errors = 0;
    for (int round = 0; round < 150; ++round) {
        for (const auto& p : packets) {
            std::vector<uint8_t> f(p);
            switch (round % 3) {
                case 0:
                    f.resize(rng() % (f.size() + 1));
                    break;
                case 1:
                    for (int k = int(rng() % 8) + 1; k > 0; --k)
                        f[rng() % f.size()] ^= uint8_t(1u << (rng() % 8));
                    break;
                default:
                    for (size_t i = 16 + rng() % 16; i < f.size(); ++i) f[i] = uint8_t(rng());
                    break;
            }
            const int r = d.Decode(f);
            ASSERT_TRUE(r == MP4D_OK || r == MP4D_NOT_DECODED);
            decoded += r == MP4D_OK;
            errors += d.errorFlag;
        }
    }
    EXPECT_GT(decoded, 0);
    EXPECT_GT(errors, 0);
    // The instance is still usable afterwards.
    for (const auto& p : packets) EXPECT_EQ(d.Decode(p), MP4D_OK);
}

// Instances of their own decode on several threads at once, each exactly as it does alone (a current
// instance shared by the process is a data race the thread sanitizer run reports).
TEST(Mpeg4Decode, InstancesOnTwoThreadsDecodeAsAlone) {
    mp4test::EncodeOptions a, b;
    b.fourMv = true;
    b.bitRate = 600000;
    const std::vector<std::vector<uint8_t>> streams[2] = {mp4test::EncodeMpeg4(a), mp4test::EncodeMpeg4(b)};
    auto decodeAll = [](const std::vector<std::vector<uint8_t>>& packets) {
        OurDecoder d(352, 240);
        std::vector<Picture> out;
        for (const auto& p : packets) {
            d.Decode(p);
            out.push_back(d.OutputPicture());
        }
        return out;
    };
    const std::vector<Picture> alone[2] = {decodeAll(streams[0]), decodeAll(streams[1])};
    ASSERT_FALSE(Same(alone[0].back(), alone[1].back()));
    bool same[2] = {true, true};
    std::thread t[2];
    for (int k = 0; k < 2; ++k)
        t[k] = std::thread([&, k] {
            for (int pass = 0; pass < 4; ++pass) {
                const std::vector<Picture> got = decodeAll(streams[k]);
                for (std::size_t i = 0; i < got.size(); ++i) same[k] = same[k] && Same(got[i], alone[k][i]);
            }
        });
    for (auto& th : t) th.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}

}  // namespace
