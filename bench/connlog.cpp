// Opening a 100,000-record connection log (read under the event-log lock, decoded, grouped by site and
// ordered by time, its texts formatted) against reading the same file whole into new memory; the target
// is under 3x. The read into a buffer kept between runs shows the file system's part alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BestRateReporter.h"
#include "app/ConnLogDlg.h"
#include "app/Helpers.h"
#include "app/ProgramLog.h"
#include "platform/sys/File.h"

namespace {

// Compares turning a connection log into display rows with merely reading its bytes. Shared builds
// one Fixture on first use: a temporary folder with an event log of generated records, which the
// three benchmarks then only read. Two of them read the file raw, into a new or a kept buffer, and
// the third runs ReadConnectionEvents and BuildConnLogRows. main takes the best records-per-second
// figure of each and prints the ratios.
constexpr int kRecords = 100000;

struct Fixture {
    std::filesystem::path root;
    CString saveRoot;
    CLocalClock clock;
    // Declared last, so it is destroyed first, while the clock and the folder string passed to it
    // still exist.
    std::unique_ptr<CProgramLogs> logs;

    Fixture() {
        char tmpl[] = "/tmp/bench_connlog_XXXXXX";
        root = mkdtemp(tmpl);
        saveRoot = root.string();
        logs = std::make_unique<CProgramLogs>(saveRoot, clock);
        if (!logs->OpenEventLog()) std::abort();
        // 300 sites with interleaved events, times out of order as reconnects land.
        std::mt19937 rng(7);
        std::vector<BYTE> file(static_cast<std::size_t>(kRecords) * kConnEventRecordSize);
        for (int i = 0; i < kRecords; ++i) {
            ConnEventRecord r;
            // Record i is dated up to 599 s before its place: with a draw of 250, record 1000 gets
            // base + 750, earlier than record 800 with a draw of 0.
            r.time = 1236262029 + i - static_cast<int>(rng() % 600);
            std::snprintf(r.site, sizeof r.site, "10.0.%u.%u:80", static_cast<unsigned>(rng() % 3),
                          static_cast<unsigned>(rng() % 100));
            CopyField(r.state, sizeof r.state, i % 2 ? "Connected" : "Disconnected");
            CopyField(r.detail, sizeof r.detail, "Network connection lost");
            CopyField(r.extra, sizeof r.extra, "System");
            EncodeConnEventRecord(r, file.data() + static_cast<std::size_t>(i) * kConnEventRecordSize);
        }
        // Writes the whole image in one go at offset 0, through the handle that the logs object
        // already holds open.
        if (!FileWriteAt(logs->m_hEventLog, file.data(), file.size(), 0)) std::abort();
    }
    ~Fixture() {
        logs->CloseEventLog();
        std::error_code ec;
        // The error_code form reports a failure without throwing, since an exception leaving a
        // destructor would end the process.
        std::filesystem::remove_all(root, ec);
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_ReadFileAlone(benchmark::State& state) {
    // Fetched before the timed loop, so building the file is not measured even when this is the
    // first use.
    Fixture& f = Shared();
    for (auto _ : state) {
        // Allocating and zeroing the buffer happens inside the loop, so the cost of touching new
        // pages counts as part of the read.
        std::vector<BYTE> buf(static_cast<std::size_t>(kRecords) * kConnEventRecordSize);
        const FileHandle h = FileOpen(f.logs->LogFolder() / "event.log", FileMode::Read);
        benchmark::DoNotOptimize(FileReadAt(h, buf.data(), buf.size(), 0));
        FileClose(h);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

// The same read into a buffer kept from run to run: the file system's part alone, without the memory.
void BM_ReadFileWarmBuffer(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<BYTE> buf(static_cast<std::size_t>(kRecords) * kConnEventRecordSize);
    for (auto _ : state) {
        const FileHandle h = FileOpen(f.logs->LogFolder() / "event.log", FileMode::Read);
        benchmark::DoNotOptimize(FileReadAt(h, buf.data(), buf.size(), 0));
        FileClose(h);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

void BM_OpenConnectionLog(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        std::vector<ConnEventRecord> records;
        f.logs->ReadConnectionEvents(records);
        benchmark::DoNotOptimize(BuildConnLogRows(records, 0));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

BENCHMARK(BM_ReadFileAlone)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ReadFileWarmBuffer)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_OpenConnectionLog)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BestRateReporter reporter("items_per_second");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double read = reporter.Best("BM_ReadFileAlone"), open = reporter.Best("BM_OpenConnectionLog");
    const double warm = reporter.Best("BM_ReadFileWarmBuffer");
    // These are rates, so the ratio of times is the inverse: 100 million records/s for reading
    // against 40 million for opening gives 2.5x. Testing both for more than 0 keeps the division
    // valid.
    if (read > 0 && open > 0)
        std::printf("Opening the connection log / reading the file alone: %.2fx (target under 3x)\n",
                    read / open);
    if (warm > 0 && open > 0)
        std::printf("Opening the connection log / reading into a warm buffer: %.2fx\n", warm / open);
    return 0;
}
