// Parse-and-check rate of the watermark parser against libavcodec's full
// single-threaded H.264 decode of the same libx264 CAVLC streams.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "client/h264/WmDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include "bench/BenchRow.h"
}

namespace {

using Packet = std::vector<uint8_t>;

// Encodes synthetic pictures with libx264 and measures how many macroblocks per second the
// watermark parser and libavcodec's decoder get through on the same packets. Streams() encodes the
// set once and keeps it, and ParseRate and DecodeRate each run over a stream's packets and return
// a rate. The Google Benchmark cases and main's own comparison both call these two functions.
// "MB/s" here means macroblocks, not megabytes. A stream with no packets means that the encoder
// was missing or didn't open, and main's loops pass over it.
struct Stream {
    const char* name;
    int width, height;
    int64_t bitRate;
    int frames;
    std::vector<Packet> packets;
};

// Returns one entry per packet the encoder hands out, or an empty vector if libx264 is missing or
// won't open.
std::vector<Packet> Encode(int w, int h, int64_t rate, int frames) {
    std::vector<Packet> out;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return out;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = w;
    c->height = h;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 25};
    c->framerate = AVRational{25, 1};
    c->gop_size = 25;
    // Average and peak rate are equal and the buffer holds one second of bits, so the stream stays
    // close to its nominal rate even in the noisy pictures.
    c->bit_rate = rate;
    c->rc_max_rate = rate;
    c->rc_buffer_size = static_cast<int>(rate);
    av_opt_set(c->priv_data, "preset", "fast", 0);
    av_opt_set(c->priv_data, "profile", "main", 0);
    // The main profile allows CABAC, so it is turned off explicitly to get the CAVLC streams this
    // comparison is about.
    av_opt_set(c->priv_data, "x264-params", "cabac=0", 0);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return out;
    }
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 32);
    AVPacket* pkt = av_packet_alloc();
    // Takes packets until the encoder has no more for now. It may hold frames back, so one frame
    // sent can yield no packet or several.
    auto drain = [&]() {
        while (avcodec_receive_packet(c, pkt) == 0) {
            out.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    };
    // A fixed seed makes the noise, and so the encoder's input, the same in every run.
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before the pixels are overwritten.
        av_frame_make_writable(f);
        // Moving texture with a noisy band: a scene with detail and motion.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The sums and products bind tighter than the XOR: x = 10, y = 5, i = 1 gives 36 ^
                // 12 = 40. Each frame shifts the pattern two pixels left and one up.
                int v = ((x + 2 * i) * 3 ^ (y + i) * 2) & 0xff;
                if (y > h * 2 / 3) {
                    noise = noise * 1103515245u + 12345u;
                    v = (v + static_cast<int>((noise >> 16) & 31)) & 0xff;
                }
                f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(v);
            }
        // The chroma planes have half the width and height in 4:2:0. Rows are stepped by linesize,
        // which alignment can make larger than the width.
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < h / 2; ++y)
                for (int x = 0; x < w / 2; ++x)
                    f->data[p][y * f->linesize[p] + x] = static_cast<uint8_t>(128 + ((x + y * p + i) & 15));
        f->pts = i;
        avcodec_send_frame(c, f);
        drain();
    }
    // A null frame tells the encoder that the input has ended, so the drain after it gets the
    // frames still held back.
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

// Macroblocks per second of the parser, watermark check enabled.
double ParseRate(const Stream& s, int rounds) {
    WmDecoder* dec = nullptr;
    WmDecoderCall(kWmOpOpen, nullptr, &dec);
    WatermarkState state;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const Packet& p : s.packets) {
            // The state is prepared afresh for each packet, inside the timed part, and its buffers
            // are released once after all rounds.
            WatermarkPrepareCall(&state, WmParserConfig{});
            WmDecodeIo io;
            io.data = p.data();
            io.length = static_cast<int32_t>(p.size());
            io.state = &state;
            WmDecoderCall(kWmOpDecode, dec, &io);
            benchmark::DoNotOptimize(state.mismatchCount);
        }
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    WatermarkReleaseBuffers(&state);
    WmDecoderCall(kWmOpClose, dec, nullptr);
    // Counts each packet as one picture and rounds its size up to whole macroblocks: 720 x 576 is
    // 45 x 36 = 1620, so 100 packets make 162,000.
    const double mbs = double(rounds) * s.packets.size() * ((s.width + 15) / 16) * ((s.height + 15) / 16);
    return mbs / sec;
}

