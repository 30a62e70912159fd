// The tile renderer, drawn offscreen: each family's crop in both draw modes, chroma plane order, the
// family-3 field weave, deinterlacing, the OSD and the stand-in pictures, and pictures that do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "live/Deinterlace.h"
#include "live/TileRender.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/VideoSurface.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<BYTE>;

struct Canvas {
    CBitmap bmp;
    CDC dc;
    int w, h;
    Canvas(int width, int height, COLORREF fill = 0x404040) : w(width), h(height) {
        bmp.CreateCompatibleBitmap(nullptr, w, h);
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
    // Pixels within `tol` of colour c.
    int Count(COLORREF c, int tol = 40) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF p = At(x, y);
                if (std::abs(GetRValue(p) - GetRValue(c)) <= tol &&
                    std::abs(GetGValue(p) - GetGValue(c)) <= tol &&
                    std::abs(GetBValue(p) - GetBValue(c)) <= tol)
                    ++n;
            }
        return n;
    }
};

int Grey(COLORREF c) {
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
}

// Where two canvases differ: the bounding box, empty when they are alike.
CRect Diff(const Canvas& a, const Canvas& b) {
    CRect box;
    bool any = false;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                if (!any) box = CRect(x, y, x + 1, y + 1), any = true;
                box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x + 1);
                box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

bool Inside(const CRect& inner, const CRect& outer) {
    return !inner.IsRectEmpty() && inner.left >= outer.left && inner.top >= outer.top &&
           inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// A W x H picture: luma 16 (black) outside `crop`, 235 (white) on its one-pixel edge, 126 inside
// (or the grey `inside`); planar with neutral chroma, or a bottom-up RGB24 DIB of the same greys.
Bytes Marked(int W, int H, const CRect& crop, bool rgb, int inside = 128) {
    auto level = [&](int x, int y) -> BYTE {
        if (x < crop.left || x >= crop.right || y < crop.top || y >= crop.bottom) return rgb ? 0 : 16;
        if (x == crop.left || x == crop.right - 1 || y == crop.top || y == crop.bottom - 1)
            return rgb ? 255 : 235;
        return BYTE(rgb ? inside : 16 + (inside * 219 + 127) / 255);
    };
    Bytes b(PictureBytes(W, H, rgb), 128);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (rgb)
                std::memset(&b[(std::size_t(H - 1 - y) * W + x) * 3], level(x, y), 3);
            else
                b[std::size_t(y) * W + x] = level(x, y);
        }
    return b;
}

