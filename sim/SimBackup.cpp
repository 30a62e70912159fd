/*
 * Answers a client's download request with generated recordings: the spans and events of a
 * simulated store become the video, audio, event and range units of the recorder's family. The
 * handlers set in the constructor parse a request and start one session thread. Its Run drives
 * Walk, which builds the units one after another and hands each to a callback that sends it in
 * fragments; a callback that returns false ends the walk. DownloadKB runs the same walk with a
 * callback that just counts. One session exists at a time, told to end through m_stop and joined
 * before the next starts, while m_m guards the settings and the kept units.
 */
#include "sim/SimBackup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

#include "platform/base/ByteOrder.h"
#include "records/BackupBlocks.h"
#include "records/CommandCodes.h"
#include "records/Live.h"
#include "records/ModelFamily.h"
#include "records/Search.h"
#include "records/Status.h"
#include "records/StreamHeaders.h"
#include "sim/SimLiveUnits.h"
#include "sim/SimSearch.h"
#include "sim/clips/AudioTones.h"
#include "sim/clips/ClipCache.h"

namespace {

using SimBackupBytes = std::vector<std::uint8_t>;

// Families 7, 8 and 10 write their block headers in the recorder's host order.
bool SimBackupHostOrder(int family) {
    return family == MF_VX3020 || family == MF_VX3020N || family == MF_TW7000;
}

// These families carry a channel's audio inside its video unit and keep the mark's sum in a
// different header field, so several steps of WalkNewer branch on this.
bool SimBackupP6000(int family) {
    return family == MF_P6000 || family == MF_S5030;
}

// The block header fields a recorded frame carries beyond the play header.
template <class D>
void SimBackupMarkFrame(SimBackupBytes& u, std::uint32_t time, std::uint32_t length, std::uint32_t segment,
                        std::uint8_t kind, std::uint8_t markKind, std::uint16_t sum, bool sumAt92) {
    // The header at the start of the unit is loaded, patched and written back in place, so fields
    // not set here keep what the play unit's builder wrote. The unit must hold at least D::kSize
    // bytes.
    D d;
    d.Load(u.data(), D::kSize);
    d.Set(D::play_clock, time);
    d.Set(D::frame_length, length);
    d.Set(D::segment, segment);
    d.Set(D::record_kind, kind);
    d.Set(D::mark_kind, markKind);
    d.Set(D::decode_only, 0);
    if (!sumAt92) d.Set(D::magic, P7000VideoMagic);  // every family's video block marker in backups
    if (sumAt92) {
        d.Set(D::name_crc, 0);
        d.Set(D::mark_sum_92, sum);
    } else {
        d.Set(D::mark_sum, sum);
    }
    std::memcpy(u.data(), d.Data(), D::kSize);
}

template <class R>
SimBackupBytes SimBackupAudioUnit(int family, const SimBackupBytes& body, std::uint32_t time,
                                  std::uint32_t ms, std::uint32_t mask) {
    R h;
    h.Set(R::magic, AudioBlockMagic);
    h.Set(R::time, time);
    // Counts the audio bytes behind the header, not the header itself.
    h.Set(R::length, static_cast<std::uint32_t>(body.size()));
    h.Set(R::seconds, time);
    h.Set(R::microseconds, ms * 1000);
    // These three families read the channel mask from another header field than the rest; just one
    // of the two is set.
    const bool at52 = family == MF_S7000 || family == MF_N2150 || family == MF_VX3020;
    h.Set(at52 ? R::mask_52 : R::mask_48, mask);
    SimBackupBytes u(h.Data(), h.Data() + h.Size());
    u.insert(u.end(), body.begin(), body.end());
    return u;
}

template <class H, class E>
SimBackupBytes SimBackupEventBlock(const std::vector<SimEvent>& events) {
    H h;
    h.Set(H::magic, kBackupEventBlockMagic);
    // The size of the records alone: the block header is not counted.
    h.Set(H::record_bytes, static_cast<std::uint32_t>(events.size() * kBackupEventRecordSize));
    SimBackupBytes u(h.Data(), h.Data() + h.Size());
    for (const SimEvent& e : events) {
        E r;
        r.Set(E::start, e.start);
        r.Set(E::end, e.end);
        // One bit per channel, so channel 3 becomes 0x8. Callers pass events of channels 0-15,
        // which SimBackupChannels has picked.
        r.Set(E::channel_mask, 1u << e.channel);
        r.Set(E::kind, static_cast<std::uint8_t>(e.kind));
        u.insert(u.end(), r.Data(), r.Data() + r.Size());
    }
    return u;
}

// One channel of a download: its spans within the range, its pictures and its tone.
struct SimBackupChannel {
    // Sorted by start and cut to the requested range; Covers and SimBackupNextStart rely on that
    // order.
    std::vector<SimSpan> spans;
    std::size_t next = 0;  // the first span not yet over
    std::vector<SimEvent> events;
    std::unique_ptr<CClipStream> stream;
    std::unique_ptr<CAudioTone> tone;
    // Whether the channel has a recording at second t. Calls must not go back in time, because
    // `next` only moves forward. Ends are exclusive: a span 100-110 covers 100 and 109, and at 110
    // it is passed over.
    bool Covers(std::uint32_t t) {
        while (next < spans.size() && spans[next].end <= t) ++next;
        return next < spans.size() && spans[next].start <= t;
    }
    // The kind value of the first event running at t, 0 for none.
    std::uint8_t KindAt(std::uint32_t t) const {
        // Overlapping events are settled by their order in the list, not by their kind. The end
        // second no longer belongs to an event.
        for (const SimEvent& e : events)
            if (e.start <= t && t < e.end) return static_cast<std::uint8_t>(e.kind);
        return 0;
    }
};

}  // namespace

