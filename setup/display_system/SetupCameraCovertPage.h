// Covert cameras (their live pictures hidden), one On / Off pair per camera.
#pragma once

#include "setup/display_system/SetupOnOffRowsPage.h"

inline constexpr UINT IDD_SETUP_CAMERA_COVERT = 156;

class CSetupCameraCovertPage : public CSetupOnOffRowsPage {
public:
    CSetupCameraCovertPage();
};
