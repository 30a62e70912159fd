#include "sim/SimPlayback.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/Search.h"
#include "records/Status.h"
#include "sim/SimLive.h"
#include "sim/SimRecorder.h"
#include "sim/clips/ClipCache.h"

struct CSimPlayback::Play {
    SimPlaySession s;
    // Older frames: the asked start, where the time stamps count from; per channel its clip and the
    // number of the picture forward play sends next (pictures since 1970 at the channel's rate, so
    // a whole second is a key picture); the clips looked up yet.
    std::int64_t startMs = 0;
    std::uint32_t ptsBase = 0;
    std::array<ClipParams, 16> params{};
    std::array<std::shared_ptr<const CClip>, 16> clips{};
    std::array<std::uint64_t, 16> next{};
    bool clipsLooked = false;
    // The pace: rounds fall due as the recording time they show moves on from the first one's, at
    // the play's speed.
    std::int64_t paceStartMs = 0;
    std::int64_t paceFromMs = -1;
    int steps = 0;              // > 0 forward steps asked, < 0 backward
    std::int64_t absDueMs = 0;  // newer: the next PLAY_ABSTIME_CHANGE
    // An event jump's time until its unit has gone out: till then the position is the one before the
    // jump, which the jump's span does not hold.
    std::int64_t jumpMs = -1;
};

namespace {

constexpr std::size_t kOlderSentBytes = 16 << 20;

constexpr int kCommands[] = {cmd::PLAY_ON_REQ,
                             cmd::PLAY_ON_REQ_EX,
                             cmd::RPLAY_STOP,
                             cmd::PLAY_ON_REQ_OLD,
                             cmd::PLAY_SPEED,
                             cmd::PLAY_PAUSE,
                             cmd::PLAY_NEXT_STEP,
                             cmd::PLAY_PREV_STEP,
                             cmd::PLAY_FORWARD,
                             cmd::PLAY_BACKWARD,
                             cmd::PLAY_DIRECTION_FORWARD,
                             cmd::PLAY_DIRECTION_BACKWARD,
                             cmd::PLAY_VIEW_CH};

// The channels of `mask` recorded at `t`, and where the latest of their spans there ends.
std::uint16_t RecordedAt(const std::vector<SimSpan>& spans, std::uint32_t mask, std::uint32_t t,
                         std::uint32_t* spanStart, std::uint32_t* spanEnd) {
    std::uint16_t found = 0;
    *spanStart = t;
    *spanEnd = t;
    for (const SimSpan& s : spans)
        if ((mask >> s.channel & 1) && s.start <= t && t < s.end) {
            found |= static_cast<std::uint16_t>(1u << s.channel);
            *spanStart = std::min(*spanStart, s.start);
            *spanEnd = std::max(*spanEnd, s.end);
        }
    return found;
}

}  // namespace

CSimPlayback::CSimPlayback(CSimRecorder& rec)
    : m_rec(rec), m_sim(rec.Sim()), m_generation(rec.Sim().Config().generation) {
    const bool older = m_generation == 0;
    m_sim.SetHandler(older ? cmd::PLAY_ON_REQ_OLD : cmd::PLAY_ON_REQ,
                     [this](CDvrSim&, const SimMessage& m) { OnRequest(m); });
    if (!older)
        m_sim.SetHandler(cmd::PLAY_ON_REQ_EX, [this](CDvrSim&, const SimMessage& m) { OnRequest(m); });
    m_sim.SetHandler(cmd::RPLAY_STOP, [this](CDvrSim&, const SimMessage& m) { OnStop(m); });
    if (older) {
        // The older play is this object's own; the newer controls and grants are the live stream's.
        for (int code : {cmd::PLAY_SPEED, cmd::PLAY_PAUSE, cmd::PLAY_NEXT_STEP, cmd::PLAY_PREV_STEP,
                         cmd::PLAY_FORWARD, cmd::PLAY_BACKWARD})
            m_sim.SetHandler(code, [this](CDvrSim&, const SimMessage& m) { OnOlderControl(m); });
    } else {
        for (int code : {cmd::PLAY_DIRECTION_FORWARD, cmd::PLAY_DIRECTION_BACKWARD})
            m_sim.SetHandler(code, [this](CDvrSim&, const SimMessage& m) { OnDirection(m); });
        m_sim.SetHandler(cmd::PLAY_VIEW_CH, [this](CDvrSim&, const SimMessage& m) { OnViewChannels(m); });
    }
    m_thread = std::thread([this] { Thread_Run(); });
}