// The generation is fixed for the object's life, so it is read once and decides which request code
// and record layout are served. The handlers hold `this`, so the simulator must not call them
// after this object is gone.
CSimBackup::CSimBackup(CDvrSim& sim, CSimStore& store) : m_sim(sim), m_store(store) {
    const bool older = m_sim.Config().generation == 0;
    m_sim.SetHandler(older ? cmd::TRANS_ON_REQ_OLD : cmd::TRANS_DATA_REQ,
                     [this, older](CDvrSim&, const SimMessage& m) {
                         SimBackupRequest r;
                         if (older) {
                             IntervalRequestRecord q;
                             q.Load(m.payload.data(), m.payload.size());
                             // The channel mask sits in the upper half of the word: 0x00050000
                             // gives 5, channels 0 and 2.
                             r.mask = q.Get(IntervalRequestRecord::channel_word) >> 16;
                             r.start = q.Get(IntervalRequestRecord::start_time);
                             // An older request without channels means all sixteen. A newer one
                             // with an empty mask stays empty and yields no pictures.
                             if (!r.mask) r.mask = 0xFFFF;
                         } else {
                             TimeRangePayload t;
                             t.Load(m.payload.data(), m.payload.size());
                             r.mask = t.Get(TimeRangePayload::channel_mask);
                             r.start = t.Get(TimeRangePayload::start_time);
                             r.end = t.Get(TimeRangePayload::end_time);
                         }
                         Start(m.conn, r);
                     });
    // Sets the flag without joining, since handlers must not block the loop; the session sees it
    // before its next unit. The connection is not compared, so a stop from any client ends the
    // session.
    m_sim.SetHandler(cmd::TRANS_OFF_REQ, [this](CDvrSim&, const SimMessage&) { m_stop = true; });
}

CSimBackup::~CSimBackup() {
    // The session thread uses this object's members, so it has to be joined before they go.
    StopSession();
}

void CSimBackup::SetConfig(const SimBackupConfig& c) {
    std::lock_guard<std::mutex> g(m_m);
    // A session under way keeps its own copy, taken in Start; the change counts from the next
    // request.
    m_config = c;
}

std::vector<std::vector<std::uint8_t>> CSimBackup::SentUnits() const {
    std::lock_guard<std::mutex> g(m_m);
    std::vector<std::vector<std::uint8_t>> out;
    out.reserve(m_sent.size());
    for (const SimBackupUnit& u : m_sent) out.push_back(u.bytes);
    return out;
}

std::vector<SimBackupUnit> CSimBackup::Sent() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_sent;
}

void CSimBackup::StopSession() {
    m_stop = true;
    // The wait lasts until the session next looks at m_stop, so a long pauseMs delays it. It must
    // not be called on the session thread itself, which cannot join itself.
    if (m_thread.joinable()) m_thread.join();
}

