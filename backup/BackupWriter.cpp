/*
 * Writes a recorder's packets to sets of backup files on a thread of its own. Start launches the
 * thread, Queue hands it packets under a lock, and the loop sorts each packet by the recorder
 * model's rules into video, audio, event or range data. Frames are gathered into segments and
 * indexed by time; when a size or table limit is reached, the current set of files is closed and
 * the next one opened. A stop lets the queue drain first, while the first write error ends the
 * loop. The part and segment state belongs to the thread alone and needs no lock.
 */
#include "backup/BackupWriter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "protocol/ConnMessages.h"
#include "records/CommandCodes.h"
#include "records/ProtocolHeader.h"
#include "records/StreamHeaders.h"

namespace fs = std::filesystem;
using namespace fileset;

namespace {

constexpr std::size_t kBackupItemHead = ProtocolHeader::kSize + 8;  // header, kind, length
constexpr int kBackupNameTries = 100000;

// The split time is the moment the previous part was closed, and 0 in the first part of a
// transfer. The order parameter picks the byte order in which the fields are stored.
template <FieldOrder O>
void BackupFileHeaderBytes(const BackupModel& m, DWORD split, BYTE* out) {
    DownloadFileHeaderT<O> h;
    h.SetText(h.tag, m.tag);
    h.Set(h.marker, kFileMarker);
    h.Set(h.split_time, split);
    std::memcpy(out, h.Data(), h.Size());
}

// One layout serves two uses: the .idx trailer carries the next split time with a last frame of 0,
// the other files' trailers the offset of the last frame header with a split time of 0.
template <FieldOrder O>
void BackupTrailerBytes(const BackupModel& m, DWORD nextSplit, DWORD lastFrame, BYTE* out) {
    DownloadTrailerT<O> t;
    t.SetText(t.tag, m.tag);
    t.Set(t.marker, kTrailerMarker);
    t.Set(t.next_split, nextSplit);
    t.Set(t.last_frame, lastFrame);
    std::memcpy(out, t.Data(), t.Size());
}

// A name with its part number: "Lobby", "Lobby_001" ...; the PC clock in hex without one.
std::string BackupPartName(const std::string& user, int counter, DWORD time) {
    char b[32];
    if (user.empty()) {
        std::snprintf(b, sizeof b, "%x", time);
        return b;
    }
    if (counter == 0) return user;
    // Three digits are the minimum width, not a limit: 7 gives "_007" and 1000 gives "_1000".
    std::snprintf(b, sizeof b, "_%03d", counter);
    return user + b;
}

}  // namespace

CBackupWriter::CBackupWriter(IBackupWriterHost& host, int slot, int family, DWORD announcedKb,
                             std::string fileName, BackupWriterOptions options)
    : m_host(host),
      m_model(FindBackupModel(slot < 0 ? MF_K7000 : family)),
      m_nSlot(slot),
      m_nAnnouncedKb(announcedKb),
      m_strFileName(std::move(fileName)),
      m_options(options) {
    // An unknown family falls back to the K7000 model, as a negative slot does above. The rest of
    // the class uses m_model without checking it.
    if (!m_model) m_model = FindBackupModel(MF_K7000);
}

CBackupWriter::~CBackupWriter() {
    // Run works on this object's members, so they must not go before the thread has cleared its
    // id. A writer that was never started, or has ended, is not waited for.
    if (m_nThreadId.load()) {
        m_bStop = 1;
        WaitThreadIdCleared(m_nThreadId, 10);
    }
}

bool CBackupWriter::Start() {
    // A writer runs once: a second call returns false and posts nothing.
    if (m_bStarted.exchange(true)) return false;
    // Posted before the thread exists, so the start message comes ahead of any progress or end
    // message from it. If the thread cannot be made, the end is posted here, because Run will not
    // do it.
    m_host.PostTransfer(WM_TRANSFER_START, static_cast<WPARAM>(m_nSlot), static_cast<LPARAM>(m_nAnnouncedKb));
    if (BeginThread([this] { Run(); }, &m_nThreadId)) return true;
    m_bEnded = 1;
    m_host.PostTransfer(WM_TRANSFER_END, static_cast<WPARAM>(m_nSlot), 0);
    return false;
}

// An item must not be empty, since Run takes an empty one to mean that nothing was queued.
void CBackupWriter::Queue(std::vector<BYTE> item) {
    CCsGuard g(m_cs);
    if (m_bEnded.load()) return;  // a failed writer takes nothing more in
    m_queue.push_back(std::move(item));
    m_event.SetEvent();
}