CSimPlayback::~CSimPlayback() {
    {
        std::lock_guard<std::mutex> g(m_m);
        m_stop = true;
    }
    m_playAdded.notify_all();
    if (m_thread.joinable()) m_thread.join();
    for (int code : kCommands) {
        // The newer controls and grants stay with the live stream.
        const bool live = m_generation != 0 && (code == cmd::PLAY_SPEED || code == cmd::PLAY_PAUSE ||
                                                code == cmd::PLAY_NEXT_STEP || code == cmd::PLAY_PREV_STEP ||
                                                code == cmd::PLAY_FORWARD || code == cmd::PLAY_BACKWARD);
        if (!live) m_sim.SetHandler(code, nullptr);
    }
}

void CSimPlayback::SetConfig(const SimPlaybackConfig& c) {
    std::lock_guard<std::mutex> g(m_m);
    m_config = c;
}

SimPlaybackConfig CSimPlayback::Config() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_config;
}

SimPlaySession CSimPlayback::Session(int conn) const {
    std::lock_guard<std::mutex> g(m_m);
    auto it = m_plays.find(conn);
    return it == m_plays.end() ? SimPlaySession{} : it->second.s;
}

std::vector<SimOlderPlayFrame> CSimPlayback::OlderSent(int conn) const {
    std::lock_guard<std::mutex> g(m_m);
    auto it = m_olderSent.find(conn);
    if (it == m_olderSent.end()) return {};
    return std::vector<SimOlderPlayFrame>(it->second.frames.begin(), it->second.frames.end());
}

std::vector<std::uint8_t> CSimPlayback::MakeOlderFrame(std::uint32_t time, std::uint32_t pts,
                                                       std::span<const std::uint8_t> es, bool key) {
    constexpr std::size_t kPrefix = 8, kPes = CClipStream::kPesHeaderSize;
    std::vector<std::uint8_t> f(kPrefix + kPes + es.size(), 0);
    bo::WriteBE32(f.data(), time);
    WritePesHeader(f.data() + kPrefix, es.size(), pts, key);
    std::copy(es.begin(), es.end(), f.begin() + kPrefix + kPes);
    return f;
}

void CSimPlayback::SendResult(int conn, int code, std::uint32_t result) {
    ResultRecord r;
    r.Set(ResultRecord::result, result);
    ProtocolHeader h = ProtocolHeader::Make(code, static_cast<int>(r.Size()));
    if (m_generation == 0) h.SetSubType(CSimSearch::OlderSubType(m_sim.Config().channels));
    m_sim.Send(conn, h, r.Data(), r.Size());
}

