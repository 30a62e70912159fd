// The search and information records: what the remote panel asks a recorder about its recordings and
// what comes back (months, days, events, intervals, status), the older interval lists, and the log
// records the recorder answers with. Both peers use them: the connection to read, the simulated
// recorder to write. Integers are network order.
#pragma once

#include <cstdint>

#include "platform/base/FieldRecord.h"

// Month answer: a year and one flag byte per day, [month * 31 + day], non-zero = recordings.
class SearchMonthRecord : public FieldRecord<SearchMonthRecord, 376> {
public:
    static constexpr int kMonths = 12, kDays = 31;
    static constexpr U32Field year = BE32("year", 0);
    static constexpr U8Field day = U8("day", 4, Dim(kMonths, kDays), Dim(kDays, 1));
};

// PLAY_INFO_DAY_REQ and TRANS_INFO_DAY_REQ.
class SearchDayRequest : public FieldRecord<SearchDayRequest, 8> {
public:
    static constexpr U32Field year = BE32("year", 0);
    static constexpr U8Field month = U8("month", 4);  // 1-12
    static constexpr U8Field day = U8("day", 5);      // 1-31
};

// A channel mask, a kind mask (or an answer record's kind), two words that name an event, and a time
// range; the range requests' payload and the 24-byte day and event answer record.
class TimeRangePayload : public FieldRecord<TimeRangePayload, 24> {
public:
    static constexpr U32Field channel_mask = BE32("channel_mask", 0);
    static constexpr U8Field kind = U8("kind", 4);
    static constexpr U32Field event_word = BE32("event_word", 8, Dim(2, 4));
    static constexpr U32Field start_time = BE32("start_time", 16);
    static constexpr U32Field end_time = BE32("end_time", 20);  // 0: no end
};

// The day and event record of model family 6.
class DayRangeRecord6 : public FieldRecord<DayRangeRecord6, 12> {
public:
    static constexpr U8Field channel = U8("channel", 0);
    static constexpr U8Field kind = U8("kind", 1);
    static constexpr U32Field start_time = BE32("start_time", 4);
    static constexpr U32Field end_time = BE32("end_time", 8);
};

// The paged EVENT_INFO_REQ (8 bytes; the interval request shares its code at 24 bytes).
class EventPageRequest : public FieldRecord<EventPageRequest, 8> {
public:
    static constexpr U32Field event_kind = BE32("event_kind", 0);
    static constexpr U32Field page = BE32("page", 4);
};

// The head of a paged event answer; 24-byte TimeRangePayload records follow it.
class EventPagePrefix : public FieldRecord<EventPagePrefix, 12> {
public:
    static constexpr U32Field page = BE32("page", 4);
    static constexpr U32Field last_page = BE32("last_page", 8);
};

// The older generation's interval list request (PLAY_INFO_REQ, TRANS_INFO_REQ) and the range start of
// PLAY_ON_REQ_OLD and TRANS_ON_REQ_OLD: the channel mask in the high half of word 0.
class IntervalRequestRecord : public FieldRecord<IntervalRequestRecord, 12> {
public:
    static constexpr U32Field channel_word = BE32("channel_word", 0);
    static constexpr U32Field start_time = BE32("start_time", 4);
    static constexpr U32Field end_time = BE32("end_time", 8);
    static constexpr std::uint32_t kOpenEnd = 0x7FFFFFFF;

    static IntervalRequestRecord Make(std::uint16_t mask, std::uint32_t start, std::uint32_t end) {
        IntervalRequestRecord r;
        r.Set(channel_word, static_cast<std::uint32_t>(mask) << 16);
        r.Set(start_time, start);
        r.Set(end_time, end);
        return r;
    }
    std::uint16_t Mask() const { return static_cast<std::uint16_t>(Get(channel_word) >> 16); }
};

// One recorded interval of an older list answer; the handed-over array holds them in host order.
class PlayIntervalWire : public FieldRecord<PlayIntervalWire, 12> {
public:
    static constexpr U32Field channel_bits = BE32("channel_bits", 0);
    static constexpr U32Field start_time = BE32("start_time", 4);
    static constexpr U32Field end_time = BE32("end_time", 8);
};
struct PlayIntervalRecord {
    std::uint32_t channelBits = 0;
    std::uint32_t startTime = 0;
    std::uint32_t endTime = 0;
};

