// The program's own MPEG-4 Part 2 (simple profile plus interlace and B-VOPs) video decoder.
//
// Everything is reached through Mpeg4Decode(handle, option, p1, p2). The caller owns every buffer
// the decoder works in (sizes from MP4D_QUERY_MEMORY); the decoder allocates nothing while decoding.
// Each call works on the instance its parameters name, remembered per thread for the calls that name
// none, and the tables all instances read are built once and never written: threads decode their own
// instances at the same time without a lock.
#pragma once

#include <cstdint>

// Codec kinds, shared with ParsePesHeader.
constexpr int32_t MP4D_CODEC_JPEG = 0;
constexpr int32_t MP4D_CODEC_MPEG2 = 2;
constexpr int32_t MP4D_CODEC_MPEG4 = 4;

// Options.
constexpr uint32_t MP4D_DECODE = 0;
constexpr uint32_t MP4D_QUERY_MEMORY = 0x4000;
constexpr uint32_t MP4D_INIT = 0x8000;
constexpr uint32_t MP4D_RELEASE = 0x10000;
constexpr uint32_t MP4D_SET_POSTPROC = 0x20000;
constexpr uint32_t MP4D_SET_OUTPUT = 0x40000;
constexpr uint32_t MP4D_PARSE_VOL_SIZE = 0x80000;
constexpr uint32_t MP4D_QUERY_WATERMARK = 0x100000;
constexpr uint32_t MP4D_SET_WATERMARK = 0x200000;

// Results.
constexpr int32_t MP4D_OK = 0;
constexpr int32_t MP4D_BAD_ARGUMENT = 2;
constexpr int32_t MP4D_NOT_DECODED = 3;
constexpr int32_t MP4D_WM_PASSED = 4;
constexpr int32_t MP4D_WM_FAILED = 5;

// Output formats.
constexpr int32_t MP4D_OUT_YUY2 = 1;
constexpr int32_t MP4D_OUT_UYVY = 2;
constexpr int32_t MP4D_OUT_YV12 = 3;
constexpr int32_t MP4D_OUT_RGB32 = 4;
constexpr int32_t MP4D_OUT_RGB24 = 5;
constexpr int32_t MP4D_OUT_RGB555 = 6;
constexpr int32_t MP4D_OUT_RGB565 = 7;
// 8 to 11: as 4 to 7, top-down.

// Limits of the per-macroblock state tables (720 x 576).
constexpr int kMpeg4MaxMbCols = 45;
constexpr int kMpeg4MaxMbRows = 36;
constexpr int kMpeg4MaxMbCount = kMpeg4MaxMbCols * kMpeg4MaxMbRows;

// Byte counts of the three constant-size blocks.
constexpr uint32_t kMpeg4StateBlockSize = 723568;
constexpr uint32_t kMpeg4TablesBlockSize = 11332;
constexpr uint32_t kMpeg4ReaderBlockSize = 2996;

struct Mpeg4DecoderParams {
    int32_t codecKind = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t outputFormat = 0;
    int32_t reserved = 0;
    uint8_t* frameBufferA = nullptr;
    uint8_t* frameBufferB = nullptr;
    uint8_t* frameBufferC = nullptr;
    uint8_t* displayBuffer = nullptr;
    void* stateBlock = nullptr;
    void* tablesBlock = nullptr;
    void* readerBlock = nullptr;
};

struct Mpeg4MemoryNeeds {
    uint32_t frameBufferA = 0;
    uint32_t frameBufferB = 0;
    uint32_t frameBufferC = 0;
    uint32_t displayBuffer = 0;
    uint32_t stateBlock = 0;
    uint32_t tablesBlock = 0;
    uint32_t readerBlock = 0;
};

struct Mpeg4FrameRecord {
    uint8_t* output = nullptr;      // caller's picture memory
    const uint8_t* data = nullptr;  // the frame's bytes
    uint32_t length = 0;            // bytes of data
    int32_t render = 1;             // 0: decode without producing a picture
    int32_t outputStride = 0;       // pixels per output row (YUV formats)
    int32_t errorFlag = 0;          // written by MP4D_DECODE: 1 when a macroblock failed
};

struct Mpeg4WatermarkParams {
    // Word 0: bit 0 check on, value >> 1 early-check flag; word 1: density level; words 2-17: key
    // (low byte of each word).
    uint32_t words[18] = {};
};

struct Mpeg4WatermarkResult {
    int32_t failure = 0;
    int32_t frameNumber = 0;
    int32_t macroblockNumber = 0;
};

int32_t Mpeg4Decode(int32_t handle, uint32_t option, void* p1, void* p2);