TEST(TileRender, EachFamilyShowsExactlyItsCropInBothDrawModes) {
    struct Case {
        bool yuv;
        int family;
        bool whole;
        int W, H;
        CRect crop;  // written from the crop tables
    } cases[] = {
        {true, MF_M7000, false, 736, 480, {12, 12, 692, 460}},
        {true, MF_P7000, false, 704, 576, {0, 16, 704, 552}},
        {true, MF_UNKNOWN, false, 704, 240, {6, 6, 692, 228}},
        {true, MF_P6000, false, 352, 240, {3, 8, 317, 228}},
        {true, MF_P6000, true, 384, 480, {0, 16, 352, 456}},
        {true, MF_K7000, false, 384, 288, {6, 6, 346, 278}},
        {true, MF_S5030, false, 704, 480, {0, 0, 704, 480}},
        {false, MF_M7000, false, 704, 480, {12, 12, 692, 468}},
        {false, MF_P7000, false, 720, 576, {0, 16, 720, 568}},
        {false, MF_P6000, false, 352, 480, {3, 16, 352, 472}},
        {false, MF_P6000, true, 352, 480, {0, 16, 352, 472}},
        {false, MF_TW7000, false, 352, 240, {6, 6, 346, 234}},
        {false, MF_S5030, false, 352, 240, {0, 0, 352, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.yuv ? "YUV" : "RGB") << " family " << c.family << " " << c.W << "x" << c.H);
        TileFacts facts;
        facts.family = c.family;
        facts.wholePictures = c.whole;
        facts.deinterlace = 1;
        const CRect want = c.yuv ? YuvSourceRect(facts, c.W, c.H) : RgbSourceRect(facts, c.W, c.H);
        EXPECT_EQ(CRect(want).TopLeft(), c.crop.TopLeft());
        EXPECT_EQ(CRect(want).BottomRight(), c.crop.BottomRight());

        CTileRenderer r(16);
        ASSERT_TRUE(r.SetDrawYuv(c.yuv));
        if (c.yuv) {
            ASSERT_TRUE(r.PrepareYuvSurface(5, c.W, c.H));
        }
        // The first picture is copied in and scaled when painted; the next ones, their tile's size
        // known, are scaled at hand-over straight from the buffer. Both show exactly the crop.
        for (int inside : {128, 60}) {
            SCOPED_TRACE(inside);
            Bytes pic = Marked(c.W, c.H, c.crop, !c.yuv, inside);
            ASSERT_TRUE(r.DrawTile(5, pic.data(), pic.size(), c.W, c.H, facts, true));
            // The tile has the crop's size: every edge pixel of the tile is the crop's white edge.
            Canvas cv(c.crop.Width() + 20, c.crop.Height() + 20);
            const CRect tile(10, 10, 10 + c.crop.Width(), 10 + c.crop.Height());
            TileOverlay none;
            none.osdMode = 2;
            ASSERT_TRUE(r.PaintTile(&cv.dc, tile, 5, facts, none));
            for (int x = tile.left; x < tile.right; x += 7) {
                EXPECT_GT(Grey(cv.At(x, tile.top)), 230) << x;
                EXPECT_GT(Grey(cv.At(x, tile.bottom - 1)), 230) << x;
            }
            for (int y = tile.top; y < tile.bottom; y += 7) {
                EXPECT_GT(Grey(cv.At(tile.left, y)), 230) << y;
                EXPECT_GT(Grey(cv.At(tile.right - 1, y)), 230) << y;
            }
            EXPECT_NEAR(Grey(cv.At(tile.left + 3, tile.top + 3)), inside, 12);
            // Nothing is drawn outside the tile.
            EXPECT_EQ(cv.At(5, 5), COLORREF(0x404040));
        }
        // A tile that changed size shows the last picture stretched, the next one scaled for it.
        Canvas big(c.crop.Width() * 2, c.crop.Height() * 2, 0x404040);
        const CRect bigTile(0, 0, c.crop.Width() * 2, c.crop.Height() * 2);
        TileOverlay none;
        none.osdMode = 2;
        ASSERT_TRUE(r.PaintTile(&big.dc, bigTile, 5, facts, none));
        EXPECT_NEAR(Grey(big.At(bigTile.Width() / 2, bigTile.Height() / 2)), 60, 12);
        Bytes pic = Marked(c.W, c.H, c.crop, !c.yuv, 200);
        ASSERT_TRUE(r.DrawTile(5, pic.data(), pic.size(), c.W, c.H, facts, true));
        ASSERT_TRUE(r.PaintTile(&big.dc, bigTile, 5, facts, none));
        EXPECT_NEAR(Grey(big.At(bigTile.Width() / 2, bigTile.Height() / 2)), 200, 12);
        EXPECT_GT(Grey(big.At(0, bigTile.Height() / 2)), 230);
        EXPECT_GT(Grey(big.At(bigTile.Width() - 1, bigTile.Height() - 1)), 230);
    }
}

TEST(TileRender, ChromaPlaneOrderFollowsTheFamily) {
    // Red is Y 81, U 90, V 240. I420 families hold U first, YV12 families (0, 2, 9) V first.
    for (int family : {MF_K7000, MF_P6000, MF_TW7000, MF_UNKNOWN, MF_P7000, MF_S5030}) {
        SCOPED_TRACE(family);
        const int W = 64, H = 48;
        Bytes pic(PictureBytes(W, H, false), 81);
        const std::size_t c = std::size_t(W / 2) * (H / 2);
        const bool vFirst = family == MF_UNKNOWN || family == MF_P7000 || family == MF_S5030;
        EXPECT_EQ(TileChromaVFirst(family), vFirst);
        std::memset(&pic[std::size_t(W) * H], vFirst ? 240 : 90, c);
        std::memset(&pic[std::size_t(W) * H + c], vFirst ? 90 : 240, c);
        CTileRenderer r(1);
        TileFacts facts;
        facts.family = family;
        ASSERT_TRUE(r.PrepareYuvSurface(0, W, H));
        ASSERT_TRUE(r.DrawTile(0, pic.data(), pic.size(), W, H, facts, true));
        Canvas cv(32, 32);
        TileOverlay none;
        none.osdMode = 2;
        ASSERT_TRUE(r.PaintTile(&cv.dc, CRect(0, 0, 32, 32), 0, facts, none));
        const COLORREF p = cv.At(16, 16);
        EXPECT_GT(GetRValue(p), 200);
        EXPECT_LT(GetGValue(p), 60);
        EXPECT_LT(GetBValue(p), 60);
    }
}