void CSimPlayback::OnRequest(const SimMessage& m) {
    ++m_requests;
    const bool older = m_generation == 0;
    std::uint32_t mask = 0, start = 0, end = 0;
    if (older) {
        IntervalRequestRecord r;
        r.Load(m.payload.data(), m.payload.size());
        mask = r.Get(IntervalRequestRecord::channel_word) >> 16;
        start = r.Get(IntervalRequestRecord::start_time);
        end = r.Get(IntervalRequestRecord::end_time);
    } else {
        TimeRangePayload t;
        t.Load(m.payload.data(), m.payload.size());
        mask = t.Get(TimeRangePayload::channel_mask);
        start = t.Get(TimeRangePayload::start_time);
        end = t.Get(TimeRangePayload::end_time);
    }
    std::lock_guard<std::mutex> g(m_m);
    if (m_config.refuse)
        return SendResult(m.conn, cmd::PLAY_ON_NACK, static_cast<std::uint32_t>(m_config.refuse));
    std::uint32_t spanStart = 0, spanEnd = 0;
    const std::uint16_t channels =
        RecordedAt(m_rec.Store().Spans(m_rec.Search().Now()), mask & ((1u << m_sim.Config().channels) - 1),
                   start, &spanStart, &spanEnd);
    if (!channels) return SendResult(m.conn, cmd::PLAY_ON_NACK, 83);
    if (end != 0 && end != IntervalRequestRecord::kOpenEnd && end > start) spanEnd = std::min(spanEnd, end);

    if (!older) m_rec.Live().StopPlay(m.conn);
    // The recorder's own log keeps a client's play (family 6 logs in its own forms).
    if (m_sim.Config().family != MF_N2150) {
        SimLogEntry e;
        e.kind = 3;
        e.item = 3;
        e.time = m_rec.Search().Now();
        m_rec.Store().AddLog(e);
    }
    Play p;
    p.s.active = true;
    p.s.older = older;
    p.s.channels = channels;
    p.s.start = spanStart;
    p.s.end = spanEnd;
    p.startMs = std::int64_t(start) * 1000;
    p.ptsBase = m_config.olderPtsBase;
    if (older) {
        // The pictures of the older live stream: its clips at the channels' live size and rate.
        const SimLiveConfig live = m_rec.Live().Config();
        for (int c = 0; c < 16; ++c) {
            ClipParams& cp = p.params[c];
            cp.generation = 0;
            cp.family = m_sim.Config().family;
            cp.channel = c;
            cp.width = live.format[c].width;
            cp.height = live.format[c].height;
            cp.fps = std::clamp(live.format[c].fps, 1, 30);
            p.next[c] = std::uint64_t(start) * static_cast<std::uint64_t>(cp.fps);
        }
    }
    p.paceStartMs = CClock::NowMs();
    p.absDueMs = p.paceStartMs + 1000;
    m_plays[m.conn] = p;
    m_playAdded.notify_all();
    m_olderSent[m.conn] = {};

    ResultRecord info;
    info.Set(ResultRecord::result, channels);
    if (older) {
        ProtocolHeader h = ProtocolHeader::Make(cmd::PLAY_CHANNEL_INFO, static_cast<int>(info.Size()));
        h.SetLastFragment(true);
        h.SetSubType(CSimSearch::OlderSubType(m_sim.Config().channels));
        m_sim.Send(m.conn, h, info.Data(), info.Size());
        return;
    }
    m_sim.Send(m.conn, ProtocolHeader::Make(cmd::PLAY_ON_ACK));
    m_sim.Send(m.conn, ProtocolHeader::Make(cmd::PLAY_CHANNEL_INFO, static_cast<int>(info.Size())),
               info.Data(), info.Size());
    SimPlayState ps;
    ps.channelMask = channels;
    ps.speedLevel = 1;
    ps.startMs = std::int64_t(start) * 1000;
    ps.initialCredit = 0;  // the program's grants pace it
    m_rec.Live().StartPlay(m.conn, ps);
}

void CSimPlayback::OnStop(const SimMessage& m) {
    ++m_stops;
    std::lock_guard<std::mutex> g(m_m);
    if (m_generation != 0) m_rec.Live().StopPlay(m.conn);
    m_plays.erase(m.conn);
    if (m_config.offRefuse)
        return SendResult(m.conn, cmd::PLAY_OFF_NACK, static_cast<std::uint32_t>(m_config.offRefuse));
    ProtocolHeader h = ProtocolHeader::Make(cmd::PLAY_OFF_ACK);
    if (m_generation == 0) h.SetSubType(CSimSearch::OlderSubType(m_sim.Config().channels));
    m_sim.Send(m.conn, h);
}

void CSimPlayback::OnOlderControl(const SimMessage& m) {
    std::lock_guard<std::mutex> g(m_m);
    auto it = m_plays.find(m.conn);
    if (it == m_plays.end()) return;
    Play& p = it->second;
    const std::int64_t now = CClock::NowMs();
    auto repace = [&] {
        p.paceStartMs = now;
        p.paceFromMs = -1;
    };
    switch (m.Command()) {
        case cmd::PLAY_SPEED:
            // The older grant rides in header word 2.
            p.s.credit += m.header.w[2];
            ++p.s.grants;
            break;
        case cmd::PLAY_PAUSE:
            p.s.paused = true;
            ++p.s.pauses;
            break;
        case cmd::PLAY_NEXT_STEP:
        case cmd::PLAY_PREV_STEP:
            p.s.paused = true;
            ++p.s.steps;
            p.steps += m.Command() == cmd::PLAY_NEXT_STEP ? 1 : -1;
            break;
        case cmd::PLAY_FORWARD:
        case cmd::PLAY_BACKWARD: {
            const bool back = m.Command() == cmd::PLAY_BACKWARD;
            // Forward play pressed again while it plays forward doubles the speed, and back again.
            if (!back && !p.s.paused && !p.s.backward)
                p.s.level = p.s.level == 1 ? 2 : 1;
            else
                p.s.level = 1;
            p.s.paused = false;
            p.s.backward = back;
            p.s.finished = false;
            repace();
            break;
        }
    }
}

