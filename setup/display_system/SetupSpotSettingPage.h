// The spot monitor's page: the Mode tab picks how the spot output runs (one camera, quad or nine-way
// groups in sequence, sixteen-way, or the cameras of an alarm, motion or audio event), the Duration
// tab sets the dwell of each camera or group, and the event tab which cameras an event shows.
// Choosing a group mode gives every camera of a group its leader's dwell at once.
#pragma once

#include <array>
#include <vector>

#include "records/DbRecord.h"
#include "setup/SetupPage.h"
#include "setup/display_system/SetupChannelRows.h"
#include "ui/SkinLabel.h"
#include "ui/SkinSlider.h"

inline constexpr UINT IDD_SETUP_SPOT_SETTING = 159;
inline constexpr UINT IDC_SPOT_TAB_MODE = 470;
inline constexpr UINT IDC_SPOT_TAB_DURATION = 471;
inline constexpr UINT IDC_SPOT_TAB_EVENT = 472;
inline constexpr UINT IDC_SPOT_ETC = 482;
inline constexpr UINT IDC_SPOT_CHECK = 490;       // 490 + camera
inline constexpr UINT IDC_SPOT_SLIDER = 510;      // 510 + camera
inline constexpr UINT IDC_SPOT_EVENT_ON = 550;    // 550 + camera
inline constexpr UINT IDC_SPOT_EVENT_OFF = 570;   // 570 + camera
inline constexpr UINT IDC_SPOT_MODE_ON = 590;     // 590 + mode row
inline constexpr UINT IDC_SPOT_MODE_OFF = 597;    // 597 + mode row
inline constexpr UINT IDC_SPOT_ROW_LABEL = 790;   // Alarm, Motion, Audio Event
inline constexpr UINT IDC_SPOT_CH_LABEL = 793;    // 793 + camera
inline constexpr UINT IDC_SPOT_DWELL_TEXT = 809;  // 809 + camera
inline constexpr UINT IDC_SPOT_QUAD_TEXT = 825;   // 825 + group of 4
inline constexpr UINT IDC_SPOT_NINE_TEXT = 829;   // 829 + group of 8

inline constexpr int kSpotModes = 7;
inline constexpr int kSpotDwellSteps = 48;  // slider positions, 5 s each

// The leader of a camera's group in a mode (0 one camera, 1 groups of 4, 2 groups of 8); -1 when the
// mode has no dwell.
int SpotGroupLeader(int mode, int camera);
// A new mode gives every camera its group leader's dwell (all 16 cameras).
void ApplySpotGrouping(DbRecord& db, int mode);
// The cameras below n whose dwell a move of camera `moved`'s slider sets: its group, and every ticked
// camera when its own box is ticked.
std::vector<int> SpotDwellTargets(int mode, int moved, unsigned ticked, int n);
// "15 s".
CString SpotDwellText(int seconds);

// The Duration tab for a mode and channel count: background index 0 means the tab shows nothing
// (modes 3 to 6, quads on 4 channels, nine-way on 8).
struct SpotDurationLayout {
    int background = 0;
    struct Row {
        bool shown = false;
        CRect check, slider, text;
        UINT textId = 0;
    };
    std::array<Row, 16> rows;
};
SpotDurationLayout ComputeSpotDurationLayout(int mode, int n);

// The Mode tab's rows: shown, and the y of the On / Off buttons (family 3 offers 1, 4, 9, 16 and
// Motion only, Motion moved up under 16).
struct SpotModeLayout {
    std::array<bool, kSpotModes> shown{};
    std::array<int, kSpotModes> y{};
    std::array<bool, kSpotModes> enabled{};
};
SpotModeLayout ComputeSpotModeLayout(int family, int n);

class CSetupSpotSettingPage : public CSetupPage {
public:
    CSetupSpotSettingPage();

    void ShowModeTab();
    void ShowDurationTab();
    void ShowEventTab();
    void SetSpotMode(int b);
    void SetEventOn(int k) { SetEvent(k, true); }
    void SetEventOff(int k) { SetEvent(k, false); }
    void OnGroupCheck(int leader);
    void OnDwellSlider(int camera, int pos);
    int Tab() const { return m_nTab; }
    int BackgroundIndex() const { return m_nBack; }
    int Channels() const { return m_nChannels; }

    std::array<CSkinTextButton, 3> m_btnTab;
    CSkinTextButton m_btnSelectAll, m_btnUnselectAll, m_btnEtc;
    std::array<CSkinCheckButton, 16> m_check;
    std::array<CSkinSlider, 16> m_slider;
    std::array<CSkinTextButton, kSpotModes> m_btnModeOn, m_btnModeOff;
    std::array<CSkinTextButton, 16> m_btnEventOn, m_btnEventOff;
    std::array<CSkinLabel, 3> m_rowLabel;
    std::array<CSkinLabel, 16> m_chLabel, m_dwellText;
    std::array<CSkinLabel, 4> m_quadText;
    std::array<CSkinLabel, 2> m_nineText;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetEvent(int k, bool on);
    void ShowModeButtons(bool show);
    void ShowEventButtons(bool show);
    void ShowTabs(int selected);
    void SetBackground(int index);
    CSkinLabel& GroupText(int mode, int camera);
    unsigned TickedMask() const;
    int m_nTab = 0;
    int m_nBack = 0;
    int m_nChannels = 16;
    int m_nFamily = 1;
    std::array<CBitmap, 4> m_bmpBacks;
};
