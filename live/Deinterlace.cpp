/*
 * Rebuilds interlaced pictures in place, once the size computed from their dimensions is known to
 * fit the caller's buffer. One entry point hands the picture to DeinterlacePicture; the other
 * reorders planar YUV lines through a per-thread work buffer. Both return false with the picture
 * untouched when a check fails.
 */
#include "live/Deinterlace.h"

#include <cstring>
#include <vector>

#include "media/TileScreen.h"
#include "platform/base/DebugTrace.h"

namespace {

// Pictures beyond this are no pictures of any recorder.
constexpr int kMaxSide = 8192;

bool Fits(const char* what, std::size_t capacity, int width, int height, bool bRgb) {
    const std::size_t need = PictureBytes(width, height, bRgb);
    // Zero is PictureBytes' answer for unusable dimensions, so it must be refused before the
    // capacity comparison, which it would pass.
    if (need != 0 && need <= capacity) return true;
    DebugTrace("%s: a %dx%d picture does not fit its buffer of %zu bytes\n", what, width, height, capacity);
    return false;
}

// One plane of `rows` lines of `bytes`: the first half of the lines one field, the second the other.
void WeavePlane(BYTE* plane, BYTE* work, int bytes, int rows, bool bWeave) {
    const std::size_t line = std::size_t(bytes);
    const int half = rows / 2;
    for (int i = 0; i < half; ++i) {
        std::memcpy(work + line * (2 * i), plane + line * i, line);
        std::memcpy(work + line * (2 * i + 1), plane + line * (bWeave ? half + i : i), line);
    }
    std::memcpy(plane, work, line * std::size_t(2 * half));
}

}  // namespace

std::size_t PictureBytes(int width, int height, bool bRgb) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 0;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    // 352x240 takes 253440 bytes as RGB, or 84480 + 2 * 21120 = 126720 as planar YUV.
    return bRgb ? pixels * 3 : pixels + 2 * (std::size_t(width / 2) * std::size_t(height / 2));
}

bool Deinterlace(BYTE* buffer, std::size_t capacity, int width, int height, bool bRgb, int method) {
    if (!buffer) return false;
    if (!Fits("Deinterlace", capacity, width, height, bRgb)) return false;
    if (!bRgb && (width % 2 || height % 2)) return false;
    DeinterlacePicture(buffer, width, height, bRgb, method);
    return true;
}

bool WeaveFields(BYTE* buffer, std::size_t capacity, int width, int height, bool bWeave) {
    if (!buffer) return false;
    // Chroma planes have height / 2 lines, which must themselves split into two equal fields,
    // hence the multiple of four.
    if (!Fits("WeaveFields", capacity, width, height, false) || width % 2 || height % 4) return false;
    // One luma plane of working room per decode thread, kept between pictures.
    thread_local std::vector<BYTE> work;
    if (work.size() < std::size_t(width) * height) work.resize(std::size_t(width) * height);
    const std::size_t ySize = std::size_t(width) * height, cSize = ySize / 4;
    WeavePlane(buffer, work.data(), width, height, bWeave);
    WeavePlane(buffer + ySize, work.data(), width / 2, height / 2, bWeave);
    WeavePlane(buffer + ySize + cSize, work.data(), width / 2, height / 2, bWeave);
    return true;
}
