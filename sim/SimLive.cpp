/*
 * Streams simulated live and play video and audio to the connections of a recorder. Requests and
 * control messages change sessions under m_lock, at most one live (key conn x 2) and one play (key
 * conn x 2 + 1) per connection. A streaming thread takes the same lock each round, gives channels
 * their coded clips, and builds the units whose time has come. A unit passes through a queued
 * fault, if any, is cut into fragments with headers and gathered in the session's buffer, which
 * goes out in one write. A bounded record of the units is kept under the lock for callers to
 * query, and outlives the sessions.
 */
#include "sim/SimLive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/Live.h"
#include "records/Search.h"
#include "records/Status.h"
#include "sim/SimRecorder.h"
#include "sim/clips/ClipCache.h"

namespace {

// Read in both directions, text to fault and fault to text. None has no entry, so an unknown text
// parses to None and None prints as "none".
struct FaultName {
    SimLiveFault fault;
    const char* name;
};
constexpr FaultName kFaultNames[] = {
    {SimLiveFault::TruncatedUnit, "truncated"},    {SimLiveFault::BadSize20, "size20"},
    {SimLiveFault::BadSizeWord, "size-word"},      {SimLiveFault::BadP7000Length, "n"},
    {SimLiveFault::BadVideoSize, "video-size"},    {SimLiveFault::UnitPastBuffer, "past-buffer"},
    {SimLiveFault::LostFragment, "lost-fragment"}, {SimLiveFault::LostUnit, "lost-unit"},
    {SimLiveFault::StallChannel, "stall"},         {SimLiveFault::Burst, "burst"},
    {SimLiveFault::CorruptBytes, "corrupt"},       {SimLiveFault::NoP6000Marker, "no-marker"},
};

// Frames per frame time at a play speed level: 1, 2, 4, 16, 64, 256 forward and back; paused or -1 at
// the normal rate. At most 16, so a fast play does not flood a loopback link.
int PlayRateOf(int level) {
    // Indexed by the level without its sign: -3 gives 4 frames per frame time, while 4, 5 and 6
    // all give 16. A level beyond 6 never reaches the table and plays at 1.
    static constexpr int kRates[] = {1, 1, 2, 4, 16, 16, 16};
    const int a = level < 0 ? -level : level;
    return a <= 6 ? kRates[a] : 1;
}

// The two families whose audio blocks travel inside the video unit. The answer decides which
// faults apply, and keeps SendAudio from sending the same channels' sound again in units of its
// own.
bool IsP6000Layout(int family) {
    return family == MF_P6000 || family == MF_S5030;
}

// The streaming thread wakes at most this often: what falls due in between (audio units, frames of
// other rates) goes out together, since every wake-up costs more than the sending it does.
constexpr std::int64_t kMinPumpMs = 40;

// Frames further behind than this are not caught up: a clock jump or a long stall restarts the pace.
constexpr std::int64_t kMaxCatchUpMs = 2000;

// High byte first: 0x00018704 is stored as 00 01 87 04. A position without room for all four bytes
// leaves the unit untouched.
void PutBE32(std::vector<std::uint8_t>& u, std::size_t at, std::uint32_t v) {
    if (at + 4 > u.size()) return;
    u[at] = static_cast<std::uint8_t>(v >> 24);
    u[at + 1] = static_cast<std::uint8_t>(v >> 16);
    u[at + 2] = static_cast<std::uint8_t>(v >> 8);
    u[at + 3] = static_cast<std::uint8_t>(v);
}

}  // namespace

SimLiveFault ParseSimLiveFault(const std::string& text) {
    for (const FaultName& f : kFaultNames)
        if (text == f.name) return f.fault;
    return SimLiveFault::None;
}

const char* SimLiveFaultName(SimLiveFault f) {
    for (const FaultName& n : kFaultNames)
        if (n.fault == f) return n.name;
    return "none";
}

// clip, stream and tone stay null until AttachClips fills them, and a channel without a stream is
// passed over. frames counts the frame times since startMs and restarts with it; videoSeq counts
// the units built and runs on through speed changes and seeks.
struct CSimLive::Channel {
    ClipParams params;
    std::shared_ptr<const CClip> clip;
    std::unique_ptr<CClipStream> stream;
    std::unique_ptr<CAudioTone> tone;
    std::int64_t startMs = 0;  // frame n is due at startMs + n x 1000 / fps
    std::uint64_t frames = 0;
    int stallFrames = 0;
    std::int64_t audioDueMs = 0;  // P6000: the next block rides on the first frame from then
    std::uint64_t videoSeq = 0, audioSeq = 0;
    int rate = 1;                   // play: frames sent per frame time at the play speed
    std::uint64_t playBaseSeq = 0;  // play: the unit whose recording time is the play's start
    // Worked out from startMs each time, so rounding does not add up: at 30 fps and rate 1, frames
    // 1, 2 and 3 are due after 33, 66 and 100 ms. Both fps and rate must be at least 1, since
    // their product is the divisor.
    std::int64_t DueMs(std::uint64_t n) const {
        return startMs + static_cast<std::int64_t>(n * 1000 / static_cast<std::uint64_t>(params.fps * rate));
    }
};

// In video, bit c stands for channel c. The audio pair paces units that carry only audio: unit n
// is due n block lengths after audioStartMs. Live sessions leave the play fields alone.
struct CSimLive::Session {
    int conn = 0;
    bool play = false;
    std::uint16_t video = 0;
    std::array<Channel, 16> ch;
    std::int64_t audioStartMs = 0;
    std::uint64_t audioUnits = 0;
    // play
    SimPlayState ps;
    SimPlayStats stats;
    int steps = 0;                  // > 0 forward steps asked, < 0 backward
    std::vector<std::uint8_t> out;  // what one pump sends, in one write
};

