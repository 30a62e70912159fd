// The PTZ limit page: per camera Pan Low, Pan High, Tilt Low and Tilt High, 1 to 10, by slider. A move
// on a ticked row moves every ticked row; "Prev" leads back to PTZ Setup.
#pragma once

#include <array>

#include "devices/ptz/SetupPtzRowsPage.h"
#include "setup/display_system/SetupChannelRows.h"

inline constexpr UINT IDD_SETUP_PTZ_LIMIT = 183;
inline constexpr UINT IDC_PTZLIMIT_VALUE = 806;

class CSetupPtzLimitPage : public CSetupPage {
public:
    explicit CSetupPtzLimitPage(UINT nTemplate = IDD_SETUP_PTZ_LIMIT);
    void OnTab(int n);
    void OnSliderMove(int row);
    int Tab() const { return m_nTab; }

    std::array<CSkinTextButton, 4> m_btnTab;
    CSkinTextButton m_btnSelectAll, m_btnUnselectAll, m_btnPrev, m_btnUp;
    CSetupChannelRows m_channelRows;
    std::array<CSkinSlider, 16> m_slider;
    std::array<CSkinLabel, 16> m_value;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetRow(int row, int pos, bool store);
    int m_nTab = 0;
};
