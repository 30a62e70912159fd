// Our MPEG-4 decoder against FFmpeg's on streams from FFmpeg's own encoder.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/media/Mpeg4TestStreams.h"

namespace {

// Each parameterised case encodes a synthetic clip, decodes the packets with FFmpeg and with our
// decoder, and compares the two results picture by picture by PSNR. The options choose quantiser
// type, four-vector motion, interlacing and picture size, so each stream exercises a different mix
// of decoding paths. Opt derives the frame count and bit rate, and the name labels both the test
// and its printed result.
struct Variant {
    const char* name;
    mp4test::EncodeOptions options;
};

class Mpeg4AgainstFfmpeg : public ::testing::TestWithParam<Variant> {};

TEST_P(Mpeg4AgainstFfmpeg, EveryFrameAgrees) {
    const auto& o = GetParam().options;
    const auto packets = mp4test::EncodeMpeg4(o);
    // Also catches an encoder that failed to open, which returns no packets. One packet per frame
    // is what lets a single index serve both packets and pictures.
    ASSERT_EQ(int(packets.size()), o.frames);
    const auto reference = mp4test::DecodeAllWithFfmpeg(packets);
    ASSERT_EQ(reference.size(), packets.size());
    mp4test::OurDecoder ours(o.width, o.height);
    ASSERT_EQ(ours.initResult, MP4D_OK);
    double worst = 99;
    for (size_t i = 0; i < packets.size(); ++i) {
        ASSERT_EQ(ours.Decode(packets[i]), MP4D_OK) << "frame " << i;
        EXPECT_EQ(ours.errorFlag, 0) << "frame " << i;
        if (i == 0) continue;  // anchors come out one frame late
        // Packet 1 brings out picture 0 and packet 13 brings out picture 12, so the last picture
        // is decoded but not compared.
        const double psnr = mp4test::Psnr(ours.OutputPicture(), reference[i - 1]);
        worst = std::min(worst, psnr);
        EXPECT_GE(psnr, 45.0) << "frame " << i - 1;
    }
    RecordProperty("worst_psnr", std::to_string(worst));
    std::printf("[ %s ] worst PSNR %.2f dB\n", GetParam().name, worst);
}

mp4test::EncodeOptions Opt(int w, int h, bool mpegQuant, bool fourMv, bool interlaced, bool aq = false) {
    mp4test::EncodeOptions o;
    o.width = w;
    o.height = h;
    o.mpegQuant = mpegQuant;
    o.fourMv = fourMv;
    o.interlaced = interlaced;
    o.adaptiveQuant = aq;
    o.frames = 14;  // crosses a GOP boundary
    // Scales with the area: 352x240 gets 1,013,760 bits per second, about half a bit per pixel at
    // 25 frames per second.
    o.bitRate = int64_t(w) * h * 12;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Mpeg4AgainstFfmpeg,
    ::testing::Values(Variant{"352x240_h263", Opt(352, 240, false, false, false)},
                      Variant{"352x240_mpeg", Opt(352, 240, true, false, false)},
                      Variant{"352x240_4mv_aq", Opt(352, 240, false, true, false, true)},
                      Variant{"704x480_h263_4mv", Opt(704, 480, false, true, false)},
                      Variant{"704x480_mpeg_interlaced", Opt(704, 480, true, false, true)},
                      Variant{"704x480_h263_interlaced_4mv", Opt(704, 480, false, true, true)},
                      Variant{"720x576_h263", Opt(720, 576, false, false, false)},
                      Variant{"720x576_mpeg_4mv", Opt(720, 576, true, true, false, true)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
