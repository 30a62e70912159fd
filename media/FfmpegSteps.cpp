/*
 * Patches the picture size into an MPEG-4 header, copies plane rows between strides, and opens or
 * tears down an FFmpeg decoder. Opening fills the caller's struct one resource at a time through
 * the entry points bound into it. Free goes back through those same pointers, so they must stay in
 * place while a context, frame or scaler is held.
 */
#include "media/FfmpegSteps.h"

#include <cstring>

#include "platform/base/DebugTrace.h"

void PatchMpeg4Vol(BYTE* vol, int width, int height) {
    const bool interlaced = height == 480 || height == 576;
    // Both sizes are 13-bit fields that cross byte borders, so width must stay below 8192. 704x480
    // gives 0A 2C 08 78 38; the 8 in byte 25 is the marker bit between them.
    vol[23] = BYTE(0x0A + (width >> 12));
    vol[24] = BYTE((width >> 4) & 0xFF);
    vol[25] = BYTE(((width & 0x0F) << 4) + 8 + ((height >> 10) & 7));
    vol[26] = BYTE((height >> 2) & 0xFF);
    vol[27] = BYTE(((height & 3) << 6) + (interlaced ? 0x38 : 0x28));
}

void CopyPlaneRows(BYTE* dst, int dstStride, const BYTE* src, int srcStride, int bytes, int rows) {
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + std::size_t(y) * dstStride, src + std::size_t(y) * srcStride, std::size_t(bytes));
}

void FfmpegOpenDecoder::Free() {
    if (frame) ff.av_free_frame(frame);
    if (rgbFrame) ff.av_free_frame(rgbFrame);
    if (context) {
        // Closing needs the context, so it comes before the context is freed.
        ff.avcodec_close(context);
        ff.av_free_context(context);
    }
    if (scaler) ff.sws_freeContext(scaler);
    frame = rgbFrame = nullptr;
    context = nullptr;
    scaler = nullptr;
}

bool OpenFfmpegDecoder(const CFfmpegBinding* binding, CCriticalSection* lock, int codec,
                       FfmpegOpenDecoder* out) {
    bool opened = false;
    {
        // The guard also covers the cleanup of a failed open, so avcodec_close runs under the same
        // lock as avcodec_open.
        CCsGuard guard(lock);
        const AVCodec* found = nullptr;
        FfmpegEntryPoints& ff = out->ff;
        if (!binding || !binding->Get(&ff)) {
            DebugTrace("avcodec_find_decoder... error\n");
        } else if (ff.avcodec_register_all(), !(found = ff.avcodec_find_decoder(codec))) {
            DebugTrace("avcodec_find_decoder... error\n");
        } else if (!(out->frame = ff.avcodec_alloc_frame()) || !(out->rgbFrame = ff.avcodec_alloc_frame())) {
            DebugTrace("avcFrm... error\n");
        } else if (!(out->context = ff.avcodec_alloc_context())) {
            DebugTrace("avcodec_alloc_context... error\n");
        } else if (ff.avcodec_open(out->context, found) < 0) {
            DebugTrace("avcodec_open... error\n");
        } else {
            opened = true;
        }
        if (!opened && out->ff.av_free_frame) out->Free();
    }
    return opened;
}
