// The live and remote-play records: the live request of both generations, LIVE_CHANNEL_INFO, LIVE_STOP,
// and the headers inside the units that live data (code 18) and play data (code 266) reassemble into.
// Both peers use them: the connection to read, the simulated recorder to write.
//
// Byte order: families 7, 8 and 10 send the packet and download frame headers in the recorder's host
// order, which the program reads unconverted; the *Host records spell that as little-endian. The
// stream frame header and the P6000 frame header are little-endian in every family; the P7000 frame
// header, the P7000 length word and the camera-name CRC are big-endian in every family.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/base/Crc32.h"
#include "platform/base/FieldRecord.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/ProtocolHeader.h"
#include "records/StreamHeaders.h"

// ---- requests and answers ----

// LIVE_REQ of the newer generation (code 16). The older generation (code 23) sends no payload and
// carries the mask in header word 2.
class LiveRequestRecord : public FieldRecord<LiveRequestRecord, 4> {
public:
    static constexpr U32Field channel_mask = BE32("channel_mask", 0);
};

// The header (and, newer generation, the payload) of a live request for `mask`.
inline ProtocolHeader MakeLiveRequest(bool olderGeneration, std::uint16_t mask, LiveRequestRecord* payload) {
    if (olderGeneration) {
        ProtocolHeader h = ProtocolHeader::Make(cmd::LIVE_REQ_OLD);
        h.SetWord2(mask);
        return h;
    }
    if (payload) {
        payload->Clear();
        payload->Set(LiveRequestRecord::channel_mask, mask);
    }
    return ProtocolHeader::Make(cmd::LIVE_REQ, static_cast<int>(LiveRequestRecord::kSize));
}
// The mask a received live request asks for: older generation from word 2, newer from the payload
// (missing bytes read as 0). The mask of a message that is no live request is 0. Code 23 is also the
// newer generation's AUDIO_ONOFF_REQ: the caller knows which generation it speaks.
inline std::uint16_t LiveRequestMask(bool olderGeneration, const ProtocolHeader& header,
                                     std::span<const std::uint8_t> payload) {
    if (olderGeneration)
        return header.Command() == cmd::LIVE_REQ_OLD ? static_cast<std::uint16_t>(header.Word2()) : 0;
    if (header.Command() != cmd::LIVE_REQ) return 0;
    LiveRequestRecord r;
    r.Load(payload.data(), payload.size());
    return static_cast<std::uint16_t>(r.Get(LiveRequestRecord::channel_mask));
}

// LIVE_CHANNEL_INFO (code 17): bit c = channel c delivers live video, bit 16 + c = channel c is covert.
// A shorter payload reads its missing bytes as 0 (Load).
class LiveChannelInfoRecord : public FieldRecord<LiveChannelInfoRecord, 4> {
public:
    static constexpr U32Field nChInfo = BE32("nChInfo", 0);

    std::uint16_t VideoMask() const { return static_cast<std::uint16_t>(Get(nChInfo) & 0xFFFF); }
    std::uint16_t CovertMask() const { return static_cast<std::uint16_t>(Get(nChInfo) >> 16); }
    static LiveChannelInfoRecord Make(std::uint16_t videoMask, std::uint16_t covertMask) {
        LiveChannelInfoRecord r;
        r.Set(nChInfo, (static_cast<std::uint32_t>(covertMask) << 16) | videoMask);
        return r;
    }
};

// LIVE_STOP (code 20) is a header only, in both generations; LIVE_STOP_ACK (21) likewise. LIVE_NACK
// (19) and LIVE_STOP_NACK (22) carry a ResultRecord (records/Status.h).
inline ProtocolHeader MakeLiveStop() {
    return ProtocolHeader::Make(cmd::LIVE_STOP);
}

