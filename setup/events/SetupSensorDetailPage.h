// The sensor page's "ETC.": the alarm timer (acknowledge, time-out with its seconds, transparent) and
// the key switch with the input it uses. Turning the second value off restores what it held when the
// page opened.
#pragma once

#include <memory>

#include "setup/SetupPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_SENSOR_DETAIL = 1061;
inline constexpr UINT IDC_SENSORDETAIL_TIMER_TAB = 470;
inline constexpr UINT IDC_SENSORDETAIL_KEY_TAB = 471;
inline constexpr UINT IDC_SENSORDETAIL_LABEL1 = 790;
inline constexpr UINT IDC_SENSORDETAIL_VALUE1 = 791;
inline constexpr UINT IDC_SENSORDETAIL_LABEL2 = 792;
inline constexpr UINT IDC_SENSORDETAIL_VALUE2 = 793;
inline constexpr int kSensorDetailModeItem = 0;
inline constexpr int kSensorDetailSensorItem = 1;

// The timer mode's name: 1 "Time out", 2 "Transparent", any other "Acknowledge".
CString SensorTimerModeText(std::uint32_t mode);
// "%d s" of the time-out as a signed 32-bit value.
CString SensorTimeoutText(std::uint32_t seconds);

class CSetupSensorDetailPage : public CSetupPage {
public:
    CSetupSensorDetailPage();
    ~CSetupSensorDetailPage() override;

    int Pane() const { return m_nPane; }
    void ShowPane(int pane);
    // Whether the second row (time-out or sensor) is shown.
    bool SecondRowShown() const;
    CSkinTextButton* Tab(int k) const { return k == 0 ? m_btnTimer.get() : m_btnKey.get(); }
    CSetupCell* Value(int k) const { return k == 0 ? m_cellValue1.get() : m_cellValue2.get(); }
    CSkinLabel* Caption(int k) const { return k == 0 ? m_label1.get() : m_label2.get(); }
    CSkinTextButton* PrevButton() const { return m_btnPrev.get(); }

    void OnListPopupResult(int nItemType, int nIndex) override;
    void OnNumberPopupResult(int nItemType, int nValue) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowSecond(bool shown, const CString& caption, const CString& value);
    int m_nPane = 0;
    std::uint32_t m_nOpenTimeout = 0;
    BYTE m_nOpenSensor = 0;
    std::unique_ptr<CSkinTextButton> m_btnTimer, m_btnKey, m_btnPrev;
    std::unique_ptr<CSkinLabel> m_label1, m_label2;
    std::unique_ptr<CSetupCell> m_cellValue1, m_cellValue2;
    CBitmap m_bmpBar;
};
