/*
 * Computes what the pad, the preset panel and the dome panel need without touching a window:
 * message and payload packing, the preset panel's next state and look, snapping and opening
 * places. The functions keep no state of their own, so the caller holds the panel state and passes
 * it in again with each key. Differences between the two programs come from the table in
 * PtzPanelFormOf, except for the opening places, which test the program directly.
 */
#include "devices/ptz/PtzLogic.h"

#include "records/ModelFamily.h"

// Bits 16-31 hold the channel as a mask, 8-15 the action, 0-7 the key. Channel 2, action 1, key 3
// gives 0x00040103. Channels 16 to 31 fall outside the 16-bit mask and give 0; channel 32 wraps
// round to channel 0's bit.
DWORD PtzPadKeyParam(int ptzChannel, int action, int key) {
    const DWORD mask = (1u << (static_cast<unsigned>(ptzChannel) % 32u)) & 0xFFFFu;
    return mask << 16 | (static_cast<DWORD>(action) & 0xFFu) << 8 | (static_cast<DWORD>(key) & 0xFFu);
}

DWORD PtzPresetParam(int kind, int number) {
    return (static_cast<DWORD>(kind) & 0xFFFFu) << 16 | (static_cast<DWORD>(number) & 0xFFFFu);
}

// Digit 10 is the 0 key. Learn keeps a single digit, Tour takes 1 to 4 and goes to 0 on 5 to 10,
// and otherwise digits shift in from the right: 123 and then 4 gives 1234 % 1000 = 234.
int PtzPresetEnterDigit(const PtzPresetPanelState& s, int digit) {
    if (digit < 1 || digit > 10) return s.number;
    const int value = digit == 10 ? 0 : digit;
    if (s.panelMode == 1) return value;
    if (s.action == 2) return digit <= 4 ? digit : 0;
    if (s.number == 0) return value;
    // Only the last three digits stay.
    return (s.number * 10 + value) % 1000;
}

PtzPresetPanelState PtzPresetOnKey(const PtzPresetPanelState& s, PtzPresetKey key, bool setAllowed) {
    PtzPresetPanelState n = s;
    switch (key) {
        case PtzPresetKey::Preset:
            n = {0, 1, 0};
            break;
        case PtzPresetKey::Learn:
            n = {1, 1, 0};
            break;
        case PtzPresetKey::Set:
            if (!setAllowed) return s;
            n.action = 0;
            n.number = 0;
            break;
        case PtzPresetKey::Call:
            n.action = 1;
            n.number = 0;
            break;
        case PtzPresetKey::Tour:
            // The key is hidden in Learn mode and while Set is selected.
            if (s.panelMode != 0 || s.action == 0) return s;
            // A second press goes back from Tour to Call. The number is cleared, since it was
            // typed for the other operation.
            n.action = s.action == 2 ? 1 : 2;
            n.number = 0;
            break;
    }
    return n;
}

PtzPresetPanelLook PtzPresetLookOf(const PtzPresetPanelState& s) {
    PtzPresetPanelLook l;
    l.preset = s.panelMode == 0 ? 1 : 0;
    l.learn = s.panelMode == 1 ? 1 : 0;
    l.set = s.action == 0 ? 1 : 0;
    // Tour is a form of Call: Call stays lit beside it.
    l.call = s.action != 0 ? 1 : 0;
    l.tour = s.action == 2 ? 1 : 0;
    l.zeroShown = s.panelMode == 0;
    l.tourShown = s.panelMode == 0 && s.action != 0;
    return l;
}

PtzPresetOkResult PtzPresetOk(const PtzPresetPanelState& s, bool connected, int generation, int family) {
    PtzPresetOkResult r;
    // A number of 0 counts as none entered, so preset 0 cannot be sent.
    if (s.number == 0) {
        r.stayOpen = true;
        return r;
    }
    if (!connected) return r;
    r.send = true;
    if (s.panelMode == 0) {
        r.kind = s.action == 2 ? kPtzKindTour : s.action;
    } else if (s.action == 0) {
        r.kind = kPtzKindLearnStart;
        r.startLearn = true;
    } else {
        r.kind = kPtzKindLearnCall;
    }
    // One preset after another can be called on the newer cameras of these families.
    r.stayOpen = generation == 1 && (family == MF_P7000 || family == MF_P6000) && r.kind == kPtzKindCall;
    return r;
}

bool PtzPresetRightAllows(int family, bool presetRight) {
    return family != MF_M7000 || presetRight;
}