void CSimPlayback::SendAbsTime(int conn, Play& p, std::int64_t recordingMs) {
    std::array<std::uint8_t, 8> t{};
    bo::WriteBE32(t.data(), static_cast<std::uint32_t>(recordingMs / 1000));
    bo::WriteBE32(t.data() + 4, static_cast<std::uint32_t>(recordingMs % 1000));
    if (!m_rec.PushPlayAbsTime(t, conn)) return;
    p.s.lastAbsTime = t;
    ++p.s.absTimesSent;
    p.absDueMs = CClock::NowMs() + 1000;
}

void CSimPlayback::OnDirection(const SimMessage& m) {
    std::lock_guard<std::mutex> g(m_m);
    auto it = m_plays.find(m.conn);
    if (it == m_plays.end() || !it->second.s.active) return;
    Play& p = it->second;
    ++p.s.jumpsAsked;
    // Bytes 0-7 come back as this recorder sent them; 8-11 are the program's play clock, 12 the kind.
    if (m.payload.size() < 16) return;
    std::copy_n(m.payload.begin(), 16, p.s.lastJump.begin());
    const bool forward = m.Command() == cmd::PLAY_DIRECTION_FORWARD;
    const std::uint32_t from = bo::ReadBE32(m.payload.data() + 8);
    const int kind = m.payload[12];
    std::optional<std::uint32_t> target;
    for (const SimEvent& e : m_rec.Store().Events()) {
        if (e.kind != kind || !(p.s.channels >> e.channel & 1)) continue;
        if (forward ? e.start > from && (!target || e.start < *target)
                    : e.start < from && (!target || e.start > *target))
            target = e.start;
    }
    if (!target || !m_rec.Live().JumpPausedPlay(m.conn, std::int64_t(*target) * 1000)) return;
    // The play goes on in the recording that holds the event, which may be another span.
    std::uint32_t spanStart = 0, spanEnd = 0;
    if (RecordedAt(m_rec.Store().Spans(m_rec.Search().Now()), p.s.channels, *target, &spanStart, &spanEnd)) {
        p.s.start = spanStart;
        p.s.end = spanEnd;
    }
    ++p.s.jumps;
    p.jumpMs = std::int64_t(*target) * 1000;
    SendAbsTime(m.conn, p, std::int64_t(*target) * 1000);
}

void CSimPlayback::OnViewChannels(const SimMessage& m) {
    ResultRecord r;
    r.Load(m.payload.data(), m.payload.size());
    std::lock_guard<std::mutex> g(m_m);
    auto it = m_plays.find(m.conn);
    if (it == m_plays.end()) return;
    const auto mask = static_cast<std::uint16_t>(r.Get(ResultRecord::result) & it->second.s.channels);
    m_rec.Live().SetPlayChannels(m.conn, mask);
}

namespace {

// The picture a round sends of a channel whose forward play sends `next` next: that one, or backward
// the last key picture before the one shown (next - 1).
std::uint64_t RoundPicture(const CClip& clip, std::uint64_t next, bool backward) {
    if (!backward) return next;
    const std::size_t n = clip.frames.size();
    std::uint64_t k = next >= 2 ? next - 2 : 0;
    while (k > 0 && !clip.frames[k % n].key) --k;
    return k;
}

std::int64_t PictureMs(const CClip& clip, std::uint64_t picture) {
    return static_cast<std::int64_t>(picture * 1000 / static_cast<std::uint64_t>(clip.params.fps));
}

// The recording time the next round shows: that of the first playing channel with a clip (-1: none).
std::int64_t RoundMs(const std::array<std::shared_ptr<const CClip>, 16>& clips,
                     const std::array<std::uint64_t, 16>& next, std::uint16_t channels, bool backward) {
    for (int c = 0; c < 16; ++c)
        if ((channels >> c & 1) && clips[c])
            return PictureMs(*clips[c], RoundPicture(*clips[c], next[c], backward));
    return -1;
}

}  // namespace

