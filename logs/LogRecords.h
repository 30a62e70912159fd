// The recorder's log as the log pages read it: the 256-byte records of every model type but 6 and the
// 96-byte short records of model type 6, taken from the log answer (or the connection's copy of the
// last one) into the panel's table, and the texts every list and printout shows of a record.
// Everything here is pure: the page hands in the bytes and gets the table and texts back.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "records/Search.h"

inline constexpr int kLogRecordBlock = 256, kLogTableRecords = 5000, kShortLogRecordSize = 96;
// The client keeps 2,500 records of 200 bytes each.
inline constexpr int kClientLogRecordBlock = 200, kClientLogTableRecords = 2500;

// The copies the panel's table and the connection's cache hold.
using LogBlocks = std::vector<std::vector<BYTE>>;

struct LogTableLimits {
    int blockSize = kLogRecordBlock;    // bytes of a record kept (the rest of a block stays zero)
    int maxRecords = kLogTableRecords;  // the table's and the cache's entries
};

// What a load reads: the connection (absent: nothing), the play-origin rule, the answer, the cache.
struct LogLoadInput {
    bool connected = false;
    bool fromCache = false;  // the first byte of the connection's play-origin block
    const BYTE* answer = nullptr;
    int answerLen = 0;
    const LogBlocks* cache = nullptr;
};
struct LogLoadResult {
    std::vector<RemoteLogRecord> table;  // six words in host order
    bool cacheReplaced = false;          // the table's blocks are the connection's new cache
    int dropped = 0;                     // records of the answer the table had no room for
};
struct ShortLogLoadResult {
    std::vector<RemoteLogRecordB> table;  // five integers in host order
    bool cacheReplaced = false;
    int dropped = 0;
};

// The panel's table from the answer or, while a play from the log is on, from the cache. Past the
// table's size the newest records stay: the last of a 256-byte answer, the first of a short one.
LogLoadResult LoadLogRecords(int modelType, const LogLoadInput& in, const LogTableLimits& limits = {});
ShortLogLoadResult LoadShortLog(const LogLoadInput& in, int maxRecords = kLogTableRecords);
// A table's records as the blocks the connection keeps, and back.
LogBlocks LogBlocksOf(const std::vector<RemoteLogRecord>& table, int blockSize = kLogRecordBlock);
LogBlocks LogBlocksOf(const std::vector<RemoteLogRecordB>& table);

// ---- one 256-byte record (host order) ----
enum LogKind : int {
    kRemoteLogNone = -1,
    kRemoteLogPower = 0,
    kRemoteLogRecord,
    kRemoteLogOperation,
    kRemoteLogRemote,
    kRemoteLogEvent
};
inline constexpr int kRemoteLogKinds = 5;

int GetLogKind(const RemoteLogRecord& r);  // the lowest of kind bits 0-4, or kRemoteLogNone
int GetLogItem(const RemoteLogRecord& r);  // the lowest item bit, 0 when none
// The item bit the text comes from: the lowest set bit within the kind's range; -1 when none is set.
int GetLogItemBit(int modelType, int kind, const RemoteLogRecord& r);
CString GetLogItemText(int modelType, int kind, const RemoteLogRecord& r);
CString FormatLogChannels(DWORD channelBits);

inline constexpr int kLogColumns = 5, kLogRowTextMax = 127;
using LogColumnTexts = std::array<CString, kLogColumns>;
LogColumnTexts GetLogColumnTexts(int modelType, const RemoteLogRecord& r, int dateFormat);

// ---- the short record ----
inline constexpr int kShortLogTypes = 5;
// The sub-code's text of its type; the type's unknown text for other codes; empty outside types 0-4.
CString ShortLogSubCodeText(int type, int subCode);
// Number, time and sub-code text of a record the list shows as number `number`.
std::array<CString, 3> ShortLogColumnTexts(const RemoteLogRecordB& r, int number, int dateFormat);
// The detail list's rows [first | second column].
std::vector<std::pair<CString, CString>> ShortLogDetailRows(const RemoteLogRecordB& r);
