// The remote panel's backup calendar: the search calendar's months and days over the backup month
// answer; a marked day asks for that day's backup overview, whose answer opens the backup time range.
#pragma once

#include "playback/SearchCalendarDlg.h"

inline constexpr UINT IDD_BACKUP_CALENDAR = 19981;

class CBackupCalendarDlg : public CSearchCalendarDlg {
public:
    explicit CBackupCalendarDlg(CRemotePanelDlg* panel);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

protected:
    // TRANS_INFO_DAY_REQ; the play origin is left as it is.
    void AskDay(int year, int month, int day) override;
};
