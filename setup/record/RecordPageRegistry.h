// Has the setup window's Record menu open the record pages built so far, each family group its own
// classes, and the Copy Cam page their button opens; the groups without theirs yet keep the placeholder
// pages.
#pragma once

class CRemoteSetupDlg;

void RegisterRecordPages(CRemoteSetupDlg& dlg);
