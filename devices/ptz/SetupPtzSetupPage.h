// PTZ Setup: per camera the PTZ address, the telemetry protocol and the baud rate. A choice or a slider
// move on a ticked row reaches every ticked row; "Next" leads to the limit page.
#pragma once

#include "devices/ptz/SetupPtzRowsPage.h"
#include "setup/display_system/SetupChannelRows.h"

inline constexpr UINT IDD_SETUP_PTZ_SETUP = 181;
inline constexpr UINT IDC_PTZSETUP_VALUE = 806;

// Row check boxes and camera labels of the PTZ Setup and limit pages.
inline constexpr SetupRowControl kPtzRowCheck = {IDC_SETUP_ROW_CHECK, 6, 30, 15, 15};
inline constexpr SetupRowControl kPtzRowLabel = {IDC_SETUP_CHANNEL_LABEL, 28, 32, 50, 14};

class CSetupPtzSetupPage : public CSetupPtzRowsPage {
public:
    explicit CSetupPtzSetupPage(UINT nTemplate = IDD_SETUP_PTZ_SETUP);

    CSetupChannelRows m_channelRows;
    CSkinTextButton m_btnSelectAll, m_btnUnselectAll, m_btnNext;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    std::vector<int> Targets(int row) const override { return m_channelRows.Targets(row); }
    void ClearChecks() override { m_channelRows.SetAll(false); }
    void CreateExtras() override;
    int RowCountOf() const override;
    CPoint UpKeyAt() const override { return {204, 396}; }
};