int CBackupWriter::QueueCount() const {
    CCsGuard g(m_cs);
    // The count is two above the number of queued items, so an empty queue reports 2 and
    // WaitQueueAtMost(5) returns once three or fewer are left.
    return static_cast<int>(m_queue.size()) + 2;
}

void CBackupWriter::DestroyWindow() {
    m_bStop = 1;
    // The thread still writes what was queued before the stop. The clear afterwards drops only
    // what it never took, such as the queue of a writer that was not started.
    WaitThreadIdCleared(m_nThreadId, 10);
    CCsGuard g(m_cs);
    m_queue.clear();
}

std::vector<fs::path> CBackupWriter::Parts() const {
    CCsGuard g(m_csParts);
    return m_parts;
}

std::uint64_t CBackupWriter::SplitAt() const {
    // An option of 0 means that the model's own limit applies.
    return m_options.splitAt ? m_options.splitAt : m_model->splitAt;
}

// ---- the loop ------------------------------------------------------------------------------------------

void CBackupWriter::Run() {
    m_seg = {};
    m_nSplitTime = 0;
    // If the first part cannot be opened the loop is skipped, but the steps after it still run, so
    // the host gets its end message and the failure.
    bool ok = OpenPart();
    while (ok) {
        std::vector<BYTE> item;
        bool stop = false;
        {
            CCsGuard g(m_cs);
            // The stop is read before the queue: a packet queued before it is then in the queue. Read
            // after an empty queue, it could end the loop with those packets still queued.
            stop = m_bStop.load() != 0;
            m_nQueueSeen = static_cast<int>(m_queue.size()) + 2;
            if (!m_queue.empty()) {
                item = std::move(m_queue.front());
                m_queue.pop_front();
                m_taken.SetEvent();
            } else {
                // Reset under the lock that Queue holds when it sets the event. A packet therefore
                // cannot arrive between the empty check and the reset and have its signal wiped
                // out.
                m_event.ResetEvent();
            }
        }
        if (item.empty()) {
            // Idle: the bytes held go to disk, so a transfer that waits on the recorder has its files
            // as far as it came.
            if (!FlushPart()) {
                ok = Fail("write");
                break;
            }
            // A stop writes every packet queued before it, then closes.
            if (stop) break;
            // The wait has a time limit because the destructor and DestroyWindow set m_bStop
            // without setting this event; the loop has to come round by itself to see it.
            m_event.Wait(10);
            continue;
        }
        ok = Handle(item);
    }
    {
        // Set under the queue's lock, so a concurrent Queue either gets its item in before this
        // point or sees the flag and drops it.
        CCsGuard g(m_cs);
        m_bEnded = 1;
        if (m_bFailed) m_queue.clear();
    }
    // The last part names no next split, hence 0. A part whose close failed during a split has no
    // handles left and is not closed twice.
    if (m_part.idx != kNoFile && !ClosePart(0)) ok = false;
    m_host.PostTransfer(WM_TRANSFER_END, static_cast<WPARAM>(m_nSlot), 0);
    if (m_bFailed) m_host.OnWriteFailure(m_nSlot, m_folder.string(), m_strError);
    m_bStop = 1;
    m_taken.SetEvent();
    m_done.SetEvent();
    // Cleared last: the destructor and WaitEnded take 0 as the sign that the thread no longer
    // touches this object.
    m_nThreadId = 0;
}

void CBackupWriter::WaitQueueAtMost(int keep) {
    // A thread that has ended takes nothing more out: its queue is not waited for.
    for (;;) {
        // Reset before the count is read. If the thread takes a packet between the two, the event
        // is set again and the wait below returns at once.
        m_taken.ResetEvent();
        if (QueueCount() <= keep || m_nThreadId.load() == 0) return;
        m_taken.Wait();
    }
}

void CBackupWriter::WaitEnded() {
    if (m_nThreadId.load() == 0) return;
    m_done.Wait();
    // The id goes right after the event.
    while (m_nThreadId.load() != 0) std::this_thread::yield();
}