void CSimBackup::Start(int conn, SimBackupRequest r) {
    // Runs on the loop thread: a session before this one is told to stop and its thread joined.
    StopSession();
    SimBackupConfig c;
    {
        std::lock_guard<std::mutex> g(m_m);
        c = m_config;
        m_sent.clear();
    }
    m_sentCount = 0;
    // Cleared only after the old thread has been joined; any earlier and that session could miss
    // its stop and run on.
    m_stop = false;
    // Set before the thread exists, so there is no moment in which a started session looks idle.
    m_running = true;
    // The recorder's own log keeps a client's transfer (family 6 logs in its own forms).
    if (m_sim.Config().family != MF_N2150) {
        SimLogEntry e;
        e.kind = 3;
        e.item = 4;
        // The store's own time when it has one, else the PC's, so that the entry fits the
        // simulated log.
        e.time = m_store.Config().now ? m_store.Config().now : static_cast<std::uint32_t>(std::time(nullptr));
        m_store.AddLog(e);
    }
    // Request and settings are copied into the thread, which needs neither the message nor the
    // lock for them later.
    m_thread = std::thread([this, conn, r, c] { Run(conn, r, c); });
}

// Sums sampled bytes: the low three bits of each one read set the step to the next, 2 to 16 bytes.
// If byte 0 is 0x03, the step is 3 * 2 + 2 = 8; if byte 8 is 0x10, the sum is 0x13 and the step 2.
// The step is never 0, so the loop ends; the sum wraps at 16 bits and is 0 for no data.
std::uint16_t CSimBackup::MarkSum(const std::uint8_t* data, std::size_t size) {
    std::uint16_t sum = 0;
    for (std::size_t at = 0; at < size; at += static_cast<std::size_t>((data[at] & 7) * 2 + 2))
        sum = static_cast<std::uint16_t>(sum + data[at]);
    return sum;
}

void CSimBackup::Walk(const SimBackupRequest& r, const SimBackupConfig& c,
                      const std::function<bool(SimBackupUnit&&)>& out) const {
    std::size_t emitted = 0;
    // A negative count lifts the limit, and 0 lets nothing through.
    const std::size_t limit =
        c.units < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(c.units);
    // Wraps the callback so that both walkers share the limit. With a limit of 3, three units pass
    // and the fourth is built but refused, which ends the walk.
    auto capped = [&](SimBackupUnit&& u) {
        if (emitted >= limit) return false;
        ++emitted;
        return out(std::move(u));
    };
    if (m_sim.Config().generation == 0)
        WalkOlder(r, c, capped);
    else
        WalkNewer(r, c, capped);
}

std::uint32_t CSimBackup::DownloadKB(const SimBackupRequest& r) const {
    SimBackupConfig c;
    {
        std::lock_guard<std::mutex> g(m_m);
        c = m_config;
    }
    // A long range is walked for a while and the rest counted at the rate walked so far: the answer
    // must not keep the recorder's handler for minutes.
    constexpr auto kBudget = std::chrono::milliseconds(1500);
    const auto began = std::chrono::steady_clock::now();
    const std::uint32_t end = r.end ? r.end : m_store.Config().now;
    std::uint64_t bytes = 0, units = 0;
    std::uint32_t reached = r.start;
    bool cut = false;
    Walk(r, c, [&](SimBackupUnit&& u) {
        bytes += u.bytes.size();
        // Remembers how far the walk has come, for the estimate below; range units set no time and
        // do not move it.
        if (u.time > reached) reached = u.time;
        // The clock is looked at once in 1024 units, so the check costs little beside the
        // building.
        if (++units % 1024 == 0 && std::chrono::steady_clock::now() - began > kBudget) {
            cut = true;
            return false;
        }
        return true;
    });
    // Scales by time: a range from 1000 to 4600 cut at 1900 has covered 900 of 3600 seconds, so
    // the bytes count four times. A walk that ended by itself is not scaled.
    if (cut && reached > r.start && end > reached)
        bytes = bytes * (std::uint64_t(end) - r.start) / (std::uint64_t(reached) - r.start);
    // Rounds up to whole KB, so 1 byte gives 1 and 1025 bytes give 2, and holds the result to 32
    // bits instead of letting it wrap.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>((bytes + 1023) / 1024, 0xFFFFFFFFu));
}

