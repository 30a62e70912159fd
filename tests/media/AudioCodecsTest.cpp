// The audio codecs against hand-worked values and against FFmpeg's g726le, adpcm_ima_wav,
// adpcm_ima_ssi and pcm_mulaw over a table of sigs.
#include <gtest/gtest.h>

#include <random>

#include "FfmpegAudio.h"
#include "media/G726.h"
#include "media/ImaAdpcm.h"

namespace {

using fftest::CodecParams;

const CodecParams kG726{8000, 1, 3, 0, 24000};

std::vector<int16_t> OurG726Decode(const std::vector<uint8_t>& codes,
                                   CG726::Mix mix = CG726::Mix::kStandard) {
    CG726 g(mix);
    std::vector<int16_t> out(codes.size() * 8 / 3);
    g.Decode(codes.data(), static_cast<int>(codes.size()), out.data(), static_cast<int>(out.size()));
    return out;
}

std::vector<uint8_t> OurG726Encode(const std::vector<int16_t>& pcm, CG726::Mix mix = CG726::Mix::kStandard) {
    CG726 g(mix);
    std::vector<uint8_t> out(pcm.size() * 3 / 8);
    g.Encode(pcm.data(), static_cast<int>(pcm.size()), out.data(), static_cast<int>(out.size()));
    return out;
}

TEST(G726, PackingAndCountsAsTheTablesSay) {
    const int codes[8] = {1, 2, 3, 4, 5, 6, 7, 0};
    BYTE packed[3];
    CG726::Pack8(codes, packed);
    EXPECT_EQ(packed[0], 0xD1);
    EXPECT_EQ(packed[1], 0x58);
    EXPECT_EQ(packed[2], 0x1F);
    int back[8];
    CG726::Unpack8(packed, back);
    EXPECT_TRUE(std::equal(back, back + 8, codes));

    CG726 g;
    std::vector<int16_t> pcm(6400);
    std::vector<BYTE> data(2400, 0x55);
    EXPECT_EQ(g.Decode(data.data(), 2400, nullptr, 0), 6400);
    EXPECT_EQ(g.Decode(data.data(), 2400, pcm.data(), 6399), -1);
    EXPECT_EQ(g.Decode(data.data(), 2400, pcm.data(), 6400), 6400);
    std::vector<int16_t> in(4096, 1000);
    std::vector<BYTE> out(4096);
    EXPECT_EQ(g.Encode(in.data(), 4096, out.data(), 4096), 1536);
    EXPECT_EQ(g.Encode(in.data(), 8, out.data(), 3), 3);
    EXPECT_EQ(g.Encode(in.data(), 8, out.data(), 2), -1);
    EXPECT_EQ(g.Encode(in.data(), 4096, nullptr, 0), 1536);
}

// The first sample of a fresh decoder, worked by hand from the reset state (step size 544): the
// log-domain level plus 136 gives the magnitude, shifted left by 2.
TEST(G726, FirstSampleFromResetByHand) {
    const struct {
        int code;
        int sample;
    } cases[] = {{0, 0}, {1, 16}, {2, 36}, {3, 60}, {4, -60}, {5, -36}, {6, -16}, {7, 0}};
    for (const auto& c : cases) {
        CG726 g;
        EXPECT_EQ(g.DecodeCode(c.code), c.sample) << "code " << c.code;
    }
    // Three bytes of code 7: eight samples of code 7 each, identical to decoding the codes one by one.
    CG726 a, b;
    const BYTE ff[3] = {0xFF, 0xFF, 0xFF};
    int16_t s[8];
    ASSERT_EQ(a.Decode(ff, 3, s, 8), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s[i], b.DecodeCode(7));
}

TEST(G726, StateCarriesAcrossCalls) {
    const auto sig = fftest::Signals(4800)[1].pcm;
    const auto codes = OurG726Encode(sig);
    CG726 one, two;
    std::vector<int16_t> whole(codes.size() * 8 / 3), parts(whole.size());
    one.Decode(codes.data(), static_cast<int>(codes.size()), whole.data(), static_cast<int>(whole.size()));
    const int half = static_cast<int>(codes.size() / 2 / 3 * 3);
    two.Decode(codes.data(), half, parts.data(), half * 8 / 3);
    two.Decode(codes.data() + half, static_cast<int>(codes.size()) - half, parts.data() + half * 8 / 3,
               static_cast<int>(parts.size()) - half * 8 / 3);
    EXPECT_EQ(whole, parts);
}

// FFmpeg's g726 follows the standard's integer computation except in one place: it mixes the fast
// and slow scale factors as (yl + dif * al) >> 6 where the standard takes (yl >> 6) plus the product
// truncated toward zero, so the step size now and then differs by one. With that one rounding taken
// as FFmpeg takes it, every sample must agree, on what FFmpeg's encoder made of each signal and on
// random codes; the standard's form (what the program uses) stays close to it.
TEST(G726, DecoderBitExactWithFfmpegButForTheMixRounding) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
    for (const auto& s : fftest::Signals())
        inputs.emplace_back(s.name, fftest::Encode("g726le", s.pcm, kG726));
    std::mt19937 rng(7);
    std::vector<uint8_t> random(6000);
    for (auto& b : random) b = static_cast<uint8_t>(rng());
    inputs.emplace_back("random", random);
    for (const auto& [name, codes] : inputs) {
        ASSERT_FALSE(codes.empty()) << name;
        const auto ref = fftest::Decode("g726le", codes, kG726);
        const auto got = OurG726Decode(codes, CG726::Mix::kFfmpeg);
        ASSERT_EQ(ref.size(), got.size()) << name;
        int differ = 0, saturated = 0;
        for (size_t i = 0; i < ref.size(); ++i) {
            if (ref[i] == got[i]) continue;
            // A reconstruction beyond 14 bits wraps around in FFmpeg's 16-bit output; ours saturates.
            if (got[i] == 32767 || got[i] == -32768)
                ++saturated;
            else
                ++differ;
        }
        EXPECT_EQ(differ, 0) << name;
        if (name != "random" && name != "loud") {
            EXPECT_EQ(saturated, 0) << name;
            const auto standard = OurG726Decode(codes);
            EXPECT_GT(fftest::SnrDb(ref, standard), 20.0) << name;
        }
    }
}

