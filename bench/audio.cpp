// Our audio codecs against FFmpeg's on 60 seconds of audio: G.726 decoding and encoding (g726le),
// shift-and-add IMA (adpcm_ima_ssi) and mu-law (pcm_mulaw) decoding. The ratios (ours / FFmpeg's
// samples a second) are printed after the table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "media/G726.h"
#include "media/ImaAdpcm.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include "bench/BenchRow.h"
}

namespace {

// Feeds the same input to our codecs and FFmpeg's under Google Benchmark and turns the measured
// rates into ratios. Pcm, G726Codes and RandomBytes build their data on first use and keep it for
// the whole process, so both sides of a pair read the same bytes. The FFmpeg decoders share
// FfDecode, which opens and closes a codec context on each pass; our G.726 and IMA benchmarks
// likewise construct their codec anew. RatioReporter keeps each median as the table is printed,
// and main pairs the results by name, so the BM_Our and BM_Ff prefixes must stay.
constexpr int kSamples = 60 * 8000;

// A 440 Hz sine of amplitude 6000 plus noise from -400 to 399, so a sample stays within 6400 of
// zero and fits in 16 bits. The fixed seed repeats the same signal in each run.
const std::vector<int16_t>& Pcm() {
    static std::vector<int16_t> p = [] {
        std::vector<int16_t> v(kSamples);
        std::mt19937 rng(1);
        for (int i = 0; i < kSamples; ++i)
            v[i] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 440 * i / 8000.0) +
                                        static_cast<int>(rng() % 800) - 400);
        return v;
    }();
    return p;
}

// At three bits a sample, 480000 samples make 480000 * 3 / 8 = 180000 bytes. Our own encoder makes
// the codes that both G.726 decoders read.
const std::vector<uint8_t>& G726Codes() {
    static std::vector<uint8_t> c = [] {
        CG726 g;
        std::vector<uint8_t> out(kSamples * 3 / 8);
        g.Encode(Pcm().data(), kSamples, out.data(), static_cast<int>(out.size()));
        return out;
    }();
    return c;
}

const std::vector<uint8_t>& RandomBytes(size_t n) {
    static std::map<size_t, std::vector<uint8_t>> cache;
    auto& b = cache[n];
    // The size differs from n only when the lookup has just made an empty entry, so each size is
    // filled once. Map entries do not move, so references returned earlier stay valid when another
    // size is added.
    if (b.size() != n) {
        b.resize(n);
        std::mt19937 rng(7);
        for (auto& x : b) x = static_cast<uint8_t>(rng());
    }
    return b;
}

// Gives an opened mono context at 8000 Hz, or null if the codec does not open, since
// avcodec_free_context also clears the pointer. The caller frees the context.
AVCodecContext* Open(const AVCodec* codec, int bits, bool encoder) {
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = 8000;
    av_channel_layout_default(&c->ch_layout, 1);
    c->bits_per_coded_sample = bits;
    // Only the 3-bit codec, G.726, is given a rate: 3 bits * 8000 samples = 24000 bits a second.
    c->bit_rate = bits == 3 ? 24000 : 0;
    c->block_align = bits == 8 ? 1 : 0;
    if (encoder) c->sample_fmt = AV_SAMPLE_FMT_S16;
    if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
    return c;
}

// FFmpeg decoding `data` in packets of `packet` bytes; the samples it gave.
int64_t FfDecode(const char* name, int bits, const std::vector<uint8_t>& data, size_t packet) {
    const AVCodec* codec = avcodec_find_decoder_by_name(name);
    AVCodecContext* c = Open(codec, bits, false);
    if (!c) return 0;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    int64_t samples = 0;
    for (size_t at = 0; at < data.size(); at += packet) {
        // The packet only borrows the vector's bytes. It has no buffer reference of its own, so
        // av_packet_free leaves them alone.
        pkt->data = const_cast<uint8_t*>(data.data() + at);
        pkt->size = static_cast<int>(std::min(packet, data.size() - at));
        // A packet may give several frames or none, so the decoder is drained until it has no more
        // before the next packet goes in.
        if (avcodec_send_packet(c, pkt) == 0)
            while (avcodec_receive_frame(c, f) == 0) samples += f->nb_samples;
    }
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
    return samples;
}

