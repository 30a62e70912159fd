// What the player of downloaded recordings needs of the main window: the screen it plays on (source,
// split, masks, the tiles' watermark states), the screen's play panel, the recording-time clock, the
// decode objects and the program log. The main window implements it; tests fake it.
//
// Calls marked (reader thread) come from the player's own thread; the rest from the user-interface
// thread. Screens are 1-16.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/Types.h"

class CAudioListenThread;
class CDecodeQueue;
struct FileFrame;

class IFilePlayerHost {
public:
    virtual ~IFilePlayerHost() = default;

    // The channel's decode object (an implementer may return its own kind of object).
    virtual CDecodeQueue* MakeVideoThread(int screen, int channel) = 0;
    // The audio object of the screen, and whether the PC can play sound at all (reader thread).
    virtual CAudioListenThread* MakeAudioThread(int screen) = 0;
    virtual bool HasAudioOut() const = 0;
    // The screen is the one heard in the current view; the channel heard on it (-1 none).
    virtual bool IsHeardScreen(int screen) const = 0;
    virtual int FocusChannel(int screen) const = 0;
    virtual void SetFocusChannel(int screen, int channel) = 0;
    // The screen moves its audio focus onto a shown channel of `mask` when the mask differs from
    // *last, which then takes it (reader thread). Without a screen's rule: onto the lowest channel.
    virtual void MoveAudioFocus(int screen, DWORD mask, DWORD* last) {
        mask &= 0xFFFF;
        if (mask == *last) return;
        *last = mask;
        const int focus = FocusChannel(screen);
        if (mask && (focus < 0 || focus > 15 || !(mask >> focus & 1)))
            for (int c = 0; c < 16; ++c)
                if (mask >> c & 1) {
                    SetFocusChannel(screen, c);
                    break;
                }
    }
    // Whether the focus channel is one of `mask` that the screen shows.
    virtual bool FocusShown(int screen, DWORD mask) const {
        const int focus = FocusChannel(screen);
        return focus >= 0 && focus < 16 && (mask >> focus & 1) && (VisibleMask(screen) >> focus & 1);
    }
    // The first shown channel when it is one of `mask`, with its place among them; -1 otherwise.
    virtual int SingleTileChannel(int screen, DWORD mask, int* position) const {
        const WORD shown = VisibleMask(screen);
        for (int c = 0; c < 16; ++c)
            if (shown >> c & 1) {
                if (!(mask >> c & 1)) return -1;
                int n = 0;
                for (int k = 0; k < c; ++k) n += mask >> k & 1;
                if (position) *position = n;
                return c;
            }
        return -1;
    }

    // 0 free, 3 local play (either thread).
    virtual void SetScreenSource(int screen, int kind) = 0;
    // Split mode and split button, the channel mask cleared and the screen repainted (reader thread).
    virtual void ShowChainSplit(int screen, int mode, int button) = 0;
    // The screen's present channels; true when that changed them (reader thread).
    virtual bool SetChannelMask(int screen, DWORD mask) = 0;
    virtual WORD VisibleMask(int screen) const = 0;
    // -1 not checked, 0 no mark, 1 verified, 2 tampered (reader thread).
    virtual void SetWatermarkState(int screen, int channel, int state) = 0;
    virtual void RepaintScreen(int screen) = 0;
    // Back to the 16-tile layout with its masks reset.
    virtual void ResetScreen(int screen) = 0;

    // The play panel of the screen (either thread): buttons 1-7.
    virtual void ShowSlider(int screen, bool show) = 0;
    virtual void SetSliderRange(int screen, int max) = 0;
    virtual void SetSliderPos(int screen, int pos) = 0;
    virtual void EnablePlayButton(int screen, int button, bool enable) = 0;
    virtual void SetPlayButtonState(int screen, int button, int state) = 0;
    virtual void SetSubButtonState(int screen, int button, int state) = 0;

    virtual void CreateClock(int screen) = 0;
    virtual void ShowClockTime(int screen, DWORD time) = 0;  // (reader thread)
    virtual void DestroyClock(int screen) = 0;
    virtual void RepaintPlayStrip() = 0;

    // The program log's local-play record: 1 start, 2 end (reader thread).
    virtual void WriteLocalPlayLog(int subKind) = 0;
    // The local setting "Watermark".
    virtual bool WatermarkOn() const = 0;
    // The tile mark of a frame just shown, from the player's own `verdict` (the integrity sum's);
    // kKeepWatermarkMark leaves the tile's mark as it is (reader thread). `data` holds the frame's
    // `length` bytes as read from the data file.
    static constexpr int kKeepWatermarkMark = -100;
    virtual int FrameWatermarkMark(const FileFrame& f, const BYTE* data, std::size_t length, int verdict) {
        (void)f;
        (void)data;
        (void)length;
        return verdict;
    }
    // One box naming a set found damaged while it played (reader thread; the host posts it).
    virtual void NoticeDamagedInPlay(const std::string& dataPath) = 0;
};
