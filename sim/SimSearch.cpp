/*
 * Answers a simulated recorder's search, log, status, recording and backup-size requests. The
 * constructor registers handlers with the simulator; a typical handler loads the request record,
 * has the store build the reply bytes, and passes them to a shared step that sends a refusal, a
 * no-data result or the fragmented answer. Settings, refusals and the size callback are guarded by
 * one mutex, which is released before anything is sent or the store is asked. The clock is a
 * separate atomic, read when a request is handled.
 */
#include "sim/SimSearch.h"

#include <algorithm>

#include "platform/base/ByteOrder.h"
#include "records/CommandCodes.h"
#include "records/Search.h"
#include "records/Status.h"

namespace {
// Result words at the head of a refusal; the second is followed by the measured size and the
// limit.
constexpr int kNoData = 83, kBigData = 87;
}  // namespace

// The clock starts at the store's configured time, so spans generated up to then are already in
// the past. Install runs in the body, when the members are ready, because its handlers keep
// `this`; the object must outlive any request dispatched to them.
CSimSearch::CSimSearch(CDvrSim& sim, CSimStore& store, std::function<void(int)> push)
    : m_sim(sim), m_store(store), m_push(std::move(push)), m_now(store.Config().now) {
    Install();
}

// Replaces all settings at once. An answer being sent keeps its old fragment size, since
// SendAnswer reads it once at the start.
void CSimSearch::SetConfig(const SimSearchConfig& c) {
    std::lock_guard<std::mutex> g(m_m);
    m_config = c;
}

// An empty function brings back the store's own estimate, because the backup handler tests the
// callback before calling it.
void CSimSearch::SetDownloadSize(DownloadSize size) {
    std::lock_guard<std::mutex> g(m_m);
    m_downloadSize = std::move(size);
}

SimSearchConfig CSimSearch::Config() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_config;
}

void CSimSearch::SetRefusal(int requestCode, int code) {
    std::lock_guard<std::mutex> g(m_m);
    // Zero is erased rather than stored, so that a 0 from RefusalFor can mean "not refused".
    if (code)
        m_refusals[requestCode] = code;
    else
        m_refusals.erase(requestCode);
}

int CSimSearch::RefusalFor(int requestCode) const {
    std::lock_guard<std::mutex> g(m_m);
    auto it = m_refusals.find(requestCode);
    return it == m_refusals.end() ? 0 : it->second;
}

// The thresholds are lower bounds: 12 channels get 3, as 8 do.
int CSimSearch::OlderSubType(int channels) {
    return channels >= 16 ? 1 : channels >= 8 ? 3 : 0;
}

// Generation 0 alone gets a sub-type; other generations keep what Make produced.
ProtocolHeader CSimSearch::Header(int code, int size) const {
    ProtocolHeader h = ProtocolHeader::Make(code, size);
    if (m_sim.Config().generation == 0) h.SetSubType(OlderSubType(m_sim.Config().channels));
    return h;
}

void CSimSearch::SendAnswer(int conn, int code, const std::vector<std::uint8_t>& payload) {
    // The lower bound of 1 keeps the loop moving forward; with 0 it would send empty fragments
    // forever. The upper bound keeps a fragment within what a header may announce.
    const int frag = std::clamp(Config().fragment, 1, ProtocolHeader::kMaxPayload);
    std::size_t at = 0;
    // The body runs at least once, so an empty payload still sends one header of size 0 marked as
    // last. With 2500 bytes and a fragment of 1000 the sizes are 1000, 1000 and 500; with 2000
    // bytes the second fragment ends exactly at the end and carries the mark, and no empty third
    // one follows.
    do {
        const std::size_t n = std::min(payload.size() - at, static_cast<std::size_t>(frag));
        ProtocolHeader h = Header(code, static_cast<int>(n));
        h.SetLastFragment(at + n == payload.size());
        m_sim.Send(conn, h, payload.data() + at, n);
        at += n;
    } while (at < payload.size());
}

