// The headers the recorders wrap around every video frame and audio unit of their live, remote-play and
// backup streams, the in-memory frame description that heads every decode queue item, the parsers that
// fill it, the picture-size check of the decoders and the byte-order converters of stream and download
// records. All functions are pure and may be called from any thread.
//
// Every parser reads exactly its header's size from the pointer it is given; callers check that the
// bytes are there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

constexpr int kStreamFrameHeaderSize = 64;
constexpr int kStreamPacketHeaderSize = 64;
constexpr int kP6000FrameHeaderSize = 40;
constexpr int kP7000FrameHeaderSize = 20;
constexpr int kDownloadFrameHeaderSize = 192;
constexpr int kDownloadFileHeaderSize = 64;
constexpr int kDownloadSegmentEntrySize = 256;
constexpr int kDownloadIndexEntrySize = 8;
// Where the stream frame header sits inside a download frame header and inside an assembled live unit.
constexpr int kDownloadStreamHeaderOffset = 128;
constexpr int kLiveStreamHeaderOffset = 260;

constexpr DWORD AudioBlockMagic = 0x2518F049;
constexpr DWORD P7000VideoMagic = 0x20061123;
constexpr DWORD kP6000FrameMarker = 0x000001FF;

// The head of every video queue item of families other than 2 and the older generation.
struct FrameInfo {
    BYTE channel = 0;
    BYTE frameKind = 0;  // 0 = key frame; family 3: the frame type (1 = key frame)
    BYTE frameFlag = 0;
    WORD audioSelector = 0;  // family 3: 0xFFFF none, a channel mask, or a channel number
    DWORD timeSeconds = 0;
    DWORD timeFraction = 0;
    DWORD dataLength = 0;
    WORD width = 0;
    WORD height = 0;
    DWORD liveSeq = 0;
    DWORD videoSize = 0;
    DWORD audioLength = 0;
    char cameraName[32] = {};
    DWORD size20 = 0;
    BYTE severalChannelAudio = 0;
};

struct P6000FrameFields {
    BYTE channel = 0;
    BYTE pal = 0;
    BYTE frameType = 0;
    std::int16_t audioSelector = 0;
    DWORD videoSize = 0;
    DWORD audioLength = 0;
    WORD width = 0;
    WORD height = 0;
    DWORD timeSeconds = 0;
    DWORD timeFraction = 0;
    BYTE severalChannelAudio = 0;
};

// Heads family-2 queue items in place of FrameInfo.
struct P7000FrameInfo {
    BYTE channel = 0;
    BYTE keyFrame = 0;  // 1 = key frame
    BYTE resolution = 0;
    BYTE frameFlag = 0;
    BYTE pal = 0;
    DWORD frameWord = 0;  // audio: audio word B
    DWORD dataSize = 0;   // bytes
    WORD audioWordA = 0;
    WORD audioWordC = 0;
    WORD width = 0;
    WORD height = 0;
    char cameraName[32] = {};
};

// Families 5-8 and 10: the 20-bit size from bytes 0-2. Leaves the fields it does not fill as they are.
void ParseFrameHeader(const BYTE* header, FrameInfo* out);
// Families 1 and 4: size20 from bytes 40-42; the data length still from bytes 0-2.
void ParseFrameHeader_K7000(const BYTE* header, FrameInfo* out);
void ParseFrameHeader_P6000(const BYTE* header, P6000FrameFields* out);
void FillFrameInfo_P6000(P6000FrameFields fields, FrameInfo* out);
// 1 video header, 2 audio header, 0 neither (out untouched).
int ParseFrameHeader_P7000(const BYTE* header, P7000FrameInfo* out);

bool IsValidVideoSize(int width, int height);

// In place, on one record each; every Hton mirrors its Ntoh.
void Swap64(BYTE* p);
void NtohFileHeader(BYTE* record);
void HtonFileHeader(BYTE* record);
void NtohIdxSummary(BYTE* record);
void HtonIdxSummary(BYTE* record);
void NtohIdxSegment(BYTE* record);
void HtonIdxSegment(BYTE* record);
void NtohIdxEntry(BYTE* record);
void HtonIdxEntry(BYTE* record);
void NtohFrameHeader_K7000(BYTE* record);
void NtohFrameHeader_S7000(BYTE* record);
void NtohPacketHeader_K7000(BYTE* record);
void NtohPacketHeader_P7000(BYTE* record);
void NtohPacketHeader_S7000(BYTE* record);
