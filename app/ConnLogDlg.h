// The Connection Log window: the connection events of this run from event.log, grouped by site and
// ordered by time within each site, read once when it opens.
#pragma once

#include <vector>

#include "app/ProgramLog.h"
#include "ui/SkinButton.h"
#include "ui/SkinListCtrl.h"

class CCmsDlg;

inline constexpr UINT IDC_CONNLOG_LIST = 914;
inline constexpr UINT IDC_CONNLOG_CLOSE = 21546;
inline constexpr int kConnLogColumns = 5;

// The positions of the records in listing order: sites in the order they first appear in the file, each
// site's records in ascending time (signed), records of one time in file order.
std::vector<std::size_t> ConnEventOrder(const std::vector<ConnEventRecord>& records);
// The records themselves in that order.
void OrderConnEvents(std::vector<ConnEventRecord>& records);
// A record time as local time of the PC (a negative time counts as 0) in the date format: 0
// "YYYY-MM-DD hh:mm:ss", 1 "MM-DD-YYYY hh:mm:ss", 2 "DD-MM-YYYY hh:mm:ss".
CString ConnLogTimeText(std::int32_t time, int dateFormat);

// The rows the list shows: an empty row between two sites.
struct ConnLogRow {
    CString text[kConnLogColumns];
};
std::vector<ConnLogRow> BuildConnLogRows(const std::vector<ConnEventRecord>& records, int dateFormat);

class CConnLogDlg : public CDialog, public CSkinPainter {
public:
    explicit CConnLogDlg(CCmsDlg* pMain);

    // Column 0 appends a new last row, any other column sets that cell of the last row.
    void AppendListText(int nColumn, LPCSTR szText);

    CSkinListCtrl m_list;
    CSkinButton m_btnClose;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void LoadRecords();

    CCmsDlg* m_pMain;
    CBitmap m_bmpBack;
    CRect m_rcBack{0, 0, 800, 700};
};
