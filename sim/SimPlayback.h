// A simulated recorder's side of remote play control.
//
// Newer generation: PLAY_ON_REQ / PLAY_ON_REQ_EX for a time where the asked channels hold recordings
// is accepted (PLAY_ON_ACK, PLAY_CHANNEL_INFO with the channels that play) and the play stream of
// CSimLive starts there; PLAY_VIEW_CH changes its channels (the other controls and the grants are
// CSimLive's); at the end of the recorded span the stream ends with PLAY_DATA_FINISH and PLAY_ON_DONE.
// RPLAY_STOP ends it with PLAY_OFF_ACK. While it plays, PLAY_ABSTIME_CHANGE says once a second where
// it stands (seconds, then milliseconds, network order). PLAY_DIRECTION_FORWARD / _BACKWARD is the
// event jump: a paused play moves to the start of the next / previous event of byte 12's kind after /
// before the time in bytes 8-11 on its channels, sends one unit a channel there, says so with
// PLAY_ABSTIME_CHANGE and stays paused; without such an event nothing moves.
//
// Older generation: PLAY_ON_REQ_OLD is answered with PLAY_CHANNEL_INFO, then frames of every playing
// channel go out as PLAY_ON_ACK fragments while the client's PLAY_SPEED grants leave credit: an 8-byte
// prefix with the recording time, then the picture of the channel's clip (the older live stream's,
// at its live size and rate) in its PES packet, time stamped for the play; the speed code rides in the
// header. Pause, steps, forward and backward play move it. Backward play and backward steps send key
// pictures only, one for each second back: a predicted picture decodes only after the one before it.
//
// Requests are refused on demand (PLAY_ON_NACK), a play fails on demand (PLAY_ON_FAIL), a time
// without recordings is refused with 83.
#pragma once

#include <atomic>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "sim/DvrSim.h"

class CSimRecorder;

struct SimPlaybackConfig {
    int refuse = 0;            // non-zero: play requests refused with PLAY_ON_NACK and this code
    int failAfterFrames = -1;  // newer: PLAY_ON_FAIL after so many video units (-1: never)
    std::uint32_t failCode = 86;
    int offRefuse = 0;               // non-zero: RPLAY_STOP refused with PLAY_OFF_NACK and this code
    int olderFragment = 16384;       // payload bytes per PLAY_ON_ACK fragment
    std::uint32_t olderPtsBase = 0;  // 90 kHz time stamp of the first older frame (wraps at 2^32)
};

// Speed codes of the older frames: normal, double, and backward play.
constexpr int kSimOlderSpeed1 = 11, kSimOlderSpeed2 = 12, kSimOlderBackward = 10;

// One older frame as sent: its channel, recording time, time stamp, speed code, picture (its number
// since 1970 at the channel's rate) and its bytes.
struct SimOlderPlayFrame {
    int channel = 0;
    std::uint32_t time = 0, pts = 0;
    int speedCode = 0;
    bool key = false;
    std::uint64_t picture = 0;
    std::int64_t sentAtMs = 0;        // drivable clock
    std::vector<std::uint8_t> bytes;  // prefix and data, as the client assembles them
};

// What a connection's play stands at.
struct SimPlaySession {
    bool active = false, older = false, paused = false, backward = false, finished = false;
    std::uint16_t channels = 0;
    std::uint32_t start = 0, end = 0;  // the recorded span played
    int level = 1;
    std::int64_t credit = 0;
    std::uint64_t framesSent = 0, grants = 0, pauses = 0, steps = 0;
    // Newer: the PLAY_ABSTIME_CHANGE payloads sent and the last one; the event jumps asked, the ones
    // that moved, and the last one's payload.
    std::uint64_t absTimesSent = 0, jumpsAsked = 0, jumps = 0;
    std::array<std::uint8_t, 8> lastAbsTime{};
    std::array<std::uint8_t, 16> lastJump{};
};

class CSimPlayback {
public:
    explicit CSimPlayback(CSimRecorder& rec);
    ~CSimPlayback();
    CSimPlayback(const CSimPlayback&) = delete;
    CSimPlayback& operator=(const CSimPlayback&) = delete;

    void SetConfig(const SimPlaybackConfig& c);
    SimPlaybackConfig Config() const;
    SimPlaySession Session(int conn) const;
    // The older frames sent to an open connection: the last 4096, or fewer within 16 MB.
    std::vector<SimOlderPlayFrame> OlderSent(int conn) const;
    std::uint64_t Requests() const { return m_requests.load(); }
    std::uint64_t Stops() const { return m_stops.load(); }

    // An older frame: recording time, unit mark 0, spare 0, then the PES packet of the coded picture
    // `es` with `pts` (also its bytes 14-18) and its picture type.
    static std::vector<std::uint8_t> MakeOlderFrame(std::uint32_t time, std::uint32_t pts,
                                                    std::span<const std::uint8_t> es, bool key);

private:
    struct Play;
    void OnRequest(const SimMessage& m);
    void OnStop(const SimMessage& m);
    void OnOlderControl(const SimMessage& m);
    void OnDirection(const SimMessage& m);
    void OnViewChannels(const SimMessage& m);
    void Thread_Run();
    void AttachOlderClips();
    void PumpOlder(int conn, Play& p, std::int64_t now);
    void SendOlderFrames(int conn, Play& p, bool backward);
    void SendResult(int conn, int code, std::uint32_t result);
    void SendAbsTime(int conn, Play& p, std::int64_t recordingMs);

    CSimRecorder& m_rec;
    CDvrSim& m_sim;
    const int m_generation;
    mutable std::mutex m_m;
    SimPlaybackConfig m_config;
    std::map<int, Play> m_plays;  // conn ->
    struct OlderSentFrames {
        std::deque<SimOlderPlayFrame> frames;
        std::size_t bytes = 0;
    };
    std::map<int, OlderSentFrames> m_olderSent;
    std::atomic<std::uint64_t> m_requests{0}, m_stops{0};
    std::atomic<bool> m_stop{false};
    std::condition_variable m_playAdded;  // wakes the pacing thread when nothing played
    std::thread m_thread;
};