bool CBackupWriter::Handle(const std::vector<BYTE>& item) {
    // Here and in the handlers below, true also covers a packet that is dropped as malformed or
    // not wanted. False means that a write or a new part failed, and it ends the loop.
    if (m_model->kinds == PacketKinds::AllFrames) return OnP6000(item);
    if (item.size() < kBackupItemHead) return true;
    ProtocolHeader h;
    std::memcpy(h.w, item.data(), ProtocolHeader::kSize);
    if (h.Command() != cmd::TRANS_ON_DATA) return true;
    DWORD kind = 0, length = 0;
    std::memcpy(&kind, item.data() + 16, 4);
    std::memcpy(&length, item.data() + 20, 4);
    // The announced length is cut to the bytes that came: a length of 500 with 100 bytes of
    // payload gives 100.
    const std::size_t n = std::min<std::size_t>(length, item.size() - kBackupItemHead);
    if (n > static_cast<std::size_t>(kFrameBufferSize)) return true;
    m_nReceived += length;
    m_host.PostTransfer(WM_TRANSFER_PROGRESS, static_cast<WPARAM>(m_nSlot),
                        static_cast<LPARAM>(static_cast<DWORD>(m_nReceived / 1024)));
    const BYTE* p = item.data() + kBackupItemHead;
    // The same kind number means different things by model: 1 is video under VideoIsOne but audio
    // under the other two. FourKinds drops kinds above 2, while RangeKinds takes everything above
    // 1 as range data.
    switch (m_model->kinds) {
        case PacketKinds::VideoIsOne:
            return kind == 1 ? OnVideo(p, n) : OnAudio(p, n);
        case PacketKinds::FourKinds:
            if (kind == 0) return OnVideo(p, n);
            if (kind == 1) return OnAudio(p, n);
            return kind == 2 ? OnEvents(p, n) : true;
        case PacketKinds::RangeKinds:
            if (kind == 0) return OnVideo(p, n);
            if (kind == 1) return OnAudio(p, n);
            return OnRanges(p, n);
        case PacketKinds::AllFrames:
            break;
    }
    return true;
}

// ---- frames ---------------------------------------------------------------------------------------------

bool CBackupWriter::BeginSegment(DWORD number, DWORD time, BYTE kind) {
    bool forced = false;
    if (m_seg.open) {
        // The part's last slot is kept for the segment its close writes.
        if (m_part.segmentsUsed >= m_model->segmentSlots - 1) {
            if (!SplitPart()) return false;
        } else {
            if (!WriteSegmentEntry()) return false;
            forced = true;
        }
    }
    m_seg = {};
    m_seg.open = true;
    m_seg.number = number;
    m_seg.start = m_seg.end = time;
    // The index position is taken before the segment's first frame is indexed, so it points at
    // that frame's entry.
    m_seg.indexAt = m_part.idxPos;
    m_seg.k0 = m_seg.k1 = kind;
    if (!m_bPartStartSet) {
        m_nPartStart = time;
        m_bPartStartSet = true;
    }
    // Makes the new segment's first frame get an index entry even when its time equals the last
    // one indexed. After a split OpenPart has already cleared the flag.
    if (forced) m_bIndexed = false;
    return true;
}

bool CBackupWriter::IndexFrame(DWORD time) {
    // One entry is written per change of time: frames at 100, 100 and 101 give two entries, each
    // pointing at the first frame of its time. The second word is the latest audio block's offset,
    // or 0 where audio travels inside the frame.
    if (m_bIndexed && time == m_nLastIndexed) return true;
    BYTE e[kIndexEntrySize];
    PutWord(*m_model, e, 0, m_nFrameAt);
    PutWord(*m_model, e, 4, m_model->audio == AudioPlace::InsideFrame ? 0 : m_nAudioAt);
    if (!WriteAt(m_part.idx, e, sizeof e, m_part.idxPos)) return Fail("write");
    m_part.idxPos += kIndexEntrySize;
    ++m_part.indexCount;
    m_nLastIndexed = time;
    m_bIndexed = true;
    return true;
}