// Channels are held to 1 to 16 because the masks have 16 bits and the per-channel arrays 16
// places. Without a cache of its own the object uses the one shared by the process.
CSimLive::CSimLive(CSimRecorder& rec, std::shared_ptr<CClipCache> cache)
    : m_rec(rec),
      m_sim(rec.Sim()),
      m_family(rec.Sim().Config().family),
      m_generation(rec.Sim().Config().generation),
      m_channels(std::clamp(rec.Sim().Config().channels, 1, 16)),
      m_cache(cache ? std::move(cache) : SharedCache()) {
    // Generation 0 asks for live with a command of its own. The play handlers are set for it as
    // well, but StartPlay refuses that generation, so OnPlayControl finds no session and returns.
    if (m_generation == 0)
        m_sim.SetHandler(cmd::LIVE_REQ_OLD, [this](CDvrSim&, const SimMessage& m) { OnLiveRequest(m); });
    else
        m_sim.SetHandler(cmd::LIVE_REQ, [this](CDvrSim&, const SimMessage& m) { OnLiveRequest(m); });
    m_sim.SetHandler(cmd::LIVE_STOP, [this](CDvrSim&, const SimMessage& m) { OnLiveStop(m); });
    for (int code : {cmd::PLAY_SPEED, cmd::PLAY_PAUSE, cmd::PLAY_NEXT_STEP, cmd::PLAY_PREV_STEP,
                     cmd::PLAY_CHANNEL_MASK, cmd::PLAY_FORWARD, cmd::PLAY_BACKWARD})
        m_sim.SetHandler(code, [this](CDvrSim&, const SimMessage& m) { OnPlayControl(m); });
}

// The handlers hold this object's address, so they are taken back before anything else. m_stop is
// set before the event, so the thread sees it on waking; the join then keeps the members alive
// until its last round is over. The old live command is left alone unless this object set it.
CSimLive::~CSimLive() {
    for (int code : {cmd::LIVE_REQ_OLD, cmd::LIVE_REQ, cmd::LIVE_STOP, cmd::PLAY_SPEED, cmd::PLAY_PAUSE,
                     cmd::PLAY_NEXT_STEP, cmd::PLAY_PREV_STEP, cmd::PLAY_CHANNEL_MASK, cmd::PLAY_FORWARD,
                     cmd::PLAY_BACKWARD})
        if (code != cmd::LIVE_REQ_OLD || m_generation == 0) m_sim.SetHandler(code, nullptr);
    m_stop = true;
    m_wake.SetEvent();
    if (m_thread.joinable()) m_thread.join();
}

std::shared_ptr<CClipCache> CSimLive::SharedCache() {
    static std::mutex lock;
    static std::shared_ptr<CClipCache> cache;
    std::lock_guard<std::mutex> g(lock);
    if (!cache) cache = std::make_shared<CClipCache>();
    return cache;
}

void CSimLive::SetConfig(const SimLiveConfig& c) {
    std::lock_guard<std::mutex> g(m_lock);
    m_config = c;
}

SimLiveConfig CSimLive::Config() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_config;
}

// Gets the clips ahead of a request, so that the first picture need not wait for the encoder. It
// works on a copy of the configuration and does not hold m_lock while coding. Stops at the first
// channel that fails; bits beyond the recorder's channels are ignored. Keep the fields filled here
// in step with those of NewSession.
bool CSimLive::PrepareClips(std::uint16_t channels, std::string* error) {
    const SimLiveConfig c = Config();
    for (int ch = 0; ch < m_channels; ++ch) {
        if (!(channels >> ch & 1)) continue;
        ClipParams p;
        p.generation = m_generation;
        p.family = m_family;
        p.channel = ch;
        p.width = c.format[ch].width;
        p.height = c.format[ch].height;
        p.fps = c.format[ch].fps;
        p.func2Bit2 = c.func2Bit2 || (m_rec.LoginFunc2() & 4) != 0;
        if (!m_cache->Get(p, error)) return false;
    }
    return true;
}

std::vector<int> CSimLive::LiveConnections() const {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<int> out;
    for (const auto& [conn, s] : m_sessions)
        if (!s->play) out.push_back(s->conn);
    return out;
}

// 0 means either that the connection has no live session or that none of the channels it asked for
// has a picture.
std::uint16_t CSimLive::LiveMask(int conn) const {
    std::lock_guard<std::mutex> g(m_lock);
    for (const auto& [key, s] : m_sessions)
        if (s->conn == conn && !s->play) return s->video;
    return 0;
}

// A fault that overwrites a header field is allowed only where the unit has that field: BadSize20,
// for instance, needs a newer generation and a family other than P7000, P6000 and S5030. The
// default branch takes the faults that work on any unit or on its sending.
bool CSimLive::FaultApplies(SimLiveFault f) const {
    const bool newer = m_generation != 0;
    switch (f) {
        case SimLiveFault::None:
            return false;
        case SimLiveFault::BadSize20:
            return newer && m_family != MF_P7000 && !IsP6000Layout(m_family);
        case SimLiveFault::BadSizeWord:
        case SimLiveFault::BadP7000Length:
            return newer && m_family == MF_P7000;
        case SimLiveFault::BadVideoSize:
        case SimLiveFault::NoP6000Marker:
            return newer && IsP6000Layout(m_family);
        default:
            return true;
    }
}

// Faults queue up per channel and are used in the order given. The count means units to spoil for
// most of them, frame times to skip for a stall, and units sent at one frame time for a burst;
// SendVideo tells them apart.
bool CSimLive::InjectFault(SimLiveFault f, int channel, int count) {
    if (!FaultApplies(f) || channel < 0 || channel >= 16 || count < 1) return false;
    std::lock_guard<std::mutex> g(m_lock);
    m_faults[channel].push_back({f, count});
    return true;
}

