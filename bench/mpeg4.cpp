// Our MPEG-4 decoder against FFmpeg's mpeg4 decoder, both single-threaded, on the same streams.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "BestRateReporter.h"
#include "tests/media/Mpeg4TestStreams.h"
#include "bench/BenchRow.h"

namespace {

// Encodes one test stream per picture size, then lets Google Benchmark time both decoders on those
// same packets. The two benchmarks share the streams through Stream and publish a rate named
// "fps"; main reads the best rates back from the reporter by benchmark name and compares them.
constexpr int kFrames = 60;

// Encodes on first use and keeps the result. The key is the width alone, so each size benchmarked
// needs its own width. References stay valid because map entries do not move.
const std::vector<std::vector<uint8_t>>& Stream(int w, int h) {
    static std::map<int, std::vector<std::vector<uint8_t>>> streams;
    auto& s = streams[w];
    if (s.empty()) {
        mp4test::EncodeOptions o;
        o.width = w;
        o.height = h;
        o.frames = kFrames;
        o.gop = 12;
        // 704 x 480 gives 4,055,040; widened first so the product is formed in 64 bits.
        o.bitRate = int64_t(w) * h * 12;
        s = mp4test::EncodeMpeg4(o);
    }
    return s;
}

void BM_Ours(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto& packets = Stream(w, h);
    // Made outside the timed loop, so set-up is not counted and the decoder carries on from one
    // pass to the next.
    mp4test::OurDecoder dec(w, h);
    for (auto _ : state)
        for (const auto& p : packets) benchmark::DoNotOptimize(dec.Decode(p));
    // The library multiplies by the iterations and divides by the time: 60 packets, 100 passes and
    // 2 s give 3,000.
    state.counters["fps"] =
        benchmark::Counter(double(packets.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Ffmpeg(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto& packets = Stream(w, h);
    mp4test::FfmpegDecoder dec(AV_CODEC_ID_MPEG4, false);
    for (auto _ : state)
        for (const auto& p : packets) benchmark::DoNotOptimize(dec.Decode(p));
    state.counters["fps"] =
        benchmark::Counter(double(packets.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// The arguments become part of the name, as in BM_Ours/704/480, which main looks up.
BENCHMARK(BM_Ours)->Args({704, 480})->Args({352, 240})->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Ffmpeg)->Args({704, 480})->Args({352, 240})->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Must match the counter name set in both benchmarks.
    BestRateReporter reporter("fps");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"704/480", "352/240"}) {
        const double ours = reporter.Best(std::string("BM_Ours/") + size);
        const double ff = reporter.Best(std::string("BM_Ffmpeg/") + size);
        // A benchmark left out by a command-line filter has no rate to compare; the test also
        // avoids dividing by zero.
        if (ours > 0 && ff > 0)
            std::printf("MPEG-4 decode %s: ours %.0f fps, FFmpeg %.0f fps, ratio %.2f x\n", size, ours, ff,
                        ours / ff);
        const std::string what = std::string("MPEG-4 decode alone ") + size + ", vs FFmpeg mpeg4";
        if (ours > 0 && ff > 0) bench::Row(what.c_str(), ours, ff, "pictures/s", bench::Want::AtLeast, 1.0);
    }
    benchmark::Shutdown();
    return 0;
}
