// Backing up a recorder's recordings: the older transfer (its writer made here, frames gathered from
// TRANS_ON_ACK) and the newer backup (the pages' writer, size answers, TRANS_ON_DATA by family,
// restart, done and fail), and the stop of both. Frames are gathered in the main window's transfer
// buffer, which one connection holds at a time.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "records/StreamHeaders.h"
#include "protocol/Transport.h"
#include "records/Search.h"

namespace {

constexpr int kNoticeNone = -1;

// Codes of the newer refusals and failures, and their notice detail (kind 6, or kind 4 for 83).
struct TransNotice {
    int code, kind, detail;
};
constexpr TransNotice kOnNotices[] = {{1, 6, 0}, {53, 6, 4}, {83, 4, 0}, {86, 6, 3}, {87, 6, 5}, {98, 6, 6}};
constexpr TransNotice kFailNotices[] = {{1, 6, 0}, {53, 6, 4}, {83, 4, 0}, {86, 6, 3}, {98, 6, 6}};
constexpr TransNotice kOffNotices[] = {{1, 6, 0}, {2, 6, 1}};

template <std::size_t N>
const TransNotice* Find(const TransNotice (&t)[N], int code) {
    for (const auto& r : t)
        if (r.code == code) return &r;
    return nullptr;
}

void PutWords(std::vector<BYTE>& out, std::initializer_list<DWORD> words) {
    for (DWORD w : words) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&w);
        out.insert(out.end(), p, p + sizeof w);
    }
}

void PutHeader(std::vector<BYTE>& out, const ProtocolHeader& h) {
    const BYTE* p = reinterpret_cast<const BYTE*>(h.w);
    out.insert(out.end(), p, p + ProtocolHeader::kSize);
}

// The kind of a newer frame from the word at byte 16; `asIs` where the family sends it unconverted.
DWORD FrameKind(int family, DWORD raw, DWORD be) {
    switch (family) {
        case MF_S7000:
        case MF_VX3020: {
            const DWORD v = family == MF_VX3020 ? raw : be;
            return v == P7000VideoMagic ? 0 : v == AudioBlockMagic ? 1 : v == 0x20100611 ? 2 : 3;
        }
        case MF_N2150:
            return be == P7000VideoMagic ? 0 : be == AudioBlockMagic ? 1 : 2;
        default: {
            const DWORD v = (family == MF_VX3020N || family == MF_TW7000) ? raw : be;
            return v == P7000VideoMagic ? 1 : 0;
        }
    }
}

// The receive thread's pause by the older writer's queue.
DWORD OlderThrottleMs(int q) {
    return q < 30 ? 0 : q < 60 ? 1 : q < 120 ? 10 : 100;
}

}  // namespace

// ---- the buffer and the writers -----------------------------------------------------------------------

bool CDvrConnection::TakeTransferBuffer() {
    CCsGuard g(m_csTransfer);
    if (m_pTransferBuf) return true;
    BYTE* b = m_host.AcquireTransferBuffer(this);
    if (!b) return false;
    m_pTransferBuf = b;
    m_nTransferFill = 0;
    m_bTransferDropping = false;
    return true;
}

void CDvrConnection::GiveBackTransferBuffer() {
    CCsGuard g(m_csTransfer);
    if (!m_pTransferBuf) return;
    m_pTransferBuf = nullptr;
    m_nTransferFill = 0;
    m_host.ReleaseTransferBuffer(this);
}

namespace {
// Stops a writer taken out of its member: drained to `keep` entries first when asked, then the stop
// flag, its thread's end, its window and the object.
void StopWriter(ITransferWriter* w, int keep) {
    if (!w) return;
    if (keep >= 0) w->WaitQueueAtMost(keep);
    w->SetStop();
    w->WaitEnded();
    w->DestroyWindow();
    delete w;
}
}  // namespace

void ITransferWriter::WaitQueueAtMost(int keep) {
    // A writer whose thread has ended takes nothing more out: waiting for its queue would never end.
    while (QueueCount() > keep && ThreadId() != 0) Sleep(10);
}

void ITransferWriter::WaitEnded() {
    while (ThreadId() != 0) Sleep(10);
}

