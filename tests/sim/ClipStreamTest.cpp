// The simulator's coded clips, judged by FFmpeg's decoders: each family's payload decodes behind the
// headers that family's decode loop puts in front, to the same pictures as the unrewritten stream.
#include <gtest/gtest.h>

#include "ClipTestUtil.h"
#include "media/PesHeader.h"
#include "protocol/DvrConnection.h"
#include "sim/clips/ClipEncoder.h"
#include "sim/clips/FamilyStreams.h"
#include "sim/clips/H264SliceRewriter.h"

namespace {

std::vector<ClipPicture> Paint(const ClipParams& p) {
    const int frames = 2 * p.fps;
    std::vector<ClipPicture> pics(frames);
    for (int i = 0; i < frames; ++i) {
        pics[i].Resize(p.width, p.height);
        PaintClipPicture(pics[i], i, frames, ClipLabel(p.channel, p.name));
    }
    return pics;
}

ClipParams Params(int family, int w, int h, int fps = 10, int generation = 1) {
    ClipParams p;
    p.generation = generation;
    p.family = family;
    p.channel = 6;
    p.name = "Gate";
    p.width = w;
    p.height = h;
    p.fps = fps;
    return p;
}

std::vector<DecodedPicture> DecodeAll(CTestDecoder& dec, const std::vector<EncodedPicture>& pics) {
    std::vector<DecodedPicture> out;
    for (const EncodedPicture& p : pics) EXPECT_TRUE(dec.Decode(p.bytes.data(), p.bytes.size(), out));
    dec.Flush(out);
    return out;
}

}  // namespace

TEST(ClipStream, TestParameterSetsMatchTheLoopsTable) {
    const std::vector<std::uint8_t> want = {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x0B,
                                            0x0F, 0xC8, 0x00, 0x00, 0x00, 0x01, 0x68, 0xCE, 0x32, 0x28};
    EXPECT_EQ(LoopParameterSets(352, 240), want);
}

class SliceRewrite : public ::testing::TestWithParam<std::pair<int, int>> {};

// Behind the loop's own SPS/PPS, the rewritten slices give exactly the pictures of the encoder's own
// stream, over two rounds of the loop, one picture out per picture in.
TEST_P(SliceRewrite, DecodesBitExactBehindLoopParameterSets) {
    const ClipParams prm = Params(MF_M7000, GetParam().first, GetParam().second);
    const std::vector<ClipPicture> pics = Paint(prm);
    EncodedStream original;
    std::string err;
    ASSERT_TRUE(EncodeClipStream(ClipEncoding::H264Constrained, pics, prm.fps, prm.fps, original, &err))
        << err;
    CTestDecoder ref(AV_CODEC_ID_H264);
    const std::vector<DecodedPicture> want = DecodeAll(ref, original.pictures);
    ASSERT_EQ(want.size(), pics.size());

    std::shared_ptr<const CClip> built = BuildClip(prm, &err);
    ASSERT_TRUE(built) << err;
    ASSERT_EQ(built->frames.size(), pics.size());
    ASSERT_EQ(built->coding, ClipCoding::H264Slices);
    // The slices are rewritten from the very encode the reference decodes, as the clip does with its
    // own: libx264 does not give the same bytes for every encode of the same pictures, so a second
    // encode would be no reference for exact pictures.
    auto clip = std::make_shared<CClip>();
    clip->params = prm;
    clip->coding = built->coding;
    CH264SliceRewriter rw;
    for (size_t i = 0; i < original.pictures.size(); ++i) {
        ClipFrame f;
        f.key = original.pictures[i].key;
        ASSERT_EQ(f.key, built->frames[i].key) << "picture " << i;
        ASSERT_TRUE(rw.RewriteAccessUnit(original.pictures[i].bytes.data(), original.pictures[i].bytes.size(),
                                         f.data))
            << rw.Error();
        f.firstFieldSize = static_cast<std::uint32_t>(f.data.size());
        clip->frames.push_back(std::move(f));
    }
    CTestDecoder dec(AV_CODEC_ID_H264);
    CClipStream stream(clip, 0);
    std::vector<DecodedPicture> got;
    for (size_t i = 0; i < 2 * pics.size(); ++i) {
        const StreamFrame& f = stream.Next();
        ASSERT_EQ(f.key, i % prm.fps == 0);
        // Only slices travel: the loop puts its parameter sets in front of the key frame it primes on.
        for (const NalSpan& nal : SplitAnnexB(f.data, f.size)) {
            const int type = nal.data[0] & 0x1F;
            ASSERT_TRUE(type == 1 || type == 5) << "NAL type " << type;
        }
        std::vector<std::uint8_t> packet;
        if (i == 0) packet = LoopParameterSets(prm.width, prm.height);
        packet.insert(packet.end(), f.data, f.data + f.size);
        const size_t before = got.size();
        ASSERT_TRUE(dec.Decode(packet.data(), packet.size(), got));
        ASSERT_EQ(got.size(), before + 1) << "no picture for packet " << i;
    }
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == want[i % want.size()]) << "picture " << i;
    EXPECT_GT(LumaPsnr(got[3], pics[3]), 30.0);

    // The simulator's own clip decodes the same way behind the loop's sets, one picture per packet.
    CTestDecoder builtDec(AV_CODEC_ID_H264);
    CClipStream builtStream(built, 0);
    std::vector<DecodedPicture> builtGot;
    for (size_t i = 0; i < pics.size(); ++i) {
        const StreamFrame& f = builtStream.Next();
        std::vector<std::uint8_t> packet;
        if (i == 0) packet = LoopParameterSets(prm.width, prm.height);
        packet.insert(packet.end(), f.data, f.data + f.size);
        ASSERT_TRUE(builtDec.Decode(packet.data(), packet.size(), builtGot));
        ASSERT_EQ(builtGot.size(), i + 1) << "no picture for packet " << i;
    }
    EXPECT_GT(LumaPsnr(builtGot[3], pics[3]), 30.0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SliceRewrite,
                         ::testing::Values(std::make_pair(352, 240), std::make_pair(704, 480),
                                           std::make_pair(704, 576)));

