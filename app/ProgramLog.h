// The program's own logs in the Log folder of the save root:
//  cms.log    an 8-byte header {wrapped, nextIndex} and a ring of 2,500 184-byte records;
//  event.log  the connection events of this run, 452-byte records without a header.
// All integers little-endian; texts zero-terminated and zero-filled to their width.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Types.h"
#include "protocol/ConnectionHost.h"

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
