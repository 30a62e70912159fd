// ConvertYV12ToRGB24 against libswscale's YUV420P to BGR24 at 704 x 480.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "BestRateReporter.h"
#include "media/YV12ToRGB24.h"
#include "bench/BenchRow.h"

namespace {

// Both dimensions are even, so the 4:2:0 chroma planes divide exactly: 352 x 240, or 84,480 bytes
// each, against 337,920 bytes of luma.
constexpr int kW = 704, kH = 480;

// One synthetic picture. The modulo terms hold the samples within video range: luma 16 to 235, cb
// 16 to 239, cr 17 to 240.
struct Source {
    std::vector<uint8_t> y = std::vector<uint8_t>(kW * kH), cb = std::vector<uint8_t>(kW * kH / 4),
                         cr = std::vector<uint8_t>(kW * kH / 4);
    Source() {
        // The i / kW term moves the pattern on by one at each row. Row 0 starts at 16; row 1
        // starts at i = 704, where (4928 + 1) % 220 = 89 gives 105.
        for (size_t i = 0; i < y.size(); ++i) y[i] = uint8_t(16 + (i * 7 + i / kW) % 220);
        for (size_t i = 0; i < cb.size(); ++i)
            cb[i] = uint8_t(16 + (i * 3) % 224), cr[i] = uint8_t(240 - (i * 5) % 224);
    }
};

void BM_Ours(benchmark::State& state) {
    // Static, so repeated calls by the benchmark library reuse planes that are already filled.
    static Source s;
    std::vector<uint8_t> out(size_t(kW) * kH * 3);
    for (auto _ : state) {
        ConvertYV12ToRGB24(out.data(), kW, s.y.data(), s.cb.data(), s.cr.data(), kW, kW / 2, kW, kH);
        benchmark::DoNotOptimize(out.data());
    }
    // The library multiplies the 1 by the iteration count and divides by the elapsed time, so the
    // counter reads pictures per second.
    state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Swscale(benchmark::State& state) {
    static Source s;
    std::vector<uint8_t> out(size_t(kW) * kH * 3);
    // Input and output sizes are equal, so only the pixel format changes. The context is made and
    // freed outside the timed loop.
    SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_BGR24, SWS_BILINEAR,
                                     nullptr, nullptr, nullptr);
    const uint8_t* src[3] = {s.y.data(), s.cb.data(), s.cr.data()};
    const int srcStride[3] = {kW, kW / 2, kW / 2};
    uint8_t* dst[1] = {out.data()};
    const int dstStride[1] = {kW * 3};
    for (auto _ : state) {
        sws_scale(sws, src, srcStride, 0, kH, dst, dstStride);
        benchmark::DoNotOptimize(out.data());
    }
    sws_freeContext(sws);
    state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Ours)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_Swscale)->Unit(benchmark::kMicrosecond)->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BestRateReporter reporter("fps");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Best("BM_Ours"), sws = reporter.Best("BM_Swscale");
    // Needs both rates above zero, since ours is divided by sws.
    if (ours > 0 && sws > 0)
        std::printf("YV12 to RGB24 704x480: ours %.0f pictures/s, libswscale %.0f pictures/s, ratio %.2f x\n",
                    ours, sws, ours / sws);
    if (ours > 0 && sws > 0)
        bench::Row("YV12 to RGB24 704x480, vs libswscale", ours, sws, "pictures/s", bench::Want::AtLeast,
                   1.5);
    benchmark::Shutdown();
    return 0;
}
