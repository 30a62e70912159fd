// What the FFmpeg decode loops write on a tile besides the picture, as pure functions.
#pragma once

#include <cstddef>

// The name text of a picture: OSD mode 0 "%s %dx%d" with the display width (352, 704 and 176 shown
// as 360, 720 and 180) or the family's size class ("%s 1080P", "%s 720P", "%s 960H"); mode 1 the title;
// any other mode nothing.
void FfmpegNameText(int family, int osdMode, const char* title, int width, int height, char* out,
                    std::size_t outSize);
// "LIVE  %02d", "R-PLAY  %02d" or "L-PLAY  %02d" by source kind (1, 2, 3).
void FfmpegRateText(int sourceKind, int fps, char* out, std::size_t outSize);