// Play has its own queue, so a fault meant for it is not used up by a live picture of the same
// channel. The four faults that overwrite a size field are refused here, and generation 0 is
// refused altogether as it has no play.
bool CSimLive::InjectPlayFault(SimLiveFault f, int channel, int count) {
    switch (f) {
        case SimLiveFault::BadSize20:
        case SimLiveFault::BadSizeWord:
        case SimLiveFault::BadP7000Length:
        case SimLiveFault::BadVideoSize:
            return false;
        default:
            break;
    }
    if (m_generation == 0 || !FaultApplies(f) || channel < 0 || channel >= 16 || count < 1) return false;
    std::lock_guard<std::mutex> g(m_lock);
    m_playFaults[channel].push_back({f, count});
    return true;
}

// The form is name, then optionally channel and count, with channels from 0: "stall:2:50" stalls
// channel 2 for 50 frames, and "burst" alone means channel 0, count 1. Text that is no number
// reads as 0, so "stall:2:" has count 0 and is refused by InjectFault. error must not be null,
// since a failure writes to it.
bool CSimLive::ParseFaultOption(const std::string& spec, std::string* error) {
    const std::size_t a = spec.find(':');
    const std::string name = spec.substr(0, a);
    int channel = 0, count = 1;
    if (a != std::string::npos) {
        const std::size_t b = spec.find(':', a + 1);
        channel =
            std::atoi(spec.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1).c_str());
        if (b != std::string::npos) count = std::atoi(spec.substr(b + 1).c_str());
    }
    const SimLiveFault f = ParseSimLiveFault(name);
    if (f == SimLiveFault::None) return *error = "unknown fault " + name, false;
    if (!InjectFault(f, channel, count)) return *error = "fault " + spec + " does not apply here", false;
    return true;
}

// Call with m_lock held, as both callers do: otherwise two requests could each find no thread and
// start one. Once started, the thread runs on without sessions until the destructor; the event
// only cuts its wait short.
void CSimLive::EnsureThread() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { Thread_Stream(); });
    m_wake.SetEvent();
}

void CSimLive::OnLiveRequest(const SimMessage& m) {
    const std::uint16_t asked = LiveRequestMask(m_generation == 0, m.header, m.payload);
    // One bit per channel the recorder has: 4 channels give 0x000F, 16 give 0xFFFF.
    const std::uint16_t present = static_cast<std::uint16_t>((1u << m_channels) - 1);
    std::lock_guard<std::mutex> g(m_lock);
    // A refusal returns before the session map is touched, so a live already running on the
    // connection goes on.
    if (m_config.liveNack) {
        ResultRecord r;
        r.Set(ResultRecord::result, static_cast<std::uint32_t>(m_config.liveNack));
        m_sim.Send(m.conn, ProtocolHeader::Make(cmd::LIVE_NACK, 4), r.Data(), r.Size());
        return;
    }
    // The answer names every channel with a picture, not only the asked ones: the screens page by it, so
    // an answer naming only the shown page would keep them from turning to the next.
    const std::uint16_t withVideo = present & static_cast<std::uint16_t>(~m_config.noVideoMask);
    const std::uint16_t video = asked & withVideo;
    const LiveChannelInfoRecord info = LiveChannelInfoRecord::Make(withVideo, m_config.covertMask & present);
    // Sent while m_lock is held. The pump needs that lock to send, so no picture of the new
    // session can be handed over before this answer. Storing the session then replaces the
    // connection's earlier live, which makes every new request start afresh.
    m_sim.Send(m.conn, ProtocolHeader::Make(cmd::LIVE_CHANNEL_INFO, 4), info.Data(), info.Size());

    auto s = NewSession(m.conn);
    s->video = video;
    m_sessions[m.conn * 2] = std::move(s);
    EnsureThread();
}

std::unique_ptr<CSimLive::Session> CSimLive::NewSession(int conn) {
    // The login answer's func2 bit 2 is what tells the program that P6000 pictures come whole.
    const bool whole = m_config.func2Bit2 || (m_rec.LoginFunc2() & 4) != 0;
    auto s = std::make_unique<Session>();
    s->conn = conn;
    const std::int64_t now = CClock::NowMs();
    s->audioStartMs = now;
    // All 16 channels get their parameters, not only those shown, because a play can switch on
    // further channels later and AttachClips then needs them.
    for (int c = 0; c < 16; ++c) {
        Channel& ch = s->ch[c];
        ch.params.generation = m_generation;
        ch.params.family = m_family;
        ch.params.channel = c;
        ch.params.width = m_config.format[c].width;
        ch.params.height = m_config.format[c].height;
        // The due times and the recording times divide by fps, so a configured 0 must not get
        // through.
        ch.params.fps = std::clamp(m_config.format[c].fps, 1, 30);
        ch.params.func2Bit2 = whole;
        ch.startMs = now;
        ch.audioDueMs = now;
    }
    return s;
}

// The stop is acknowledged even when nothing was live. A play on the same connection has another
// key and is not touched. After the erase the pump can build no more live units for the
// connection, as it needs the same lock.
void CSimLive::OnLiveStop(const SimMessage& m) {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_config.liveStopNack) {
        ResultRecord r;
        r.Set(ResultRecord::result, static_cast<std::uint32_t>(m_config.liveStopNack));
        m_sim.Send(m.conn, ProtocolHeader::Make(cmd::LIVE_STOP_NACK, 4), r.Data(), r.Size());
        return;
    }
    m_sessions.erase(m.conn * 2);
    m_sim.Send(m.conn, ProtocolHeader::Make(cmd::LIVE_STOP_ACK));
}

