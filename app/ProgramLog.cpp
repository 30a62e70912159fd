/*
 * Writes and reads two binary logs with fixed-size records. The ring file cms.log is opened,
 * locked and closed for each record, while event.log is emptied by OpenEventLog and held open
 * until CloseEventLog. Encode and decode functions place every field at a set little-endian
 * offset, so the files do not depend on struct padding. Each log has its own critical section,
 * shared by its writer and its reader. Connection events are dropped unless OpenEventLog has
 * succeeded first.
 */
#include "app/ProgramLog.h"

#include <algorithm>

#include <cstring>

#include "app/Helpers.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/File.h"

namespace fs = std::filesystem;

namespace {

void PutText(BYTE* dst, size_t width, const char* src) {
    CopyField(reinterpret_cast<char*>(dst), width, src);
}

// Copies the full width and then forces a zero into the last byte, so a damaged field without a
// terminator still ends inside dst. The width must be at least 1.
void GetText(char* dst, size_t width, const BYTE* src) {
    std::memcpy(dst, src, width);
    dst[width - 1] = '\0';
}

// A ring whose header and size agree: records 0..next-1 (one more may stand past them when
// a write stopped before its header) or, once wrapped, the full file.
bool RingIsSound(const ProgramLogHeader& h, std::uint64_t size) {
    // Slots run from 0 to 2499 and a full ring goes back to 0, so a nextIndex of 2500 is already
    // damage.
    if (h.wrapped > 1 || h.nextIndex >= static_cast<DWORD>(kProgramLogCapacity)) return false;
    if (h.wrapped == 1) return size == std::uint64_t(kProgramLogMaxFileSize);
    // With nextIndex 3 the three records end at 8 + 3 * 184 = 560, so sizes from 560 to 744 pass.
    const std::uint64_t low = kProgramLogHeaderSize + std::uint64_t(h.nextIndex) * kProgramLogRecordSize;
    return size >= low && size <= low + kProgramLogRecordSize;
}

}  // namespace

void EncodeProgramLogHeader(const ProgramLogHeader& h, BYTE out[kProgramLogHeaderSize]) {
    bo::WriteLE32(out, h.wrapped);
    bo::WriteLE32(out + 4, h.nextIndex);
}

ProgramLogHeader DecodeProgramLogHeader(const BYTE in[kProgramLogHeaderSize]) {
    return ProgramLogHeader{bo::ReadLE32(in), bo::ReadLE32(in + 4)};
}

// Six 32-bit fields fill bytes 0-23, site takes 128 bytes from 24 and user 32 from 152, ending at
// 184. Clearing the buffer first gives unused text bytes a defined value.
void EncodeProgramLogRecord(const ProgramLogRecord& r, BYTE out[kProgramLogRecordSize]) {
    std::memset(out, 0, kProgramLogRecordSize);
    bo::WriteLE32(out + 0, r.index);
    bo::WriteLE32(out + 4, r.recordSize);
    bo::WriteLE32(out + 8, r.kind);
    bo::WriteLE32(out + 12, r.subKind);
    bo::WriteLE32(out + 16, static_cast<std::uint32_t>(r.time));
    bo::WriteLE32(out + 20, r.reserved);
    PutText(out + 24, sizeof r.site, r.site);
    PutText(out + 152, sizeof r.user, r.user);
}

// Must mirror the offsets of EncodeProgramLogRecord; moving a field in one alone would misread
// logs already on disk. The time passes through a signed 32-bit type, so a negative value survives
// the round trip.
ProgramLogRecord DecodeProgramLogRecord(const BYTE in[kProgramLogRecordSize]) {
    ProgramLogRecord r;
    r.index = bo::ReadLE32(in + 0);
    r.recordSize = bo::ReadLE32(in + 4);
    r.kind = bo::ReadLE32(in + 8);
    r.subKind = bo::ReadLE32(in + 12);
    r.time = static_cast<std::int32_t>(bo::ReadLE32(in + 16));
    r.reserved = bo::ReadLE32(in + 20);
    GetText(r.site, sizeof r.site, in + 24);
    GetText(r.user, sizeof r.user, in + 152);
    return r;
}

// Each offset is the end of the field before it: 4 + 128 = 132, + 32 = 164, + 256 = 420, and + 32
// gives the record size of 452.
void EncodeConnEventRecord(const ConnEventRecord& r, BYTE out[kConnEventRecordSize]) {
    std::memset(out, 0, kConnEventRecordSize);
    bo::WriteLE32(out, static_cast<std::uint32_t>(r.time));
    PutText(out + 4, sizeof r.site, r.site);
    PutText(out + 132, sizeof r.state, r.state);
    PutText(out + 164, sizeof r.detail, r.detail);
    PutText(out + 420, sizeof r.extra, r.extra);
}

