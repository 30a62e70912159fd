// PTZ Controller: the ID, protocol and baud rate of the system keyboard on the serial line, one row.
#pragma once

#include "devices/ptz/SetupPtzRowsPage.h"

inline constexpr UINT IDD_SETUP_PTZ_CONTROLLER = 182;
inline constexpr UINT IDC_PTZCTL_VALUE = 790;

class CSetupPtzControllerPage : public CSetupPtzRowsPage {
public:
    explicit CSetupPtzControllerPage(UINT nTemplate = IDD_SETUP_PTZ_CONTROLLER);

protected:
    std::vector<int> Targets(int) const override { return {0}; }
    int RowCountOf() const override { return 1; }
    CPoint UpKeyAt() const override { return {305, 396}; }
};
