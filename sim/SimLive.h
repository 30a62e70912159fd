// A simulated recorder's live and remote-play streams on top of CSimRecorder.
//
// LIVE_REQ (either generation) is answered with LIVE_CHANNEL_INFO, then every requested channel with
// video streams its clip (sim/clips) in the family's units, cut into fragments, paced by the drivable
// clock; audio goes where the family puts it, each channel its own tone. LIVE_STOP is answered with
// LIVE_STOP_ACK and ends the stream. Remote play is started by the owner (tests set the play state):
// PLAY_DATA is sent while the client's PLAY_SPEED grants leave credit, and the controls it receives are
// counted. Faults are injected per channel. What was sent is recorded per connection and channel, so a
// test can compare it with what the program queued.
//
// One streaming thread per recorder serves all its connections; clips are coded once and shared.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/sys/Event.h"
#include "sim/SimLiveUnits.h"

class CClipCache;
class CDvrSim;
class CSimRecorder;
struct SimMessage;

struct SimChannelFormat {
    int width = 704, height = 480, fps = 25;
};

struct SimLiveConfig {
    std::array<SimChannelFormat, 16> format{};  // per channel
    std::uint16_t covertMask = 0;               // reported covert in LIVE_CHANNEL_INFO
    std::uint16_t noVideoMask = 0;              // channels without video: not reported, not streamed
    std::uint16_t audioMask = 0xFFFF;           // channels whose tone is sent
    bool audioFlag = false;  // audio flag on every data header (else: the connection's audio state)
    bool func2Bit2 = false;  // P6000: whole pictures, not stacked fields
    std::size_t maxFragment = 16384;
    std::size_t recordLimit = 256;  // units kept per connection and channel; 0 records nothing
    int liveNack = 0;               // non-zero: LIVE_REQ refused with LIVE_NACK and this result
    int liveStopNack = 0;           // non-zero: LIVE_STOP refused with LIVE_STOP_NACK
};

enum class SimLiveFault {
    None,
    TruncatedUnit,   // the unit ends before its data does
    BadSize20,       // stream frame header size beyond the data (families 1, 4-8, 10)
    BadSizeWord,     // P7000 frame header size word beyond the frame
    BadP7000Length,  // P7000 length word N beyond the unit
    BadVideoSize,    // P6000 video size beyond the unit
    UnitPastBuffer,  // a unit larger than the program's 6,371,328-byte buffer
    LostFragment,    // a fragment from the middle of the unit not sent
    LostUnit,        // the unit not sent
    StallChannel,    // the channel sends nothing for `count` frame times
    Burst,           // `count` frames of the channel sent at once
    CorruptBytes,    // coded bytes changed, headers intact
    NoP6000Marker,   // P6000 frame header word 0 not 511
};
// "truncated", "size20", "size-word", "n", "video-size", "past-buffer", "lost-fragment", "lost-unit",
// "stall", "burst", "corrupt", "no-marker"; None for another text.
SimLiveFault ParseSimLiveFault(const std::string& text);
const char* SimLiveFaultName(SimLiveFault f);
constexpr int kSimUnitPastBufferBytes = 6371328 + 65536;

struct SimSentUnit {
    int conn = 0;
    int channel = 0;
    bool play = false;
    bool audio = false;
    std::uint64_t seq = 0;  // units of this connection and channel (and kind) since the request
    bool key = false;
    int width = 0, height = 0;
    std::uint32_t timeSeconds = 0, timeMilliseconds = 0;
    std::uint16_t audioMask = 0;  // audio units: the channels of their blocks
    int speedCode = 0;
    SimLiveFault fault = SimLiveFault::None;
    bool sent = true;  // false: lost on purpose
    std::vector<std::uint8_t> unit;
    SimUnitLayout layout;
    std::size_t fragments = 0;
    // The frame data the program queues (clipped to the unit).
    std::span<const std::uint8_t> Data() const {
        const std::size_t at = std::min(layout.dataAt, unit.size());
        return std::span<const std::uint8_t>(unit).subspan(at, std::min(layout.dataLength, unit.size() - at));
    }
};

struct SimPlayState {
    std::uint16_t channelMask = 0x000F;
    int speedLevel = 1;                          // sent as the family's speed code
    std::int64_t startMs = 1'600'000'000'000LL;  // recording time of the first frame
    bool backward = false;                       // recording times run back
    int initialCredit = 64;                      // frames the recorder sends before any grant
    bool fileStyle = false;                      // P6000: frames behind a file-style header
    bool decodeOnly = false;                     // families 5-7: the mark byte
    std::string cameraPrefix = "Cam";            // camera name: prefix and channel + 1
};