// Each round opens a new decoder, because the null packet at the end leaves the old one draining
// and closed to further input. Opening and freeing stay outside the timed part.
double DecodeRate(const Stream& s, int rounds) {
    double sec = 0;
    for (int r = 0; r < rounds; ++r) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* c = avcodec_alloc_context3(codec);
        c->thread_count = 1;
        avcodec_open2(c, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        const auto t0 = std::chrono::steady_clock::now();
        for (const Packet& p : s.packets) {
            // libavcodec wants padding after the data, which av_new_packet allocates and a plain
            // vector lacks. The copy is part of the measured time.
            av_new_packet(pkt, static_cast<int>(p.size()));
            std::copy(p.begin(), p.end(), pkt->data);
            avcodec_send_packet(c, pkt);
            av_packet_unref(pkt);
            while (avcodec_receive_frame(c, f) == 0) av_frame_unref(f);
        }
        avcodec_send_packet(c, nullptr);
        while (avcodec_receive_frame(c, f) == 0) av_frame_unref(f);
        sec += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        av_frame_free(&f);
        av_packet_free(&pkt);
        avcodec_free_context(&c);
    }
    const double mbs = double(rounds) * s.packets.size() * ((s.width + 15) / 16) * ((s.height + 15) / 16);
    return mbs / sec;
}

// The first call does the encoding. Callers fetch their stream before the timing starts, so that
// cost stays out of the figures.
std::vector<Stream>& Streams() {
    static std::vector<Stream> streams = [] {
        std::vector<Stream> v = {{"720x576 3 Mbit/s", 720, 576, 3000000, 100, {}},
                                 {"1920x1088 8 Mbit/s", 1920, 1088, 8000000, 50, {}}};
        av_log_set_level(AV_LOG_ERROR);
        for (Stream& s : v) s.packets = Encode(s.width, s.height, s.bitRate, s.frames);
        return v;
    }();
    return streams;
}

// One iteration parses the whole stream. The counter is assigned, not summed, so it shows the last
// iteration's rate.
void BM_Parse(benchmark::State& st) {
    const Stream& s = Streams()[static_cast<size_t>(st.range(0))];
    for (auto _ : st) st.counters["MB/s"] = ParseRate(s, 1);
}

void BM_LibavcodecDecode(benchmark::State& st) {
    const Stream& s = Streams()[static_cast<size_t>(st.range(0))];
    for (auto _ : st) st.counters["MB/s"] = DecodeRate(s, 1);
}

BENCHMARK(BM_Parse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibavcodecDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Text that isn't a number becomes 0 through atoi and is raised to one round. This path
    // returns before Google Benchmark is initialised.
    if (const char* rounds = std::getenv("H264PARSE_PROFILE_ROUNDS")) {
        // Parser only, a fixed amount of work: for instruction counts and profiles.
        const int n = std::max(1, std::atoi(rounds));
        for (const Stream& s : Streams())
            if (!s.packets.empty()) std::printf("%-20s parser %10.0f MB/s\n", s.name, ParseRate(s, n));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const Stream& s : Streams()) {
        if (s.packets.empty()) {
            std::printf("%s: libx264 not available\n", s.name);
            continue;
        }
        // Best of several alternating runs: the machine is shared.
        double parse = 0, decode = 0;
        for (int i = 0; i < 5; ++i) {
            parse = std::max(parse, ParseRate(s, 1));
            decode = std::max(decode, DecodeRate(s, 1));
        }
        std::printf("%-20s parser %10.0f MB/s  libavcodec %10.0f MB/s  ratio %.2fx\n", s.name, parse, decode,
                    parse / decode);
        // The target is set at 720 x 576.
        const std::string what = std::string("H.264 parse and check ") + s.name + ", vs libavcodec decode";
        if (s.width == 720) bench::Row(what.c_str(), parse, decode, "MB/s", bench::Want::AtLeast, 5.0);
    }
    return 0;
}
