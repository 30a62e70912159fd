// What the PTZ pad and its panels need of the program: the facts of their recorder's connection, the
// main window's PTZ messages, the connection's panel openers and closers, and the video area they keep
// to. The main window's host finds the connection by slot and generation each time, so a panel that
// outlives its connection reaches nothing of the next one in the slot.
#pragma once

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

class IPtzPad;
class IPtzPresetPanel;
class IDomeMenuPanel;

struct PtzFacts {
    bool connected = false;  // the slot still holds the connection the panel was made for
    int generation = 0;      // 0 older, 1 newer
    int family = 0;
    bool presetRight = true;  // the logged-in account may preset
    bool learnActive = false;
    bool padOpen = false;
    int padZoomMode = 0;
    int ptzChannel = 0;
    bool setLocked = false;  // the client's connection holds the preset panel's Set disabled
};

class IPtzHost {
public:
    virtual ~IPtzHost() = default;
    virtual PtzFacts Facts() const = 0;
    // WM_PTZ_PAD_KEY and WM_PTZ_PRESET to the main window, handled before these return.
    virtual void SendPadKey(WPARAM wParam, LPARAM lParam) = 0;
    virtual void SendPreset(WPARAM wParam, LPARAM lParam) = 0;
    // The client main window's PTZ Pan (0) or PTZ Zoom (1), which the client's pad keys run.
    virtual void RunMainPtzMode(int mode) = 0;
    // A dome sub-command through the connection; false when it has gone.
    virtual bool SendDomeKey(int subCommand) = 0;
    // The connection holds a learn sequence with this number.
    virtual void StartLearn(int number) = 0;
    virtual void OpenDomeMenuPanel() = 0;
    virtual void FocusPad() = 0;
    // Ends a running learn sequence, then closes an open preset panel.
    virtual void ClosePresetPanel() = 0;
    virtual void CloseDomeMenuPanel() = 0;
    // The open pad's dome-menu flag, which the screens read.
    virtual void SetDomeMenuOpen(bool open) = 0;
    virtual bool DomeMenuOpen() const = 0;
    // The windows have gone.
    virtual void PadGone(const IPtzPad* pad) = 0;
    virtual void PresetPanelGone(const IPtzPresetPanel* panel) = 0;
    virtual void DomeMenuPanelGone(const IDomeMenuPanel* panel) = 0;
    // The screens' area in screen coordinates, and the pad's window rectangle (empty without a pad).
    virtual CRect VideoArea() const = 0;
    virtual CRect PadRect() const = 0;
};
