// A simulated recorder's backup: the newer download (TRANS_DATA_REQ) and the older transfer
// (TRANS_ON_REQ_OLD). Both send the store's recordings in the asked range and channels as they would
// play: the channels' clip frames second by second, each behind its family's 192-byte block header
// (time, length, a segment number that changes at each gap, the recording kind from the store's
// events, the integrity mark, camera name, stream header), the channels' tones in the family's audio
// blocks, S7000/VX3020 event blocks and N2150 range records; the older generation sends its channel
// information and PES frames behind the 8-byte prefix. A restart after every so many bytes, a failure
// on demand and the client's stop; what was sent is kept so tests compare what reached the files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/DvrSim.h"
#include "sim/SimLive.h"
#include "sim/SimStore.h"

struct SimBackupConfig {
    int units = 24;       // at most so many units of one download (-1: the whole range)
    int fragment = 4096;  // payload bytes per fragment
    int partBytes = 0;    // a TRANS_ON_RESTART after every so many bytes (0: none)
    int failAfter = -1;   // TRANS_ON_FAIL with failCode after so many units (-1: none)
    std::uint32_t failCode = 86;
    int pauseMs = 0;                       // real-time pause between units
    SimChannelFormat format{352, 240, 5};  // every channel's recording
    std::uint16_t audioMask = 0xFFFF;      // channels whose tone was recorded
    std::size_t keepUnits = 20000;         // units kept for Sent(); later ones are only counted
};

enum class SimBackupUnitKind { Video, Audio, Events, Ranges, ChannelInfo };

// One unit as sent (whole, as gathered from its fragments).
struct SimBackupUnit {
    SimBackupUnitKind kind = SimBackupUnitKind::Video;
    int channel = 0;  // video: its channel; audio: the lowest of its block's channels
    std::uint32_t time = 0, milliseconds = 0;
    std::uint32_t segment = 0;  // newer video: the segment number in its header
    std::uint16_t audioMask = 0;
    bool key = false;
    std::vector<std::uint8_t> bytes;
};

// What a download asks for: channels and [start, end) (end 0: up to the recorder's clock).
struct SimBackupRequest {
    std::uint32_t mask = 0xFFFF, start = 0, end = 0;
};

class CSimBackup {
public:
    CSimBackup(CDvrSim& sim, CSimStore& store);
    ~CSimBackup();
    void SetConfig(const SimBackupConfig& c);
    // The units sent so far, in order (their bytes; Sent() with what they are).
    std::vector<std::vector<std::uint8_t>> SentUnits() const;
    std::vector<SimBackupUnit> Sent() const;
    std::uint64_t SentCount() const { return m_sentCount.load(); }
    // Whether a session still streams.
    bool Running() const { return m_running.load(); }

    // Every unit a download of `r` sends, in order, handed to `out` until it returns false. Clips are
    // made on the way (the first time for a format, a few tenths of a second each).
    void Walk(const SimBackupRequest& r, const SimBackupConfig& c,
              const std::function<bool(SimBackupUnit&&)>& out) const;
    // What a download of `r` sends under the current configuration, in KB rounded up: the size
    // answer's value. A range too long to walk in a second and a half is counted on at the rate of
    // what was walked.
    std::uint32_t DownloadKB(const SimBackupRequest& r) const;
    // The sum a recorder writes as a frame's integrity mark: the lead byte of each unit of the data
    // (a unit is (lead & 7) x 2 + 2 bytes), added in 16 bits.
    static std::uint16_t MarkSum(const std::uint8_t* data, std::size_t size);

private:
    void Start(int conn, SimBackupRequest r);
    void Run(int conn, SimBackupRequest r, SimBackupConfig c);
    void SendUnit(int conn, int code, const std::vector<std::uint8_t>& unit, int fragment, int channel);
    void StopSession();
    void WalkNewer(const SimBackupRequest& r, const SimBackupConfig& c,
                   const std::function<bool(SimBackupUnit&&)>& out) const;
    void WalkOlder(const SimBackupRequest& r, const SimBackupConfig& c,
                   const std::function<bool(SimBackupUnit&&)>& out) const;

    CDvrSim& m_sim;
    CSimStore& m_store;
    mutable std::mutex m_m;
    SimBackupConfig m_config;
    std::vector<SimBackupUnit> m_sent;
    std::atomic<std::uint64_t> m_sentCount{0};
    std::atomic<bool> m_stop{false}, m_running{false};
    std::thread m_thread;
};
