// The recording file set a backup leaves on the PC: one table of the recorder models (tag, folder,
// byte order, files, segment slots, split rule), the .idx layout, and the records of its files. The
// writer fills them and the players read them; byte order is the model's, field by field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/base/FieldRecord.h"
#include "platform/base/Types.h"
#include "records/ModelFamily.h"

// When a part closes after a frame.
enum class SplitRule : std::uint8_t {
    HeaderAbove,     // its frame header was written at a .vid offset above the threshold
    HeaderAtOrOver,  // at a .vid offset of the threshold or more
    RunningSize,     // the part's frames (headers and data) came to more than the threshold
    Never,
};

// How a model's transfer packets are told apart.
enum class PacketKinds : std::uint8_t {
    VideoIsOne,  // 1 video frame, anything else an audio block
    FourKinds,   // 0 video, 1 audio, 2 event block, 3 ignored
    RangeKinds,  // 0 video, 1 audio, 2 range records
    AllFrames,   // every packet one frame with its audio
};

// Where a model's audio blocks go and how their header reads.
enum class AudioPlace : std::uint8_t { AudFile, VidFile, VidChained, InsideFrame };

struct BackupModel {
    int family;
    const char* folder;  // under "Download"
    const char* tag;     // NUL-padded to 16 bytes
    bool bigEndian;
    bool hasAud, hasVih;
    int segmentSlots;
    SplitRule split;
    std::uint64_t splitAt;
    PacketKinds kinds;
    AudioPlace audio;
    int audioHeaderSize;
    int audioMaskAt;     // channel mask in the audio header
    bool byte52Joins;    // a frame whose byte 52 is not 0 stays in the current segment
    bool kindBytes;      // per-channel OR of byte 50 at 208, event area
    bool copiesWord44;   // u32 at 44 of the last header into the entry's u32 at 52
    bool audioMaskIsOr;  // the entry's audio mask ORs every block's, else the last block's
    bool channelFromP7000;
    bool rangeArea;  // index and range areas (one segment per part)
};

// The table row of a family; S5030 is its own row. Null for a family that has no sets.
const BackupModel* FindBackupModel(int family);
// Every row, in table order.
const BackupModel* BackupModels(int* count);
// save root / "Download" / model folder.
std::filesystem::path BackupFolder(const std::filesystem::path& saveRoot, const BackupModel& m);

namespace fileset {
constexpr DWORD kFileMarker = 0x20070516;
constexpr DWORD kSummaryMarker = 0xCAFECAFE;
constexpr DWORD kSegmentMarker = 0xBC987302;
constexpr DWORD kTrailerMarker = 0x19720505;
constexpr DWORD kVideoMarker = 0x20061123;
constexpr DWORD kAudioMarker = 0x2518F049;
constexpr DWORD kEventBlockMarker = 0x20100611;

constexpr int kFileHeaderSize = 64;
constexpr int kSummarySize = 128;
constexpr int kSegmentEntrySize = 256;
constexpr int kIndexEntrySize = 8;
constexpr int kTrailerSize = 64;
constexpr int kFrameHeaderSize = 192;
constexpr int kEventRecordSize = 32;
constexpr int kEventBlockHeaderSize = 64;
constexpr int kRangeRecordSize = 12;
constexpr int kFrameBufferSize = 6371328;

constexpr DWORD kSummaryAt = 64;
constexpr DWORD kSegmentsAt = 192;
constexpr DWORD kEventAreaAt = 1048768;
constexpr int kEventSlots = 32768;
constexpr DWORD kRangeIndexAt = 448;
constexpr int kRangeIndexSlots = 3600;
constexpr DWORD kRangeAreaAt = 29248;
constexpr int kRangeSlots = 57600;
constexpr DWORD kRangeTrailerAt = 720448;

// Where a model's index entries begin.
DWORD IndexStart(const BackupModel& m);
}  // namespace fileset

