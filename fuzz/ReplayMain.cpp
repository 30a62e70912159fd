// The fuzz targets without libFuzzer: every target runs over its corpus (fuzz/corpus/<target>/), then
// over a fixed, seeded number of inputs mutated from it (bit flips, set bytes, truncations, cuts,
// splices) within a time bound, so CI replays the findings and looks a little further each run with the
// compiler and sanitizers it already has. Prints one GoogleTest-style result line per target, which is
// what the test scripts count; a sanitizer report ends the program and names the input it was given.
//
// replay_fuzz [--runs=N] [--seconds=S] [--corpus=DIR] [--gtest_filter=[-]A:B] [TARGET...]
//   --runs     mutated inputs per target (default 4000)
//   --seconds  time bound of all the mutated inputs together (default 120), shared out among the targets
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define Z_REPLAY_SANITIZED 1
#include <sanitizer/common_interface_defs.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace zfuzz {

namespace {

std::map<std::string, TargetFn>& TargetTable() {
    static std::map<std::string, TargetFn> t;
    return t;
}

// The input running now, for the sanitizers' death callback and the hang watch.
std::string g_replayTarget;
const Bytes* g_replayInput = nullptr;
std::atomic<long long> g_replayStartedMs{0};
std::atomic<bool> g_replayRunning{false};
fs::path g_replayOut;

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Saves the input that brought the program down, so it can be replayed and added to the corpus.
void SaveReplayInput(const char* why) {
    if (!g_replayInput) return;
    std::error_code ec;
    fs::create_directories(g_replayOut, ec);
    const std::uint64_t h =
        std::hash<std::string>{}(std::string(g_replayInput->begin(), g_replayInput->end()));
    char name[64];
    std::snprintf(name, sizeof name, "%s-%016llx", why, static_cast<unsigned long long>(h));
    const fs::path p = g_replayOut / (g_replayTarget + "-" + name);
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(g_replayInput->data()),
              static_cast<std::streamsize>(g_replayInput->size()));
    std::fprintf(stderr, "== fuzz target %s: %s on an input of %zu bytes, saved as %s\n",
                 g_replayTarget.c_str(), why, g_replayInput->size(), p.c_str());
}

#ifndef Z_REPLAY_SANITIZED
void OnReplayCrash(int sig) {
    std::signal(sig, SIG_DFL);
    SaveReplayInput("crash");
    std::fflush(stderr);
    std::raise(sig);
}
#endif

// An input that runs longer than this is a hang: libFuzzer's -timeout does the same.
constexpr long long kReplayHangMs = 25000;

void WatchForHangs() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (g_replayRunning.load() && NowMs() - g_replayStartedMs.load() > kReplayHangMs) {
            SaveReplayInput("hang");
            std::fflush(stderr);
            std::signal(SIGABRT, SIG_DFL);
            std::abort();
        }
    }
}

std::vector<Bytes> ReadCorpus(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<Bytes> out;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

constexpr std::size_t kReplayMaxInput = 1 << 17;

// One mutation of `base`, with `other` for splices.
Bytes Mutate(std::mt19937& rng, Bytes b, const Bytes& other) {
    auto pick = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 8) {
            case 0:
            case 1:  // a bit flipped
                if (!b.empty()) b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                break;
            case 2: {  // a byte set to a boundary value
                static const std::uint8_t values[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFE, 0x40, 0x10};
                if (!b.empty()) b[pick(b.size())] = values[rng() % sizeof values];
                break;
            }
            case 3: {  // a 32-bit word set to a large or negative value, in either order
                static const std::uint32_t words[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u,
                                                      0x10000u,    0xFFFFu,     0};
                if (b.size() >= 4) {
                    const std::size_t at = pick(b.size() - 3);
                    const std::uint32_t w = words[rng() % (sizeof words / sizeof words[0])];
                    const bool big = rng() & 1;
                    for (int i = 0; i < 4; ++i)
                        b[at + i] = static_cast<std::uint8_t>(w >> (big ? 24 - 8 * i : 8 * i));
                }
                break;
            }
            case 4:  // truncated
                b.resize(pick(b.size() + 1));
                break;
            case 5: {  // a run cut out
                if (b.empty()) break;
                const std::size_t at = pick(b.size());
                const std::size_t n = 1 + pick(std::min<std::size_t>(b.size() - at, 64));
                b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
                break;
            }
            case 6: {  // random bytes put in
                const std::size_t at = pick(b.size() + 1);
                const std::size_t n = 1 + pick(32);
                Bytes r(n);
                for (auto& x : r) x = static_cast<std::uint8_t>(rng());
                b.insert(b.begin() + static_cast<long>(at), r.begin(), r.end());
                break;
            }
            case 7: {  // spliced: this input's front, the other's back
                const std::size_t at = pick(b.size() + 1);
                const std::size_t from = pick(other.size() + 1);
                b.resize(at);
                b.insert(b.end(), other.begin() + static_cast<long>(from), other.end());
                break;
            }
        }
    }
    if (b.size() > kReplayMaxInput) b.resize(kReplayMaxInput);
    return b;
}

