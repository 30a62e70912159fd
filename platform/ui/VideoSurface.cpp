#include "platform/ui/VideoSurface.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "platform/resources/ResourceStrings.h"

extern "C" {
#include <libswscale/swscale.h>
}

struct CVideoSurface::Impl {
    std::mutex lock;
    bool created = false;
    VideoFormat format = VideoFormat::YV12;
    int width = 0, height = 0;
    std::vector<std::uint8_t> data;
    SwsContext* sws = nullptr;
    SwsContext* toRgb = nullptr;         // the second step of planar scaling
    std::vector<std::uint8_t> mid;       // planar pictures scaled, before their conversion
    std::vector<std::uint32_t> columns;  // RGB24 scaling: the source byte of each output column
    QImage out;  // the last scaling, one line taller than asked; reused while the size stays

    // A picture laid out as a surface holds it: planes one after another at `w` bytes a luma line,
    // RGB24 bottom-up.
    struct Source {
        const std::uint8_t* base;
        int w, h;
        VideoFormat format;
    };
    // Into `out`, with the lock held: the surface's own picture, or one held elsewhere.
    bool Scale(const RECT& src, int dw, int dh) {
        if (!created) return false;
        scaledFrom = false;
        return ScaleSource(Source{data.data(), width, height, format}, src, dw, dh, nullptr);
    }
    bool ScaleSource(const Source& source, const RECT& src, int dw, int dh, const RgbChannelTables* tables);
    bool scaledFrom = false;  // `out` holds a ScaleFrom picture of outW x outH
    int outW = 0, outH = 0;

    int LumaPitch() const { return width; }
    size_t Size() const {
        switch (format) {
            case VideoFormat::YV12:
            case VideoFormat::I420:
                return static_cast<size_t>(width) * height +
                       2 * static_cast<size_t>(width / 2) * (height / 2);
            case VideoFormat::YUY2:
            case VideoFormat::UYVY:
                return static_cast<size_t>(width) * 2 * height;
            case VideoFormat::RGB24:
                return static_cast<size_t>(width) * 3 * height;
        }
        return 0;
    }
};

CVideoSurface::CVideoSurface() : m(new Impl) {}

CVideoSurface::~CVideoSurface() {
    Release();
    if (m->sws) sws_freeContext(m->sws);
    if (m->toRgb) sws_freeContext(m->toRgb);
}

bool CVideoSurface::Create(VideoFormat format, int width, int height) {
    std::lock_guard<std::mutex> g(m->lock);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
    if ((format != VideoFormat::RGB24) && (width % 2 || height % 2)) return false;
    if (m->created && m->format == format && m->width == width && m->height == height) return true;
    m->format = format, m->width = width, m->height = height;
    m->data.assign(m->Size(), 0);
    // A fresh surface shows black.
    if (format == VideoFormat::YV12 || format == VideoFormat::I420)
        std::memset(m->data.data() + static_cast<size_t>(width) * height, 128,
                    m->data.size() - static_cast<size_t>(width) * height);
    else if (format != VideoFormat::RGB24)
        for (size_t i = 0; i < m->data.size(); i += 2)
            m->data[i + (format == VideoFormat::YUY2 ? 1 : 0)] = 128;
    m->created = true;
    return true;
}

void CVideoSurface::Release() {
    std::lock_guard<std::mutex> g(m->lock);
    m->created = false;
    m->data.clear();
    m->width = m->height = 0;
}

bool CVideoSurface::IsCreated() const {
    std::lock_guard<std::mutex> g(m->lock);
    return m->created;
}

int CVideoSurface::Width() const {
    std::lock_guard<std::mutex> g(m->lock);
    return m->width;
}

int CVideoSurface::Height() const {
    std::lock_guard<std::mutex> g(m->lock);
    return m->height;
}

VideoFormat CVideoSurface::Format() const {
    std::lock_guard<std::mutex> g(m->lock);
    return m->format;
}