// The 64-byte header of every file of a set. Each field calls its order's builder itself: clang 14 (the
// fuzz build) refuses a consteval helper of the class template in these initialisers.
template <FieldOrder kOrder>
class DownloadFileHeaderT : public FieldRecord<DownloadFileHeaderT<kOrder>, fileset::kFileHeaderSize> {
    using Base = FieldRecord<DownloadFileHeaderT<kOrder>, fileset::kFileHeaderSize>;

public:
    static constexpr typename Base::TextField tag = Base::Text("tag", 0, 16, 15);
    static constexpr typename Base::U32Field marker =
        kOrder == FieldOrder::BE ? Base::BE32("marker", 16) : Base::LE32("marker", 16);
    static constexpr typename Base::U32Field split_time =
        kOrder == FieldOrder::BE ? Base::BE32("split_time", 32) : Base::LE32("split_time", 32);
};

// The .idx summary at 64, written when a part closes.
template <FieldOrder kOrder>
class DownloadSummaryT : public FieldRecord<DownloadSummaryT<kOrder>, fileset::kSummarySize> {
    using Base = FieldRecord<DownloadSummaryT<kOrder>, fileset::kSummarySize>;

public:
    static constexpr typename Base::TextField tag = Base::Text("tag", 0, 16, 15);
    static constexpr typename Base::U32Field marker =
        kOrder == FieldOrder::BE ? Base::BE32("marker", 16) : Base::LE32("marker", 16);
    static constexpr typename Base::U32Field earliest_start =
        kOrder == FieldOrder::BE ? Base::BE32("earliest_start", 24) : Base::LE32("earliest_start", 24);
    static constexpr typename Base::U32Field latest_end =
        kOrder == FieldOrder::BE ? Base::BE32("latest_end", 28) : Base::LE32("latest_end", 28);
    static constexpr typename Base::U32Field segment_count =
        kOrder == FieldOrder::BE ? Base::BE32("segment_count", 32) : Base::LE32("segment_count", 32);
};

// A run of frames of one recorder segment number.
template <FieldOrder kOrder>
class DownloadSegmentEntryT : public FieldRecord<DownloadSegmentEntryT<kOrder>, fileset::kSegmentEntrySize> {
    using Base = FieldRecord<DownloadSegmentEntryT<kOrder>, fileset::kSegmentEntrySize>;

public:
    static constexpr typename Base::TextField tag = Base::Text("tag", 0, 16, 15);
    static constexpr typename Base::U32Field marker =
        kOrder == FieldOrder::BE ? Base::BE32("marker", 16) : Base::LE32("marker", 16);
    static constexpr typename Base::U32Field start =
        kOrder == FieldOrder::BE ? Base::BE32("start", 24) : Base::LE32("start", 24);
    static constexpr typename Base::U32Field end =
        kOrder == FieldOrder::BE ? Base::BE32("end", 28) : Base::LE32("end", 28);
    static constexpr typename Base::U32Field index_at =
        kOrder == FieldOrder::BE ? Base::BE32("index_at", 32) : Base::LE32("index_at", 32);
    static constexpr typename Base::U32Field video_mask =
        kOrder == FieldOrder::BE ? Base::BE32("video_mask", 36) : Base::LE32("video_mask", 36);
    static constexpr typename Base::U32Field audio_mask =
        kOrder == FieldOrder::BE ? Base::BE32("audio_mask", 40) : Base::LE32("audio_mask", 40);
    static constexpr typename Base::U32Field video_mask2 =
        kOrder == FieldOrder::BE ? Base::BE32("video_mask2", 44) : Base::LE32("video_mask2", 44);
    static constexpr typename Base::RangeField header_48 = Base::Range("header_48", 48, 4);
    static constexpr typename Base::U8Field kind_50 = Base::U8("kind_50", 50);
    // Big-endian in every model.
    static constexpr typename Base::U32Field word_52 = Base::BE32("word_52", 52);
    static constexpr typename Base::U16Field change_mask =
        kOrder == FieldOrder::BE ? Base::BE16("change_mask", 54) : Base::LE16("change_mask", 54);
    static constexpr typename Base::U8Field kind_60 = Base::U8("kind_60", 60);
    static constexpr typename Base::U32Field video_bytes =
        kOrder == FieldOrder::BE ? Base::BE32("video_bytes", 80, Base::Dim(16, 4))
                                 : Base::LE32("video_bytes", 80, Base::Dim(16, 4));
    static constexpr typename Base::U32Field audio_bytes =
        kOrder == FieldOrder::BE ? Base::BE32("audio_bytes", 144, Base::Dim(16, 4))
                                 : Base::LE32("audio_bytes", 144, Base::Dim(16, 4));
    static constexpr typename Base::U8Field kinds = Base::U8("kinds", 208, Base::Dim(16, 1));
};