bool CBackupWriter::OnVideo(const BYTE* p, std::size_t n) {
    if (n < static_cast<std::size_t>(kFrameHeaderSize)) return true;
    std::array<BYTE, kFrameHeaderSize> hdr;
    std::memcpy(hdr.data(), p, hdr.size());
    const DWORD time = GetWord(*m_model, hdr.data(), 24);
    const DWORD number = GetWord(*m_model, hdr.data(), 40);
    int channel = hdr[164] & 0x0F;
    if (m_model->channelFromP7000) {
        // The channel comes from the descriptor opening the data; a frame without one is kept as 0's.
        P7000FrameInfo info;
        channel = n >= static_cast<std::size_t>(kFrameHeaderSize) + 20 &&
                          ParseFrameHeader_P7000(p + kFrameHeaderSize, &info) == 1
                      ? info.channel & 0x0F
                      : 0;
    }
    // An N2150 part holds 3,600 index entries.
    if (m_model->rangeArea && m_part.indexCount >= kRangeIndexSlots &&
        (!m_bIndexed || time != m_nLastIndexed))
        if (!SplitPart()) return false;
    // On models with this rule a nonzero byte 52 keeps the frame in the open segment even if its
    // segment number differs. With no segment open, a new one is started anyway.
    const bool joins = m_model->byte52Joins && hdr[52] != 0 && m_seg.open;
    if (!joins && (!m_seg.open || number != m_seg.number))
        if (!BeginSegment(number, time, hdr[50])) return false;
    m_seg.videoMask |= 1u << channel;
    m_seg.videoBytes[static_cast<std::size_t>(channel)] += static_cast<DWORD>(n);
    m_nFrameAt = static_cast<DWORD>(m_part.vidPos);
    // Word 32 links back to the block before. If the previous frame began at 5000, this one stores
    // 5000, and m_nChain then moves on to this frame's own offset.
    PutWord(*m_model, hdr.data(), 32, m_nChain);
    if (!WriteAt(m_part.vid, hdr.data(), hdr.size(), m_part.vidPos) ||
        !WriteAt(m_part.vid, p + kFrameHeaderSize, n - kFrameHeaderSize, m_part.vidPos + kFrameHeaderSize))
        return Fail("write");
    m_part.vidPos += n;
    m_nChain = m_nFrameAt;
    m_part.lastFrame = m_nFrameAt;
    if (m_model->kindBytes) m_seg.kinds[static_cast<std::size_t>(channel)] |= hdr[50];
    m_seg.last = hdr;
    m_seg.haveLast = true;
    m_seg.end = time;
    m_nPartLast = time;
    if (!IndexFrame(time)) return false;
    // Tested on where this frame began, after it has been written and indexed, so a part runs past
    // the limit by up to one frame. At exactly the limit, HeaderAtOrOver splits and HeaderAbove
    // does not.
    const std::uint64_t at = m_nFrameAt;
    const bool split = m_model->split == SplitRule::HeaderAbove      ? at > SplitAt()
                       : m_model->split == SplitRule::HeaderAtOrOver ? at >= SplitAt()
                                                                     : false;
    return split ? SplitPart() : true;
}

bool CBackupWriter::OnAudio(const BYTE* p, std::size_t n) {
    const std::size_t head = static_cast<std::size_t>(m_model->audioHeaderSize);
    if (n < head || head < 64) return true;
    // Copied because the link in word 32 may be overwritten before the block is written.
    std::vector<BYTE> block(p, p + n);
    const DWORD mask = GetWord(*m_model, block.data(), m_model->audioMaskAt);
    if (m_model->audio == AudioPlace::AudFile) {
        m_nAudioAt = static_cast<DWORD>(m_part.audPos);
        if (!WriteAt(m_part.aud, block.data(), n, m_part.audPos)) return Fail("write");
        m_part.audPos += n;
    } else {
        m_nAudioAt = static_cast<DWORD>(m_part.vidPos);
        PutWord(*m_model, block.data(), 32, m_nChain);
        if (!WriteAt(m_part.vid, block.data(), n, m_part.vidPos)) return Fail("write");
        m_part.vidPos += n;
        // Only on VidChained models does the audio block join the chain. Otherwise the next video
        // frame links past it to the previous frame.
        if (m_model->audio == AudioPlace::VidChained) m_nChain = m_nAudioAt;
    }
    // A mask without channel bits adds nothing.
    const int bits = std::popcount(mask & 0xFFFFu);
    if (bits == 0) return true;
    for (int c = 0; c < 16; ++c)
        if (mask & (1u << c)) m_seg.audioBytes[static_cast<std::size_t>(c)] = static_cast<DWORD>(n / bits);
    // The combined mask starts afresh with each segment. The last mask is kept outside m_seg, so a
    // segment without audio of its own records the one seen before it.
    if (m_model->audioMaskIsOr)
        m_seg.audioMask |= mask;
    else
        m_nLastAudioMask = mask;
    return true;
}

bool CBackupWriter::OnEvents(const BYTE* p, std::size_t n) {
    if (n < static_cast<std::size_t>(kEventBlockHeaderSize)) return true;
    // The smaller of the count the header announces and the count that fits the packet: ten
    // announced with room for four gives four.
    const std::size_t count = std::min<std::size_t>(GetWord(*m_model, p, 28) / kEventRecordSize,
                                                    (n - kEventBlockHeaderSize) / kEventRecordSize);
    for (std::size_t i = 0; i < count; ++i) {
        // A full list forces a split, which writes and empties it; this record then becomes the
        // first of the new part. Until a close, events exist in memory only.
        if (m_events.size() >= static_cast<std::size_t>(kEventSlots) && !SplitPart()) return false;
        std::array<BYTE, kEventRecordSize> r;
        std::memcpy(r.data(), p + kEventBlockHeaderSize + i * kEventRecordSize, r.size());
        m_events.push_back(r);
    }
    return true;
}

