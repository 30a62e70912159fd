// The area grid without a window: the table byte of a cell per family and standard, bands and clicks
// over the cells, read-only grids, a table smaller than the camera, the picture's copy, tint and crop,
// the tint's tables sampled as the tinted copy, and family 10's packed area against bytes written by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

#include "platform/ui/Gdi.h"
#include "platform/ui/VideoSurface.h"

#include "records/ModelFamily.h"
#include "setup/schedule/MotionAreaPage.h"
#include "ui/RegionGridModel.h"

namespace {

TEST(RegionGridModel, IndexRuleByFamilyAndStandard) {
    struct Case {
        int family;
        bool pal;
        int camera, left, top, index;
    };
    const Case cases[] = {
        {MF_P7000, false, 1, 90, 72, 123},  // 99 + 11 * 2 + 2
        {MF_K7000, false, 0, 66, 96, 24},   // rows of 36
        {MF_K7000, true, 0, 66, 96, 35},    // rows of 32
        {MF_M7000, true, 2, 330, 256, 198 + 88 + 10},
        {MF_VX3020N, false, 0, 33, 32, 12},  // always rows of 32
        {MF_S7000, false, 0, 33, 32, 12},
        {MF_VX3020, false, 0, 33, 32, 12},
        {MF_P6000, true, 2, 72, 36, 198 + 11 + 2},
        {MF_N2150, false, 1, 46, 48, 192 + 32 + 2},
        {MF_TW7000, true, 15, 345, 264, 2880 + 176 + 15},
        {MF_S5030, false, 0, 0, 0, -1},
        {MF_UNKNOWN, false, 0, 0, 0, -1},
        {MF_P6000, false, 0, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "family " << c.family << " pal " << c.pal << " at " << c.left << "," << c.top);
        EXPECT_EQ(RegionCellIndex(c.family, c.pal, c.camera, c.left, c.top), c.index);
    }
    EXPECT_EQ(RegionCameraBlock(MF_P6000), 99);
    EXPECT_EQ(RegionCameraBlock(MF_TW7000), 192);
    EXPECT_EQ(RegionCameraBlock(MF_S5030), 0);
}

// Family 3's grid of 10 x 8 cells of 36 over a table of 16 cameras.
struct RegionModelGrid {
    CRegionGridModel model;
    std::vector<BYTE> table = std::vector<BYTE>(16 * 99 + 8, 0xEE);
    explicit RegionModelGrid(int camera = 0) {
        model.SetFamily(MF_P6000);
        model.SetTable(table.data(), 16 * 99);
        model.m_nCamera = camera;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 10; ++c) model.AddCell(c * 36, r * 36, (c + 1) * 36, (r + 1) * 36);
    }
    BYTE At(int camera, int row, int col) const { return table[99 * camera + 11 * row + col]; }
};

