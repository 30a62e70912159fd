// The setup window's serial pages built here (PTZ Setup, its limit page, PTZ Controller and Serial
// Setup), installed into a setup window in place of the placeholders.
#pragma once

#include "setup/RemoteSetupDlg.h"

// Makes the page of a switcher; null for a switcher whose page is not one of these.
CSetupPage* MakePtzSetupPage(SetupSwitch sw);
void InstallPtzSetupPages(CRemoteSetupDlg& dlg);
