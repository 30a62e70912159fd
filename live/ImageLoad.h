// Loading saved pictures for the preview and the view window: the loader by file suffix, and TIFF files
// through libtiff's RGBA reader into a 24-bit bottom-up DIB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// In place over rows x width pixels {b0, b1, b2, a}: b0 = (b2 x a + 1) >> 8, b1 = (b1 x a + 1) >> 8,
// b2 = (b0 x a + 1) >> 8; the alpha byte stays.
void PremultiplyAlphaSwapRB(uint8_t* pixels, int width, int rows);

enum class ImageFileKind { None, Tiff, Bmp, Jpeg };
// By the file name's own suffix (any case); a folder named like a picture decides nothing.
ImageFileKind ImageFileKindOf(const std::filesystem::path& path);

// The largest picture a preview loads: 64 million pixels.
constexpr uint64_t kMaxPreviewPixels = 64ull * 1024 * 1024;

struct LoadedDib {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;  // bottom-up B, G, R rows padded to 4 bytes
};
// A TIFF file as a DIB; false for a file libtiff cannot open, a size below 1 or above the cap. A failed
// RGBA read gives a black picture of the right size.
bool LoadTiffDib(const std::filesystem::path& path, LoadedDib& out);
