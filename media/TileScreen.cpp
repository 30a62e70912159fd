#include "media/TileScreen.h"

#include <cstring>

namespace {

// One plane of `rows` lines of `bytes`, `pitch` apart. Method 1 leaves an odd line without a line below
// it as it is.
void DeinterlacePlane(BYTE* p, int pitch, int bytes, int rows, int method) {
    for (int y = 1; y < rows; y += 2) {
        BYTE* line = p + std::size_t(y) * pitch;
        const BYTE* above = line - pitch;
        if (method == 0) {
            std::memcpy(line, above, std::size_t(bytes));
        } else if (y + 1 < rows) {
            const BYTE* below = line + pitch;
            for (int x = 0; x < bytes; ++x) line[x] = BYTE((above[x] + below[x]) >> 1);
        }
    }
}

}  // namespace

void DeinterlacePicture(BYTE* buffer, int width, int height, bool bRgb, int method) {
    if (!buffer || width <= 0 || height <= 1 || (method != 0 && method != 1)) return;
    if (bRgb) return DeinterlacePlane(buffer, width * 3, width * 3, height, method);
    DeinterlacePlane(buffer, width, width, height, method);
    const std::size_t ySize = std::size_t(width) * height;
    DeinterlacePlane(buffer + ySize, width / 2, width / 2, height / 2, method);
    DeinterlacePlane(buffer + ySize + ySize / 4, width / 2, width / 2, height / 2, method);
}

void StoreRgbBottomUp(BYTE* buffer, int width, int height, BYTE* work, bool bWeave) {
    if (!buffer || !work || width <= 0 || height <= 0) return;
    const std::size_t line = std::size_t(width) * 3;
    if (!bWeave) {
        // Turned over in place, a pair of lines at a time through one line of the work room.
        for (int y = 0, z = height - 1; y < z; ++y, --z) {
            BYTE* top = buffer + line * y;
            BYTE* bottom = buffer + line * z;
            std::memcpy(work, top, line);
            std::memcpy(top, bottom, line);
            std::memcpy(bottom, work, line);
        }
        return;
    }
    std::memcpy(work, buffer, line * height);
    const int half = height / 2;
    for (int y = 0; y < height; ++y) {
        // Picture line y (top-down) comes from work line `from`.
        const int from = bWeave ? (y % 2 == 0 ? y / 2 : half + y / 2) : y;
        std::memcpy(buffer + line * (height - 1 - y), work + line * from, line);
    }
}
