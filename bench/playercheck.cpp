// The file player's check at normal speed against libavcodec: 16 channels of 704 x 480 P6000 H.264,
// every frame of every channel handed to the player's check (CClientWatermarkCheck: one parser and one
// WatermarkState a channel, on the one reading thread) as the player hands them at normal speed; in the
// same run the same frames decoded by single-threaded libavcodec, one context a channel. Printed: the
// processor-time ratio (target <= 0.35) and the marks the check gave.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchRow.h"
#include "client/ClientWatermarkCheck.h"
#include "records/ModelFamily.h"
#include "sim/clips/ClipCache.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr int kChannels = 16, kFps = 30, kRounds = 3;

struct Marks {
    double cpu = 0;
    long counts[3] = {};  // not checked, verified, tampered
};

Marks RunCheck(const std::vector<std::shared_ptr<const CClip>>& clips) {
    Marks m;
    const bench::Usage u0 = bench::ProcessUsage();
    for (int round = 0; round < kRounds; ++round) {
        // A new play: the parsers open again at each channel's first key frame.
        CClientWatermarkCheck check;
        const std::size_t frames = clips[0]->frames.size();
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < kChannels; ++c) {
                const ClipFrame& f = clips[static_cast<std::size_t>(c)]->frames[i];
                ClientMarkFrame mf;
                mf.channel = c;
                mf.key = f.key;
                mf.width = 704;
                mf.height = 480;
                mf.kind = kClientMarkKindH264;
                mf.video = f.data.data();
                mf.videoLength = f.data.size();
                const int mark = check.Check(mf);
                if (mark >= 0 && mark <= 2) ++m.counts[mark];
            }
    }
    m.cpu = bench::ProcessUsage().cpu - u0.cpu;
    return m;
}

double RunBare(const std::vector<std::shared_ptr<const CClip>>& clips) {
    const bench::Usage u0 = bench::ProcessUsage();
    for (int round = 0; round < kRounds; ++round) {
        std::vector<AVCodecContext*> ctx;
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        for (int c = 0; c < kChannels; ++c) {
            AVCodecContext* x = avcodec_alloc_context3(codec);
            x->flags |= AV_CODEC_FLAG_LOW_DELAY;
            x->thread_count = 1;
            avcodec_open2(x, codec, nullptr);
            ctx.push_back(x);
        }
        AVPacket* p = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        const std::size_t frames = clips[0]->frames.size();
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < kChannels; ++c) {
                const ClipFrame& frame = clips[static_cast<std::size_t>(c)]->frames[i];
                av_new_packet(p, static_cast<int>(frame.data.size()));
                std::memcpy(p->data, frame.data.data(), frame.data.size());
                avcodec_send_packet(ctx[static_cast<std::size_t>(c)], p);
                av_packet_unref(p);
                while (avcodec_receive_frame(ctx[static_cast<std::size_t>(c)], f) == 0) av_frame_unref(f);
            }
        av_frame_free(&f);
        av_packet_free(&p);
        for (AVCodecContext*& x : ctx) avcodec_free_context(&x);
    }
    return bench::ProcessUsage().cpu - u0.cpu;
}

}  // namespace

int main() {
    std::printf("making the clips of 16 channels (cached after the first run) ...\n");
    CClipCache cache;
    std::vector<std::shared_ptr<const CClip>> clips;
    for (int c = 0; c < kChannels; ++c) {
        ClipParams p;
        p.family = MF_P6000;
        p.channel = c;
        p.fps = kFps;
        p.func2Bit2 = true;  // whole pictures
        std::string error;
        auto clip = cache.Get(p, &error);
        if (!clip || clip->frames.empty()) {
            std::printf("no clip: %s\n", error.c_str());
            return 1;
        }
        clips.push_back(clip);
    }
    // Twice each, alternating, the better of each kept.
    Marks ours;
    double bare = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const double b = RunBare(clips);
        const Marks o = RunCheck(clips);
        if (pass == 0 || b < bare) bare = b;
        if (pass == 0 || o.cpu < ours.cpu) ours = o;
    }
    std::printf(
        "16 channels 704 x 480, %zu frames each, %d rounds: marks not checked %ld, verified %ld, "
        "tampered %ld (the clips carry no watermark)\n",
        clips[0]->frames.size(), kRounds, ours.counts[0], ours.counts[1], ours.counts[2]);
    std::printf(
        "  processor time: the player's check %.2f s, libavcodec %.2f s; ratio %.3f (target <= 0.35)\n",
        ours.cpu, bare, bare > 0 ? ours.cpu / bare : 0.0);
    bench::Row("file player's watermark check, 16 ch 704x480 at normal speed, vs single-threaded libavcodec",
               ours.cpu, bare, "processor s", bench::Want::AtMost, 0.35);
    return 0;
}
