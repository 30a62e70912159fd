// The System Message window of an older-generation recorder: its log list, its event list, the version
// and disk information and the recording state, from the records of its last log-list answer. It only
// shows them.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ListBox.h"
#include "records/LogList.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDC_SYSMSG_LIST = 914;
inline constexpr UINT IDC_SYSMSG_STATUS = 21489, IDC_SYSMSG_INFO = 21488, IDC_SYSMSG_EVENT = 21487,
                      IDC_SYSMSG_LOG = 21486;
inline constexpr UINT IDC_SYSMSG_TITLE = 790;

enum SystemMessageTab { kSysTabLog = 0, kSysTabEvent = 1, kSysTabInfo = 2, kSysTabStatus = 3 };

// The text of an event code (high byte group, low byte item); empty for 0x0402, which shows no line.
CString SystemEventText(WORD code);
// One record's fixed-column line, lower-cased (empty for a code that shows none). `record` is a slot
// of the recorder's form: 36 bytes for kinds 1 and 3, else 32.
CString SystemLogLine(const BYTE* record, int kind, int dateFormat);
// The lines of a tab.
std::vector<CString> SystemMessageLines(const SystemMessageList& list, int tab, int dateFormat);

class CSystemMessageDlg : public CDialog, public CSkinPainter {
public:
    CSystemMessageDlg(CWnd* pParent, int nKind, int nDateFormat);
    // The records and the information block of the answer (count limited to 1024).
    void SetList(const SystemMessageList& list);
    void ShowTab(int nTab);
    int GetTab() const { return m_nTab; }

    CListBox m_list;
    CSkinTextButton m_btnOk;
    CStripButton m_btnTab[4];  // Status, Info, Event, Log
    CSkinLabel m_lblTitle;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int m_nTab = kSysTabLog;
    int m_nKind;
    int m_nDateFormat;
    std::unique_ptr<SystemMessageList> m_pData;
    CBitmap m_bmpBack;
    CFont m_fontList;
    CRect m_rcBack{0, 0, 616, 610}, m_rcDrag{0, 0, 616, 20};
};
