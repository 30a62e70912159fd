#include "sim/SimPlayback.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/Search.h"
#include "records/Status.h"
#include "sim/SimRecorder.h"

struct CSimPlayback::Play {
    SimPlaySession s;
    // Older frames: the recording position, its time stamp, and the rounds sent since the pace began.
    std::int64_t posMs = 0;
    std::uint32_t pts = 0;
    std::int64_t paceStartMs = 0;
    std::uint64_t rounds = 0;
    int steps = 0;              // > 0 forward steps asked, < 0 backward
    std::int64_t absDueMs = 0;  // newer: the next PLAY_ABSTIME_CHANGE
    // An event jump's time until its unit has gone out: till then the position is the one before the
    // jump, which the jump's span does not hold.
    std::int64_t jumpMs = -1;
};

namespace {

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
    return it == m_olderSent.end() ? std::vector<SimOlderPlayFrame>{} : it->second;
}

std::vector<std::uint8_t> CSimPlayback::MakeOlderFrame(std::uint32_t time, std::uint32_t pts, int bytes,
                                                       int seed) {
    const std::size_t n = static_cast<std::size_t>(std::max(bytes, 19));
    std::vector<std::uint8_t> f(8 + n);
    bo::WriteBE32(f.data(), time);
    for (std::size_t i = 0; i < n; ++i) f[8 + i] = static_cast<std::uint8_t>(seed * 29 + i * 7);
    // The PES time stamp: 4 bits, bits 32-30, marker; 29-22; 21-15, marker; 14-7; 6-0, marker.
    std::uint8_t* p = f.data() + 8 + 14;
    p[0] = static_cast<std::uint8_t>(0x20 | ((pts >> 29) & 0x06) | 1);
    p[1] = static_cast<std::uint8_t>(pts >> 22);
    p[2] = static_cast<std::uint8_t>(((pts >> 14) & 0xFE) | 1);
    p[3] = static_cast<std::uint8_t>(pts >> 7);
    p[4] = static_cast<std::uint8_t>(((pts << 1) & 0xFE) | 1);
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
    p.posMs = std::int64_t(start) * 1000;
    p.pts = m_config.olderPtsBase;
    p.paceStartMs = CClock::NowMs();
    p.absDueMs = p.paceStartMs + 1000;
    m_plays[m.conn] = p;
    m_playAdded.notify_all();
    m_olderSent[m.conn].clear();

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
        p.rounds = 0;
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

void CSimPlayback::SendOlderFrames(int conn, Play& p) {
    const int fps = std::max(m_config.olderFps, 1);
    const int fragment = std::clamp(m_config.olderFragment, 1, ProtocolHeader::kMaxPayload);
    const int code = p.s.backward ? kSimOlderBackward : p.s.level == 2 ? kSimOlderSpeed2 : kSimOlderSpeed1;
    const auto time = static_cast<std::uint32_t>(p.posMs / 1000);
    for (int c = 0; c < 16; ++c) {
        if (!(p.s.channels >> c & 1)) continue;
        SimOlderPlayFrame f;
        f.channel = c;
        f.time = time;
        f.pts = p.pts;
        f.speedCode = code;
        f.sentAtMs = CClock::NowMs();
        f.bytes = MakeOlderFrame(time, p.pts, m_config.olderFrameBytes, static_cast<int>(p.s.framesSent));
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
        --p.s.credit;
        ++p.s.framesSent;
        auto& sent = m_olderSent[conn];
        if (sent.size() >= 4096) sent.erase(sent.begin());  // a long play keeps its last frames
        sent.push_back(std::move(f));
    }
    const std::int64_t stepMs = 1000 / fps;
    const auto stepPts = static_cast<std::uint32_t>(90000 / fps);
    p.posMs += p.s.backward ? -stepMs : stepMs;
    p.pts = p.s.backward ? p.pts - stepPts : p.pts + stepPts;
}

void CSimPlayback::PumpOlder(int conn, Play& p, std::int64_t now) {
    const int fps = std::max(m_config.olderFps, 1);
    while (p.steps != 0 && p.s.credit > 0) {
        const bool saved = p.s.backward;
        p.s.backward = p.steps < 0;
        p.steps += p.steps < 0 ? 1 : -1;
        SendOlderFrames(conn, p);
        p.s.backward = saved;
    }
    if (p.s.paused || p.s.finished) return;
    while (p.s.credit > 0) {
        const std::int64_t due =
            p.paceStartMs + static_cast<std::int64_t>(p.rounds) * 1000 / (fps * p.s.level);
        if (due > now) break;
        if ((!p.s.backward && p.posMs >= std::int64_t(p.s.end) * 1000) ||
            (p.s.backward && p.posMs < std::int64_t(p.s.start) * 1000)) {
            p.s.finished = true;
            return;
        }
        ++p.rounds;
        SendOlderFrames(conn, p);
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
                if (now >= p.absDueMs) SendAbsTime(conn, p, st.videoSent ? st.recordingMs : p.posMs);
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
