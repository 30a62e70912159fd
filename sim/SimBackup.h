// A simulated recorder's backup: the newer download (TRANS_DATA_REQ: units by family, a restart at
// every part, done, a failure on demand, the client's stop) and the older transfer (TRANS_ON_REQ_OLD:
// channel info, frames, TRANS_OFF_ACK on the stop). Units are made from the store's spans without
// encoding; what was sent is kept so tests can compare what reached the writer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/DvrSim.h"
#include "sim/SimStore.h"

struct SimBackupConfig {
    int units = 24;        // units of one download
    int unitBytes = 9000;  // bytes of a video unit (audio units are smaller)
    int fragment = 4096;   // payload bytes per fragment
    int partBytes = 0;     // a TRANS_ON_RESTART after every so many bytes (0: none)
    int failAfter = -1;    // TRANS_ON_FAIL with failCode after so many units (-1: none)
    std::uint32_t failCode = 86;
    int pauseMs = 0;  // real-time pause between units
};

class CSimBackup {
public:
    CSimBackup(CDvrSim& sim, CSimStore& store);
    ~CSimBackup();
    void SetConfig(const SimBackupConfig& c);
    // The units sent so far (whole frames, as gathered from their fragments), in order.
    std::vector<std::vector<std::uint8_t>> SentUnits() const;
    // The unit `index` of a download of `family` as this recorder makes it.
    static std::vector<std::uint8_t> MakeUnit(int family, int generation, int index, int unitBytes,
                                              std::uint32_t time);
    // Whether a session still streams.
    bool Running() const { return m_running.load(); }

private:
    void Start(int conn, std::uint32_t start);
    void Run(int conn, std::uint32_t start, SimBackupConfig c);
    void SendUnit(int conn, int code, const std::vector<std::uint8_t>& unit, int fragment, int channel);
    void StopSession();

    CDvrSim& m_sim;
    CSimStore& m_store;
    mutable std::mutex m_m;
    SimBackupConfig m_config;
    std::vector<std::vector<std::uint8_t>> m_sent;
    std::atomic<bool> m_stop{false}, m_running{false};
    std::thread m_thread;
};