bool CBackupWriter::OnRanges(const BYTE* p, std::size_t n) {
    // Bytes past the area's last slot are dropped.
    const std::size_t room = m_rangeArea.size() - std::min(m_rangeArea.size(), m_nRangeVolume);
    const std::size_t take = std::min(room, n);
    if (!take) return true;
    // Kept in memory as well as written, because ClosePart trims the records to the part's times
    // and writes them again. The position counts bytes, so a record may be spread over two
    // packets.
    std::memcpy(m_rangeArea.data() + m_nRangeVolume, p, take);
    if (!WriteAt(m_part.idx, p, take, kRangeAreaAt + m_nRangeVolume)) return Fail("write");
    m_nRangeVolume += take;
    return true;
}

bool CBackupWriter::OnP6000(const std::vector<BYTE>& item) {
    constexpr std::size_t kAt = sizeof(FrameInfo) + ProtocolHeader::kSize;
    if (item.size() < kAt + kFrameHeaderSize + kP6000FrameHeaderSize) return true;
    FrameInfo info;
    std::memcpy(&info, item.data(), sizeof info);
    ProtocolHeader h;
    std::memcpy(h.w, item.data() + sizeof info, ProtocolHeader::kSize);
    if (h.Command() != cmd::TRANS_ON_DATA) return true;
    // Widened to 64 bits before adding, so that large sizes cannot wrap round to a small sum and
    // pass the check below.
    const std::uint64_t size = std::uint64_t(info.videoSize) + info.audioLength + 232;
    // Sizes that exceed the packet's bytes drop it.
    if (size > item.size() - kAt || size > static_cast<std::uint64_t>(kFrameBufferSize)) return true;
    const BYTE* p = item.data() + kAt;
    m_nReceived += size;
    // This total is for the current part and decides the split, while m_nReceived runs through the
    // whole transfer for the progress message.
    m_nRunningSize += size;
    m_host.PostTransfer(WM_TRANSFER_PROGRESS, static_cast<WPARAM>(m_nSlot),
                        static_cast<LPARAM>(static_cast<DWORD>(m_nReceived / 1024)));
    std::array<BYTE, kFrameHeaderSize> hdr;
    std::memcpy(hdr.data(), p, hdr.size());
    const DWORD time = GetWord(*m_model, hdr.data(), 24);
    const DWORD number = GetWord(*m_model, hdr.data(), 40);
    const int channel = info.channel & 0x0F;
    if (!m_seg.open || number != m_seg.number)
        if (!BeginSegment(number, time, hdr[50])) return false;
    const auto c = static_cast<std::size_t>(channel);
    if (info.videoSize) {
        m_seg.videoMask |= 1u << channel;
        // k0 is the kind of the segment's first frame. A channel whose frame differs from it is
        // marked in the change mask, and k1 keeps the latest differing kind.
        if (hdr[50] != m_seg.k0) {
            m_seg.change = static_cast<WORD>(m_seg.change | (1u << channel));
            m_seg.k1 = hdr[50];
        }
        m_seg.videoBytes[c] += static_cast<DWORD>(size - kFrameHeaderSize);
    }
    m_nFrameAt = static_cast<DWORD>(m_part.vihPos);
    // The frame header goes to .vih and the rest to .vid. The chain in word 32 therefore counts
    // .vih offsets, and word 44 tells where the frame's data starts in .vid.
    PutWord(*m_model, hdr.data(), 32, m_nChain);
    PutWord(*m_model, hdr.data(), 44, static_cast<DWORD>(m_part.vidPos));
    if (!WriteAt(m_part.vih, hdr.data(), hdr.size(), m_part.vihPos) ||
        !WriteAt(m_part.vid, p + kFrameHeaderSize, size - kFrameHeaderSize, m_part.vidPos))
        return Fail("write");
    m_part.vihPos += kFrameHeaderSize;
    m_part.vidPos += size - kFrameHeaderSize;
    m_nChain = m_nFrameAt;
    m_part.lastFrame = m_nFrameAt;
    m_seg.last = hdr;
    m_seg.haveLast = true;
    m_seg.end = time;
    m_nPartLast = time;
    if (!IndexFrame(time)) return false;
    if (m_nRunningSize > SplitAt()) {
        m_nRunningSize = 0;
        return SplitPart();
    }
    return true;
}

// ---- parts ------------------------------------------------------------------------------------------------

bool CBackupWriter::WriteAt(FileHandle f, const void* data, std::size_t n, std::uint64_t at) {
    // Writing nothing succeeds even without a file. A failure is only returned here; the callers
    // record it through Fail.
    if (!n) return true;
    if (f == kNoFile) return false;
    CFileWriteBuffer* b = BufferOf(f);
    return b ? b->WriteAt(data, n, at) : FileWriteAt(f, data, n, at);
}