ConnEventRecord DecodeConnEventRecord(const BYTE in[kConnEventRecordSize]) {
    ConnEventRecord r;
    r.time = static_cast<std::int32_t>(bo::ReadLE32(in));
    GetText(r.site, sizeof r.site, in + 4);
    GetText(r.state, sizeof r.state, in + 132);
    GetText(r.detail, sizeof r.detail, in + 164);
    GetText(r.extra, sizeof r.extra, in + 420);
    return r;
}

UINT ProgramLogTextId(DWORD kind, DWORD subKind) {
    // A value ANDed with its two's complement keeps only its lowest set bit: 12 (1100) gives 4, so
    // local play wins over local operation. Zero stays zero and falls to the default case.
    const DWORD k = kind & 0xF & (~(kind & 0xF) + 1);  // lowest set bit of bits 0-3
    // Not masked like the kind, so a sub-kind whose lowest bit has no text gives 0. A value of 6
    // counts as 2.
    const DWORD s = subKind & (~subKind + 1);
    switch (k) {
        case kLogKindProgram:
            return s == 1 ? 5360 : s == 2 ? 5361 : 0;
        case kLogKindRecorder:
            return s == 1 ? 5362 : s == 2 ? 5363 : s == 4 ? 5364 : 0;
        case kLogKindLocalPlay:
            return s == 1 ? 5365 : s == 2 ? 5366 : 0;
        case kLogKindLocalOperation:
            return s == 1 ? 5004 : s == 2 ? 5368 : 0;
        default:
            return 0;
    }
}

// Both arguments are kept by reference and must outlive this object. A later change of the save
// root therefore takes effect at the next LogFolder call.
CProgramLogs::CProgramLogs(const CString& saveRoot, const CLocalClock& clock)
    : m_strSaveRoot(saveRoot), m_clock(clock) {}

CProgramLogs::~CProgramLogs() {
    CloseEventLog();
}

fs::path CProgramLogs::LogFolder() const {
    return fs::path(m_strSaveRoot.c_str()) / "Log";
}

std::vector<BYTE> CProgramLogs::LoadProgramLog(std::size_t limit) {
    CCsGuard g(m_csProgramLog);
    std::vector<BYTE> bytes;
    const FileHandle fd = FileOpen(LogFolder() / "cms.log", FileMode::Read);
    if (fd == kNoFile) return bytes;
    std::uint64_t size = 0;
    if (FileSize(fd, size)) {
        // Reading starts at offset 0, so a limit below the file size cuts off the end of the file,
        // not the header. The minimum is taken in 64 bits before narrowing to size_t.
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, limit)));
        if (!bytes.empty() && !FileReadAt(fd, bytes.data(), bytes.size(), 0)) bytes.clear();
    }
    FileClose(fd);
    return bytes;
}

// Adds one record at the ring's next slot. Nothing is returned: when the file cannot be opened,
// locked or written, the record is lost without word to the caller. A differing recordSize is only
// traced, and the fixed size is written anyway.
void CProgramLogs::WriteProgramLog(int recordSize, int kind, int subKind, int /*reserved*/, const char* user,
                                   const char* site) {
    CCsGuard g(m_csProgramLog);
    if (recordSize != kProgramLogRecordSize)
        DebugTrace("WriteProgramLog...record size %d, writing %d\n", recordSize, kProgramLogRecordSize);
    const fs::path folder = LogFolder();
    // The error_code overload keeps a failure from throwing; a missing folder then shows up as a
    // failed open.
    std::error_code ec;
    fs::create_directories(folder, ec);
    const FileHandle fd = FileOpen(folder / "cms.log", FileMode::ReadWriteCreate);
    if (fd == kNoFile) return;  // the record is dropped
    // Not shared with another process while it is written.
    if (!FileLockExclusive(fd)) {
        FileClose(fd);
        return;
    }
    std::uint64_t size = 0;
    ProgramLogHeader h;
    BYTE hb[kProgramLogHeaderSize];
    if (FileSize(fd, size) && size >= kProgramLogHeaderSize && FileReadAt(fd, hb, sizeof hb, 0))
        h = DecodeProgramLogHeader(hb);
    // An empty file skips the check and starts at slot 0 with the default header. A file of 1-7
    // bytes also keeps that header, but its smallest sound size is 8, so the ring is reset.
    if (size != 0 && !RingIsSound(h, size)) {
        // Writing where a damaged header points could land anywhere: start the ring afresh.
        DebugTrace("WriteProgramLog...cms.log header {%u, %u} and size %llu disagree, new ring\n", h.wrapped,
                   h.nextIndex, static_cast<unsigned long long>(size));
        h = ProgramLogHeader{};
        if (!FileTruncate(fd, 0)) {
            FileClose(fd);
            return;
        }
    }

    ProgramLogRecord r;
    r.index = h.nextIndex;
    r.kind = static_cast<DWORD>(kind);
    r.subKind = static_cast<DWORD>(subKind);
    // Local time here, whereas WriteConnectionEvent stores UTC; the two logs' times cannot be
    // compared directly.
    r.time = static_cast<std::int32_t>(m_clock.LocalSecondsNow());
    CopyField(r.user, sizeof r.user, user);
    CopyField(r.site, sizeof r.site, site);
    BYTE rb[kProgramLogRecordSize];
    EncodeProgramLogRecord(r, rb);
    // The record goes first and the header after it. If writing stops in between, the old header
    // still points at this slot, so the next call simply overwrites it.
    if (FileWriteAt(fd, rb, sizeof rb,
                    kProgramLogHeaderSize + std::uint64_t(r.index) * kProgramLogRecordSize)) {
        // Slot 2499 lies at 8 + 2499 * 184 = 459824; after it nextIndex returns to 0 and wrapped
        // becomes 1 for good, so the next record replaces the oldest.
        if (r.index + 1 < static_cast<DWORD>(kProgramLogCapacity)) {
            h.nextIndex = r.index + 1;
        } else {
            h.nextIndex = 0;
            h.wrapped = 1;
        }
        EncodeProgramLogHeader(h, hb);
        FileWriteAt(fd, hb, sizeof hb, 0);
    }
    FileClose(fd);
}