// PLAY_SPEED (61): the frames granted. PLAY_CHANNEL_MASK (62): the play channel mask and the screen's
// visible channels.
class PlayGrantRecord : public FieldRecord<PlayGrantRecord, 4> {
public:
    static constexpr U32Field count = BE32("count", 0);
};
class PlayChannelMaskRecord : public FieldRecord<PlayChannelMaskRecord, 8> {
public:
    static constexpr U32Field play_mask = BE32("play_mask", 0);
    static constexpr U32Field visible_mask = BE32("visible_mask", 4);
};

// ---- headers inside the units ----

// StreamFrameHeader (64 bytes): the frame header of live units at 260 and of download frame headers
// at 128.
class StreamFrameHeaderRecord : public FieldRecord<StreamFrameHeaderRecord, kStreamFrameHeaderSize> {
public:
    static constexpr U16Field size_low = LE16("size_low", 0);
    static constexpr U8Field size_high_kind = U8("size_high_kind", 2);  // bits 0-3 size 16-19, 6-7 kind
    static constexpr U8Field flags = U8("flags", 3);                    // bit 6 frame flag
    static constexpr U8Field height16 = U8("height16", 4);
    static constexpr U8Field width16 = U8("width16", 5);
    static constexpr U32Field time_seconds = LE32("time_seconds", 20);
    static constexpr U32Field time_fraction = LE32("time_fraction", 24);  // milliseconds << 10
    static constexpr U8Field channel = U8("channel", 36);                 // bits 0-3
    // Families 1 and 4 take the size from here.
    static constexpr U16Field size2_low = LE16("size2_low", 40);
    static constexpr U8Field size2_high = U8("size2_high", 42);  // bits 0-3

    // The 20-bit sizes (bytes 0-2 keeping the frame kind, bytes 40-42); larger values are cut.
    void SetSize(std::uint32_t size) {
        Set(size_low, static_cast<std::uint16_t>(size & 0xFFFF));
        Set(size_high_kind, static_cast<std::uint8_t>((Get(size_high_kind) & 0xF0) | ((size >> 16) & 0xF)));
    }
    void SetSize2(std::uint32_t size) {
        Set(size2_low, static_cast<std::uint16_t>(size & 0xFFFF));
        Set(size2_high, static_cast<std::uint8_t>((Get(size2_high) & 0xF0) | ((size >> 16) & 0xF)));
    }
    // Not Size(): that is the record's own size.
    std::uint32_t DataSize() const {
        return Get(size_low) | (static_cast<std::uint32_t>(Get(size_high_kind) & 0xF) << 16);
    }
    std::uint32_t DataSize2() const {
        return Get(size2_low) | (static_cast<std::uint32_t>(Get(size2_high) & 0xF) << 16);
    }
    void SetKind(int kind) {  // 0 key frame, 1-3 others
        Set(size_high_kind, static_cast<std::uint8_t>((Get(size_high_kind) & 0x3F) | ((kind & 3) << 6)));
    }
    int Kind() const { return Get(size_high_kind) >> 6; }
};

// P6000FrameHeader (40 bytes, ten little-endian words) at the start of every family-3 frame.
class P6000FrameHeaderRecord : public FieldRecord<P6000FrameHeaderRecord, kP6000FrameHeaderSize> {
public:
    static constexpr U32Field marker = LE32("marker", 0);  // kP6000FrameMarker
    // bits 0-3 channel, 4-7 audio channel of one-channel audio, 8-11 video standard code
    static constexpr U32Field channel_word = LE32("channel_word", 8);
    static constexpr U32Field time = LE32("time", 12);
    static constexpr U32Field pal_word = LE32("pal_word", 16);    // bit 23 576/288 lines
    static constexpr U32Field size_word = LE32("size_word", 20);  // bits 0-19 video size, 20-31 audio length
    static constexpr U32Field audio_word = LE32("audio_word", 24);  // bits 0-15 audio word, 16-31 fraction
    static constexpr U32Field type_word = LE32("type_word", 28);  // bits 0-1 type (1 key), 18-21 1 = several

    static constexpr std::uint32_t kPalBit = 1u << 23;
    static constexpr std::uint32_t kSeveralChannels = 1u << 18;
};

