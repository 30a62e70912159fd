// The snapshot writers and the pixel rules they share: a composed picture read back as a bottom-up DIB
// in the screen's depth goes out as BMP, JPEG or TIFF.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Pixel format of a 16-bit screen, as the probe finds it.
enum Pixel16Format {
    kPixelNot16 = -1,
    kPixel16Other = 0,
    kPixel16_555 = 1,
    kPixel16_565 = 2,
};

// The probe's verdict from the first pixel of a white picture drawn on the 16-bit screen.
int Pixel16FormatFromWhite(uint16_t firstPixel);

// One DIB pixel (16, 24 or 32 bits, little-endian) to B, G, R. An unknown 16-bit format gives black.
void DibPixelToBgr(const uint8_t* pixel, int bitsPixel, int format16, uint8_t bgr[3]);

// A composed picture: bottom-up rows of `bytesPerLine`, depth in `planesBits` (planes | bits << 16).
struct SnapshotDib {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    uint32_t planesBits = 0;
    int format16 = kPixelNot16;
    std::vector<uint8_t> bits;
};

// Depth and size checks every writer makes: 16, 24 or 32 bits and rows that fit the buffer.
bool SnapshotDibUsable(const SnapshotDib& dib);

// Each writer appends its extension to `path` and answers whether the whole file was written; a
// file left half-written is removed.
bool WriteBmpSnapshot(const std::filesystem::path& path, const SnapshotDib& dib);
bool WriteJpegSnapshot(const std::filesystem::path& path, const SnapshotDib& dib);
bool WriteTiffSnapshot(const std::filesystem::path& path, const SnapshotDib& dib);

// By save format: 0 JPEG, 1 BMP, any other TIFF.
bool WriteSnapshot(int saveFormat, const std::filesystem::path& path, const SnapshotDib& dib);
const char* SnapshotExtension(int saveFormat);