// Returns false for generation 0 and for a closed connection. A play already running there is
// replaced, along with its statistics. initialCredit is the number of video units it may send
// before the first grant arrives.
bool CSimLive::StartPlay(int conn, const SimPlayState& ps) {
    if (m_generation == 0 || !m_sim.IsOpen(conn)) return false;
    std::lock_guard<std::mutex> g(m_lock);
    auto s = NewSession(conn);
    s->play = true;
    s->ps = ps;
    s->video = ps.channelMask & static_cast<std::uint16_t>((1u << m_channels) - 1);
    s->stats.active = true;
    s->stats.credit = ps.initialCredit;
    m_sessions[conn * 2 + 1] = std::move(s);
    EnsureThread();
    return true;
}

void CSimLive::StopPlay(int conn) {
    std::lock_guard<std::mutex> g(m_lock);
    m_sessions.erase(conn * 2 + 1);
}

void CSimLive::SetPlaySpeed(int conn, int level) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_sessions.find(conn * 2 + 1);
    if (it == m_sessions.end()) return;
    SetPlaySpeedLocked(*it->second, level);
}

// Only the recording times jump: the stream goes on with its next frame and the sending pace is
// unchanged. Without a play on the connection nothing happens.
void CSimLive::SeekPlay(int conn, std::int64_t ms) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_sessions.find(conn * 2 + 1);
    if (it == m_sessions.end()) return;
    ++it->second->stats.seeks;
    RebasePlayLocked(*it->second, ms);
    m_wake.SetEvent();
}

bool CSimLive::JumpPausedPlay(int conn, std::int64_t ms) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_sessions.find(conn * 2 + 1);
    if (it == m_sessions.end() || !it->second->stats.paused) return false;
    Session& s = *it->second;
    ++s.stats.seeks;
    // A forward step's unit is the first after the re-base: it carries `ms` whichever way it ran.
    RebasePlayLocked(s, ms);
    // Set, not added: steps still waiting are dropped, so exactly one step follows the jump.
    s.steps = 1;
    m_wake.SetEvent();
    return true;
}

void CSimLive::SetPlayChannels(int conn, std::uint16_t mask) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_sessions.find(conn * 2 + 1);
    if (it == m_sessions.end()) return;
    // A channel switched on for the first time gets its clip in the next round. One switched off
    // keeps its clip and its count of frames; when it comes back more than kMaxCatchUpMs late,
    // PumpSession restarts its pace instead of sending all it missed.
    it->second->video = static_cast<std::uint16_t>(mask & ((1u << m_channels) - 1));
    m_wake.SetEvent();
}

// SendVideo adds to startMs, or takes from it, the time of the units since playBaseSeq. Moving
// both together makes the next unit of every channel carry exactly ms: at 25 fps forward the units
// read ms, ms + 40, ms + 80. videoSeq itself is not reset, so the numbers in the record stay
// unique.
void CSimLive::RebasePlayLocked(Session& s, std::int64_t ms) {
    s.ps.startMs = ms;
    for (Channel& ch : s.ch) ch.playBaseSeq = ch.videoSeq;
}

// Level 0 keeps the last direction. startMs and frames must restart with the rate, because DueMs
// applies the rate to all frames counted so far: 1000 frames at 25 fps and rate 4 took 10 s, but
// at rate 1 frame 1000 would be due after 40 s, and the channel would fall silent for 30 s.
void CSimLive::SetPlaySpeedLocked(Session& s, int level) {
    s.ps.speedLevel = level;
    if (level != 0) s.ps.backward = level < 0;
    // Faster play sends more recorded frames per second: the program paces them by its own clock.
    const int rate = PlayRateOf(level);
    const std::int64_t now = CClock::NowMs();
    for (Channel& ch : s.ch) {
        ch.rate = rate;
        ch.startMs = now;
        ch.frames = 0;
    }
    m_wake.SetEvent();
}

SimPlayStats CSimLive::PlayStats(int conn) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_sessions.find(conn * 2 + 1);
    return it == m_sessions.end() ? SimPlayStats{} : it->second->stats;
}