namespace {

// The channels of a download with their spans and events clipped to [start, end).
std::vector<SimBackupChannel> SimBackupChannels(const CSimStore& store, int generation, int family,
                                                int channels, const SimBackupRequest& r,
                                                const SimBackupConfig& c, std::uint32_t start,
                                                std::uint32_t end) {
    // Sixteen entries whatever the recorder has, so the walkers can index by channel; unused ones
    // have no spans and are never active.
    std::vector<SimBackupChannel> ch(16);
    // Drops channels the recorder does not have: with 4 channels a mask of 0xFFFF becomes 0xF.
    const std::uint32_t mask = r.mask & ((channels >= 16 ? 0xFFFFu : (1u << channels) - 1u));
    for (const SimSpan& s : store.Spans(end)) {
        if (s.channel < 0 || s.channel >= 16 || !(mask >> s.channel & 1)) continue;
        // A span 90-150 in a request for 100-120 becomes 100-120; one outside the range ends up
        // with a >= b and is left out.
        const std::uint32_t a = std::max(s.start, start), b = std::min(s.end, end);
        if (a < b) ch[static_cast<std::size_t>(s.channel)].spans.push_back({s.channel, a, b});
    }
    // An event that overlaps the range is taken with its own start and end, which may lie outside
    // it; WalkNewer allows for an earlier start.
    for (const SimEvent& e : store.Events())
        if (e.channel >= 0 && e.channel < 16 && (mask >> e.channel & 1) && e.start < end && e.end > start)
            ch[static_cast<std::size_t>(e.channel)].events.push_back(e);
    for (int k = 0; k < 16; ++k) {
        SimBackupChannel& x = ch[static_cast<std::size_t>(k)];
        if (x.spans.empty()) continue;
        std::sort(x.spans.begin(), x.spans.end(),
                  [](const SimSpan& a, const SimSpan& b) { return a.start < b.start; });
        ClipParams p;
        p.generation = generation;
        p.family = family;
        p.channel = k;
        p.width = c.format.width;
        p.height = c.format.height;
        // The same clamp as in the walkers, so the clip's rate agrees with the number of pictures
        // they take for each second.
        p.fps = std::clamp(c.format.fps, 1, 30);
        auto clip = CSimLive::SharedCache()->Get(p);
        if (!clip) {
            x.spans.clear();  // no coder for it: the channel holds nothing
            continue;
        }
        // The stream starts at the channel's first recorded moment, in milliseconds; the product
        // is made in 64 bits because a time in seconds times 1000 does not fit in 32.
        x.stream = std::make_unique<CClipStream>(clip, static_cast<std::uint64_t>(x.spans[0].start) * 1000);
        // Tones exist just for the newer generation and the channels in audioMask. One that cannot
        // be made leaves the channel silent, with its video unaffected.
        if (generation != 0 && (c.audioMask >> k & 1)) {
            x.tone = std::make_unique<CAudioTone>(generation, family, k);
            if (!x.tone->Ok()) x.tone.reset();
        }
    }
    return ch;
}

// The first span start after t on any channel, `end` when none.
std::uint32_t SimBackupNextStart(const std::vector<SimBackupChannel>& ch, std::uint32_t t,
                                 std::uint32_t end) {
    // Starts at each channel's `next`, which Covers has already moved past finished spans. As
    // starts ascend, the first one after t is enough. The result lies after t or is `end`, so a
    // walker that jumps to it gets on.
    std::uint32_t next = end;
    for (const SimBackupChannel& x : ch)
        for (std::size_t i = x.next; i < x.spans.size(); ++i)
            if (x.spans[i].start > t) {
                next = std::min(next, x.spans[i].start);
                break;
            }
    return next;
}

}  // namespace