TEST(TileRender, FamilyThreeFieldsAreWovenOnceOrLineDoubled) {
    const int W = 64, H = 480;
    // Field one's lines hold their index, field two's 200 + index % 50, in each plane.
    auto fields = [&] {
        Bytes b(PictureBytes(W, H, false));
        auto plane = [&](BYTE* p, int bytes, int rows) {
            for (int i = 0; i < rows; ++i)
                std::memset(p + std::size_t(i) * bytes, i < rows / 2 ? i % 200 : 200 + (i - rows / 2) % 50,
                            bytes);
        };
        plane(b.data(), W, H);
        plane(b.data() + W * H, W / 2, H / 2);
        plane(b.data() + W * H * 5 / 4, W / 2, H / 2);
        return b;
    };
    for (int deinterlace : {1, 0}) {
        SCOPED_TRACE(deinterlace);
        CTileRenderer r(16);
        TileFacts facts;
        facts.family = MF_P6000;
        facts.deinterlace = deinterlace;
        Bytes pic = fields();
        ASSERT_TRUE(r.PrepareYuvSurface(2, W, H));
        // Reworked once per picture even for a hidden tile, then not drawn.
        EXPECT_FALSE(r.DrawTile(2, pic.data(), pic.size(), W, H, facts, false));
        auto expectWoven = [&](const BYTE* p, int bytes, int rows) {
            for (int i = 0; i < rows / 2; ++i) {
                ASSERT_EQ(p[std::size_t(2 * i) * bytes], i % 200) << i;
                ASSERT_EQ(p[std::size_t(2 * i + 1) * bytes + bytes - 1], deinterlace ? 200 + i % 50 : i % 200)
                    << i;
            }
        };
        expectWoven(pic.data(), W, H);
        expectWoven(pic.data() + W * H, W / 2, H / 2);
        expectWoven(pic.data() + W * H * 5 / 4, W / 2, H / 2);
        // A repaint draws from the surface and leaves the buffer as it is.
        const Bytes after = pic;
        Canvas cv(40, 40);
        TileOverlay none;
        r.PaintTile(&cv.dc, CRect(0, 0, 40, 40), 2, facts, none);
        EXPECT_EQ(pic, after);
        // A shown tile painted before has its next picture scaled at hand-over: woven once too.
        Bytes next = fields();
        ASSERT_TRUE(r.DrawTile(2, next.data(), next.size(), W, H, facts, true));
        expectWoven(next.data(), W, H);
        expectWoven(next.data() + W * H, W / 2, H / 2);
        expectWoven(next.data() + W * H * 5 / 4, W / 2, H / 2);
        // Whole pictures are left alone.
        facts.wholePictures = true;
        Bytes whole = fields();
        const Bytes before = whole;
        ASSERT_TRUE(r.DrawTile(2, whole.data(), whole.size(), W, H, facts, true));
        EXPECT_EQ(whole, before);
    }

    // RGB: top-down lines A..H as two fields, stored bottom-up woven: A E B F C G D H from the top.
    TileFacts facts;
    facts.family = MF_P6000;
    Bytes rgb(1 * 480 * 3);
    for (int y = 0; y < 480; ++y) std::memset(&rgb[std::size_t(y) * 3], y % 240 + (y < 240 ? 0 : 1), 3);
    Bytes scratch(rgb.size());
    ASSERT_TRUE(StoreRgbPicture(rgb.data(), rgb.size(), 1, 480, scratch.data(), scratch.size(), facts));
    for (int y = 0; y < 480; ++y) {
        const int stored = 479 - y;  // bottom-up row of top-down line y
        const int from = y % 2 == 0 ? y / 2 : 240 + y / 2;
        ASSERT_EQ(rgb[std::size_t(stored) * 3], from % 240 + (from < 240 ? 0 : 1)) << y;
    }
    // A picture past its buffer is refused and the buffer left alone.
    const Bytes kept = rgb;
    EXPECT_FALSE(StoreRgbPicture(rgb.data(), rgb.size() - 1, 1, 480, scratch.data(), scratch.size(), facts));
    EXPECT_EQ(rgb, kept);
}

TEST(TileRender, DeinterlaceRowsAndBounds) {
    auto rows = [](int bytes, int count) {
        Bytes b(std::size_t(bytes) * count);
        for (int r = 0; r < count; ++r) std::memset(&b[std::size_t(r) * bytes], (r * 7) & 0xFF, bytes);
        return b;
    };
    auto line = [](const Bytes& b, std::size_t offset, int bytes, int r) {
        return b[offset + std::size_t(r) * bytes + bytes - 1];
    };
    // 480-line RGB: method 1 averages rows 1 .. 477, row 479 stays; method 0 copies every even row down.
    const int W = 8;
    Bytes a = rows(W * 3, 480);
    ASSERT_TRUE(Deinterlace(a.data(), a.size(), W, 480, true, 1));
    for (int r = 1; r < 479; r += 2)
        ASSERT_EQ(line(a, 0, W * 3, r), (((r - 1) * 7 & 0xFF) + ((r + 1) * 7 & 0xFF)) >> 1);
    EXPECT_EQ(line(a, 0, W * 3, 479), (479 * 7) & 0xFF);
    a = rows(W * 3, 480);
    ASSERT_TRUE(Deinterlace(a.data(), a.size(), W, 480, true, 0));
    for (int r = 1; r < 480; r += 2) ASSERT_EQ(line(a, 0, W * 3, r), ((r - 1) * 7) & 0xFF);

    // 576-line YUV, stride 736, method 0: luma rows and each chroma plane's odd rows 1 .. 287 copied.
    const int S = 736, H = 576;
    Bytes y(PictureBytes(S, H, false));
    const Bytes luma = rows(S, H), chroma = rows(S / 2, H / 2);
    std::memcpy(y.data(), luma.data(), luma.size());
    std::memcpy(y.data() + luma.size(), chroma.data(), chroma.size());
    std::memcpy(y.data() + luma.size() + chroma.size(), chroma.data(), chroma.size());
    ASSERT_TRUE(Deinterlace(y.data(), y.size(), S, H, false, 0));
    for (int r = 1; r < H; r += 2) ASSERT_EQ(line(y, 0, S, r), ((r - 1) * 7) & 0xFF);
    for (std::size_t plane : {luma.size(), luma.size() + chroma.size()})
        for (int r = 1; r < H / 2; r += 2) ASSERT_EQ(line(y, plane, S / 2, r), ((r - 1) * 7) & 0xFF);

    // Past the buffer, zero or odd sizes: refused, nothing written.
    const Bytes kept = y;
    EXPECT_FALSE(Deinterlace(y.data(), y.size() - 1, S, H, false, 0));
    EXPECT_FALSE(Deinterlace(y.data(), y.size(), 0, H, false, 0));
    EXPECT_FALSE(Deinterlace(y.data(), y.size(), S - 1, H, false, 0));
    EXPECT_FALSE(WeaveFields(y.data(), y.size() - 1, S, H, true));
    EXPECT_EQ(y, kept);
}

