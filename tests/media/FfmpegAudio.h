// FFmpeg's audio codecs as the judges of ours: decode or encode a byte string in one call.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace fftest {

// Settings shared by both directions. Decode copies every field into the codec context; Encode
// reads only sampleRate, channels and bitRate. A zero stands for a value the caller leaves unset.
struct CodecParams {
    int sampleRate = 8000;
    int channels = 1;
    int bitsPerCodedSample = 0;
    int blockAlign = 0;
    int64_t bitRate = 0;
};

// Decodes `data` as packets of `packetSize` bytes (0: one packet); interleaved 16-bit output.
inline std::vector<int16_t> Decode(const char* name, const std::vector<uint8_t>& data, const CodecParams& p,
                                   size_t packetSize = 0) {
    // A decoder that FFmpeg lacks or cannot open gives an empty vector, so a caller has to check
    // the size before it compares samples.
    std::vector<int16_t> out;
    const AVCodec* codec = avcodec_find_decoder_by_name(name);
    if (!codec) return out;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = p.sampleRate;
    av_channel_layout_default(&c->ch_layout, p.channels);
    c->bits_per_coded_sample = p.bitsPerCodedSample;
    c->block_align = p.blockAlign;
    c->bit_rate = p.bitRate;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return out;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    // Empty input makes the step 0, but then the loop below never runs.
    const size_t step = packetSize ? packetSize : data.size();
    auto drain = [&] {
        while (avcodec_receive_frame(c, f) == 0) {
            const int ch = f->ch_layout.nb_channels;
            for (int i = 0; i < f->nb_samples; ++i)
                for (int k = 0; k < ch; ++k) {
                    // Planar output keeps each channel in its own plane; packed output has them
                    // side by side, so in stereo sample 3 of channel 1 is at index 3 * 2 + 1 = 7.
                    // Both are read as 16-bit, which the named decoder has to produce.
                    if (f->format == AV_SAMPLE_FMT_S16P)
                        out.push_back(reinterpret_cast<const int16_t*>(f->extended_data[k])[i]);
                    else
                        out.push_back(reinterpret_cast<const int16_t*>(f->data[0])[i * ch + k]);
                }
            av_frame_unref(f);
        }
    };
    for (size_t at = 0; at < data.size(); at += step) {
        const size_t n = std::min(step, data.size() - at);
        // The packet gets its own copy because decoders may read past the end of the data, and
        // av_new_packet adds the padding for that.
        av_new_packet(pkt, static_cast<int>(n));
        std::memcpy(pkt->data, data.data() + at, n);
        // Frames are taken out after each packet, since a decoder with unread output can refuse
        // the next one. A packet it rejects adds no samples.
        if (avcodec_send_packet(c, pkt) == 0) drain();
        av_packet_unref(pkt);
    }
    // A null packet starts the flush: frames the decoder still holds come out in the last drain.
    avcodec_send_packet(c, nullptr);
    drain();
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    return out;
}

// Encodes mono 16-bit samples at 8 kHz with a named encoder; packets concatenated.
inline std::vector<uint8_t> Encode(const char* name, const std::vector<int16_t>& pcm, const CodecParams& p) {
    std::vector<uint8_t> all;
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) return all;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    // The samples are later copied in unconverted, so the encoder's first listed format has to be
    // a 16-bit one.
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->sample_rate = p.sampleRate;
    c->bit_rate = p.bitRate;
    av_channel_layout_default(&c->ch_layout, p.channels);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return all;
    }
    // A frame size of 0 means the encoder takes any length; 1024 is then just the chunk: 16000
    // samples make 15 chunks and one of 640.
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    AVFrame* f = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(c, pkt) == 0) {
            all.insert(all.end(), pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    };
    const size_t frames = pcm.size() / p.channels;
    for (size_t at = 0; at < frames; at += frameSize) {
        const int n = static_cast<int>(std::min<size_t>(frameSize, frames - at));
        // A fixed-size encoder without the small-last-frame capability gets no short tail: with
        // frames of 240, 1000 samples encode as 960.
        if (c->frame_size > 0 && n < c->frame_size && !(codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
            break;
        // The unref at the end of each pass clears these fields, so they are set again before
        // every buffer allocation.
        f->nb_samples = n;
        f->format = c->sample_fmt;
        f->sample_rate = p.sampleRate;
        av_channel_layout_default(&f->ch_layout, p.channels);
        if (av_frame_get_buffer(f, 0) < 0) break;
        std::memcpy(f->data[0], &pcm[at * p.channels], n * p.channels * sizeof(int16_t));
        if (avcodec_send_frame(c, f) == 0) drain();
        av_frame_unref(f);
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return all;
}

// The sigs the codecs are judged on.
struct Signal {
    const char* name;
    std::vector<int16_t> pcm;
};

inline std::vector<Signal> Signals(size_t n = 16000, int rate = 8000) {
    std::vector<Signal> s;
    auto make = [&](const char* name, auto f) {
        Signal sig{name, std::vector<int16_t>(n)};
        for (size_t i = 0; i < n; ++i) sig.pcm[i] = static_cast<int16_t>(f(i));
        s.push_back(std::move(sig));
    };
    const double r = rate;
    make("tone", [&](size_t i) { return std::lround(8000 * std::sin(2 * M_PI * 440 * i / r)); });
    make("sweep", [&](size_t i) {
        const double t = i / r;
        // The phase's derivative is 100 + 1800t Hz, so the default two seconds rise from 100 to
        // 3700 Hz, below the 4 kHz limit of 8 kHz sampling.
        return std::lround(6000 * std::sin(2 * M_PI * (100 * t + 900 * t * t)));
    });
    // The fixed seed makes the noise the same on every call, so results can be repeated.
    uint32_t seed = 12345;
    make("noise", [&](size_t) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(static_cast<int32_t>(seed) >> 19);  // -4096..4095
    });
    make("silence", [](size_t) { return 0; });
    make("loud", [&](size_t i) {
        // Clamping flattens the peaks wherever the sine exceeds 0.8.
        return std::lround(std::clamp(40000 * std::sin(2 * M_PI * 300 * i / r), -32000.0, 32000.0));
    });
    return s;
}

// Compares sample by sample over the shorter length, without aligning the two, so a codec's delay
// counts as error. No error gives 200; a constant 1000 decoded as 990 gives 10 * log10(1000000 /
// 100) = 40 dB.
inline double SnrDb(const std::vector<int16_t>& ref, const std::vector<int16_t>& got) {
    double sig = 0, err = 0;
    for (size_t i = 0; i < std::min(ref.size(), got.size()); ++i) {
        sig += double(ref[i]) * ref[i];
        err += double(ref[i] - got[i]) * (ref[i] - got[i]);
    }
    return err == 0 ? 200.0 : 10 * std::log10(sig / err);
}

}  // namespace fftest
