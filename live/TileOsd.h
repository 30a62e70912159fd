// The on-screen display of a tile: its two text lines, the sound, play-state, watermark and PTZ icons
// and the "Tampered!" mark, drawn over the picture with the tile's top-left corner as origin. Both
// screen windows draw through one CTileOsd each; the window decides by its own source rules which
// overlays a tile is granted (TileOverlay), the OSD applies the OSD mode and the width limits.
#pragma once

#include <climits>
#include <memory>
#include <mutex>

#include "live/TileSide.h"
#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

class CDC;

// No play-state icon value.
inline constexpr int kNoPlayState = INT_MIN;
// The PTZ marker's x offset: 140 on a Multi screen, 130 on the Single screen.
inline constexpr int kMultiPtzIconX = 140, kSinglePtzIconX = 130;
// A text buffer's size; a text is at most 259 bytes and always terminated.
inline constexpr int kOsdTextSize = 260;
// The smallest OSD character height in pixels: below it the texts stop being legible.
inline constexpr int kMinOsdPixels = 8;

// The OSD texts' character height on a W x H tile for an OSD font of `fontPixels` (its -lfHeight):
// the font's own on tiles that hold it; on smaller tiles a tenth of the height or a sixteenth of the
// width, whichever is less, so that the two lines keep to the tile's edges and the rate text to a
// quarter of its width; never below kMinOsdPixels (nor above the font's own).
int OsdPixelsForTile(int fontPixels, int W, int H);

// What the window grants one tile for this painting.
struct TileOverlay {
    int osdMode = 0;               // 0 texts and icons, 1 first text only, other values nothing
    bool sound = false;            // the sound icon may show (audio output, source and split rules)
    bool playState = false;        // remote or local playback: the play-state icon
    int playValue = kNoPlayState;  // -6..-1 backward, 0 pause, 1..6 forward, 10/11 steps
    bool watermark = false;        // local playback: the watermark icon
    int watermarkState = -1;       // -1 no check, 0 none, 1 verified, 2 tampered
    int ptzState = 0;              // 1 or 2 the marker pair, other values no marker
    int ptzX = kMultiPtzIconX;
    bool tamperedMark = false;  // local playback: "Tampered!" whatever the OSD mode
};

class CTileOsd {
public:
    CTileOsd();
    ~CTileOsd();
    CTileOsd(const CTileOsd&) = delete;
    CTileOsd& operator=(const CTileOsd&) = delete;

    // The OSD font (the main window asks for 13 points, 400, "Tahoma"); any thread.
    void SetOsdFont(int pointSize, int weight, const char* face);
    // faceName holds 32 characters.
    void GetOsdFont(int* pointSize, int* weight, char* faceName) const;
    // The font's lfHeight: negative, the character height in pixels.
    int FontHeight() const;
    // The lfHeight the texts of a W x H tile are drawn with.
    int TileFontHeight(int W, int H) const;
    // The text's width in the OSD font, in pixels; any thread.
    int TextWidth(const char* text) const;
    // "CH%d " (channel + 1) ahead when `prefix`, then cut until it fits tileWidth - 89 pixels, with
    // "..." behind when anything was cut. Cuts whole UTF-8 characters. text holds kOsdTextSize bytes.
    void FitTitle(char* text, int tileWidth, int channel, bool prefix) const;

    // Everything a picture tile gets, in order: texts, icons, the "Tampered!" mark.
    void DrawOverlays(CDC* pDC, const RECT& tile, const TileTextState& texts, const TileOverlay& overlay);

    // The single drawings, origin (x0, y0), tile width W and height H. The texts use the OSD font
    // at OsdPixelsForTile's height.
    void DrawOsdTexts(CDC* pDC, const TileTextState& texts, int osdMode, int x0, int y0, int W, int H);
    void DrawVideoLossText(CDC* pDC, int channel, int osdMode, int x0, int y0, int W, int H);
    void DrawSoundIcon(CDC* pDC, int kind, int x, bool top, int x0, int y0, int H);
    void DrawPlayStateIcon(CDC* pDC, int value, int x, bool top, int x0, int y0, int H);
    void DrawWatermarkIcon(CDC* pDC, int state, int x, int x0, int y0, int H);
    void DrawPtzIcon(CDC* pDC, int state, int x, int x0, int y0, int H);
    void DrawTamperedMark(CDC* pDC, int watermarkState, int x0, int y0, int W, int H);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
