#include "playback/SearchPages.h"

#include "playback/EventListDlg.h"
#include "playback/RemotePanelDlg.h"
#include "playback/SearchCalendarDlg.h"
#include "playback/SearchTimeLineDlg.h"

void RegisterSearchPages() {
    static constexpr struct {
        PanelPage slot;
        PanelPageFactory make;
    } kSearchPagesRows[] = {
        {PanelPage::SearchCalendar, &CSearchCalendarDlg::Make},
        {PanelPage::SearchEventList, &CEventListDlg::Make},
        {PanelPage::SearchTimeLine, &CSearchTimeLineDlg::Make},
    };
    for (const auto& r : kSearchPagesRows)
        if (!PanelPageFactoryOf(r.slot)) RegisterPanelPage(r.slot, r.make);
}
