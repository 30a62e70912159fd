// A simulated recorder's answers about its recordings: months, days, events (whole and by page),
// intervals and event times, the older interval lists, backup sizes, the log and the status; and its
// recording switched on and off. Answers go out in fragments of a chosen size; any request can be
// refused with a chosen code.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "sim/DvrSim.h"
#include "sim/SimStore.h"

struct SimSearchConfig {
    int fragment = 1000;       // payload bytes per answer fragment
    int eventsPerPage = 20;    // paged event answers
    bool extendedLog = false;  // family 6: LOG_DETAIL_INFO answers in the 608-byte form
    bool statusShort = false;  // STATUS_INFO answers of 16 bytes (no disk details)
    long long sizeKB = -1;     // >= 0: every backup size query is answered with this size, 0 included
};

class CSimSearch {
public:
    // `push` sends a header-only message to every logged-in connection (the recording pushes).
    CSimSearch(CDvrSim& sim, CSimStore& store, std::function<void(int code)> push);
    void SetConfig(const SimSearchConfig& c);
    SimSearchConfig Config() const;
    // Every request of `requestCode` is refused with `code` (0 lifts it).
    void SetRefusal(int requestCode, int code);
    // The recorder's clock (recording extends spans up to it).
    void SetNow(std::uint32_t now) { m_now = now; }
    std::uint32_t Now() const { return m_now; }
    // The header's sub-type an older recorder stamps: 1 for 16 channels, 3 for 8, 0 for 4.
    static int OlderSubType(int channels);
    // Sends `payload` as `code` in fragments of the configured size, the last one marked.
    void SendAnswer(int conn, int code, const std::vector<std::uint8_t>& payload);
    void SendRefusal(int conn, int code, std::uint32_t result, const std::vector<std::uint32_t>& more = {});
    // The size a download of (mask, start, end) sends, in KB; the size answer gives it. Without one the
    // store's estimate by seconds.
    using DownloadSize =
        std::function<std::uint32_t(std::uint32_t mask, std::uint32_t start, std::uint32_t end)>;
    void SetDownloadSize(DownloadSize size);

private:
    void Install();
    int RefusalFor(int requestCode) const;
    ProtocolHeader Header(int code, int size) const;
    void OnRecord(const SimMessage& m, bool on);

    CDvrSim& m_sim;
    CSimStore& m_store;
    std::function<void(int)> m_push;
    mutable std::mutex m_m;
    SimSearchConfig m_config;
    std::map<int, int> m_refusals;
    DownloadSize m_downloadSize;  // under m_m
    std::atomic<std::uint32_t> m_now;
};
