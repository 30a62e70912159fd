/*
 * Makes endless test tones in the audio block formats of the recorder families, and decodes G.726
 * back to PCM. A CAudioTone picks its block kind from generation and family, computes a sine that
 * fills whole blocks with whole periods, and encodes it once in the constructor. Next then hands
 * out the coded blocks in a circle, each with the codec state stored for it. The coded bytes and
 * the list of states must stay in step, one state per block, because the list's length is also the
 * loop's length.
 */
#include "sim/clips/AudioTones.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "protocol/DvrConnection.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace {

// Step sizes for indexes 0 to 88; ImaDecodeStep clamps the index to this range before it is used
// again.
constexpr int kStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the whole 4-bit code. Bit 3 is the sign, so both halves are alike: magnitudes 0 to 3
// shrink the step, 4 to 7 grow it.
constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kAmplitude = 6000;

struct ImaState {
    int predictor = 0;
    int index = 0;
};

// One decoder step in the form the family's decoder computes it.
int ImaDecodeStep(int code, ImaState& s, bool multiply) {
    const int step = kStepTable[s.index];
    int diff;
    // The two forms round differently, so encoder and decoder must use the same one. With step 7
    // and code 7 the product gives 15 * 7 / 8 = 13, the shifts give 0 + 7 + 3 + 1 = 11.
    if (multiply) {
        diff = ((2 * (code & 7) + 1) * step) / 8;
    } else {
        diff = step >> 3;
        if (code & 4) diff += step;
        if (code & 2) diff += step >> 1;
        if (code & 1) diff += step >> 2;
    }
    int p = (code & 8) ? s.predictor - diff : s.predictor + diff;
    p = std::clamp(p, -32767, 32767);
    s.predictor = p;
    s.index = std::clamp(s.index + kIndexTable[code], 0, 88);
    return p;
}

// The code whose decoding lands nearest the sample, with the decoder's own arithmetic, so the
// encoder's state never drifts from the decoder's.
int ImaEncodeStep(int sample, ImaState& s, bool multiply) {
    int best = 0, bestErr = 1 << 30;
    for (int code = 0; code < 16; ++code) {
        // Each candidate runs on a copy, so the real state moves once, by the chosen code, after
        // the loop. On equal errors the lower code wins.
        ImaState t = s;
        const int err = std::abs(ImaDecodeStep(code, t, multiply) - sample);
        if (err < bestErr) {
            bestErr = err;
            best = code;
        }
    }
    ImaDecodeStep(best, s, multiply);
    return best;
}

}  // namespace