void CSimBackup::WalkNewer(const SimBackupRequest& r, const SimBackupConfig& c,
                           const std::function<bool(SimBackupUnit&&)>& out) const {
    const int family = m_sim.Config().family;
    // An end of 0 stands for the store's current time.
    const std::uint32_t end = r.end ? r.end : m_store.Config().now;
    if (r.start >= end) return;
    std::vector<SimBackupChannel> ch =
        SimBackupChannels(m_store, 1, family, m_sim.Config().channels, r, c, r.start, end);
    const int fps = std::clamp(c.format.fps, 1, 30);
    const bool host = SimBackupHostOrder(family);

    if (family == MF_N2150) {
        // The recorded ranges and events of the download, as day-range records.
        std::vector<DayRangeRecord6> records;
        for (const SimBackupChannel& x : ch) {
            for (const SimSpan& s : x.spans) {
                DayRangeRecord6 d;
                d.Set(DayRangeRecord6::channel, static_cast<std::uint8_t>(s.channel));
                d.Set(DayRangeRecord6::start_time, s.start);
                d.Set(DayRangeRecord6::end_time, s.end);
                records.push_back(d);
            }
            for (const SimEvent& e : x.events) {
                DayRangeRecord6 d;
                d.Set(DayRangeRecord6::channel, static_cast<std::uint8_t>(e.channel));
                d.Set(DayRangeRecord6::kind, static_cast<std::uint8_t>(e.kind));
                d.Set(DayRangeRecord6::start_time, e.start);
                d.Set(DayRangeRecord6::end_time, e.end);
                records.push_back(d);
            }
        }
        // At most 1000 records go in a unit: 2500 make units of 1000, 1000 and 500, and none make
        // no unit.
        for (std::size_t at = 0; at < records.size(); at += 1000) {
            SimBackupUnit u;
            u.kind = SimBackupUnitKind::Ranges;
            for (std::size_t i = at; i < std::min(records.size(), at + 1000); ++i)
                u.bytes.insert(u.bytes.end(), records[i].Data(), records[i].Data() + records[i].Size());
            if (!out(std::move(u))) return;
        }
    }

    // Numbers the stretches of recording from 1. A new one begins after a time in which no
    // requested channel recorded: spans 100-110 and 200-210 give segments 1 and 2, while one
    // channel pausing as another goes on changes nothing.
    std::uint32_t segment = 0;
    bool gap = true;
    for (std::uint32_t t = r.start; t < end;) {
        // Coverage is settled once for each second, so a channel sends either all pictures of a
        // second or none.
        std::uint16_t active = 0;
        for (int k = 0; k < 16; ++k)
            if (ch[static_cast<std::size_t>(k)].Covers(t)) active |= static_cast<std::uint16_t>(1u << k);
        if (!active) {
            gap = true;
            t = SimBackupNextStart(ch, t, end);
            continue;
        }
        if (gap) ++segment;
        gap = false;

        if (family == MF_S7000 || family == MF_VX3020) {
            // Events go out ahead of the pictures of the second they start in. One that began
            // before the range counts as starting with it: with a start of 90 and a range from 100
            // it is sent at 100.
            std::vector<SimEvent> starting;
            for (int k = 0; k < 16; ++k)
                for (const SimEvent& e : ch[static_cast<std::size_t>(k)].events)
                    if (std::max(e.start, r.start) == t) starting.push_back(e);
            if (!starting.empty()) {
                SimBackupUnit u;
                u.kind = SimBackupUnitKind::Events;
                u.time = t;
                u.bytes = host ? SimBackupEventBlock<BackupEventBlockHeaderT<FieldOrder::LE>,
                                                     BackupEventRecordT<FieldOrder::LE>>(starting)
                               : SimBackupEventBlock<BackupEventBlockHeaderT<FieldOrder::BE>,
                                                     BackupEventRecordT<FieldOrder::BE>>(starting);
                if (!out(std::move(u))) return;
            }
        }

        std::uint16_t audioChannels = 0;
        for (int k = 0; k < 16; ++k)
            if ((active >> k & 1) && ch[static_cast<std::size_t>(k)].tone)
                audioChannels |= static_cast<std::uint16_t>(1u << k);
        // The length of a block in milliseconds, from the first channel with audio and used for
        // all of them; 400 samples at 8000 a second would be 50.
        double audioPeriodMs = 0;
        for (int k = 0; k < 16 && audioPeriodMs == 0; ++k)
            if (audioChannels >> k & 1) {
                const CAudioTone& tone = *ch[static_cast<std::size_t>(k)].tone;
                audioPeriodMs = 1000.0 * tone.SamplesPerBlock() / tone.SampleRate();
            }
        // Counts from 0 in each second, so audio times stay tied to the second and rounding does
        // not build up over a long download.
        int audioUnits = 0;

        for (int f = 0; f < fps; ++f) {
            // Whole milliseconds, rounded down: at 30 pictures a second the second one is at 33
            // and the last at 966.
            const std::uint32_t ms = static_cast<std::uint32_t>(f * 1000 / fps);
            for (int k = 0; k < 16; ++k) {
                if (!(active >> k & 1)) continue;
                SimBackupChannel& x = ch[static_cast<std::size_t>(k)];
                // A copy, because the time is overwritten: a recorded picture carries the walk's
                // time and not the clip's.
                StreamFrame frame = x.stream->Next();
                frame.timeSeconds = t;
                frame.timeMilliseconds = ms;
                SimPlayFrame p;
                char name[16];
                std::snprintf(name, sizeof name, "CAM%02d", k + 1);
                p.cameraName = name;
                p.playClock = t;
                p.fileStyle = true;
                SimAudioBlock block;
                const SimAudioBlock* audio = nullptr;
                // Here each picture takes one block of its channel's tone along, so the separate
                // audio units below are skipped for these families.
                if (SimBackupP6000(family) && x.tone) {
                    const AudioBlock& b = x.tone->Next();
                    block = {k, std::span<const std::uint8_t>(b.data, b.size), b.predictor, b.stepIndex};
                    audio = &block;
                }
                SimUnitLayout layout;
                SimBackupUnit u;
                u.kind = SimBackupUnitKind::Video;
                u.channel = k;
                u.time = t;
                u.milliseconds = ms;
                u.segment = segment;
                u.key = frame.key;
                if (audio) u.audioMask = static_cast<std::uint16_t>(1u << k);
                // Also fills `layout`, which tells where the frame data begins and how long it is;
                // the marking below needs both.
                u.bytes = BuildPlayVideoUnit(family, k, frame, p, audio, &layout);
                const std::uint8_t kind = x.KindAt(t);
                const auto length = static_cast<std::uint32_t>(layout.dataLength);
                if (SimBackupP6000(family)) {
                    // The mark covers the video that follows the frame's 40-byte header.
                    const std::size_t videoAt = layout.dataAt + kP6000FrameHeaderSize;
                    // Summed over the picture's own bytes alone, so an audio block in the unit
                    // does not count.
                    const std::uint16_t sum = MarkSum(u.bytes.data() + videoAt, frame.size);
                    // The length, in contrast, runs from the frame's header to the end of the
                    // unit, audio included.
                    const std::uint32_t whole = static_cast<std::uint32_t>(u.bytes.size() - layout.dataAt);
                    SimBackupMarkFrame<DownloadFrameHeaderHostRecord>(u.bytes, t, whole, segment, kind, 3,
                                                                      sum, true);
                } else {
                    // This family's frames carry no mark: kind and sum are both 0.
                    const std::uint8_t markKind = family == MF_P7000 ? 0 : 2;
                    const std::uint16_t sum =
                        family == MF_P7000 ? 0 : MarkSum(u.bytes.data() + layout.dataAt, length);
                    if (host)
                        SimBackupMarkFrame<DownloadFrameHeaderHostRecord>(u.bytes, t, length, segment, kind,
                                                                          markKind, sum, false);
                    else
                        SimBackupMarkFrame<DownloadFrameHeaderRecord>(u.bytes, t, length, segment, kind,
                                                                      markKind, sum, false);
                }
                // Returning here leaves all the loops at once; a refused unit means that nothing
                // more is wanted.
                if (!out(std::move(u))) return;
            }
            // The audio of this picture's share of the second.
            if (!audioChannels || SimBackupP6000(family)) continue;
            // Sends the blocks that begin before this picture's share of the second ends. With 10
            // pictures a second and blocks of 64 ms, picture 0 is followed by those at 0 and 64,
            // picture 1 by those at 128 and 192.
            while (audioUnits * audioPeriodMs < (f + 1) * 1000.0 / fps) {
                const auto ams = static_cast<std::uint32_t>(audioUnits * audioPeriodMs);
                ++audioUnits;
                // One block from each channel with audio, so their tones advance in step.
                std::vector<SimAudioBlock> blocks;
                for (int k = 0; k < 16; ++k)
                    if (audioChannels >> k & 1) {
                        const AudioBlock& b = ch[static_cast<std::size_t>(k)].tone->Next();
                        blocks.push_back(
                            {k, std::span<const std::uint8_t>(b.data, b.size), b.predictor, b.stepIndex});
                    }
                // Family 2 sends one channel's block a unit, behind its 128-byte header.
                const std::size_t units = family == MF_P7000 ? blocks.size() : 1;
                for (std::size_t i = 0; i < units; ++i) {
                    SimBackupUnit u;
                    u.kind = SimBackupUnitKind::Audio;
                    u.time = t;
                    u.milliseconds = ams;
                    if (family == MF_P7000) {
                        // Built as for playback, then cut: the bytes before kP7000PlayAudioAt give
                        // way to the download's own header, and the length set below counts what
                        // follows them.
                        const SimBackupBytes play = BuildPlayAudioUnit(family, std::span(&blocks[i], 1));
                        if (play.size() < static_cast<std::size_t>(live_unit::kP7000PlayAudioAt)) return;
                        BackupP7000AudioHeaderRecord h;
                        h.Set(BackupP7000AudioHeaderRecord::magic, AudioBlockMagic);
                        h.Set(BackupP7000AudioHeaderRecord::time, t);
                        h.Set(BackupP7000AudioHeaderRecord::length,
                              static_cast<std::uint32_t>(play.size() - live_unit::kP7000PlayAudioAt));
                        h.Set(BackupP7000AudioHeaderRecord::mask, 1u << blocks[i].channel);
                        u.bytes.assign(h.Data(), h.Data() + h.Size());
                        u.bytes.insert(u.bytes.end(), play.begin() + live_unit::kP7000PlayAudioAt,
                                       play.end());
                        u.channel = blocks[i].channel;
                        u.audioMask = static_cast<std::uint16_t>(1u << blocks[i].channel);
                    } else {
                        const SimBackupBytes live = BuildLiveAudioUnit(family, blocks);
                        // A unit with nothing behind its head holds no audio; this step is then
                        // skipped and the walk goes on.
                        if (live.size() <= static_cast<std::size_t>(live_unit::kAudioBlocksAt)) break;
                        const SimBackupBytes body(live.begin() + live_unit::kAudioBlocksAt, live.end());
                        u.bytes = host ? SimBackupAudioUnit<BackupAudioHeaderHostRecord>(family, body, t, ams,
                                                                                         audioChannels)
                                       : SimBackupAudioUnit<BackupAudioHeaderRecord>(family, body, t, ams,
                                                                                     audioChannels);
                        // One unit holds the blocks of all channels with audio: the mask names
                        // them all, while `channel` is just the lowest.
                        u.audioMask = audioChannels;
                        u.channel = blocks[0].channel;
                    }
                    if (!out(std::move(u))) return;
                }
            }
        }
        ++t;
    }
}

