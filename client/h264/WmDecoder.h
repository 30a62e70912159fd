#pragma once
// Entry point through which the file player drives the watermark-checking
// H.264 parser: open, check one access unit, close.
#include <cstdint>

#include "client/h264/WatermarkState.h"

struct H264Context;
struct H264Trace;

// Codec context of one parser instance.
struct WmCodecContext {
    int flags = 0;
    int flags2 = 0;
    int width = 0;
    int height = 0;
    int threadCount = 0;
    int frameNumber = 0;
    H264Context* priv = nullptr;
    WatermarkState* wmState = nullptr;
};

// Frame record: the decode call's picture argument; it never receives a picture.
struct WmFrameRecord {
    int64_t pts = INT64_MIN;
    int keyFrame = 1;
};

struct WmDecoder {
    WmCodecContext* codec = nullptr;
    WmFrameRecord* frame = nullptr;
};

struct WmDecodeIo {
    int32_t result = 0;  // -1 when the access unit could not be parsed
    int32_t length = 0;
    int32_t width = 0;   // not used by the parser
    int32_t height = 0;  // not used by the parser
    const uint8_t* data = nullptr;
    void* picture = nullptr;  // not used by the parser
    WatermarkState* state = nullptr;
};

enum { kWmOpOpen = 0, kWmOpDecode = 1, kWmOpClose = 2 };

// op 0: io is a WmDecoder** receiving the new handle; op 1: io is a WmDecodeIo*;
// op 2: io ignored. Other ops return -1.
int WmDecoderCall(int op, WmDecoder* handle, void* io);

int WmDecoderOpen(WmDecoder** out);
int WmDecoderDecode(WmDecoder* handle, WmDecodeIo* io);
int WmDecoderClose(WmDecoder* handle);

// Test hook: records what the parser read (null to stop).
void WmDecoderSetTrace(WmDecoder* handle, H264Trace* trace);