void CSimLive::OnPlayControl(const SimMessage& m) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_sessions.find(m.conn * 2 + 1);
    if (it == m_sessions.end()) return;
    Session& s = *it->second;
    switch (m.Command()) {
        case cmd::PLAY_SPEED: {
            // This message grants frames instead of setting a speed: its count is added to the
            // credit, and each video unit sent takes one away.
            PlayGrantRecord r;
            r.Load(m.payload.data(), m.payload.size());
            ++s.stats.grantMessages;
            s.stats.granted += r.Get(PlayGrantRecord::count);
            s.stats.credit += r.Get(PlayGrantRecord::count);
            break;
        }
        case cmd::PLAY_PAUSE:
            ++s.stats.pauses;
            s.stats.paused = true;
            break;
        case cmd::PLAY_NEXT_STEP:
            ++s.stats.nextSteps;
            ++s.steps;
            break;
        case cmd::PLAY_PREV_STEP:
            ++s.stats.prevSteps;
            --s.steps;
            break;
        case cmd::PLAY_CHANNEL_MASK: {
            PlayChannelMaskRecord r;
            r.Load(m.payload.data(), m.payload.size());
            ++s.stats.channelMaskMessages;
            s.stats.playChannelMask = r.Get(PlayChannelMaskRecord::play_mask);
            s.stats.visibleChannelMask = r.Get(PlayChannelMaskRecord::visible_mask);
            // From now on the channels asked for and shown are the ones played.
            // The one-mask form names the channels stepped on its own.
            if (m.payload.size() < PlayChannelMaskRecord::kSize)
                s.stats.visibleChannelMask = s.stats.playChannelMask;
            // A channel plays only if it is in both masks and exists: play mask 0x000F with
            // visible mask 0x0003 leaves channels 0 and 1.
            s.video = static_cast<std::uint16_t>(s.stats.playChannelMask & s.stats.visibleChannelMask &
                                                 ((1u << m_channels) - 1));
            break;
        }
        case cmd::PLAY_FORWARD:
        case cmd::PLAY_BACKWARD: {
            const bool back = m.Command() == cmd::PLAY_BACKWARD;
            // Must be read before paused is cleared below. A play at level 2 goes to 3 on another
            // forward and to -1 on a backward; the same forward after a pause finds running false
            // and gives level 1.
            const bool running = !s.stats.paused && s.ps.speedLevel != 0;
            s.stats.paused = false;
            if (m.payload.size() >= TimeRangePayload::kSize) {
                // A resume from the time the program shows: the play goes on from there at normal speed.
                TimeRangePayload t;
                t.Load(m.payload.data(), m.payload.size());
                ++s.stats.seeks;
                // Widened before the multiplication, since 1700000000 s become 1700000000000 ms,
                // more than 32 bits can hold.
                RebasePlayLocked(s, std::int64_t(t.Get(TimeRangePayload::start_time)) * 1000);
                SetPlaySpeedLocked(s, back ? -1 : 1);
                break;
            }
            // The new direction starts from the last time sent, or from the start if nothing was
            // sent. Without this a play from 100 s that had reached 105 s would jump to 95 s on
            // turning back, as the same distance would be taken off the old start.
            RebasePlayLocked(s, s.stats.videoSent ? s.stats.recordingMs : s.ps.startMs);
            // Pressed again in the direction it plays: one level faster; else normal speed that way.
            const int level = s.ps.speedLevel;
            if (running && back == (level < 0))
                SetPlaySpeedLocked(s, back ? std::max(level - 1, -6) : std::min(level + 1, 6));
            else
                SetPlaySpeedLocked(s, back ? -1 : 1);
            break;
        }
    }
    m_wake.SetEvent();
}

// Returns copies, so the caller can look at them while streaming goes on. Units remain after their
// session ends, until ClearSent or the record limit removes them. An audio unit for several
// channels is listed under the first of them only.
std::vector<SimSentUnit> CSimLive::Sent(int conn, int channel, bool play) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_sent.find({conn, channel, play});
    return it == m_sent.end() ? std::vector<SimSentUnit>{}
                              : std::vector<SimSentUnit>(it->second.begin(), it->second.end());
}

// Counts what is still in the record, so the result never exceeds the record limit in force when
// the units were added; units built but withheld by a fault count too.
std::size_t CSimLive::SentCount(int conn, int channel, bool play, bool audio) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_sent.find({conn, channel, play});
    if (it == m_sent.end()) return 0;
    return static_cast<std::size_t>(std::count_if(it->second.begin(), it->second.end(),
                                                  [&](const SimSentUnit& u) { return u.audio == audio; }));
}

void CSimLive::ClearSent() {
    std::lock_guard<std::mutex> g(m_lock);
    m_sent.clear();
}

// Clips are coded outside the lock: the loop thread's handlers must not wait for an encoder.
bool CSimLive::AttachClips(std::unique_lock<std::mutex>& lk) {
    // Takes the lock held and returns with it held, but lets go of it in between. Sessions can
    // come, go or be replaced meanwhile, so only parameters are carried across and the sessions
    // are walked again afterwards. Keying by parameters codes a clip once even if several sessions
    // want it.
    std::map<std::string, ClipParams> wanted;
    for (auto& [key, s] : m_sessions)
        for (int c = 0; c < 16; ++c)
            if ((s->video >> c & 1) && !s->ch[c].clip && !m_noClip.count(s->ch[c].params.Key()))
                wanted.emplace(s->ch[c].params.Key(), s->ch[c].params);
    if (wanted.empty()) return true;
    lk.unlock();
    std::map<std::string, std::shared_ptr<const CClip>> made;
    for (const auto& [key, p] : wanted) {
        std::string error;
        auto clip = m_cache->Get(p, &error);
        if (!clip) std::fprintf(stderr, "dvrsim: channel %d has no clip: %s\n", p.channel + 1, error.c_str());
        made[key] = std::move(clip);
    }
    lk.lock();
    // A clip that failed is remembered, so its channel stays without pictures instead of starting
    // the encoder again in every round.
    for (const auto& [key, clip] : made)
        if (!clip) m_noClip.insert(key);
    const std::int64_t now = CClock::NowMs();
    for (auto& [key, s] : m_sessions)
        for (int c = 0; c < 16; ++c) {
            Channel& ch = s->ch[c];
            if (!(s->video >> c & 1) || ch.clip) continue;
            auto it = made.find(ch.params.Key());
            if (it == made.end() || !it->second) continue;
            ch.clip = it->second;
            const std::int64_t wall = CClock::WallMs();
            ch.stream = std::make_unique<CClipStream>(
                ch.clip, static_cast<std::uint64_t>(s->play ? s->ps.startMs : wall));
            ch.tone = std::make_unique<CAudioTone>(m_generation, m_family, c);
            // The pace starts when the clip is there, not when the request came: coding can take a
            // while, and the frames of that time would otherwise all be due at once.
            ch.startMs = now;
            ch.frames = 0;
        }
    return true;
}

void CSimLive::Pump() {
    std::unique_lock<std::mutex> lk(m_lock);
    PumpAll(lk);
}

