/*
 * Writes a K6000 download to pairs of files, one of raw data and one .idx of blocks, each a header
 * followed by an entry per packet. Other threads hand packets to Queue, and the thread made by
 * Start takes them out in Run, which passes data packets to OnData and ends a block through
 * FinishBlock. The file positions, block totals and buffers belong to that thread alone; the queue
 * and the file list are shared, each under its own lock. A file pair closes once its data passes
 * the split size, and the next data packet opens another.
 */
#include "backup/TransferWriter_K6000.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/base/ByteOrder.h"
#include "platform/base/Crc32.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"
#include "protocol/ConnMessages.h"
#include "records/CommandCodes.h"
#include "records/ProtocolHeader.h"

namespace fs = std::filesystem;

// The sizes follow from the last field of each layout in K6000HeaderBytes: the channel count sits
// at 196 in the long header and at 88 in the short one, 4 bytes each, giving 200 and 92.
int k6000::HeaderSize(int subType) {
    return subType == 1 || subType == 3 ? 200 : 92;
}

// Sub type 3 shares the 200-byte layout with type 1 but fills 8 of its 16 channel slots; the rest
// stay zero.
int k6000::HeaderChannels(int subType) {
    return subType == 1 ? 16 : subType == 3 ? 8 : 4;
}

namespace {

constexpr int kK6000NameTries = 100000;

// The running sum of the data bytes, modulo 256. Blocks of a fixed length are what the compiler
// vectorises at -O2 (byte lanes wrap as the sum does); a byte at a time ran at a fifth of the disk's rate.
BYTE K6000AddBytes(BYTE sum, const BYTE* p, std::size_t n) {
    constexpr std::size_t kBlock = 64;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        BYTE block = 0;
        for (std::size_t j = 0; j < kBlock; ++j) block = static_cast<BYTE>(block + p[i + j]);
        sum = static_cast<BYTE>(sum + block);
    }
    for (; i < n; ++i) sum = static_cast<BYTE>(sum + p[i]);
    return sum;
}

// The block's fields, put in one byte order.
struct K6000BlockFields {
    int subType;
    std::array<int, 3> format;  // bits 20-22, bit 23, bits 24-25
    BYTE audioMask;
    DWORD videoMask;
    DWORD crc;  // host value of the CRC field's four bytes
    DWORD firstTime, lastTime;
    DWORD idxEnd, dataEnd, next;
    // Borrowed from the writer's own totals, so the fields must not outlive them.
    const std::array<DWORD, 16>* bytes;
    const std::array<DWORD, 16>* entries;
};

// Lays out one header in either byte order, since FinishBlock needs it twice: little-endian for
// the CRC and big-endian for the file. out must hold HeaderSize bytes.
void K6000HeaderBytes(const K6000BlockFields& f, bool be, BYTE* out) {
    const int size = k6000::HeaderSize(f.subType);
    std::memset(out, 0, static_cast<std::size_t>(size));
    auto w32 = [&](int at, DWORD v) { be ? bo::WriteBE32(out + at, v) : bo::WriteLE32(out + at, v); };
    auto w16 = [&](int at, WORD v) { be ? bo::WriteBE16(out + at, v) : bo::WriteLE16(out + at, v); };
    const int channels = k6000::HeaderChannels(f.subType);
    int filled = 0;
    // Counts the channels that had video in the block: a mask of 5 in a four-channel header gives
    // 2.
    for (int c = 0; c < channels; ++c)
        if (f.videoMask & (1u << c)) ++filled;
    w32(0, k6000::kHeaderMarker);
    if (size == 200) {
        out[4] = static_cast<BYTE>(f.format[2]);
        out[5] = static_cast<BYTE>(f.format[0]);
        out[6] = f.audioMask;
        w32(8, f.videoMask);
        out[12] = static_cast<BYTE>(f.format[1]);
        out[13] = 1;
        w16(14, 36);
        w32(16, f.crc);
        w32(36, f.firstTime);
        w32(40, f.lastTime);
        // Equal to next at 64 except in a file's last block, where next is 0 and this position
        // stays.
        w32(48, f.idxEnd + k6000::kBlockGap);
        w32(52, f.dataEnd);
        w32(60, f.idxEnd);
        w32(64, f.next);
        for (int c = 0; c < channels; ++c) {
            w32(68 + 4 * c, (*f.bytes)[static_cast<std::size_t>(c)]);
            w32(132 + 4 * c, (*f.entries)[static_cast<std::size_t>(c)]);
        }
        w32(196, static_cast<DWORD>(filled));
    } else {
        out[4] = static_cast<BYTE>(f.videoMask & 0xFF);
        out[5] = static_cast<BYTE>(f.format[0]);
        out[6] = f.audioMask;
        out[8] = static_cast<BYTE>(f.format[1]);
        out[9] = 1;
        w16(10, 36);
        w32(12, f.crc);
        w32(16, static_cast<DWORD>(f.format[2]));
        w32(24, f.firstTime);
        w32(28, f.lastTime);
        w32(36, f.idxEnd + k6000::kBlockGap);
        w32(40, f.dataEnd);
        w32(48, f.idxEnd);
        w32(52, f.next);
        for (int c = 0; c < channels; ++c) {
            w32(56 + 4 * c, (*f.bytes)[static_cast<std::size_t>(c)]);
            w32(72 + 4 * c, (*f.entries)[static_cast<std::size_t>(c)]);
        }
        w32(88, static_cast<DWORD>(filled));
    }
}

}  // namespace