// P7000FrameHeader (20 bytes, five big-endian words): word 0 is 1 for video, 0xFFFFFFFF for audio.
class P7000FrameHeaderRecord : public FieldRecord<P7000FrameHeaderRecord, kP7000FrameHeaderSize> {
public:
    static constexpr U32Field word = BE32("word", 0, Dim(5, 4));

    static constexpr std::uint32_t kVideo = 1, kAudio = 0xFFFFFFFF;
    // video, word 1: bit 6 PAL, bits 8-23 data size in 32-bit words
    static constexpr std::uint32_t kPalBit = 1u << 6;
    // video, word 2: bits 0 and 3 resolution, 4 frame flag, 5-9 channel, 11 set = not a key frame,
    // 16-31 frame word
    static constexpr std::uint32_t kResolutionBit0 = 1u << 0, kResolutionBit3 = 1u << 3;
    static constexpr std::uint32_t kFrameFlagBit = 1u << 4, kNotKeyBit = 1u << 11;
};

// StreamPacketHeader (64 bytes): heads live units of families 1, 4-8 and 10 (family 2 from unit byte
// 4) and the audio units of play data. Words 16-55 are network order (Net) or host order (Host).
template <FieldOrder kOrder>
class StreamPacketHeaderT : public FieldRecord<StreamPacketHeaderT<kOrder>, kStreamPacketHeaderSize> {
    using Base = FieldRecord<StreamPacketHeaderT<kOrder>, kStreamPacketHeaderSize>;

public:
    static constexpr typename Base::U32Field magic =
        Base::U32("magic", 16, kOrder);  // AudioBlockMagic, P7000VideoMagic
    static constexpr typename Base::U32Field p7000_play_audio =
        Base::U32("p7000_play_audio", 28, kOrder);  // not 0
    static constexpr typename Base::U32Field audio_mask =
        Base::U32("audio_mask", 36, kOrder);  // families 1, 4, 8, 10
    // Families 2, 5, 7 and live units of family 6.
    static constexpr typename Base::U32Field audio_mask_40 = Base::U32("audio_mask_40", 40, kOrder);
    static constexpr typename Base::U32Field audio_mask_52 =
        Base::U32("audio_mask_52", 52, kOrder);  // family 6, play
};
using StreamPacketHeaderRecord = StreamPacketHeaderT<FieldOrder::BE>;
using StreamPacketHeaderHostRecord = StreamPacketHeaderT<FieldOrder::LE>;

// DownloadFrameHeader (192 bytes) ahead of every video frame of play data.
template <FieldOrder kOrder>
class DownloadFrameHeaderT : public FieldRecord<DownloadFrameHeaderT<kOrder>, kDownloadFrameHeaderSize> {
    using Base = FieldRecord<DownloadFrameHeaderT<kOrder>, kDownloadFrameHeaderSize>;

public:
    static constexpr typename Base::U32Field magic =
        Base::U32("magic", 16, kOrder);  // family 2: P7000VideoMagic
    static constexpr typename Base::U32Field name_present =
        Base::U32("name_present", 20, kOrder);  // families 2, 3, 6
    static constexpr typename Base::U32Field play_clock =
        Base::U32("play_clock", 24, kOrder);  // the recording time
    static constexpr typename Base::U32Field frame_length = Base::U32("frame_length", 28, kOrder);
    static constexpr typename Base::U32Field segment = Base::U32("segment", 40, kOrder);
    static constexpr typename Base::U8Field record_kind = Base::U8("record_kind", 50);  // backups: kind value
    // The integrity mark of a recorded frame: its kind (2; families 3 and 9: 3; 0 none) and the
    // expected sum of the data's unit lead bytes, little-endian (families 3 and 9: at 92).
    static constexpr typename Base::U8Field mark_kind = Base::U8("mark_kind", 51);
    static constexpr typename Base::U8Field decode_only = Base::U8("decode_only", 52);  // families 5-7
    static constexpr typename Base::U16Field mark_sum = Base::LE16("mark_sum", 53);
    static constexpr typename Base::U16Field mark_sum_92 = Base::LE16("mark_sum_92", 92);
    static constexpr typename Base::U32Field time_seconds =
        Base::U32("time_seconds", 80, kOrder);  // family 2
    static constexpr typename Base::U32Field time_microseconds = Base::U32("time_microseconds", 84, kOrder);
    // CRC-32 (seed 0) of the camera name, big-endian in every family.
    static constexpr typename Base::U32Field name_crc = Base::BE32("name_crc", 92);
    static constexpr typename Base::RangeField camera_name = Base::Range("camera_name", 96, 32);
    static constexpr typename Base::RangeField stream_header =
        Base::Range("stream_header", kDownloadStreamHeaderOffset, kStreamFrameHeaderSize);