// Goes through the range second by second like WalkNewer, but yields pictures only: no audio,
// events, ranges or segment numbers.
void CSimBackup::WalkOlder(const SimBackupRequest& r, const SimBackupConfig& c,
                           const std::function<bool(SimBackupUnit&&)>& out) const {
    const std::uint32_t end = r.end ? r.end : m_store.Config().now;
    if (r.start >= end) return;
    std::vector<SimBackupChannel> ch =
        SimBackupChannels(m_store, 0, m_sim.Config().family, m_sim.Config().channels, r, c, r.start, end);
    const int fps = std::clamp(c.format.fps, 1, 30);
    for (std::uint32_t t = r.start; t < end;) {
        std::uint16_t active = 0;
        for (int k = 0; k < 16; ++k)
            if (ch[static_cast<std::size_t>(k)].Covers(t)) active |= static_cast<std::uint16_t>(1u << k);
        if (!active) {
            // Jumps over a time without recordings, or to `end`, which finishes the loop.
            t = SimBackupNextStart(ch, t, end);
            continue;
        }
        for (int f = 0; f < fps; ++f)
            for (int k = 0; k < 16; ++k) {
                if (!(active >> k & 1)) continue;
                const StreamFrame& frame = ch[static_cast<std::size_t>(k)].stream->Next();
                // The recording time, then no unit mark; the PES packet follows.
                SimBackupUnit u;
                u.channel = k;
                u.time = t;
                u.milliseconds = static_cast<std::uint32_t>(f * 1000 / fps);
                u.key = frame.key;
                // Eight bytes come before the picture: the time in the first four, big-endian, and
                // zeros in the rest. A time of 0x01020304 gives 01 02 03 04 00 00 00 00.
                u.bytes.assign(8, 0);
                bo::WriteBE32(u.bytes.data(), t);
                u.bytes.insert(u.bytes.end(), frame.data, frame.data + frame.size);
                if (!out(std::move(u))) return;
            }
        ++t;
    }
}