TEST(TileRender, PicturesThatCannotBeDrawnShowTheEmptyTile) {
    ztest::TempDir dir;
    CTileRenderer r(16);
    r.LoadPictures(dir.path());  // none there: the stand-ins are black
    TileFacts facts;
    facts.family = MF_K7000;
    Bytes pic(TileBufferCapacity(MF_K7000), 200);
    ASSERT_TRUE(r.PrepareYuvSurface(1, 736, 480));
    ASSERT_TRUE(r.DrawTile(1, pic.data(), pic.size(), 736, 480, facts, true));
    EXPECT_TRUE(r.HasPicture(1));
    struct Bad {
        int W, H;
        std::size_t capacity;
    } bad[] = {{0, 480, pic.size()},    {735, 480, pic.size()},   {736, 0, pic.size()},
               {9000, 480, pic.size()}, {1952, 1088, pic.size()},  // fits a family-7 buffer, not this one
               {736, 480, 736 * 480}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(testing::Message() << b.W << "x" << b.H << " in " << b.capacity);
        const auto refused = r.GetStats().refused;
        r.DrawTile(1, pic.data(), b.capacity, b.W, b.H, facts, true);
        EXPECT_EQ(r.GetStats().refused, refused + 1);
        EXPECT_FALSE(r.HasPicture(1));
        Canvas cv(50, 50, 0xFFFFFF);
        TileOverlay none;
        EXPECT_FALSE(r.PaintTile(&cv.dc, CRect(0, 0, 50, 50), 1, facts, none));
        EXPECT_EQ(cv.At(25, 25), COLORREF(0));
        ASSERT_TRUE(r.DrawTile(1, pic.data(), pic.size(), 736, 480, facts, true));
    }
    // Surfaces and pictures: the copy needs the surface's own size.
    CVideoSurface s;
    ASSERT_TRUE(s.Create(VideoFormat::YV12, 752, 480));
    YuvPicture p{720, 480, pic.data(), pic.data() + 720 * 480, pic.data() + 720 * 480 * 5 / 4, 720, 360};
    EXPECT_EQ(CopyPictureToSurface(&s, &p, 720, 480), 1);
    EXPECT_EQ(CopyPictureToSurface(nullptr, &p, 720, 480), 0);
}

TEST(TileRender, SurfacesThatFailLeaveTheRgbPath) {
    CTileRenderer::SetSurfacesFail(true);
    CTileRenderer r(4);
    EXPECT_FALSE(r.SetDrawYuv(true));
    EXPECT_FALSE(r.DrawYuv());
    EXPECT_FALSE(r.PrepareYuvSurface(0, 64, 48));
    Bytes pic(PictureBytes(64, 48, true), 255);
    TileFacts facts;
    facts.family = MF_S5030;
    EXPECT_TRUE(r.DrawTile(0, pic.data(), pic.size(), 64, 48, facts, true));
    Canvas cv(64, 48);
    TileOverlay none;
    none.osdMode = 2;
    EXPECT_TRUE(r.PaintTile(&cv.dc, CRect(0, 0, 64, 48), 0, facts, none));
    EXPECT_EQ(cv.At(30, 20), COLORREF(0xFFFFFF));
    CTileRenderer::SetSurfacesFail(false);
    EXPECT_TRUE(r.SetDrawYuv(true));
}

