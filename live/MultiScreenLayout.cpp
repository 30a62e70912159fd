/*
 * Turns a split mode into tile rectangles and into the list of tiles that a page paints. LayoutOf
 * maps the mode to a constant set of cells on a square grid, and both calculations start from it.
 * ComputeTileRects scales those cells to the client size, while PlanPage picks the run of tiles
 * belonging to a page. They share one rule: tile t lies at place t modulo the layout's tile count,
 * so a layout's count cannot change without PlanPage's ranges following. No state is kept between
 * calls.
 */
#include "live/MultiScreenLayout.h"

#include <algorithm>

namespace multi {
namespace {

// A layout place: columns c0-c1 and rows r0-r1 of a g x g grid, ends exclusive.
struct Place {
    int c0, c1, r0, r1;
};
// Only the first `count` places are filled, so a tile number is reduced modulo `count`, which must
// not be 0. The position in `places` is the tile's number on its page; a short last page leaves
// the trailing places empty, so their order matters.
struct Layout {
    int grid;
    int count;
    Place places[kTiles];
};

constexpr Layout kOne = {1, 1, {{0, 1, 0, 1}}};
constexpr Layout kFour = {2, 4, {{0, 1, 0, 1}, {1, 2, 0, 1}, {0, 1, 1, 2}, {1, 2, 1, 2}}};
// Tile 0 covers four of the nine cells; the other five go down the right column, then along the
// bottom row.
constexpr Layout kSix = {
    3, 6, {{0, 2, 0, 2}, {2, 3, 0, 1}, {2, 3, 1, 2}, {0, 1, 2, 3}, {1, 2, 2, 3}, {2, 3, 2, 3}}};
constexpr Layout kSeven = {
    4, 7, {{0, 2, 0, 2}, {2, 4, 0, 2}, {0, 2, 2, 4}, {2, 3, 2, 3}, {3, 4, 2, 3}, {2, 3, 3, 4}, {3, 4, 3, 4}}};
constexpr Layout kEight = {4,
                           8,
                           {{0, 3, 0, 3},
                            {3, 4, 0, 1},
                            {3, 4, 1, 2},
                            {3, 4, 2, 3},
                            {0, 1, 3, 4},
                            {1, 2, 3, 4},
                            {2, 3, 3, 4},
                            {3, 4, 3, 4}}};
constexpr Layout kNine = {3,
                          9,
                          {{0, 1, 0, 1},
                           {1, 2, 0, 1},
                           {2, 3, 0, 1},
                           {0, 1, 1, 2},
                           {1, 2, 1, 2},
                           {2, 3, 1, 2},
                           {0, 1, 2, 3},
                           {1, 2, 2, 3},
                           {2, 3, 2, 3}}};
constexpr Layout kTen = {4,
                         10,
                         {{0, 2, 0, 2},
                          {2, 4, 0, 2},
                          {0, 1, 2, 3},
                          {1, 2, 2, 3},
                          {2, 3, 2, 3},
                          {3, 4, 2, 3},
                          {0, 1, 3, 4},
                          {1, 2, 3, 4},
                          {2, 3, 3, 4},
                          {3, 4, 3, 4}}};
// The large centre tile is place 6, not place 0: the numbering takes the top row, the left column,
// the centre, the right column and then the bottom row.
constexpr Layout kThirteen = {4,
                              13,
                              {{0, 1, 0, 1},
                               {1, 2, 0, 1},
                               {2, 3, 0, 1},
                               {3, 4, 0, 1},
                               {0, 1, 1, 2},
                               {0, 1, 2, 3},
                               {1, 3, 1, 3},
                               {3, 4, 1, 2},
                               {3, 4, 2, 3},
                               {0, 1, 3, 4},
                               {1, 2, 3, 4},
                               {2, 3, 3, 4},
                               {3, 4, 3, 4}}};
constexpr Layout kSixteen = {4,
                             16,
                             {{0, 1, 0, 1},
                              {1, 2, 0, 1},
                              {2, 3, 0, 1},
                              {3, 4, 0, 1},
                              {0, 1, 1, 2},
                              {1, 2, 1, 2},
                              {2, 3, 1, 2},
                              {3, 4, 1, 2},
                              {0, 1, 2, 3},
                              {1, 2, 2, 3},
                              {2, 3, 2, 3},
                              {3, 4, 2, 3},
                              {0, 1, 3, 4},
                              {1, 2, 3, 4},
                              {2, 3, 3, 4},
                              {3, 4, 3, 4}}};

// The reserved modes take the layout of the mode with their tile count.
const Layout& LayoutOf(int mode) {
    // Indexed by mode number, so it needs exactly one entry per mode; an entry left out would be a
    // null pointer, dereferenced below.
    static const Layout* const kByMode[kModes] = {&kOne,   &kFour,     &kSix,      &kSeven,    &kSeven,
                                                  &kEight, &kNine,     &kTen,      &kTen,      &kTen,
                                                  &kTen,   &kThirteen, &kThirteen, &kThirteen, &kSixteen};
    // A mode out of range gets the sixteen-tile layout instead of reading past the table.
    return *kByMode[mode >= 0 && mode < kModes ? mode : kModes - 1];
}

// The grid lines 0..g of a length: halves and quarters by shift, thirds by truncation.
void GridLines(int length, int grid, int lines[5]) {
    // Entries beyond `grid` stay unset, so no place may reach past its own grid.
    lines[0] = 0;
    lines[grid] = length;
    if (grid == 2) lines[1] = length >> 1;
    // The pixels lost to truncation go to the last third: a length of 800 gives lines at 266 and
    // 532, leaving 268.
    if (grid == 3) lines[1] = length / 3, lines[2] = 2 * (length / 3);
    if (grid == 4) {
        const int q = length >> 2;
        lines[1] = q, lines[2] = 2 * q, lines[3] = 3 * q;
    }
}

}  // namespace

int TilesPerPage(int mode) {
    return LayoutOf(mode).count;
}

// The modes refused inside the range still have a layout: 4 draws like 3, 8 to 10 like 7, and 11
// and 12 like 13.
bool IsSelectableMode(int mode) {
    switch (mode) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 5:
        case 6:
        case 7:
        case 13:
        case 14:
            return true;
        default:
            return false;
    }
}