std::uint8_t MuLawEncode(std::int16_t sample) {
    constexpr int kBias = 0x84, kClip = 32635;
    // Widened to int so that negating -32768 does not overflow.
    int s = sample;
    const int sign = s < 0 ? 0x80 : 0;
    if (s < 0) s = -s;
    // The clip leaves room for the bias: 32635 + 132 = 32767, still within 15 bits.
    if (s > kClip) s = kClip;
    s += kBias;
    int exponent = 7;
    // Finds the highest set bit. Sample 1000 becomes 1132 with the bias, whose top bit 0x400 gives
    // exponent 3 and mantissa 1; 0x31 inverted is 0xCE. Sample 0 gives 0xFF.
    for (int mask = 0x4000; !(s & mask) && exponent > 0; mask >>= 1) --exponent;
    const int mantissa = (s >> (exponent + 3)) & 0x0F;
    return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

AudioBlockKind AudioBlockKindOf(int generation, int family) {
    // Generation 0 decides alone; the family is not looked at.
    if (generation == 0) return AudioBlockKind::OlderBlock;
    switch (family) {
        case MF_P7000:
            return AudioBlockKind::ImaUnit;
        case MF_P6000:
        case MF_S5030:
            return AudioBlockKind::MuLaw512;
        case MF_VX3020:
        case MF_VX3020N:
            return AudioBlockKind::MuLaw80;
        case MF_TW7000:
            return AudioBlockKind::VoiceFrame;
        default:
            return AudioBlockKind::G726;
    }
}

// This is the rate the sine is computed for. The G.726 codec itself is always set to 8000, where
// rate and bit rate together give 3 bits a sample.
int CAudioTone::SampleRate() const {
    if (m_kind == AudioBlockKind::ImaUnit) return 16000;
    // Families 1, 4 and 5 play their one sequence of samples as two channels of 8 kHz.
    if (m_kind == AudioBlockKind::G726 && m_generation != 0 &&
        (m_family == MF_K7000 || m_family == MF_M7000 || m_family == MF_S7000))
        return 16000;
    return 8000;
}

// Must agree with BlockBytes: G.726 packs 128 samples at 3 bits into 48 bytes, mu-law takes a byte
// a sample, and the IMA kinds take half a byte a sample plus a header of 0, 8 or 64 bytes.
int CAudioTone::SamplesPerBlock() const {
    switch (m_kind) {
        case AudioBlockKind::G726:
            return 128;
        case AudioBlockKind::MuLaw512:
            return 512;
        case AudioBlockKind::MuLaw80:
            return 80;
        case AudioBlockKind::ImaUnit:
            return 8000;
        case AudioBlockKind::VoiceFrame:
            return 320;
        case AudioBlockKind::OlderBlock:
            return 8192;
    }
    return 0;
}

size_t CAudioTone::BlockBytes() const {
    switch (m_kind) {
        case AudioBlockKind::G726:
            return 48;
        case AudioBlockKind::MuLaw512:
            return 512;
        case AudioBlockKind::MuLaw80:
            return 80;
        case AudioBlockKind::ImaUnit:
            return 4000;
        case AudioBlockKind::VoiceFrame:
            return 168;
        case AudioBlockKind::OlderBlock:
            return 4160;
    }
    return 0;
}

CAudioTone::CAudioTone(int generation, int family, int channel)
    : m_kind(AudioBlockKindOf(generation, family)),
      m_frequency(300.0 + 100.0 * channel),
      m_generation(generation),
      m_family(family) {
    const int rate = SampleRate(), per = SamplesPerBlock();
    // The frequency is a whole number of Hz, so the cast loses nothing and the gcd below is exact.
    const long f = static_cast<long>(m_frequency);
    // Fewest blocks that hold a whole number of tone periods.
    const long blocks = rate / std::gcd(static_cast<long>(per) * f, static_cast<long>(rate));
    // Channel 0 in G.726 at 8 kHz: gcd(128 * 300, 8000) = 1600, so 5 blocks, 640 samples and
    // exactly 24 periods. The wave therefore joins at the loop's end without a jump.
    const size_t samples = static_cast<size_t>(blocks) * per;
    // G.726 adapts as it runs and its blocks carry no state, so the loop is encoded three times
    // and the last pass kept, when the codec has settled on the tone.
    const int passes = m_kind == AudioBlockKind::G726 ? 3 : 1;
    std::vector<std::int16_t> pcm(samples * passes);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] =
            static_cast<std::int16_t>(std::lround(kAmplitude * std::sin(2 * M_PI * m_frequency * i / rate)));
    switch (m_kind) {
        case AudioBlockKind::G726:
            EncodeG726(pcm, passes);
            break;
        case AudioBlockKind::MuLaw512:
        case AudioBlockKind::MuLaw80:
            EncodeMuLaw(pcm);
            break;
        default:
            EncodeIma(pcm);
            break;
    }
    // An earlier encoder error is kept rather than replaced by this one.
    if (m_error.empty() && m_coded.size() != m_states.size() * BlockBytes())
        m_error = "coded loop has a bad size";
}

void CAudioTone::EncodeMuLaw(const std::vector<std::int16_t>& pcm) {
    for (std::int16_t s : pcm) m_coded.push_back(MuLawEncode(s));
    // Mu-law has no state between samples; the zero entries serve to count the blocks.
    m_states.resize(pcm.size() / SamplesPerBlock());
}

void CAudioTone::EncodeIma(const std::vector<std::int16_t>& pcm) {
    const bool older = m_kind == AudioBlockKind::OlderBlock;
    const size_t per = SamplesPerBlock();
    ImaState s;
    for (size_t at = 0; at < pcm.size(); at += per) {
        const size_t base = m_coded.size();
        // The state before the block's first code is saved, so a decoder can start at this block.
        // The predictor fits 16 bits because each step clamps it.
        m_states.emplace_back(static_cast<std::int16_t>(s.predictor), static_cast<std::uint8_t>(s.index));
        std::vector<std::uint8_t> codes(per / 2);
        for (size_t i = 0; i < per; i += 2) {
            const int a = ImaEncodeStep(pcm[at + i], s, older);
            const int b = ImaEncodeStep(pcm[at + i + 1], s, older);
            // The older block holds the earlier sample in the low nibble, the other kinds in the
            // high one.
            codes[i / 2] = static_cast<std::uint8_t>(older ? (b << 4 | a) : (a << 4 | b));
        }
        const std::int16_t p = m_states.back().first;
        const std::uint8_t idx = m_states.back().second;
        if (m_kind == AudioBlockKind::VoiceFrame) {
            m_coded.insert(m_coded.end(), {0x00, 0x01, 82, 0, static_cast<std::uint8_t>(p & 0xFF),
                                           static_cast<std::uint8_t>((p >> 8) & 0xFF), idx, 0});
        } else if (older) {
            // The 64-byte header is zero but for the predictor, low byte first, and the index near
            // its end. ImaUnit blocks get no header; their state reaches the caller through Next.
            m_coded.resize(base + 64, 0);
            m_coded[base + 60] = static_cast<std::uint8_t>(p & 0xFF);
            m_coded[base + 61] = static_cast<std::uint8_t>((p >> 8) & 0xFF);
            m_coded[base + 62] = idx;
        }
        m_coded.insert(m_coded.end(), codes.begin(), codes.end());
    }
}

