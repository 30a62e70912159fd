// Crc32 against zlib's crc32 on a configuration-image-sized and a firmware-sized buffer.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/base/Crc32.h"
#include "bench/BenchRow.h"

namespace {

// Compares the throughput of the project's Crc32 with zlib's on identical data. Buffer fills a
// block of the asked size once from a fixed seed and keeps it in a map, whose references stay
// valid as more sizes are added, so the two benchmarks hash the same bytes. RatioReporter picks
// the median rates out of the results as they are printed, and main divides them once the runs are
// over.
const std::vector<unsigned char>& Buffer(std::size_t n) {
    static std::map<std::size_t, std::vector<unsigned char>> cache;
    auto& b = cache[n];
    if (b.size() != n) {
        b.resize(n);
        std::mt19937 rng(12345);
        for (auto& c : b) c = static_cast<unsigned char>(rng());
    }
    return b;
}

void BM_Crc32(benchmark::State& state) {
    const auto& b = Buffer(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Crc32(0, b.data(), b.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& b = Buffer(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, b.data(), static_cast<uInt>(b.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Medians of several runs: the machine may be shared, and one noisy run should not decide the ratio.
BENCHMARK(BM_Crc32)->Arg(100 * 1024)->Arg(8 * 1024 * 1024)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_ZlibCrc32)->Arg(100 * 1024)->Arg(8 * 1024 * 1024)->Repetitions(7)->ReportAggregatesOnly(true);

// Keeps each run's throughput so that the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> bytesPerSecond;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Repetitions also yield other aggregates such as the mean and standard deviation;
            // only the median is kept, under a key like BM_Crc32/102400.
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end())
                bytesPerSecond[r.run_name.function_name + "/" + r.run_name.args] = it->second.value;
        }
        // The base class still has to be called, or the usual table would not be printed.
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
    // These are the Arg values 100 * 1024 and 8 * 1024 * 1024 written out; they must change
    // together, or the lookups below find nothing.
    for (const char* size : {"102400", "8388608"}) {
        const std::string ours = std::string("BM_Crc32/") + size, zlib = std::string("BM_ZlibCrc32/") + size;
        // A benchmark left out by a command-line filter has no entry, and operator[] would then
        // add a zero and spoil the ratio.
        if (!reporter.bytesPerSecond.count(ours) || !reporter.bytesPerSecond.count(zlib)) continue;
        // Both are bytes per second, so more than 1 means Crc32 is faster: 3000 against 2000 MB/s
        // gives 1.50.
        const double a = reporter.bytesPerSecond[ours], b = reporter.bytesPerSecond[zlib];
        std::printf("Crc32 / zlib crc32 throughput at %s bytes: %.2f (median %.0f vs %.0f MB/s)\n", size,
                    a / b, a / 1e6, b / 1e6);
        const std::string what = std::string("Crc32 at ") + size + " bytes, vs zlib crc32";
        bench::Row(what.c_str(), a / 1e6, b / 1e6, "MB/s", bench::Want::AtLeast, 1.0);
    }
    return 0;
}
