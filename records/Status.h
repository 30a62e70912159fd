// The recorder's small pushes and answers: recording and event status, camera state, daylight-saving
// data, its clock, the play position, and the 32-bit result of refusals and failures. Integers are
// network order.
#pragma once

#include "platform/base/FieldRecord.h"

// REC_STATUS, four words: recording while word 1 is below 6.
class RecStatusRecord : public FieldRecord<RecStatusRecord, 16> {
public:
    static constexpr U32Field word = BE32("word", 0, Dim(4, 4));
};

// REC_STATUS with a channel mask: recording while a masked channel's status is below 6.
class RecStatusMaskRecord : public FieldRecord<RecStatusMaskRecord, 20> {
public:
    static constexpr U32Field channel_mask = BE32("channel_mask", 0);
    static constexpr U8Field status = U8("status", 4, Dim(16, 1));
};

// EVENT_STATUS: kinds 0-2 carry an event channel mask, kind 3 the covert mask.
class EventStatusRecord : public FieldRecord<EventStatusRecord, 12> {
public:
    static constexpr U32Field kind = BE32("kind", 0);
    static constexpr U32Field value = BE32("value", 4);
    static constexpr U32Field value2 = BE32("value2", 8);
};

// CAM_INFO_CHANGE: 1 = the channel's camera is connected.
class CamInfoRecord : public FieldRecord<CamInfoRecord, 16> {
public:
    static constexpr U8Field connected = U8("connected", 0, Dim(16, 1));
};

// DST_INFO: word 0, then bytes the time setup page reads.
class DstInfoRecord : public FieldRecord<DstInfoRecord, 1204> {
public:
    static constexpr U32Field word0 = BE32("word0", 0);
    static constexpr RangeField rest = Range("rest", 4, 1200);
};

// DVR_TIME_ACK of the newer generation: the recorder's clock in seconds. The older generation sends
// no payload and carries the time in header word 3.
class DvrTimeAckRecord : public FieldRecord<DvrTimeAckRecord, 4> {
public:
    static constexpr U32Field time = BE32("time", 0);
};

// PLAY_ABSTIME_CHANGE: the play position, kept and sent back as it came.
class PlayAbsTimeRecord : public FieldRecord<PlayAbsTimeRecord, 8> {};

// PLAY_DIRECTION_FORWARD / _BACKWARD, the event jump of a paused play: the last PLAY_ABSTIME_CHANGE as
// it came, the time the screen shows, and the kind of the events jumped between.
class PlayDirectionRecord : public FieldRecord<PlayDirectionRecord, 16> {
public:
    static constexpr U8Field abs_time = U8("abs_time", 0, Dim(8, 1));
    static constexpr U32Field clock_time = BE32("clock_time", 8);
    static constexpr U8Field kind = U8("kind", 12);
};

// BYE / BYE48 reasons, REBOOT_NACK, POWEROFF_NACK, DB_INIT_NACK and the firmware failures.
class ResultRecord : public FieldRecord<ResultRecord, 4> {
public:
    static constexpr U32Field result = BE32("result", 0);
};
