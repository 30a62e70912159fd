// A health check rebuild over 100 connected sites with a 100,000-record event.log (the window's own
// read of the log, the rows with their checking times, the rate and status requests posted, the list
// filled) against reading event.log alone; the target is under 3x.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchRow.h"
#include "BestRateReporter.h"
#include "app/HealthCheckDlg.h"
#include "app/Helpers.h"
#include "app/ProgramLog.h"
#include "platform/sys/File.h"
#include "records/ModelFamily.h"

namespace {

// Compares rebuilding the health check window with reading its event log alone, both over the same
// generated file. A shared fixture writes the log to a temporary folder and acts as the window's
// host, giving it fixed sites, connections and a clock that jumps. The two benchmarks report their
// speed in log records per second, and main turns the best rates into milliseconds and a ratio.
// The fixture and the window are built on first use and then kept for all repetitions.
constexpr int kRecords = 100000, kSites = 100;

CString BenchSiteKey(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "10.0.%d.%d:80", i / 50, i % 50);
    return CString(buf);
}

// Owns the temporary folder and the logs in it. The host calls that this measurement doesn't need
// do nothing or return fixed values.
struct HealthBenchFixture : IHealthCheckHost {
    std::filesystem::path root;
    CString saveRoot;
    CLocalClock clock;
    std::unique_ptr<CProgramLogs> logs;
    int requests = 0;