CFileWriteBuffer* CBackupWriter::BufferOf(FileHandle f) {
    // The handle must be a real one: a buffer with no file holds kNoFile and would match it.
    // WriteAt rules that out beforehand.
    for (CFileWriteBuffer* b : {&m_idxBuf, &m_vidBuf, &m_audBuf, &m_vihBuf})
        if (b->Handle() == f) return b;
    return nullptr;
}

// Every buffer tried, so a failure in one still leaves the others' bytes on disk.
bool CBackupWriter::FlushPart() {
    bool ok = true;
    for (CFileWriteBuffer* b : {&m_idxBuf, &m_vidBuf, &m_audBuf, &m_vihBuf})
        if (b->Handle() != kNoFile && !b->Flush()) ok = false;
    return ok;
}

bool CBackupWriter::Fail(const char* what) {
    // The first failure is the one reported; later ones leave its text alone. It reads errno, so
    // it has to be called before anything else can change that, and an errno of 0 is shown as EIO.
    if (!m_bFailed) {
        m_bFailed = true;
        m_strError = std::string(what) + ": " + std::strerror(errno ? errno : EIO);
        DebugTrace("CurID:%d, backup %s\n", m_nSlot, m_strError.c_str());
    }
    return false;
}

// The part's files, each made here: a name in use takes the next free one.
bool CBackupWriter::Create(const fs::path& base) {
    // The order must match the handles below. A null extension marks a file this model does not
    // have.
    const char* exts[] = {".idx", ".vid", m_model->hasAud ? ".aud" : nullptr,
                          m_model->hasVih ? ".vih" : nullptr};
    FileHandle* handles[] = {&m_part.idx, &m_part.vid, &m_part.aud, &m_part.vih};
    for (int i = 0; i < 4; ++i) {
        if (!exts[i]) continue;
        fs::path p = base;
        p += exts[i];
        *handles[i] = FileOpen(p, FileMode::CreateNew);
        if (*handles[i] != kNoFile) continue;
        // If one file cannot be made, those already made under this name are closed and removed,
        // so a part's files share one base name. The error is kept across that work because
        // OpenPart tests it for EEXIST.
        const int e = errno;
        for (int j = 0; j < i; ++j) {
            if (!exts[j]) continue;
            FileClose(*handles[j]);
            *handles[j] = kNoFile;
            fs::path q = base;
            q += exts[j];
            std::error_code ec;
            fs::remove(q, ec);
        }
        errno = e;
        return false;
    }
    return true;
}

bool CBackupWriter::OpenPart() {
    m_folder = BackupFolder(m_host.SaveRoot(), *m_model);
    std::error_code ec;
    // The error is not looked at here: if the folder is missing, creating the files fails and
    // reports it.
    fs::create_directories(m_folder, ec);
    m_part = {};
    DWORD time = static_cast<DWORD>(ClockTime());
    fs::path base;
    for (int tries = 0;; ++tries) {
        if (tries >= kBackupNameTries) return Fail("create");
        // The number moves on whether or not the name was free, so the next part carries on from
        // there. With "Lobby" and "Lobby_001" in use, this part becomes "Lobby_002" and the
        // following one tries "Lobby_003".
        base = m_folder / BackupPartName(m_strFileName, m_nPartCounter, time);
        if (m_strFileName.empty())
            ++time;
        else
            ++m_nPartCounter;
        if (Create(base)) break;
        // Only a name already in use is worth another try; any other error would come back with
        // every name.
        if (errno != EEXIST) return Fail("create");
    }
    {
        CCsGuard g(m_csParts);
        fs::path idx = base;
        idx += ".idx";
        m_parts.push_back(idx);
    }
    // Attached before the first WriteAt, which looks its buffer up by handle. A file the model
    // lacks leaves its buffer on kNoFile.
    m_idxBuf.Attach(m_part.idx);
    m_vidBuf.Attach(m_part.vid);
    m_audBuf.Attach(m_part.aud);
    m_vihBuf.Attach(m_part.vih);
    BYTE h[kFileHeaderSize];
    if (m_model->bigEndian)
        BackupFileHeaderBytes<FieldOrder::BE>(*m_model, m_nSplitTime, h);
    else
        BackupFileHeaderBytes<FieldOrder::LE>(*m_model, m_nSplitTime, h);
    for (FileHandle f : {m_part.idx, m_part.vid, m_part.aud, m_part.vih})
        if (f != kNoFile && !WriteAt(f, h, sizeof h, 0)) return Fail("write");
    const DWORD indexStart = IndexStart(*m_model);
    // Reserved areas read as zeros.
    if (!m_idxBuf.Flush() || !FileTruncate(m_part.idx, m_model->rangeArea ? kRangeTrailerAt : indexStart))
        return Fail("write");
    m_part.idxPos = indexStart;
    m_part.vidPos = m_part.audPos = m_part.vihPos = kFileHeaderSize;
    m_seg = {};
    m_bIndexed = false;
    m_nLastIndexed = 0;
    // The first block of each part has no predecessor and links to 64.
    m_nChain = 64;
    m_nAudioAt = 0;
    m_nFrameAt = 0;
    m_bPartStartSet = false;
    m_nPartStart = m_nPartLast = 0;
    m_events.clear();
    m_nRangeVolume = 0;
    m_rangeArea.assign(m_model->rangeArea ? static_cast<std::size_t>(kRangeSlots) * kRangeRecordSize : 0, 0);
    m_nRunningSize = 0;
    return true;
}

