// The setup window's serial pages built here (PTZ Setup, its limit page, PTZ Controller and Serial
// Setup), installed into a setup window in place of the placeholders.
#pragma once

#include "setup/RemoteSetupDlg.h"

// The pages' templates in each program: Zelkom's, and the single-recorder client's (whose record is the
// family-3 image, so the role lands at its offset there through the record's layout).
struct PtzSetupTemplates {
    UINT ptzSetup, ptzLimit, ptzController, serialSetup;
    bool operator==(const PtzSetupTemplates&) const = default;
};
PtzSetupTemplates PtzSetupTemplatesOf(bool client);

// Makes the page of a switcher; null for a switcher whose page is not one of these.
CSetupPage* MakePtzSetupPage(SetupSwitch sw, bool client = false);
void InstallPtzSetupPages(CRemoteSetupDlg& dlg, bool client = false);