void CSimSearch::SendRefusal(int conn, int code, std::uint32_t result,
                             const std::vector<std::uint32_t>& more) {
    // The result and the extra words are big-endian, 4 bytes each: {kb, limit} after the result
    // makes 12 bytes. The refusal goes out whole, without regard to the fragment setting.
    std::vector<std::uint8_t> b(4 + 4 * more.size());
    bo::WriteBE32(b.data(), result);
    for (std::size_t i = 0; i < more.size(); ++i) bo::WriteBE32(b.data() + 4 + 4 * i, more[i]);
    ProtocolHeader h = Header(code, static_cast<int>(b.size()));
    h.SetLastFragment(true);
    m_sim.Send(conn, h, b.data(), b.size());
}

void CSimSearch::OnRecord(const SimMessage& m, bool on) {
    const bool older = m_sim.Config().generation == 0;
    const int ack = on ? cmd::REC_ON_ACK : cmd::REC_OFF_ACK, nack = on ? cmd::REC_ON_NACK : cmd::REC_OFF_NACK;
    // Checked before the store is touched, so a refused switch changes neither the recording state
    // nor the log.
    if (const int r = RefusalFor(m.Command()))
        return SendRefusal(m.conn, nack, static_cast<std::uint32_t>(r));
    const bool changed = m_store.SetRecording(on, m_now);
    // Logged even if the state was already as asked. A real switch therefore leaves two entries,
    // this one and the one SetRecording adds; a repeat leaves one.
    m_store.AddLog({3, on ? 5 : 6, m_now.load(), -1, "admin", ""});
    // Generation 0 is acknowledged with a bare header, other generations with a record holding the
    // new state.
    if (older) {
        m_sim.Send(m.conn, Header(ack, 0));
    } else {
        RecAckRecord r;
        r.Set(RecAckRecord::status, on ? RecAckRecord::kOn : RecAckRecord::kOff);
        m_sim.Send(m.conn, Header(ack, static_cast<int>(r.Size())), r.Data(), r.Size());
    }
    // The push follows the acknowledgement and goes out only on a real change: a second "on" is
    // acknowledged but not pushed.
    if (changed && m_push) m_push(on ? cmd::REC_STATUS_ON : cmd::REC_STATUS_OFF);
}

