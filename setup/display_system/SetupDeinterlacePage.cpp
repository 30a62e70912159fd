/*
 * Binds the shared On / Off rows page to cam_deinterlace, passing SetupSwitch::SystemBasic.
 */
#include "setup/display_system/SetupDeinterlacePage.h"

#include "records/DvrDBFields.h"

CSetupDeinterlacePage::CSetupDeinterlacePage()
    : CSetupOnOffRowsPage(IDD_SETUP_DEINTERLACE, db::cam_deinterlace, SetupSwitch::SystemBasic) {}
