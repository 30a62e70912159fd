// The client's program log "PDVR6000.log" in the Log folder of the save root: an 8-byte header
// {u32 wrapped flag, u32 next index} and a ring of 2,500 records of 184 bytes (u32 index, u32 184,
// u32 kind, u32 sub-kind, u32 local time, u32 0, char text[128], char user[32]), little-endian.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/base/Types.h"

inline constexpr char kClientProgramLogName[] = "PDVR6000.log";
inline constexpr int kClientLogHeaderSize = 8;
inline constexpr int kClientLogRecordSize = 184;
inline constexpr int kClientLogCapacity = 2500;
inline constexpr int kClientLogTextSize = 128, kClientLogUserSize = 32;

// Kinds and sub-kinds the client writes.
enum : DWORD { kClientLogProgram = 1, kClientLogRecorder = 2, kClientLogLocalPlay = 4, kClientLogLocal = 8 };
enum : DWORD {
    kClientLogStart = 1,
    kClientLogEnd = 2,
    kClientLogLogin = 1,
    kClientLogLogout = 2,
    kClientLogLoginFailed = 4,
    kClientLogLocalSetup = 1,
    kClientLogSnapshot = 2,
};

struct ClientLogRecord {
    DWORD index = 0;
    DWORD kind = 0;
    DWORD subKind = 0;
    std::int32_t time = 0;
    std::string text, user;
};
// One record's bytes at their place; false when `size` cannot hold record `index`.
bool ReadClientLogRecord(const BYTE* file, std::size_t size, int index, ClientLogRecord* out);

// Writers on the user-interface thread and on the connection's threads share one lock, so no record
// of one is lost to the other.
class CClientProgramLog {
public:
    // Nothing is written in player-only mode.
    void Configure(const std::filesystem::path& saveRoot, bool playerOnly);
    // Appends one record at the header's next index; `localTime` is the PC clock plus its UTC offset.
    // False when the record was dropped (player-only mode, a file that cannot be opened).
    bool Write(DWORD kind, DWORD subKind, const char* user, const char* text, std::int32_t localTime);
    std::filesystem::path FilePath() const;

private:
    mutable std::mutex m_lock;
    std::filesystem::path m_saveRoot;
    bool m_bPlayerOnly = false;
};