void BM_OurG726Decode(benchmark::State& state) {
    const auto& codes = G726Codes();
    std::vector<int16_t> out(kSamples);
    for (auto _ : state) {
        CG726 g;
        // 180000 bytes are exactly 75 chunks of 2400, so the full chunk size can be passed each
        // time. A chunk holds 2400 * 8 / 3 = 6400 codes, and each one overwrites the start of the
        // output.
        for (size_t at = 0; at < codes.size(); at += 2400)
            g.Decode(codes.data() + at, 2400, out.data(), 6400);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_FfG726Decode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FfDecode("g726le", 3, G726Codes(), 2400));
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_OurG726Encode(benchmark::State& state) {
    std::vector<uint8_t> out(1536);
    for (auto _ : state) {
        CG726 g;
        // Only whole blocks are coded: 117 blocks of 4096 make 479232 samples and the last 768 are
        // left out, which is why the item count below rounds down too. A block gives 4096 * 3 / 8
        // = 1536 bytes.
        for (int at = 0; at + 4096 <= kSamples; at += 4096)
            g.Encode(Pcm().data() + at, 4096, out.data(), 1536);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * (kSamples / 4096 * 4096));
}

void BM_FfG726Encode(benchmark::State& state) {
    const AVCodec* codec = avcodec_find_encoder_by_name("g726le");
    for (auto _ : state) {
        AVCodecContext* c = Open(codec, 3, true);
        if (!c) break;
        AVFrame* f = av_frame_alloc();
        AVPacket* pkt = av_packet_alloc();
        // A frame size of 0 means that the encoder takes frames of varying length; 4096 then
        // matches our own benchmark's block.
        const int n = c->frame_size > 0 ? c->frame_size : 4096;
        f->nb_samples = n;
        f->format = AV_SAMPLE_FMT_S16;
        f->sample_rate = 8000;
        av_channel_layout_default(&f->ch_layout, 1);
        av_frame_get_buffer(f, 0);
        int64_t coded = 0;
        for (int at = 0; at + n <= kSamples; at += n) {
            // The encoder may still hold a reference to the previous frame's buffer. This gives
            // the frame a buffer of its own in that case, so the copy below cannot change samples
            // still in use.
            av_frame_make_writable(f);
            std::memcpy(f->data[0], Pcm().data() + at, static_cast<size_t>(n) * 2);
            if (avcodec_send_frame(c, f) == 0)
                while (avcodec_receive_packet(c, pkt) == 0) {
                    coded += pkt->size;
                    av_packet_unref(pkt);
                }
        }
        benchmark::DoNotOptimize(coded);
        av_packet_free(&pkt);
        av_frame_free(&f);
        avcodec_free_context(&c);
    }
    state.SetItemsProcessed(state.iterations() * (kSamples / 4096 * 4096));
}

void BM_OurImaDecode(benchmark::State& state) {
    const auto& codes = RandomBytes(kSamples / 2);
    std::vector<int16_t> out(8000);
    for (auto _ : state) {
        CImaAdpcm ima;
        // Two 4-bit codes a byte: 4000 bytes become 8000 samples, or 16000 bytes of output. The
        // decoder is constructed outside this loop, so its state carries across the 60 chunks.
        for (size_t at = 0; at < codes.size(); at += 4000)
            ima.Decode(codes.data() + at, 4000, out.data(), 16000);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_FfImaDecode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(FfDecode("adpcm_ima_ssi", 4, RandomBytes(kSamples / 2), 4000));
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_OurMuLawDecode(benchmark::State& state) {
    const auto& codes = RandomBytes(kSamples);
    std::vector<int16_t> out(2400);
    for (auto _ : state) {
        // Mu-law has one byte a sample and no state between samples, so there is no codec object
        // to construct here.
        for (size_t at = 0; at < codes.size(); at += 2400) DecodeMuLaw(codes.data() + at, 2400, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_FfMuLawDecode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FfDecode("pcm_mulaw", 8, RandomBytes(kSamples), 2400));
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// The repetitions are what produce a median: with a single one there are no aggregates, and
// RatioReporter would have nothing to keep.
BENCHMARK(BM_OurG726Decode)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FfG726Decode)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OurG726Encode)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FfG726Encode)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OurImaDecode)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FfImaDecode)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OurMuLawDecode)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FfMuLawDecode)->Repetitions(5)->ReportAggregatesOnly(true);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rate;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Besides the median, the library reports other aggregates such as the mean and the
            // deviation. Without this test they would overwrite each other under the same function
            // name.
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
            auto it = r.counters.find("items_per_second");
            // The function name carries no suffix for the repetitions, so main can look it up as
            // plain "BM_OurG726Decode".
            if (it != r.counters.end()) rate[r.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* what : {"G726Decode", "G726Encode", "ImaDecode", "MuLawDecode"}) {
        const std::string ours = std::string("BM_Our") + what, theirs = std::string("BM_Ff") + what;
        // A benchmark filter on the command line can leave out either half of a pair, and then
        // there is no ratio to print.
        if (!reporter.rate.count(ours) || !reporter.rate.count(theirs)) continue;
        std::printf("%s ours / FFmpeg: %.2f (median %.1f vs %.1f Msamples/s)\n", what,
                    reporter.rate[ours] / reporter.rate[theirs], reporter.rate[ours] / 1e6,
                    reporter.rate[theirs] / 1e6);
        // True for names that begin with "G726". The other two codecs get the printed ratio but no
        // table row, and so no target.
        if (std::string(what).rfind("G726", 0) == 0) {
            const std::string row =
                std::string(what == std::string("G726Decode") ? "G.726 decode" : "G.726 encode") +
                ", vs FFmpeg g726le";
            // The target bounds ours / FFmpeg's, so 1.0 is met when our median is at least as
            // fast.
            bench::Row(row.c_str(), reporter.rate[ours] / 1e6, reporter.rate[theirs] / 1e6, "Msamples/s",
                       bench::Want::AtLeast, 1.0);
        }
    }
    return 0;
}
