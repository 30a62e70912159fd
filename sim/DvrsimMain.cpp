// dvrsim: a simulated recorder on 127.0.0.1 for the programs and their tests.
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ctime>

#include "sim/SimOptions.h"
#include "sim/SimRecorder.h"

int main(int argc, char** argv) {
    SimOptions opts;
    std::string error;
    if (!ParseSimOptions(argc, argv, &opts, &error, std::getenv("DVRSIM_PASSWORD"))) {
        if (!error.empty()) std::fprintf(stderr, "dvrsim: %s\n", error.c_str());
        std::fprintf(stderr, "%s", SimUsage());
        return error.empty() ? 0 : 2;
    }

    // Signals are taken by sigwait below, never by the loop thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    CSimRecorder rec(opts.config, opts.login);
    rec.Setup().SetConfig(opts.setup);
    SimStoreConfig store;
    store.family = opts.config.family;
    store.channels = opts.config.channels;
    store.days = opts.days;
    store.extraLogEntries = opts.logEntries;
    store.extendedLog = opts.extendedLog;
    store.seed = opts.seed;
    store.now = static_cast<std::uint32_t>(opts.now >= 0 ? opts.now : std::time(nullptr));
    if (opts.printStore) {
        std::fputs(CSimStore(store).Text(store.now).c_str(), stdout);
        return 0;
    }
    rec.SetStore(store);
    rec.Search().SetNow(store.now);
    SimSearchConfig search;
    search.fragment = opts.fragment;
    search.extendedLog = opts.extendedLog;
    search.statusShort = opts.statusShort;
    rec.Search().SetConfig(search);
    for (const auto& [code, result] : opts.refusals) rec.Search().SetRefusal(code, result);
    // No one can ask a separate process what it sent: keeping it would only grow.
    opts.live.recordLimit = 0;
    rec.Live().SetConfig(opts.live);
    rec.Talk().Configure(opts.talk);
    rec.Playback().SetConfig(opts.playback);
    // A download sends the whole range asked, at the channels' own format; kept units would only grow.
    SimBackupConfig backup;
    backup.units = -1;
    backup.keepUnits = 0;
    backup.format = opts.live.format[0];
    rec.Backup().SetConfig(backup);
    SimDeviceConfig device;
    device.rebootDownMs = opts.rebootSec * 1000;
    device.dbInitNack = opts.dbInitNack;
    // The recorder's wall clock runs on from --clock, or from the PC's local time.
    if (opts.clock >= 0) {
        device.dvrTime = static_cast<std::uint32_t>(opts.clock);
    } else {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        device.dvrTime = static_cast<std::uint32_t>(now + tm.tm_gmtoff);
    }
    device.clockRuns = true;
    rec.SetDevice(device);
    if (!opts.firmware.empty()) rec.Firmware().SetInventory(opts.firmware);
    rec.Firmware().SetFaults(opts.fwFaults);
    for (const std::string& f : opts.faults) {
        if (!rec.Live().ParseFaultOption(f, &error)) {
            std::fprintf(stderr, "dvrsim: %s\n", error.c_str());
            return 2;
        }
    }
    const int port = rec.Listen(opts.port);
    if (port < 0) {
        std::fprintf(stderr, "dvrsim: cannot listen on 127.0.0.1:%d: %s\n", opts.port, std::strerror(errno));
        return 1;
    }
    std::printf("port %d\n", port);
    std::fflush(stdout);

    if (opts.pushEverySec <= 0) {
        int sig = 0;
        sigwait(&stopSignals, &sig);
    } else {
        // Between stop signals, the recording state flips on schedule (under 6 means recording).
        const timespec every{opts.pushEverySec, 0};
        bool recording = true;
        while (sigtimedwait(&stopSignals, nullptr, &every) < 0) {
            if (errno != EAGAIN && errno != EINTR) break;
            if (errno == EINTR) continue;
            recording = !recording;
            rec.PushRecStatus(recording ? 0u : 6u);
        }
    }
    rec.Stop();
    return 0;
}
