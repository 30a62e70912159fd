// The snapshot writers (BMP ours, JPEG through libjpeg-turbo, TIFF through libtiff) against Qt's image
// writers, each writing the same 800 x 600 picture to a file.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "BestRateReporter.h"
#include "live/SnapshotWriters.h"

namespace fs = std::filesystem;

namespace {

// Times two ways of saving one generated picture and prints how their best rates compare. Dib
// makes the picture once and Image copies it with the rows reversed for Qt, so both sides encode
// the same view; both fetch it before the timed loop. Ours and Qt hold the loops, and the BM_
// wrappers pick the format. main runs them through the reporter, then looks up the best rates by
// benchmark name to form the ratios.
constexpr int kW = 800, kH = 600;

// A camera-like picture: smooth gradients with some noise, bottom-up 32-bit rows as the thread composes.
const SnapshotDib& Dib() {
    static SnapshotDib d = [] {
        SnapshotDib p;
        // planesBits packs two 16-bit fields, 1 in the low half and 32 in the high half, giving
        // 0x00200001.
        p.width = kW, p.height = kH, p.bytesPerLine = kW * 4, p.planesBits = 1 | (32u << 16);
        p.bits.resize(static_cast<size_t>(kW) * kH * 4);
        std::mt19937 rng(7);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* px = &p.bits[(static_cast<size_t>(y) * kW + x) * 4];
                const int n = static_cast<int>(rng() % 16);
                // The mask never wraps the gradients: at x = 799, y = 599 with n = 15 the three
                // bytes are 199 + 15 = 214, again 214, and 233 + 15 = 248.
                px[0] = static_cast<uint8_t>((x / 4 + n) & 0xFF);
                px[1] = static_cast<uint8_t>((y / 3 + n) & 0xFF);
                px[2] = static_cast<uint8_t>(((x + y) / 6 + n) & 0xFF);
                px[3] = 0;
            }
        return p;
    }();
    return d;
}

// The same pixels as Qt's picture (top-down).
const QImage& Image() {
    static QImage img = [] {
        QImage q(kW, kH, QImage::Format_RGB32);
        const SnapshotDib& d = Dib();
        for (int y = 0; y < kH; ++y)
            std::memcpy(q.scanLine(y), &d.bits[static_cast<size_t>(kH - 1 - y) * kW * 4], kW * 4);
        return q;
    }();
    return img;
}

const fs::path& Dir() {
    static fs::path dir = [] {
        char tmpl[] = "/tmp/zbench-writers-XXXXXX";
        const char* made = mkdtemp(tmpl);
        return fs::path(made ? made : "/tmp");
    }();
    return dir;
}

void Ours(benchmark::State& state, int format) {
    const SnapshotDib& d = Dib();
    const fs::path base = Dir() / ("ours" + std::to_string(format));
    for (auto _ : state)
        if (!WriteSnapshot(format, base, d)) state.SkipWithError("write failed");
    // One item is one file, which makes items_per_second the files per second that main prints.
    state.SetItemsProcessed(state.iterations());
}

void Qt(benchmark::State& state, const char* format) {
    const QImage& img = Image();
    const QString path = QString::fromStdString((Dir() / (std::string("qt.") + format)).string());
    // Qt's formats depend on the installed plugins, so a missing writer is reported as skipped
    // before any save is timed.
    if (!QImageWriter::supportedImageFormats().contains(QByteArray(format))) {
        state.SkipWithError("Qt has no writer of this format here");
        return;
    }
    // JPEG is saved at quality 75; -1 leaves the other formats at Qt's default.
    for (auto _ : state)
        if (!img.save(path, format, std::string(format) == "jpg" ? 75 : -1))
            state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations());
}

void BM_OursBmp(benchmark::State& s) {
    Ours(s, 1);
}
void BM_OursJpeg(benchmark::State& s) {
    Ours(s, 0);
}
void BM_OursTiff(benchmark::State& s) {
    Ours(s, 2);
}
void BM_QtBmp(benchmark::State& s) {
    Qt(s, "bmp");
}
void BM_QtJpeg(benchmark::State& s) {
    Qt(s, "jpg");
}
void BM_QtTiff(benchmark::State& s) {
    Qt(s, "tif");
}

BENCHMARK(BM_OursBmp)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtBmp)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursJpeg)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtJpeg)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursTiff)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtTiff)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BestRateReporter reporter("items_per_second");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* kind : {"Bmp", "Jpeg", "Tiff"}) {
        // The names must match the registered functions: Bmp looks up BM_OursBmp and BM_QtBmp.
        // Rates of 120 against 100 files/s print 1.20, so above 1 our writer is the faster.
        const double ours = reporter.Best(std::string("BM_Ours") + kind);
        const double qt = reporter.Best(std::string("BM_Qt") + kind);
        if (ours > 0 && qt > 0)
            std::printf("%s 800 x 600, ours / Qt's writer: %.2f (best %.1f vs %.1f files/s)\n", kind,
                        ours / qt, ours, qt);
        else
            std::printf("%s 800 x 600: no ratio (a writer did not run)\n", kind);
    }
    std::error_code ec;
    fs::remove_all(Dir(), ec);
    return 0;
}
