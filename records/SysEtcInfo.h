// SYS_ETC_INFO and SYS_ETC_INFO_EX: lists of setup choices the recorder offers.
#pragma once

#include "platform/base/FieldRecord.h"

// Kept as received; its fields are read by the setup pages. The protocol tables are 64 entries of two
// bytes: a name code (0 none) and the protocol's number of baud rates.
class SysEtcInfoRecord : public FieldRecord<SysEtcInfoRecord, 320> {
public:
    static constexpr int kProtocols = 64;
    static constexpr U8Field cam_proto_code = U8("cam_proto_code", 64, Dim(kProtocols, 2));
    static constexpr U8Field cam_proto_rates = U8("cam_proto_rates", 65, Dim(kProtocols, 2));
    static constexpr U8Field kbd_proto_code = U8("kbd_proto_code", 192, Dim(kProtocols, 2));
    static constexpr U8Field kbd_proto_rates = U8("kbd_proto_rates", 193, Dim(kProtocols, 2));
};

// Two lists of 64 names of 16 bytes (camera and keyboard protocols); an empty name is an empty entry.
// Each list has its protocols' baud-rate counts beside it.
class SysEtcInfoExRecord : public FieldRecord<SysEtcInfoExRecord, 3200> {
public:
    static constexpr int kNames = 64, kNameSize = 16;
    static constexpr TextField list_a = Text("list_a", 1024, kNameSize, kNameSize, Dim(kNames, kNameSize));
    static constexpr U8Field rates_a = U8("rates_a", 2048, Dim(kNames, 1));
    static constexpr TextField list_b = Text("list_b", 2112, kNameSize, kNameSize, Dim(kNames, kNameSize));
    static constexpr U8Field rates_b = U8("rates_b", 3136, Dim(kNames, 1));
};