bool CDvrConnection::SetBackupWriter(IBackupWriter* writer) {
    if (!writer || m_pBackupWriter.load() || m_pTransferWriter.load()) return false;
    // One transfer anywhere: a second start while another connection's writer exists is refused.
    if (!TakeTransferBuffer()) return false;
    {
        CCsGuard g(m_csTransfer);
        m_pBackupWriter = writer;
    }
    m_bTransferOn = 1;
    return true;
}

void CDvrConnection::StartTransfer(WORD mask, DWORD start, DWORD end) {
    if (m_bTransferOn || m_pTransferWriter.load()) return;
    if (!TakeTransferBuffer()) {
        DebugTrace("CurID:%d, a transfer runs elsewhere\n", m_nSlot);
        return;
    }
    ITransferWriter* w = m_host.CreateTransferWriterOld(m_nSlot, m_nSubType, start, end);
    if (!w) {
        GiveBackTransferBuffer();
        return;
    }
    m_pTransferWriter = w;
    const IntervalRequestRecord r = IntervalRequestRecord::Make(mask, start, end);
    ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_ON_REQ_OLD, static_cast<int>(r.Size()));
    DebugTrace("Send... TRANS_ON_REQ_OLD...\n");
    SendPacket(Sock(), h, r.Data(), static_cast<int>(r.Size()));
}

void CDvrConnection::StopTransfer() {
    ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_OFF_REQ);
    if (m_nGeneration == 0) {
        m_nTransferSeq = 0;
        DebugTrace("Send... TRANS_OFF_REQ...\n");
        SendPacket(Sock(), h, nullptr, 0);
        return;  // the writer stops on the answer
    }
    DebugTrace("Send... TRANS_OFF_REQ...\n");
    SendPacket(Sock(), h, nullptr, 0);
    // Whichever thread takes the writer stops it; the other finds none.
    StopWriter(TakeWriter(m_pBackupWriter), 3);
    m_bTransferOn = 0;
    GiveBackTransferBuffer();
    Post(PostTarget::Main, WM_TRANSFER_END, static_cast<WPARAM>(m_nSlot), 0);
}

void CDvrConnection::StopTransferThread() {
    StopWriter(TakeWriter(m_pTransferWriter), -1);
    m_bTransferOn = 0;
    GiveBackTransferBuffer();
}

void CDvrConnection::EndTransferOnClose() {
    StopWriter(TakeWriter(m_pBackupWriter), -1);
    StopTransferThread();
}

int CDvrConnection::QueueOnWriter(bool backup, std::vector<BYTE> item) {
    // Under the lock its stop takes it with: the writer cannot go between the look and the queueing.
    CCsGuard g(m_csTransfer);
    ITransferWriter* w =
        backup ? static_cast<ITransferWriter*>(m_pBackupWriter.load()) : m_pTransferWriter.load();
    if (!w) return -1;
    w->Queue(std::move(item));
    return std::max(w->QueueLength(), 0);
}

// ---- gathering ----------------------------------------------------------------------------------------

bool CDvrConnection::GatherTransferFragment(ProtocolHeader& h, PayloadSource& in,
                                            const std::function<void(const BYTE*, std::size_t)>& atLast) {
    const int n = h.PayloadSize();
    if (m_transferScratch.size() < static_cast<std::size_t>(ProtocolHeader::kMaxPayload))
        m_transferScratch.resize(static_cast<std::size_t>(ProtocolHeader::kMaxPayload));
    if (n && !in.Read(m_transferScratch.data(), n)) return false;
    CCsGuard g(m_csTransfer);
    // Frames of a connection that does not hold the buffer are read past.
    if (!m_pTransferBuf) return true;
    if (m_nTransferFill + n > kTransferBufSize) {
        if (!m_bTransferDropping) DebugTrace("CurID:%d, transfer frame over the buffer dropped\n", m_nSlot);
        m_bTransferDropping = true;
    } else if (!m_bTransferDropping && n) {
        std::memcpy(m_pTransferBuf + m_nTransferFill, m_transferScratch.data(), static_cast<std::size_t>(n));
        m_nTransferFill += n;
    }
    if (!h.LastFragment()) return true;
    // The item is made from the buffer in place, before the buffer can go.
    if (!m_bTransferDropping && m_nTransferFill > 0)
        atLast(m_pTransferBuf, static_cast<std::size_t>(m_nTransferFill));
    m_bTransferDropping = false;
    m_nTransferFill = 0;
    return true;
}