bool CBackupWriter::WriteSegmentEntry() {
    const BackupModel& m = *m_model;
    const int slot = m_part.segmentsUsed;
    // A full table counts as success and the segment is left out.
    if (slot >= m.segmentSlots) return true;
    BYTE out[kSegmentEntrySize];
    auto fill = [&](auto e) {
        e.SetText(e.tag, m.tag);
        e.Set(e.marker, kSegmentMarker);
        e.Set(e.start, m_seg.start);
        e.Set(e.end, m_seg.end);
        e.Set(e.index_at, m_seg.indexAt);
        e.Set(e.video_mask, m_seg.videoMask);
        const DWORD audio = m.audio == AudioPlace::InsideFrame ? 1
                            : m.audioMaskIsOr                  ? m_seg.audioMask
                                                               : m_nLastAudioMask;
        e.Set(e.audio_mask, audio);
        e.Set(e.video_mask2, m_seg.videoMask);
        BYTE* b = e.Data();
        if (m_seg.haveLast) std::memcpy(b + 48, m_seg.last.data() + 48, 4);
        if (m.copiesWord44 && m_seg.haveLast) e.Set(e.word_52, GetWord(m, m_seg.last.data(), 44));
        if (m.audio == AudioPlace::InsideFrame) {
            // A segment that began with kind 0 is stored the other way round: k1 becomes the main
            // kind and the mask is inverted within the channels seen. Video mask 0xF with change
            // 0x3 gives 0xC, the channels that kept kind 0.
            const bool k0 = m_seg.k0 != 0;
            e.Set(e.kind_50, k0 ? m_seg.k0 : m_seg.k1);
            e.Set(e.change_mask, static_cast<WORD>(k0 ? m_seg.change : (m_seg.change ^ m_seg.videoMask)));
            e.Set(e.kind_60, k0 ? m_seg.k1 : BYTE(0));
        }
        for (int c = 0; c < 16; ++c) {
            e.Set(e.video_bytes, c, m_seg.videoBytes[static_cast<std::size_t>(c)]);
            if (m.audio != AudioPlace::InsideFrame)
                e.Set(e.audio_bytes, c, m_seg.audioBytes[static_cast<std::size_t>(c)]);
            if (m.kindBytes) e.Set(e.kinds, c, m_seg.kinds[static_cast<std::size_t>(c)]);
        }
        std::memcpy(out, e.Data(), e.Size());
    };
    if (m.bigEndian)
        fill(DownloadSegmentEntryT<FieldOrder::BE>{});
    else
        fill(DownloadSegmentEntryT<FieldOrder::LE>{});
    if (!WriteAt(m_part.idx, out, sizeof out,
                 kSegmentsAt + static_cast<std::uint64_t>(slot) * kSegmentEntrySize))
        return Fail("write");
    // Counted only after the write succeeded, so the summary covers just the segments on disk.
    ++m_part.segmentsUsed;
    m_part.ranges.emplace_back(m_seg.start, m_seg.end);
    return true;
}

