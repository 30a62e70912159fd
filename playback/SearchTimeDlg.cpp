/*
 * Turns a date form into a play request. The constructor settles from the connection's state
 * whether the page works with one moment or with a start and an end, opening it sets the Play
 * button from the host's screens, and pressing that button sends the request.
 */
#include "playback/SearchTimeDlg.h"

#include "playback/PanelRequests.h"
#include "resources/ResourceIds.h"

namespace {

// Firmware that takes an end moment gets the start-and-end form.
bool SearchTimeRangeMode(const CRemotePanelDlg& panel) {
    return panel.Conn().present && panel.Conn().productV11;
}

}  // namespace

// The order of the tests decides: Single mode wins, and anyIdle counts only for a connection that
// is not playing yet. Connected, not playing and no idle screen gives shown but disabled; the same
// with connPlaying set gives enabled.
TimeSearchPlayState TimeSearchPlayStateOf(const PanelScreens& screens, bool connected) {
    if (screens.singleMode) return {false, false};
    if (connected && !screens.connPlaying) return {true, screens.anyIdle};
    return {true, true};
}

CSearchTimeDlg::CSearchTimeDlg(CRemotePanelDlg* panel)
    : CDateRangePage(panel, PanelPage::SearchTime, CDateRangeForm::FromToday(DateRangeToday()),
                     !SearchTimeRangeMode(*panel),
                     SearchTimeRangeMode(*panel) ? IDB_SEARCH_RANGE_BG : IDB_SEARCH_TIME_BG) {}

CPanelPage* CSearchTimeDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CSearchTimeDlg(&panel);
}

BOOL CSearchTimeDlg::OnInitDialog() {
    CDateRangePage::OnInitDialog();
    SetButtonCaption(IDS_PLAY);
    IRemotePanelHost* host = Panel()->Host();
    const PanelScreens screens = host ? host->PlayScreens() : PanelScreens{};
    const TimeSearchPlayState s = TimeSearchPlayStateOf(screens, host && host->ConnInfo().present);
    if (!s.shown)
        Button().ShowWindow(SW_HIDE);
    else
        Button().EnableButton(s.enabled ? TRUE : FALSE);
    return TRUE;
}

// An end of 0 goes out in the one-moment form. The origin is stored only when the request
// succeeded and there is a host, but the panel closes in either case.
void CSearchTimeDlg::OnPlay() {
    CRemotePanelDlg& p = *Panel();
    p.ClosePopups();
    IRemotePanelHost* host = p.Host();
    const DWORD start = Form().StartSeconds();
    const DWORD end = OneMoment() ? 0 : Form().EndSeconds();
    if (p.SendPanelRequest(TimeSearchPlayReq(p.m_dwChannelMask, start, end), false, false) && host) {
        PlayOrigin o;
        o.active = 1;
        o.originPage = PlayOrigin::kTimeSearch;
        o.start = start;
        o.mask = p.m_dwChannelMask;
        host->SetPlayOrigin(o, 0, 0);
    }
    p.Close();
}
