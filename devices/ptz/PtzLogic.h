// What the PTZ pad and its preset and dome panels decide, apart from their windows: the parameters of
// their messages to the main window, the preset panel's number entry, keys and OK, and where a panel
// dragged near an edge of the video area or near the pad comes to rest.
#pragma once

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

inline constexpr UINT WM_PTZ_PAD_KEY_MSG = 0x5239;
inline constexpr UINT WM_PTZ_PRESET_MSG = 0x523F;

// Preset kinds of WM_PTZ_PRESET; the recorder's sub-command is kind + 8.
enum PtzPresetKind : int {
    kPtzKindSet = 0,
    kPtzKindCall = 1,
    kPtzKindLearnStart = 2,
    kPtzKindLearnEnd = 3,
    kPtzKindLearnCall = 4,
    kPtzKindTour = 9,
};
// Dome sub-commands the panels send themselves.
enum PtzDomeKey : int {
    kPtzDomeMenuAccess = 13,
    kPtzDomeMenuEnter = 14,
    kPtzDomeMenuEsc = 15,
    kPtzDomeMenuLeave = 16,
};

// WM_PTZ_PAD_KEY's lParam: the channel mask (1 << channel modulo 32, cut to 16 bits) << 16 |
// action << 8 | key. Action 0 pressed, 1 released; key 0 Up, 1 Down, 2 Left, 3 Right, 4 preset.
DWORD PtzPadKeyParam(int ptzChannel, int action, int key);
// WM_PTZ_PRESET's lParam.
DWORD PtzPresetParam(int kind, int number);

// The preset panel's mode (0 Preset, 1 Learn), action (0 Set, 1 Call, 2 Tour) and number (0 none).
struct PtzPresetPanelState {
    int panelMode = 0;
    int action = 1;
    int number = 0;
    bool operator==(const PtzPresetPanelState&) const = default;
};
// The number after a digit key: d 1-9, the key 0 as 10.
int PtzPresetEnterDigit(const PtzPresetPanelState& s, int digit);

// Keys of the preset panel that change mode or action.
enum class PtzPresetKey { Preset, Learn, Set, Call, Tour };
// The state after such a key; setAllowed false (a family-4 account without the preset right) ignores Set.
PtzPresetPanelState PtzPresetOnKey(const PtzPresetPanelState& s, PtzPresetKey key, bool setAllowed);

// How the panel's keys look in a state: skin states (1 selected) and what is shown.
struct PtzPresetPanelLook {
    int preset = 0, learn = 0, set = 0, call = 0, tour = 0;
    bool zeroShown = true, tourShown = true;
    bool operator==(const PtzPresetPanelLook&) const = default;
};
PtzPresetPanelLook PtzPresetLookOf(const PtzPresetPanelState& s);

// What OK does.
struct PtzPresetOkResult {
    bool send = false;  // WM_PTZ_PRESET goes to the main window
    int kind = 0;
    bool startLearn = false;  // the connection holds the learn sequence with this number
    bool stayOpen = false;    // the panel stays with the number cleared; otherwise it closes
    bool operator==(const PtzPresetOkResult&) const = default;
};
// With number 0 nothing happens and the panel stays. `connected` false: nothing is sent, the panel closes.
PtzPresetOkResult PtzPresetOk(const PtzPresetPanelState& s, bool connected, int generation, int family);

// Whether Set and the Dome Menu key act for the logged-in account.
bool PtzPresetRightAllows(int family, bool presetRight);

// A panel's proposed top-left (x, y) and size, snapped to the video area: within 20 pixels of an edge
// it touches that edge, and it cannot leave the area.
void PtzSnapToArea(const CRect& area, int& x, int& y, int cx, int cy);
// The dome panel first snaps to the pad's rectangle, then to the area.
void PtzSnapDomeToPad(const CRect& pad, const CRect& area, int& x, int& y, int cx, int cy);