CTransferWriter_K6000::CTransferWriter_K6000(IBackupWriterHost& host, int slot, int subType, DWORD start,
                                             DWORD end, std::uint64_t splitAt)
    : m_host(host), m_nSlot(slot), m_nSubType(subType), m_nStart(start), m_nEnd(end), m_nSplitAt(splitAt) {}

// Run uses the members until it clears the thread id, so the id is what to wait on here.
CTransferWriter_K6000::~CTransferWriter_K6000() {
    if (m_nThreadId.load()) {
        m_bStop = 1;
        WaitThreadIdCleared(m_nThreadId, 10);
    }
}

// Works once per object; a second call returns false and posts nothing. If the thread cannot
// begin, the start and end messages are posted from here, so the receiver still gets both.
bool CTransferWriter_K6000::Start() {
    if (m_bStarted.exchange(true)) return false;
    if (BeginThread([this] { Run(); }, &m_nThreadId)) return true;
    m_bEnded = 1;
    m_host.PostTransfer(WM_TRANSFER_START, static_cast<WPARAM>(m_nSlot),
                        static_cast<LPARAM>(m_nEnd - m_nStart));
    m_host.PostTransfer(WM_TRANSFER_END, static_cast<WPARAM>(m_nSlot), 0);
    return false;
}

void CTransferWriter_K6000::Queue(std::vector<BYTE> item) {
    CCsGuard g(m_cs);
    // Run sets this flag and empties the queue under the same lock, so no packet can slip into a
    // queue that nobody reads any more.
    if (m_bEnded.load()) return;
    m_queue.push_back(std::move(item));
    m_event.SetEvent();
}

// The count is two above the real length, so an empty queue reports 2. Limits given to
// WaitQueueAtMost are compared with this figure.
int CTransferWriter_K6000::QueueCount() const {
    CCsGuard g(m_cs);
    return static_cast<int>(m_queue.size()) + 2;
}

// Run honours the stop only once its queue is empty, so packets queued earlier are still written.
// The clear matters when no thread ever ran.
void CTransferWriter_K6000::DestroyWindow() {
    m_bStop = 1;
    WaitThreadIdCleared(m_nThreadId, 10);
    CCsGuard g(m_cs);
    m_queue.clear();
}

std::vector<fs::path> CTransferWriter_K6000::Files() const {
    CCsGuard g(m_csFiles);
    return m_files;
}

// Keeps the first error only, as later ones tend to follow from it. It reads errno, so call it
// straight after the failing call; an errno of 0 is reported as EIO. The result is always false,
// for callers to return.
bool CTransferWriter_K6000::Fail(const char* what) {
    if (!m_bFailed) {
        m_bFailed = true;
        m_strError = std::string(what) + ": " + std::strerror(errno ? errno : EIO);
        DebugTrace("CurID:%d, transfer %s\n", m_nSlot, m_strError.c_str());
    }
    return false;
}