    // The camera name (zero-padded, at most 32 bytes) with its CRC in name_crc.
    void SetCameraName(const char* name) {
        std::span<BYTE> slot = this->Span(camera_name);
        std::fill(slot.begin(), slot.end(), BYTE(0));
        for (std::size_t i = 0; name && name[i] && i < slot.size(); ++i) slot[i] = static_cast<BYTE>(name[i]);
        this->Set(name_crc, Crc32(0, slot.data(), slot.size()));
    }
};
using DownloadFrameHeaderRecord = DownloadFrameHeaderT<FieldOrder::BE>;
using DownloadFrameHeaderHostRecord = DownloadFrameHeaderT<FieldOrder::LE>;

// The P6000 file-style header that may head a family-3 play unit: the text at 0, the camera name at
// 96 when the u32 at 20 is not 0, then the P6000 frame at 192.
constexpr char kP6000FileTag[] = "pdvr3020";
constexpr char kS5030FileTag[] = "sdvr5030";

// ---- unit layouts (offsets into the assembled bytes) ----
namespace live_unit {
// Families 1, 4-8, 10: packet header, then audio blocks or, for video, the frame header and data.
constexpr int kAudioBlocksAt = kStreamPacketHeaderSize;
constexpr int kFrameHeaderAt = kLiveStreamHeaderOffset;                         // 260
constexpr int kFrameDataAt = kLiveStreamHeaderOffset + kStreamFrameHeaderSize;  // 324
// Family 2: the big-endian count N of the bytes that follow it, the packet header from 4, the video
// frame (beginning with its P7000 header) from 196, N - 192 bytes; audio from 132.
constexpr int kP7000PacketHeaderAt = 4;
constexpr int kP7000VideoAt = 196;
constexpr int kP7000AudioAt = 132;
// Family 3: header, video, then the audio part whose block k lies at 1,576 + video size - 512 k.
constexpr int kP6000VideoAt = kP6000FrameHeaderSize;
constexpr int kP6000AudioSlot = 512;
constexpr int kP6000AudioAt = 1576;
// Play data: the download frame header, then the frame; family 2 audio from 128; family 3 behind an
// optional file-style header of 192 bytes.
constexpr int kPlayFrameAt = kDownloadFrameHeaderSize;
constexpr int kP7000PlayAudioAt = 128;
constexpr int kP6000FileHeaderSize = kDownloadFrameHeaderSize;

// Bytes of one audio block of a live or play audio unit by ModelFamily; 0 for families 2 and 3,
// whose audio is laid out otherwise.
constexpr int AudioBlockSize(int family) {
    switch (family) {
        case MF_K7000:
        case MF_M7000:
        case MF_S7000:
        case MF_N2150:
            return 48;
        case MF_VX3020:
        case MF_VX3020N:
            return 80;
        case MF_TW7000:
            return 168;
        default:
            return 0;
    }
}
// Offset of the P6000 audio block at position k (several-channel audio), or of the single block (k 0).
constexpr int P6000AudioBlockAt(int videoSize, int k) {
    return kP6000AudioAt + videoSize - kP6000AudioSlot * k;
}
}  // namespace live_unit
