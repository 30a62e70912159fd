// Where the Single screen's tiles lie: the tiles a page of each split shows, the pages of a group's
// 64 tiles, and the tile rectangles for a client size and border. Pure functions, so the window and
// its tests share them.
#pragma once

#include "platform/base/Geometry.h"

// The Single screen's splits by their tile count; the eight-tile split lays one large tile and seven
// small ones on a 4 x 4 grid.
enum SingleSplit : int {
    SINGLE_SPLIT_1 = 0,
    SINGLE_SPLIT_4 = 1,
    SINGLE_SPLIT_8 = 2,
    SINGLE_SPLIT_9 = 3,
    SINGLE_SPLIT_16 = 4,
    SINGLE_SPLIT_25 = 5,
    SINGLE_SPLIT_36 = 6,
    SINGLE_SPLIT_49 = 7,
    SINGLE_SPLIT_64 = 8,
};

namespace single {

constexpr int kModes = 9, kTiles = 64;

// Tiles a page of the split shows (64 for a split out of range).
int TilesPerPage(int mode);
// Pages of a group's 64 tiles in the split; a short last page shows its first places.
int PagesOf(int mode);
// rect[mode][tile] for a client of width x height with the border b; tile t lies where tile t mod
// TilesPerPage(mode) of the first page does.
void ComputeTileRects(int width, int height, int border, RECT rects[kModes][kTiles]);

}  // namespace single
