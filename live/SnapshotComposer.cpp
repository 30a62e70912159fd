/*
 * Turns an RGB or planar YUV picture into bottom-up 24-bit rows, stretches its cropped part into a
 * memory bitmap, draws the time text over it and reads the bitmap back as a DIB for the snapshot
 * writers. SetFont has to come before a ComposeAndSave with text, which uses both the font and its
 * negative height to place the line. A picture, crop or bitmap that cannot be used ends the work
 * with false before a writer is reached.
 */
#include "live/SnapshotComposer.h"

#include <cstring>
#include <vector>

#include "live/SnapshotWriters.h"
#include "media/YV12ToRGB24.h"
#include "platform/ui/VideoSurface.h"

SnapshotSourceRect SnapshotSourceRectFor(int width, int height, int margin) {
    // A 352 x 288 picture without margin gives 341 x 278 from (6, 6); 704 x 576 with a margin of
    // 32 gives 650 x 556 from (12, 12). Small pictures can come out at zero or below, which
    // ComposeAndSave refuses.
    if (width <= 700) return {6, 6, width - margin - 11, height - 10};
    return {12, 12, width - margin - 22, height - 20};
}

int SnapshotMargin(bool yuv, int layoutCode) {
    return yuv && layoutCode != 0 && layoutCode != 2 ? 32 : 0;
}

LONG SnapshotFontHeight(int points) {
    // 13 points give 17.79, cut to 17, so -17. The minus sign makes GDI take it as the character
    // height, not the cell height.
    return -static_cast<LONG>(points * 1.33 + 0.5);
}

CSnapshotComposer::CSnapshotComposer(CDC* pScreenDC) : m_pDC(pScreenDC) {
    // The probe only matters on a 16-bit screen; the layer's surfaces are 32-bit, so it answers -1 and
    // the 16-bit rules serve DIBs handed to the writers in that depth.
    const int bits = pScreenDC ? pScreenDC->GetDeviceCaps(BITSPIXEL) : 0;
    m_nFormat16 = bits == 16 ? kPixel16Other : kPixelNot16;
}

CSnapshotComposer::~CSnapshotComposer() = default;

void CSnapshotComposer::SetFont(const LOGFONT& source, int points, LONG weight, const char* face) {
    LOGFONT lf = source;
    lf.lfHeight = SnapshotFontHeight(points);
    lf.lfWeight = weight;
    SetFaceName(lf, face);
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&lf);
    // Kept negative; the text placement in ComposeAndSave adds it and relies on the sign.
    m_nFontHeight = lf.lfHeight;
}

namespace {

// The picture as bottom-up 24-bit rows of DibStride(width, 24); empty when the buffer cannot hold it.
std::vector<uint8_t> ToBottomUpRgb(const SnapshotPicture& p) {
    const int w = p.width, h = p.height;
    if (!p.bits || w <= 0 || h <= 0 || w > 4096 || h > 4096) return {};
    const size_t pixels = static_cast<size_t>(w) * h;
    const int stride = DibStride(w, 24);
    std::vector<uint8_t> out(static_cast<size_t>(stride) * h);
    if (p.yuvFlag == 0) {
        // The source rows are packed at w * 3 bytes while the output rows start DibStride apart,
        // hence the copy row by row. The order stays, as RGB input is already bottom-up.
        if (p.size < pixels * 3) return {};
        for (int y = 0; y < h; ++y)
            std::memcpy(out.data() + static_cast<size_t>(y) * stride, p.bits + static_cast<size_t>(y) * w * 3,
                        static_cast<size_t>(w) * 3);
        return out;
    }
    if (p.yuvFlag != 1) return {};
    // Chroma planes of a quarter each need an even width and height.
    if (w % 2 != 0 || h % 2 != 0 || p.size < pixels * 3 / 2) return {};
    const uint8_t* luma = p.bits;
    const uint8_t* second = luma + pixels;
    const uint8_t* third = second + pixels / 4;
    const uint8_t* u = p.vFirst ? third : second;
    const uint8_t* v = p.vFirst ? second : third;
    std::vector<uint8_t> topDown(pixels * 3);  // the converter's stride counts pixels
    Yv12ToRgb24Mmx(topDown.data(), w, luma, u, v, w, w / 2, w, h);
    // The converted rows are top-down, so row 0 lands in the last output row, h - 1.
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<size_t>(h - 1 - y) * stride,
                    topDown.data() + static_cast<size_t>(y) * w * 3, static_cast<size_t>(w) * 3);
    return out;
}

}  // namespace

