/*
 * Writes a bottom-up DIB to disk as BMP, JPEG or TIFF, picked by the save format. Each writer
 * first checks the DIB with SnapshotDibUsable, on which the row loops rely for their bounds, then
 * opens its file and converts the rows to 24-bit triples through RowToTriples. BMP keeps the
 * bottom-up order and B, G, R; JPEG and TIFF take the rows from the top as R, G, B. A failure
 * after the file was opened closes it, removes it and gives false.
 */
#include "live/SnapshotWriters.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include <jpeglib.h>
#include <tiffio.h>

#include "platform/base/ByteOrder.h"

namespace fs = std::filesystem;

int Pixel16FormatFromWhite(uint16_t firstPixel) {
    // White sets every colour bit: 15 of them in 5-5-5, all 16 in 5-6-5.
    if (firstPixel == 0x7FFF) return kPixel16_555;
    if (firstPixel == 0xFFFF) return kPixel16_565;
    return kPixel16Other;
}

void DibPixelToBgr(const uint8_t* pixel, int bitsPixel, int format16, uint8_t bgr[3]) {
    if (bitsPixel == 32 || bitsPixel == 24) {
        // The fourth byte of a 32-bit pixel is ignored.
        bgr[0] = pixel[0], bgr[1] = pixel[1], bgr[2] = pixel[2];
        return;
    }
    const unsigned v = bo::ReadLE16(pixel);
    if (bitsPixel == 16 && format16 == kPixel16_555) {
        // Five bits are shifted to the top of the byte without filling the low ones, so full blue,
        // 31, becomes 248 and not 255.
        bgr[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        bgr[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
        bgr[2] = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
    } else if (bitsPixel == 16 && format16 == kPixel16_565) {
        bgr[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        // Green has six bits here, so it moves up by two: 63 becomes 252.
        bgr[1] = static_cast<uint8_t>(((v >> 5) & 0x3F) << 2);
        // Red is already in the top five bits; the shift and mask keep them in place, so 0xF800
        // gives 0xF8.
        bgr[2] = static_cast<uint8_t>((v >> 8) & 0xF8);
    } else {
        bgr[0] = bgr[1] = bgr[2] = 0;
    }
}

namespace {

int BitsPixel(const SnapshotDib& dib) {
    return static_cast<int>(dib.planesBits >> 16);
}
int Planes(const SnapshotDib& dib) {
    return static_cast<int>(dib.planesBits & 0xFFFF);
}

// One DIB row as colour triples, B, G, R or (swap) R, G, B; 24 and 32 bits take a straight loop.
void RowToTriples(const SnapshotDib& dib, const uint8_t* src, uint8_t* out, bool swap) {
    const int bits = BitsPixel(dib), bpp = bits / 8;
    if (bits == 32 || bits == 24) {
        // The swap is settled once as two output positions, which keeps the test out of the pixel
        // loop. Green stays in the middle either way.
        const int b = swap ? 2 : 0, r = swap ? 0 : 2;
        for (int x = 0; x < dib.width; ++x, src += bpp, out += 3) {
            out[b] = src[0];
            out[1] = src[1];
            out[r] = src[2];
        }
        return;
    }
    for (int x = 0; x < dib.width; ++x, src += bpp, out += 3) {
        DibPixelToBgr(src, bits, dib.format16, out);
        if (swap) std::swap(out[0], out[2]);
    }
}

// Row `row` of the DIB counted from the top of the picture, as R, G, B triples.
void TopRowToRgb(const SnapshotDib& dib, int row, uint8_t* out) {
    // The last stored row is the top of the picture: with 600 rows, row 0 is read from stored row
    // 599.
    RowToTriples(dib, dib.bits.data() + static_cast<size_t>(dib.height - 1 - row) * dib.bytesPerLine, out,
                 true);
}

void RemoveQuietly(const fs::path& p) {
    std::error_code ec;
    // The error_code form does not throw, and a failed removal is ignored because the writer
    // already answers false.
    fs::remove(p, ec);
}

fs::path WithExtension(const fs::path& path, const char* ext) {
    fs::path out = path;
    // Appends the text as it is, so a dot in the name survives: "a.b" becomes "a.b.jpg", where
    // replacing the extension would lose the "b".
    out += ext;
    return out;
}

}  // namespace

bool SnapshotDibUsable(const SnapshotDib& dib) {
    const int bits = BitsPixel(dib);
    if (bits != 16 && bits != 24 && bits != 32) return false;
    // The limit of 16384 also keeps the BMP sizes within 32 bits: 16384 x 16384 x 3 is 805306368
    // bytes.
    if (Planes(dib) != 1 || dib.width <= 0 || dib.height <= 0 || dib.width > 16384 || dib.height > 16384)
        return false;
    if (dib.bytesPerLine < dib.width * (bits / 8)) return false;
    return dib.bits.size() >= static_cast<size_t>(dib.bytesPerLine) * static_cast<size_t>(dib.height);
}

const char* SnapshotExtension(int saveFormat) {
    if (saveFormat == 0) return ".jpg";
    if (saveFormat == 1) return ".bmp";
    return ".tif";
}

bool WriteSnapshot(int saveFormat, const fs::path& path, const SnapshotDib& dib) {
    if (saveFormat == 0) return WriteJpegSnapshot(path, dib);
    if (saveFormat == 1) return WriteBmpSnapshot(path, dib);
    return WriteTiffSnapshot(path, dib);
}

bool WriteBmpSnapshot(const fs::path& path, const SnapshotDib& dib) {
    if (!SnapshotDibUsable(dib)) return false;
    // Rows are padded to 4 bytes, so a width that is not a multiple of 4 still gives a readable file;
    // at 800 pixels the padding is nothing.
    const uint32_t stride = (static_cast<uint32_t>(dib.width) * 3 + 3) & ~3u;
    const uint32_t image = stride * static_cast<uint32_t>(dib.height);
    // 14 bytes of file header and 40 of info header. Fields not written below stay zero, which for
    // the compression field means plain RGB.
    uint8_t head[54] = {};
    head[0] = 'B', head[1] = 'M';
    bo::WriteLE32(head + 2, 54 + image);
    bo::WriteLE32(head + 10, 54);
    bo::WriteLE32(head + 14, 40);
    bo::WriteLE32(head + 18, static_cast<uint32_t>(dib.width));
    // A positive height declares the rows bottom-up, matching the order in which they are copied
    // below.
    bo::WriteLE32(head + 22, static_cast<uint32_t>(dib.height));
    bo::WriteLE16(head + 26, static_cast<uint16_t>(Planes(dib)));
    bo::WriteLE16(head + 28, static_cast<uint16_t>(Planes(dib) * 24));
    bo::WriteLE32(head + 34, image);

    const fs::path file = WithExtension(path, ".bmp");
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    // The whole file in one buffer and one write.
    std::setvbuf(f, nullptr, _IONBF, 0);
    // Filled with zeros, so the padding at the row ends needs no code of its own.
    std::vector<uint8_t> out(sizeof head + image, 0);
    std::memcpy(out.data(), head, sizeof head);
    for (int y = 0; y < dib.height; ++y)  // the DIB's own order: bottom-up
        RowToTriples(dib, dib.bits.data() + static_cast<size_t>(y) * dib.bytesPerLine,
                     out.data() + sizeof head + static_cast<size_t>(y) * stride, false);
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose stands first in the condition so that the file is closed even after a failed write;
    // its own failure counts too.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) RemoveQuietly(file);
    return ok;
}

namespace {

struct JpegError {
    // Must stay the first member: JpegErrorExit casts libjpeg's pointer to mgr back to the whole
    // JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    // libjpeg expects error_exit not to return, so control goes back to the setjmp in CompressRgb.
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// No object with a destructor lives across the jump: `rgb` and the file belong to the caller.
bool CompressRgb(FILE* f, const SnapshotDib& dib, std::vector<uint8_t>& row) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;  // a write error would otherwise end the program
    // Set before the first libjpeg call that can fail. An error comes back here with 1, the
    // compressor is freed and the caller closes and removes the file.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(dib.width);
    cinfo.image_height = static_cast<JDIMENSION>(dib.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that has to be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Each top-down R, G, B row is made just before it is taken, while the source row is in cache.
    for (int y = 0; y < dib.height; ++y) {
        TopRowToRgb(dib, y, row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    // Writes out what the compressor still holds, so it must come before the caller closes the
    // file.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool WriteJpegSnapshot(const fs::path& path, const SnapshotDib& dib) {
    if (!SnapshotDibUsable(dib)) return false;
    std::vector<uint8_t> row(static_cast<size_t>(dib.width) * 3);
    const fs::path file = WithExtension(path, ".jpg");
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    bool ok = CompressRgb(f, dib, row);
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) RemoveQuietly(file);
    return ok;
}

bool WriteTiffSnapshot(const fs::path& path, const SnapshotDib& dib) {
    if (!SnapshotDibUsable(dib)) return false;
    const fs::path file = WithExtension(path, ".tif");
    TIFF* tif = TIFFOpen(file.c_str(), "wb");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(dib.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(dib.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    // One row per strip matches the loop below, which hands over one scanline at a time from the
    // top.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    std::vector<uint8_t> row(static_cast<size_t>(dib.width) * 3);
    bool ok = true;
    // The first row that fails ends the loop.
    for (int y = 0; ok && y < dib.height; ++y) {
        TopRowToRgb(dib, y, row.data());
        ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    // TIFFClose writes the directory; a failure there cannot be told apart, so flush first.
    ok = ok && TIFFFlush(tif) == 1;
    // Closed on failure as well, and before the removal, since it releases the handle.
    TIFFClose(tif);
    if (!ok) RemoveQuietly(file);
    return ok;
}
