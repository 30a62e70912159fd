// The user-rights records: RIGHT_CHANGE (8 users, or family 6's 25 entries), RIGHT_CHANGE2 (50 users),
// the per-user live-channel table NETLIVE_CH_CHANGE and the preset rights RIGHT_PRESET_CHANGE.
// right(r, u) = 1: user u has right r.
#pragma once

#include "platform/base/FieldRecord.h"

inline constexpr int kRightRows = 9;

// RIGHT_CHANGE: nine rows of 8 users, then the users' ids and password entries.
class RightsRecord : public FieldRecord<RightsRecord, 584, true> {
public:
    static constexpr int kUsers = 8;

    static constexpr U8Field right = U8("right", 0, Dim(kRightRows, kUsers), Dim(kUsers, 1));
    static constexpr TextField user_id = Text("user_id", 72, 32, 32, Dim(kUsers, 32));
    static constexpr TextField password = Text("password", 328, 32, 32, Dim(kUsers, 32));
};

// RIGHT_CHANGE of family 6: 25 entries of 76 bytes. Byte 8 of an entry carries rights 3 and 8 and is
// also the first byte of the user id; byte 3 is not read.
class RightsRecordN2150 : public FieldRecord<RightsRecordN2150, 1900, true> {
public:
    static constexpr int kUsers = 25, kEntrySize = 76;
    // The entry byte of each right.
    static constexpr int kRightByte[kRightRows] = {0, 1, 2, 8, 4, 5, 6, 7, 8};

    static constexpr U8Field entry_byte = U8("entry_byte", 0, Dim(kUsers, kEntrySize), Dim(9, 1));
    static constexpr TextField user_id = Text("user_id", 8, 32, 32, Dim(kUsers, kEntrySize));
    static constexpr TextField password = Text("password", 40, 32, 32, Dim(kUsers, kEntrySize));

    BYTE Right(int r, int u) const {
        return r >= 0 && r < kRightRows ? Get(entry_byte, u, kRightByte[r]) : BYTE(0);
    }
};

// RIGHT_CHANGE2: nine rows of 50 users, then the users' ids and password entries.
class RightsRecordEx : public FieldRecord<RightsRecordEx, 3650, true> {
public:
    static constexpr int kUsers = 50;

    static constexpr U8Field right = U8("right", 0, Dim(kRightRows, kUsers), Dim(kUsers, 1));
    static constexpr TextField user_id = Text("user_id", 450, 32, 32, Dim(kUsers, 32));
    static constexpr TextField password = Text("password", 2050, 32, 32, Dim(kUsers, 32));
};

// NETLIVE_CH_CHANGE: live right of user u for channel c. A shorter payload fills the table's start.
class NetLiveRecord : public FieldRecord<NetLiveRecord, 928> {
public:
    static constexpr int kUsers = 58, kChannels = 16;
    static constexpr U8Field live = U8("live", 0, Dim(kUsers, kChannels), Dim(kChannels, 1));
};

// RIGHT_PRESET_CHANGE: one preset right per user.
class RightPresetRecord : public FieldRecord<RightPresetRecord, 58> {
public:
    static constexpr U8Field preset = U8("preset", 0, Dim(58, 1));
};