bool CDvrConnection::RecvFn_TransChannelInfo(ProtocolHeader& h, PayloadSource& in) {
    BYTE b[4] = {};
    if (!ReadPayloadInto(in, h, b, sizeof b)) return false;
    if (m_nGeneration != 0) return true;
    const DWORD w = bo::ReadBE32(b);
    m_nTransferFormat[0] = static_cast<int>((w >> 20) & 7);
    m_nTransferFormat[1] = static_cast<int>((w >> 23) & 1);
    m_nTransferFormat[2] = static_cast<int>((w >> 24) & 3);
    if (m_pTransferWriter.load()) {
        std::vector<BYTE> item;
        PutWords(item, {0, m_nTransferSeq.load(), 0});
        PutHeader(item, h);
        QueueOnWriter(false, std::move(item));
    }
    ++m_nTransferSeq;
    {
        CCsGuard g(m_csTransfer);
        m_nTransferFill = 0;
        m_bTransferDropping = false;
        if (m_pTransferBuf) std::memset(m_pTransferBuf, 0, kTransferBufSize);
    }
    m_bTransferOn = 1;
    return true;
}

bool CDvrConnection::RecvFn_TransOnAck(ProtocolHeader& h, PayloadSource& in) {
    if (m_nGeneration != 0) {
        // The size of the asked range, in KB.
        BYTE b[4] = {};
        if (!ReadPayloadInto(in, h, b, sizeof b)) return false;
        const DWORD kb = h.PayloadSize() >= 4 ? bo::ReadBE32(b) : 0;
        CCsGuard g(m_csPanel);
        if (IRemotePanel* p = m_pRemotePanel) {
            p->SetWaiting(false);
            p->OnTransferSize(kb);
        }
        return true;
    }
    const bool w = m_pTransferWriter.load() != nullptr;
    std::vector<BYTE> item;
    if (!GatherTransferFragment(h, in, [&](const BYTE* frame, std::size_t size) {
            if (!w) return;
            item.reserve(12 + ProtocolHeader::kSize + size);
            PutWords(item, {static_cast<DWORD>(size), m_nTransferSeq.load(), 0});
            PutHeader(item, h);
            item.insert(item.end(), frame, frame + size);
        }))
        return false;
    if (!w || item.empty()) return true;
    const int q = QueueOnWriter(false, std::move(item));
    if (const DWORD ms = q < 0 ? 0 : OlderThrottleMs(q)) Sleep(ms);
    return true;
}

bool CDvrConnection::RecvFn_TransOnData(ProtocolHeader& h, PayloadSource& in) {
    const bool w = m_pBackupWriter.load() != nullptr;
    std::vector<BYTE> item;
    if (!GatherTransferFragment(h, in, [&](const BYTE* frame, std::size_t size) {
            if (w) MakeBackupItem(h, frame, size, &item);
        }))
        return false;
    if (!w || item.empty()) return true;
    // The writer's backlog slows the recorder down rather than the queue growing.
    const int q = QueueOnWriter(true, std::move(item));
    if (q >= 8) Sleep(static_cast<DWORD>(q / 8));
    return true;
}

