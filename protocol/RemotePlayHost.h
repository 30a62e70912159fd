// What remote play asks of the main window beyond the screens themselves: the view and panel
// selection, the playback buttons of a screen's panel row, the older play clock window, the shown
// recording time, and the secondary playback buttons. The main window implements it; tests record the
// calls. Screens are 1-based (view x 4 + panel).
#pragma once

#include "platform/base/Types.h"

class IRemotePlayHost {
public:
    virtual ~IRemotePlayHost() = default;
    // The selected panel (1-4) of a view (0-3), and the selection itself.
    virtual int SelectedPanel(int view) const = 0;
    virtual void SelectView(int view) = 0;
    virtual void SelectScreenPanel(int panel) = 0;
    // The lit states of "Backward", "Playback" and "Pause" on the screen's playback buttons.
    virtual void SetPlayButtons(int screen, bool backward, bool playback, bool pause) = 0;
    // The fifth playback button (off while the older play runs) and the reset of all seven.
    virtual void EnableFifthPlayButton(int screen, bool enable) = 0;
    virtual void ResetPlayButtons(int screen) = 0;
    // The older play clock window of a screen; its values zeroed; the time it shows.
    virtual void CreatePlayClock(int screen) = 0;
    virtual void DestroyPlayClock(int screen) = 0;
    virtual void ZeroPlayClock(int screen) = 0;
    virtual DWORD ShownPlayTime(int screen) const = 0;
    // The strip of the main window that shows the play state.
    virtual void RepaintPlayStrip() = 0;
    // The screen repainted (no erase) `ms` from now, without blocking; false when it cannot be timed
    // from this thread, and the caller waits and repaints itself.
    virtual bool RepaintScreenLater(int /*screen*/, DWORD /*ms*/) { return false; }
    // "Tagged Archive" and the two event-jumping buttons of a screen; the event index they jump in.
    virtual void ShowSecondaryButtons(int screen, bool taggedArchive, bool eventJumps) = 0;
    virtual bool ScreenHasEventIndex(int screen) const = 0;
    virtual void FreeEventIndex(int screen) = 0;
    // A stop ends the screen's secondary-button mode (the other panels' "Tagged Archive" back on) and
    // hides its secondary buttons.
    virtual void EndSecondaryButtons(int screen) = 0;
};
