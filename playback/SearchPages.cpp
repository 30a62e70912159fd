/*
 * Fills the remote panel's page slots from one fixed table that pairs each slot with the static
 * Make of the dialog serving it, so a further page needs its include and a row here.
 */
#include "playback/SearchPages.h"

#include "playback/BackupCalendarDlg.h"
#include "playback/BackupChannelDlg.h"
#include "playback/BackupEventDlg.h"
#include "playback/BackupIntervalDlg.h"
#include "playback/BackupTimeRangeDlg.h"
#include "playback/EventListDlg.h"
#include "playback/EventTimeDlg.h"
#include "playback/IntervalSearchDlg.h"
#include "playback/RemotePanelDlg.h"
#include "playback/SearchCalendarDlg.h"
#include "playback/SearchChannelDlg.h"
#include "playback/SearchTimeDlg.h"
#include "playback/SearchTimeLineDlg.h"

void RegisterSearchPages() {
    static constexpr struct {
        PanelPage slot;
        PanelPageFactory make;
    } kSearchPagesRows[] = {
        {PanelPage::SearchCalendar, &CSearchCalendarDlg::Make},
        {PanelPage::SearchEventList, &CEventListDlg::Make},
        {PanelPage::SearchTimeLine, &CSearchTimeLineDlg::Make},
        {PanelPage::SearchTime, &CSearchTimeDlg::Make},
        {PanelPage::IntervalSearch, &CIntervalSearchDlg::Make},
        {PanelPage::EventTime, &CEventTimeDlg::Make},
        {PanelPage::SearchChannel, &CSearchChannelDlg::Make},
        {PanelPage::BackupChannel, &CBackupChannelDlg::Make},
        {PanelPage::BackupCalendar, &CBackupCalendarDlg::Make},
        {PanelPage::BackupTimeRange, &CBackupTimeRangeDlg::Make},
        {PanelPage::BackupEventList, &CBackupEventDlg::Make},
        {PanelPage::BackupInterval, &CBackupIntervalDlg::Make},
    };
    for (const auto& r : kSearchPagesRows)
        if (!PanelPageFactoryOf(r.slot)) RegisterPanelPage(r.slot, r.make);
}