// A 24-bit BMP: a 12-pixel blue frame (8 at the bottom) around red.
std::string Bmp(int w, int h) {
    const int stride = (w * 3 + 3) & ~3;
    std::string f(54 + std::size_t(stride) * h, '\0');
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) f[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    f[0] = 'B', f[1] = 'M';
    put(2, std::uint32_t(f.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(w), 4);
    put(22, std::uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < h; ++y)  // rows bottom-up, pixels blue-green-red
        for (int x = 0; x < w; ++x) {
            const int top = h - 1 - y;
            const bool frame = x < 12 || x >= w - 12 || top < 12 || top >= h - 8;
            const std::size_t at = 54 + std::size_t(y) * stride + std::size_t(x) * 3;
            f[at] = char(frame ? 255 : 0), f[at + 1] = 0, f[at + 2] = char(frame ? 0 : 255);
        }
    return f;
}

// Small tiles are scaled from one field: a picture whose even lines are light and odd lines dark
// shows light all over in a tile of a third of its lines or fewer, dark lines too in larger ones;
// grey stays grey.
// The buffer is exactly the picture, so a read past it shows under the address sanitizer.
TEST(TileRender, SmallTilesAreScaledFromOneField) {
    constexpr int W = 736, H = 480;
    Bytes pic(PictureBytes(W, H, false), 128);
    for (int y = 0; y < H; ++y) std::memset(&pic[std::size_t(y) * W], y % 2 ? 40 : 200, W);
    TileFacts facts;
    facts.family = MF_M7000;
    struct Case {
        int w, h;
        bool field;
    } cases[] = {{240, 135, true}, {176, 120, true}, {480, 270, false}, {320, 180, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CTileRenderer r(1);
        ASSERT_TRUE(r.PrepareYuvSurface(0, W, H));
        Canvas cv(c.w, c.h);
        const CRect tile(0, 0, c.w, c.h);
        TileOverlay none;
        none.osdMode = 2;
        // The first picture is scaled when painted, the next at hand-over: both alike.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(r.DrawTile(0, pic.data(), pic.size(), W, H, facts, true));
            ASSERT_TRUE(r.PaintTile(&cv.dc, tile, 0, facts, none));
            int darkest = 255;
            for (int y = 2; y < c.h - 2; ++y) {
                const COLORREF p = cv.At(c.w / 2, y);
                darkest = std::min(darkest, Grey(p));
                ASSERT_NEAR(GetRValue(p), GetBValue(p), 4) << y;
                ASSERT_NEAR(GetGValue(p), GetBValue(p), 4) << y;
            }
            if (c.field)
                EXPECT_GT(darkest, 190) << pass;
            else
                EXPECT_LT(darkest, 160) << pass;
        }
    }
}

TEST(TileRender, StandInPicturesFromTheProgramFolder) {
    ztest::TempDir dir;
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir.path() / name, std::ios::binary) << bytes;
    };
    write(kEmptyTileFile, Bmp(64, 48));
    write(kVideoLossFile, Bmp(64, 48).substr(0, 300));  // truncated
    std::string huge = Bmp(4, 4);
    huge[18] = huge[19] = huge[22] = huge[23] = char(0x7F);  // claims 32639 x 32639
    write(kCovertFile, huge);
    CTileRenderer r(1);
    EXPECT_FALSE(r.LoadPictures(dir.path()));
    const CRect tile(0, 0, 80, 60);
    for (bool yuv : {true, false}) {
        SCOPED_TRACE(yuv);
        r.SetDrawYuv(yuv);
        Canvas cv(80, 60, 0x00FF00);
        r.PaintEmptyTile(&cv.dc, tile);
        // The video path leaves the frame out; the RGB path stretches all of it.
        auto near = [](COLORREF a, COLORREF b) {
            return std::abs(GetRValue(a) - GetRValue(b)) < 8 && std::abs(GetGValue(a) - GetGValue(b)) < 8 &&
                   std::abs(GetBValue(a) - GetBValue(b)) < 8;
        };
        EXPECT_TRUE(near(cv.At(40, 30), 0x0000FF));
        EXPECT_TRUE(near(cv.At(1, 1), yuv ? 0x0000FF : 0xFF0000));
        // Pictures that could not be read are black; the video-loss text shows for a present camera.
        Canvas loss(80, 60, 0x00FF00);
        r.PaintVideoLossTile(&loss.dc, tile, 3, 2, true);
        EXPECT_EQ(loss.Count(0x000000, 0), 80 * 60);
        r.PaintVideoLossTile(&loss.dc, tile, 3, 0, true);
        EXPECT_GT(loss.Count(0x00FF00, 120), 10);  // small tile, small antialiased text
        Canvas covert(80, 60, 0x00FF00);
        r.PaintCovertTile(&covert.dc, tile, true);
        EXPECT_EQ(covert.Count(0x000000, 0), 80 * 60);
    }
    // A covert slot paints the covert picture until its next picture.
    r.SetCovert(0, true);
    Canvas cv(80, 60, 0x00FF00);
    TileFacts facts;
    r.PaintTile(&cv.dc, tile, 0, facts, TileOverlay());
    EXPECT_EQ(cv.At(40, 30), COLORREF(0));
}

