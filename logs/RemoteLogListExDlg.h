// The remote panel's extended-log list pages of model type 6 (CRemoteLogAllDlg_N2150Ex,
// CRemoteLogPowerDlg_N2150Ex, CRemoteLogRecordDlg_N2150Ex, CRemoteLogOperationDlg_N2150Ex,
// CRemoteLogEventDlg_N2150Ex and CRemoteLogArchiveDlg_N2150Ex): one class over the page's record type.
// Every page reads the panel's extended table; Details opens the selected record's detail page.
#pragma once

#include <vector>

#include "logs/ExtendedLog.h"
#include "playback/RemotePanelDlg.h"
#include "ui/SkinButton.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDC_EXLOG_LIST = 914;
inline constexpr UINT IDC_EXLOG_DETAILS = 482;

// The page of each number (0 All ... 5 Archive): its class name, template and panel slot.
struct ExLogPageRow {
    const char* className;
    UINT templateId;
    PanelPage slot;
};
const ExLogPageRow& ExLogPageRowOf(int page);

class CRemoteLogListDlg_N2150Ex : public CPanelPage {
public:
    CRemoteLogListDlg_N2150Ex(CRemotePanelDlg* panel, int page);
    template <int Page>
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
        if (panel.ModelType() != 6 || !panel.Conn().extendedLog) return nullptr;
        return new CRemoteLogListDlg_N2150Ex(&panel, Page);
    }

    void OnDetails();

    int Page() const { return m_nPage; }
    const std::vector<int>& RowRecords() const { return m_nRowRecord; }
    int SelRecord() const { return m_nSelRecord; }
    int DetailOption() const { return m_nDetailOption; }
    CSkinListCtrl& List() { return m_list; }
    CSkinTextButton& DetailsButton() { return m_btnDetails; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    void FillList();
    void RestoreSelectionEx();
    void OnItemChanged(int row);

    const int m_nPage;
    CSkinListCtrl m_list;
    CSkinTextButton m_btnDetails;
    CBitmap m_bmpBack;
    std::vector<int> m_nRowRecord;
    int m_nSelRecord = -1;
    int m_nDetailOption = 0;
};