int CVideoSurface::Upload(const std::uint8_t* const planes[3], const int pitches[3], int width, int height) {
    std::lock_guard<std::mutex> g(m->lock);
    if (!m->created || !planes || !pitches || !planes[0]) return -1;
    if (width != m->width || height != m->height) return 1;
    const int w = m->width, h = m->height;
    std::uint8_t* d = m->data.data();
    auto copy = [&](const std::uint8_t* src, int pitch, int rowBytes, int rows) {
        if (!src || pitch < rowBytes) return false;
        if (pitch == rowBytes)  // a packed plane goes in one piece
            std::memcpy(d, src, static_cast<size_t>(rowBytes) * rows);
        else
            for (int y = 0; y < rows; ++y)
                std::memcpy(d + static_cast<size_t>(y) * rowBytes, src + static_cast<size_t>(y) * pitch,
                            static_cast<size_t>(rowBytes));
        d += static_cast<size_t>(rowBytes) * rows;
        return true;
    };
    switch (m->format) {
        case VideoFormat::YV12:
        case VideoFormat::I420:
            // planes in the surface's own order
            if (!copy(planes[0], pitches[0], w, h) || !copy(planes[1], pitches[1], w / 2, h / 2) ||
                !copy(planes[2], pitches[2], w / 2, h / 2))
                return -1;
            return 0;
        case VideoFormat::YUY2:
        case VideoFormat::UYVY:
            return copy(planes[0], pitches[0], w * 2, h) ? 0 : -1;
        case VideoFormat::RGB24:
            return copy(planes[0], pitches[0], w * 3, h) ? 0 : -1;
    }
    return -1;
}

int CVideoSurface::UploadPlanar(const std::uint8_t* buffer, size_t size, int pitch, int width, int height) {
    if (!buffer || pitch < width || width <= 0 || height <= 0) return -1;
    const size_t luma = static_cast<size_t>(pitch) * height,
                 chroma = static_cast<size_t>(pitch / 2) * (height / 2);
    if (size < luma + 2 * chroma) return -1;
    const std::uint8_t* planes[3] = {buffer, buffer + luma, buffer + luma + chroma};
    const int pitches[3] = {pitch, pitch / 2, pitch / 2};
    return Upload(planes, pitches, width, height);
}

QImage CVideoSurface::Render(const RECT& srcIn, int dw, int dh) {
    std::lock_guard<std::mutex> g(m->lock);
    if (!m->Scale(srcIn, dw, dh)) return QImage();
    return m->out.copy(0, 0, dw, dh);
}