// Calling this again closes the current log and empties the file. The handle is stored only after
// both lock and truncation succeed, so the other methods see either a ready file or kNoFile.
bool CProgramLogs::OpenEventLog() {
    CCsGuard g(m_csEventLog);
    FileClose(m_hEventLog);
    m_hEventLog = kNoFile;
    std::error_code ec;
    fs::create_directories(LogFolder(), ec);
    const FileHandle fd = FileOpen(LogFolder() / "event.log", FileMode::ReadWriteCreate);
    if (fd == kNoFile) return false;
    if (!FileLockExclusive(fd) || !FileTruncate(fd, 0)) {  // unshared, empty each run
        FileClose(fd);
        return false;
    }
    m_hEventLog = fd;
    return true;
}

void CProgramLogs::CloseEventLog() {
    CCsGuard g(m_csEventLog);
    FileClose(m_hEventLog);
    m_hEventLog = kNoFile;
}

// The record is built before the lock is taken, so other threads wait only for the file access.
void CProgramLogs::WriteConnectionEvent(const char* site, const char* state, const char* detail,
                                        const char* extra, BOOL bBlink) {
    ConnEventRecord r;
    r.time = static_cast<std::int32_t>(CLocalClock::UtcNow());
    CopyField(r.site, sizeof r.site, site);
    CopyField(r.state, sizeof r.state, state);
    CopyField(r.detail, sizeof r.detail, detail);
    CopyField(r.extra, sizeof r.extra, extra);
    BYTE b[kConnEventRecordSize];
    EncodeConnEventRecord(r, b);
    {
        CCsGuard g(m_csEventLog);
        if (m_hEventLog == kNoFile) return;
        std::uint64_t end = 0;
        // Size and write share one lock, so two threads cannot append at the same offset.
        if (!FileSize(m_hEventLog, end) || !FileWriteAt(m_hEventLog, b, sizeof b, end)) {
            DebugTrace("WriteConnectionEvent...write failed\n");
            return;
        }
    }
    // Reached only when the record was written; a dropped event does not start the blinking.
    if (bBlink == 1) m_bConnLogBlink = true;
}

// On a failed read the result is false, but out still holds the blocks decoded before it.
bool CProgramLogs::ReadConnectionEvents(std::vector<ConnEventRecord>& out) {
    out.clear();
    CCsGuard g(m_csEventLog);
    if (m_hEventLog == kNoFile) return false;
    std::uint64_t size = 0;
    if (!FileSize(m_hEventLog, size)) return false;
    // Whole records only, read in large blocks: a long run's log opens in few calls, not one per record.
    const std::uint64_t count = size / kConnEventRecordSize;
    constexpr std::uint64_t kBlock = 2048;
    std::vector<BYTE> bytes(static_cast<std::size_t>(std::min(count, kBlock) * kConnEventRecordSize));
    out.reserve(static_cast<std::size_t>(count));
    // 5000 records are read as blocks of 2048, 2048 and 904. The buffer is sized for the largest
    // block and reused.
    for (std::uint64_t first = 0; first < count; first += kBlock) {
        const std::size_t n =
            static_cast<std::size_t>(std::min(kBlock, count - first) * kConnEventRecordSize);
        if (!FileReadAt(m_hEventLog, bytes.data(), n, first * kConnEventRecordSize)) return false;
        for (std::size_t at = 0; at < n; at += kConnEventRecordSize)
            out.push_back(DecodeConnEventRecord(bytes.data() + at));
    }
    return true;
}