TEST(ClipStream, RewriterRefusesSlicesItCannotCarry) {
    const ClipParams prm = Params(MF_P6000, 352, 240, 5);
    EncodedStream plain;
    std::string err;
    // The in-band coding uses CABAC-free Baseline, but neither constrained intra nor chroma offset 2.
    ASSERT_TRUE(EncodeClipStream(ClipEncoding::H264, Paint(prm), prm.fps, prm.fps, plain, &err)) << err;
    CH264SliceRewriter rw;
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(rw.RewriteAccessUnit(plain.pictures[0].bytes.data(), plain.pictures[0].bytes.size(), out));
    EXPECT_FALSE(rw.Error().empty());
    std::vector<std::uint8_t> none = {0, 0, 0, 1, 0x41, 0x9A};
    CH264SliceRewriter fresh;
    EXPECT_FALSE(fresh.RewriteAccessUnit(none.data(), none.size(), out));
}

class K7000Vops : public ::testing::TestWithParam<std::pair<int, int>> {};

// The loop's VOL template with the size patched in, then bare VOPs: the same pictures as the
// encoder's own stream with its own VOL, and the loop's second round equals the first.
TEST_P(K7000Vops, DecodeBehindTheVolTemplate) {
    const ClipParams prm = Params(MF_K7000, GetParam().first, GetParam().second);
    const std::vector<ClipPicture> pics = Paint(prm);
    EncodedStream original;
    std::string err;
    ASSERT_TRUE(EncodeClipStream(ClipEncoding::Mpeg4Template, pics, prm.fps, prm.fps, original, &err)) << err;
    CTestDecoder ref(AV_CODEC_ID_MPEG4, original.extradata);
    const std::vector<DecodedPicture> want = DecodeAll(ref, original.pictures);
    ASSERT_EQ(want.size(), pics.size());

    std::shared_ptr<const CClip> clip = BuildClip(prm, &err);
    ASSERT_TRUE(clip) << err;
    ASSERT_FALSE(clip->loopKey.empty());
    CTestDecoder dec(AV_CODEC_ID_MPEG4);
    CClipStream stream(clip, 0);
    std::vector<DecodedPicture> got;
    const bool fields = prm.height == 480 || prm.height == 576;
    for (size_t i = 0; i < 2 * pics.size(); ++i) {
        const StreamFrame& f = stream.Next();
        ASSERT_GE(f.size, 5u);
        ASSERT_EQ(f.data[0], 0);  // the loop's test for "put the template in front"
        ASSERT_EQ(f.data[3], 0xB6);
        EXPECT_EQ(f.frameFlag, fields);
        std::vector<std::uint8_t> packet;
        if (i == 0) packet = K7000VolTemplate(prm.width, prm.height);
        packet.insert(packet.end(), f.data, f.data + f.size);
        const size_t before = got.size();
        ASSERT_TRUE(dec.Decode(packet.data(), packet.size(), got));
        ASSERT_EQ(got.size(), before + 1) << "no picture for packet " << i;
    }
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == want[i % want.size()]) << "picture " << i;
    EXPECT_GT(LumaPsnr(got[3], pics[3]), 30.0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, K7000Vops,
                         ::testing::Values(std::make_pair(352, 240), std::make_pair(704, 480),
                                           std::make_pair(704, 576)));