bool CVideoSurface::Impl::ScaleSource(const Source& source, const RECT& srcIn, int dw, int dh,
                                      const RgbChannelTables* tables) {
    Impl* m = this;
    if (!source.base || dw <= 0 || dh <= 0 || dw > 8192 || dh > 8192) return false;
    const VideoFormat format = source.format;
    CRect src(srcIn);
    src.NormalizeRect();
    CRect inter;
    if (!inter.IntersectRect(src, CRect(0, 0, source.w, source.h))) return false;
    src = inter;
    const bool planar = format == VideoFormat::YV12 || format == VideoFormat::I420;
    // Packed pairs start on even columns; planar luma keeps its exact crop (chroma follows at half).
    if (!planar && format != VideoFormat::RGB24) src.left &= ~1;
    const int sw = src.Width(), sh = src.Height();
    if (sw <= 0 || sh <= 0) return false;
    const int w = source.w, h = source.h;
    const std::uint8_t* base = source.base;
    const std::uint8_t* in[4] = {};
    int pitch[4] = {};
    AVPixelFormat fmt = AV_PIX_FMT_YUV420P;
    switch (format) {
        case VideoFormat::YV12:
        case VideoFormat::I420: {
            const std::uint8_t* y = base;
            const std::uint8_t* p1 = base + static_cast<size_t>(w) * h;
            const std::uint8_t* p2 = p1 + static_cast<size_t>(w / 2) * (h / 2);
            const std::uint8_t* u = format == VideoFormat::I420 ? p1 : p2;
            const std::uint8_t* v = format == VideoFormat::I420 ? p2 : p1;
            in[0] = y + static_cast<size_t>(src.top) * w + src.left;
            in[1] = u + static_cast<size_t>(src.top / 2) * (w / 2) + src.left / 2;
            in[2] = v + static_cast<size_t>(src.top / 2) * (w / 2) + src.left / 2;
            pitch[0] = w, pitch[1] = pitch[2] = w / 2;
            fmt = AV_PIX_FMT_YUV420P;
            break;
        }
        case VideoFormat::YUY2:
        case VideoFormat::UYVY:
            in[0] = base + static_cast<size_t>(src.top) * w * 2 + static_cast<size_t>(src.left) * 2;
            pitch[0] = w * 2;
            fmt = format == VideoFormat::YUY2 ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_UYVY422;
            break;
        case VideoFormat::RGB24:
            // Bottom-up rows: the picture's top line is the last row in memory.
            in[0] = base + static_cast<size_t>(h - 1 - src.top) * w * 3 + static_cast<size_t>(src.left) * 3;
            pitch[0] = -w * 3;
            fmt = AV_PIX_FMT_BGR24;
            break;
    }
    if (format == VideoFormat::RGB24) {
        // Nearest pixels, as a stretched DIB is drawn; the library would take RGB through YUV and back.
        if (m->out.width() != dw || m->out.height() != dh) m->out = QImage(dw, dh, QImage::Format_RGB32);
        m->columns.resize(static_cast<size_t>(dw));
        for (int x = 0; x < dw; ++x)
            m->columns[x] = static_cast<std::uint32_t>((src.left + static_cast<long long>(x) * sw / dw) * 3);
        for (int y = 0; y < dh; ++y) {
            const int sy = src.top + static_cast<int>(static_cast<long long>(y) * sh / dh);
            const std::uint8_t* line = base + static_cast<size_t>(h - 1 - sy) * w * 3;
            auto* o = reinterpret_cast<std::uint32_t*>(m->out.scanLine(y));
            if (tables) {
                for (int x = 0; x < dw; ++x) {
                    const std::uint8_t* p = line + m->columns[x];
                    o[x] = 0xFF000000u | std::uint32_t(tables->red[p[2]]) << 16 |
                           std::uint32_t(tables->green[p[1]]) << 8 | tables->blue[p[0]];
                }
                continue;
            }
            for (int x = 0; x < dw; ++x) {
                const std::uint8_t* p = line + m->columns[x];
                o[x] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
            }
        }
        return true;
    }
    if (planar && (dw != sw || dh != sh)) {
        // Two steps, both on the library's vector paths: scale the planes, then convert lines of a
        // multiple of 8 pixels (an even count of them) at one to one.
        const int dw8 = (dw + 7) & ~7, dh2 = (dh + 1) & ~1;
        // A tile of a third of the lines or fewer is scaled from every other line (one field): the
        // filter still spans more than a line of it, at half the lines to scale across.
        int rows = sh;
        if (sh >= 3 * dh && sh >= 4) {
            rows = sh / 2;
            for (int i = 0; i < 3; ++i) pitch[i] *= 2;
        }
        // Fast bilinear: area averaging costs about twice as much for tiles a third of the picture.
        const int flags = SWS_FAST_BILINEAR;
        m->sws = sws_getCachedContext(m->sws, sw, rows, AV_PIX_FMT_YUV420P, dw, dh, AV_PIX_FMT_YUV420P, flags,
                                      nullptr, nullptr, nullptr);
        m->toRgb = sws_getCachedContext(m->toRgb, dw8, dh2, AV_PIX_FMT_YUV420P, dw8, dh2, AV_PIX_FMT_BGRA,
                                        SWS_POINT, nullptr, nullptr, nullptr);
        if (!m->sws || !m->toRgb) return false;
        const size_t luma = static_cast<size_t>(dw8) * dh2, chroma = luma / 4;
        // The converter reads whole vectors too: spare bytes behind the last plane.
        if (m->mid.size() != luma + 2 * chroma + 64) m->mid.assign(luma + 2 * chroma + 64, 128);
        std::uint8_t* planes[4] = {m->mid.data(), m->mid.data() + luma, m->mid.data() + luma + chroma,
                                   nullptr};
        int pitches[4] = {dw8, dw8 / 2, dw8 / 2, 0};
        sws_scale(m->sws, in, pitch, 0, rows, planes, pitches);
        if (m->out.width() != dw8 || m->out.height() != dh2 + 1)
            m->out = QImage(dw8, dh2 + 1, QImage::Format_RGB32);
        std::uint8_t* dst[4] = {m->out.bits(), nullptr, nullptr, nullptr};
        int dstPitch[4] = {static_cast<int>(m->out.bytesPerLine()), 0, 0, 0};
        const std::uint8_t* const midIn[4] = {planes[0], planes[1], planes[2], nullptr};
        sws_scale(m->toRgb, midIn, pitches, 0, dh2, dst, dstPitch);
        return true;
    }
    // Area averaging when shrinking (tiles are mostly smaller than pictures), bilinear otherwise.
    int flags = dw < sw && dh < sh ? SWS_AREA : SWS_FAST_BILINEAR;
    // At one to one the library's special converters take over; they miscolour the last pixels of
    // lines that are not a multiple of 8 long.
    if (dw == sw && dh == sh) flags = SWS_POINT | SWS_ACCURATE_RND;
    m->sws =
        sws_getCachedContext(m->sws, sw, sh, fmt, dw, dh, AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    if (!m->sws) return false;
    // The converters write whole vectors past a line's end: one spare line keeps that inside the image.
    if (m->out.width() != dw || m->out.height() != dh + 1) m->out = QImage(dw, dh + 1, QImage::Format_RGB32);
    std::uint8_t* dst[4] = {m->out.bits(), nullptr, nullptr, nullptr};
    int dstPitch[4] = {static_cast<int>(m->out.bytesPerLine()), 0, 0, 0};
    sws_scale(m->sws, in, pitch, 0, sh, dst, dstPitch);
    return true;
}

bool CVideoSurface::ScaleFrom(const std::uint8_t* data, std::size_t size, VideoFormat format, int width,
                              int height, const RECT& src, int w, int h, const RgbChannelTables* tables) {
    if (!data || width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
    if (tables && format != VideoFormat::RGB24) return false;
    const bool planar = format == VideoFormat::YV12 || format == VideoFormat::I420;
    if (format != VideoFormat::RGB24 && (width % 2 || height % 2)) return false;
    const std::size_t need = planar ? std::size_t(width) * height + 2 * std::size_t(width / 2) * (height / 2)
                             : format == VideoFormat::RGB24 ? std::size_t(width) * 3 * height
                                                            : std::size_t(width) * 2 * height;
    if (size < need) return false;
    std::lock_guard<std::mutex> g(m->lock);
    m->scaledFrom = false;
    if (!m->ScaleSource(Impl::Source{data, width, height, format}, src, w, h, tables)) return false;
    m->scaledFrom = true, m->outW = w, m->outH = h;
    return true;
}

bool CVideoSurface::BltScaled(CDC* pDC, const RECT& dstIn) {
    if (!pDC || !pDC->Painter()) return false;
    CRect dst(dstIn);
    dst.NormalizeRect();
    std::lock_guard<std::mutex> g(m->lock);
    if (!m->scaledFrom || dst.IsRectEmpty()) return false;
    pDC->DrawImage(QRect(dst.left, dst.top, dst.Width(), dst.Height()), m->out,
                   QRect(0, 0, m->outW, m->outH));
    return true;
}

bool CVideoSurface::HasScaled(int w, int h) const {
    std::lock_guard<std::mutex> g(m->lock);
    return m->scaledFrom && m->outW == w && m->outH == h;
}

bool CVideoSurface::Blt(CDC* pDC, const RECT& dstIn, const RECT& src) {
    if (!pDC || !pDC->Painter()) return false;
    CRect dst(dstIn);
    dst.NormalizeRect();
    // Scaled into the surface's own output image and drawn from it under the surface's lock.
    std::lock_guard<std::mutex> g(m->lock);
    if (!m->Scale(src, dst.Width(), dst.Height())) return false;
    pDC->DrawImage(QRect(dst.left, dst.top, dst.Width(), dst.Height()), m->out,
                   QRect(0, 0, dst.Width(), dst.Height()));
    return true;
}

int DrawBitmapOnSurface(CVideoSurface* surface, HBITMAP bitmap, int x, int y, int* width, int* height) {
    if (!surface || !bitmap || bitmap->image.isNull()) return -1;
    const QImage& img = bitmap->image;
    if (width) *width = img.width();
    if (height) *height = img.height();
    const int sw = surface->Width(), sh = surface->Height();
    if (!surface->IsCreated() || surface->Format() != VideoFormat::RGB24 || sw <= 0 || sh <= 0) return -1;
    const QRect area = QRect(x, y, img.width(), img.height()).intersected(img.rect());
    if (area.isEmpty()) return -1;
    QImage part = img.copy(area);
    if (part.size() != QSize(sw, sh))
        part = part.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    part = part.convertToFormat(QImage::Format_BGR888);
    // Bottom-up rows, as an RGB24 surface keeps them.
    std::vector<std::uint8_t> rows(static_cast<size_t>(sw) * 3 * sh);
    for (int r = 0; r < sh; ++r)
        std::memcpy(rows.data() + static_cast<size_t>(sh - 1 - r) * sw * 3, part.constScanLine(r),
                    static_cast<size_t>(sw) * 3);
    const std::uint8_t* planes[3] = {rows.data(), nullptr, nullptr};
    const int pitches[3] = {sw * 3, 0, 0};
    return surface->Upload(planes, pitches, sw, sh) == 0 ? 0 : -1;
}

namespace {

// A BMP file holds all the rows its header promises (image readers fill a cut file up silently).
bool BmpComplete(const QString& path, long long fileSize) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray h = f.read(54);
    if (h.size() < 2 || h[0] != 'B' || h[1] != 'M') return true;  // not a BMP: the reader judges
    if (h.size() < 54) return false;
    auto u32 = [&](int at) {
        return std::uint32_t(std::uint8_t(h[at])) | std::uint32_t(std::uint8_t(h[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(h[at + 2])) << 16 | std::uint32_t(std::uint8_t(h[at + 3])) << 24;
    };
    const long long offset = u32(10), width = std::int32_t(u32(18)), height = std::int32_t(u32(22));
    const int bits = std::uint8_t(h[28]) | std::uint8_t(h[29]) << 8;
    const std::uint32_t compression = u32(30);
    if (width <= 0 || height == 0 || bits <= 0) return false;
    if (compression != 0) return true;  // packed rows: the reader checks them
    const long long stride = (width * bits + 31) / 32 * 4;
    return offset + stride * std::llabs(height) <= fileSize;
}

}  // namespace

std::unique_ptr<CVideoSurface> LoadBitmapSurface(const char* name, int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (!name || !*name) return nullptr;
    QImage img;
    char* end = nullptr;
    const unsigned long id = std::strtoul(name, &end, 10);
    if (end && *end == '\0' && id > 0 && id <= 0xFFFF) img = ResLoadBitmap(static_cast<UINT>(id));
    if (img.isNull()) {
        // A file from outside: its size and dimensions are checked before it is decoded.
        const QString path = QString::fromLocal8Bit(name);
        const QFileInfo info(path);
        if (!info.isFile() || info.size() <= 0 || info.size() > kMaxBitmapFileBytes) return nullptr;
        QImageReader reader(path);
        if (!BmpComplete(path, info.size())) return nullptr;
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > kMaxBitmapSide || size.height() > kMaxBitmapSide)
            return nullptr;
        if (!reader.read(&img) || img.isNull()) return nullptr;
    }
    if (img.width() > kMaxBitmapSide || img.height() > kMaxBitmapSide) return nullptr;
    CBitmap bitmap;
    if (!bitmap.CreateFromImage(img)) return nullptr;
    auto surface = std::make_unique<CVideoSurface>();
    if (!surface->Create(VideoFormat::RGB24, img.width(), img.height())) return nullptr;
    if (DrawBitmapOnSurface(surface.get(), bitmap.GetSafeHandle(), 0, 0, width, height) != 0) return nullptr;
    return surface;
}

struct DrawDibData {
    CVideoSurface surface;
};

HDRAWDIB DrawDibOpen() {
    return new DrawDibData;
}

BOOL DrawDibClose(HDRAWDIB h) {
    delete h;
    return TRUE;
}

BOOL DrawDibDraw(HDRAWDIB h, CDC* pDC, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* bi,
                 const void* bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT) {
    if (!h || !pDC || !bi || !bits || bi->biCompression != BI_RGB || bi->biWidth <= 0 || bi->biHeight == 0)
        return FALSE;
    const int w = bi->biWidth, rows = std::abs(bi->biHeight);
    if (bi->biBitCount == 24) {
        if (!h->surface.Create(VideoFormat::RGB24, w, rows)) return FALSE;
        const int stride = DibStride(w, 24);
        // A top-down DIB is handed over as bottom-up by starting at its last row.
        const auto* b = static_cast<const std::uint8_t*>(bits);
        std::vector<std::uint8_t> flipped;
        if (bi->biHeight < 0) {
            flipped.resize(static_cast<size_t>(stride) * rows);
            for (int y = 0; y < rows; ++y)
                std::memcpy(flipped.data() + static_cast<size_t>(rows - 1 - y) * stride,
                            b + static_cast<size_t>(y) * stride, static_cast<size_t>(stride));
            b = flipped.data();
        }
        const std::uint8_t* planes[3] = {b, nullptr, nullptr};
        const int pitches[3] = {stride, 0, 0};
        if (h->surface.Upload(planes, pitches, w, rows) != 0) return FALSE;
        const int sw = dxSrc < 0 ? w : dxSrc, sh = dySrc < 0 ? rows : dySrc;
        return h->surface.Blt(pDC, CRect(xDst, yDst, xDst + dxDst, yDst + dyDst),
                              CRect(xSrc, ySrc, xSrc + sw, ySrc + sh));
    }
    if (bi->biBitCount == 32) {
        BITMAPINFO info;
        info.bmiHeader = *bi;
        // StretchDIBits counts a bottom-up source from its lowest row.
        const int sh = dySrc < 0 ? rows : dySrc;
        const int ys = bi->biHeight > 0 ? rows - ySrc - sh : ySrc;
        return pDC->StretchDIBits(xDst, yDst, dxDst, dyDst, xSrc, ys, dxSrc < 0 ? w : dxSrc, sh, bits, &info,
                                  DIB_RGB_COLORS, SRCCOPY) > 0;
    }
    return FALSE;
}
