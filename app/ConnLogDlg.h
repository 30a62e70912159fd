// The Connection Log window: the connection events of this run from event.log, grouped by site and
// ordered by time within each site, read once when it opens.
#pragma once

#include <memory>
#include <vector>

#include "app/ProgramLog.h"
#include "ui/SkinButton.h"
#include "ui/SkinListCtrl.h"

class CCmsDlg;

inline constexpr UINT IDD_CONN_LOG = 21724;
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

// The window's 800 x 700 on the screen: x = (right - 800) / 2, y = (bottom - 700) / 2 of the primary
// monitor's edges, which centres it on a monitor at the origin; at (0, 0) without a monitor.
CRect ComputeConnLogRect(const RECT* primaryMonitor);

// What the window reads of the program; the main window is one (through CConnLogDlg(CCmsDlg*)), tests
// pass a fake.
class IConnLogHost {
public:
    virtual ~IConnLogHost() = default;
    // The whole event log as it stands, read under the log's lock (appends come from connection threads).
    virtual void ReadConnectionEvents(std::vector<ConnEventRecord>& records) = 0;
    virtual int DateFormat() const = 0;
    // FALSE when there is no primary monitor.
    virtual BOOL GetPrimaryMonitorRect(RECT& rc) const = 0;
};

class CConnLogDlg : public CDialog, public CSkinPainter {
public:
    // The main window as parent and host; null reads nothing.
    explicit CConnLogDlg(CCmsDlg* pMain);
    // pHost (may be null) must outlive the window.
    CConnLogDlg(IConnLogHost* pHost, CWnd* pParent);
    ~CConnLogDlg() override;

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

    std::unique_ptr<IConnLogHost> m_mainHost;  // set when made for the main window
    IConnLogHost* m_pHost;
    CBitmap m_bmpBack;
    CRect m_rcBack{0, 0, 800, 700};
};
