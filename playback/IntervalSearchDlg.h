// The remote panel's interval search (model types 1, 4, 6, 8 and 10): a start and an end date and time,
// and Request, which asks the recorder for the events of that interval; the event answer replaces the
// page with the event list of the open menu.
#pragma once

#include "playback/DateRangePage.h"

inline constexpr UINT IDD_INTERVAL_SEARCH = 1026;

class CIntervalSearchDlg : public CDateRangePage {
public:
    explicit CIntervalSearchDlg(CRemotePanelDlg* panel);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);
    void OnRequest();

protected:
    BOOL OnInitDialog() override;
    void OnAction() override { OnRequest(); }
};
