// The remote panel's Date/Time search page: the moment (newer firmware: the start and end) from which
// the recorder is to play, and Play, which asks for it, leaves the play's origin on the connection and
// closes the panel.
#pragma once

#include "playback/DateRangePage.h"

inline constexpr UINT IDD_SEARCH_TIME = 224;

// Play on opening: hidden in Single mode; with the connection there and showing nothing, enabled only
// while a screen is free; else enabled.
struct TimeSearchPlayState {
    bool shown = true, enabled = true;
};
TimeSearchPlayState TimeSearchPlayStateOf(const PanelScreens& screens, bool connected);

class CSearchTimeDlg : public CDateRangePage {
public:
    explicit CSearchTimeDlg(CRemotePanelDlg* panel);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);
    void OnPlay();

protected:
    BOOL OnInitDialog() override;
    void OnAction() override { OnPlay(); }
};