// A newer frame as the backup writer takes it; nothing for a family-3 frame without its marker.
void CDvrConnection::MakeBackupItem(const ProtocolHeader& h, const BYTE* frame, std::size_t size,
                                    std::vector<BYTE>* out) {
    std::vector<BYTE>& item = *out;
    const int family = m_nModelFamily;
    if (family == MF_P6000 || family == MF_S5030) {
        constexpr std::size_t kAt = kDownloadFrameHeaderSize;
        DWORD marker = 0;
        if (size < kAt + kP6000FrameHeaderSize) return;
        std::memcpy(&marker, frame + kAt, sizeof marker);
        if (marker != kP6000FrameMarker) return;  // not a frame: gathering starts again
        P6000FrameFields f;
        ParseFrameHeader_P6000(frame + kAt, &f);
        FrameInfo info;
        FillFrameInfo_P6000(f, &info);
        ProtocolHeader hh = h;
        hh.SetCamID(info.channel);
        // The frame's audio part rides behind its video: both go to the writer.
        const std::size_t take =
            std::min(size, kAt + kP6000FrameHeaderSize + static_cast<std::size_t>(info.videoSize) +
                               static_cast<std::size_t>(info.audioLength));
        const BYTE* ip = reinterpret_cast<const BYTE*>(&info);
        item.reserve(sizeof info + ProtocolHeader::kSize + take);
        item.insert(item.end(), ip, ip + sizeof info);
        PutHeader(item, hh);
        item.insert(item.end(), frame, frame + take);
        return;
    }
    DWORD raw = 0;
    if (size >= 20) std::memcpy(&raw, frame + 16, sizeof raw);
    const DWORD be = size >= 20 ? bo::ReadBE32(frame + 16) : 0;
    item.reserve(ProtocolHeader::kSize + 8 + size);
    PutHeader(item, h);
    PutWords(item, {FrameKind(family, raw, be), static_cast<DWORD>(size)});
    item.insert(item.end(), frame, frame + size);
}

bool CDvrConnection::RecvFn_TransOnRestart(ProtocolHeader& h, PayloadSource& in) {
    if (h.PayloadSize() == 0) return true;
    BYTE b[4] = {};
    if (!ReadPayloadInto(in, h, b, sizeof b)) return false;
    if (h.PayloadSize() < 4) return true;
    CCsGuard g(m_csTransfer);
    if (IBackupWriter* w = m_pBackupWriter.load()) w->SetNextPart(bo::ReadBE32(b));
    return true;
}

bool CDvrConnection::RecvFn_TransOnDone(ProtocolHeader& h, PayloadSource& in) {
    if (!in.Drain(h.PayloadSize())) return false;
    StopTransfer();
    return true;
}

bool CDvrConnection::RecvFn_TransOnFail(ProtocolHeader& h, PayloadSource& in) {
    const int code = ReadResultCode(in, h, "TRANS_ON_FAIL");
    StopTransfer();
    if (const TransNotice* n = Find(kFailNotices, code)) PostNotice(n->kind, n->detail);
    return true;
}

bool CDvrConnection::RecvFn_TransOnNack(ProtocolHeader& h, PayloadSource& in) {
    if (m_nGeneration == 0) {
        ReadResultCode(in, h, "TRANS_ON_NACK");
        StopTransferThread();
        return true;
    }
    BYTE b[12] = {};
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, b, sizeof b)) return false;
    const int code = n >= 4 ? static_cast<int>(bo::ReadBE32(b)) : kNoticeNone;
    DebugTrace("TRANS_ON_NACK... %d\n", code);
    if (code == 87 && n >= 12) {
        m_nBigDataRequired = bo::ReadBE32(b + 4);
        m_nBigDataLimit = bo::ReadBE32(b + 8);
    }
    if (const TransNotice* t = Find(kOnNotices, code)) PostNotice(t->kind, t->detail);
    CCsGuard g(m_csPanel);
    if (m_pRemotePanel) m_pRemotePanel->SetWaiting(false);
    return true;
}

bool CDvrConnection::RecvFn_TransOffAck(ProtocolHeader& h, PayloadSource& in) {
    if (!in.Drain(h.PayloadSize())) return false;
    if (m_nGeneration != 0) return true;
    if (m_pTransferWriter.load()) {
        std::vector<BYTE> item;
        PutWords(item, {0, m_nTransferSeq.load(), 0});
        PutHeader(item, h);
        QueueOnWriter(false, std::move(item));
    }
    StopTransferThread();
    return true;
}

bool CDvrConnection::RecvFn_TransOffNack(ProtocolHeader& h, PayloadSource& in) {
    const int code = ReadResultCode(in, h, "TRANS_OFF_NACK");
    if (m_nGeneration == 0) {
        StopTransferThread();
        return true;
    }
    if (const TransNotice* t = Find(kOffNotices, code)) PostNotice(t->kind, t->detail);
    return true;
}
