/*
 * Hooks the one-row keyboard page to its background and value label ID.
 */
#include "devices/ptz/SetupPtzControllerPage.h"

#include "resources/ResourceIds.h"

CSetupPtzControllerPage::CSetupPtzControllerPage(UINT nTemplate)
    : CSetupPtzRowsPage(nTemplate, IDB_SETUP_ONE_ROW_BG, PtzProtoKind::Keyboard, IDC_PTZCTL_VALUE) {}
