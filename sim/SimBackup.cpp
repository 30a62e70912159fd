#include "sim/SimBackup.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/StreamHeaders.h"
#include "records/Live.h"
#include "records/Search.h"
#include "records/Status.h"
#include "sim/SimSearch.h"

namespace {
constexpr std::uint32_t kEventLogMagic = 0x20100611;
}  // namespace

CSimBackup::CSimBackup(CDvrSim& sim, CSimStore& store) : m_sim(sim), m_store(store) {
    const bool older = m_sim.Config().generation == 0;
    m_sim.SetHandler(older ? cmd::TRANS_ON_REQ_OLD : cmd::TRANS_DATA_REQ,
                     [this, older](CDvrSim&, const SimMessage& m) {
                         std::uint32_t start = 0;
                         if (older) {
                             IntervalRequestRecord r;
                             r.Load(m.payload.data(), m.payload.size());
                             start = r.Get(IntervalRequestRecord::start_time);
                         } else {
                             TimeRangePayload t;
                             t.Load(m.payload.data(), m.payload.size());
                             start = t.Get(TimeRangePayload::start_time);
                         }
                         Start(m.conn, start);
                     });
    m_sim.SetHandler(cmd::TRANS_OFF_REQ, [this](CDvrSim&, const SimMessage&) { m_stop = true; });
}

CSimBackup::~CSimBackup() {
    StopSession();
}

void CSimBackup::SetConfig(const SimBackupConfig& c) {
    std::lock_guard<std::mutex> g(m_m);
    m_config = c;
}

std::vector<std::vector<std::uint8_t>> CSimBackup::SentUnits() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_sent;
}

void CSimBackup::StopSession() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void CSimBackup::Start(int conn, std::uint32_t start) {
    // Runs on the loop thread: a session before this one is told to stop and its thread joined.
    StopSession();
    SimBackupConfig c;
    {
        std::lock_guard<std::mutex> g(m_m);
        c = m_config;
        m_sent.clear();
    }
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this, conn, start, c] { Run(conn, start, c); });
}

std::vector<std::uint8_t> CSimBackup::MakeUnit(int family, int generation, int index, int unitBytes,
                                               std::uint32_t time) {
    // Every fourth unit is audio, every ninth of families 5 and 7 an event-log unit.
    const bool audio = index % 4 == 3;
    const bool eventLog = (family == MF_S7000 || family == MF_VX3020) && index % 9 == 8;
    std::size_t size = static_cast<std::size_t>(std::max(unitBytes, 64)) / (audio ? 4 : 1);
    std::vector<std::uint8_t> u;
    if (generation != 0 && family == MF_P6000) {
        // The download frame header, then the P6000 frame.
        const std::size_t video = size;
        u.assign(kDownloadFrameHeaderSize + kP6000FrameHeaderSize + video, 0);
        P6000FrameHeaderRecord h;
        h.Set(P6000FrameHeaderRecord::marker, kP6000FrameMarker);
        h.Set(P6000FrameHeaderRecord::channel_word, static_cast<std::uint32_t>(index % 4));
        h.Set(P6000FrameHeaderRecord::time, time);
        h.Set(P6000FrameHeaderRecord::size_word, static_cast<std::uint32_t>(video & 0xFFFFF));
        h.Set(P6000FrameHeaderRecord::type_word, index % 8 == 0 ? 1u : 0u);
        std::memcpy(u.data() + kDownloadFrameHeaderSize, h.Data(), h.Size());
        for (std::size_t i = 0; i < video; ++i)
            u[kDownloadFrameHeaderSize + kP6000FrameHeaderSize + i] =
                static_cast<std::uint8_t>(index * 31 + i);
        return u;
    }
    u.assign(size, 0);
    for (std::size_t i = 0; i < size; ++i) u[i] = static_cast<std::uint8_t>(index * 17 + i * 3);
    if (generation == 0) {
        bo::WriteBE32(u.data(), time);  // the older frame's time; no unit mark
        u[4] = u[5] = 0;
        return u;
    }
    const std::uint32_t magic = eventLog ? kEventLogMagic : audio ? AudioBlockMagic : P7000VideoMagic;
    // Families 7, 8 and 10 send the word in their own order.
    if (family == MF_VX3020 || family == MF_VX3020N || family == MF_TW7000)
        bo::WriteLE32(u.data() + 16, magic);
    else
        bo::WriteBE32(u.data() + 16, magic);
    return u;
}

void CSimBackup::SendUnit(int conn, int code, const std::vector<std::uint8_t>& unit, int fragment,
                          int channel) {
    const bool older = m_sim.Config().generation == 0;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(unit.size() - at, static_cast<std::size_t>(fragment));
        ProtocolHeader h = ProtocolHeader::Make(code, static_cast<int>(n));
        h.SetLastFragment(at + n == unit.size());
        h.SetCamID(channel);
        if (older) h.SetSubType(CSimSearch::OlderSubType(m_sim.Config().channels));
        m_sim.Send(conn, h, unit.data() + at, n);
        at += n;
    } while (at < unit.size());
}

void CSimBackup::Run(int conn, std::uint32_t start, SimBackupConfig c) {
    const int family = m_sim.Config().family;
    const bool older = m_sim.Config().generation == 0;
    const int fragment = std::clamp(c.fragment, 1, ProtocolHeader::kMaxPayload);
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
    bool stopped = false;
    for (int i = 0; i < c.units; ++i) {
        if (m_stop) {
            stopped = true;
            break;
        }
        if (!m_sim.IsOpen(conn)) break;
        if (!older && c.failAfter >= 0 && i == c.failAfter) {
            ResultRecord r;
            r.Set(ResultRecord::result, c.failCode);
            ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_ON_FAIL, static_cast<int>(r.Size()));
            m_sim.Send(conn, h, r.Data(), r.Size());
            m_running = false;
            return;
        }
        const auto unit =
            MakeUnit(family, older ? 0 : 1, i, c.unitBytes, start + static_cast<std::uint32_t>(i));
        {
            std::lock_guard<std::mutex> g(m_m);
            m_sent.push_back(unit);
        }
        SendUnit(conn, older ? cmd::TRANS_ON_ACK : cmd::TRANS_ON_DATA, unit, fragment, i % 4);
        sincePart += unit.size();
        if (!older && c.partBytes > 0 && sincePart >= static_cast<std::size_t>(c.partBytes)) {
            sincePart = 0;
            ResultRecord r;
            r.Set(ResultRecord::result, ++part);
            m_sim.Send(conn, ProtocolHeader::Make(cmd::TRANS_ON_RESTART, static_cast<int>(r.Size())),
                       r.Data(), r.Size());
        }
        if (c.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
    }
    // The older recorder ends on the client's stop; the newer one says when it is done.
    if (older) {
        while (!stopped && !m_stop && m_sim.IsOpen(conn))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_OFF_ACK);
        h.SetSubType(CSimSearch::OlderSubType(m_sim.Config().channels));
        m_sim.Send(conn, h);
    } else if (!stopped) {
        m_sim.Send(conn, ProtocolHeader::Make(cmd::TRANS_ON_DONE));
    }
    m_running = false;
}
