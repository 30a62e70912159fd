// Has the setup window open the area editors, the Record menu's Priority page, the schedule table and
// the record pages' Copy Cam in place of their placeholder pages.
#pragma once

class CRemoteSetupDlg;

void RegisterAreaSchedulePages(CRemoteSetupDlg& dlg);
