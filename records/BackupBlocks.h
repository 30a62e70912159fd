// The blocks a recorder sends in a backup download beside its video frames: the audio block header
// (64 bytes; family 2: 128), the event block header and its 32-byte event records. Families 3, 7, 8, 9
// and 10 send them in the recorder's host order, spelled here as little-endian.
#pragma once

#include <cstdint>

#include "platform/base/FieldRecord.h"

constexpr std::uint32_t kBackupEventBlockMagic = 0x20100611;
constexpr int kBackupAudioHeaderSize = 64;
constexpr int kBackupP7000AudioHeaderSize = 128;
constexpr int kBackupEventBlockHeaderSize = 64;
constexpr int kBackupEventRecordSize = 32;

template <FieldOrder kOrder>
class BackupAudioHeaderT : public FieldRecord<BackupAudioHeaderT<kOrder>, kBackupAudioHeaderSize> {
    using Base = FieldRecord<BackupAudioHeaderT<kOrder>, kBackupAudioHeaderSize>;

public:
    static constexpr typename Base::U32Field magic = Base::U32("magic", 16, kOrder);  // AudioBlockMagic
    static constexpr typename Base::U32Field time = Base::U32("time", 24, kOrder);
    static constexpr typename Base::U32Field length =
        Base::U32("length", 28, kOrder);  // block bytes after the header
    static constexpr typename Base::U32Field seconds = Base::U32("seconds", 40, kOrder);
    static constexpr typename Base::U32Field microseconds = Base::U32("microseconds", 44, kOrder);
    static constexpr typename Base::U32Field mask_48 =
        Base::U32("mask_48", 48, kOrder);  // families 1, 4, 8, 10
    static constexpr typename Base::U32Field mask_52 = Base::U32("mask_52", 52, kOrder);  // families 5, 6, 7
};
using BackupAudioHeaderRecord = BackupAudioHeaderT<FieldOrder::BE>;
using BackupAudioHeaderHostRecord = BackupAudioHeaderT<FieldOrder::LE>;

// Family 2's audio block header, big-endian; its block begins with the 20-byte P7000 header.
class BackupP7000AudioHeaderRecord
    : public FieldRecord<BackupP7000AudioHeaderRecord, kBackupP7000AudioHeaderSize> {
public:
    static constexpr U32Field magic = BE32("magic", 16);
    static constexpr U32Field time = BE32("time", 24);
    static constexpr U32Field length = BE32("length", 28);
    static constexpr U32Field mask = BE32("mask", 40);
};

template <FieldOrder kOrder>
class BackupEventBlockHeaderT
    : public FieldRecord<BackupEventBlockHeaderT<kOrder>, kBackupEventBlockHeaderSize> {
    using Base = FieldRecord<BackupEventBlockHeaderT<kOrder>, kBackupEventBlockHeaderSize>;

public:
    static constexpr typename Base::U32Field magic =
        Base::U32("magic", 16, kOrder);  // kBackupEventBlockMagic
    static constexpr typename Base::U32Field record_bytes =
        Base::U32("record_bytes", 28, kOrder);  // 32 per record
};

template <FieldOrder kOrder>
class BackupEventRecordT : public FieldRecord<BackupEventRecordT<kOrder>, kBackupEventRecordSize> {
    using Base = FieldRecord<BackupEventRecordT<kOrder>, kBackupEventRecordSize>;

public:
    static constexpr typename Base::U32Field start = Base::U32("start", 0, kOrder);
    static constexpr typename Base::U32Field end = Base::U32("end", 4, kOrder);
    static constexpr typename Base::U32Field channel_mask = Base::U32("channel_mask", 8, kOrder);
    static constexpr typename Base::U8Field kind = Base::U8("kind", 12);
};
