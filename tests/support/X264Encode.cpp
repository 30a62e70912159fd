/*
 * Encodes a synthetic moving picture with libx264 through libavcodec and returns each packet as
 * its own byte vector. The settings go into the codec context before it is opened; then each frame
 * is painted, sent, and the finished packets are collected. A null frame at the end brings out
 * what the encoder still holds.
 */
#include "support/X264Encode.h"

#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace ztest {
namespace {

void FillPicture(AVFrame* f, int index, unsigned seed) {
    // Reseeded for each frame, so the noise depends on seed and index alone: seed 1 and index 2
    // start from 7921 in every run.
    std::mt19937 rng(seed * 7919u + static_cast<unsigned>(index));
    const int w = f->width, h = f->height;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = f->data[0] + y * f->linesize[0];
        for (int x = 0; x < w; ++x) {
            // Panning texture, a moving bright disc, a static noisy band and a flat area: enough to
            // draw every kind of macroblock.
            int v = ((x + 3 * index) * 7 ^ (y + index) * 5) & 0xff;
            // The disc wraps within half the width. At 176 pixels, index 10 puts the centre at 44
            // + 50 = 94, index 18 at 44 + 90 % 88 = 46. The width must be at least 2.
            int dx = x - (w / 4 + index * 5 % (w / 2)), dy = y - h / 2;
            if (dx * dx + dy * dy < (h / 6) * (h / 6)) v = 230;
            // Later tests overwrite earlier ones: noise of 60 to 179 covers the disc, and the flat
            // left edge covers both.
            if (y > h * 3 / 4) v = 60 + static_cast<int>(rng() % 120);
            if (x < w / 8) v = 128;
            row[x] = static_cast<uint8_t>(v);
        }
    }
    // Chroma planes have half the size each way, 88 by 72 for 176 by 144, with values from 112 to
    // 143.
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < h / 2; ++y) {
            uint8_t* row = f->data[p] + y * f->linesize[p];
            for (int x = 0; x < w / 2; ++x)
                row[x] = static_cast<uint8_t>(128 + ((x * p + y + index) & 31) - 16);
        }
}

}  // namespace

std::vector<std::vector<uint8_t>> EncodeX264(const X264Spec& spec) {
    std::vector<std::vector<uint8_t>> out;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return out;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = spec.width;
    c->height = spec.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 25};
    c->framerate = AVRational{25, 1};
    c->gop_size = spec.gop;
    c->thread_count = 1;
    if (spec.bitRate > 0) {
        c->bit_rate = spec.bitRate;
        c->rc_max_rate = spec.bitRate;
        // A buffer of one second at the given rate.
        c->rc_buffer_size = static_cast<int>(spec.bitRate);
    }
    if (spec.interlaced) c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    av_opt_set(c->priv_data, "preset", "fast", 0);
    av_opt_set(c->priv_data, "profile", spec.profile.c_str(), 0);
    if (!spec.tune.empty()) av_opt_set(c->priv_data, "tune", spec.tune.c_str(), 0);
    std::string params = spec.x264Params;
    // Joined by a colon only after existing text: "a=1" becomes "a=1:interlaced=1:tff=1".
    if (spec.interlaced) params += (params.empty() ? "" : ":") + std::string("interlaced=1:tff=1");
    if (!params.empty()) av_opt_set(c->priv_data, "x264-params", params.c_str(), 0);
    if (spec.bitRate == 0) av_opt_set(c->priv_data, "crf", "23", 0);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return out;
    }
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = spec.width;
    f->height = spec.height;
    av_frame_get_buffer(f, 32);
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&]() {
        while (avcodec_receive_packet(c, pkt) == 0) {
            out.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    };
    for (int i = 0; i < spec.frames; ++i) {
        // The encoder may still hold a reference to the last picture; this gives the frame its own
        // buffer before it is repainted.
        av_frame_make_writable(f);
        FillPicture(f, i, spec.seed);
        f->pts = i;
        if (spec.interlaced) {
            f->interlaced_frame = 1;
            f->top_field_first = 1;
        }
        if (avcodec_send_frame(c, f) < 0) break;
        drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

}  // namespace ztest