// Names the pair after the clock time in hex and counts up while a name is taken: if 66000000
// exists, 66000001 is tried next. CreateNew keeps existing recordings from being overwritten. The
// data sum and the previous CRC are not reset, so both run on from one pair to the next.
bool CTransferWriter_K6000::OpenPair() {
    m_folder = m_host.SaveRoot() / "Download" / "K6000";
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    DWORD time = static_cast<DWORD>(ClockTime());
    for (int tries = 0; tries < kK6000NameTries; ++tries, ++time) {
        char name[16];
        std::snprintf(name, sizeof name, "%x", time);
        const fs::path data = m_folder / name;
        fs::path idx = data;
        idx += ".idx";
        m_data = FileOpen(data, FileMode::CreateNew);
        if (m_data == kNoFile) {
            // Only a taken name is worth another try; any other error would just repeat for the
            // following names.
            if (errno != EEXIST) return Fail("create");
            continue;
        }
        m_idx = FileOpen(idx, FileMode::CreateNew);
        if (m_idx == kNoFile) {
            // Closing and removing may change errno, which still has to decide between the next
            // name and a failure. The data file goes, so that none is left without its index.
            const int e = errno;
            FileClose(m_data);
            m_data = kNoFile;
            fs::remove(data, ec);
            errno = e;
            if (e != EEXIST) return Fail("create");
            continue;
        }
        {
            CCsGuard g(m_csFiles);
            m_files.push_back(data);
        }
        m_dataBuf.Attach(m_data);
        m_idxBuf.Attach(m_idx);
        m_nDataPos = m_nIdxPos = 0;
        m_bBlock = false;
        return true;
    }
    return Fail("create");
}

// Both flushed, so a failure in one still leaves the other's bytes on disk.
bool CTransferWriter_K6000::FlushPair() {
    // Between a split and the next data packet no pair is open, and Run's idle flush must not take
    // that for an error.
    if (m_idx == kNoFile) return true;
    const bool data = m_dataBuf.Flush(), idx = m_idxBuf.Flush();
    return (data && idx) || Fail("write");
}

// Closes both files even when the flush failed. The cleared handles are what makes OnData open a
// new pair.
bool CTransferWriter_K6000::ClosePair() {
    const bool ok = FlushPair();
    FileClose(m_data);
    FileClose(m_idx);
    m_data = m_idx = kNoFile;
    m_dataBuf.Attach(kNoFile);
    m_idxBuf.Attach(kNoFile);
    return ok;
}

// Writes the block's header last, into the space OnData left at m_nBlockAt, because its totals,
// end time and CRC are not known earlier. With no block open, as when two channel infos come in a
// row, it does nothing and succeeds.
bool CTransferWriter_K6000::FinishBlock(bool lastOfFile) {
    if (!m_bBlock) return true;
    m_bBlock = false;
    const int size = k6000::HeaderSize(m_nSubType);
    const DWORD idxEnd = static_cast<DWORD>(m_nIdxPos);
    K6000BlockFields f{m_nSubType,
                       m_format,
                       m_nAudioMask,
                       m_nVideoMask,
                       bo::ReadLE32(m_prevCrc.data()),
                       m_nFirstTime,
                       m_nLastTime,
                       idxEnd,
                       static_cast<DWORD>(m_nDataPos),
                       idxEnd + k6000::kBlockGap,
                       &m_videoBytes,
                       &m_videoEntries};
    // The CRC is taken in host order over the header holding the previous block's CRC bytes.
    std::vector<BYTE> host(static_cast<std::size_t>(size)), out(static_cast<std::size_t>(size));
    K6000HeaderBytes(f, false, host.data());
    std::memcpy(host.data() + (size == 200 ? 16 : 12), m_prevCrc.data(), 4);
    const DWORD crc = Crc32(0, host.data(), host.size());
    f.crc = crc;
    // Cleared after the CRC was taken, so the CRC of a file's last block covers the non-zero link,
    // not the 0 on disk.
    if (lastOfFile) f.next = 0;
    K6000HeaderBytes(f, true, out.data());
    // Kept as the bytes written, big-endian, because the next block's CRC is taken over exactly
    // these bytes. This chains the blocks, across file pairs too.
    std::memcpy(m_prevCrc.data(), out.data() + (size == 200 ? 16 : 12), 4);
    if (!m_idxBuf.WriteAt(out.data(), out.size(), m_nBlockAt)) return Fail("write");
    m_nIdxPos = idxEnd + k6000::kBlockGap;
    // The next block starts its times afresh and may begin earlier than this one ended.
    m_bHaveTime = false;
    return true;
}