bool CSnapshotComposer::ComposeAndSave(const SnapshotPicture& picture, const SnapshotOutput& out,
                                       const CString& timeText) {
    const std::vector<uint8_t> rgb = ToBottomUpRgb(picture);
    if (rgb.empty()) return false;
    const int margin = SnapshotMargin(picture.yuvFlag == 1, picture.layoutCode);
    const SnapshotSourceRect src = SnapshotSourceRectFor(picture.width, picture.height, margin);
    if (src.width <= 0 || src.height <= 0) return false;
    // Without scaling the output has the full picture size, so the cropped part is stretched back
    // to it: 650 x 556 becomes 704 x 576 again.
    const int outW = out.scale ? out.width : picture.width;
    const int outH = out.scale ? out.height : picture.height;

    CDC mem;
    mem.CreateCompatibleDC(m_pDC);
    CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(m_pDC, outW, outH)) return false;
    CBitmap* oldBitmap = mem.SelectObject(&bitmap);
    BITMAPINFOHEADER bi;
    bi.biWidth = picture.width;
    bi.biHeight = picture.height;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biCompression = BI_RGB;
    bi.biSizeImage = static_cast<DWORD>(picture.width) * picture.height * 3;
    HDRAWDIB dd = DrawDibOpen();
    DrawDibDraw(dd, &mem, 0, 0, outW, outH, &bi, rgb.data(), src.x, src.y, src.width, src.height, 0);
    DrawDibClose(dd);

    if (out.text) {
        mem.SetTextColor(out.textColour);
        mem.SetBkMode(TRANSPARENT);
        CFont* oldFont = mem.SelectObject(&m_font);
        // The height is negative, so at 600 rows and -17 the bottom line starts at 600 - 17 - 10 =
        // 573.
        const int y = out.textTop ? 3 : outH + m_nFontHeight - 10;
        // Centres the text by guessing half the font height per character: 19 characters at -17 on
        // 800 pixels give (800 - 161) / 2 = 319.
        const int x = (outW + timeText.GetLength() * m_nFontHeight / 2) / 2;
        mem.TextOut(x, y, timeText);
        mem.SelectObject(oldFont);
    }
    // GetDIBits needs a bitmap that is not selected into a DC, so it is released here before it is
    // read back.
    mem.SelectObject(oldBitmap);
    mem.DeleteDC();

    BITMAP bm;
    if (!GetObject(bitmap.GetSafeHandle(), sizeof bm, &bm)) return false;
    BITMAPINFO info;
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bm.bmBitsPixel * bm.bmPlanes);
    info.bmiHeader.biCompression = BI_RGB;
    // With null for the bits this call only fills the header; its biSizeImage sizes the buffer for
    // the second call.
    if (!GetDIBits(m_pDC, bitmap.GetSafeHandle(), 0, static_cast<UINT>(bm.bmHeight), nullptr, &info,
                   DIB_RGB_COLORS))
        return false;
    SnapshotDib dib;
    dib.width = bm.bmWidth;
    dib.height = bm.bmHeight;
    dib.bytesPerLine = DibStride(bm.bmWidth, info.bmiHeader.biBitCount);
    dib.planesBits = static_cast<uint32_t>(bm.bmPlanes) | (static_cast<uint32_t>(bm.bmBitsPixel) << 16);
    dib.format16 = m_nFormat16;
    dib.bits.resize(info.bmiHeader.biSizeImage);
    // Fewer rows than asked for count as a failure, so no partly read picture reaches a writer.
    if (GetDIBits(m_pDC, bitmap.GetSafeHandle(), 0, static_cast<UINT>(bm.bmHeight), dib.bits.data(), &info,
                  DIB_RGB_COLORS) != bm.bmHeight)
        return false;
    return WriteSnapshot(out.saveFormat, out.folder / out.fileName.c_str(), dib);
}
