// The slider picker: one slider between a minimum and a maximum with "-" and "+" steps, or up to three
// sliders for hours, minutes and seconds. It has no OK: the values in force when it closes, whatever
// closes it, are its report.
#pragma once

#include "setup/SetupPopup.h"
#include "ui/SkinSlider.h"

inline constexpr UINT IDD_SETUP_SLIDER_POPUP = 188;
inline constexpr UINT IDC_SLIDER_POPUP_NAME = 790;   // 790-792
inline constexpr UINT IDC_SLIDER_POPUP_VALUE = 793;  // 793-795
inline constexpr UINT IDC_SLIDER_POPUP_MINUS = 796;
inline constexpr UINT IDC_SLIDER_POPUP_PLUS = 797;
inline constexpr UINT IDC_SLIDER_POPUP_SLIDER = 510;  // 510-512

class CSetupSliderPopup : public CSetupPopup {
public:
    CSetupSliderPopup(CSetupPage* pOpener, int nItemType, const SliderPopupRequest& req, BOOL bTimeMode);
    int A() const { return m_a; }
    int B() const { return m_b; }
    int C() const { return m_c; }
    // "-" and "+" of the value mode.
    void Step(int nDelta);
    // A slider moved to a position (what WM_SLIDER_MOVE says).
    void OnSliderMoved(int k, int nPos);

    CSetupCell m_name[3], m_value[3], m_minus, m_plus;
    CSkinSlider m_slider[3];

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawRows(CDC* pDC) override;
    void Report() override;

private:
    SliderPopupRequest m_req;
    BOOL m_bTimeMode;
    SetupSliderPopupLayout m_layout;
    int m_a, m_b, m_c;
};