// Completes the part as far as it goes: a failure stops at the write that failed.
bool CBackupWriter::ClosePart(DWORD nextSplit) {
    const BackupModel& m = *m_model;
    bool ok = WriteSegmentEntry();
    if (ok && m.kindBytes) {
        std::uint64_t at = kEventAreaAt;
        for (const auto& r : m_events) {
            const DWORD t = GetWord(m, r.data(), 0);
            // Keeps events from the part's start up to, but not including, its last frame time:
            // for a part from 100 to 200, an event at 100 stays and one at 200 goes. The kept
            // records are packed without gaps.
            if (t < m_nPartStart || t >= m_nPartLast) continue;
            if (!WriteAt(m_part.idx, r.data(), r.size(), at)) {
                ok = Fail("write");
                break;
            }
            at += r.size();
        }
    }
    BYTE t[kTrailerSize];
    if (m.bigEndian)
        BackupTrailerBytes<FieldOrder::BE>(m, 0, m_part.lastFrame, t);
    else
        BackupTrailerBytes<FieldOrder::LE>(m, 0, m_part.lastFrame, t);
    if (ok && m_part.aud != kNoFile) ok = WriteAt(m_part.aud, t, sizeof t, m_part.audPos) || Fail("write");
    if (ok && m_part.vih != kNoFile) ok = WriteAt(m_part.vih, t, sizeof t, m_part.vihPos) || Fail("write");
    if (ok) ok = WriteAt(m_part.vid, t, sizeof t, m_part.vidPos) || Fail("write");
    // Earliest start and latest end, signed; a running 0 is unset.
    std::int32_t first = 0, last = 0;
    // Segments need not be in time order: 100 to 160 followed by 90 to 120 gives 90 and 160.
    for (const auto& [s, e] : m_part.ranges) {
        const auto ss = static_cast<std::int32_t>(s), ee = static_cast<std::int32_t>(e);
        if (first == 0 || ss < first) first = ss;
        if (last == 0 || ee > last) last = ee;
    }
    if (ok) {
        BYTE sum[kSummarySize];
        auto fill = [&](auto s) {
            s.SetText(s.tag, m.tag);
            s.Set(s.marker, kSummaryMarker);
            s.Set(s.earliest_start, static_cast<DWORD>(first));
            s.Set(s.latest_end, static_cast<DWORD>(last));
            s.Set(s.segment_count, static_cast<DWORD>(m_part.segmentsUsed));
            std::memcpy(sum, s.Data(), s.Size());
        };
        if (m.bigEndian)
            fill(DownloadSummaryT<FieldOrder::BE>{});
        else
            fill(DownloadSummaryT<FieldOrder::LE>{});
        ok = WriteAt(m_part.idx, sum, sizeof sum, kSummaryAt) || Fail("write");
    }
    if (ok && m.rangeArea) {
        const DWORD lo = static_cast<DWORD>(first), hi = static_cast<DWORD>(last);
        // Past the records received the area is zeros, on disk too: that much is left alone.
        const std::size_t used = std::min(m_rangeArea.size(), (m_nRangeVolume + kRangeRecordSize - 1) /
                                                                  kRangeRecordSize * kRangeRecordSize);
        // Records are trimmed to the part's span. For a part from 100 to 200, a record of 50 to
        // 150 becomes 100 to 150, and one of 210 to 250 is zeroed in its place, so the others do
        // not move.
        for (std::size_t i = 0; i + kRangeRecordSize <= used; i += kRangeRecordSize) {
            BYTE* r = m_rangeArea.data() + i;
            const DWORD s = bo::ReadBE32(r + 4), e = bo::ReadBE32(r + 8);
            if (!std::any_of(r, r + kRangeRecordSize, [](BYTE b) { return b != 0; })) continue;
            if (e < lo || s > hi) {
                std::memset(r, 0, kRangeRecordSize);
                continue;
            }
            bo::WriteBE32(r + 4, std::max(s, lo));
            bo::WriteBE32(r + 8, std::min(e, hi));
        }
        ok = WriteAt(m_part.idx, m_rangeArea.data(), used, kRangeAreaAt) || Fail("write");
    }
    if (ok) {
        if (m.bigEndian)
            BackupTrailerBytes<FieldOrder::BE>(m, nextSplit, 0, t);
        else
            BackupTrailerBytes<FieldOrder::LE>(m, nextSplit, 0, t);
        // The index trailer comes last, after the final entry, or at its fixed place on models
        // with a range area.
        ok = WriteAt(m_part.idx, t, sizeof t, m.rangeArea ? kRangeTrailerAt : m_part.idxPos) || Fail("write");
    }
    // Flushed even after a failure, and before the handles close, because the buffers may still
    // hold bytes. An earlier error stays the one reported.
    if (!FlushPart() && ok) ok = Fail("write");
    for (FileHandle f : {m_part.idx, m_part.vid, m_part.aud, m_part.vih}) FileClose(f);
    m_part.idx = m_part.vid = m_part.aud = m_part.vih = kNoFile;
    for (CFileWriteBuffer* b : {&m_idxBuf, &m_vidBuf, &m_audBuf, &m_vihBuf}) b->Attach(kNoFile);
    return ok;
}

bool CBackupWriter::SplitPart() {
    // The same clock value goes into the old part's index trailer and the new part's file headers,
    // which ties the two together. The close must come first, as OpenPart resets the part, the
    // segment and the events it writes.
    m_nSplitTime = static_cast<DWORD>(ClockTime());
    if (!ClosePart(m_nSplitTime)) return false;
    return OpenPart();
}