void CSimPlayback::SendOlderFrames(int conn, Play& p, bool backward) {
    const int fragment = std::clamp(m_config.olderFragment, 1, ProtocolHeader::kMaxPayload);
    const int code = backward ? kSimOlderBackward : p.s.level == 2 ? kSimOlderSpeed2 : kSimOlderSpeed1;
    for (int c = 0; c < 16; ++c) {
        if (!(p.s.channels >> c & 1) || !p.clips[c]) continue;
        const CClip& clip = *p.clips[c];
        const std::uint64_t picture = RoundPicture(clip, p.next[c], backward);
        const std::size_t index = static_cast<std::size_t>(picture % clip.frames.size());
        // Round on round the key picture that starts the clip again carries its time one second on.
        const std::vector<std::uint8_t>& es =
            index == 0 && picture >= clip.frames.size() && !clip.loopKey.empty() ? clip.loopKey
                                                                                 : clip.frames[index].data;
        const std::int64_t ms = PictureMs(clip, picture);
        SimOlderPlayFrame f;
        f.channel = c;
        f.time = static_cast<std::uint32_t>(ms / 1000);
        f.pts = static_cast<std::uint32_t>(p.ptsBase + static_cast<std::uint32_t>((ms - p.startMs) * 90));
        f.speedCode = code;
        f.key = clip.frames[index].key;
        f.picture = picture;
        f.sentAtMs = CClock::NowMs();
        f.bytes = MakeOlderFrame(f.time, f.pts, es, f.key);
        std::size_t at = 0;
        do {
            const std::size_t n = std::min(f.bytes.size() - at, static_cast<std::size_t>(fragment));
            ProtocolHeader h = ProtocolHeader::Make(cmd::PLAY_ON_ACK, static_cast<int>(n));
            h.SetLastFragment(at + n == f.bytes.size());
            h.SetCamID(c);
            h.SetSpeedCode(code);
            h.SetSubType(CSimSearch::OlderSubType(m_sim.Config().channels));
            m_sim.Send(conn, h, f.bytes.data() + at, n);
            at += n;
        } while (at < f.bytes.size());
        p.next[c] = picture + 1;
        --p.s.credit;
        ++p.s.framesSent;
        // A long play keeps its last frames, within a bound: they hold whole pictures.
        OlderSentFrames& sent = m_olderSent[conn];
        sent.bytes += f.bytes.size();
        sent.frames.push_back(std::move(f));
        while (sent.frames.size() > 4096 || (sent.bytes > kOlderSentBytes && sent.frames.size() > 1)) {
            sent.bytes -= sent.frames.front().bytes.size();
            sent.frames.pop_front();
        }
    }
}

void CSimPlayback::PumpOlder(int conn, Play& p, std::int64_t now) {
    if (!p.clipsLooked) return;
    while (p.steps != 0 && p.s.credit > 0) {
        const bool back = p.steps < 0;
        p.steps += back ? 1 : -1;
        SendOlderFrames(conn, p, back);
    }
    if (p.s.paused || p.s.finished) return;
    while (p.s.credit > 0) {
        const std::int64_t at = RoundMs(p.clips, p.next, p.s.channels, p.s.backward);
        if (at < 0) return;
        if ((!p.s.backward && at >= std::int64_t(p.s.end) * 1000) ||
            (p.s.backward && at < std::int64_t(p.s.start) * 1000)) {
            p.s.finished = true;
            return;
        }
        if (p.paceFromMs < 0) p.paceFromMs = at;
        const std::int64_t moved = at > p.paceFromMs ? at - p.paceFromMs : p.paceFromMs - at;
        if (p.paceStartMs + moved / p.s.level > now) break;
        SendOlderFrames(conn, p, p.s.backward);
    }
}

