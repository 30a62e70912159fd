// Steps the FFmpeg decode loops share with the e-map's live popup: the MPEG-4 VOL header put ahead of
// bare VOPs with its size patched in, the copy of a decoded plane into a packed stride, and the
// opening of a decoder under the program's open lock.
#pragma once

#include "media/FfmpegBinding.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"

// The VOL header the K7000 streams lack ahead of a key frame's bare VOP; bytes 23-27 take the size.
inline constexpr int kMpeg4VolBytes = 30;
inline constexpr BYTE kMpeg4VolTemplate[kMpeg4VolBytes] = {
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x02, 0x48, 0x0D, 0xC0, 0x00, 0x40, 0x00,
    0x40, 0x00, 0x40, 0x00, 0x80, 0x00, 0x97, 0x53, 0x0A, 0x2C, 0x08, 0x3C, 0x28, 0x8C, 0x1F};

// Writes the width and height fields (with their marker bits) into bytes 23-27 of a VOL header, and
// the interlaced flag for 480- and 576-line pictures.
void PatchMpeg4Vol(BYTE* vol, int width, int height);

// Copies `rows` lines of `bytes` from a plane with its own line size into a packed stride: a decoder's
// line size is its own and may exceed the picture's width.
void CopyPlaneRows(BYTE* dst, int dstStride, const BYTE* src, int srcStride, int bytes, int rows);

// A decoder as a loop holds it from opening to its end.
struct FfmpegOpenDecoder {
    FfmpegEntryPoints ff;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* rgbFrame = nullptr;
    SwsContext* scaler = nullptr;

    // Closes and frees whatever was made; safe to call again.
    void Free();
};

// Binds the entry points and opens decoder `codec` with two frames and a context, all under `lock`
// (null: none). On failure traces the step that failed, frees what was made and returns false.
bool OpenFfmpegDecoder(const CFfmpegBinding* binding, CCriticalSection* lock, int codec,
                       FfmpegOpenDecoder* out);
