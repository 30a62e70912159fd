#include "devices/ptz/SetupPtzControllerPage.h"

#include "resources/ResourceIds.h"

CSetupPtzControllerPage::CSetupPtzControllerPage()
    : CSetupPtzRowsPage(IDD_SETUP_PTZ_CONTROLLER, IDB_SETUP_ONE_ROW_BG, PtzProtoKind::Keyboard,
                        IDC_PTZCTL_VALUE) {}
