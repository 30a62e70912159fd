// Connections to 100 simulated recorders: wall time of connect and login, and the processor time the
// idle logged-in connections cost. The recorders run in a child process so that their loop is not
// counted with the connections.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "sim/SimRecorder.h"

namespace {

// Times how long connections to simulated recorders take to come up and what they cost while idle.
// main forks first; the child opens its ports in RunRecorders, sends the numbers through one pipe
// and waits on the other until the parent closes it. In each round ConnectAll builds a fresh
// dialog, connects to the ports and polls until the slots are logged in. The child may be let go
// only after the last disconnect.
constexpr int kRecorders = 100;
constexpr int kRounds = 5;
constexpr int kIdleSeconds = 10;

// Covers all threads of this process but not the forked child.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The child: 100 listening ports of one recorder, written to `out`; runs until `in` is closed.
[[noreturn]] void RunRecorders(int out, int in) {
    SimConfig sc;
    sc.password = "pw";
    {
        // The inner block makes the recorder's destructor run before _Exit, which would skip it;
        // _Exit does not flush stdout either, hence the fflush.
        CSimRecorder rec(sc);
        for (int i = 0; i < kRecorders; ++i) {
            const int port = rec.Listen();
            if (::write(out, &port, sizeof port) != sizeof port) std::_Exit(1);
        }
        char c;
        // The parent writes nothing to this pipe, so read blocks until the last write end is
        // closed and then returns 0. The child must therefore have closed its own copy of that
        // end, as main does after the fork.
        while (::read(in, &c, 1) > 0) {
        }
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        std::printf("recorders' own processor time over the run: %.2f s\n",
                    static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                        static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6);
        std::fflush(stdout);
    }
    std::_Exit(0);
}

bool AllLoggedIn(CCmsDlg& dlg, const std::vector<int>& slotIds) {
    for (int s : slotIds)
        if (dlg.App().GetSlotRecord(s).state != 1) return false;
    return true;
}

// Returns null if a connection cannot be started or the slots are not all logged in within 30 s;
// seconds is set only on success. The time runs from just before the first ConnectSite, without
// the building of the dialog, and is exact to about the 200 microseconds between polls.
std::unique_ptr<CCmsDlg> ConnectAll(const std::vector<int>& ports, const std::string& saveRoot,
                                    double* seconds) {
    auto dlg = std::make_unique<CCmsDlg>();
    dlg->App().Prefs().m_strSaveRoot = saveRoot.c_str();
    std::vector<int> slotIds;
    const auto t0 = std::chrono::steady_clock::now();
    for (int p : ports) {
        const std::string host = "127.0.0.1:" + std::to_string(p);
        int slot = -1;
        if (dlg->App().Connections().ConnectSite(SiteLogin::Of(host.c_str(), p, "admin", "pw", "site"),
                                                 nullptr, &slot) != ConnectResult::Started)
            return nullptr;
        slotIds.push_back(slot);
    }
    while (!AllLoggedIn(*dlg, slotIds)) {
        if (Since(t0) > 30) return nullptr;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    *seconds = Since(t0);
    return dlg;
}

}  // namespace

int main() {
    int toParent[2], toChild[2];
    if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) return 1;
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        ::close(toParent[0]);
        ::close(toChild[1]);
        RunRecorders(toParent[1], toChild[0]);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    std::vector<int> ports;
    for (int i = 0; i < kRecorders; ++i) {
        int port = 0;
        // If the child ends early, read returns 0 and the run gives up here instead of blocking.
        // That works because the parent has closed its own copy of the write end.
        if (::read(toParent[0], &port, sizeof port) != sizeof port || port <= 0) return 1;
        ports.push_back(port);
    }

    char tmpl[] = "/tmp/bench_conn_XXXXXX";
    const char* root = ::mkdtemp(tmpl);
    if (!root) return 1;
    int status = 0;

    std::vector<double> times;
    for (int r = 0; r < kRounds; ++r) {
        double s = 0;
        auto dlg = ConnectAll(ports, root, &s);
        if (!dlg) {
            std::printf("round %d: not every recorder logged in\n", r + 1);
            status = 1;
            break;
        }
        times.push_back(s);
        if (r + 1 < kRounds) {
            dlg->App().Connections().DisconnectAll();
            continue;
        }
        // The last round stays up and idles.
        std::this_thread::sleep_for(std::chrono::seconds(1));  // let the login's threads settle
        const double cpu0 = CpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        // cpu / wall is the share of one core: 0.05 s over 10 s prints as 0.50 %.
        const double cpu = CpuSeconds() - cpu0, wall = Since(t0);
        const int up = dlg->App().Connections().LiveConnectionCount();
        std::printf(
            "idle: %d logged-in connections, %.3f s processor time over %.2f s: %.2f %% of one core\n", up,
            cpu, wall, 100.0 * cpu / wall);
        const auto c0 = std::chrono::steady_clock::now();
        dlg->App().Connections().DisconnectAll();
        std::printf("closing %d connections: %.3f s\n", up, Since(c0));
    }
    // If a later round fails, the rounds before it are still summed up; times is empty only when
    // the first one failed.
    if (!times.empty()) {
        double best = times[0], sum = 0;
        for (double t : times) {
            best = std::min(best, t);
            sum += t;
        }
        std::printf("connect and login of %d recorders: best %.1f ms, mean %.1f ms over %zu rounds\n",
                    kRecorders, best * 1000, sum * 1000 / static_cast<double>(times.size()), times.size());
    }
    // Flushed before the child is released, so these lines come out ahead of the child's own
    // report on the shared stdout.
    std::fflush(stdout);
    ::close(toChild[1]);
    ::waitpid(child, nullptr, 0);
    std::filesystem::remove_all(root);
    return status;
}