TEST(RegionGridModel, BandTogglesOverlappedCellsAndTwiceRestores) {
    RegionModelGrid g;
    g.model.SetCellOnByRect(CRect(36, 36, 72, 72));  // (1, 1) on before the band
    const std::vector<BYTE> before = g.table;
    // Drawn up and to the left; x 40-100 covers columns 1 and 2, y 40-80 rows 1 and 2.
    EXPECT_TRUE(g.model.Press(CPoint(100, 80), CPoint(40, 40)));
    EXPECT_EQ(g.At(0, 1, 1), 0);
    EXPECT_EQ(g.At(0, 1, 2), 1);
    EXPECT_EQ(g.At(0, 2, 1), 1);
    EXPECT_EQ(g.At(0, 2, 2), 1);
    int changed = 0;
    for (std::size_t i = 0; i < g.table.size(); ++i) changed += g.table[i] != before[i];
    EXPECT_EQ(changed, 4);  // (1, 1) from 1 to 0, the three others from 0xEE to 1
    EXPECT_TRUE(g.model.Press(CPoint(40, 40), CPoint(100, 80)));
    const std::pair<int, int> kBandCells[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    for (const auto& [r, c] : kBandCells)
        EXPECT_EQ(g.model.IsCellOn(CRect(c * 36, r * 36, (c + 1) * 36, (r + 1) * 36)), r == 1 && c == 1);
    EXPECT_EQ(g.At(0, 1, 1), 1);
    EXPECT_EQ(g.At(0, 1, 2), 0);
}

TEST(RegionGridModel, BandOnBordersTouchesOnlyCellsWithArea) {
    RegionModelGrid g;
    // The band's edges lie on the borders around cell (0, 1): its neighbours share only a line.
    EXPECT_TRUE(g.model.ToggleBand(CRect(36, 0, 72, 36)));
    int on = 0;
    for (const CGridItem& c : g.model.Cells()) on += c.m_bOn ? 1 : 0;
    EXPECT_EQ(on, 1);
    EXPECT_EQ(g.At(0, 0, 1), 1);
    EXPECT_EQ(g.At(0, 0, 0), 0xEE);
    EXPECT_EQ(g.At(0, 1, 1), 0xEE);
}

TEST(RegionGridModel, ClickOnABorderTogglesTheCellRightAndBelow) {
    RegionModelGrid g(2);
    EXPECT_TRUE(g.model.Press(CPoint(36, 36), CPoint(36, 36)));
    EXPECT_EQ(g.At(2, 1, 1), 1);
    EXPECT_EQ(g.At(2, 0, 0), 0xEE);
    EXPECT_EQ(g.At(2, 0, 1), 0xEE);
    EXPECT_EQ(g.At(2, 1, 0), 0xEE);
    EXPECT_TRUE(g.model.Press(CPoint(71, 71), CPoint(71, 71)));  // the same cell's last pixel
    EXPECT_EQ(g.At(2, 1, 1), 0);
    EXPECT_FALSE(g.model.Press(CPoint(360, 10), CPoint(360, 10)));  // right of the grid
}

TEST(RegionGridModel, ReadOnlyIgnoresPressesButShowsSetCells) {
    RegionModelGrid g;
    g.model.m_bReadOnly = 1;
    EXPECT_FALSE(g.model.Press(CPoint(10, 10), CPoint(10, 10)));
    EXPECT_FALSE(g.model.Press(CPoint(0, 0), CPoint(300, 200)));
    EXPECT_EQ(g.At(0, 0, 0), 0xEE);
    g.model.SetCellOnByRect(CRect(0, 0, 36, 36));
    EXPECT_TRUE(g.model.IsCellOn(CRect(0, 0, 36, 36)));
    EXPECT_EQ(g.At(0, 0, 0), 1);
    g.model.SelectAll();
    EXPECT_EQ(g.At(0, 7, 9), 1);
    g.model.ClearAll();
    EXPECT_EQ(g.At(0, 7, 9), 0);
}

TEST(RegionGridModel, IndexOutsideTheTableWritesNothing) {
    RegionModelGrid g;
    g.model.SetTable(g.table.data(), 99);  // one camera's block only
    g.model.m_nCamera = 1;
    g.model.SelectAll();
    for (std::size_t i = 0; i < g.table.size(); ++i) EXPECT_EQ(g.table[i], 0xEE) << i;
    g.model.m_nCamera = 0;
    g.model.SelectAll();
    EXPECT_EQ(g.At(0, 7, 9), 1);
    EXPECT_EQ(g.table[99], 0xEE);
    // Changing the camera without new cells writes the next toggles into that camera's block.
    g.model.SetTable(g.table.data(), 16 * 99);
    g.model.m_nCamera = 5;
    g.model.ToggleAt(CPoint(0, 0));
    EXPECT_EQ(g.At(5, 0, 0), 0);  // the cell was on
    // A family without a rule toggles on screen and writes nothing.
    g.model.SetFamily(MF_S5030);
    g.model.ToggleAt(CPoint(40, 0));
    EXPECT_FALSE(g.model.IsCellOn(CRect(36, 0, 72, 36)));
    EXPECT_EQ(g.At(5, 0, 1), 0xEE);
}

// The canvas paints on cells by sampling the picture through the tint's tables: over a noisy picture
// of odd size, every cell of a grid (the canvas mapped onto the picture, crops and all) shows exactly
// what scaling the tinted copy shows.
TEST(RegionGridModel, TintTablesSampleAsTheTintedCopy) {
    const struct {
        int w, h, canvasW, canvasH, cellW, cellH;
    } cases[] = {{97, 61, 368, 288, 23, 24}, {704, 480, 360, 288, 36, 36}, {1919, 1081, 363, 288, 33, 32}};
    std::mt19937 rng(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        std::vector<BYTE> px(std::size_t(c.w) * c.h * 3);
        for (BYTE& b : px) b = static_cast<BYTE>(rng());
        CRegionGridModel m;
        ASSERT_TRUE(m.SetPicture(px.data(), 0, c.w, c.h));
        auto paint = [&](const BYTE* pixels, const RgbChannelTables* tables) {
            CBitmap bmp;
            bmp.CreateCompatibleBitmap(nullptr, c.canvasW, c.canvasH);
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            dc.SelectObject(&bmp);
            dc.FillSolidRect(0, 0, c.canvasW, c.canvasH, RGB(1, 2, 3));
            CVideoSurface s;
            for (int top = 0; top + c.cellH <= c.canvasH; top += c.cellH)
                for (int left = 0; left + c.cellW <= c.canvasW; left += c.cellW) {
                    const CRect cell(left, top, left + c.cellW, top + c.cellH);
                    const CRect from = MapPictureRect(cell, c.canvasW, c.canvasH, c.w - 32, c.h);
                    if (s.ScaleFrom(pixels, px.size(), VideoFormat::RGB24, c.w, c.h, from, c.cellW, c.cellH,
                                    tables))
                        s.BltScaled(&dc, cell);
                }
            std::vector<COLORREF> out;
            for (int y = 0; y < c.canvasH; ++y)
                for (int x = 0; x < c.canvasW; ++x) out.push_back(dc.GetPixel(x, y));
            return out;
        };
        const std::vector<COLORREF> sampled = paint(m.Picture(), &RegionTintTables());
        EXPECT_EQ(sampled, paint(m.Tinted(), nullptr));
        EXPECT_NE(sampled, paint(m.Picture(), nullptr));
    }
    // Tables are for RGB24 pictures only.
    const std::vector<BYTE> yuv(16 * 16 * 2, 128);
    CVideoSurface s;
    EXPECT_FALSE(s.ScaleFrom(yuv.data(), yuv.size(), VideoFormat::YUY2, 16, 16, CRect(0, 0, 16, 16), 8, 8,
                             &RegionTintTables()));
}

TEST(RegionGridModel, PictureCopyTintAndRefusals) {
    CRegionGridModel m;
    m.SetFamily(MF_P6000);
    const BYTE px[] = {79, 200, 10, 80, 175, 176, 255, 0, 0, 0, 255, 255};
    ASSERT_TRUE(m.SetPicture(px, 0, 2, 2));
    EXPECT_EQ(std::vector<BYTE>(m.Picture(), m.Picture() + 12),
              std::vector<BYTE>(std::begin(px), std::end(px)));
    const std::vector<BYTE> tinted = {0, 255, 90, 0, 255, 255, 175, 80, 80, 0, 255, 255};
    EXPECT_EQ(std::vector<BYTE>(m.Tinted(), m.Tinted() + 12), tinted);
    EXPECT_TRUE(m.HasPicture());
    // The largest picture the buffers take, and one row more.
    std::vector<BYTE> big(2048 * 1038 * 3, 7);
    EXPECT_TRUE(m.SetPicture(big.data(), 0, 2048, 1037));
    EXPECT_FALSE(m.SetPicture(big.data(), 0, 2048, 1038));
    EXPECT_FALSE(m.HasPicture());
    const std::pair<int, int> kBadSizes[] = {{0, 10}, {10, 0}, {-4, -4}, {100000, 100000}, {0x7FFFFFFF, 3}};
    for (const auto& [w, h] : kBadSizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        ASSERT_TRUE(m.SetPicture(px, 0, 2, 2));
        EXPECT_FALSE(m.SetPicture(big.data(), 0, w, h));
        EXPECT_FALSE(m.HasPicture());
    }
    EXPECT_FALSE(m.SetPicture(nullptr, 0, 2, 2));
}

TEST(RegionGridModel, TintHoldsAcrossWholeBlocksAndTheirTail) {
    // 21 pixels and a byte: a block of 16 pixels, 5 pixels after it and one byte short of a pixel.
    std::vector<BYTE> px(21 * 3 + 1);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<BYTE>(i * 37 + 11);
    std::vector<BYTE> tinted = px;
    TintPicture(tinted.data(), tinted.size());
    for (std::size_t i = 0; i + 1 < px.size(); ++i) {
        const int v = px[i];
        EXPECT_EQ(tinted[i], i % 3 == 0 ? std::max(v - 80, 0) : std::min(v + 80, 255)) << "byte " << i;
    }
    EXPECT_EQ(tinted.back(), px.back());
}

TEST(RegionGridModel, YuvCropByFamily) {
    std::vector<BYTE> px(704 * 480 * 3);
    for (const int family : {MF_K7000, MF_P7000, MF_P6000, MF_M7000, MF_S7000, MF_N2150, MF_VX3020,
                             MF_VX3020N, MF_S5030, MF_TW7000}) {
        SCOPED_TRACE(family);
        CRegionGridModel m;
        m.SetFamily(family);
        ASSERT_TRUE(m.SetPicture(px.data(), 1, 704, 480));
        const bool cut = family != MF_P7000 && family != MF_N2150 && family != MF_S5030;
        EXPECT_EQ(m.SourceWidth(), cut ? 672 : 704);
        ASSERT_TRUE(m.SetPicture(px.data(), 0, 704, 480));
        EXPECT_EQ(m.SourceWidth(), 704);
    }
}

TEST(RegionGridModel, MapPictureRectScalesFromTheClient) {
    EXPECT_EQ(MapPictureRect(CRect(36, 36, 72, 72), 360, 288, 672, 480), CRect(67, 60, 134, 120));
    EXPECT_EQ(MapPictureRect(CRect(0, 0, 360, 288), 360, 288, 1920, 1080), CRect(0, 0, 1920, 1080));
    EXPECT_EQ(MapPictureRect(CRect(0, 0, 10, 10), 0, 288, 1920, 1080), CRect(0, 0, 0, 0));
}

TEST(MotionAreaPacked, PackAndUnpackAgainstHandWrittenBytes) {
    std::array<BYTE, kMotionAreaCellBytes> cells{};
    // Camera 3: row 0 columns 0 and 9, row 11 column 15; a stray 2 counts as off.
    cells[192 * 3 + 0] = 1;
    cells[192 * 3 + 9] = 1;
    cells[192 * 3 + 16 * 11 + 15] = 1;
    cells[192 * 3 + 16 * 5 + 3] = 2;
    std::array<BYTE, kMotionAreaPackedBytes> packed;
    packed.fill(0xAA);
    PackMotionArea(cells.data(), packed.data());
    std::array<BYTE, kMotionAreaPackedBytes> want{};
    want[72] = 0x01;       // record byte 840
    want[73] = 0x02;       // column 9
    want[72 + 23] = 0x80;  // record byte 863: row 11, column 15
    EXPECT_EQ(packed, want);
    // Any packed bytes come back unchanged.
    std::array<BYTE, kMotionAreaPackedBytes> any;
    for (int i = 0; i < kMotionAreaPackedBytes; ++i)
        any[static_cast<std::size_t>(i)] = static_cast<BYTE>(i * 37 + 11);
    std::array<BYTE, kMotionAreaCellBytes> unpacked{};
    UnpackMotionArea(any.data(), unpacked.data());
    EXPECT_EQ(unpacked[192 * 0 + 0], (11 & 1));
    std::array<BYTE, kMotionAreaPackedBytes> again{};
    PackMotionArea(unpacked.data(), again.data());
    EXPECT_EQ(again, any);
}

TEST(MotionAreaGeometry, GridByFamily) {
    struct Case {
        int family;
        bool pal;
        int cw, ch, cols, rows;
        CRect canvas;
        bool packed, row8;
    };
    const Case cases[] = {
        {MF_K7000, false, 33, 36, 11, 8, CRect(21, 72, 384, 360), false, true},
        {MF_K7000, true, 33, 32, 11, 9, CRect(21, 72, 384, 360), false, true},
        {MF_M7000, false, 33, 36, 11, 8, CRect(21, 72, 384, 360), false, true},
        {MF_VX3020N, false, 33, 32, 11, 9, CRect(21, 72, 384, 360), false, true},
        {MF_P7000, true, 45, 36, 8, 8, CRect(22, 72, 382, 360), false, false},
        {MF_P6000, false, 36, 36, 10, 8, CRect(22, 72, 382, 360), false, false},
        {MF_TW7000, false, 23, 24, 16, 12, CRect(19, 72, 387, 360), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " pal " << c.pal);
        const MotionAreaGeometry g = ComputeMotionAreaGeometry(c.family, c.pal);
        EXPECT_EQ(g.cellW, c.cw);
        EXPECT_EQ(g.cellH, c.ch);
        EXPECT_EQ(g.cols, c.cols);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.canvas, c.canvas);
        EXPECT_EQ(g.packed, c.packed);
        EXPECT_EQ(g.row8, c.row8);
        // Every cell of the grid fits the canvas and maps into the camera's block.
        EXPECT_LE(g.cols * g.cellW, g.canvas.Width());
        EXPECT_LE(g.rows * g.cellH, g.canvas.Height());
        const int last = RegionCellIndex(c.family, c.pal, 0, (g.cols - 1) * g.cellW, (g.rows - 1) * g.cellH);
        EXPECT_LT(last, RegionCameraBlock(c.family));
    }
}

}  // namespace
