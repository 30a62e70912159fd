#include "app/ProgramLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/CmsDlg.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"

namespace fs = std::filesystem;

namespace {

void PutText(BYTE* dst, size_t width, const char* src) {
    CopyField(reinterpret_cast<char*>(dst), width, src);
}

void GetText(char* dst, size_t width, const BYTE* src) {
    std::memcpy(dst, src, width);
    dst[width - 1] = '\0';
}

bool PWriteAll(int fd, const BYTE* p, size_t n, off_t at) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return true;
}

bool PReadAll(int fd, BYTE* p, size_t n, off_t at) {
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
        at += r;
    }
    return true;
}

// A ring whose header and size agree: records 0..next-1 (one more may stand past them when
// a write stopped before its header) or, once wrapped, the full file.
bool RingIsSound(const ProgramLogHeader& h, off_t size) {
    if (h.wrapped > 1 || h.nextIndex >= static_cast<DWORD>(kProgramLogCapacity)) return false;
    if (h.wrapped == 1) return size == kProgramLogMaxFileSize;
    const off_t low = kProgramLogHeaderSize + static_cast<off_t>(h.nextIndex) * kProgramLogRecordSize;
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
    const DWORD k = kind & 0xF & (~(kind & 0xF) + 1);  // lowest set bit of bits 0-3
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

fs::path CCmsDlg::LogFolder() const {
    return fs::path(m_strSaveRoot.c_str()) / "Log";
}

void CCmsDlg::WriteProgramLog(int recordSize, int kind, int subKind, int /*reserved*/, const char* user,
                              const char* site) {
    CCsGuard g(m_csProgramLog);
    if (recordSize != kProgramLogRecordSize)
        DebugTrace("WriteProgramLog...record size %d, writing %d\n", recordSize, kProgramLogRecordSize);
    const fs::path folder = LogFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    const int fd = ::open((folder / "cms.log").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;  // the record is dropped
    // Not shared with another process while it is written.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    struct stat st {};
    ProgramLogHeader h;
    BYTE hb[kProgramLogHeaderSize];
    if (::fstat(fd, &st) == 0 && st.st_size >= kProgramLogHeaderSize && PReadAll(fd, hb, sizeof hb, 0))
        h = DecodeProgramLogHeader(hb);
    if (st.st_size != 0 && !RingIsSound(h, st.st_size)) {
        // Writing where a damaged header points could land anywhere: start the ring afresh.
        DebugTrace("WriteProgramLog...cms.log header {%u, %u} and size %lld disagree, new ring\n", h.wrapped,
                   h.nextIndex, static_cast<long long>(st.st_size));
        h = ProgramLogHeader{};
        if (::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return;
        }
    }

    ProgramLogRecord r;
    r.index = h.nextIndex;
    r.kind = static_cast<DWORD>(kind);
    r.subKind = static_cast<DWORD>(subKind);
    r.time = static_cast<std::int32_t>(LocalSecondsNow());
    CopyField(r.user, sizeof r.user, user);
    CopyField(r.site, sizeof r.site, site);
    BYTE rb[kProgramLogRecordSize];
    EncodeProgramLogRecord(r, rb);
    if (PWriteAll(fd, rb, sizeof rb,
                  kProgramLogHeaderSize + static_cast<off_t>(r.index) * kProgramLogRecordSize)) {
        if (r.index + 1 < static_cast<DWORD>(kProgramLogCapacity)) {
            h.nextIndex = r.index + 1;
        } else {
            h.nextIndex = 0;
            h.wrapped = 1;
        }
        EncodeProgramLogHeader(h, hb);
        PWriteAll(fd, hb, sizeof hb, 0);
    }
    ::close(fd);
}

bool CCmsDlg::OpenEventLog() {
    CCsGuard g(m_csEventLog);
    if (m_hEventLog >= 0) {
        ::close(m_hEventLog);
        m_hEventLog = -1;
    }
    std::error_code ec;
    fs::create_directories(LogFolder(), ec);
    const int fd = ::open((LogFolder() / "event.log").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {  // unshared, empty each run
        ::close(fd);
        return false;
    }
    m_hEventLog = fd;
    return true;
}

void CCmsDlg::CloseEventLog() {
    CCsGuard g(m_csEventLog);
    if (m_hEventLog >= 0) ::close(m_hEventLog);
    m_hEventLog = -1;
}

void CCmsDlg::WriteConnectionEvent(const char* site, const char* state, const char* detail, const char* extra,
                                   BOOL bBlink) {
    ConnEventRecord r;
    r.time = static_cast<std::int32_t>(UtcNow());
    CopyField(r.site, sizeof r.site, site);
    CopyField(r.state, sizeof r.state, state);
    CopyField(r.detail, sizeof r.detail, detail);
    CopyField(r.extra, sizeof r.extra, extra);
    BYTE b[kConnEventRecordSize];
    EncodeConnEventRecord(r, b);
    {
        CCsGuard g(m_csEventLog);
        if (m_hEventLog < 0) return;
        const off_t end = ::lseek(m_hEventLog, 0, SEEK_END);
        if (end < 0 || !PWriteAll(m_hEventLog, b, sizeof b, end)) {
            DebugTrace("WriteConnectionEvent...write failed\n");
            return;
        }
        ::lseek(m_hEventLog, end + kConnEventRecordSize, SEEK_SET);
    }
    if (bBlink == 1) m_bConnLogBlink = true;
}

bool CCmsDlg::ReadConnectionEvents(std::vector<ConnEventRecord>& out) {
    out.clear();
    CCsGuard g(m_csEventLog);
    if (m_hEventLog < 0) return false;
    struct stat st {};
    if (::fstat(m_hEventLog, &st) != 0) return false;
    BYTE b[kConnEventRecordSize];
    for (off_t at = 0; at + kConnEventRecordSize <= st.st_size; at += kConnEventRecordSize) {
        if (!PReadAll(m_hEventLog, b, sizeof b, at)) return false;
        out.push_back(DecodeConnEventRecord(b));
    }
    return true;
}
