// The Local Log page (CLocalLogDlg): the program's own ring log, cms.log, newest first, and its
// printout. A child page of whichever window owns it (the local search window's Log form); the owner
// hands in how to read the file (under the log's lock), the date format and where a printout goes
// without a printer.
#pragma once

#include <functional>
#include <vector>

#include "logs/LocalLogTable.h"
#include "logs/LogPrint.h"
#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinListCtrl.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_LOCAL_LOG = 141;
inline constexpr UINT IDC_LOCAL_LOG_LIST = 914;
inline constexpr UINT IDC_LOCAL_LOG_PRINT = 480;
// The file the page reads at most (the local search window's file buffer).
inline constexpr std::size_t kLocalLogFileLimit = 16588800;

struct LocalLogSource {
    std::function<std::vector<BYTE>()> load;  // the whole of cms.log, empty when there is none
    int dateFormat = 0;
    CString pdfFolder;                           // the save root's Log folder
    std::function<void(const CString&)> notify;  // a one-line box over the page
};

// The rows a printout shows, newest first (column 0 the record's ring index).
std::vector<LogPrintRow> LocalLogPrintRows(const std::vector<LocalLogRecord>& table, int dateFormat);

class CLocalLogDlg : public CDialog, public CSkinPainter {
public:
    CLocalLogDlg(CWnd* owner, LocalLogSource source);
    // A child of the owner from template 141, at (197, 83), 403 x 417.
    BOOL Create();
    void OnPrint();

    const std::vector<LocalLogRecord>& Table() const { return m_table; }
    CSkinListCtrl& List() { return m_list; }
    CSkinTextButton& PrintButton() { return m_btnPrint; }
    LogPrintResult LastPrint() const { return m_lastPrint; }
    // Called when the page's window has gone (the owner forgets its pointer there).
    std::function<void(CLocalLogDlg*)> m_onGone;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;

private:
    void FillList();

    CWnd* m_pOwner;
    LocalLogSource m_source;
    std::vector<LocalLogRecord> m_table;
    CSkinListCtrl m_list;
    CSkinTextButton m_btnPrint;
    CBitmap m_bmpBack;
    LogPrintResult m_lastPrint = LogPrintResult::Empty;
};