struct OsdCase : testing::Test {
    CTileOsd osd;
    TileTextState texts;
    static constexpr int W = 352, H = 240;
    OsdCase() {
        std::strcpy(texts.nameText, "CAM 704x480");
        std::strcpy(texts.rateText, "LIVE  25");
        texts.nameColour = 0x00FF00;
        texts.rateColour = 0xFFFF00;
    }
    CRect Drawn(const TileOverlay& o, int width = W) {
        Canvas plain(width, H), with(width, H);
        TileOverlay none;
        none.osdMode = o.osdMode;
        osd.DrawOverlays(&plain.dc, CRect(0, 0, width, H), texts, none);
        osd.DrawOverlays(&with.dc, CRect(0, 0, width, H), texts, o);
        return Diff(plain, with);
    }
};

TEST_F(OsdCase, TextsByOsdMode) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Canvas cv(W, H);
        TileOverlay o;
        o.osdMode = mode;
        osd.DrawOverlays(&cv.dc, CRect(0, 0, W, H), texts, o);
        Canvas top(W, 24), bottom(W, 24);
        top.dc.BitBlt(0, 0, W, 24, &cv.dc, 0, 0, SRCCOPY);
        bottom.dc.BitBlt(0, 0, W, 24, &cv.dc, 0, H - 24, SRCCOPY);
        EXPECT_EQ(top.Count(0x00FF00) > 5, mode <= 1);
        EXPECT_EQ(bottom.Count(0xFFFF00) > 5, mode == 0);
        EXPECT_EQ(cv.Count(0x00FF00) + cv.Count(0xFFFF00) > 5, mode <= 1);
    }
}