// Two half-height field streams, top field first, each decoded by its own decoder as the P7000 loop
// does; interleaved again they give the painted picture.
TEST(ClipStream, P7000FieldsDecodeToThePicture) {
    const ClipParams prm = Params(MF_P7000, 704, 480);
    const std::vector<ClipPicture> pics = Paint(prm);
    std::string err;
    std::shared_ptr<const CClip> clip = BuildClip(prm, &err);
    ASSERT_TRUE(clip) << err;
    CTestDecoder top(AV_CODEC_ID_H264), bottom(AV_CODEC_ID_H264);
    std::vector<DecodedPicture> t, b;
    for (const ClipFrame& f : clip->frames) {
        ASSERT_EQ(f.firstFieldSize % 16, 0u);
        ASSERT_EQ(f.data.size() % 16, 0u);
        ASSERT_LT(f.firstFieldSize, f.data.size());
        ASSERT_TRUE(top.Decode(f.data.data(), f.firstFieldSize, t));
        ASSERT_TRUE(bottom.Decode(f.data.data() + f.firstFieldSize, f.data.size() - f.firstFieldSize, b));
    }
    ASSERT_EQ(t.size(), pics.size());
    ASSERT_EQ(b.size(), pics.size());
    for (size_t i = 0; i < pics.size(); i += 7) {
        ASSERT_EQ(t[i].height, 240);
        DecodedPicture whole;
        whole.width = 704;
        whole.height = 480;
        for (int y = 0; y < 240; ++y) {
            whole.y.insert(whole.y.end(), t[i].y.begin() + y * 704, t[i].y.begin() + (y + 1) * 704);
            whole.y.insert(whole.y.end(), b[i].y.begin() + y * 704, b[i].y.begin() + (y + 1) * 704);
        }
        EXPECT_GT(LumaPsnr(whole, pics[i]), 30.0) << "picture " << i;
    }

    // 352-wide pictures travel as one stream.
    std::shared_ptr<const CClip> small = BuildClip(Params(MF_P7000, 352, 240), &err);
    ASSERT_TRUE(small) << err;
    EXPECT_EQ(small->frames[0].firstFieldSize, small->frames[0].data.size());
}

// P6000 480/576-line pictures are coded with their fields stacked unless func2 bit 2 is set; the other
// in-band families code the picture as it is. Each key frame carries SPS and PPS.
TEST(ClipStream, InBandFamiliesCarryParameterSetsAndTheirLayout) {
    struct Case {
        int family;
        bool func2Bit2;
        bool stacked;
    };
    for (const Case& c :
         {Case{MF_P6000, false, true}, Case{MF_P6000, true, false}, Case{MF_TW7000, false, false}}) {
        ClipParams prm = Params(c.family, 704, 480, 5);
        prm.func2Bit2 = c.func2Bit2;
        const std::vector<ClipPicture> pics = Paint(prm);
        std::string err;
        std::shared_ptr<const CClip> clip = BuildClip(prm, &err);
        ASSERT_TRUE(clip) << err;
        CTestDecoder dec(AV_CODEC_ID_H264);
        std::vector<DecodedPicture> got;
        for (const ClipFrame& f : clip->frames) {
            bool sps = false;
            for (const NalSpan& nal : SplitAnnexB(f.data.data(), f.data.size()))
                sps |= (nal.data[0] & 0x1F) == 7;
            EXPECT_EQ(sps, f.key);
            ASSERT_TRUE(dec.Decode(f.data.data(), f.data.size(), got));
        }
        ASSERT_EQ(got.size(), pics.size());
        DecodedPicture d = got[2];
        if (c.stacked) {
            DecodedPicture w = d;
            for (int y = 0; y < 480; ++y) {
                const int from = (y % 2 == 0) ? y / 2 : 240 + y / 2;
                std::copy(d.y.begin() + from * 704, d.y.begin() + (from + 1) * 704, w.y.begin() + y * 704);
            }
            d = w;
        }
        EXPECT_GT(LumaPsnr(d, pics[2]), 30.0) << "family " << c.family << " func2 bit 2 " << c.func2Bit2;
    }
}

