// The event and alarm pages this folder builds, handed to the setup window in place of its
// placeholders: each switcher gets the page class of the window's family.
#pragma once

class CRemoteSetupDlg;

void InstallEventsSetupPages(CRemoteSetupDlg& dlg);