void RunReplayInput(const std::string& name, TargetFn fn, const Bytes& input) {
    g_replayTarget = name;
    g_replayInput = &input;
    g_replayStartedMs = NowMs();
    g_replayRunning = true;
    // libFuzzer hands a target a buffer of exactly the input's size; a copy of our own does the same,
    // so a read one past the end is seen.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[input.size() ? input.size() : 1]);
    if (!input.empty()) std::memcpy(exact.get(), input.data(), input.size());
    fn(exact.get(), input.size());
    g_replayRunning = false;
    g_replayInput = nullptr;
}

}  // namespace

bool RegisterTarget(const char* name, TargetFn fn) {
    TargetTable()[name] = fn;
    return true;
}

}  // namespace zfuzz

using namespace zfuzz;

int main(int argc, char** argv) {
    long runs = 4000;
    double seconds = 120;
    fs::path corpus = fs::path(Z_SOURCE_DIR) / "fuzz/corpus";
    std::vector<std::string> only, skip;
    auto splitList = [](std::string s, std::vector<std::string>& out) {
        std::size_t at = 0;
        while (at <= s.size()) {
            const std::size_t end = std::min(s.find(':', at), s.size());
            std::string item = s.substr(at, end - at);
            if (item.rfind("fuzz.", 0) == 0) item = item.substr(5);
            if (!item.empty()) out.push_back(item);
            at = end + 1;
        }
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--runs=", 0) == 0)
            runs = std::atol(a.c_str() + 7);
        else if (a.rfind("--seconds=", 0) == 0)
            seconds = std::atof(a.c_str() + 10);
        else if (a.rfind("--corpus=", 0) == 0)
            corpus = a.substr(9);
        else if (a.rfind("--gtest_filter=", 0) == 0) {
            const std::string f = a.substr(15);
            if (!f.empty() && f[0] == '-')
                splitList(f.substr(1), skip);
            else
                splitList(f, only);
        } else if (a.rfind("--", 0) == 0) {
            // The test scripts' other GoogleTest options (shuffle, output) mean nothing here.
        } else
            only.push_back(a);
    }
    if (const char* e = std::getenv("Z_FUZZ_RUNS")) runs = std::atol(e);
    if (const char* e = std::getenv("Z_FUZZ_SECONDS")) seconds = std::atof(e);

    StartFuzzProcess(&argc, argv);
    // Beside the test logs of the build the program belongs to (build/asan/test-logs/fuzz-findings).
    std::error_code ec;
    g_replayOut =
        fs::weakly_canonical(fs::absolute(argv[0]).parent_path() / ".." / "test-logs" / "fuzz-findings", ec);
    if (const char* e = std::getenv("Z_FUZZ_FINDINGS")) g_replayOut = e;
#ifdef Z_REPLAY_SANITIZED
    __sanitizer_set_death_callback([] { SaveReplayInput("crash"); });
#else
    // A build without a sanitizer (CI's release phase on a small machine) still saves what crashed it.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, OnReplayCrash);
#endif
    std::thread(WatchForHangs).detach();

    std::vector<std::pair<std::string, TargetFn>> targets;
    for (const auto& [name, fn] : TargetTable()) {
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
        if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
        targets.emplace_back(name, fn);
    }
    if (targets.empty()) {
        std::fprintf(stderr, "no fuzz target matches\n");
        return 2;
    }
    std::printf(
        "[==========] Running %zu fuzz targets: corpus, then %ld mutated inputs each within %.0f s in all\n",
        targets.size(), runs, seconds);
    std::fflush(stdout);
    const long long perTargetMs =
        static_cast<long long>(seconds * 1000 / static_cast<double>(targets.size()));
    long long totalRuns = 0;
    for (const auto& [name, fn] : targets) {
        std::printf("[ RUN      ] fuzz.%s\n", name.c_str());
        std::fflush(stdout);
        const long long start = NowMs();
        std::vector<Bytes> seeds = ReadCorpus(corpus / name);
        for (const auto& s : seeds) RunReplayInput(name, fn, s);
        const std::size_t corpusCount = seeds.size();
        if (seeds.empty()) seeds.push_back({});
        std::seed_seq seq(name.begin(), name.end());
        std::mt19937 rng(seq);
        long done = 0;
        const long long mutateStart = NowMs();
        while (done < runs && NowMs() - mutateStart < perTargetMs) {
            const Bytes& base = seeds[rng() % seeds.size()];
            const Bytes& other = seeds[rng() % seeds.size()];
            const Bytes input = Mutate(rng, base, other);
            RunReplayInput(name, fn, input);
            ++done;
        }
        totalRuns += static_cast<long long>(corpusCount) + done;
        std::printf("fuzz.%s: %zu corpus inputs, %ld mutated inputs\n", name.c_str(), corpusCount, done);
        std::printf("[       OK ] fuzz.%s (%lld ms)\n", name.c_str(), NowMs() - start);
        std::fflush(stdout);
    }
    std::printf("[==========] %zu fuzz targets ran, %lld inputs.\n", targets.size(), totalRuns);
    std::printf("[  PASSED  ] %zu tests.\n", targets.size());
    return 0;
}