// The encoder: with FFmpeg's mix rounding, FFmpeg's codes wherever the input is a multiple of 4
// (FFmpeg divides by 4 toward zero where we shift); in the standard's form, the decoded quality
// stays within 0.5 dB of FFmpeg's.
TEST(G726, EncoderAgainstFfmpeg) {
    for (const auto& s : fftest::Signals()) {
        std::vector<int16_t> by4(s.pcm);
        for (auto& v : by4) v = static_cast<int16_t>(v & ~3);
        EXPECT_EQ(OurG726Encode(by4, CG726::Mix::kFfmpeg), fftest::Encode("g726le", by4, kG726)) << s.name;

        if (std::string(s.name) == "silence") continue;
        const auto ours = OurG726Decode(OurG726Encode(s.pcm));
        auto theirs = fftest::Decode("g726le", fftest::Encode("g726le", s.pcm, kG726), kG726);
        // FFmpeg's wrapped samples would count against it: judge its codes with our saturating output.
        if (std::string(s.name) == "loud")
            theirs = OurG726Decode(fftest::Encode("g726le", s.pcm, kG726), CG726::Mix::kFfmpeg);
        EXPECT_NEAR(fftest::SnrDb(s.pcm, ours), fftest::SnrDb(s.pcm, theirs), 0.5) << s.name;
    }
}

