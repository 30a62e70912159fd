// Family 3's Record > Alarm sub-page: which cameras each of four sensors is linked to, On or Off per
// camera row, with the ticked-rows rule. A sensor tab shows that sensor and unticks every row.
#pragma once

#include <array>
#include <memory>

#include "setup/SetupPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_SENSOR_LINK = 10089;
inline constexpr UINT IDC_SENSORLINK_TAB = 470;    // + sensor
inline constexpr UINT IDC_SENSORLINK_ON = 550;     // + camera
inline constexpr UINT IDC_SENSORLINK_OFF = 570;    // + camera
inline constexpr UINT IDC_SENSORLINK_LABEL = 790;  // + camera

class CSetupSensorLinkPage : public CSetupPage {
public:
    CSetupSensorLinkPage();
    ~CSetupSensorLinkPage() override;

    int Sensor() const { return m_nSensor; }
    void SelectSensor(int s);
    CSkinTextButton* Tab(int s) const { return s >= 0 && s < 4 ? m_tab[s].get() : nullptr; }
    CSkinTextButton* OnButton(int c) const { return c >= 0 && c < 16 ? m_on[c].get() : nullptr; }
    CSkinTextButton* OffButton(int c) const { return c >= 0 && c < 16 ? m_off[c].get() : nullptr; }
    CSkinTextButton* PrevButton() const { return m_btnPrev.get(); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowLink(int c);
    void SetLink(int c, BYTE value);
    int m_nSensor = 0;
    std::array<std::unique_ptr<CSkinTextButton>, 4> m_tab;
    std::array<std::unique_ptr<CSkinTextButton>, 16> m_on, m_off;
    std::array<std::unique_ptr<CSkinLabel>, 16> m_label;
    std::unique_ptr<CSkinTextButton> m_btnPrev;
};