template <FieldOrder kOrder>
class DownloadIndexEntryT : public FieldRecord<DownloadIndexEntryT<kOrder>, fileset::kIndexEntrySize> {
    using Base = FieldRecord<DownloadIndexEntryT<kOrder>, fileset::kIndexEntrySize>;

public:
    static constexpr typename Base::U32Field frame_at =
        kOrder == FieldOrder::BE ? Base::BE32("frame_at", 0) : Base::LE32("frame_at", 0);
    static constexpr typename Base::U32Field audio_at =
        kOrder == FieldOrder::BE ? Base::BE32("audio_at", 4) : Base::LE32("audio_at", 4);
};

// The last 64 bytes of every file of a closed part.
template <FieldOrder kOrder>
class DownloadTrailerT : public FieldRecord<DownloadTrailerT<kOrder>, fileset::kTrailerSize> {
    using Base = FieldRecord<DownloadTrailerT<kOrder>, fileset::kTrailerSize>;

public:
    static constexpr typename Base::TextField tag = Base::Text("tag", 0, 16, 15);
    static constexpr typename Base::U32Field marker =
        kOrder == FieldOrder::BE ? Base::BE32("marker", 16) : Base::LE32("marker", 16);
    static constexpr typename Base::U32Field next_split =
        kOrder == FieldOrder::BE ? Base::BE32("next_split", 32) : Base::LE32("next_split", 32);  // .idx
    static constexpr typename Base::U32Field last_frame =
        kOrder == FieldOrder::BE ? Base::BE32("last_frame", 36) : Base::LE32("last_frame", 36);  // data files
};

// The fields of a received frame header that the writer reads or changes.
template <FieldOrder kOrder>
class BackupFrameHeaderT : public FieldRecord<BackupFrameHeaderT<kOrder>, fileset::kFrameHeaderSize> {
    using Base = FieldRecord<BackupFrameHeaderT<kOrder>, fileset::kFrameHeaderSize>;

public:
    static constexpr typename Base::U32Field marker =
        kOrder == FieldOrder::BE ? Base::BE32("marker", 16) : Base::LE32("marker", 16);
    static constexpr typename Base::U32Field time =
        kOrder == FieldOrder::BE ? Base::BE32("time", 24) : Base::LE32("time", 24);
    static constexpr typename Base::U32Field back_link =
        kOrder == FieldOrder::BE ? Base::BE32("back_link", 32) : Base::LE32("back_link", 32);
    static constexpr typename Base::U32Field segment =
        kOrder == FieldOrder::BE ? Base::BE32("segment", 40) : Base::LE32("segment", 40);
    static constexpr typename Base::U32Field word_44 =
        kOrder == FieldOrder::BE ? Base::BE32("word_44", 44)
                                 : Base::LE32("word_44", 44);  // P6000: .vid data offset
    static constexpr typename Base::U8Field kind_50 = Base::U8("kind_50", 50);
    static constexpr typename Base::U8Field byte_52 = Base::U8("byte_52", 52);
    static constexpr typename Base::U8Field stream_channel = Base::U8("stream_channel", 128 + 36);
};

// Writes/reads a record's u32 at `at` in the model's order: for the audio headers' few words.
DWORD GetWord(const BackupModel& m, const BYTE* p, int at);
void PutWord(const BackupModel& m, BYTE* p, int at, DWORD v);
