// The FFmpeg entry points the decode loops call, under the names and argument shapes the loops were
// written for, each mapped one for one onto today's API: a packet in, its picture out. A binding is
// bound or unbound; a loop that finds it unbound takes its open-failure path, so the program without a
// decoder behaves as it must and the path stays testable.
#pragma once

#include <atomic>

#include "platform/base/Types.h"

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct SwsContext;

// Decoder ids and pixel formats as the loops name them.
enum : int { kFfCodecMpeg4 = 13, kFfCodecH264 = 28 };
enum : int { kFfPixYuv420p = 0, kFfPixBgr24 = 3 };
enum : int { kFfSwsBicubic = 4 };

struct FfmpegEntryPoints {
    void (*avcodec_register_all)() = nullptr;
    const AVCodec* (*avcodec_find_decoder)(int id) = nullptr;
    AVFrame* (*avcodec_alloc_frame)() = nullptr;
    AVCodecContext* (*avcodec_alloc_context)() = nullptr;
    // Opens for one picture per packet: low delay, one thread, errors reported rather than hidden.
    int (*avcodec_open)(AVCodecContext* context, const AVCodec* codec) = nullptr;
    // Binds the frame's planes and line sizes to `buffer` for a picture of the format and size.
    int (*avpicture_fill)(AVFrame* picture, BYTE* buffer, int pixFmt, int width, int height) = nullptr;
    // The packet's size when it was taken (*gotPicture set when its picture is out), negative on error.
    int (*avcodec_decode_video2)(AVCodecContext* context, AVFrame* frame, int* gotPicture, const BYTE* data,
                                 int size) = nullptr;
    int (*avcodec_close)(AVCodecContext* context) = nullptr;
    void (*av_free_frame)(AVFrame* frame) = nullptr;
    void (*av_free_context)(AVCodecContext* context) = nullptr;
    SwsContext* (*sws_getContext)(int srcW, int srcH, int srcFmt, int dstW, int dstH, int dstFmt,
                                  int flags) = nullptr;
    int (*sws_scale)(SwsContext* context, const BYTE* const src[], const int srcStride[], int srcSliceY,
                     int srcSliceH, BYTE* const dst[], const int dstStride[]) = nullptr;
    void (*sws_freeContext)(SwsContext* context) = nullptr;
};

class CFfmpegBinding {
public:
    // Binds the linked library's entry points; true when bound.
    bool Bind();
    void Unbind() { m_bBound = false; }
    bool IsBound() const { return m_bBound.load(); }
    // The entry points; false (and *out untouched) while unbound.
    bool Get(FfmpegEntryPoints* out) const;

private:
    std::atomic<bool> m_bBound{false};
    FfmpegEntryPoints m_entries;
};
