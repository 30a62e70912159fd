// The remote panel's System Info page (CRemoteSystemInfoDlg): the site's address, port and description
// and what the recorder said of itself at login (MAC address, software versions and build dates). It
// asks the recorder nothing.
#pragma once

#include "logs/InfoRows.h"
#include "playback/RemotePanelDlg.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDD_REMOTE_SYSTEM_INFO = 238;

class CRemoteSystemInfoDlg : public CPanelPage {
public:
    explicit CRemoteSystemInfoDlg(CRemotePanelDlg* panel);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
        return new CRemoteSystemInfoDlg(&panel);
    }
    CSkinListCtrl& List() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    CSkinListCtrl m_list;
    CBitmap m_bmpBack;
};
