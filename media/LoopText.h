// Small pieces of the on-screen text that every decode loop writes the same way.
#pragma once

#include "media/TileScreen.h"

// The width a name text shows: the recorders' 352, 704 and 176 are 360, 720 and 180 on screen.
inline int DisplayWidth(int width) {
    switch (width) {
        case 352:
            return 360;
        case 704:
            return 720;
        case 176:
            return 180;
        default:
            return width;
    }
}

// The width of one OSD character, which places the icons behind the rate text.
inline int OsdCharWidth(const ITileScreen& screen) {
    int pointSize = 0, weight = 0;
    char face[32] = {};
    screen.GetOsdFont(&pointSize, &weight, face);
    return static_cast<int>(pointSize * 0.85);
}