// Splits a unit into messages of at most `fragment` payload bytes. The value must be at least 1,
// or `at` would never advance; Run clamps it.
void CSimBackup::SendUnit(int conn, int code, const std::vector<std::uint8_t>& unit, int fragment,
                          int channel) {
    const bool older = m_sim.Config().generation == 0;
    std::size_t at = 0;
    // The test comes last so that an empty unit still goes out as one message, marked as the last.
    do {
        const std::size_t n = std::min(unit.size() - at, static_cast<std::size_t>(fragment));
        ProtocolHeader h = ProtocolHeader::Make(code, static_cast<int>(n));
        // Tells the receiver where a unit ends: 2500 bytes in fragments of 1000 go as 1000, 1000
        // and 500, and only the third is marked.
        h.SetLastFragment(at + n == unit.size());
        h.SetCamID(channel);
        if (older) h.SetSubType(CSimSearch::OlderSubType(m_sim.Config().channels));
        // The result is not looked at; Run tests the connection before the next unit.
        m_sim.Send(conn, h, unit.data() + at, n);
        at += n;
    } while (at < unit.size());
}

void CSimBackup::Run(int conn, SimBackupRequest r, SimBackupConfig c) {
    const bool older = m_sim.Config().generation == 0;
    const int fragment = std::clamp(c.fragment, 1, ProtocolHeader::kMaxPayload);
    // The older generation announces its channels before the first unit; the newer one starts with
    // data.
    if (older) {
        ResultRecord info;
        info.Set(ResultRecord::result, 0x0000FFFFu | (2u << 20));
        ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_CHANNEL_INFO, static_cast<int>(info.Size()));
        h.SetLastFragment(true);
        h.SetSubType(CSimSearch::OlderSubType(m_sim.Config().channels));
        m_sim.Send(conn, h, info.Data(), info.Size());
    }
    std::size_t sincePart = 0;
    std::uint32_t part = 0;
    bool stopped = false, failed = false;
    int index = 0;
    Walk(r, c, [&](SimBackupUnit&& u) {
        // Looked at before each unit. A stop is remembered in `stopped`, because the closing
        // messages below depend on how the walk ended.
        if (m_stop) {
            stopped = true;
            return false;
        }
        if (!m_sim.IsOpen(conn)) return false;
        // With failAfter at 2, two units go out and the failure takes the place of the third. A
        // negative value turns this off, and a download with no further unit ends normally.
        if (!older && c.failAfter >= 0 && index == c.failAfter) {
            ResultRecord res;
            res.Set(ResultRecord::result, c.failCode);
            m_sim.Send(conn, ProtocolHeader::Make(cmd::TRANS_ON_FAIL, static_cast<int>(res.Size())),
                       res.Data(), res.Size());
            failed = true;
            return false;
        }
        ++index;
        // Read before the unit is moved into m_sent below.
        const std::size_t size = u.bytes.size();
        const int channel = u.channel;
        SendUnit(conn, older ? cmd::TRANS_ON_ACK : cmd::TRANS_ON_DATA, u.bytes, fragment, channel);
        {
            std::lock_guard<std::mutex> g(m_m);
            // Keeps the first keepUnits units and lets later ones go, which bounds the memory of a
            // long download; m_sentCount still counts them all.
            if (m_sent.size() < c.keepUnits) m_sent.push_back(std::move(u));
        }
        ++m_sentCount;
        sincePart += size;
        // Announces a new part once enough bytes have gone out. With partBytes at 1000 and units
        // of 600 this happens after the second; the 200 bytes over are not carried on. Part
        // numbers start at 1.
        if (!older && c.partBytes > 0 && sincePart >= static_cast<std::size_t>(c.partBytes)) {
            sincePart = 0;
            ResultRecord res;
            res.Set(ResultRecord::result, ++part);
            m_sim.Send(conn, ProtocolHeader::Make(cmd::TRANS_ON_RESTART, static_cast<int>(res.Size())),
                       res.Data(), res.Size());
        }
        if (c.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        return true;
    });
    // The failure message was the session's last word, so no done message follows it.
    if (failed) {
        m_running = false;
        return;
    }
    // The older recorder ends on the client's stop; the newer one says when it is done.
    if (older) {
        // All units are out, but the session stays until the client stops it, a new session
        // replaces it or the connection closes.
        while (!stopped && !m_stop && m_sim.IsOpen(conn))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_OFF_ACK);
        h.SetSubType(CSimSearch::OlderSubType(m_sim.Config().channels));
        m_sim.Send(conn, h);
    } else if (!stopped && !m_stop) {
        m_sim.Send(conn, ProtocolHeader::Make(cmd::TRANS_ON_DONE));
    }
    // Cleared after the closing message, so a session seen as ended has nothing more to send.
    m_running = false;
}
