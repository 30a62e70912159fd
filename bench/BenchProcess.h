// What the process-level benches share: their own processor time, and simulated recorders in a child
// process, so that the recorders' work is not counted as the program's.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimRecorder.h"

namespace bench {

struct Usage {
    double cpu = 0;
    long switches = 0;
};

inline Usage ProcessUsage() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    Usage r;
    r.cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
            double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    r.switches = u.ru_nvcsw + u.ru_nivcsw;
    return r;
}

inline bool ReadAll(int fd, void* p, std::size_t n) {
    auto* b = static_cast<char*>(p);
    while (n) {
        const ssize_t r = ::read(fd, b, n);
        if (r <= 0) return false;
        b += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Recorders of the given families, 16 channels each, live video from clips made beforehand (cached after
// the first run), in a child process. The child can measure its own processor share between
// MarkStart and Share.
class RecorderChild {
public:
    ~RecorderChild() { End(); }

    bool Start(const std::vector<int>& families, bool audio) {
        int toParent[2], toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) return false;
        std::fflush(stdout);
        m_pid = ::fork();
        if (m_pid < 0) return false;
        if (m_pid == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            Run(families, audio, toParent[1], toChild[0]);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        m_from = toParent[0];
        m_to = toChild[1];
        for (std::size_t i = 0; i < families.size(); ++i) {
            int port = 0;
            if (!ReadAll(m_from, &port, sizeof port)) return false;
            ports.push_back(port);
        }
        return true;
    }
    bool MarkStart() { return Say(1); }
    // The child's processor share (processor seconds a wall second) since MarkStart.
    bool Share(double* share) { return Say(2) && ReadAll(m_from, share, sizeof *share); }
    void End() {
        if (m_to >= 0) ::close(m_to);
        if (m_from >= 0) ::close(m_from);
        m_to = m_from = -1;
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    std::vector<int> ports;

private:
    bool Say(char c) { return ::write(m_to, &c, 1) == 1; }

    static double CpuSeconds() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }
    static double WallSeconds() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    [[noreturn]] static void Run(const std::vector<int>& families, bool audio, int out, int in) {
        std::vector<std::unique_ptr<CSimRecorder>> recs;
        for (int family : families) {
            SimConfig sc;
            sc.family = family;
            sc.channels = 16;
            auto r = std::make_unique<CSimRecorder>(sc);
            SimLiveConfig lc;
            lc.recordLimit = 0;
            if (!audio) lc.audioMask = 0;
            r->Live().SetConfig(lc);
            std::string error;
            if (!r->Live().PrepareClips(0xFFFF, &error)) {
                std::fprintf(stderr, "clips of family %d: %s\n", family, error.c_str());
                std::_Exit(1);
            }
            int port = r->Listen(0);
            if (::write(out, &port, sizeof port) != sizeof port) std::_Exit(1);
            recs.push_back(std::move(r));
        }
        double cpu0 = 0, wall0 = 0;
        char c;
        while (ReadAll(in, &c, 1)) {  // until the parent closes
            if (c == 1) {
                cpu0 = CpuSeconds();
                wall0 = WallSeconds();
            } else if (c == 2) {
                const double share = (CpuSeconds() - cpu0) / (WallSeconds() - wall0);
                if (::write(out, &share, sizeof share) != sizeof share) std::_Exit(1);
            }
        }
        recs.clear();
        std::_Exit(0);
    }

    pid_t m_pid = -1;
    int m_from = -1, m_to = -1;
};

}  // namespace bench
