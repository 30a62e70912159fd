// The Display and System menus' pages built here, installed into a setup window in place of the
// placeholders.
#pragma once

#include "setup/RemoteSetupDlg.h"

// Makes the built page of a switcher; null for a switcher whose page is not one of these.
CSetupPage* MakeDisplaySystemPage(SetupSwitch sw, int family, int arg1, int arg2);
// Has the window build these pages, with the picker results each takes.
void InstallDisplaySystemPages(CRemoteSetupDlg& dlg);