// Streams what is due; the clock time the next thing falls due, -1 when nothing streams.
std::int64_t CSimLive::PumpAll(std::unique_lock<std::mutex>& lk) {
    // Comes before the loop because it can let go of the lock; an iterator held across it could
    // point to a session that was erased.
    AttachClips(lk);
    const std::int64_t now = CClock::NowMs();
    std::int64_t next = -1;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        // Sessions of closed connections are dropped here, in the round that first finds them
        // closed.
        if (!m_sim.IsOpen(it->second->conn)) {
            it = m_sessions.erase(it);
            continue;
        }
        Session& s = *it->second;
        const std::int64_t due = PumpSession(s, now);
        if (!s.out.empty()) {
            m_sim.SendRaw(s.conn, s.out.data(), s.out.size());
            s.out.clear();
        }
        if (due >= 0 && (next < 0 || due < next)) next = due;
        ++it;
    }
    return next;
}

void CSimLive::Thread_Stream() {
    while (!m_stop) {
        std::int64_t due;
        {
            // Held for the round only. Waiting with the lock held would block the handlers that
            // set the event.
            std::unique_lock<std::mutex> lk(m_lock);
            due = PumpAll(lk);
        }
        // Up to the due time itself, so a late wake-up is caught up on the next round.
        const std::int64_t wait = due < 0 ? 1000 : std::max(due - CClock::NowMs(), kMinPumpMs);
        // A frame due in 10 ms is still waited for 40 ms, and whatever fell due by then goes out
        // together. The upper limit of 1000 ms makes the loop look at closed connections and
        // m_stop even when nothing streams; a set event ends the wait early.
        m_wake.Wait(static_cast<DWORD>(std::min<std::int64_t>(wait, 1000)));
    }
}

// Sends what is due and returns the time the next thing falls due (-1: nothing streams).
std::int64_t CSimLive::PumpSession(Session& s, std::int64_t now) {
    std::int64_t next = -1;
    auto earliest = [&next](std::int64_t t) {
        if (next < 0 || t < next) next = t;
    };
    if (s.play) {
        if (s.stats.paused) {
            // Each step sends one frame of every playing channel.
            while (s.steps != 0) {
                const bool back = s.steps < 0;
                // Counts towards zero from either side, so steps of +2 send two frames forward and
                // -1 sends one backward. Steps do not ask for credit.
                s.steps += back ? 1 : -1;
                // SendVideo takes the direction from ps.backward, so it is set for the step and
                // then put back for the play to resume as it was.
                const bool saved = s.ps.backward;
                s.ps.backward = back;
                for (int c = 0; c < 16; ++c)
                    if ((s.video >> c & 1) && s.ch[c].stream) SendVideo(s, s.ch[c], c);
                s.ps.backward = saved;
            }
            return -1;
        }
        // Steps asked for while the play runs are dropped; kept, they would all be sent at the
        // next pause.
        s.steps = 0;
    }
    for (int c = 0; c < 16; ++c) {
        Channel& ch = s.ch[c];
        if (!(s.video >> c & 1) || !ch.stream) continue;
        // With the pace restarted, frame 0 is due now and a single frame goes out. At 25 fps a gap
        // of 3 s therefore costs one frame instead of a rush of 75, while a gap of 1 s is still
        // caught up in full.
        if (now - ch.DueMs(ch.frames) > kMaxCatchUpMs) {
            ch.startMs = now;
            ch.frames = 0;
        }
        while (ch.DueMs(ch.frames) <= now) {
            if (s.play && s.stats.credit <= 0) {
                if (!s.stats.waitingForCredit) ++s.stats.stalls;
                s.stats.waitingForCredit = true;
                break;
            }
            // Counted before sending, so a frame time swallowed by a stall is used up and the loop
            // comes to an end.
            ++ch.frames;
            SendVideo(s, ch, c);
        }
        if (!(s.play && s.stats.waitingForCredit)) earliest(ch.DueMs(ch.frames));
    }
    // Audio in units of its own is for newer families outside the P6000 layout. Play has sound at
    // level 1 only, so not backward or at other speeds.
    if (!IsP6000Layout(m_family) && m_generation != 0 && (!s.play || s.ps.speedLevel == 1)) {
        SendAudio(s, now);
        // The next audio unit's time, from any channel's tone.
        for (int c = 0; c < 16; ++c)
            if (s.ch[c].tone && s.ch[c].tone->Ok() && (s.video & m_config.audioMask) >> c & 1) {
                const CAudioTone& t = *s.ch[c].tone;
                const double period = 1000.0 * t.SamplesPerBlock() / t.SampleRate();
                earliest(s.audioStartMs + static_cast<std::int64_t>((s.audioUnits) * period));
                break;
            }
    }
    return next;
}

