// Picture adjustment per camera: four tabs choose Hue, Saturation, Contrast or Brightness, each row a
// slider 0..100 with its value. Dragging a ticked row moves every ticked row; Reset sets the ticked
// rows to 50.
#pragma once

#include <array>

#include "setup/SetupPage.h"
#include "setup/display_system/SetupChannelRows.h"
#include "ui/SkinSlider.h"

inline constexpr UINT IDD_SETUP_CAMERA_SETTING = 155;
inline constexpr UINT IDC_SETUP_CAMSET_TAB = 470;
inline constexpr UINT IDC_SETUP_CAMSET_SLIDER = 510;
inline constexpr UINT IDC_SETUP_CAMSET_VALUE = 806;

// The controls of row i (page pixels).
inline constexpr SetupRowControl kCameraSettingCheck = {IDC_SETUP_ROW_CHECK, 6, 30, 15, 15};
inline constexpr SetupRowControl kCameraSettingLabel = {IDC_SETUP_CHANNEL_LABEL, 28, 32, 50, 14};
inline constexpr SetupRowControl kCameraSettingSlider = {IDC_SETUP_CAMSET_SLIDER, 103, 33, 190, 9};
inline constexpr SetupRowControl kCameraSettingValue = {IDC_SETUP_CAMSET_VALUE, 315, 31, 72, 14};

// The record array a tab edits (0 Hue, 1 Saturation, 2 Contrast, 3 Brightness).
const DbU8& CameraSettingField(int tab);

class CSetupCameraSettingPage : public CSetupPage {
public:
    CSetupCameraSettingPage();
    void OnTab(int n);
    void OnSliderMove(int row);
    void OnSelectAll() { m_channelRows.SetAll(true); }
    void OnUnselectAll() { m_channelRows.SetAll(false); }
    void OnReset();
    int Tab() const { return m_nTab; }

    std::array<CSkinTextButton, 4> m_btnTab;
    CSkinTextButton m_btnSelectAll, m_btnUnselectAll, m_btnReset;
    CSetupChannelRows m_channelRows;
    std::array<CSkinSlider, 16> m_slider;
    std::array<CSkinLabel, 16> m_value;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetRow(int row, int v, bool store);
    int m_nTab = 0;
};