// STATUS_INFO_ACK: 16 bytes, or 56 with the disks and the channels' record states.
class StatusInfoRecord : public FieldRecord<StatusInfoRecord, 56> {
public:
    static constexpr int kShortSize = 16, kDisks = 4;
    static constexpr U32Field record_mask = BE32("record_mask", 0);
    static constexpr U32Field record_kind = BE32("record_kind", 4);
    static constexpr U32Field capacity_mb = BE32("capacity_mb", 8);
    static constexpr U32Field second_mb = BE32("second_mb", 12);
    static constexpr U8Field disk_present = U8("disk_present", 16, Dim(kDisks, 1));
    static constexpr U8Field disk_temperature = U8("disk_temperature", 20, Dim(kDisks, 1));
    static constexpr U8Field disk_state = U8("disk_state", 24, Dim(kDisks, 1));
    static constexpr U8Field channel_state = U8("channel_state", 40, Dim(16, 1));
};

// The log answer's records. Families but 6: 256 bytes (family 7 sends its six words little-endian).
class RemoteLogRecord : public FieldRecord<RemoteLogRecord, 256> {
public:
    static constexpr U32Field seq = BE32("nSeq", 0);
    static constexpr U32Field size = BE32("nSize", 4);
    static constexpr U32Field kind = BE32("dwKind", 8);  // bits: power, record, operation, remote, event
    static constexpr U32Field item = BE32("dwItem", 12);
    static constexpr U32Field time = BE32("nTime", 16);
    static constexpr U32Field channel = BE32("dwChannel", 20);
    static constexpr U32Field seq_le = LE32("nSeq", 0);
    static constexpr U32Field size_le = LE32("nSize", 4);
    static constexpr U32Field kind_le = LE32("dwKind", 8);
    static constexpr U32Field item_le = LE32("dwItem", 12);
    static constexpr U32Field time_le = LE32("nTime", 16);
    static constexpr U32Field channel_le = LE32("dwChannel", 20);
    static constexpr TextField short_text = Text("szShortText", 24, 16, 16);
    // Before and after values of setting changes (read as received); K7000 schedule sets carry two
    // 84-byte blocks at 40 and 124 and their own text at 208.
    static constexpr RangeField item_data = Range("item_data", 40, 112);
    static constexpr TextField text = Text("szText", 152, 32, 32);
    static constexpr RangeField item_data_more = Range("item_data_more", 184, 72);
    static constexpr TextField set_text = Text("szSetText", 208, 32, 32);
};

// Family 6: the short log record (96 bytes) ...
class RemoteLogRecordB : public FieldRecord<RemoteLogRecordB, 96> {
public:
    static constexpr U32Field type = BE32("type", 0);  // 0 power, 1 record, 2 operation, 3 event, 4 archive
    static constexpr U32Field time = BE32("time", 4);
    static constexpr U32Field sub_code = BE32("sub_code", 8);
    static constexpr U32Field channel = BE32("channel", 12);
    static constexpr RangeField address = Range("address", 16, 4);
    static constexpr TextField user = Text("user", 20, 8, 8);
    static constexpr U32Field text_flag = BE32("text_flag", 28);
    static constexpr TextField text = Text("text", 32, 64, 63);
    // The copies the log pages keep hold the five integers in host order (little-endian here).
    static constexpr U32Field type_le = LE32("type", 0);
    static constexpr U32Field time_le = LE32("time", 4);
    static constexpr U32Field sub_code_le = LE32("sub_code", 8);
    static constexpr U32Field channel_le = LE32("channel", 12);
    static constexpr U32Field text_flag_le = LE32("text_flag", 28);
};

// ... and, with the extended log announced, the 608-byte record.
class RemoteLogRecordEx : public FieldRecord<RemoteLogRecordEx, 608> {
public:
    static constexpr U32Field type = BE32("type", 0);
    static constexpr U32Field time = BE32("time", 4);
    static constexpr U32Field sub_code = BE32("sub_code", 8);
    static constexpr U32Field channel = BE32("channel", 12);
    static constexpr RangeField address = Range("address", 16, 4);
    static constexpr TextField user = Text("user", 20, 8, 8);
    static constexpr U32Field text_flag = BE32("text_flag", 28);
    static constexpr TextField text = Text("text", 32, 80, 79);
};

// REC_ON_ACK and REC_OFF_ACK of the newer generation: a status word.
class RecAckRecord : public FieldRecord<RecAckRecord, 4> {
public:
    static constexpr U32Field status = BE32("status", 0);
    static constexpr std::uint32_t kOn = 49, kOnAlt = 51, kOff = 50, kOffAlt = 52;
};
