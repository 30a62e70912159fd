// Where a Multi screen's tiles lie: the grid places of every split mode, the tile rectangles for a
// client size and border, and which tiles and empty places a page paints. Pure functions, so the
// window and its tests share them.
#pragma once

#include <vector>

#include "platform/base/Geometry.h"

namespace multi {

constexpr int kModes = 15, kTiles = 16;

// Tiles a page of the mode shows (the reserved modes like the mode of the same count).
int TilesPerPage(int mode);
// Whether a command may select the mode (0, 1, 2, 3, 5, 6, 7, 13, 14).
bool IsSelectableMode(int mode);
// (The split of a channel count and the button of a mode: protocol/LiveSplit.h.)

// rect[mode][tile] for a client of width x height with the border b.
void ComputeTileRects(int width, int height, int border, RECT rects[kModes][kTiles]);

// What a page paints: its tiles, and the layout places left empty on a short last page.
struct PaintPlan {
    std::vector<int> tiles;
    std::vector<int> emptyPlaces;
};
PaintPlan PlanPage(int mode, int page);

}  // namespace multi
