// The remote panel's Status Info page (CRemoteStatusInfoDlg): disk space, each channel's recording and
// the disks' temperature and SMART state from the status answer the panel holds, which it takes.
#pragma once

#include "logs/InfoRows.h"
#include "playback/RemotePanelDlg.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDD_REMOTE_STATUS_INFO = 239;
inline constexpr UINT IDC_INFO_LIST = 915;

class CRemoteStatusInfoDlg : public CPanelPage {
public:
    explicit CRemoteStatusInfoDlg(CRemotePanelDlg* panel);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
        return new CRemoteStatusInfoDlg(&panel);
    }
    CSkinListCtrl& List() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    CSkinListCtrl m_list;
    CBitmap m_bmpBack;
};

// The info pages' list: skin, columns of the given widths, then the rows.
void FillInfoList(CSkinListCtrl& list, const int widths[kInfoColumns], const std::vector<InfoRow>& rows);
