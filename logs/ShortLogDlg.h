// The remote panel's short-log pages of model type 6 (CRemoteLogAllDlg_N2150 and its Power, Record,
// Operation, Event and Archive siblings): the records above, the selected record's operator, channel
// or text and remote address below. The All page loads the panel's short-record table.
#pragma once

#include <vector>

#include "logs/LogPageRules.h"
#include "playback/RemotePanelDlg.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDC_SHORTLOG_LIST = 21975;
inline constexpr UINT IDC_SHORTLOG_DETAIL = 21976;

// The panel's short table from its answer or the connection's cache; the answer is emptied either way.
void LoadShortLog(CRemotePanelDlg& panel);
// The record type a page lists: -1 every type (All), -2 none (Client has no short page).
int ShortLogPageType(LogPageKind kind);
// Table indexes of a page's rows, in answer order.
std::vector<int> ShortLogRowMap(LogPageKind kind, const std::vector<RemoteLogRecordB>& table);

class CShortLogDlg : public CPanelPage {
public:
    CShortLogDlg(CRemotePanelDlg* panel, LogPageKind kind);
    static bool Serves(int modelType);
    static CPanelPage* Make(CRemotePanelDlg& panel, LogPageKind kind);

    const std::vector<int>& RowRecords() const { return m_nRowRecord; }
    CSkinListCtrl& List() { return m_list; }
    CSkinListCtrl& Detail() { return m_detail; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    void FillList();
    void ShowRecordDetail(int row);

    const LogPageKind m_kind;
    CSkinListCtrl m_list, m_detail;
    CBitmap m_bmpBack;
    std::vector<int> m_nRowRecord;
};
