// Has the setup window open the area editors, the Record menu's Priority page and the schedule table in
// place of their placeholder pages.
#pragma once

class CRemoteSetupDlg;

void RegisterAreaSchedulePages(CRemoteSetupDlg& dlg);
