// Processor time of the simulator's stream loop: 64 channels of 704 x 480 at 25 fps, clips made
// beforehand (kept in a cache folder under /tmp between runs), each iteration one second of stream:
// 25 pictures and a second of audio blocks per channel. Printed as the share of one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "BestRateReporter.h"
#include "protocol/DvrConnection.h"
#include "sim/clips/AudioTones.h"
#include "sim/clips/ClipCache.h"

namespace {

constexpr int kChannels = 64, kFps = 25;

struct Channels {
    std::vector<std::unique_ptr<CClipStream>> video;
    std::vector<std::unique_ptr<CAudioTone>> audio;
};

// Streams of one family, made once per process (the clips come from the cache folder after the
// first run).
Channels& Streams(int generation, int family) {
    static std::map<int, Channels> all;
    Channels& c = all[generation * 100 + family];
    if (!c.video.empty()) return c;
    static CClipCache cache(std::filesystem::temp_directory_path() / "zelkom-bench-clips");
    for (int ch = 0; ch < kChannels; ++ch) {
        ClipParams p;
        p.generation = generation;
        p.family = family;
        p.channel = ch % 16;
        p.name = "Bench " + std::to_string(ch / 16);
        p.width = 704;
        p.height = 480;
        p.fps = kFps;
        std::string err;
        std::shared_ptr<const CClip> clip = cache.Get(p, &err);
        if (!clip) {
            std::fprintf(stderr, "clip: %s\n", err.c_str());
            std::exit(1);
        }
        c.video.push_back(std::make_unique<CClipStream>(clip, 1'700'000'000'000ull));
        c.audio.push_back(std::make_unique<CAudioTone>(generation, family, ch % 16));
    }
    return c;
}

void StreamSecond(benchmark::State& state, int generation, int family) {
    Channels& c = Streams(generation, family);
    const int audioBlocks = c.audio[0]->SampleRate() / c.audio[0]->SamplesPerBlock() + 1;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        for (int ch = 0; ch < kChannels; ++ch) {
            for (int i = 0; i < kFps; ++i) {
                const StreamFrame& f = c.video[ch]->Next();
                benchmark::DoNotOptimize(f.data[f.size - 1]);
                bytes += f.size;
            }
            for (int i = 0; i < audioBlocks; ++i) {
                const AudioBlock& b = c.audio[ch]->Next();
                benchmark::DoNotOptimize(b.data[0]);
                bytes += b.size;
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["stream_s_per_cpu_s"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Loop64_M7000(benchmark::State& s) {
    StreamSecond(s, 1, MF_M7000);
}
void BM_Loop64_K7000(benchmark::State& s) {
    StreamSecond(s, 1, MF_K7000);
}
void BM_Loop64_OlderPes(benchmark::State& s) {
    StreamSecond(s, 0, MF_P6000);
}

BENCHMARK(BM_Loop64_M7000)->Repetitions(5);
BENCHMARK(BM_Loop64_K7000)->Repetitions(5);
BENCHMARK(BM_Loop64_OlderPes)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BestRateReporter reporter("stream_s_per_cpu_s");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : {"BM_Loop64_M7000", "BM_Loop64_K7000", "BM_Loop64_OlderPes"}) {
        const double rate = reporter.Best(name);
        if (rate > 0)
            std::printf("%s: 64 x 704x480 at 25 fps with audio costs %.3f %% of one core\n", name,
                        100.0 / rate);
    }
    return 0;
}