void CSimLive::SendVideo(Session& s, Channel& ch, int c) {
    // Live and play take their own faults.
    PendingFault fault{SimLiveFault::None, 0};
    std::deque<PendingFault>& faults = s.play ? m_playFaults[c] : m_faults[c];
    if (!faults.empty()) {
        PendingFault& f = faults.front();
        // A stall or a burst leaves the queue at once and takes its whole count with it; other
        // faults give up one of their count per call. With count 3, "truncated" spoils three
        // units, "stall" skips three frame times and "burst" sends three units at one frame time.
        if (f.fault == SimLiveFault::StallChannel || f.fault == SimLiveFault::Burst) {
            fault = f;
            faults.pop_front();
        } else {
            fault = {f.fault, 1};
            if (--f.count <= 0) faults.pop_front();
        }
    }
    if (fault.fault == SimLiveFault::StallChannel) ch.stallFrames = fault.count;
    // The stream is not advanced, so the picture goes on afterwards where it stopped and the unit
    // numbers show no gap.
    if (ch.stallFrames > 0) {
        --ch.stallFrames;
        return;
    }
    const int rounds = fault.fault == SimLiveFault::Burst ? fault.count : 1;
    for (int r = 0; r < rounds; ++r) {
        StreamFrame f = ch.stream->Next();
        const std::int64_t now = CClock::NowMs();
        SimAudioBlock block;
        const SimAudioBlock* audio = nullptr;
        if (m_generation != 0 && IsP6000Layout(m_family) && ch.tone && ch.tone->Ok() &&
            (m_config.audioMask >> c & 1) && now >= ch.audioDueMs && (!s.play || s.ps.speedLevel == 1)) {
            const AudioBlock& b = ch.tone->Next();
            block = {c, std::span<const std::uint8_t>(b.data, b.size), b.predictor, b.stepIndex};
            audio = &block;
            // Moved on by one block length and not set from now, so the average audio rate holds
            // although blocks wait for a frame to ride on. Only when more than kMaxCatchUpMs
            // behind does it restart from now.
            ch.audioDueMs += 1000LL * ch.tone->SamplesPerBlock() / ch.tone->SampleRate();
            if (now - ch.audioDueMs > kMaxCatchUpMs) ch.audioDueMs = now;
        }
        SimSentUnit u;
        u.conn = s.conn;
        u.channel = c;
        u.play = s.play;
        u.key = f.key;
        u.width = f.width;
        u.height = f.height;
        u.fault = fault.fault == SimLiveFault::Burst ? SimLiveFault::Burst : fault.fault;
        if (s.play) {
            // At 25 fps the 50th unit after the base lies 2000 ms from it: from a start of 100000
            // that is 102000 forward and 98000 backward. The play rate has no part in this, since
            // faster play sends the same units closer together.
            const std::int64_t step =
                static_cast<std::int64_t>(ch.videoSeq - ch.playBaseSeq) * 1000 / ch.params.fps;
            const std::int64_t rec = s.ps.backward ? s.ps.startMs - step : s.ps.startMs + step;
            s.stats.recordingMs = rec;
            f.timeSeconds = static_cast<std::uint32_t>(rec / 1000);
            f.timeMilliseconds = static_cast<std::uint32_t>(rec % 1000);
            SimPlayFrame p;
            char name[40];
            std::snprintf(name, sizeof name, "%s%02d", s.ps.cameraPrefix.c_str(), c + 1);
            p.cameraName = name;
            p.playClock = f.timeSeconds;
            p.decodeOnly = s.ps.decodeOnly;
            p.fileStyle = s.ps.fileStyle;
            u.unit = BuildPlayVideoUnit(m_family, c, f, p, audio, &u.layout);
            u.speedCode = PlaySpeedCode(m_family, s.ps.speedLevel);
            // Held at 0 because steps in a pause send without asking for credit and would
            // otherwise take it below.
            s.stats.credit = std::max<std::int64_t>(s.stats.credit - 1, 0);
            ++s.stats.videoSent;
        } else {
            u.unit = BuildLiveVideoUnit(m_generation, m_family, c, f, audio, &u.layout);
        }
        u.timeSeconds = f.timeSeconds;
        u.timeMilliseconds = f.timeMilliseconds;
        u.seq = ch.videoSeq++;
        if (audio) u.audioMask = static_cast<std::uint16_t>(1u << c);

        std::vector<std::uint8_t>& b = u.unit;
        const std::size_t dataAt = u.layout.dataAt, dataLen = u.layout.dataLength;
        // The unit is complete at this point, and the damage is done before Transmit, so the
        // fragments are cut to the size the unit has afterwards.
        switch (u.fault) {
            case SimLiveFault::TruncatedUnit: {
                // Half the picture data goes, at least one byte: of 1000 bytes 500 remain, and the
                // layout is lowered to match. The unit's own headers are not changed.
                const std::size_t cut = std::max<std::size_t>(1, dataLen / 2);
                b.resize(b.size() - std::min(cut, b.size()));
                u.layout.dataLength = dataLen - std::min(cut, dataLen);
                break;
            }
            case SimLiveFault::BadSize20: {
                StreamFrameHeaderRecord h;
                h.Load(b.data() + live_unit::kFrameHeaderAt, StreamFrameHeaderRecord::kSize);
                h.SetSize(static_cast<std::uint32_t>(dataLen + 1000));
                // These families hold the size a second time; both are raised alike, so the two
                // fields agree with each other.
                if (m_family == MF_K7000 || m_family == MF_M7000)
                    h.SetSize2(static_cast<std::uint32_t>(dataLen + 1000));
                std::memcpy(b.data() + live_unit::kFrameHeaderAt, h.Data(), h.Size());
                break;
            }
            case SimLiveFault::BadSizeWord:
                b[live_unit::kP7000VideoAt + 5] = 0xFF;  // word 1 bits 8-23: 0xFFFF words
                b[live_unit::kP7000VideoAt + 6] = 0xFF;
                break;
            case SimLiveFault::BadP7000Length:
                // The first four bytes claim 100000 more than follow them: a unit of 5004 bytes
                // says 105000.
                PutBE32(b, 0, static_cast<std::uint32_t>(b.size() - 4 + 100000));
                break;
            case SimLiveFault::BadVideoSize: {
                P6000FrameHeaderRecord h;
                h.Load(b.data(), P6000FrameHeaderRecord::kSize);
                // Sets the low 20 bits to ones and leaves the bits above as they were.
                h.Set(P6000FrameHeaderRecord::size_word, h.Get(P6000FrameHeaderRecord::size_word) | 0xFFFFF);
                std::memcpy(b.data(), h.Data(), h.Size());
                break;
            }
            case SimLiveFault::UnitPastBuffer:
                b.resize(kSimUnitPastBufferBytes);
                break;
            case SimLiveFault::CorruptBytes:
                // Changes up to 16 bytes from the middle of the picture data, bytes 500 to 515 of
                // 1000, and no length, so the unit still has its proper size.
                for (std::size_t i = dataAt + dataLen / 2; i < std::min(dataAt + dataLen / 2 + 16, b.size());
                     ++i)
                    b[i] ^= 0xA5;
                break;
            case SimLiveFault::NoP6000Marker:
                b[0] = 0xFE;
                break;
            default:
                break;
        }
        Transmit(s, std::move(u), s.play ? cmd::PLAY_DATA : cmd::LIVE_DATA,
                 fault.fault == SimLiveFault::LostFragment, static_cast<int>(f.timeSeconds));
    }
}

