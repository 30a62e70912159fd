// What the connection asks of the screens that show its live video and remote play: the Multi screen
// of its recorder, the Single screen, and the main window's choice between them. The screens implement
// these (live/); tests use the same models or small fakes. Masks are the low 16 bits of a channel mask.
#pragma once

#include "media/TileScreen.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"

// The tile side (media/TileScreen.h) is what the decode loops draw through.
class IMultiScreen : public IMultiTiles {
public:
    virtual ~IMultiScreen() = default;

    // Present and has-video masks; with resetMap and mask 0 the identity tile map. True on a change.
    virtual bool SetChannelMask(DWORD mask, bool resetMap) = 0;
    virtual WORD GetChannelMask() const = 0;
    virtual void SetVideoMask(WORD mask) = 0;
    virtual void ClearNewFrameMask() = 0;

    // The same mode again turns the page unless the page advance is held; false with nothing present.
    virtual bool SetSplitMode(int splitMode) = 0;
    virtual void HoldPageAdvance(bool hold) = 0;
    virtual void SetPagesPerSplit(const int pages[15]) = 0;
    virtual void GetSplitState(int* mode, WORD* visibleTiles) const = 0;
    virtual WORD GetVisibleChannelMask() const = 0;
    // One-tile mode: the channel shown (and its position among mask's bits); -1 otherwise.
    virtual int GetFirstVisibleChannel() const = 0;
    virtual int GetSingleTileChannel(DWORD mask, int* position) const = 0;

    // The channel whose audio is heard.
    virtual int GetFocusIndex(DWORD mask) = 0;
    virtual bool IsFocusVisible(DWORD mask) const = 0;
    virtual void SetFocusMask(DWORD mask, DWORD* lastMask) = 0;
    virtual int FocusChannel() const = 0;
    virtual void SetFocusChannel(int channel) = 0;

    // 0 free, 1 live, 2 remote play, 3 local play.
    virtual int Source() const = 0;
    virtual void SetSource(int source) = 0;
    // The family of the recorder bound to the screen (0 none); family rules of the focus read it.
    virtual void SetSourceFamily(int family) = 0;
    virtual void ClearChannelEvents() = 0;
    // The recorder's event marks of one channel (bit `channel` of mask) or of all sixteen.
    virtual void SetEventChannel(DWORD /*mask*/, int /*channel*/) {}
    virtual void SetEventChannels(DWORD /*mask*/) {}
    virtual void Repaint(bool erase) = 0;
    // Local play: a tile's watermark state (-1 not checked, 0 no mark, 1 verified, 2 tampered).
    virtual void SetWatermarkState(int /*channel*/, int /*state*/) {}
    // Visible tiles whose channel is not in `keep` show the empty tile.
    virtual void RefreshTiles(WORD /*keep*/) { Repaint(false); }
    // The event list a search page left for the play it started here: its kind and selected row (the
    // event jumps read the kind), until FreeIndexItems releases it. False without one.
    virtual void SetEventIndex(int /*kind*/, int /*row*/) {}
    virtual bool EventIndex(int* /*kind*/) const { return false; }
    virtual void FreeIndexItems() {}
};

class ISingleScreen : public ISingleTiles {
public:
    virtual ~ISingleScreen() = default;
    virtual void AssignTile(int slot, int channel) = 0;
    virtual int FindTile(int slot, int channel) const = 0;
    virtual void ReleaseTile(int slot, int channel) = 0;
    virtual int GetFocusChannel(DWORD mask, int slot) const = 0;
    virtual int GetFocusIndex(DWORD mask, int slot) const = 0;
    virtual bool IsFocusVisible() const = 0;
    // The current group's focus position, -1 none; the live audio advances it over the 64 positions.
    virtual int FocusTile() const = 0;
    virtual void SetFocusTile(int tile) = 0;
    // The recorder's event marks of one channel (bit `channel` of mask) or of all sixteen.
    virtual void SetTileEvent(int /*slot*/, DWORD /*mask*/, int /*channel*/) {}
    virtual void SetTileEvents(int /*slot*/, DWORD /*mask*/) {}
    virtual void Repaint(bool erase) = 0;
};

// The main window's side: which mode it is in, its screens, whose audio is heard, and the split
// buttons of the screens' panel rows.
class ILiveScreenHost {
public:
    virtual ~ILiveScreenHost() = default;
    // 1 Single mode, 0 Multi mode.
    virtual int ScreenMode() const = 0;
    // Screen n (1-based) or null.
    virtual IMultiScreen* MultiScreen(int screen) = 0;
    virtual ISingleScreen* SingleScreen() = 0;
    // The 1-based number of the screen whose audio is heard.
    virtual int HeardScreen() const = 0;
    // The nine split buttons of the screen's panel row: all released, then `button` pressed (-1 none).
    virtual void SetScreenSplitButton(int screen, int button) = 0;

    // Remote play. The visible channels of the play screen at the last resynchronisation (families 2
    // and 3), and the recording time of the screen's play clock. A host without play screens keeps
    // neither.
    virtual WORD PlayVisibleMask() const { return 0; }
    virtual void SetPlayVisibleMask(WORD) {}
    virtual void SetPlayClock(int /*screen*/, DWORD /*recordingTime*/) {}

    // The reconnect's live restore: the view shown now (0-3), the lock that keeps the restore apart
    // from the window's own screen changes (null: none), and the saved tile layout of a recorder put
    // back on its screen.
    virtual int CurrentView() const { return 0; }
    virtual CCriticalSection* ReconnectLock() { return nullptr; }
    virtual void LoadScreenPosition(int /*slot*/, int /*which*/) {}
};
