// What the main window's control objects (top bar, screen controls) need of the window that owns them
// and of its screen windows. While a screen window is not open the window hands out none for it and
// every step that needs it is skipped.
#pragma once

#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/WinDefs.h"

class IMasterVolume;

// The Single-mode screen window, as the main window's controls drive it.
class ISingleScreenWindow {
public:
    virtual ~ISingleScreenWindow() = default;
    virtual void SetSplitMode(int mode) = 0;
    virtual void ClearOneTileToggle() = 0;
    virtual void UpdatePictureMask() = 0;
    virtual void SetGroupPageHold(bool bHold) = 0;
    // The focus tile (0-63, -1 none) of the current group and whether a tile is visible in it.
    virtual int GetFocusTile() const = 0;
    virtual void SetFocusTile(int tile) = 0;
    virtual bool IsFocusVisible(int tile) const = 0;
    virtual int GetCurrentGroup() const = 0;
    virtual void SetCurrentGroup(int group) = 0;
    // The split mode last chosen in a group.
    virtual int GetGroupSplitMode(int group) const = 0;
    virtual void SetScreenArea(const RECT& rc, COLORREF crBackground) = 0;
};

// One of the 16 Multi-mode screen windows.
class IMultiScreenWindow {
public:
    virtual ~IMultiScreenWindow() = default;
    virtual void SetScreenRect(const RECT& rc, int border, COLORREF crBackground) = 0;
    virtual void ShowScreen(BOOL bShow) = 0;
    virtual void SetSplitMode(int mode) = 0;
    // A split chosen from the main window: the one-tile toggle, the has-video mask and the page hold
    // are cleared and the mode is remembered.
    virtual void ResetForSplit(int mode) = 0;
    // The split mode on screen, whoever chose it (a button, the recorder's pick, a saved position).
    virtual int SplitMode() const = 0;
};

class IMainWindowParts {
public:
    virtual ~IMainWindowParts() = default;

    // Queries of the connections that commands refuse on.
    virtual bool IsRemoteSetupActive() const = 0;
    virtual bool IsLiveRequestPending() const = 0;
    virtual bool IsRemotePlayActive() const = 0;
    // A play panel button whose screen is in remote play; false when it is not the remote play's.
    virtual bool OnRemotePlayButton(UINT nId) = 0;
    // liveMask of every connection slot record.
    virtual void ClearLiveMasks() = 0;
    // The live sequence number of every logged-in connection whose live video runs, so frames queued
    // for the old layout are dropped.
    virtual void BumpLiveSequences() = 0;

    // Screen windows: creation and the ones that exist (null: none yet).
    virtual void OpenSingleScreen() = 0;
    virtual void CloseSingleScreen() = 0;
    virtual void OpenMultiScreens() = 0;
    virtual void CloseMultiScreens() = 0;
    virtual ISingleScreenWindow* SingleScreen() const = 0;
    // A top-bar command the screens take (Arrange and Full in Single mode, Save image in both); false:
    // not taken.
    virtual bool SingleScreenCommand(UINT nId) = 0;
    // The Smart command (the smart display); false: not taken.
    virtual bool SmartCommand() = 0;
    virtual IMultiScreenWindow* MultiScreen(int index) const = 0;
    // The OSD text mode of a screen: `index` -1 the Single screen, 0-15 a Multi screen; -1 when that
    // screen does not exist. Setting it repaints the screen.
    virtual int ScreenOsdMode(int index) const = 0;
    virtual void SetScreenOsdMode(int index, int mode) = 0;
    // Whether a local player shows its recording on screen `index` (its position slider shows).
    virtual bool IsLocalPlayOnScreen(int index) const = 0;

    // The master volume (null: the PC has no mixer).
    virtual IMasterVolume* Mixer() const = 0;
    // The monitor table (at most four) and the primary monitor's index in it.
    virtual std::vector<MONITORINFO> Monitors() const = 0;
    virtual int PrimaryMonitor() const = 0;

    // A Multi screen's split was changed from the window: the focus, the request and the repaint of the
    // recorder shown there follow it (the smart display keeps its live requests to itself).
    virtual void AfterScreenSplit(int nScreen, bool bSmartOn) = 0;

    // The parts of the window laid out by others after a size change: skin panels, site tree, clocks.
    virtual void LayoutWindowParts(int nWidth, int nHeight) = 0;
};
