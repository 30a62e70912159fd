// The System menu's Smart page: the recorder's disk health check, the disk temperature that raises
// its alarm (0 none) on a slider, and whether a warning box comes up.
#pragma once

#include <span>

#include "setup/SetupPage.h"
#include "ui/SkinLabel.h"
#include "ui/SkinSlider.h"

inline constexpr UINT IDD_SETUP_SMART = 999;
inline constexpr UINT IDC_SMART_SLIDER = 510;
inline constexpr UINT IDC_SMART_TEMP_CAPTION = 791;
inline constexpr UINT IDC_SMART_TEMP_VALUE = 793;
inline constexpr UINT IDC_SMART_ON = 550;   // 550 + row
inline constexpr UINT IDC_SMART_OFF = 570;  // 570 + row
inline constexpr int kSmartTempMax = 99;

enum SmartRow { kSmartCheck, kSmartMessage, kSmartRows };
std::span<const SetupRow> SmartRows();
// "None" for 0, else "%02d (C)".
CString SmartTempText(int limit);

class CSetupSmartPage : public CSetupPage {
public:
    CSetupSmartPage();
    void OnTempSlider();

    CSkinSlider m_slider;
    CSkinLabel m_tempCaption, m_tempValue;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CBitmap m_bmpRow;
};
