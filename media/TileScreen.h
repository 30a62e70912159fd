// Where the decode loops put their pictures: the tile side of the screens. The Single screen takes a
// tile index 0-63 of its current group, a Multi screen the channel. A loop writes a picture into the
// tile's buffer (the decode object's mapping) and asks for a repaint; the screen draws from the buffer
// on its own thread, under the tile's lock. The screens implement these (live/); tests use the same
// models.
#pragma once

#include <cstddef>

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

// Sound-icon kinds and OSD modes as the screens draw them.
enum : int { kTileIconNone = -1, kTileIconHeard = 0, kTileIconShown = 1 };
// A tile title's buffer.
inline constexpr int kTileTitleSize = 260;

class ITileScreen {
public:
    virtual ~ITileScreen() = default;

    virtual void LockTile(int tile) = 0;
    virtual void UnlockTile(int tile) = 0;
    virtual BYTE* GetTileBuffer(int tile) const = 0;
    // Zero-fills the first `bytes` bytes of the tile's buffer (at most the buffer).
    virtual void ClearTileBuffer(int tile, std::size_t bytes) = 0;
    // (Re)makes the tile's surface when its size changed; width is the stride width.
    virtual void PrepareYuvSurface(int tile, int width, int height) = 0;
    // Uploads the tile's buffer to its surface and asks for a repaint.
    virtual void DrawTile(int tile) = 0;
    // The RGB24 picture the caller copied top-down into the tile's buffer, turned bottom-up (family-3
    // stacked fields woven as the screen's rule says); `work` holds at least width x height x 3 bytes.
    virtual void StoreRgbPicture(int tile, int width, int height, BYTE* work) = 0;
    // 1 YUV surfaces, 0 RGB.
    virtual void GetDrawMode(BYTE* bYuv) const = 0;
    // 0 name and size, 1 name only, other values no name text.
    virtual void GetOsdMode(int* mode) const = 0;
    // faceName holds 32 characters.
    virtual void GetOsdFont(int* pointSize, int* weight, char* faceName) const = 0;
    virtual SIZE GetTileSize(int tile) const = 0;
    // The title (kTileTitleSize bytes, terminated) prefixed and fitted to the tile's width in place;
    // the loops show it as it comes back.
    virtual void SetTileTitle(int tile, int tileWidth, char* title) = 0;
    virtual int GetTileFps(int tile) const = 0;
    virtual void CountTileFrame(int tile) = 0;
    virtual void SetTileOsdText(int tile, const char* nameText, const char* rateText, int nameLength,
                                int rateLength, COLORREF nameColour, COLORREF rateColour) = 0;
    virtual void SetTileAudioIcon(int tile, int kind, int x, BOOL bTop) = 0;
    // The one-tile flag; every loop clears it when it starts.
    virtual void SetChannelFull(BYTE full) = 0;
};

class IMultiTiles : public ITileScreen {
public:
    // The channel's picture buffer: the decode object's mapping (null clears it).
    virtual void SetTileBuffer(int channel, BYTE* buffer) = 0;
    // In place on the channel's buffer; method 1 averages neighbouring lines, 0 doubles lines.
    virtual void Deinterlace(int tile, int width, int height, BOOL bRgb, int method) = 0;
    virtual void SetPlayIconPos(int tile, int x, BOOL bTop) = 0;
    virtual void SetWatermarkIconPos(int tile, int x, BOOL bTop) = 0;
    virtual void MarkChannelFrame(int channel) = 0;
    virtual void MarkChannelVideo(int channel) = 0;
    // The family of the screen's stream, written by each Multi loop when it starts.
    virtual void SetStreamFamily(int family) = 0;
    // The channel's picture size and time, written under the channel's tile lock.
    virtual void SetChannelPicture(int channel, int width, int height) = 0;
    virtual void SetChannelTime(int channel, DWORD time) = 0;
    // -1 no source, 0 hidden, 1 shown, 2 shown and focused.
    virtual int GetTileState(int sourceKind, int channel) const = 0;
    virtual int GetTileStateRemote(int sourceKind, int channel) const = 0;
};

class ISingleTiles : public ITileScreen {
public:
    virtual void AssignTile(int slot, int channel) = 0;
    virtual int FindTile(int slot, int channel) const = 0;
    virtual void SetTileInfo(int tile, int width, int height, DWORD pictureTime, int family,
                             int bufferSize) = 0;
    virtual void SetTileBuffer(int tile, BYTE* buffer) = 0;
    // Finds the tile of (slot, channel) first; nothing when there is none.
    virtual void Deinterlace(int slot, int channel, int width, int height, BOOL bRgb, int method) = 0;
    virtual int CurrentGroup() const = 0;
    virtual void SetTileFamily(int group, int tile, int family) = 0;
    // -1 no tile, 0 channel absent, 1 shown, 2 shown and focused.
    virtual int GetTileState(int tile) const = 0;
    virtual int DualMonitorTile() const = 0;
};

// The pixel work behind Deinterlace and StoreRgbPicture, shared by the screens and their tests.
// Method 0 copies every even line over the odd line below it; method 1 replaces every odd line that
// has lines on both sides by the truncated mean of the two (the last line stays); each plane alike.
// YUV: planar 4:2:0 with `width` bytes a luma line, the chroma planes behind it; RGB: `width` pixels
// of 3 bytes a line.
void DeinterlacePicture(BYTE* buffer, int width, int height, bool bRgb, int method);
// Top-down RGB24 in `buffer` to bottom-up through `work`; with bWeave the first half of the lines
// (one field) goes to the even lines and the second half to the odd lines.
void StoreRgbBottomUp(BYTE* buffer, int width, int height, BYTE* work, bool bWeave);
