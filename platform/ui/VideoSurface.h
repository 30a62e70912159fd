// Video surfaces in place of DirectDraw surfaces and DrawDib: a tile keeps its latest picture in
// one of the formats the decoders deliver and blits it, cropped and scaled, into a tile rectangle.
// A decode thread uploads under the surface's lock; the GUI thread blits from the same surface.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <QImage>

#include "platform/ui/Gdi.h"

enum class VideoFormat {
    YV12,   // planar 4:2:0: Y, then V, then U
    I420,   // planar 4:2:0: Y, then U, then V
    YUY2,   // packed 4:2:2: Y0 U Y1 V
    UYVY,   // packed 4:2:2: U Y0 V Y1
    RGB24,  // bottom-up BGR rows, as a 24-bit DIB
};

// A byte lookup for each channel of an RGB24 picture (blue, green, red), applied to the samples.
struct RgbChannelTables {
    std::uint8_t blue[256], green[256], red[256];
};

class CVideoSurface {
public:
    CVideoSurface();
    ~CVideoSurface();
    CVideoSurface(const CVideoSurface&) = delete;
    CVideoSurface& operator=(const CVideoSurface&) = delete;

    // (Re)makes the surface; keeps it as it is when format and size are unchanged.
    bool Create(VideoFormat format, int width, int height);
    void Release();
    bool IsCreated() const;
    int Width() const;
    int Height() const;
    VideoFormat Format() const;

    // Copies a picture in. planes/pitches as the format has them (one plane for packed and RGB).
    // 0: copied; 1: the size differs from the surface and nothing was copied; -1: no surface or
    // bad arguments.
    int Upload(const std::uint8_t* const planes[3], const int pitches[3], int width, int height);
    // A whole planar picture in one buffer with luma pitch `pitch` and chroma pitch pitch / 2.
    int UploadPlanar(const std::uint8_t* buffer, size_t size, int pitch, int width, int height);

    // Draws the source rectangle (picture coordinates, y from the top line) scaled into dst.
    // Nothing is drawn for an empty or out-of-picture source or without a surface.
    bool Blt(CDC* pDC, const RECT& dst, const RECT& src);
    // Scales the source rectangle of a picture held elsewhere into the surface's output image at
    // w x h, without copying the picture in (a decoder's buffer, straight at hand-over). The picture
    // is laid out as a surface of that format and size holds it: planes one after another at `width`
    // bytes a luma line, RGB24 bottom-up; `size` bytes readable. The surface's own picture stays.
    // With `tables` (RGB24 only) each sample goes through them: the scaling of the mapped picture,
    // without mapping the pixels it does not show.
    bool ScaleFrom(const std::uint8_t* data, std::size_t size, VideoFormat format, int width, int height,
                   const RECT& src, int w, int h, const RgbChannelTables* tables = nullptr);
    // Whether the output image holds a ScaleFrom picture of w x h (a Blt or Render replaces it).
    bool HasScaled(int w, int h) const;
    // Draws that image into dst, stretched when dst's size differs; false when there is none.
    bool BltScaled(CDC* pDC, const RECT& dst);
    // The source rectangle converted and scaled to w x h, as 32-bit RGB; null on failure. Blt
    // scales into an image the surface keeps and reuses while the size stays.
    QImage Render(const RECT& src, int w, int h);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Stretches the bitmap's area from (x, y) of its own size over the whole surface (an RGB24 surface of
// any size) and reports the bitmap's size; -1 (nothing drawn) for a null surface or bitmap, else 0.
int DrawBitmapOnSurface(CVideoSurface* surface, HBITMAP bitmap, int x, int y, int* width, int* height);
// The named bitmap from the resource module (a number names a bitmap id), else from the file of that
// name, on an RGB24 surface of its size; null when neither gives a picture. Files larger than
// kMaxBitmapFileBytes or pictures past kMaxBitmapSide pixels a side are refused.
inline constexpr long long kMaxBitmapFileBytes = 64ll << 20;
inline constexpr int kMaxBitmapSide = 4096;
std::unique_ptr<CVideoSurface> LoadBitmapSurface(const char* name, int* width, int* height);

// DrawDib in the same way: a bottom-up 24-bit DIB (or 32-bit) drawn scaled. Source y counts from
// the top line of the picture.
using HDRAWDIB = struct DrawDibData*;
HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB h);
BOOL DrawDibDraw(HDRAWDIB h, CDC* pDC, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* bi,
                 const void* bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags);