    HealthBenchFixture() {
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array.
        char tmpl[] = "/tmp/bench_healthcheck_XXXXXX";
        root = mkdtemp(tmpl);
        saveRoot = root.string();
        logs = std::make_unique<CProgramLogs>(saveRoot, clock);
        if (!logs->OpenEventLog()) std::abort();
        // 300 addresses with interleaved events; a third of them are the registered sites.
        std::mt19937 rng(11);
        std::vector<BYTE> file(static_cast<std::size_t>(kRecords) * kConnEventRecordSize);
        for (int i = 0; i < kRecords; ++i) {
            ConnEventRecord r;
            // One second per record keeps the log in time order and makes it span just under 28
            // hours.
            r.time = 1236262029 + i;
            std::snprintf(r.site, sizeof r.site, "10.0.%u.%u:80", static_cast<unsigned>(rng() % 6),
                          static_cast<unsigned>(rng() % 50));
            CopyField(r.state, sizeof r.state, i % 2 ? "Connected" : "Disconnected");
            CopyField(r.detail, sizeof r.detail, "Network connection lost");
            CopyField(r.extra, sizeof r.extra, "System");
            EncodeConnEventRecord(r, file.data() + static_cast<std::size_t>(i) * kConnEventRecordSize);
        }
        // All records are encoded in memory, each at its index times the record size, and written
        // in one call from the file's start. A failure aborts, as the figures would mean nothing
        // without the full log.
        if (!FileWriteAt(logs->m_hEventLog, file.data(), file.size(), 0)) std::abort();
        // Read once before anything is timed, so neither figure pays for the first read alone.
        std::vector<ConnEventRecord> warm;
        logs->ReadConnectionEvents(warm);
    }
    // The log is closed before its folder goes. The error_code form of remove_all reports a
    // failure without throwing, which a destructor must not do.
    ~HealthBenchFixture() override {
        logs->CloseEventLog();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::vector<HealthSite> Sites() const override {
        std::vector<HealthSite> s;
        for (int i = 0; i < kSites; ++i) s.push_back({i % 2 ? "North" : "South", BenchSiteKey(i), "Gate"});
        return s;
    }
    std::vector<HealthConn> Connections() const override {
        std::vector<HealthConn> out;
        for (int i = 0; i < kSites; ++i) {
            HealthConn c;
            c.slot = i, c.gen = 1, c.connected = true, c.siteKey = BenchSiteKey(i), c.family = MF_P6000;
            c.live = true;
            c.videoLossMask = 0x12;
            c.cameraText = "CH01:On";
            c.recordText = "CH01:Continuous";
            out.push_back(c);
        }
        return out;
    }
    // Goes through the same CProgramLogs object as the read-alone benchmark, so both sides pay for
    // the same read.
    void ReadConnectionEvents(std::vector<ConnEventRecord>& records) override {
        logs->ReadConnectionEvents(records);
    }
    int DateFormat() const override { return 0; }
    void StartRateThread(int) override {}
    // Sends nothing and just counts, which lets the rebuild benchmark check that the connections
    // were asked.
    void RequestStatus(int, DWORD) override { ++requests; }
    void StopRateThreads() override {}
    bool ConnTexts(int, DWORD, HealthConnTexts*) const override { return false; }
    DWORD LastTime() const override { return 0; }
    void SetLastTime(DWORD) override {}
    void Register(HWND) override {}
    void Unregister(HWND) override {}
    RECT MonitorRect() const override { return {0, 0, 1920, 1080}; }
    std::vector<RECT> WorkAreas() const override { return {{0, 0, 1920, 1040}}; }
    DWORD Now() const override { return 1000; }
    // Each rebuild a minute later: every connection is asked again, as the window does past 10 s.
    DWORD TickMs() const override { return tick += 60000; }
    // Mutable because TickMs is const in the interface but has to advance the time on each call.
    mutable DWORD tick = 0;
};

HealthBenchFixture& Shared() {
    static HealthBenchFixture f;
    return f;
}

// Made with new and never deleted, so no static destructor touches it at exit. main destroys its
// window instead, while the QApplication still exists.
CHealthCheckDlg& SharedWindow() {
    static CHealthCheckDlg* dlg = [] {
        auto* d = new CHealthCheckDlg(nullptr, Shared(), nullptr);
        if (!d->Create()) std::abort();
        return d;
    }();
    return *dlg;
}

// A new vector each time makes the allocation for the records part of the measured read.
void BM_ReadEventLogAlone(benchmark::State& state) {
    HealthBenchFixture& f = Shared();
    for (auto _ : state) {
        std::vector<ConnEventRecord> records;
        f.logs->ReadConnectionEvents(records);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

// The window is created before the loop, so the time covers Reload alone. Afterwards the list must
// show all 100 sites and the host must have had at least 100 requests, or the result is marked as
// an error.
void BM_HealthCheckRebuild(benchmark::State& state) {
    CHealthCheckDlg& dlg = SharedWindow();
    for (auto _ : state) dlg.Reload();
    if (dlg.m_list.GetItemCount() != kSites || Shared().requests < kSites)
        state.SkipWithError("rows missing");
    // Counts log records and not sites, so that this rate can be divided by that of the read
    // alone.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

BENCHMARK(BM_ReadEventLogAlone)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_HealthCheckRebuild)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    // Uses Qt's offscreen platform unless the environment names another, so no display is needed.
    // It must be set before the QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BestRateReporter reporter("items_per_second");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double read = reporter.Best("BM_ReadEventLogAlone"),
                 rebuild = reporter.Best("BM_HealthCheckRebuild");
    // Turns records per second into milliseconds for one pass: 5,000,000 a second over 100,000
    // records is 20 ms. Without a rate for both, for example when a filter left one out, no row is
    // written.
    if (read > 0 && rebuild > 0)
        bench::Row("Health check rebuild, 100 sites, 100,000 events, vs reading event.log alone",
                   1000.0 * kRecords / rebuild, 1000.0 * kRecords / read, "ms", bench::Want::AtMost, 3);
    // Rates are the inverse of times, so read over rebuild gives the rebuild's time as a multiple
    // of the read's: 10 million against 5 million a second prints 2.00x.
    if (read > 0 && rebuild > 0)
        std::printf("Health check rebuild over %d sites / reading event.log alone: %.2fx (target under 3x)\n",
                    kSites, read / rebuild);
    SharedWindow().DestroyWindow();
    return 0;
}