// Clips are looked up (and coded, the first time) outside the lock: the handlers must not wait for an
// encoder. A play sends nothing before its clips are there.
void CSimPlayback::AttachOlderClips() {
    std::map<std::string, ClipParams> wanted;
    {
        std::lock_guard<std::mutex> g(m_m);
        for (const auto& [conn, p] : m_plays)
            if (p.s.older && !p.clipsLooked)
                for (int c = 0; c < 16; ++c)
                    if (p.s.channels >> c & 1) wanted.emplace(p.params[c].Key(), p.params[c]);
    }
    if (wanted.empty()) return;
    // The live stream's cache: its clips are coded once for both.
    std::map<std::string, std::shared_ptr<const CClip>> made;
    for (const auto& [key, params] : wanted) {
        std::string error;
        made[key] = CSimLive::SharedCache()->Get(params, &error);
        if (!made[key])
            std::fprintf(stderr, "dvrsim: channel %d has no clip to play: %s\n", params.channel + 1,
                         error.c_str());
    }
    std::lock_guard<std::mutex> g(m_m);
    for (auto& [conn, p] : m_plays) {
        if (!p.s.older || p.clipsLooked) continue;
        bool all = true;
        for (int c = 0; c < 16; ++c) {
            if (!(p.s.channels >> c & 1)) continue;
            auto it = made.find(p.params[c].Key());
            if (it == made.end()) {
                all = false;  // a play asked for meanwhile: the next turn looks it up
                continue;
            }
            p.clips[c] = it->second;
        }
        p.clipsLooked = all;
    }
}

void CSimPlayback::Thread_Run() {
    // Under m_m: whether a play needs pacing or watching.
    auto playing = [this] {
        for (const auto& [conn, p] : m_plays)
            if (p.s.older || p.s.active) return true;
        return false;
    };
    while (!m_stop) {
        AttachOlderClips();
        {
            std::unique_lock<std::mutex> g(m_m);
            // Nothing plays: sleep until a play starts rather than look every 2 ms, which woke every
            // simulated recorder 500 times a second for nothing. Closed connections' entries go within
            // the bound.
            if (!playing())
                m_playAdded.wait_for(g, std::chrono::milliseconds(200), [&] { return m_stop || playing(); });
            if (m_stop) return;
            const std::int64_t now = CClock::NowMs();
            for (auto it = m_plays.begin(); it != m_plays.end();) {
                const int conn = it->first;
                Play& p = it->second;
                if (!m_sim.IsOpen(conn)) {
                    m_olderSent.erase(conn);
                    it = m_plays.erase(it);
                    continue;
                }
                if (p.s.older) {
                    PumpOlder(conn, p, now);
                    ++it;
                    continue;
                }
                if (!p.s.active) {
                    ++it;
                    continue;
                }
                const SimPlayStats st = m_rec.Live().PlayStats(conn);
                if (now >= p.absDueMs) SendAbsTime(conn, p, st.videoSent ? st.recordingMs : p.startMs);
                p.s.framesSent = st.videoSent;
                p.s.paused = st.paused;
                p.s.grants = st.grantMessages;
                p.s.credit = st.credit;
                if (m_config.failAfterFrames >= 0 &&
                    st.videoSent >= static_cast<std::uint64_t>(m_config.failAfterFrames)) {
                    m_rec.Live().StopPlay(conn);
                    SendResult(conn, cmd::PLAY_ON_FAIL, m_config.failCode);
                    it = m_plays.erase(it);
                    continue;
                }
                if (p.jumpMs >= 0 && st.recordingMs == p.jumpMs) p.jumpMs = -1;
                const bool atEnd = st.videoSent > 0 && p.jumpMs < 0 &&
                                   (st.recordingMs >= std::int64_t(p.s.end) * 1000 ||
                                    st.recordingMs < std::int64_t(p.s.start) * 1000);
                if (atEnd) {
                    // Past the recorded span: the stream ends and the recorder says so.
                    m_rec.Live().StopPlay(conn);
                    m_sim.Send(conn, ProtocolHeader::Make(cmd::PLAY_DATA_FINISH));
                    m_sim.Send(conn, ProtocolHeader::Make(cmd::PLAY_ON_DONE));
                    p.s.active = false;
                    p.s.finished = true;
                }
                ++it;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
