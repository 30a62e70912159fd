// The login records: the HELLO request, the newer generation's answer HELLO48_ACK and the older
// generation's answer HELLO / HELLO_ADMIN in its long and short forms. Integers are network order.
#pragma once

#include "platform/base/FieldRecord.h"

// HELLO: user id and password, each up to 16 bytes, zero-padded, no terminator when full.
class LoginRequestRecord : public FieldRecord<LoginRequestRecord, 32, true> {
public:
    static constexpr TextField user_id = Text("user_id", 0, 16, 16);
    static constexpr TextField password = Text("password", 16, 16, 16);
};

// HELLO48_ACK.
class Hello48AckRecord : public FieldRecord<Hello48AckRecord, 768> {
public:
    static constexpr int kFirmCount = 20, kFirmNameSize = 32;

    static constexpr U8Field protocol_major_ver = U8("protocol_major_ver", 0);
    static constexpr U8Field protocol_minor_ver = U8("protocol_minor_ver", 1);
    static constexpr U8Field product_number = U8("product_number", 2);
    static constexpr U8Field product_major_ver = U8("product_major_ver", 3);
    static constexpr U8Field product_minor_ver = U8("product_minor_ver", 4);
    static constexpr U8Field front_ver = U8("front_ver", 5);
    static constexpr U8Field channel_num = U8("channel_num", 6);
    static constexpr U8Field account = U8("account", 7);  // 0 administrator
    static constexpr RangeField mac = Range("mac", 8, 6);
    static constexpr U8Field sub_product_num_major = U8("sub_product_num_major", 14);
    static constexpr U8Field sub_product_num_minor = U8("sub_product_num_minor", 15);
    static constexpr U8Field func_descript1 = U8("func_descript1", 16);
    static constexpr U8Field func_descript2 = U8("func_descript2", 17);
    static constexpr RangeField web_key = Range("web_key", 18, 8);  // what the web setup page's URL carries
    static constexpr U16Field web_port = LE16("web_port", 26);
    static constexpr RangeField unused = Range("unused", 28, 20);
    // Component names (boot loader, system, application ...) and their versions.
    static constexpr TextField FirmName =
        Text("FirmName", 48, kFirmNameSize, kFirmNameSize, Dim(kFirmCount, 32));
    static constexpr U32Field FirmVer = BE32("FirmVer", 688, Dim(kFirmCount, 4));

    // (product_major_ver, product_minor_ver) >= (major, minor).
    bool VersionAtLeast(int major, int minor) const {
        const int ma = Get(product_major_ver), mi = Get(product_minor_ver);
        return ma > major || (ma == major && mi >= minor);
    }
};

// HELLO / HELLO_ADMIN, long form.
class OldHelloRecord : public FieldRecord<OldHelloRecord, 300> {
public:
    static constexpr int kNames = 8;

    static constexpr U32Field word = BE32("word", 0, Dim(3, 4));  // words 0-2, not interpreted
    static constexpr U32Field channel_count = BE32("channel_count", 12);
    static constexpr U32Field recording = BE32("recording", 16);  // 1 recording
    static constexpr U32Field older_ptz = BE32("older_ptz", 40);  // 1 the older PTZ path
    static constexpr TextField name = Text("name", 44, 32, 32, Dim(kNames, 32));
    // The words the program keeps in host order, by offset.
    static constexpr int kWordOffsets[] = {0, 4, 8, 12, 16, 40};
};

// HELLO / HELLO_ADMIN, short form.
class OldHelloShortRecord : public FieldRecord<OldHelloShortRecord, 8> {
public:
    static constexpr U32Field channel_count = BE32("channel_count", 0);
    static constexpr U32Field recording = BE32("recording", 4);
};