// Writes one packet as an index entry plus its data. The prefix is big-endian: a time in 4 bytes,
// a 16-bit audio flag and a 16-bit value whose low byte goes into the entry.
bool CTransferWriter_K6000::OnData(int channel, const BYTE* p, std::size_t n) {
    // Under the 8-byte prefix there is nothing to write.
    if (n < 8) return true;
    const DWORD time0 = bo::ReadBE32(p);
    const bool audio = bo::ReadBE16(p + 4) != 0;
    const BYTE value = static_cast<BYTE>(bo::ReadBE16(p + 6) & 0xFF);
    const BYTE* data = p + 8;
    const std::size_t len = n - 8;
    if (m_idx == kNoFile && !OpenPair()) return false;
    if (!m_bBlock) {
        m_bBlock = true;
        m_bSplitInBlock = false;
        m_format = m_host.TransferFormat(m_nSlot);
        m_nFirstTime = time0;
        m_nVideoMask = 0;
        m_nAudioMask = 0;
        m_videoBytes = {};
        m_videoEntries = {};
        m_nBlockAt = m_nIdxPos;
        // Leaves room for the header, so the entries follow it directly and FinishBlock can fill
        // it in later.
        m_nIdxPos += static_cast<std::uint64_t>(k6000::HeaderSize(m_nSubType));
    }
    // Times never go back within a block.
    const DWORD time = m_bHaveTime ? std::max(time0, m_nLastTime) : time0;
    m_bHaveTime = true;
    m_nLastTime = time;
    m_nSum = K6000AddBytes(m_nSum, data, len);
    const DWORD at = static_cast<DWORD>(m_nDataPos);
    BYTE e[k6000::kEntrySize] = {};
    bo::WriteBE32(e, k6000::kEntryMarker);
    e[4] = static_cast<BYTE>(channel);
    e[5] = value;
    // Audio is marked 10; video takes the low two bits of its data byte 27, or 0 when there are
    // fewer than 28 bytes.
    e[6] = audio ? 10 : (len > 27 ? data[27] & 3 : 0);
    e[7] = m_nSum;
    bo::WriteBE32(e + 8, at);
    // For 500 bytes at offset 2000, video stores 2000, 2500 here, then lengths 500 and 0; audio
    // stores 2000, 2000, then 0 and 500.
    bo::WriteBE32(e + 12, audio ? at : at + static_cast<DWORD>(len));
    bo::WriteBE32(e + 16, time);
    bo::WriteBE32(e + 20, audio ? 0 : static_cast<DWORD>(len));
    bo::WriteBE32(e + 24, audio ? static_cast<DWORD>(len) : 0);
    // Progress uses the packet's own time, not the held one: after 105, a packet at 103 is indexed
    // as 105 but reported as 103.
    m_host.PostTransfer(WM_TRANSFER_PROGRESS, static_cast<WPARAM>(m_nSlot),
                        static_cast<LPARAM>(time0 - m_nStart));
    if (audio) {
        if (channel < 8) m_nAudioMask = static_cast<BYTE>(m_nAudioMask | (1u << channel));
    } else {
        // The short header has one byte for this mask, so it has bits for channels 0 to 7 only.
        if (k6000::HeaderSize(m_nSubType) == 200 || channel < 8) m_nVideoMask |= 1u << channel;
        m_videoBytes[static_cast<std::size_t>(channel)] += static_cast<DWORD>(len);
        ++m_videoEntries[static_cast<std::size_t>(channel)];
    }
    if (!m_idxBuf.WriteAt(e, sizeof e, m_nIdxPos) || !m_dataBuf.WriteAt(data, len, m_nDataPos))
        return Fail("write");
    m_nIdxPos += sizeof e;
    m_nDataPos += len;
    // Tested after the write, so a file can exceed the limit by part of one packet: with a limit
    // of 1000, 990 bytes plus 20 close it at 1010, while exactly 1000 keeps it open.
    if (m_nDataPos > m_nSplitAt && !m_bSplitInBlock) {
        m_bSplitInBlock = true;
        if (!FinishBlock(true)) return false;
        // The next pair is made by the next packet, so a transfer that ends here leaves no empty pair.
        if (!ClosePair()) return false;
    }
    return true;
}

