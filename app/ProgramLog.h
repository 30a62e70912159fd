// The program's own logs in the Log folder of the save root:
//  cms.log    an 8-byte header {wrapped, nextIndex} and a ring of 2,500 184-byte records;
//  event.log  the connection events of this run, 452-byte records without a header.
// All integers little-endian; texts zero-terminated and zero-filled to their width.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/ConnectionHost.h"

class CLocalClock;

constexpr int kProgramLogHeaderSize = 8;
constexpr int kProgramLogCapacity = 2500;
constexpr long kProgramLogMaxFileSize = kProgramLogHeaderSize + kProgramLogCapacity * kProgramLogRecordSize;
constexpr int kConnEventRecordSize = 452;

// Event classes and events of the ring log (single bits); the record size and the recorder events
// are the connection's (protocol/ConnectionHost.h).
enum : DWORD {
    kLogKindProgram = 1,
    kLogKindLocalPlay = 4,
    kLogKindLocalOperation = 8,
};
enum : DWORD {
    kLogProgramStart = 1,
    kLogProgramEnd = 2,
    kLogLocalPlayStart = 1,
    kLogLocalPlayStop = 2,
    kLogLocalSetup = 1,
    kLogSaveImage = 2,
};

// Timer of the main window that blinks the Connection Log button.
constexpr UINT kConnLogBlinkTimer = 21075;
constexpr UINT kConnLogBlinkMs = 500;

struct ProgramLogHeader {
    DWORD wrapped = 0;
    DWORD nextIndex = 0;
};

struct ProgramLogRecord {
    DWORD index = 0;
    DWORD recordSize = kProgramLogRecordSize;
    DWORD kind = 0;
    DWORD subKind = 0;
    std::int32_t time = 0;  // local wall-clock seconds
    DWORD reserved = 0;
    char site[128] = {};
    char user[32] = {};
};

struct ConnEventRecord {
    std::int32_t time = 0;  // UTC seconds
    char site[128] = {};
    char state[32] = {};
    char detail[256] = {};
    char extra[32] = {};
};

void EncodeProgramLogHeader(const ProgramLogHeader& h, BYTE out[kProgramLogHeaderSize]);
ProgramLogHeader DecodeProgramLogHeader(const BYTE in[kProgramLogHeaderSize]);
void EncodeProgramLogRecord(const ProgramLogRecord& r, BYTE out[kProgramLogRecordSize]);
ProgramLogRecord DecodeProgramLogRecord(const BYTE in[kProgramLogRecordSize]);
void EncodeConnEventRecord(const ConnEventRecord& r, BYTE out[kConnEventRecordSize]);
ConnEventRecord DecodeConnEventRecord(const BYTE in[kConnEventRecordSize]);

// The string id of a ring-log entry's text (lowest set bits of kind and sub-kind), 0 for none.
UINT ProgramLogTextId(DWORD kind, DWORD subKind);

// The two logs of the running program, in the Log folder of the save root (read at each write).
// Both writers may be called from any thread.
class CProgramLogs {
public:
    CProgramLogs(const CString& saveRoot, const CLocalClock& clock);
    ~CProgramLogs();
    CProgramLogs(const CProgramLogs&) = delete;
    CProgramLogs& operator=(const CProgramLogs&) = delete;

    void WriteProgramLog(int recordSize, int kind, int subKind, int reserved, const char* user,
                         const char* site);
    void WriteConnectionEvent(const char* site, const char* state, const char* detail, const char* extra,
                              BOOL bBlink);
    // Creates event.log empty in the Log folder and keeps it open; false when it cannot.
    bool OpenEventLog();
    void CloseEventLog();
    // The whole of event.log, for the Connection Log window and the health check.
    bool ReadConnectionEvents(std::vector<ConnEventRecord>& out);
    std::filesystem::path LogFolder() const;
    // The whole of cms.log (at most `limit` bytes), read under the log's lock so no record is half
    // written; empty when there is none.
    std::vector<BYTE> LoadProgramLog(std::size_t limit);

    CCriticalSection m_csProgramLog;  // also held by whoever changes the save root
    CCriticalSection m_csEventLog;
    int m_hEventLog = -1;  // open event.log, -1 when it could not be created
    // Set by a connection event that asks for the Connection Log button to blink; the
    // window starts timer kConnLogBlinkTimer from it and clears it when the log is opened.
    std::atomic<bool> m_bConnLogBlink{false};

private:
    const CString& m_strSaveRoot;
    const CLocalClock& m_clock;
};
