/*
 * Checks the main window's background skin, the monitor table, the choice of draw path and the
 * hand-over of a decoded picture to a holder. The skin tests compute the piece rectangles, then
 * load the pieces for one window size, paint them into an off-screen bitmap and read pixels back.
 * The monitor tests feed the enumeration callback by hand before letting the platform fill the
 * same table. The hand-over tests pass raw picture buffers in and compare what a recording holder
 * received with a separately computed reference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "app/MainSkin.h"
#include "media/YV12ToRGB24.h"
#include "platform/sys/DynLib.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"

namespace {

// Draws the skin of W x H into a bitmap filled with `fill` first.
CBitmap* DrawSkin(CMainSkin& skin, CBitmap& target, int W, int H, bool bStrip, COLORREF fill = 0x123456) {
    target.CreateBitmap(W, H, 1, 32, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&target);
    // A pixel that still has this colour after the erase was covered by no piece; the tests look
    // for it to find gaps.
    dc.FillSolidRect(0, 0, W, H, fill);
    EXPECT_TRUE(skin.OnEraseBkgnd(&dc, bStrip));
    // The bitmap is taken out of the device context before that context ends, because the caller
    // goes on reading pixels from it.
    dc.SelectObject(static_cast<CBitmap*>(nullptr));
    return &target;
}

void WriteLogo(const std::filesystem::path& dir, COLORREF colour) {
    CBitmap logo;
    // This is the exact size of the logo rectangle: 197 - 15 = 182 wide and 105 - 46 = 59 high, so
    // the colour reaches every pixel of it without scaling.
    logo.CreateBitmap(182, 59, 1, 32, nullptr);
    logo.Image()->fill(ToQColor(colour));
    ASSERT_TRUE(logo.Image()->save(QString::fromStdString((dir / kLogoFileName).string()), "BMP"));
}

}  // namespace

TEST(MainSkin, PieceRectanglesFollowTheWindowSize) {
    const int W = 1920, H = 1050;
    const auto p = ComputeSkinPieces(W, H);
    struct Row {
        int i;
        UINT bmp;
        CRect rc;
        bool stretch;
    };
    // Right and bottom pieces are anchored to W and H, the others to fixed offsets. At 1920 x 1050
    // piece 2 spans 801 to 1697 and the logo's top is 945. Row 14 has bitmap 0 because the logo
    // comes from a file, not from a resource.
    const Row rows[] = {
        {0, IDB_MAIN_SKIN_0, {0, 0, 203, 126}, false},
        {2, IDB_MAIN_SKIN_2, {801, 0, W - 223, 126}, true},
        {5, IDB_MAIN_SKIN_5, {0, 713, 203, H - 55}, true},
        {7, IDB_MAIN_SKIN_7, {W - 223, 713, W, H}, true},
        {10, IDB_MAIN_SKIN_10, {801, H - 55, W - 223, H}, true},
        {12, IDB_MAIN_SKIN_12, {W - 149, 12, W - 92, 31}, false},
        {13, IDB_MAIN_SKIN_13, {203, 119, W - 19, H - 47}, true},
        {14, 0, {15, H - 105, 197, H - 46}, false},
        {15, IDB_MAIN_SKIN_15, {W - 13, H - 13, W, H}, false},
        {16, IDB_MAIN_PANEL_STRIP, {195, H - 29, 636, H - 9}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.i);
        EXPECT_EQ(p[r.i].nBitmap, r.bmp);
        EXPECT_TRUE(p[r.i].rc == r.rc);
        EXPECT_EQ(p[r.i].bStretch, r.stretch);
    }
}

TEST(MainSkin, PaintsPiecesLogoAndTheStripOnlyInMulti) {
    ztest::TempDir dir;
    WriteLogo(dir.path(), 0x0000FF);
    const int W = 1280, H = 1000;
    CMainSkin skin;
    skin.LoadMainSkin(W, H, dir.path());
    CBitmap piece0;
    ASSERT_TRUE(piece0.LoadBitmap(IDB_MAIN_SKIN_0));
    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(IDB_MAIN_PANEL_STRIP));
    CBitmap corner;
    ASSERT_TRUE(corner.LoadBitmap(IDB_MAIN_SKIN_15));

    CBitmap single, multi;
    // Both paintings start from the same fill and the same loaded skin, so a difference between
    // them can only come from the strip flag.
    DrawSkin(skin, single, W, H, false);
    DrawSkin(skin, multi, W, H, true);
    // copy: the bitmap's top-left part at the rectangle
    EXPECT_EQ(single.GetPixel(10, 10), piece0.GetPixel(10, 10));
    // Right and bottom edges are exclusive: piece 0 ends at 203 x 126, so this is its last pixel
    // and shows that it is copied unscaled.
    EXPECT_EQ(single.GetPixel(202, 125), piece0.GetPixel(202, 125));
    EXPECT_EQ(single.GetPixel(W - 13 + 6, H - 13 + 6), corner.GetPixel(6, 6));
    // the logo file over the lower left panel
    EXPECT_EQ(single.GetPixel(20, H - 100), 0x0000FFu);
    // The logo covers x 15 to 196 and y H - 105 to H - 47. This is its last pixel; the next check
    // reads two columns further right, beyond the edge.
    EXPECT_EQ(single.GetPixel(196, H - 47), 0x0000FFu);
    EXPECT_NE(single.GetPixel(198, H - 47), 0x0000FFu);
    // the panel strip only in Multi mode
    const int sx = 195 + 100, sy = H - 29 + 10;
    EXPECT_EQ(multi.GetPixel(sx, sy), strip.GetPixel(100, 10));
    int differ = 0, outside = 0;
    // The scanned band, y 960 to 999 and x 150 to 699, surrounds the strip at y 971 to 990 and x
    // 195 to 635, so painting that spills over any side is counted as outside.
    for (int y = H - 40; y < H; ++y)
        for (int x = 150; x < 700; ++x) {
            const bool in = x >= 195 && x < 636 && y >= H - 29 && y < H - 9;
            const bool same = single.GetPixel(x, y) == multi.GetPixel(x, y);
            if (in && !same) ++differ;
            if (!in && !same) ++outside;
        }
    EXPECT_GT(differ, 0);
    EXPECT_EQ(outside, 0);
    // every pixel is painted by the skin
    for (CPoint pt :
         {CPoint(0, 0), CPoint(W - 1, 0), CPoint(0, H - 1), CPoint(W - 1, H - 1), CPoint(W / 2, H / 2)})
        EXPECT_NE(single.GetPixel(pt.x, pt.y), 0x123456u) << pt.x << "," << pt.y;
}

// Reads the logo lying beside the test executable, so that file must be in place before this runs.
// Its size must equal the rectangle's.
TEST(MainSkin, TheBuiltLogoFillsItsRectangle) {
    CMainSkin skin;
    skin.LoadMainSkin(1280, 1000, ExecutableDir());
    BITMAP bm{};
    ASSERT_NE(skin.Piece(kLogoPiece).GetBitmap(&bm), 0);
    EXPECT_EQ(bm.bmWidth, skin.PieceRect(kLogoPiece).Width());
    EXPECT_EQ(bm.bmHeight, skin.PieceRect(kLogoPiece).Height());
}

TEST(MainSkin, MissingOrBrokenLogoAndExtremeSizesDrawWithoutIt) {
    ztest::TempDir dir;
    {
        CMainSkin skin;
        skin.LoadMainSkin(1280, 1000, dir.path());  // no Logo.bmp
        EXPECT_EQ(skin.Piece(kLogoPiece).GetSafeHandle(), nullptr);
        CBitmap out;
        DrawSkin(skin, out, 1280, 1000, false);
        // At height 1000 the logo rectangle covers y 895 to 953, so this point lies where the logo
        // would have been.
        EXPECT_NE(out.GetPixel(20, 900), 0x123456u);  // the panel under it still paints
    }
    // The file begins with the bitmap signature but has no complete header, so it exists and still
    // cannot be loaded.
    std::ofstream(dir.path() / kLogoFileName, std::ios::binary) << "BM\x10\x00garbage";
    // Sizes below the fixed offsets turn some rectangles inside out: at width 300 piece 2 would
    // run from 801 to 77. Loading and painting must still complete, with the erase reporting
    // success.
    for (CSize s : {CSize(1280, 1000), CSize(1, 1), CSize(300, 200), CSize(4000, 60)}) {
        CMainSkin skin;
        skin.LoadMainSkin(s.cx, s.cy, dir.path());
        EXPECT_EQ(skin.Piece(kLogoPiece).GetSafeHandle(), nullptr);
        CBitmap out;
        DrawSkin(skin, out, s.cx, s.cy, true);
    }
}

TEST(Monitors, TableKeepsFourAndZeroesTheRest) {
    MonitorTable t;
    // Handles the platform does not know: each entry stays zero but for its size.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(EnumMonitorProc(reinterpret_cast<HMONITOR>(intptr_t(1000 + i)), nullptr, nullptr,
                                    reinterpret_cast<LPARAM>(&t)));
    // The fourth entry is stored and fills the table, so the callback returns false to stop; the
    // call after it must leave the count at 4.
    EXPECT_FALSE(EnumMonitorProc(reinterpret_cast<HMONITOR>(intptr_t(1003)), nullptr, nullptr,
                                 reinterpret_cast<LPARAM>(&t)));  // the fourth ends the enumeration
    EXPECT_FALSE(EnumMonitorProc(reinterpret_cast<HMONITOR>(intptr_t(1004)), nullptr, nullptr,
                                 reinterpret_cast<LPARAM>(&t)));  // a fifth is not listed
    EXPECT_EQ(t.m_nCount, 4);
    for (const MONITORINFOEX& m : t.m_Monitors) {
        EXPECT_EQ(m.cbSize, 72u);
        EXPECT_EQ(m.rcWork.right, 0);
    }

    // The test platform's one screen: entry 0 filled, 1-3 zero.
    FillMonitorTable(t);
    // Filling starts the table afresh: the four entries from above are gone, and unused ones have
    // even their size field back at zero.
    EXPECT_EQ(t.m_nCount, 1);
    EXPECT_EQ(t.m_nPrimaryMonitor, 0);
    EXPECT_EQ(t.m_Monitors[0].cbSize, 72u);
    EXPECT_GT(t.m_Monitors[0].rcWork.right, 0);
    for (int i = 1; i < kMaxMonitors; ++i) {
        EXPECT_EQ(t.m_Monitors[i].cbSize, 0u);
        EXPECT_EQ(t.m_Monitors[i].rcMonitor.right, 0);
    }
}

// An entry flagged as primary wins over one whose work area starts at the origin; the origin
// decides only when no flag is set. An all-zero table gives index 0.
TEST(Monitors, PrimaryIsTheDesktopsThenTheOriginTest) {
    auto entry = [](int l, int t, int r, int b, DWORD flags) {
        MONITORINFOEX m;
        m.rcWork = {l, t, r, b};
        m.dwFlags = flags;
        return m;
    };
    MONITORINFOEX m[kMaxMonitors];
    m[0] = entry(1920, 0, 3840, 1080, 0);
    m[1] = entry(0, 0, 1920, 1040, 0);
    EXPECT_EQ(FindPrimaryMonitor(m), 1);
    m[2] = entry(-1280, 0, 0, 1024, MONITORINFOF_PRIMARY);
    EXPECT_EQ(FindPrimaryMonitor(m), 2);
    MONITORINFOEX none[kMaxMonitors];
    none[0] = entry(0, 0, 0, 0, 0);
    EXPECT_EQ(FindPrimaryMonitor(none), 0);
}

// The first argument picks which of the two optional answers counts: the second argument when
// true, the third when false. An answer not given counts as available. In each case the unused
// argument would lead to the opposite result, so reading the wrong one fails.
TEST(DrawPath, DirectDrawAvailableByMode) {
    EXPECT_TRUE(IsDirectDrawAvailable(true, std::nullopt, false));
    EXPECT_FALSE(IsDirectDrawAvailable(true, false, true));
    EXPECT_TRUE(IsDirectDrawAvailable(true, true, false));
    EXPECT_TRUE(IsDirectDrawAvailable(false, false, std::nullopt));
    EXPECT_FALSE(IsDirectDrawAvailable(false, true, false));
}

namespace {

struct Holder : IPictureHolder {
    // Starts as a non-null dummy so that a null owner handed over can be told from no call at all.
    void* owner = reinterpret_cast<void*>(1);
    std::vector<BYTE> pic;
    const BYTE* ptr = nullptr;
    int flag = -1, w = 0, h = 0, calls = 0;
    bool received = false;
    void SetPicture(void* o, const BYTE* rgb, int f, int width, int height) override {
        ++calls;
        owner = o;
        ptr = rgb;
        // The pixels are copied during the call, so later comparisons do not depend on how long
        // the caller's buffer lives; the pointer is kept only to check identity.
        pic.assign(rgb, rgb + size_t(width) * height * 3);
        flag = f;
        w = width;
        h = height;
    }
    void SetPictureReceived() override { received = true; }
};

// A planar picture whose rows and planes tell apart.
std::vector<BYTE> Planar(int w, int h, BYTE c1, BYTE c2) {
    std::vector<BYTE> b(size_t(w) * h * 3 / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b[size_t(y) * w + x] = BYTE(16 + (y * 7 + x) % 220);
    // Each chroma plane is a quarter of the luma plane and has one constant value, so exchanged
    // planes change the colours of the whole picture.
    std::memset(&b[size_t(w) * h], c1, size_t(w / 2) * (h / 2));
    std::memset(&b[size_t(w) * h + size_t(w / 2) * (h / 2)], c2, size_t(w / 2) * (h / 2));
    return b;
}

// Reference: the top `rows` rows converted with the given chroma planes, then turned bottom-up.
std::vector<BYTE> BottomUp(const std::vector<BYTE>& b, int w, int h, int rows, bool swap) {
    // The plane offsets use the full height, not the cropped one: at 704 x 480 the chroma planes
    // start at 337920 and 422400 even when only 472 rows are converted.
    const BYTE* c1 = &b[size_t(w) * h];
    const BYTE* c2 = c1 + size_t(w / 2) * (h / 2);
    if (swap) std::swap(c1, c2);
    std::vector<BYTE> top(size_t(w) * 3 * rows);
    ConvertYV12ToRGB24(top.data(), w, b.data(), c1, c2, w, w / 2, w, rows);
    std::vector<BYTE> out(top.size());
    // Row 0 goes to the last place, so with 472 rows it becomes row 471.
    for (int r = 0; r < rows; ++r)
        std::memcpy(&out[size_t(w) * 3 * (rows - 1 - r)], &top[size_t(w) * 3 * r], size_t(w) * 3);
    return out;
}

}  // namespace

TEST(HandOverPicture, YuvIsCroppedPerFamilyAndTurnedBottomUp) {
    const std::vector<BYTE> yuv = Planar(704, 480, 60, 200);
    struct Case {
        int family;
        int rows;
        bool swap;
    };
    // Family 1 keeps all 480 rows, the others lose the bottom 8, and family 2 alone has its chroma
    // planes exchanged.
    const Case cases[] = {{1, 480, false}, {2, 472, true},  {3, 472, false}, {4, 472, false}, {5, 472, false},
                          {6, 472, false}, {7, 472, false}, {8, 472, false}, {10, 472, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        Holder h;
        int owner = 0;
        EXPECT_TRUE(HandOverPicture(h, &owner, c.family, true, yuv.data(), yuv.size(), 704, 480));
        EXPECT_EQ(h.owner, &owner);
        EXPECT_EQ(h.flag, 1);
        EXPECT_EQ(h.w, 704);
        EXPECT_EQ(h.h, c.rows);
        EXPECT_TRUE(h.pic == BottomUp(yuv, 704, 480, c.rows, c.swap));
        EXPECT_TRUE(h.received);
    }
    // The two chroma orders differ, so the swap above is seen.
    EXPECT_FALSE(BottomUp(yuv, 704, 480, 472, true) == BottomUp(yuv, 704, 480, 472, false));
}

TEST(HandOverPicture, RgbGoesAsStoredAndBadInputHandsNothing) {
    std::vector<BYTE> rgb(352 * 240 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = BYTE(i * 13);
    Holder one;
    EXPECT_TRUE(HandOverPicture(one, nullptr, 1, false, rgb.data(), rgb.size(), 352, 240));
    // The same pointer comes back: stored RGB is neither converted nor copied. For family 5 below,
    // the crop only lowers the height from 240 to 232 and the pointer stays at the start.
    EXPECT_EQ(one.ptr, rgb.data());
    EXPECT_EQ(one.flag, 0);
    EXPECT_EQ(one.h, 240);
    Holder five;
    EXPECT_TRUE(HandOverPictureForArea(five, 5, false, rgb.data(), rgb.size(), 352, 240));
    EXPECT_EQ(five.owner, nullptr);
    EXPECT_EQ(five.ptr, rgb.data());
    EXPECT_EQ(five.h, 232);

    struct Bad {
        int family;
        bool yuv;
        size_t size;
        int w, h;
    };
    const std::vector<BYTE> yuv = Planar(352, 240, 128, 128);
    // Each row breaks one rule. For example, 241 rows need 254496 bytes where 253440 exist, and
    // width 350 would fit the buffer but is no multiple of 8. Heights 8 and 7 leave 0 and -1 rows
    // after the crop.
    const Bad bads[] = {
        {9, true, yuv.size(), 352, 240},  // family 9 hands nothing
        {0, true, yuv.size(), 352, 240},  // nor an unknown one
        {11, false, rgb.size(), 352, 240},
        {3, true, yuv.size() - 1, 352, 240},  // buffer short of the picture
        {1, false, rgb.size(), 352, 241},
        {3, true, yuv.size(), 350, 240},  // not whole 8-pixel steps
        {3, true, yuv.size(), 352, 8},    // nothing left after the crop
        {4, false, rgb.size(), 352, 7},
        {1, true, yuv.size(), 0, 240},
        {1, true, yuv.size(), -352, 240},
    };
    for (const Bad& b : bads) {
        SCOPED_TRACE(std::to_string(b.family) + " " + std::to_string(b.w) + "x" + std::to_string(b.h));
        Holder h;
        EXPECT_FALSE(
            HandOverPicture(h, nullptr, b.family, b.yuv, b.yuv ? yuv.data() : rgb.data(), b.size, b.w, b.h));
        EXPECT_EQ(h.calls, 0);
        // The holder is told that the request is finished even when no picture was handed over.
        EXPECT_TRUE(h.received);
    }
    Holder none;
    EXPECT_FALSE(HandOverPicture(none, nullptr, 1, true, nullptr, 0, 352, 240));
    EXPECT_EQ(none.calls, 0);
}