// An edge less than 20 pixels inside the area's, or beyond it, is pulled onto it: with left 0, x
// 19 becomes 0 and x 20 stays. Right and bottom are tested last, so they win for a window too
// large for the area.
void PtzSnapToArea(const CRect& area, int& x, int& y, int cx, int cy) {
    if (x - 20 < area.left) x = area.left;
    if (y - 20 < area.top) y = area.top;
    if (x + cx + 20 > area.right) x = area.right - cx;
    if (y + cy + 20 > area.bottom) y = area.bottom - cy;
}

void PtzSnapDomeToPad(const CRect& pad, const CRect& area, int& x, int& y, int cx, int cy) {
    if (y + cy > pad.top && y < pad.bottom) {
        if (x + cx < pad.left) {
            if (pad.left - (x + cx) < 20) {
                x = pad.left - cx;
                y = pad.top;
            }
        } else if (x > pad.right) {
            if (x - pad.right < 20) {
                x = pad.right;
                y = pad.top;
            }
        } else if (x + cx > pad.left && x < pad.right) {
            // The panel overlaps the pad, so it goes to the side its centre is nearer, or to the
            // other if there is no room. With a pad from 500 to 647, x 550 and cx 54, the centre
            // 577 is past 573, so x becomes 647, or 446 when area.right is below 701.
            const bool leftHalf = x + cx / 2 <= pad.left + (pad.right - pad.left) / 2;
            if (leftHalf)
                x = pad.left - cx >= area.left ? pad.left - cx : pad.right;
            else
                x = pad.right + cx <= area.right ? pad.right : pad.left - cx;
            y = pad.top;
        }
    }
    // Runs last so that the area's edges win over the pad.
    PtzSnapToArea(area, x, y, cx, cy);
}

const PtzPanelForm& PtzPanelFormOf(PtzProgram program) {
    static constexpr PtzPanelForm kForms[] = {
        // slot  channel dome-right set-lock latch  close-all main  alpha
        {true, true, true, false, true, true, false, 200},   // Zelkom
        {false, false, false, true, false, false, true, 0},  // client
    };
    return kForms[program == PtzProgram::Client ? 1 : 0];
}

bool PtzPanelHasSlot(PtzProgram program, int slot) {
    return !PtzPanelFormOf(program).slotInMessages || slot >= 0;
}

PtzMessage PtzPadKeyMessage(PtzProgram program, int slot, int ptzChannel, int action, int key) {
    if (!PtzPanelFormOf(program).slotInMessages)
        return {static_cast<WPARAM>(action & 0xFF), static_cast<LPARAM>(key & 0xFF)};
    return {static_cast<WPARAM>(slot), static_cast<LPARAM>(PtzPadKeyParam(ptzChannel, action, key))};
}

PtzMessage PtzPresetMessage(PtzProgram program, int slot, int kind, int number) {
    if (!PtzPanelFormOf(program).slotInMessages)
        return {static_cast<WPARAM>(kind & 0xFFFF), static_cast<LPARAM>(number & 0xFFFF)};
    return {static_cast<WPARAM>(slot), static_cast<LPARAM>(PtzPresetParam(kind, number))};
}

std::array<BYTE, 4> PtzMoveReqPayload(PtzProgram program, int subCommand, int number, int ptzChannel) {
    const int channel = PtzPanelFormOf(program).channelInPayload ? ptzChannel : 0;
    // The number is split: 300 (0x012C) puts 0x2C in byte 1 and 0x01 in byte 3, with the channel
    // between them.
    return {static_cast<BYTE>(subCommand), static_cast<BYTE>(number & 0xFF),
            static_cast<BYTE>(channel & 0xFF), static_cast<BYTE>((number >> 8) & 0xFF)};
}

PtzPanelPlaces PtzPanelPlacesOf(PtzProgram program, const MainGeometry& g) {
    PtzPanelPlaces p;
    if (program == PtzProgram::Client)
        p.pad = {g.clientLeft + 730, g.clientTop + 550, 147, 171};
    else
        p.pad = {g.width - 165, g.height - 217, 147, 171};
    p.preset = {g.clientLeft, g.clientBottom - 261, 320, 200};
    p.dome = {g.clientRight - 201, g.clientBottom - 200, 54, 171};
    return p;
}

PtzModeButtonAction PtzModeButtonOf(bool liveOn, bool ptzRight, bool padOpen, int padMode, int pressed) {
    // Tested before the right, so a press while live is off is ignored and not refused.
    if (!liveOn) return PtzModeButtonAction::Nothing;
    if (!ptzRight) return PtzModeButtonAction::Refuse;
    if (!padOpen) return PtzModeButtonAction::Open;
    return padMode == pressed ? PtzModeButtonAction::Close : PtzModeButtonAction::Switch;
}
