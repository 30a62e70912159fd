// What a screen hands the main window for one snapshot, and the rules both screens share for it: how
// much of a tile's buffer is copied and which picture layout code the worker gets.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/Types.h"

struct ScreenSnapshot {
    int tile = -1;  // Single: the tile index; Multi: the channel
    int width = 0, height = 0;
    char timeText[64] = {};
    std::vector<BYTE> picture;
    int family = 0;  // the tile's family: its chroma plane order
    int layout = 0;  // the worker's picture layout code
};

// The bytes a snapshot copies of a tile's buffer for the family.
std::size_t SnapshotCopyBytes(int family);
// The layout code that matches the drawing: the families whose loops store unpadded lines get 0 or 2
// (no right-hand margin), the others their own family.
int SnapshotLayoutCode(int family);
// The time text of a picture time (negative: 0) in the main window's date format.
void FormatSnapshotTime(long pictureTime, int dateFormat, char (&out)[64]);
