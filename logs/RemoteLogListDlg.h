// The remote panel's log list pages of the 256-byte log (All, Power, Record, Operation, Client, Event,
// Archive): one class over the page's row and the model type's row. The All page loads the panel's
// record table; the others read it. Details opens a record's detail view, Play a remote playback at
// the record's time.
#pragma once

#include <vector>

#include "logs/LogPageRules.h"
#include "logs/LogPrint.h"
#include "playback/RemotePanelDlg.h"
#include "ui/SkinButton.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDC_REMOTELOG_LIST = 914;
inline constexpr UINT IDC_REMOTELOG_PRINT = 480;
inline constexpr UINT IDC_REMOTELOG_DETAILS_ALL = 481;
inline constexpr UINT IDC_REMOTELOG_SECOND = 482;  // Details, or Play

// The panel's table from its answer or the connection's cache (the cache replaced by a fresh answer);
// the answer is emptied either way.
void LoadLogRecords(CRemotePanelDlg& panel);
// The 24-byte PLAY_ON_REQ of a record: its channel bits and its time.
PanelRequest LogPlayReq(const RemoteLogRecord& r);
// The rights of the panel's connection.
LogRights LogRightsOf(const CRemotePanelDlg& panel);
// The screen rule of Play.
bool CanPlayOnScreen(const PanelScreens& s, bool connected);

class CRemoteLogListDlg : public CPanelPage {
public:
    CRemoteLogListDlg(CRemotePanelDlg* panel, LogPageKind kind);
    template <LogPageKind K>
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
        return new CRemoteLogListDlg(&panel, K);
    }
    static PanelPage SlotOf(LogPageKind kind);

    void OnDetails();
    void OnPlay();
    void OnPrint();
    // The rows a printout shows, in list order; rows the print rule rejects are empty.
    std::vector<LogPrintRow> PrintRows() const;
    LogPrintResult LastPrint() const { return m_lastPrint; }

    LogPageKind Kind() const { return m_kind; }
    const std::vector<int>& RowRecords() const { return m_nRowRecord; }
    int SelRecord() const { return m_nSelRecord; }
    int SelItem() const { return m_nSelItem; }
    CSkinListCtrl& List() { return m_list; }
    CSkinTextButton& PrintButton() { return m_btnPrint; }
    CSkinTextButton& DetailsButton() { return m_btnDetails; }
    CSkinTextButton& PlayButton() { return m_btnPlay; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    void FillList();
    void RestoreSelection();
    void OnItemChanged(int row, bool chosen);

    const LogPageKind m_kind;
    const LogPageRow& m_row;
    CSkinListCtrl m_list;
    CSkinTextButton m_btnPrint, m_btnDetails, m_btnPlay;
    CBitmap m_bmpBack;
    std::vector<int> m_nRowRecord;
    int m_nSelRecord = -1, m_nSelItem = 0;
    LogPrintResult m_lastPrint = LogPrintResult::Empty;
};