// The older generation's PES packets: stream 0xE0, picture type in byte 27, PTS in bytes 14-18 running
// on over the loop, VO and VOL at the head of key frames' data, which decodes to the picture.
TEST(ClipStream, OlderGenerationPesPackets) {
    const ClipParams prm = Params(MF_K7000, 352, 240, 10, 0);
    const std::vector<ClipPicture> pics = Paint(prm);
    std::string err;
    std::shared_ptr<const CClip> clip = BuildClip(prm, &err);
    ASSERT_TRUE(clip) << err;
    ASSERT_EQ(clip->coding, ClipCoding::Pes);
    const std::uint64_t startMs = 1'700'000'000'000ull;
    CClipStream stream(clip, startMs);
    CTestDecoder dec(AV_CODEC_ID_MPEG4);
    std::vector<DecodedPicture> got;
    for (size_t i = 0; i < 2 * pics.size() + 1; ++i) {
        const StreamFrame& f = stream.Next();
        const std::uint8_t* p = f.data;
        ASSERT_EQ(p[0], 0);
        ASSERT_EQ(p[1], 0);
        ASSERT_EQ(p[2], 1);
        ASSERT_EQ(p[3], 0xE0);
        EXPECT_EQ(p[27] & 3, f.key ? 1 : 2);
        const std::uint32_t pts = static_cast<std::uint32_t>((p[14] >> 1) << 30 | p[15] << 22 |
                                                             (p[16] >> 1) << 15 | p[17] << 7 | p[18] >> 1);
        const std::uint64_t want = startMs * 90 + i * 90000 / prm.fps;
        EXPECT_EQ(pts, static_cast<std::uint32_t>(want)) << "picture " << i;
        const std::uint8_t* es = p + 9 + p[8];
        ASSERT_EQ(es[0] | es[1] | (es[2] ^ 1), 0);
        if (f.key) {
            EXPECT_EQ(es[3], 0x00);  // VO, then VOL
            EXPECT_EQ(es[7] & 0xF0, 0x20);
        } else {
            EXPECT_EQ(es[3], 0xB6);
        }
        EXPECT_EQ(f.timeSeconds * 1000ull + f.timeMilliseconds, startMs + i * 1000 / prm.fps);
        // The program's PES reader finds the picture size on key frames only.
        std::uint32_t readPts = 0;
        int flags = 0, width = 0, height = 0;
        EXPECT_EQ(ParsePesHeader(4, p, f.size, &readPts, &flags, &width, &height),
                  f.key ? PES_SIZE_FOUND : PES_HEADER_ONLY);
        EXPECT_EQ(flags, f.key ? 1 : 2);
        if (f.key) {
            EXPECT_EQ(width, prm.width);
            EXPECT_EQ(height, prm.height);
        }
        ASSERT_TRUE(dec.Decode(es, f.size - (es - p), got));
    }
    ASSERT_EQ(got.size(), 2 * pics.size() + 1);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_GT(LumaPsnr(got[i], pics[i % pics.size()]), 30.0) << "picture " << i;
        if (i >= pics.size()) {
            EXPECT_TRUE(got[i] == got[i - pics.size()]) << "picture " << i;
        }
    }
}

TEST(ClipStream, SkipToKeyAndRefusedParameters) {
    std::string err;
    std::shared_ptr<const CClip> clip = BuildClip(Params(MF_VX3020, 352, 240, 5), &err);
    ASSERT_TRUE(clip) << err;
    CClipStream s(clip, 0);
    s.Next();
    s.SkipToKey();
    const StreamFrame& f = s.Next();
    EXPECT_TRUE(f.key);
    EXPECT_EQ(f.number, 5u);
    EXPECT_EQ(f.timeMilliseconds, 0u);
    EXPECT_EQ(f.timeSeconds, 1u);

    EXPECT_FALSE(BuildClip(Params(MF_M7000, 700, 480), &err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(BuildClip(Params(MF_M7000, 704, 480, 0), &err));
    EXPECT_FALSE(BuildClip(Params(MF_P7000, 1280, 720), &err));
}