TEST_F(OsdCase, IconsSitWhereTheyBelongAndOnlyWhereTheyFit) {
    texts.nameText[0] = texts.rateText[0] = '\0';
    texts.audioIcon = 0;  // x 157, bottom
    texts.watermarkIconX = 200;
    struct Case {
        const char* what;
        TileOverlay o;
        int width;
        CRect area;  // empty: nothing drawn
    };
    auto with = [](auto f) {
        TileOverlay o;
        f(o);
        return o;
    };
    const Case cases[] = {
        {"sound", with([](TileOverlay& o) { o.sound = true; }), W, {157, H - 19, 173, H - 3}},
        {"sound, narrow tile", with([](TileOverlay& o) { o.sound = true; }), 173, {}},
        {"sound, mode 1", with([](TileOverlay& o) { o.sound = true, o.osdMode = 1; }), W, {}},
        {"pause",
         with([](TileOverlay& o) { o.playState = true, o.playValue = 0; }),
         W,
         {140, H - 18, 156, H - 2}},
        {"three forward",
         with([](TileOverlay& o) { o.playState = true, o.playValue = 3; }),
         W,
         {145, H - 18, 175, H - 2}},
        {"two backward",
         with([](TileOverlay& o) { o.playState = true, o.playValue = -2; }),
         W,
         {144, H - 18, 167, H - 2}},
        {"step forward",
         with([](TileOverlay& o) { o.playState = true, o.playValue = 10; }),
         W,
         {144, H - 18, 155, H - 2}},
        {"value 7", with([](TileOverlay& o) { o.playState = true, o.playValue = 7; }), W, {}},
        {"watermark",
         with([](TileOverlay& o) { o.watermark = true, o.watermarkState = 1; }),
         W,
         {200, H - 18, 216, H - 2}},
        {"watermark unchecked",
         with([](TileOverlay& o) { o.watermark = true, o.watermarkState = -1; }),
         W,
         {}},
        {"ptz", with([](TileOverlay& o) { o.ptzState = 2; }), W, {140, H - 19, 156, H - 3}},
        {"ptz single",
         with([](TileOverlay& o) { o.ptzState = 1, o.ptzX = kSinglePtzIconX; }),
         W,
         {130, H - 19, 146, H - 3}},
        {"ptz state 3", with([](TileOverlay& o) { o.ptzState = 3; }), W, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CRect got = Drawn(c.o, c.width);
        if (c.area.IsRectEmpty())
            EXPECT_TRUE(got.IsRectEmpty());
        else
            EXPECT_TRUE(Inside(got, c.area))
                << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
    // The arrows of a fast play reach their last one.
    TileOverlay fast;
    fast.playState = true, fast.playValue = 3;
    EXPECT_GE(Drawn(fast).right, 160);
}

TEST_F(OsdCase, TamperedMarkInEveryOsdMode) {
    for (int mode : {0, 2}) {
        Canvas cv(704, 480, 0x404040);
        TileOverlay o;
        o.osdMode = mode, o.tamperedMark = true, o.watermarkState = 2;
        osd.DrawOverlays(&cv.dc, CRect(0, 0, 704, 480), texts, o);
        EXPECT_GT(cv.Count(0x0000FF, 30), 500) << mode;
        // Centred: the middle row of the tile crosses the letters.
        int red = 0;
        for (int x = 0; x < 704; ++x) red += cv.At(x, 240) == COLORREF(0x0000FF);
        EXPECT_GT(red, 20);
    }
    Canvas cv(704, 480, 0x404040);
    TileOverlay o;
    o.tamperedMark = true, o.watermarkState = 1;
    osd.DrawOverlays(&cv.dc, CRect(0, 0, 704, 480), texts, o);
    EXPECT_EQ(cv.Count(0x0000FF, 30), 0);
}

// Where pixels of one hue were drawn: green (the name), cyan (the rate) or either.
CRect Ink(const Canvas& cv, bool wantBlue) {
    CRect box;
    bool any = false;
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            const COLORREF p = cv.At(x, y);
            if (GetGValue(p) < 128 || GetRValue(p) > 100 || (GetBValue(p) >= 128) != wantBlue) continue;
            if (!any) box = CRect(x, y, x + 1, y + 1), any = true;
            box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x + 1);
            box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
}

TEST_F(OsdCase, TextsScaleWithSmallTilesAndKeepTheFontOnLargeOnes) {
    struct Case {
        int w, h, pixels;
    };
    // 13 points give 17 pixels; small tiles get a tenth of the height or a sixteenth of the width.
    const Case cases[] = {{1920, 1080, 17}, {352, 240, 17}, {240, 170, 15}, {240, 135, 13},
                          {176, 120, 11},   {120, 90, 8},   {100, 87, 8},   {60, 40, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(osd.TileFontHeight(c.w, c.h), -c.pixels);
        Canvas cv(c.w, c.h, 0x000000);
        TileOverlay o;
        osd.DrawOverlays(&cv.dc, CRect(0, 0, c.w, c.h), texts, o);
        const CRect name = Ink(cv, false), rate = Ink(cv, true);
        ASSERT_FALSE(name.IsRectEmpty());
        ASSERT_FALSE(rate.IsRectEmpty());
        // "LIVE  25" has capitals and digits only: its ink is the font's cap height.
        EXPECT_GE(rate.Height(), c.pixels * 6 / 10);
        EXPECT_LE(rate.Height(), c.pixels * 85 / 100 + 1);
        // Name at the top, rate 5 pixels above the bottom, apart from each other.
        EXPECT_GE(name.top, 3);
        EXPECT_LE(name.top, 3 + c.pixels / 3);
        EXPECT_LE(rate.bottom, c.h - 4);
        EXPECT_GE(rate.bottom, c.h - 5 - c.pixels / 3);
        EXPECT_LT(name.bottom, rate.top);
        EXPECT_GE(rate.left, 7);
        if (c.w >= 100) {
            EXPECT_LT(rate.Width(), c.w / 3);
        }
    }
    // The video-loss text scales alike.
    for (const Case& c : {cases[1], cases[6]}) {
        Canvas cv(c.w, c.h, 0x000000);
        osd.DrawVideoLossText(&cv.dc, 0, 0, 0, 0, c.w, c.h);
        const CRect ink = Ink(cv, false);
        EXPECT_GE(ink.Height(), c.pixels * 6 / 10) << c.w;
        EXPECT_LE(ink.Height(), c.pixels + 1) << c.w;  // "Loss" has no descender, "CH1" none either
    }
    // A font asked smaller than the floor stays as asked.
    osd.SetOsdFont(5, 400, "Tahoma");
    EXPECT_EQ(osd.TileFontHeight(1920, 1080), -7);
    EXPECT_EQ(osd.TileFontHeight(60, 40), -7);
}

TEST_F(OsdCase, TitlesFitWithoutSplittingCharacters) {
    char text[kOsdTextSize];
    std::strcpy(text, "Door");
    osd.FitTitle(text, 704, 2, true);
    EXPECT_STREQ(text, "CH3 Door");
    // A 352-pixel tile leaves 263 pixels: the longest head that fits, then "...".
    std::string longTitle(120, 'W');
    std::snprintf(text, sizeof text, "%s", longTitle.c_str());
    osd.FitTitle(text, 352, 0, false);
    std::string fitted(text);
    ASSERT_GT(fitted.size(), 3u);
    ASSERT_EQ(fitted.substr(fitted.size() - 3), "...");
    const std::string head = fitted.substr(0, fitted.size() - 3);
    EXPECT_LE(osd.TextWidth(head.c_str()), 263);
    EXPECT_GT(osd.TextWidth((head + "W").c_str()), 263);
    // Two-byte characters are dropped whole; the buffer's length limit too.
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";  // e acute
    for (int width : {352, 10000}) {
        std::memcpy(text, accents.data(), kOsdTextSize - 1);
        text[kOsdTextSize - 1] = '\0';  // the caller's buffer may already end mid-character
        osd.FitTitle(text, width, 0, false);
        const std::size_t n = std::strlen(text);
        ASSERT_LT(n, std::size_t(kOsdTextSize));
        ASSERT_EQ(std::string(text + n - 3), "...");
        EXPECT_EQ((n - 3) % 2, 0u) << width;
        for (std::size_t i = 0; i + 3 < n; i += 2) ASSERT_EQ(std::string(text + i, 2), "\xC3\xA9");
    }
    // A tile narrower than 89 pixels keeps nothing but "...".
    std::strcpy(text, "Door");
    osd.FitTitle(text, 80, 0, false);
    EXPECT_STREQ(text, "...");
}

TEST(TileRender, TextLengthsClampAndFramesPerSecond) {
    CTileRenderer r(2);
    std::string name(300, 'n');
    r.SetOsdText(0, name.c_str(), "LIVE", 1000, -5, 1, 2);
    TileTextState t = r.Texts(0);
    EXPECT_EQ(std::strlen(t.nameText), 259u);
    EXPECT_STREQ(t.rateText, "");
    r.SetOsdText(0, "ab", "LIVE  07", 40, 4, 1, 2);
    t = r.Texts(0);
    EXPECT_STREQ(t.nameText, "ab");
    EXPECT_STREQ(t.rateText, "LIVE");
    EXPECT_EQ(r.Fps(1), 0);
    for (int i = 0; i < 25; ++i) r.CountFrame(1);
    EXPECT_EQ(r.Fps(1), 0);
    r.TickSecond();
    r.CountFrame(1);
    EXPECT_EQ(r.Fps(1), 25);
    r.TickSecond();
    EXPECT_EQ(r.Fps(1), 1);
    r.SetTileTitle(1, 704, 4, true, "Gate");
    EXPECT_STREQ(r.Texts(1).title, "CH5 Gate");
}

TEST(TileRender, PaintingCountsPicturesAndSupersededOnes) {
    CTileRenderer r(2);
    std::vector<std::pair<int, std::uint64_t>> painted;
    r.SetPaintObserver([&](int slot, std::uint64_t n) { painted.push_back({slot, n}); });
    TileFacts facts;
    facts.family = MF_S5030;
    Bytes pic(PictureBytes(32, 32, false), 100);
    ASSERT_TRUE(r.PrepareYuvSurface(1, 32, 32));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.DrawTile(1, pic.data(), pic.size(), 32, 32, facts, true));
    Canvas cv(32, 32);
    r.PaintTile(&cv.dc, CRect(0, 0, 32, 32), 1, facts, TileOverlay());
    r.PaintTile(&cv.dc, CRect(0, 0, 32, 32), 1, facts, TileOverlay());  // nothing new
    ASSERT_TRUE(r.DrawTile(1, pic.data(), pic.size(), 32, 32, facts, true));
    r.PaintTile(&cv.dc, CRect(0, 0, 32, 32), 1, facts, TileOverlay());
    EXPECT_EQ(painted, (std::vector<std::pair<int, std::uint64_t>>{{1, 3}, {1, 4}}));
    const auto st = r.GetStats();
    EXPECT_EQ(st.pictures, 4u);
    EXPECT_EQ(st.superseded, 2u);
    EXPECT_EQ(st.painted, 2u);
}

TEST(TileRender, DecodeThreadHandsOverWhileTheGuiThreadPaints) {
    CTileRenderer r(4);
    TileFacts facts;
    facts.family = MF_K7000;
    const int W = 96, H = 64;
    Bytes pic(PictureBytes(W, H, false), 90);
    ASSERT_TRUE(r.PrepareYuvSurface(2, W, H));
    std::atomic<bool> done{false};
    std::thread decoder([&] {
        for (int i = 0; i < 300; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "CH3 %dx%d #%d", W, H, i);
            r.SetTileTitle(2, 240, 2, true, "Yard");
            r.SetOsdText(2, name, "LIVE  25", int(std::strlen(name)), 8, 0x00FF00, 0xFFFF00);
            r.CountFrame(2);
            r.Lock(2);
            r.DrawTile(2, pic.data(), pic.size(), W, H, facts, true);
            r.Unlock(2);
        }
        done = true;
    });
    Canvas cv(240, 135);
    int paints = 0;
    while (!done || paints < 10) {
        r.PaintTile(&cv.dc, CRect(0, 0, 240, 135), 2, facts, TileOverlay());
        if (++paints % 50 == 0) r.TickSecond();
    }
    decoder.join();
    r.PaintTile(&cv.dc, CRect(0, 0, 240, 135), 2, facts, TileOverlay());  // the last one
    const auto st = r.GetStats();
    EXPECT_EQ(st.pictures, 300u);
    EXPECT_EQ(st.painted + st.superseded, 300u);
}

}  // namespace
