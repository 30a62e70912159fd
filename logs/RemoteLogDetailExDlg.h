// The extended log's detail page (CRemoteLogDetailDlg_N2150Ex): one record of the panel's extended
// table as label and value rows, Region for a motion-area change, Prev back to the list page it came
// from, which selects the record again.
#pragma once

#include "logs/ExtendedLog.h"
#include "playback/RemotePanelDlg.h"
#include "ui/SkinButton.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDD_EXLOG_DETAIL = 997;
inline constexpr UINT IDC_EXLOG_DETAIL_LIST = 914;
inline constexpr UINT IDC_EXLOG_DETAIL_REGION = 480;
inline constexpr UINT IDC_EXLOG_DETAIL_PREV = 482;

class CRemoteLogDetailDlg_N2150Ex : public CPanelPage {
public:
    // source: the list page (0 All ... 5 Archive); record: its index in the panel's extended table.
    CRemoteLogDetailDlg_N2150Ex(CRemotePanelDlg* panel, int source, int record, int option);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    void OnRegion();
    void OnPrev();

    CSkinListCtrl& List() { return m_list; }
    CSkinTextButton& RegionButton() { return m_btnRegion; }
    CSkinTextButton& PrevButton() { return m_btnPrev; }
    int Record() const { return m_nRecord; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    const int m_nSource, m_nRecord, m_nOption;
    CSkinListCtrl m_list;
    CSkinTextButton m_btnRegion, m_btnPrev;
    CBitmap m_bmpBack;
};
