// What the older-generation and P7000 decode loops and the tiles' sound icons read beyond the tile
// side of the screens: the MPEG-4 decoder and the ivnet lock of the main window, the connection's
// channel masks and play state, the two local players, and the dual-monitor window. The main window
// implements it; tests use a fake.
#pragma once

#include <cstddef>

#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"

class IDecodeHost;

// The connection in a slot, as the loops and the sound icons see it.
struct LoopConnectionState {
    int family = 0;
    WORD receivedMask = 0;  // channels the recorder sends
    bool liveOn = false;
    bool covertMarked = false;  // the channel's bit of the recorder's covert mask
    DWORD audioMask = 0;
    int playMode = 0;  // 3 forward play
    int playSpeed = 0;
};

// The player of older-generation recordings.
struct LocalPlayState {
    DWORD clockTime = 0;  // 0 without a clock
    WORD channelMask = 0;
    BYTE audioMode = 0;  // high nibble 0x10: channels 0-3 carry audio; 0x20: only the focus channel
};

// The player of newer recordings.
struct FilePlayerState {
    int playMode = 0;  // 3 forward play
    int speed = 0;     // 1 normal
};

// The window that mirrors the Single screen's dual-monitor tile.
class IDualMonitor {
public:
    virtual ~IDualMonitor() = default;
    virtual bool IsShown() const = 0;
    virtual bool HasYuvSurface() const = 0;
    virtual bool PrepareYuvSurface(int width, int height) = 0;
    virtual void ReleaseYuvSurface() = 0;
    virtual BYTE* GetPictureBuffer() = 0;
    virtual std::size_t PictureBufferSize() const = 0;
    virtual void DrawPicture() = 0;
    virtual void GetSurfaceSize(int* width, int* height) const = 0;
    virtual void SetSurfaceSize(int width, int height) = 0;
    virtual void SetPicture(int width, int height, int family) = 0;
    // Held around a copy into the picture buffer.
    virtual CCriticalSection& PictureLock() = 0;
    // Repaints the whole window (with erase: without a picture).
    virtual void Invalidate(bool erase) = 0;
};

class IDecodeLoopSources {
public:
    virtual ~IDecodeLoopSources() = default;
    virtual IDecodeHost* Mpeg4Decoder() = 0;
    virtual CCriticalSection* IvnetLock() = 0;
    // False when the slot holds no connection.
    virtual bool LoopConnection(int slot, int channel, LoopConnectionState* out) const = 0;
    virtual void SetChannelHidden(int slot, int channel, BYTE hidden) = 0;
    // False when there is no such player.
    virtual bool LocalPlay(LocalPlayState* out) const = 0;
    virtual bool FilePlayer(FilePlayerState* out) const = 0;
    virtual IDualMonitor* DualMonitor() = 0;
    // Multi screen `screen` (1-based): its channel masks, and the channel whose audio is heard.
    virtual void SetScreenChannelMask(int screen, DWORD mask) = 0;
    virtual int ScreenFocusChannel(int screen) const = 0;
    // The draws of frames that carry the hidden mark (screen 0: the Single screen), and the Single
    // screen's paint hold of a tile.
    virtual void DrawTileNoUpdate(int screen, int tile) = 0;
    virtual void SetTilePaintHold(int tile, BOOL hold) = 0;
};

// The sound icon a tile gets; `set` false leaves the icon as it was.
struct TileAudioQuery {
    bool single = false;
    int sourceKind = 0;
    bool present = false;  // the connection (live, remote play) or the file player (local play)
    bool slotNegative = false;
    bool audioRunning = false;
    int state = -1;           // GetTileState (kind, tile), or for the other form GetTileStateRemote
    int liveState = -1;       // GetTileState (1, tile)
    bool hiddenRule = false;  // family 3 (local play: model 3 or 9): a hidden tile loses its icon
};
struct TileAudioIcon {
    bool set = false;
    int kind = -1;
    bool atZero = false;  // x 0 in place of the text position
};
TileAudioIcon ChooseTileAudioIcon(const TileAudioQuery& q, bool alt);

// Bytes a family's picture takes in the dual-monitor copy.
std::size_t DualMonitorCopySize(int family);
