#include <gtest/gtest.h>

#include <array>

#include "support/UiTestSupport.h"
#include "platform/resources/ResourceStrings.h"
#include "ui/ScheduleGrid.h"
#include "resources/ResourceIds.h"

using namespace ztest;

namespace {

class Host : public CDialog {
public:
    Host() {
        Create(100);
        MoveWindow(20, 20, 420, 420);
        ShowAndWait(this);
    }
};

// A grid with all 168 cells, as the pages build it, pointed at a table.
struct Grid {
    Host host;
    CScheduleGrid grid;
    std::array<BYTE, 168> table{};
    Grid(int mode, int paint) {
        grid.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 350, 360), &host, 900);
        grid.SetMode(nullptr, mode);
        grid.m_pScheduleTable = table.data();
        grid.m_nPaintValue = paint;
        for (int h = 0; h < 24; ++h)
            for (int d = 0; d < 7; ++d) {
                const CRect r = CScheduleGrid::CellRect(d, h);
                grid.AddCell(r.left, r.top, r.right, r.bottom);
            }
    }
    BYTE At(int d, int h) const { return table[static_cast<size_t>(d * 24 + h)]; }
};

}  // namespace

TEST(ScheduleGrid, CellRectanglesAndIndex) {
    const std::tuple<int, int, CRect, int> cases[] = {{0, 0, CRect(0, 0, 50, 15), 0},
                                                      {6, 23, CRect(300, 345, 350, 360), 167},
                                                      {2, 5, CRect(100, 75, 150, 90), 53}};
    for (auto [d, h, rc, index] : cases) {
        EXPECT_TRUE(CScheduleGrid::CellRect(d, h) == rc) << d << "," << h;
        EXPECT_EQ(CScheduleGrid::CellIndex(rc), index);
    }
    EXPECT_EQ(CScheduleGrid::CellIndex(CRect(350, 0, 400, 15)), -1);  // past the table
}

TEST(ScheduleGrid, ClicksAndBandsWriteTheTable) {
    struct Case {
        int mode, paint, start;                         // start: every cell's value first
        CPoint from, to;                                // from == to: a click
        std::vector<std::tuple<int, int, int>> expect;  // day, hour, value
    };
    const Case cases[] = {
        {0, 0, 0, CPoint(60, 20), CPoint(60, 20), {{1, 1, 1}, {0, 1, 0}}},   // toggle on
        {0, 0, 1, CPoint(60, 20), CPoint(60, 20), {{1, 1, 0}, {0, 0, 1}}},   // toggle off
        {0, 0, 1, CPoint(10, 10), CPoint(120, 40), {{0, 0, 1}, {2, 2, 1}}},  // a band only switches on
        {1, 5, 5, CPoint(60, 20), CPoint(60, 20), {{1, 1, 5}}},              // same value again
        {1, 9, 3, CPoint(60, 20), CPoint(60, 20), {{1, 1, 0}, {0, 0, 3}}},   // paint value 9 clears
        {1, 4, 0, CPoint(10, 10), CPoint(110, 40), {{0, 0, 4}, {2, 2, 4}, {3, 2, 0}, {0, 3, 0}}},
        // a band from x 10 to 100 touches day 1 but only reaches day 2's edge at x 100
        {1, 7, 0, CPoint(10, 10), CPoint(100, 14), {{1, 0, 7}, {2, 0, 0}, {0, 1, 0}}},
    };
    for (const Case& c : cases) {
        Grid g(c.mode, c.paint);
        if (c.start) {
            const int keep = g.grid.m_nPaintValue;
            g.grid.m_nPaintValue = c.start;
            g.grid.SetAll();
            g.grid.m_nPaintValue = keep;
        }
        MousePress(&g.grid, c.from);
        if (c.to != c.from) MouseMove(&g.grid, c.to);
        MouseRelease(&g.grid, c.to);
        Pump(10);
        for (auto [d, h, v] : c.expect)
            EXPECT_EQ(g.At(d, h), v) << "mode " << c.mode << " cell " << d << "," << h;
    }
}

TEST(ScheduleGrid, ReadOnlyIgnoresTheMouseAndClearAllZeroesTheTable) {
    Grid g(1, 2);
    g.grid.SetAll();
    g.grid.m_bReadOnly = TRUE;
    MouseClick(&g.grid, CPoint(60, 20));
    Pump(10);
    EXPECT_EQ(g.At(1, 1), 2);
    g.grid.ClearAll();
    for (BYTE b : g.table) EXPECT_EQ(b, 0);
}

TEST(ScheduleGrid, CellsShowThePictureOfTheirValue) {
    Grid g(0, 0);
    g.grid.SetCellByRect(CScheduleGrid::CellRect(3, 4), 1);
    EXPECT_EQ(g.At(3, 4), 1);
    Pump(20);
    const QImage img = RenderWindow(&g.grid);
    const QImage on = ResLoadBitmap(IDB_SCHEDULE_ON), off = ResLoadBitmap(IDB_SCHEDULE_OFF);
    ASSERT_NE(PixelAt(on, 175, 67), PixelAt(off, 175, 67));  // the pictures differ there
    // centre of the cell that is on, and of one that is off
    EXPECT_EQ(PixelAt(img, 175, 67), PixelAt(on, 175, 67));
    EXPECT_EQ(PixelAt(img, 25, 7), PixelAt(off, 25, 7));
}

TEST(ScheduleGrid, ClientGridStepsItsValuesAndLoadsFromTheGivenModule) {
    struct Case {
        int mode, clicks, value;
    };
    // modes 3 and 4 step 0-3 and wrap; other modes toggle 0-1
    const Case cases[] = {{3, 3, 3}, {3, 4, 0}, {4, 2, 2}, {0, 1, 1}, {0, 2, 0}};
    for (const Case& c : cases) {
        Grid g(0, 0);
        g.grid.SetMode(ResProgramModule(), c.mode);
        for (int i = 0; i < c.clicks; ++i) {
            MouseClick(&g.grid, CPoint(60, 20));
            Pump(5);
        }
        EXPECT_EQ(g.At(1, 1), c.value) << "mode " << c.mode << " clicks " << c.clicks;
    }
    EXPECT_EQ(ResGetCurrentModule(), ResProgramModule());  // restored after loading
}
