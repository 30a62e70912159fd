// De-interlacing per camera, a sub-page of the Basic page; "Prev" goes back to it.
#pragma once

#include "setup/display_system/SetupOnOffRowsPage.h"

inline constexpr UINT IDD_SETUP_DEINTERLACE = 984;

class CSetupDeinterlacePage : public CSetupOnOffRowsPage {
public:
    CSetupDeinterlacePage();
};
