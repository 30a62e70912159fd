/*
 * Binds the shared On / Off rows page to the cam_covert array.
 */
#include "setup/display_system/SetupCameraCovertPage.h"

#include "records/DvrDBFields.h"

CSetupCameraCovertPage::CSetupCameraCovertPage()
    : CSetupOnOffRowsPage(IDD_SETUP_CAMERA_COVERT, db::cam_covert) {}
