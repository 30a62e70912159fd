/*
 * Feeds synthetic pictures of known colours to the video surface in planar, packed and RGB layouts
 * and reads the drawn pixels back from a memory bitmap. The usual path is Create with a format and
 * size, an upload that must match that size, then Blt of a source crop into a destination
 * rectangle. Destination bitmaps start out in an odd dark colour, which shows where nothing was
 * drawn. Converted colours are compared with a tolerance, and the unscaled RGB copy is compared
 * exactly.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/VideoSurface.h"

namespace {

struct Yuv {
    int y, u, v;
};
// BT.601 limited range, as the decoders deliver.
constexpr Yuv kRed{81, 90, 240}, kGreen{145, 54, 34}, kBlue{41, 240, 110}, kWhite{235, 128, 128};

// A w x h planar picture whose four quadrants are red, green / blue, white.
std::vector<std::uint8_t> Quadrants(int w, int h, bool vFirst) {
    // One full-size luma plane plus two chroma planes of a quarter size each: 352 x 240 gives
    // 84480 + 2 * 21120 = 126720 bytes. Width and height must be even.
    std::vector<std::uint8_t> buf(static_cast<size_t>(w) * h * 3 / 2);
    auto at = [w, h](int x, int y) -> Yuv {
        const bool right = x >= w / 2, bottom = y >= h / 2;
        return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            buf[static_cast<size_t>(y) * w + x] = static_cast<std::uint8_t>(at(x, y).y);
    std::uint8_t* p1 = buf.data() + static_cast<size_t>(w) * h;
    std::uint8_t* p2 = p1 + static_cast<size_t>(w / 2) * (h / 2);
    // YV12 stores the V plane directly after luma and I420 stores U there; only these two pointers
    // differ between the formats.
    std::uint8_t* vp = vFirst ? p1 : p2;
    std::uint8_t* up = vFirst ? p2 : p1;
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            // One chroma sample serves a 2 x 2 block of pixels and takes its colour from the
            // block's top-left one. At w = 352, chroma column 100 looks at pixel 200, which is
            // past 176 and so in the right half.
            const Yuv c = at(x * 2, y * 2);
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w / 2) + static_cast<size_t>(x);
            vp[i] = static_cast<std::uint8_t>(c.v);
            up[i] = static_cast<std::uint8_t>(c.u);
        }
    return buf;
}

// The tolerance applies to each channel separately and absorbs the rounding of the YUV conversion
// and the scaling.
bool Near(COLORREF got, COLORREF want, int tol = 24) {
    return std::abs(GetRValue(got) - GetRValue(want)) <= tol &&
           std::abs(GetGValue(got) - GetGValue(want)) <= tol &&
           std::abs(GetBValue(got) - GetBValue(want)) <= tol;
}

// The bitmap is declared before the DC, so the DC, which has it selected, is destroyed first.
struct Tile {
    CBitmap bmp;
    CDC dc;
    Tile(int w, int h) {
        bmp.CreateCompatibleBitmap(nullptr, w, h);
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, RGB(1, 2, 3));
    }
};

}  // namespace

TEST(VideoSurface, PlanarPictureBlitsScaledIntoTile) {
    struct Case {
        VideoFormat fmt;
        bool vFirst;
    } cases[] = {{VideoFormat::YV12, true}, {VideoFormat::I420, false}};
    // The tile rectangle is 160 x 120 at (20, 10), so the quadrants meet at (100, 70) and each
    // probe falls well inside one of them. Reading the chroma planes in the wrong order would turn
    // the red quadrant bluish, so the two formats check the plane order.
    for (const Case& c : cases) {
        const int w = 352, h = 240;
        const auto pic = Quadrants(w, h, c.vFirst);
        CVideoSurface s;
        ASSERT_TRUE(s.Create(c.fmt, w, h));
        ASSERT_EQ(s.UploadPlanar(pic.data(), pic.size(), w, w, h), 0);
        Tile t(200, 150);
        ASSERT_TRUE(s.Blt(&t.dc, CRect(20, 10, 180, 130), CRect(0, 0, w, h)));
        EXPECT_TRUE(Near(t.dc.GetPixel(40, 30), RGB(255, 0, 0))) << std::hex << t.dc.GetPixel(40, 30);
        EXPECT_TRUE(Near(t.dc.GetPixel(160, 30), RGB(0, 255, 0))) << std::hex << t.dc.GetPixel(160, 30);
        EXPECT_TRUE(Near(t.dc.GetPixel(40, 110), RGB(0, 0, 255))) << std::hex << t.dc.GetPixel(40, 110);
        EXPECT_TRUE(Near(t.dc.GetPixel(160, 110), RGB(255, 255, 255))) << std::hex << t.dc.GetPixel(160, 110);
        EXPECT_EQ(t.dc.GetPixel(5, 5), RGB(1, 2, 3));  // outside the tile rectangle
    }
}

TEST(VideoSurface, SourceCropPicksPartOfThePicture) {
    const int w = 704, h = 480;
    const auto pic = Quadrants(w, h, true);
    CVideoSurface s;
    ASSERT_TRUE(s.Create(VideoFormat::YV12, w, h));
    ASSERT_EQ(s.UploadPlanar(pic.data(), pic.size(), w, w, h), 0);
    Tile t(64, 64);
    // The bottom-right quadrant only: the whole tile is white.
    ASSERT_TRUE(s.Blt(&t.dc, CRect(0, 0, 64, 64), CRect(w / 2 + 12, h / 2 + 12, w - 12, h - 12)));
    // The crop begins at (364, 252), 12 pixels inside the white quadrant that starts at (352,
    // 240), so scaling cannot blend a neighbouring colour into the tile's corners.
    EXPECT_TRUE(Near(t.dc.GetPixel(0, 0), RGB(255, 255, 255)));
    EXPECT_TRUE(Near(t.dc.GetPixel(63, 63), RGB(255, 255, 255)));
    // A source outside the picture draws nothing.
    Tile u(8, 8);
    // (w, h) is one past the last pixel, so this crop has no overlap with the picture.
    EXPECT_FALSE(s.Blt(&u.dc, CRect(0, 0, 8, 8), CRect(w, h, w + 10, h + 10)));
    EXPECT_EQ(u.dc.GetPixel(4, 4), RGB(1, 2, 3));
}

TEST(VideoSurface, PaddedStrideAndSizeChecks) {
    // FFmpeg pictures come with 32 bytes of row padding; the crop cuts it off.
    const int w = 320, stride = w + 32, h = 240;
    auto pic = Quadrants(stride, h, true);
    CVideoSurface s;
    // The surface is made as wide as the stride, 352, so the padding is uploaded like ordinary
    // columns.
    ASSERT_TRUE(s.Create(VideoFormat::YV12, stride, h));
    EXPECT_EQ(s.UploadPlanar(pic.data(), pic.size(), stride, stride, h), 0);
    // A 320 x 240 picture needs 115200 bytes and the buffer holds 126720, so the 1 reports the
    // size mismatch and not a short buffer.
    EXPECT_EQ(s.UploadPlanar(pic.data(), pic.size(), 320, 320, h), 1);  // other size: nothing copied
    EXPECT_EQ(s.UploadPlanar(pic.data(), pic.size() - 1, stride, stride, h), -1);  // short buffer
    EXPECT_FALSE(s.Create(VideoFormat::YV12, 351, 240));                           // odd planar width
}

TEST(VideoSurface, PackedAndRgbFormats) {
    const int w = 64, h = 32;
    // YUY2 / UYVY: the whole picture one colour (pure blue).
    for (VideoFormat f : {VideoFormat::YUY2, VideoFormat::UYVY}) {
        std::vector<std::uint8_t> p(static_cast<size_t>(w) * 2 * h);
        // Four bytes describe two neighbouring pixels, each with its own y and both sharing one u
        // and one v; YUY2 and UYVY differ just in the byte order.
        for (size_t i = 0; i < p.size(); i += 4) {
            const std::uint8_t y = static_cast<std::uint8_t>(kBlue.y), u = static_cast<std::uint8_t>(kBlue.u),
                               v = static_cast<std::uint8_t>(kBlue.v);
            if (f == VideoFormat::YUY2)
                p[i] = y, p[i + 1] = u, p[i + 2] = y, p[i + 3] = v;
            else
                p[i] = u, p[i + 1] = y, p[i + 2] = v, p[i + 3] = y;
        }
        CVideoSurface s;
        ASSERT_TRUE(s.Create(f, w, h));
        // Packed formats use the first plane alone, with a pitch of two bytes per pixel here.
        const std::uint8_t* planes[3] = {p.data(), nullptr, nullptr};
        const int pitches[3] = {w * 2, 0, 0};
        ASSERT_EQ(s.Upload(planes, pitches, w, h), 0);
        Tile t(16, 16);
        ASSERT_TRUE(s.Blt(&t.dc, CRect(0, 0, 16, 16), CRect(0, 0, w, h)));
        EXPECT_TRUE(Near(t.dc.GetPixel(8, 8), RGB(0, 0, 255))) << std::hex << t.dc.GetPixel(8, 8);
    }
    // RGB24 is a bottom-up DIB: its first row in memory is the picture's bottom line.
    std::vector<std::uint8_t> dib(static_cast<size_t>(w) * 3 * h, 0);
    // DIB pixels are stored blue, green, red, so offset 2 is the red byte.
    for (int x = 0; x < w; ++x) dib[static_cast<size_t>(x) * 3 + 2] = 255;  // bottom row red
    CVideoSurface s;
    ASSERT_TRUE(s.Create(VideoFormat::RGB24, w, h));
    const std::uint8_t* planes[3] = {dib.data(), nullptr, nullptr};
    const int pitches[3] = {w * 3, 0, 0};
    ASSERT_EQ(s.Upload(planes, pitches, w, h), 0);
    Tile t(w, h);
    ASSERT_TRUE(s.Blt(&t.dc, CRect(0, 0, w, h), CRect(0, 0, w, h)));
    // Source and target have the same size and no YUV conversion takes place, so exact equality is
    // expected.
    EXPECT_EQ(t.dc.GetPixel(10, h - 1), RGB(255, 0, 0));
    EXPECT_EQ(t.dc.GetPixel(10, 0), RGB(0, 0, 0));

    // DrawDib takes the same DIB with its crop in picture coordinates.
    HDRAWDIB dd = DrawDibOpen();
    BITMAPINFOHEADER bi;
    bi.biWidth = w, bi.biHeight = h, bi.biBitCount = 24;
    Tile u(32, 32);
    // The crop takes picture rows 28 to 31 and stretches them to 32 rows, eight for each. Row 31
    // of the tile therefore comes from the red bottom line and row 2 from black row 28; a crop
    // counted from the DIB's first row in memory would miss the red.
    ASSERT_TRUE(DrawDibDraw(dd, &u.dc, 0, 0, 32, 32, &bi, dib.data(), 0, h - 4, w, 4, 0));
    EXPECT_TRUE(Near(u.dc.GetPixel(16, 31), RGB(255, 0, 0)));
    EXPECT_TRUE(Near(u.dc.GetPixel(16, 2), RGB(0, 0, 0)));
    DrawDibClose(dd);
}