TEST(Ima, ShiftAndAddByHand) {
    CImaAdpcm ima;
    const BYTE b = 0x70;
    int16_t out[2];
    EXPECT_EQ(ima.Decode(&b, 1, out, 4), 4);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[1], 13);
    EXPECT_EQ(ima.m_nIndex, 7);

    // Only capacity / 4 code bytes are decoded.
    std::vector<BYTE> codes(5000, 0x11);
    std::vector<int16_t> pcm(8000);
    CImaAdpcm big;
    EXPECT_EQ(big.Decode(codes.data(), 5000, pcm.data(), 16000), 16000);

    // The predictor stops at -32767, not -32768.
    CImaAdpcm low;
    low.m_nPredictor = -32700;
    low.m_nIndex = 88;
    const BYTE down = 0xFF;
    ASSERT_EQ(low.Decode(&down, 1, out, 4), 4);
    EXPECT_EQ(out[0], -32767);
    EXPECT_EQ(out[1], -32767);
}

TEST(Ima, MultiplyStepByHand) {
    ImaAdpcmState s;
    EXPECT_EQ(ImaAdpcmStep(7, s), 13);  // 15 * 7 / 8
    EXPECT_EQ(s.index, 8);
    ImaAdpcmState t{88, -32760};
    EXPECT_EQ(ImaAdpcmStep(15, t), -32768);  // this form clamps at -32768
    ImaAdpcmState u{5, 100};
    EXPECT_EQ(ImaAdpcmStep(16, u), 0);
    EXPECT_EQ(u.predictor, 100);
    EXPECT_EQ(u.index, 5);
}

// Greedy codes for a signal: the nearest decoded value each step, so the table's sigs become
// realistic code streams for either form.
std::vector<int> ImaCodesFor(const std::vector<int16_t>& pcm, bool multiply) {
    std::vector<int> codes;
    int p = 0, idx = 0;
    ImaAdpcmState st;
    for (int16_t x : pcm) {
        int best = 0, bestErr = 1 << 30;
        for (int c = 0; c < 16; ++c) {
            int v;
            if (multiply) {
                ImaAdpcmState t = st;
                v = ImaAdpcmStep(c, t);
            } else {
                int pp = p, ii = idx;
                v = CImaAdpcm::Step(c, pp, ii);
            }
            if (std::abs(v - x) < bestErr) bestErr = std::abs(v - x), best = c;
        }
        if (multiply)
            ImaAdpcmStep(best, st);
        else
            CImaAdpcm::Step(best, p, idx);
        codes.push_back(best);
    }
    return codes;
}

TEST(Ima, ShiftAndAddBitExactWithFfmpegSsi) {
    auto sigs = fftest::Signals(8000, 16000);
    for (auto& s : sigs) {
        if (std::string(s.name) == "loud") continue;  // -32768 against our -32767: the crafted case above
        const auto c = ImaCodesFor(s.pcm, false);
        std::vector<uint8_t> bytes(c.size() / 2);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(c[2 * i] << 4 | c[2 * i + 1]);
        const auto ref = fftest::Decode("adpcm_ima_ssi", bytes, {16000, 1, 4, 0, 0}, 1000);
        CImaAdpcm ima;
        std::vector<int16_t> got(bytes.size() * 2);
        ima.Decode(bytes.data(), static_cast<int>(bytes.size()), got.data(),
                   static_cast<int>(got.size() * 2));
        EXPECT_EQ(ref, got) << s.name;
    }
}

TEST(MuLaw, AllCodesBitExactWithFfmpeg) {
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    const auto ref = fftest::Decode("pcm_mulaw", all, {8000, 1, 8, 1, 0});
    ASSERT_EQ(ref.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(DecodeMuLaw(static_cast<BYTE>(i)), ref[i]) << i;
    EXPECT_EQ(DecodeMuLaw(0x80), 32124);
    EXPECT_EQ(DecodeMuLaw(0x00), -32124);
    EXPECT_EQ(DecodeMuLaw(0xFF), 0);
}

}  // namespace
