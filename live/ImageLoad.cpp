#include "live/ImageLoad.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include <tiffio.h>

void PremultiplyAlphaSwapRB(uint8_t* p, int width, int rows) {
    if (!p || width <= 0 || rows <= 0) return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(rows);
    for (size_t i = 0; i < n; ++i, p += 4) {
        const unsigned a = p[3], b0 = p[0], b1 = p[1], b2 = p[2];
        p[0] = static_cast<uint8_t>((b2 * a + 1) >> 8);
        p[1] = static_cast<uint8_t>((b1 * a + 1) >> 8);
        p[2] = static_cast<uint8_t>((b0 * a + 1) >> 8);
    }
}

ImageFileKind ImageFileKindOf(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".tif") return ImageFileKind::Tiff;
    if (ext == ".bmp") return ImageFileKind::Bmp;
    if (ext == ".jpg") return ImageFileKind::Jpeg;
    return ImageFileKind::None;
}

bool LoadTiffDib(const std::filesystem::path& path, LoadedDib& out) {
    out = LoadedDib();
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return false;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // Sizes in 64 bits: a hostile header cannot wrap the buffer sizes below.
    const uint64_t pixels = static_cast<uint64_t>(w) * h;
    if (w < 1 || h < 1 || pixels > kMaxPreviewPixels) {
        TIFFClose(tif);
        return false;
    }
    std::vector<uint32_t> rgba(static_cast<size_t>(pixels), 0);
    if (!TIFFReadRGBAImage(tif, w, h, rgba.data(), 0)) std::fill(rgba.begin(), rgba.end(), 0xFF000000u);
    TIFFClose(tif);
    // The reader's words are A B G R from the top byte down: bytes R, G, B, A in memory order.
    auto* bytes = reinterpret_cast<uint8_t*>(rgba.data());
    PremultiplyAlphaSwapRB(bytes, static_cast<int>(w), static_cast<int>(h));
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.bits.assign(stride * h, 0);
    // The RGBA raster is already bottom-up, as the DIB is.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            std::memcpy(&out.bits[y * stride + x * 3], bytes + (static_cast<size_t>(y) * w + x) * 4, 3);
    return true;
}
