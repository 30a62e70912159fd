#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "TestSupport.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define Z_TSAN 1
#endif
#if __has_feature(address_sanitizer)
#define Z_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define Z_TSAN 1
#endif
#if defined(__SANITIZE_ADDRESS__)
#define Z_ASAN 1
#endif

namespace ztest {

namespace {

// Cores this process may run on (taskset and cgroup pins count, not the machine's total).
int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runnable threads per core over the last minute, as the program starts.
double LoadPerCore() {
    double load = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? load / static_cast<double>(online) : 0;
}

double ComputeScale() {
    double scale = 1;
#if defined(Z_TSAN)
    scale *= 4;  // everything runs several times slower, decoding most of all
#elif defined(Z_ASAN)
    scale *= 2;
#endif
    const int cores = UsableCores();
    if (cores < 4) scale *= 4.0 / cores;  // decoder, sender and pump threads share the few there are
    scale *= std::clamp(LoadPerCore(), 1.0, 4.0);
    if (const char* extra = std::getenv("ZTEST_TIME_SCALE")) {
        const double e = std::atof(extra);
        if (e > 0) scale *= e;
    }
    return scale;
}

}  // namespace

double TimeScale() {
    static const double scale = ComputeScale();
    return scale;
}

int TimeLimit(int ms) {
    const double scaled = ms * TimeScale();
    return scaled > 2e9 ? 2000000000 : static_cast<int>(scaled);
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeLimit(ms));
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace ztest