// On failure m_coded and m_states stay empty and m_error holds the reason, which is what the
// constructor looks at.
bool CAudioTone::EncodeG726(const std::vector<std::int16_t>& pcm, int passes) {
    const AVCodec* codec = avcodec_find_encoder_by_name("g726le");
    if (!codec) {
        m_error = "g726le encoder not available";
        return false;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = 8000;
    c->bit_rate = 24000;
    av_channel_layout_default(&c->ch_layout, 1);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        m_error = "g726le encoder refused 24 kbit/s";
        return false;
    }
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    AVFrame* f = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    std::vector<std::uint8_t> all;
    // Takes packets until the encoder wants more input; called after each frame and again after
    // the flush.
    auto drain = [&]() {
        while (avcodec_receive_packet(c, pkt) == 0) {
            all.insert(all.end(), pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    };
    for (size_t at = 0; at < pcm.size(); at += frameSize) {
        const int n = static_cast<int>(std::min<size_t>(frameSize, pcm.size() - at));
        f->nb_samples = n;
        f->format = AV_SAMPLE_FMT_S16;
        f->sample_rate = 8000;
        av_channel_layout_default(&f->ch_layout, 1);
        // Leaving the loop early needs no message here, since the byte count checked below then
        // falls short.
        if (av_frame_get_buffer(f, 0) < 0) break;
        std::memcpy(f->data[0], &pcm[at], n * sizeof(std::int16_t));
        if (avcodec_send_frame(c, f) < 0) break;
        drain();
        av_frame_unref(f);
    }
    // A null frame flushes what the encoder still holds.
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    // For 640 samples a pass this is 240 bytes, five blocks of 48. The division is exact because a
    // pass is a multiple of 128 samples.
    const size_t loopBytes = pcm.size() / passes * 3 / 8;
    if (all.size() != loopBytes * passes) {
        m_error = "g726le encoder gave " + std::to_string(all.size()) + " bytes";
        return false;
    }
    m_coded.assign(all.end() - static_cast<long>(loopBytes), all.end());
    m_states.resize(loopBytes / BlockBytes());
    return true;
}

// The returned block is overwritten by the next call, and its data points into m_coded, so it is
// not to be used after the tone is gone. Without coded blocks it is empty.
const AudioBlock& CAudioTone::Next() {
    if (m_states.empty()) {
        m_block = {};
        return m_block;
    }
    const size_t bytes = BlockBytes();
    m_block.data = m_coded.data() + m_next * bytes;
    m_block.size = bytes;
    m_block.predictor = m_states[m_next].first;
    m_block.stepIndex = m_states[m_next].second;
    m_next = (m_next + 1) % m_states.size();
    return m_block;
}

CG726LeDecoder::CG726LeDecoder() {
    const AVCodec* codec = avcodec_find_decoder_by_name("g726le");
    if (!codec) return;
    m_ctx = avcodec_alloc_context3(codec);
    m_ctx->sample_rate = 8000;
    // The stream does not tell its code size, so the decoder must be given the 3 bits that match
    // 24 kbit/s.
    m_ctx->bits_per_coded_sample = 3;
    av_channel_layout_default(&m_ctx->ch_layout, 1);
    if (avcodec_open2(m_ctx, codec, nullptr) < 0) {
        // Also sets m_ctx to null, which Decode takes as having no decoder.
        avcodec_free_context(&m_ctx);
        return;
    }
    m_pkt = av_packet_alloc();
    m_frame = av_frame_alloc();
}

CG726LeDecoder::~CG726LeDecoder() {
    av_frame_free(&m_frame);
    av_packet_free(&m_pkt);
    avcodec_free_context(&m_ctx);
}

// The codec state lives on between calls, so one stream's payloads must come in order and each
// stream needs its own object. 48 bytes give 128 samples. Empty input or a missing decoder gives
// an empty result.
std::vector<std::int16_t> CG726LeDecoder::Decode(const std::uint8_t* codes, size_t size) {
    std::vector<std::int16_t> out;
    if (!m_ctx || size == 0 || av_new_packet(m_pkt, static_cast<int>(size)) < 0) return out;
    // Copied because libavcodec needs padding behind the packet data, which av_new_packet provides
    // and the caller's buffer may lack.
    std::memcpy(m_pkt->data, codes, size);
    if (avcodec_send_packet(m_ctx, m_pkt) == 0) {
        while (avcodec_receive_frame(m_ctx, m_frame) == 0) {
            const auto* pcm = reinterpret_cast<const std::int16_t*>(m_frame->data[0]);
            out.insert(out.end(), pcm, pcm + m_frame->nb_samples);
            av_frame_unref(m_frame);
        }
    }
    av_packet_unref(m_pkt);
    return out;
}
