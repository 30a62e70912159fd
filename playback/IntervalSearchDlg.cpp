/*
 * Sends one interval search for the channels in the panel's mask, from a form that starts out as
 * the whole of today. OnInitDialog captions the base page's button and clears the panel's waiting
 * state; the button reaches OnRequest through OnAction.
 */
#include "playback/IntervalSearchDlg.h"

#include "playback/PanelRequests.h"
#include "resources/ResourceIds.h"

namespace {

// Today 00:00:00 to today 23:59:59.
CDateRangeForm IntervalSearchDefaults() {
    CDateRangeForm f;
    f.start = f.end = DateRangeToday();
    f.end.hour = 23, f.end.minute = 59, f.end.second = 59;
    return f;
}

}  // namespace

CIntervalSearchDlg::CIntervalSearchDlg(CRemotePanelDlg* panel)
    : CDateRangePage(panel, PanelPage::IntervalSearch, IntervalSearchDefaults(), false, IDB_SEARCH_RANGE_BG) {
}

CPanelPage* CIntervalSearchDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CIntervalSearchDlg(&panel);
}

BOOL CIntervalSearchDlg::OnInitDialog() {
    CDateRangePage::OnInitDialog();
    SetButtonCaption(IDS_REQUEST);
    Panel()->ClearWaiting();
    return TRUE;
}

void CIntervalSearchDlg::OnRequest() {
    CRemotePanelDlg& p = *Panel();
    p.ClosePopups();
    IRemotePanelHost* host = p.Host();
    // An active play origin is dropped before the request goes out, whatever the sending returns.
    if (host && host->GetPlayOrigin().active) host->ClearPlayOrigin();
    p.SendPanelRequest(IntervalSearchReq(p.m_dwChannelMask, Form().StartSeconds(), Form().EndSeconds()), true,
                       true);
}