void CSimSearch::Install() {
    // An answer from the store, or the refusal on demand, or 83 when the store has nothing.
    auto answer = [this](int conn, int request, int ack, int nack, const std::vector<std::uint8_t>& data) {
        // The caller has already built the data, so a refusal discards it; a configured refusal
        // also wins over the no-data result.
        if (const int r = RefusalFor(request)) return SendRefusal(conn, nack, static_cast<std::uint32_t>(r));
        if (data.empty()) return SendRefusal(conn, nack, kNoData);
        SendAnswer(conn, ack, data);
    };
    const std::uint32_t all = 0xFFFF;
    auto month = [this, answer](int req, int ack, int nack) {
        // The codes and `answer` are captured by copy because the handler runs after Install has
        // returned, when references to its locals would dangle.
        m_sim.SetHandler(req, [=, this](CDvrSim&, const SimMessage& m) {
            answer(m.conn, req, ack, nack, m_store.MonthAnswer(m_now));
        });
    };
    month(cmd::PLAY_INFO_MONTH_REQ, cmd::PLAY_INFO_MONTH_ACK, cmd::PLAY_INFO_MONTH_NACK);
    month(cmd::TRANS_INFO_MONTH_REQ, cmd::TRANS_INFO_MONTH_ACK, cmd::TRANS_INFO_MONTH_NACK);
    auto day = [this, answer, all](int req, int ack, int nack) {
        m_sim.SetHandler(req, [=, this](CDvrSim&, const SimMessage& m) {
            SearchDayRequest d;
            d.Load(m.payload.data(), m.payload.size());
            answer(
                m.conn, req, ack, nack,
                m_store.DayAnswer(static_cast<int>(d.Get(SearchDayRequest::year)),
                                  d.Get(SearchDayRequest::month), d.Get(SearchDayRequest::day), all, m_now));
        });
    };
    day(cmd::PLAY_INFO_DAY_REQ, cmd::PLAY_INFO_DAY_ACK, cmd::PLAY_INFO_DAY_NACK);
    day(cmd::TRANS_INFO_DAY_REQ, cmd::TRANS_INFO_DAY_ACK, cmd::TRANS_INFO_DAY_NACK);
    m_sim.SetHandler(cmd::EVENT_INFO_REQ, [this, answer](CDvrSim&, const SimMessage& m) {
        answer(m.conn, cmd::EVENT_INFO_REQ, cmd::EVENT_INFO_ACK, cmd::EVENT_INFO_NACK, m_store.EventAnswer());
    });
    // Code 332 is the paged event request at 8 bytes and the interval request at 24.
    m_sim.SetHandler(cmd::EVENT_INFO_REQ_BYPG, [this, answer](CDvrSim&, const SimMessage& m) {
        // The two requests share a code, so payload size is what tells them apart.
        if (m.payload.size() == EventPageRequest::kSize) {
            EventPageRequest r;
            r.Load(m.payload.data(), m.payload.size());
            // The all-ones kind becomes -1, which EventPageAnswer takes as every kind.
            const std::uint32_t kind = r.Get(EventPageRequest::event_kind);
            answer(m.conn, cmd::EVENT_INFO_REQ_BYPG, cmd::EVENT_INFO_ACK_BYPG, cmd::EVENT_INFO_NACK_BYPG,
                   m_store.EventPageAnswer(kind == 0xFFFFFFFFu ? -1 : static_cast<int>(kind),
                                           static_cast<int>(r.Get(EventPageRequest::page)),
                                           Config().eventsPerPage));
            return;
        }
        TimeRangePayload t;
        t.Load(m.payload.data(), m.payload.size());
        // An interval request uses the unpaged reply codes, and its refusal is looked up under its
        // own request name.
        answer(
            m.conn, cmd::INTERVAL_INFO_REQ, cmd::EVENT_INFO_ACK, cmd::EVENT_INFO_NACK,
            m_store.IntervalAnswer(t.Get(TimeRangePayload::channel_mask), t.Get(TimeRangePayload::start_time),
                                   t.Get(TimeRangePayload::end_time), m_now));
    });
    m_sim.SetHandler(cmd::EVENT_TIME_REQ, [this, answer](CDvrSim&, const SimMessage& m) {
        TimeRangePayload t;
        t.Load(m.payload.data(), m.payload.size());
        // Here the kind field is a mask of EventKindBit values, not a single kind.
        answer(
            m.conn, cmd::EVENT_TIME_REQ, cmd::EVENT_INFO_ACK, cmd::EVENT_INFO_NACK,
            m_store.EventTimeAnswer(t.Get(TimeRangePayload::channel_mask), t.Get(TimeRangePayload::kind),
                                    t.Get(TimeRangePayload::start_time), t.Get(TimeRangePayload::end_time)));
    });
    m_sim.SetHandler(cmd::LOG_INFO_REQ, [this, answer](CDvrSim&, const SimMessage& m) {
        answer(m.conn, cmd::LOG_INFO_REQ, cmd::LOG_INFO_ACK, cmd::LOG_INFO_NACK, m_store.LogAnswer(false));
    });
    m_sim.SetHandler(cmd::LOG_DETAIL_INFO_REQ, [this, answer](CDvrSim&, const SimMessage& m) {
        answer(m.conn, cmd::LOG_DETAIL_INFO_REQ, cmd::LOG_DETAIL_INFO_ACK, cmd::LOG_DETAIL_INFO_NACK,
               m_store.LogAnswer(Config().extendedLog));
    });
    m_sim.SetHandler(cmd::STATUS_INFO_REQ, [this, answer](CDvrSim&, const SimMessage& m) {
        answer(m.conn, cmd::STATUS_INFO_REQ, cmd::STATUS_INFO_ACK, cmd::STATUS_INFO_NACK,
               m_store.StatusAnswer(m_now, !Config().statusShort));
    });
    // The older lists; an empty list is still an answer.
    auto older = [this](int req, int ack, int nack) {
        m_sim.SetHandler(req, [=, this](CDvrSim&, const SimMessage& m) {
            // This path does not go through `answer`, which would turn an empty list into a
            // refusal; SendAnswer sends it as one empty fragment.
            if (const int r = RefusalFor(req))
                return SendRefusal(m.conn, nack, static_cast<std::uint32_t>(r));
            IntervalRequestRecord q;
            q.Load(m.payload.data(), m.payload.size());
            SendAnswer(m.conn, ack, m_store.OlderIntervalList(q.Mask(), m_now));
        });
    };
    older(cmd::PLAY_INFO_REQ, cmd::PLAY_INFO_ACK, cmd::PLAY_INFO_NACK);
    older(cmd::TRANS_INFO_REQ, cmd::TRANS_INFO_ACK, cmd::TRANS_INFO_NACK);
    m_sim.SetHandler(cmd::REC_ON_REQ, [this](CDvrSim&, const SimMessage& m) { OnRecord(m, true); });
    m_sim.SetHandler(cmd::REC_OFF_REQ, [this](CDvrSim&, const SimMessage& m) { OnRecord(m, false); });
    // The newer backup query: the size of the range in KB, or "Big data!" with both volumes.
    if (m_sim.Config().generation != 0) {
        m_sim.SetHandler(cmd::TRANS_ON_REQ, [this](CDvrSim&, const SimMessage& m) {
            if (const int r = RefusalFor(cmd::TRANS_ON_REQ))
                return SendRefusal(m.conn, cmd::TRANS_ON_NACK, static_cast<std::uint32_t>(r));
            TimeRangePayload t;
            t.Load(m.payload.data(), m.payload.size());
            const long long fixed = Config().sizeKB;
            DownloadSize sizeOf;
            {
                // The callback is copied under the lock and called after it is released, so it may
                // call back into this object without deadlocking on the mutex.
                std::lock_guard<std::mutex> g(m_m);
                sizeOf = m_downloadSize;
            }
            const std::uint32_t mask = t.Get(TimeRangePayload::channel_mask),
                                from = t.Get(TimeRangePayload::start_time),
                                to = t.Get(TimeRangePayload::end_time);
            // A configured size of 0 or more comes first, then the callback, then the store's
            // estimate.
            const std::uint32_t kb = fixed >= 0 ? static_cast<std::uint32_t>(fixed)
                                     : sizeOf   ? sizeOf(mask, from, to)
                                                : m_store.SizeKB(mask, from, to, m_now);
            // A fixed size skips both this check and the limit, so a configured 0 is acknowledged
            // as 0.
            if (kb == 0 && fixed < 0) return SendRefusal(m.conn, cmd::TRANS_ON_NACK, kNoData);
            const std::uint32_t limit = m_store.Config().limitKB;
            // Equal to the limit still passes. With a limit of 4000, a size of 5000 is refused
            // with the words 87, 5000, 4000.
            if (kb > limit && fixed < 0)
                return SendRefusal(m.conn, cmd::TRANS_ON_NACK, kBigData, {kb, limit});
            ResultRecord r;
            r.Set(ResultRecord::result, kb);
            ProtocolHeader h = Header(cmd::TRANS_ON_ACK, static_cast<int>(r.Size()));
            h.SetLastFragment(true);
            m_sim.Send(m.conn, h, r.Data(), r.Size());
        });
    }
}
