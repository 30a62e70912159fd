/*
 * Turns a day picked in the search calendar into the backup form of the day query; the rest of the
 * page is inherited.
 */
#include "playback/BackupCalendarDlg.h"

#include "playback/PanelRequests.h"

CBackupCalendarDlg::CBackupCalendarDlg(CRemotePanelDlg* panel)
    : CSearchCalendarDlg(panel, PanelPage::BackupCalendar) {}

CPanelPage* CBackupCalendarDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CBackupCalendarDlg(&panel);
}

void CBackupCalendarDlg::AskDay(int year, int month, int day) {
    Panel()->SendPanelRequest(SearchDayReq(true, year, month, day), true, true);
}
