// Tile rectangles of every split mode for a few sizes and borders, and what each page paints.
#include <gtest/gtest.h>

#include "live/MultiScreenLayout.h"

namespace {

using multi::kModes;
using multi::kTiles;

struct R {
    int l, t, r, b;
};

R Of(const RECT& rc) {
    return {rc.left, rc.top, rc.right, rc.bottom};
}

bool operator==(const R& a, const R& b) {
    return a.l == b.l && a.t == b.t && a.r == b.r && a.b == b.b;
}
std::ostream& operator<<(std::ostream& o, const R& r) {
    return o << "(" << r.l << "," << r.t << "," << r.r << "," << r.b << ")";
}

TEST(MultiScreenLayout, TileRectanglesFollowTheGridOfEveryMode) {
    // Hand-computed places: W x H, border, mode, tile, rectangle.
    struct Case {
        int w, h, b, mode, tile;
        R rect;
    };
    const Case cases[] = {
        {800, 600, 1, 0, 0, {2, 2, 798, 598}},
        {800, 600, 1, 0, 9, {2, 2, 798, 598}},  // every tile of the 1-tile mode at the one place
        {800, 600, 1, 1, 0, {2, 2, 399, 299}},
        {800, 600, 1, 1, 1, {401, 2, 798, 299}},
        {800, 600, 1, 1, 2, {2, 301, 399, 598}},
        {800, 600, 1, 1, 3, {401, 301, 798, 598}},
        {800, 600, 1, 1, 7, {401, 301, 798, 598}},  // page 1 at the places of page 0
        {800, 600, 1, 6, 0, {2, 2, 265, 199}},
        {800, 600, 1, 6, 1, {267, 2, 531, 199}},
        {800, 600, 1, 6, 8, {533, 401, 798, 598}},
        {800, 600, 1, 2, 0, {2, 2, 531, 399}},  // the large tile over 2 x 2 of 3 x 3
        {800, 600, 1, 2, 3, {2, 401, 265, 598}},
        {800, 600, 1, 2, 12, {2, 2, 531, 399}},  // tile 12 of mode 2 at place 0
        {800, 600, 1, 3, 1, {401, 2, 798, 299}},
        {800, 600, 1, 3, 6, {601, 451, 798, 598}},
        {800, 600, 1, 5, 0, {2, 2, 599, 449}},
        {800, 600, 1, 5, 3, {601, 301, 798, 449}},
        {800, 600, 1, 5, 4, {2, 451, 199, 598}},
        {800, 600, 1, 7, 2, {2, 301, 199, 449}},
        {800, 600, 1, 13, 6, {201, 151, 599, 449}},  // the large centre tile
        {800, 600, 1, 13, 7, {601, 151, 798, 299}},
        {800, 600, 1, 14, 5, {201, 151, 399, 299}},
        {800, 600, 1, 14, 15, {601, 451, 798, 598}},
        {801, 601, 2, 14, 0, {4, 4, 198, 148}},     // quarters by shift: 801 >> 2 = 200
        {801, 601, 2, 6, 4, {269, 202, 532, 398}},  // thirds truncated: 267, 200
        {800, 600, 0, 1, 0, {0, 0, 400, 300}},      // border 0: on the grid lines and edges
        {800, 600, 0, 1, 3, {400, 300, 800, 600}},
        {800, 600, 0, 4, 0, {0, 0, 400, 300}},       // reserved 4 as 3
        {800, 600, 0, 9, 1, {400, 0, 800, 300}},     // reserved 8-10 as 7
        {800, 600, 0, 12, 6, {200, 150, 600, 450}},  // reserved 11-12 as 13
    };
    for (const Case& c : cases) {
        RECT rects[kModes][kTiles];
        multi::ComputeTileRects(c.w, c.h, c.b, rects);
        EXPECT_EQ(Of(rects[c.mode][c.tile]), c.rect)
            << c.w << "x" << c.h << " b" << c.b << " mode " << c.mode << " tile " << c.tile;
    }
}

TEST(MultiScreenLayout, NeighboursAreSeparatedByTwiceTheBorderInEveryMode) {
    for (int b : {0, 1, 3}) {
        RECT rects[kModes][kTiles];
        multi::ComputeTileRects(1280, 720, b, rects);
        for (int m = 0; m < kModes; ++m) {
            const int n = multi::TilesPerPage(m);
            long area = 0;
            for (int p = 0; p < n; ++p) {
                const RECT& r = rects[m][p];
                ASSERT_LT(r.left, r.right);
                ASSERT_LT(r.top, r.bottom);
                area += long(r.right - r.left + 2 * b) * (r.bottom - r.top + 2 * b);
                for (int q = p + 1; q < n; ++q) {
                    const RECT& o = rects[m][q];
                    const bool apart = r.right + 2 * b <= o.left || o.right + 2 * b <= r.left ||
                                       r.bottom + 2 * b <= o.top || o.bottom + 2 * b <= r.top;
                    EXPECT_TRUE(apart) << "mode " << m << " places " << p << ", " << q << " b " << b;
                }
            }
            // Each place grown by b all round tiles the window (outer gap 2b shrinks it by b each side).
            EXPECT_EQ(area, long(1280 - 2 * b) * (720 - 2 * b)) << "mode " << m << " b " << b;
        }
    }
}

TEST(MultiScreenLayout, PagesPaintTheirTilesAndTheEmptyPlacesOfAShortLastPage) {
    struct Case {
        int mode, page;
        std::vector<int> tiles, empty;
    };
    const Case cases[] = {
        {0, 7, {7}, {}},
        {1, 0, {0, 1, 2, 3}, {}},
        {1, 5, {12, 13, 14, 15}, {}},
        {2, 1, {6, 7, 8, 9, 10, 11}, {}},
        {2, 2, {12, 13, 14, 15}, {4, 5}},
        {3, 1, {7, 8, 9, 10, 11, 12, 13}, {}},
        {4, 2, {14, 15}, {2, 3, 4, 5, 6}},
        {5, 1, {8, 9, 10, 11, 12, 13, 14, 15}, {}},
        {6, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}},
        {6, 1, {9, 10, 11, 12, 13, 14, 15}, {7, 8}},
        {7, 1, {10, 11, 12, 13, 14, 15}, {6, 7, 8, 9}},
        {10, 1, {10, 11, 12, 13, 14, 15}, {6, 7, 8, 9}},
        {13, 1, {13, 14, 15}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {11, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}},
        {14, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}},
    };
    for (const Case& c : cases) {
        const multi::PaintPlan plan = multi::PlanPage(c.mode, c.page);
        EXPECT_EQ(plan.tiles, c.tiles) << "mode " << c.mode << " page " << c.page;
        EXPECT_EQ(plan.emptyPlaces, c.empty) << "mode " << c.mode << " page " << c.page;
    }
}

}  // namespace
