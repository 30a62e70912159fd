// Each channel's tone in its family's codec: FFmpeg's g726le and mu-law decoders, and IMA decoding in
// the form each listen loop uses, give back a tone of the channel's frequency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "protocol/DvrConnection.h"
#include "sim/clips/AudioTones.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace {

// The IMA step sizes, indexed 0 to 88. Both decoders clamp their index to this range, so a lookup
// cannot leave the table.
constexpr int kSteps[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the three magnitude bits of a code, without the sign: small codes lower the step
// index by one, large ones raise it by up to 8.
constexpr int kIdx[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Shift-and-add, high nibble first (the family-2 unit and the voice frame).
void ImaShiftAdd(const std::uint8_t* codes, size_t n, int pred, int index, std::vector<int>& out) {
    for (size_t i = 0; i < 2 * n; ++i) {
        const int code = (i & 1) ? codes[i / 2] & 15 : codes[i / 2] >> 4;
        const int step = kSteps[index];
        // Each shift drops its own fraction, so the result differs from the multiply form. With
        // step 7 and code 7 this gives 0 + 7 + 3 + 1 = 11, where the other gives 15 * 7 / 8 = 13.
        // Using the wrong form would let the decoded wave drift from the encoder's.
        int diff = step >> 3;
        if (code & 4) diff += step;
        if (code & 2) diff += step >> 1;
        if (code & 1) diff += step >> 2;
        // The lower limit is -32767 here and -32768 in the multiply form.
        pred = std::clamp((code & 8) ? pred - diff : pred + diff, -32767, 32767);
        index = std::clamp(index + kIdx[code & 7], 0, 88);
        out.push_back(pred);
    }
}

// Multiply form, low nibble first (the older generation's block).
void ImaMultiply(const std::uint8_t* codes, size_t n, int pred, int index, std::vector<int>& out) {
    for (size_t i = 0; i < 2 * n; ++i) {
        // The nibble order is the reverse of the other decoder: byte 0xA3 yields 3 and then 10
        // here, 10 and then 3 there.
        const int code = (i & 1) ? codes[i / 2] >> 4 : codes[i / 2] & 15;
        const int step = kSteps[index];
        const int diff = ((2 * (code & 7) + 1) * step) / 8;
        pred = std::clamp((code & 8) ? pred - diff : pred + diff, -32768, 32767);
        index = std::clamp(index + kIdx[code & 7], 0, 88);
        out.push_back(pred);
    }
}

std::vector<int> FfmpegDecode(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::vector<int> pcm;
    const AVCodec* codec = avcodec_find_decoder_by_name(name);
    // A missing decoder gives an empty result, as does one that fails to open; the caller's check
    // on the sample count turns that into a test failure.
    if (!codec) return pcm;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = 8000;
    // G.726 needs the code size from the caller: 3 bits at 8000 Hz is 24 kbit/s, and a 48-byte
    // block holds 48 * 8 / 3 = 128 samples.
    c->bits_per_coded_sample = 3;
    av_channel_layout_default(&c->ch_layout, 1);
    if (avcodec_open2(c, codec, nullptr) == 0) {
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        // libavcodec may read past the end of the data, so the copy has zeroed padding that is not
        // counted in the packet size.
        std::vector<std::uint8_t> padded(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::memcpy(padded.data(), bytes.data(), bytes.size());
        pkt->data = padded.data();
        pkt->size = static_cast<int>(bytes.size());
        if (avcodec_send_packet(c, pkt) == 0)
            while (avcodec_receive_frame(c, f) == 0) {
                const auto* s = reinterpret_cast<const std::int16_t*>(f->data[0]);
                pcm.insert(pcm.end(), s, s + f->nb_samples);
            }
        // The vector owns the bytes, so the packet lets go of them before it is freed.
        pkt->data = nullptr;
        av_packet_free(&pkt);
        av_frame_free(&f);
    }
    avcodec_free_context(&c);
    return pcm;
}

// Share of the signal's power that lies at frequency f.
double ToneShare(const std::vector<int>& pcm, double f, int rate) {
    double re = 0, im = 0, total = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        re += pcm[i] * std::cos(2 * M_PI * f * i / rate);
        im += pcm[i] * std::sin(2 * M_PI * f * i / rate);
        total += static_cast<double>(pcm[i]) * pcm[i];
    }
    const double n = static_cast<double>(pcm.size());
    // Scaled so that a pure tone gives 1: with amplitude A over n samples, re² + im² is (A * n /
    // 2)² and total is A² * n / 2. Silence and an empty vector give 0 instead of dividing by zero.
    return total > 0 ? 2 * (re * re + im * im) / n / total : 0;
}

int Peak(const std::vector<int>& pcm) {
    int p = 0;
    for (int s : pcm) p = std::max(p, std::abs(s));
    return p;
}

}  // namespace

TEST(ClipAudio, EachFamilysBlocksDecodeToTheChannelsTone) {
    struct Case {
        int generation, family;
        AudioBlockKind kind;
        size_t bytes;
    };
    // The sizes include any header inside the block: 168 is 8 + 160 bytes, and 4160 is 64 + 4096.
    const Case cases[] = {
        {1, MF_K7000, AudioBlockKind::G726, 48},         {1, MF_S7000, AudioBlockKind::G726, 48},
        {1, MF_P6000, AudioBlockKind::MuLaw512, 512},    {1, MF_VX3020N, AudioBlockKind::MuLaw80, 80},
        {1, MF_P7000, AudioBlockKind::ImaUnit, 4000},    {1, MF_TW7000, AudioBlockKind::VoiceFrame, 168},
        {0, MF_P6000, AudioBlockKind::OlderBlock, 4160},
    };
    for (const Case& c : cases) {
        for (int channel : {0, 5}) {
            SCOPED_TRACE(testing::Message() << "family " << c.family << " generation " << c.generation
                                            << " channel " << channel);
            CAudioTone tone(c.generation, c.family, channel);
            ASSERT_TRUE(tone.Ok()) << tone.Error();
            EXPECT_EQ(tone.Kind(), c.kind);
            EXPECT_EQ(tone.BlockBytes(), c.bytes);
            const int rate = tone.SampleRate();
            std::vector<int> pcm;
            std::vector<std::uint8_t> stream;
            for (int samples = 0; samples < rate; samples += tone.SamplesPerBlock()) {  // a second of sound
                const AudioBlock& b = tone.Next();
                ASSERT_EQ(b.size, c.bytes);
                switch (c.kind) {
                    case AudioBlockKind::G726:
                    case AudioBlockKind::MuLaw512:
                    case AudioBlockKind::MuLaw80:
                        // These blocks are joined and decoded in one go after the loop, because
                        // G.726 carries its state from block to block. The IMA blocks bring their
                        // own predictor and step index, so each is decoded at once.
                        stream.insert(stream.end(), b.data, b.data + b.size);
                        break;
                    case AudioBlockKind::ImaUnit:
                        ImaShiftAdd(b.data, b.size, b.predictor, b.stepIndex, pcm);
                        break;
                    case AudioBlockKind::VoiceFrame: {
                        const int word = b.data[0] | b.data[1] << 8;
                        ASSERT_TRUE((word & 0x100) && !(word & 0x200));
                        ASSERT_EQ(b.data[2], 82);
                        // The predictor is little-endian and signed; without the cast the bytes FF
                        // FF would start at 65535 instead of -1.
                        ImaShiftAdd(b.data + 8, 160, static_cast<std::int16_t>(b.data[4] | b.data[5] << 8),
                                    b.data[6], pcm);
                        break;
                    }
                    case AudioBlockKind::OlderBlock:
                        ImaMultiply(b.data + 64, 4096,
                                    static_cast<std::int16_t>(b.data[60] | b.data[61] << 8), b.data[62], pcm);
                        break;
                }
            }
            if (c.kind == AudioBlockKind::G726) pcm = FfmpegDecode("g726le", stream);
            if (c.kind == AudioBlockKind::MuLaw512 || c.kind == AudioBlockKind::MuLaw80)
                pcm = FfmpegDecode("pcm_mulaw", stream);
            // Allows the result to fall a tenth short of a second, but stops on an empty or badly
            // truncated one.
            ASSERT_GE(pcm.size(), static_cast<size_t>(rate) * 9 / 10);
            const double share = ToneShare(pcm, tone.FrequencyHz(), rate);
            // The 3-bit G.726 codes leave more noise, so a smaller share is accepted for them.
            EXPECT_GT(share, c.kind == AudioBlockKind::G726 ? 0.8 : 0.95);
            // A point 100 Hz away must hold almost nothing, which shows that the power is at the
            // channel's own frequency and not spread around it.
            EXPECT_LT(ToneShare(pcm, tone.FrequencyHz() + 100, rate), 0.05);
            // The two limits catch a tone that is nearly silent and one that is far too loud.
            EXPECT_GT(Peak(pcm), 4000);
            EXPECT_LT(Peak(pcm), 12000);
        }
    }
}

TEST(ClipAudio, MuLawMatchesG711Points) {
    // Mu-law bytes are stored inverted, so silence is 0xFF and not 0. The top bit is set for zero
    // and positive samples and clear for negative ones. The two extremes check that loud samples
    // are clipped, including -32768, whose positive counterpart does not fit 16 bits.
    EXPECT_EQ(MuLawEncode(0), 0xFF);
    EXPECT_EQ(MuLawEncode(-1), 0x7F);
    EXPECT_EQ(MuLawEncode(32767), 0x80);
    EXPECT_EQ(MuLawEncode(-32768), 0x00);
}
