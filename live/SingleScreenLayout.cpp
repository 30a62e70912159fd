/*
 * Tile geometry by integer arithmetic alone: a split picks its page size and grid, and a tile's
 * place on its page picks the cell its border then shrinks.
 */
#include "live/SingleScreenLayout.h"

namespace single {

namespace {

// Grid size of each split; the eight-tile split lays its tiles on a 4 x 4 grid.
constexpr int kGrid[kModes] = {1, 2, 4, 3, 4, 5, 6, 7, 8};

}  // namespace

int TilesPerPage(int mode) {
    static constexpr int kTilesPerPage[kModes] = {1, 4, 8, 9, 16, 25, 36, 49, 64};
    return mode >= 0 && mode < kModes ? kTilesPerPage[mode] : kTiles;
}

int PagesOf(int mode) {
    const int n = TilesPerPage(mode);
    // Rounds up: at 9 tiles a page, (64 + 8) / 9 = 8 pages, the last with one tile.
    return (kTiles + n - 1) / n;
}

void ComputeTileRects(int W, int H, int b, RECT rects[kModes][kTiles]) {
    auto cell = [&](int n, int c, int r) {
        const int cw = W / n, ch = H / n;
        // The last column and row run to the client edge and take up the division's remainder: W =
        // 100, n = 3, b = 1 gives 1-32, 34-65, 67-99.
        return RECT{c * cw + b, r * ch + b, c == n - 1 ? W - b : (c + 1) * cw - b,
                    r == n - 1 ? H - b : (r + 1) * ch - b};
    };
    for (int mode = 0; mode < kModes; ++mode) {
        const int n = TilesPerPage(mode), grid = kGrid[mode];
        for (int i = 0; i < kTiles; ++i) {
            const int k = i % n;
            RECT& rc = rects[mode][i];
            if (mode != SINGLE_SPLIT_8) {
                rc = cell(grid, k % grid, k / grid);
            } else if (k == 0) {
                rc = RECT{b, b, 3 * (W / 4) - b, 3 * (H / 4) - b};
            } else if (k < 4) {
                rc = cell(4, 3, k - 1);
            } else {
                rc = cell(4, k - 4, 3);
            }
        }
    }
}

}  // namespace single