struct SimPlayStats {
    bool active = false;
    std::int64_t credit = 0;
    std::uint64_t grantMessages = 0, granted = 0, videoSent = 0, audioSent = 0;
    std::uint64_t pauses = 0, nextSteps = 0, prevSteps = 0, stalls = 0;  // stalls: waits for credit
    bool paused = false, waitingForCredit = false;
    std::uint32_t playChannelMask = 0, visibleChannelMask = 0;  // the last PLAY_CHANNEL_MASK
    std::uint64_t channelMaskMessages = 0;
    // The recording time of the last video unit sent, and the seeks to a requested time.
    std::int64_t recordingMs = 0;
    std::uint64_t seeks = 0;
};

class CSimLive {
public:
    CSimLive(CSimRecorder& rec, std::shared_ptr<CClipCache> cache = nullptr);
    ~CSimLive();
    CSimLive(const CSimLive&) = delete;
    CSimLive& operator=(const CSimLive&) = delete;

    void SetConfig(const SimLiveConfig& c);
    SimLiveConfig Config() const;
    // The process's clip cache (memory and the default cache folder), shared by every recorder.
    static std::shared_ptr<CClipCache> SharedCache();
    // Codes the clips of the given channels now (a later request finds them); false when one fails.
    bool PrepareClips(std::uint16_t channels, std::string* error = nullptr);

    // Connections streaming live, and their masks (0 when not live).
    std::vector<int> LiveConnections() const;
    std::uint16_t LiveMask(int conn) const;

    // ---- faults: the next `count` units (Stall, Burst: frame times / frames) of the channel's video on
    // every live connection; false for a fault the family's units cannot carry ----
    bool InjectFault(SimLiveFault f, int channel, int count = 1);
    // The same for the video of the channel's remote play; the faults that rewrite a live header field
    // do not apply there.
    bool InjectPlayFault(SimLiveFault f, int channel, int count = 1);
    bool ParseFaultOption(const std::string& spec, std::string* error);  // NAME[:CHANNEL[:COUNT]]

    // ---- remote play ----
    bool StartPlay(int conn, const SimPlayState& s);
    void StopPlay(int conn);
    // The level the play units' speed code gives, and the rate: faster levels send more frames.
    void SetPlaySpeed(int conn, int level);
    SimPlayStats PlayStats(int conn) const;
    // The play goes on from `ms` of recording time (a seek; the units' sequence numbers go on).
    void SeekPlay(int conn, std::int64_t ms);
    // A paused play moves to `ms` of recording time, sends one unit of every playing channel there and
    // stays paused; false (nothing moves) when it runs or there is none.
    bool JumpPausedPlay(int conn, std::int64_t ms);
    // The channels played from now on.
    void SetPlayChannels(int conn, std::uint16_t mask);

    // ---- what was sent ----
    std::vector<SimSentUnit> Sent(int conn, int channel, bool play = false) const;
    std::size_t SentCount(int conn, int channel, bool play = false, bool audio = false) const;
    void ClearSent();

    // Sends what is due at the clock's current time; the streaming thread calls it.
    void Pump();

private:
    struct Channel;
    struct Session;
    struct PendingFault {
        SimLiveFault fault;
        int count;
    };

    void OnLiveRequest(const SimMessage& m);
    void OnLiveStop(const SimMessage& m);
    void OnPlayControl(const SimMessage& m);
    void Thread_Stream();
    void EnsureThread();
    // A session of every channel at its configured size and rate, started now (under m_lock).
    std::unique_ptr<Session> NewSession(int conn);
    bool AttachClips(std::unique_lock<std::mutex>& lk);
    std::int64_t PumpAll(std::unique_lock<std::mutex>& lk);
    std::int64_t PumpSession(Session& s, std::int64_t now);
    void SendVideo(Session& s, Channel& ch, int c);
    void SendAudio(Session& s, std::int64_t now);
    void Transmit(Session& s, SimSentUnit&& u, int code, bool lostFragment, int word3);
    // Under m_lock: the level and rate of a play, and its recording time re-based at `ms`.
    void SetPlaySpeedLocked(Session& s, int level);
    void RebasePlayLocked(Session& s, std::int64_t ms);
    bool FaultApplies(SimLiveFault f) const;

    CSimRecorder& m_rec;
    CDvrSim& m_sim;
    const int m_family, m_generation, m_channels;
    std::shared_ptr<CClipCache> m_cache;

    mutable std::mutex m_lock;
    SimLiveConfig m_config;
    std::map<int, std::unique_ptr<Session>> m_sessions;  // conn ->
    std::array<std::deque<PendingFault>, 16> m_faults, m_playFaults;
    std::map<std::tuple<int, int, bool>, std::deque<SimSentUnit>> m_sent;
    std::set<std::string> m_noClip;  // clips that could not be made: not tried again

    CEvent m_wake;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
