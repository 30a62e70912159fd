// SYS_ETC_INFO and SYS_ETC_INFO_EX: lists of setup choices the recorder offers.
#pragma once

#include "platform/base/FieldRecord.h"

// Kept as received; its fields are read by the setup pages.
class SysEtcInfoRecord : public FieldRecord<SysEtcInfoRecord, 320> {};

// Two lists of 64 names of 16 bytes; an empty name is an empty entry.
class SysEtcInfoExRecord : public FieldRecord<SysEtcInfoExRecord, 3200> {
public:
    static constexpr int kNames = 64, kNameSize = 16;
    static constexpr TextField list_a = Text("list_a", 1024, kNameSize, kNameSize, Dim(kNames, kNameSize));
    static constexpr TextField list_b = Text("list_b", 2112, kNameSize, kNameSize, Dim(kNames, kNameSize));
};
