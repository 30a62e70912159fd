// LOG_LIST_ACK: a count, a record size, the log records, an 88-byte status block and, when the answer
// is exactly that long plus 48, the boot loader's banner. Integers are network order. The System Message
// dialog's tables, and the firmware check's view of the same answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/FieldRecord.h"

// The answer's head and the sizes around its records.
inline constexpr std::size_t kLogListHead = 8, kLogStatusSize = 88, kLogBannerSize = 48;
inline constexpr std::size_t kLogListFixed = kLogListHead + kLogStatusSize + kLogBannerSize;  // 144
inline constexpr int kLogSlots = 1024;

// Log record, short form (32 bytes) and long form (36 bytes, sub-types 1 and 3); the last byte is the
// 8-bit sum of the others.
class LogRecordShort : public FieldRecord<LogRecordShort, 32> {
public:
    static constexpr U32Field word = BE32("word", 8, Dim(4, 4));
    static constexpr U16Field half24 = BE16("half24", 24);
    static constexpr U16Field half28 = BE16("half28", 28);
    static constexpr U8Field sum = U8("sum", 31);
};
class LogRecordLong : public FieldRecord<LogRecordLong, 36> {
public:
    static constexpr U32Field word = BE32("word", 8, Dim(4, 4));
    static constexpr U16Field half24 = BE16("half24", 24);
    static constexpr U16Field half28 = BE16("half28", 28);
    static constexpr U16Field half30 = BE16("half30", 30);
    static constexpr U8Field sum = U8("sum", 35);
};
// The status block: six words (bytes 8-23 are the recorder's four build times), then bytes.
class LogStatusRecord : public FieldRecord<LogStatusRecord, 88> {
public:
    static constexpr U32Field word = BE32("word", 0, Dim(6, 4));
    static constexpr RangeField versions = Range("versions", 8, 16);
};

// What the System Message dialog shows: the count, the record slots of the recorder's form (multi-byte
// fields in host order, a slot whose sum failed all zero) and the status block (its six words in host
// order).
struct SystemMessageList {
    int subType = 0;
    int count = 0;
    int recordSize = 32;  // the slot size of the recorder's form
    bool recordsFilled = false;
    BYTE slots32[kLogSlots][32] = {};
    BYTE slots36[kLogSlots][36] = {};
    BYTE status[kLogStatusSize] = {};
};

// The recorder's form: long records for sub-types 1 and 3.
constexpr int LogSlotSize(int subType) {
    return (subType == 1 || subType == 3) ? 36 : 32;
}

// Fills `out` from a joined answer. A length that does not fit the count, a count past the dialog's
// slots, or records or status block that would pass the answer's end fill no records (the count is
// kept); false then.
bool ParseLogList(const BYTE* buffer, std::size_t length, int subType, SystemMessageList& out);

// The firmware check's view: the 16 version bytes and, when present, the banner. False when the count,
// record size and length do not leave the status block inside the answer.
struct LogListFirmware {
    BYTE versions[16] = {};
    bool hasBanner = false;
    char banner[kLogBannerSize] = {};
};
bool ReadLogListFirmware(const BYTE* buffer, std::size_t length, LogListFirmware& out);
