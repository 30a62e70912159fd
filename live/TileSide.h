// What a screen keeps per tile for the decode loops: the tile's lock, its video surface, its texts,
// frame counts and icons. The screens (Multi: 16 channels; Single: 64 tiles) each hold one and answer
// the loops' tile calls with it; the painting reads the same state under the same lock.
#pragma once

#include <atomic>
#include <memory>

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"

class CVideoSurface;
enum class VideoFormat;

// The surface format of a source family: I420 where the FFmpeg loops draw (planes Y, U, V), YV12
// where the older and P7000 loops draw (Y, V, U).
VideoFormat TileSurfaceFormat(int family);

// A nominal screen until the window gives one: the tile rectangles are computed on it.
constexpr int kNominalScreenWidth = 704, kNominalScreenHeight = 480;
// The OSD font's nominal point size: character width 9 x 0.85 = 7 pixels.
constexpr int kNominalOsdPointSize = 9;

struct TileTextState {
    char title[260] = {};
    char nameText[260] = {};
    char rateText[260] = {};
    COLORREF nameColour = 0, rateColour = 0;
    int audioIcon = -1, audioIconX = 157;
    bool audioIconTop = false;
    int playIconX = 140;
    bool playIconTop = false;
    bool watermarkPlaced = false;
    int watermarkIconX = 0;
};

class CTileSide {
public:
    explicit CTileSide(int tiles);
    ~CTileSide();
    CTileSide(const CTileSide&) = delete;
    CTileSide& operator=(const CTileSide&) = delete;

    bool Valid(int tile) const { return tile >= 0 && tile < m_count; }
    void Lock(int tile);
    void Unlock(int tile);

    // The surface of the tile, (re)made when format or size changed.
    void PrepareSurface(int tile, VideoFormat format, int width, int height);
    // The picture in `buffer` (planar at `width` bytes a luma line, or bottom-up RGB24 of `width`
    // pixels) to the tile's surface, then a repaint request. False when nothing could be uploaded.
    bool Draw(int tile, const BYTE* buffer, std::size_t size, int width, int height, bool bRgb);

    // The title as the tile shows it: "CH%d " ahead when the channel has a camera name, cut with "..."
    // to what `tileWidth` holds at `charWidth` pixels a character.
    void SetTitle(int tile, int tileWidth, int charWidth, int channel, const char* title);
    // Lengths are clamped to 0-259 and to the texts' own ends.
    // Keeps an already fitted title.
    void StoreTitle(int tile, const char* title);
    void SetOsdText(int tile, const char* name, const char* rate, int nameLength, int rateLength,
                    COLORREF nameColour, COLORREF rateColour);
    void SetAudioIcon(int tile, int kind, int x, bool top = false);
    void SetPlayIconPos(int tile, int x, bool top = false);
    void SetWatermarkIconPos(int tile, int x);

    // Pictures of the last second, and one more counted; the screen's one-second timer turns counts
    // into rates.
    int Fps(int tile) const;
    void CountFrame(int tile);
    void TickSecond();

    // For the painting and tests.
    TileTextState Texts(int tile) const;
    int Draws(int tile) const;
    CVideoSurface* Surface(int tile) const;

private:
    struct Tile;
    int m_count;
    std::unique_ptr<Tile[]> m_tiles;
};

// The tile rectangle of a split on the nominal screen: `tiles` shown, in the smallest square grid.
SIZE NominalTileSize(int tiles);
