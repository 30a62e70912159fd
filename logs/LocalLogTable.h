// The program's own ring log (cms.log) as the Local Log page reads it: an 8-byte header (wrapped flag,
// next ring index) and up to 2,500 records, little-endian; the table runs from the oldest record to
// the newest. Pure: the page hands in the bytes read under the log's lock.
#pragma once

#include <array>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/FieldRecord.h"
#include "platform/base/Types.h"

inline constexpr int kLocalLogHeaderSize = 8, kLocalLogRecordSize = 184, kLocalLogCapacity = 2500;

class LocalLogRecord : public FieldRecord<LocalLogRecord, kLocalLogRecordSize> {
public:
    static constexpr U32Field index = LE32("index", 0);
    static constexpr U32Field size = LE32("size", 4);
    static constexpr U32Field kind =
        LE32("kind", 8);  // 0x01 program, 0x02 log-on, 0x04 local play, 0x08 setup
    static constexpr U32Field sub_kind = LE32("sub_kind", 12);
    static constexpr U32Field time = LE32("time", 16);  // the PC's local seconds
    static constexpr TextField site = Text("site", 24, 128, 128);
    static constexpr TextField user = Text("user", 152, 32, 32);
};

struct LocalLogTableLimits {
    int blockSize = kLocalLogRecordSize;
    int capacity = kLocalLogCapacity;
};

// The table, oldest first. Size 0 or a file shorter than a record: empty. The count is clamped to the
// capacity and to the records the file holds; a next index at or past the capacity, or past the
// records present, reads the file as not wrapped.
std::vector<LocalLogRecord> LoadLogTable(const BYTE* file, long long length,
                                         const LocalLogTableLimits& limits = {});

// The kind text (with its leading blank), empty when no listed bit is set.
CString LocalLogKindText(const LocalLogRecord& r);
// The list's five texts of table position `position`; the printout numbers rows by ring index.
std::array<CString, 5> LocalLogColumnTexts(const LocalLogRecord& r, int position, int dateFormat,
                                           bool printout = false);
