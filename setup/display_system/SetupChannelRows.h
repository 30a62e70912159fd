// The per-channel rows the camera pages and the On/Off sub-pages share: a check box and a "CHnn" label
// in front of each row, rows at or past the channel count left out, and "Select all" / "Unselect all".
// A change on a ticked row goes to every ticked row (SetupTargetRows).
#pragma once

#include <array>

#include "platform/ui/Gdi.h"
#include "setup/SetupHost.h"
#include "setup/SetupPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinCheckButton.h"
#include "ui/SkinLabel.h"

inline constexpr int kSetupRowPitch = 23;
// IDC_SETUP_SELECT_ALL, IDC_SETUP_UNSELECT_ALL and IDC_SETUP_ROW_CHECK are the page pattern's.
inline constexpr UINT IDC_SETUP_RESET = 482;
inline constexpr UINT IDC_SETUP_CHANNEL_LABEL = 790;

// One control of a row: row i has id firstId + i and stands kSetupRowPitch * i below row 0.
struct SetupRowControl {
    UINT firstId;
    int x, y, w, h;
};
CRect SetupRowControlRect(const SetupRowControl& c, int row);

// The rows a page shows: the connection's channel count (4, 8 or 16), 16 without a connection.
int SetupPageChannelCount(const SetupFacts& facts);

// "CH01" .. "CH16".
CString SetupChannelCaption(int row);

// The command buttons' look: strip 2258, white captions, yellow while pressed or hovered.
void SetupStyleCommandButton(CSkinTextButton& b, CWnd* parent, UINT id, UINT caption, int x, int y);

class CSetupChannelRows {
public:
    // Creates the check boxes and labels of rows 0 .. channels - 1.
    void Create(CWnd* parent, int channels, const SetupRowControl& check, const SetupRowControl& label);
    int Channels() const { return m_nChannels; }
    unsigned TickedMask() const;
    void SetAll(bool ticked);
    // The rows a change on `row` reaches.
    std::vector<int> Targets(int row) const;

    std::array<CSkinCheckButton, 16> m_check;
    std::array<CSkinLabel, 16> m_label;

private:
    int m_nChannels = 0;
};
