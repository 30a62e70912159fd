// The client's ring log.
#include "client/ClientProgramLog.h"

#include <cstring>
#include <system_error>

#include "platform/base/ByteOrder.h"
#include "platform/sys/File.h"

namespace fs = std::filesystem;

namespace {

void ClientLogPut32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

DWORD ClientLogGet32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

void ClientLogCopyText(BYTE* field, std::size_t width, const char* text) {
    std::memset(field, 0, width);
    if (!text) return;
    const std::size_t n = strnlen(text, width - 1);
    std::memcpy(field, text, n);
}

std::string ClientLogText(const BYTE* field, std::size_t width) {
    const char* c = reinterpret_cast<const char*>(field);
    return std::string(c, strnlen(c, width));
}

}  // namespace

bool ReadClientLogRecord(const BYTE* file, std::size_t size, int index, ClientLogRecord* out) {
    if (index < 0 || index >= kClientLogCapacity) return false;
    const std::size_t at = kClientLogHeaderSize + static_cast<std::size_t>(index) * kClientLogRecordSize;
    if (size < at + kClientLogRecordSize) return false;
    const BYTE* r = file + at;
    out->index = ClientLogGet32(r);
    out->kind = ClientLogGet32(r + 8);
    out->subKind = ClientLogGet32(r + 12);
    out->time = static_cast<std::int32_t>(ClientLogGet32(r + 16));
    out->text = ClientLogText(r + 24, kClientLogTextSize);
    out->user = ClientLogText(r + 24 + kClientLogTextSize, kClientLogUserSize);
    return true;
}

void CClientProgramLog::Configure(const fs::path& saveRoot, bool playerOnly) {
    std::lock_guard<std::mutex> g(m_lock);
    m_saveRoot = saveRoot;
    m_bPlayerOnly = playerOnly;
}

fs::path CClientProgramLog::FilePath() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_saveRoot / "Log" / kClientProgramLogName;
}

bool CClientProgramLog::Write(DWORD kind, DWORD subKind, const char* user, const char* text,
                              std::int32_t localTime) {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_bPlayerOnly || m_saveRoot.empty()) return false;
    const fs::path folder = m_saveRoot / "Log";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const FileHandle fd = FileOpen(folder / kClientProgramLogName, FileMode::ReadWriteCreate);
    if (fd == kNoFile) return false;
    if (!FileLockExclusive(fd)) {  // another process writes it now: the record is dropped
        FileClose(fd);
        return false;
    }
    BYTE hb[kClientLogHeaderSize] = {};
    std::uint64_t size = 0;
    if (FileSize(fd, size) && size >= kClientLogHeaderSize) FileReadAt(fd, hb, sizeof hb, 0);
    DWORD wrapped = ClientLogGet32(hb), index = ClientLogGet32(hb + 4);
    // A damaged header could point anywhere in the file or past the ring: start at 0 then.
    if (index >= static_cast<DWORD>(kClientLogCapacity)) index = 0;

    BYTE rb[kClientLogRecordSize] = {};
    ClientLogPut32(rb, index);
    ClientLogPut32(rb + 4, kClientLogRecordSize);
    ClientLogPut32(rb + 8, kind);
    ClientLogPut32(rb + 12, subKind);
    ClientLogPut32(rb + 16, static_cast<DWORD>(localTime));
    ClientLogCopyText(rb + 24, kClientLogTextSize, text);
    ClientLogCopyText(rb + 24 + kClientLogTextSize, kClientLogUserSize, user);
    bool ok =
        FileWriteAt(fd, rb, sizeof rb, kClientLogHeaderSize + std::uint64_t(index) * kClientLogRecordSize);
    if (ok) {
        if (index + 1 < static_cast<DWORD>(kClientLogCapacity)) {
            ++index;
        } else {
            index = 0;
            wrapped = 1;
        }
        ClientLogPut32(hb, wrapped);
        ClientLogPut32(hb + 4, index);
        ok = FileWriteAt(fd, hb, sizeof hb, 0);
    }
    FileClose(fd);
    return ok;
}
