// Sending one firmware image: the FW_UPDATE_REQ and FW_DATA headers, the progress of a transfer, and
// the worker thread that reads the file in 8,000-byte pieces and sends each as one packet through a
// sender the dialog gives it (the slot's connection). The worker reports by posts only.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/base/Types.h"
#include "records/ProtocolHeader.h"

inline constexpr std::size_t kFwPacketBytes = 8000;

// FW_UPDATE_REQ with `payloadSize` descriptor bytes (0 for the older generation).
ProtocolHeader MakeFwUpdateRequest(int payloadSize);
// FW_DATA of n bytes; sequence (0-5000) in word 0's bits 16-31 when not negative.
ProtocolHeader MakeFwDataHeader(std::size_t n, bool last, int sequence);
// The next sequence number: 0, 1, ..., 5000, 0, ...
constexpr int NextFwSequence(int s) {
    return s >= 5000 ? 0 : s + 1;
}
// sent x 100 / size, truncated; 0 for an empty size. 64 bits throughout.
int FwProgressPercent(std::uint64_t sent, std::uint64_t size);

// Sends one packet (header in host order); false when it did not go out or the connection has gone.
using FwPacketSender = std::function<bool(ProtocolHeader& h, const void* payload, int length)>;
// Whether a packet sent now would wait for the recorder to read (it cannot go whole at once).
using FwRoomCheck = std::function<bool()>;
// Posts a message to the dialog (any thread).
using FwPoster = std::function<void(UINT msg, WPARAM w, LPARAM l)>;

// The worker's posts: progress after each packet, then one end. wParam holds the job's run number
// above its low 8 bits (percent, or the FwUploadEnd), lParam the bytes sent.
inline constexpr UINT WM_FW_WORKER_PROGRESS = 0x0400 + 0x2A0;
inline constexpr UINT WM_FW_WORKER_END = 0x0400 + 0x2A1;
constexpr int FwPostRun(WPARAM w) {
    return static_cast<int>(w >> 8);
}
constexpr int FwPostValue(WPARAM w) {
    return static_cast<int>(w & 0xFF);
}

enum class FwUploadEnd : int {
    Sent = 0,    // the last packet went out
    Stopped,     // the stop flag ended it between packets
    OpenFailed,  // the file did not open, or is shorter than the bytes to send
    ReadFailed,  // a piece could not be read
    SendFailed   // a packet did not go out, or the connection has gone
};

struct FwUploadJob {
    std::filesystem::path path;
    std::uint64_t size = 0;  // the bytes to send from the start of the file
    bool numbered = false;   // N2150: each packet's sequence number
    int run = 0;             // told back in every post, so a stale post is known
};

class CFwUploadWorker {
public:
    CFwUploadWorker() = default;
    ~CFwUploadWorker() { Stop(); }
    CFwUploadWorker(const CFwUploadWorker&) = delete;
    CFwUploadWorker& operator=(const CFwUploadWorker&) = delete;

    // False when one still runs. The previous run's thread is joined first. With `wouldWait`, each
    // packet waits for room before its first byte, where a stop still ends the run at once; a send can
    // then hold the sender's locks only while the recorder reads.
    bool Start(const FwUploadJob& job, FwPacketSender send, FwPoster post, FwRoomCheck wouldWait = nullptr);
    // Asks the run to end before its next packet and returns at once; the end is posted as always.
    // The packet being sent goes out whole: a stream cut mid-packet would be corrupt.
    void AskStop() { m_bStop = true; }
    // AskStop, then waits for the run (the owner's last resort in its destructor: it can wait as long
    // as a stalled send).
    void Stop();
    // Waits for a run that ends of itself.
    void Join();
    bool Running() const { return m_bRunning.load(); }
    bool StopAsked() const { return m_bStop.load(); }
    // Inside a packet's send: a stop waits for it to go out whole.
    bool Sending() const { return m_bSending.load(); }
    // The bytes the last run has sent so far; its progress posts may still be queued.
    std::uint64_t SentBytes() const { return m_nSent.load(); }

private:
    void Run(FwUploadJob job, FwPacketSender send, FwPoster post, FwRoomCheck wouldWait);
    // Waits while `wouldWait` holds: Sent once there is room, Stopped on a stop, SendFailed once the
    // recorder has taken nothing for the send stall limit.
    FwUploadEnd WaitForRoom(const FwRoomCheck& wouldWait);

    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bSending{false};
    std::atomic<std::uint64_t> m_nSent{0};
};
