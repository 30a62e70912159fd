// What the PTZ pad and its preset and dome panels decide, apart from their windows: the parameters of
// their messages to the main window, the preset panel's number entry, keys and OK, and where a panel
// dragged near an edge of the video area or near the pad comes to rest.
#pragma once

#include <array>

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"
#include "protocol/DeviceWindows.h"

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

// The program the panels serve: Zelkom, many recorders by slot, or the single-recorder client.
enum class PtzProgram { Zelkom, Client };

// How the panels differ between the programs.
struct PtzPanelForm {
    bool slotInMessages;       // WM_PTZ_PAD_KEY and WM_PTZ_PRESET: slot in wParam, the rest packed in lParam
    bool channelInPayload;     // PTZ_MOVE_REQ byte 2 is the PTZ channel (the client's recorder has it from
                               // PTZ_CHANNEL_REQ)
    bool domeMenuByRight;      // the Dome Menu key follows the family-4 preset right
    bool setLockable;          // the connection can hold Set disabled
    bool padLatchesOnShow;     // showing the pad latches its preset keys during a learn sequence
    bool padCloseTakesPanels;  // the pad's close ends a learn sequence and closes the other panels
    bool modeKeysThroughMain;  // Pan, Zoom and X run the main window's PTZ Pan and PTZ Zoom
    int alpha;                 // 0: the main window gives it at construction
    bool operator==(const PtzPanelForm&) const = default;
};
const PtzPanelForm& PtzPanelFormOf(PtzProgram program);

// Whether a panel has a recorder to reach: Zelkom's by a slot of its table, the client's always its one.
bool PtzPanelHasSlot(PtzProgram program, int slot);

// A window message's two parameters.
struct PtzMessage {
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool operator==(const PtzMessage&) const = default;
};
// WM_PTZ_PAD_KEY and WM_PTZ_PRESET as each program sends them. The client's: action or kind in wParam,
// key or number in lParam, no slot and no channel mask.
PtzMessage PtzPadKeyMessage(PtzProgram program, int slot, int ptzChannel, int action, int key);
PtzMessage PtzPresetMessage(PtzProgram program, int slot, int kind, int number);
// PTZ_MOVE_REQ's payload for a preset (sub-command kind + 8, the number) or a dome key (number 0).
std::array<BYTE, 4> PtzMoveReqPayload(PtzProgram program, int subCommand, int number, int ptzChannel);

// Where the connection opens each panel. Zelkom's pad: the main window's size less (165, 217); the
// client's: its client origin plus (730, 550). The preset and dome panels stand alike in both.
struct PtzPanelPlaces {
    ScreenRect pad, preset, dome;
};
PtzPanelPlaces PtzPanelPlacesOf(PtzProgram program, const MainGeometry& main);

// The client main window's Pan and Zoom buttons (and the pad's keys that run them): what pressing one does.
enum class PtzModeButtonAction { Nothing, Refuse, Open, Switch, Close };
PtzModeButtonAction PtzModeButtonOf(bool liveOn, bool ptzRight, bool padOpen, int padMode, int pressed);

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