void ComputeTileRects(int width, int height, int border, RECT rects[kModes][kTiles]) {
    const int b = border;
    for (int m = 0; m < kModes; ++m) {
        const Layout& l = LayoutOf(m);
        int xs[5], ys[5];
        GridLines(width, l.grid, xs);
        GridLines(height, l.grid, ys);
        for (int p = 0; p < kTiles; ++p) {
            // Tiles of later pages reuse the places of the first: with four tiles a page, tile 5
            // gets the rectangle of tile 1.
            const Place& pl = l.places[p % l.count];
            RECT& r = rects[m][p];
            // An outer edge keeps 2b from the client's edge and an inner one b from its grid line,
            // so the gap between neighbours is also 2b. At width 800 with b = 2, the four-tile
            // columns span 4 to 398 and 402 to 796.
            r.left = pl.c0 == 0 ? 2 * b : xs[pl.c0] + b;
            r.right = pl.c1 == l.grid ? width - 2 * b : xs[pl.c1] - b;
            r.top = pl.r0 == 0 ? 2 * b : ys[pl.r0] + b;
            r.bottom = pl.r1 == l.grid ? height - 2 * b : ys[pl.r1] - b;
        }
    }
}

// A page past the last shows the last one, and a negative page the first, so the tile numbers stay
// within 0 to 15.
PaintPlan PlanPage(int mode, int page) {
    PaintPlan plan;
    page = std::max(page, 0);
    auto tiles = [&](int first, int last) {
        for (int t = first; t <= last; ++t) plan.tiles.push_back(t);
    };
    // These are place numbers below the layout's count, not tile numbers; they match the
    // rectangles of the first page's tiles in the same mode.
    auto empty = [&](int first, int last) {
        for (int e = first; e <= last; ++e) plan.emptyPlaces.push_back(e);
    };
    const int n = TilesPerPage(mode);
    // Chosen by tile count, so modes sharing a layout share their pages. A layout with a new count
    // needs its own case, or it would plan all sixteen tiles.
    switch (n) {
        case 1:
            tiles(std::min(page, kTiles - 1), std::min(page, kTiles - 1));
            break;
        case 4: {
            const int k = std::min(page, 3);
            tiles(4 * k, 4 * k + 3);
            break;
        }
        case 6:
            // Sixteen tiles make two full pages and a rest: tiles 12 to 15 take places 0 to 3,
            // leaving 4 and 5 empty.
            if (page < 2)
                tiles(6 * page, 6 * page + 5);
            else
                tiles(12, 15), empty(4, 5);
            break;
        case 7:
            if (page < 2)
                tiles(7 * page, 7 * page + 6);
            else
                tiles(14, 15), empty(2, 6);
            break;
        case 8:
            if (page < 1)
                tiles(0, 7);
            else
                tiles(8, 15);
            break;
        case 9:
            if (page < 1)
                tiles(0, 8);
            else
                tiles(9, 15), empty(7, 8);
            break;
        case 10:
            if (page < 1)
                tiles(0, 9);
            else
                tiles(10, 15), empty(6, 9);
            break;
        case 13:
            if (page < 1)
                tiles(0, 12);
            else
                tiles(13, 15), empty(3, 12);
            break;
        default:
            // Sixteen tiles fill a single page, so `page` has no effect here.
            tiles(0, 15);
            break;
    }
    return plan;
}

}  // namespace multi
