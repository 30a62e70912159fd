// Cameras in use: a "Connected" / "Disconnected" cell per row. A camera taken out of use loses its
// recording rate and audio in every record mode, per family; taking it back restores nothing.
#pragma once

#include <array>
#include <span>

#include "setup/SetupPage.h"
#include "setup/display_system/SetupChannelRows.h"

inline constexpr UINT IDD_SETUP_CAMERA_STATUS = 10059;
inline constexpr UINT IDC_SETUP_CAMSTATUS_VALUE = 806;

inline constexpr SetupRowControl kCameraStatusValue = {IDC_SETUP_CAMSTATUS_VALUE, 165, 8, 122, 14};

// One array a camera out of use has zeroed; `profiles` > 0 for a grid of that many profiles.
struct CameraStatusZero {
    const DbU8* field;
    int profiles;
};
std::span<const CameraStatusZero> CameraStatusZeroing(int family);
void ApplyCameraStatusZeroing(DbRecord& db, int family, int camera);

class CSetupCameraStatusPage : public CSetupPage {
public:
    CSetupCameraStatusPage();
    void OnListPopupResult(int nRow, int nChoice) override;

    CSkinTextButton m_btnSelectAll, m_btnUnselectAll;
    CSetupChannelRows m_channelRows;
    std::array<CSetupCell, 16> m_value;
    CRect m_rcBack;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OpenPicker(int row);
    CString m_strState[2];
};