void CSimLive::SendAudio(Session& s, std::int64_t now) {
    std::vector<int> channels;
    for (int c = 0; c < 16; ++c)
        if (((s.video & m_config.audioMask) >> c & 1) && s.ch[c].tone && s.ch[c].tone->Ok())
            channels.push_back(c);
    if (channels.empty()) return;
    const CAudioTone& t0 = *s.ch[channels[0]].tone;
    // The first channel's tone sets the period for the whole session, and every channel gives one
    // block per period.
    const double period = 1000.0 * t0.SamplesPerBlock() / t0.SampleRate();
    if (now - (s.audioStartMs + static_cast<std::int64_t>(s.audioUnits * period)) > kMaxCatchUpMs) {
        s.audioStartMs = now;
        s.audioUnits = 0;
    }
    while (s.audioStartMs + static_cast<std::int64_t>(s.audioUnits * period) <= now) {
        ++s.audioUnits;
        std::vector<SimAudioBlock> blocks;
        for (int c : channels) {
            // The blocks are views of the tones' data, not copies. Each tone is asked once per
            // round, and the units are built before it is asked again.
            const AudioBlock& b = s.ch[c].tone->Next();
            blocks.push_back({c, std::span<const std::uint8_t>(b.data, b.size), b.predictor, b.stepIndex});
        }
        // Family 2 carries one channel's block per unit.
        const std::size_t units = m_family == MF_P7000 ? blocks.size() : 1;
        for (std::size_t k = 0; k < units; ++k) {
            std::span<const SimAudioBlock> part = m_family == MF_P7000
                                                      ? std::span<const SimAudioBlock>(&blocks[k], 1)
                                                      : std::span<const SimAudioBlock>(blocks);
            SimSentUnit u;
            u.conn = s.conn;
            // With four channels P7000 sends four units, each with its own channel and mask bit;
            // the others send one unit with mask 0x000F, recorded under channel 0.
            u.channel = part[0].channel;
            u.play = s.play;
            u.audio = true;
            for (const SimAudioBlock& b : part) u.audioMask |= static_cast<std::uint16_t>(1u << b.channel);
            u.unit = s.play ? BuildPlayAudioUnit(m_family, part) : BuildLiveAudioUnit(m_family, part);
            // An empty unit ends the call. audioUnits has already moved on, so the same audio time
            // is not tried again.
            if (u.unit.empty()) return;
            u.layout = {0, u.unit.size()};
            u.seq = s.ch[u.channel].audioSeq++;
            if (s.play) ++s.stats.audioSent;
            Transmit(s, std::move(u), s.play ? cmd::PLAY_DATA : cmd::LIVE_DATA, false, 0);
        }
    }
}

void CSimLive::Transmit(Session& s, SimSentUnit&& u, int code, bool lostFragment, int word3) {
    // For a lost fragment the limit is a third of the unit plus one, whatever the configured size:
    // 9000 bytes give at most 3001 per fragment, so there is a middle one to leave out.
    const std::size_t maxFragment =
        lostFragment ? std::max<std::size_t>(1, u.unit.size() / 3 + 1) : m_config.maxFragment;
    std::vector<SimFragment> frags =
        FragmentUnit(code, u.unit.size(), maxFragment, u.channel, static_cast<std::uint32_t>(word3),
                     m_config.audioFlag || m_rec.AudioOn(s.conn));
    u.fragments = frags.size();
    if (u.fault != SimLiveFault::LostUnit) {
        std::vector<std::uint8_t>& wire = s.out;
        wire.reserve(wire.size() + u.unit.size() + frags.size() * ProtocolHeader::kSize);
        for (std::size_t i = 0; i < frags.size(); ++i) {
            // Of three fragments the one at index 1 is skipped. A unit that fits in one fragment
            // is sent whole, as skipping it would lose the unit instead.
            if (lostFragment && frags.size() >= 2 && i == frags.size() / 2) continue;
            SimFragment& f = frags[i];
            if (u.play && !u.audio) f.header.SetSpeedCode(u.speedCode);
            std::uint8_t h[ProtocolHeader::kSize];
            f.header.ToWire(h);
            wire.insert(wire.end(), h, h + sizeof h);
            wire.insert(wire.end(), u.unit.begin() + static_cast<std::ptrdiff_t>(f.offset),
                        u.unit.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size));
        }
    } else {
        // A lost unit puts nothing on the wire but is still recorded, marked as not sent, and
        // keeps its sequence number, so a caller can tell which one is absent.
        u.sent = false;
    }
    if (m_config.recordLimit == 0) return;
    // The key is read from the unit before the next line moves it away. The oldest entries go
    // first when the limit is passed.
    std::deque<SimSentUnit>& d = m_sent[{u.conn, u.channel, u.play}];
    d.push_back(std::move(u));
    while (d.size() > m_config.recordLimit) d.pop_front();
}