void CTransferWriter_K6000::Run() {
    m_host.PostTransfer(WM_TRANSFER_START, static_cast<WPARAM>(m_nSlot),
                        static_cast<LPARAM>(m_nEnd - m_nStart));
    m_host.PostTransfer(WM_TRANSFER_PROGRESS, static_cast<WPARAM>(m_nSlot), 0);
    // Opened before any packet arrives, so a folder that cannot be written ends the transfer at
    // once.
    bool ok = OpenPair();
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
                // Reset under the lock that Queue holds when it sets the event, so a packet
                // arriving after this check still wakes the wait below.
                m_event.ResetEvent();
            }
        }
        if (item.empty()) {
            // Idle: the bytes held go to disk, so a transfer that waits on the recorder has its pair
            // as far as it came.
            if (!FlushPair()) {
                ok = false;
                break;
            }
            // Every packet queued before the stop is written.
            if (stop) break;
            // The wait is bounded because setting the stop flag does not signal this event.
            m_event.Wait(10);
            continue;
        }
        if (item.size() < static_cast<std::size_t>(k6000::kItemHead)) continue;
        ProtocolHeader h;
        std::memcpy(h.w, item.data() + 12, ProtocolHeader::kSize);
        const DWORD length = bo::ReadLE32(item.data());
        // The stated length is cut to the bytes the item really holds after its head.
        const std::size_t n = std::min<std::size_t>(length, item.size() - k6000::kItemHead);
        const int command = h.Command();
        if (command == cmd::TRANS_CHANNEL_INFO) {
            // The first channel info comes before any block needs closing and is only noted; each
            // later one ends the current block, and the next data packet begins a new one in the
            // same file.
            if (!m_bInfoSeen)
                m_bInfoSeen = true;
            else
                ok = FinishBlock(false);
        } else if (command == cmd::TRANS_OFF_ACK) {
            // Packets queued behind the off acknowledgement are discarded below.
            break;
        } else if (command == cmd::TRANS_ON_ACK) {
            ok = OnData(h.CamID(), item.data() + k6000::kItemHead, n);
        }
    }
    {
        CCsGuard g(m_cs);
        m_bEnded = 1;
        m_queue.clear();
    }
    if (m_idx != kNoFile) {
        // After a failure no header is written, but the files are still closed. An error raised
        // here is kept by Fail and reported further down.
        if (!m_bFailed) FinishBlock(true);
        ClosePair();
    }
    m_host.PostTransfer(WM_TRANSFER_END, static_cast<WPARAM>(m_nSlot), 0);
    if (m_bFailed) m_host.OnWriteFailure(m_nSlot, m_folder.string(), m_strError);
    m_bStop = 1;
    m_taken.SetEvent();
    m_done.SetEvent();
    m_nThreadId = 0;
}

void CTransferWriter_K6000::WaitQueueAtMost(int keep) {
    // A thread that has ended takes nothing more out: its queue is not waited for.
    for (;;) {
        // Reset before the count is read: a packet taken out between the count and the wait sets
        // the event again, so the wake-up is not lost.
        m_taken.ResetEvent();
        if (QueueCount() <= keep || m_nThreadId.load() == 0) return;
        m_taken.Wait();
    }
}

// Returns at once if no thread is running. Otherwise it waits past the event until the id is
// cleared, Run's last use of the object.
void CTransferWriter_K6000::WaitEnded() {
    if (m_nThreadId.load() == 0) return;
    m_done.Wait();
    // The id goes right after the event.
    while (m_nThreadId.load() != 0) std::this_thread::yield();
}
