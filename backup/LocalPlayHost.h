// What the older generation's local player needs of the main window: the save root, the two choices
// before a play (the "Time set" range and the list entry), the screen and its play panel, the clock,
// the decode and audio objects, and the program log. The main window implements it; tests fake it.
//
// Calls marked (play thread) come from the player's own thread; the rest from the user-interface
// thread. Screens are 1-16, panels 0-3.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/base/Types.h"
#include "playback/TimeSetRules.h"

class CAudioListenThread;
class CVideoThread;

class ILocalPlayHost {
public:
    virtual ~ILocalPlayHost() = default;

    virtual std::filesystem::path SaveRoot() const = 0;
    // The one-line box "Playback data not found!".
    virtual void ShowNotFound() = 0;
    // The "Time set" dialog over [*from, *to] (wall-clock seconds); false on Cancel.
    virtual bool ChooseRange(std::int32_t* from, std::int32_t* to) = 0;
    // The interval list over `entries` (sorted by start): the chosen entry and second; false on Cancel.
    virtual bool ChooseEntry(const std::vector<RecordingListEntry>& entries, int* selected,
                             std::int32_t* second) = 0;

    // The decode object of a channel and the audio object of the screen (mode 1: two channels).
    virtual CVideoThread* MakeVideoThread(int screen, int channel) = 0;
    virtual CAudioListenThread* MakeAudioThread(int screen, int mode) = 0;  // (play thread)
    virtual bool HasAudioOut() const = 0;

    // 0 free, 3 local play (either thread).
    virtual void SetScreenSource(int screen, int kind) = 0;
    // The block's split (play thread): split mode and button, the panel shown unless the screen is
    // full-screen, the channel mask cleared and the screen repainted.
    virtual void ShowBlockSplit(int screen, int mode, int button) = 0;
    virtual void RepaintScreen(int screen) = 0;
    virtual void SetScreenAudioChannel(int screen, int channel) = 0;  // (play thread)
    virtual int ScreenAudioChannel(int screen) const = 0;             // (play thread)
    // The screen is the selected one of the current view (play thread).
    virtual bool IsSelectedScreen(int screen) const = 0;
    // Back to live state: split 14, masks and split buttons reset, the play buttons cleared.
    virtual void ResetScreen(int screen) = 0;

    // The play panel of the screen (either thread).
    virtual void ShowSlider(int screen, bool show) = 0;
    virtual void SetSliderRange(int screen, int max) = 0;
    virtual void SetSliderPos(int screen, int pos) = 0;
    virtual void EnablePlayButton(int screen, int button, bool enable) = 0;  // buttons 1-7
    virtual void SetPlayButtonState(int screen, int button, int state) = 0;

    // The recording-time clock of the screen.
    virtual void CreateClock(int screen) = 0;
    virtual void ShowClockTime(int screen, DWORD time) = 0;  // (play thread)
    virtual void DestroyClock(int screen) = 0;
    // The strip under the panels.
    virtual void RepaintPlayStrip() = 0;

    // The program log's local-play record: 1 start, 2 stop (play thread).
    virtual void WriteLocalPlayLog(int subKind) = 0;
};
