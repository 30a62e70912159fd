/*
 * Lists the records of the panel's extended table for one of six pages and opens the detail page
 * for the chosen one. The page number picks the dialog template and slot from a fixed table and is
 * passed to the row rule that decides which records belong. FillList reads the table in place and
 * keeps m_nRowRecord as the way from a list row to a table index. A selection, by the user or by
 * RestoreSelectionEx, comes in through OnNotify, and OnItemChanged stores the record and option
 * that OnDetails sends on.
 */
#include "logs/RemoteLogListExDlg.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kExLogListInk = 0x783C3C;
// 665 pixels in all, in a list 399 wide; the first two columns and most of the third are in view
// without scrolling.
constexpr int kExLogListWidths[kExLogColumns] = {45, 140, 250, 70, 110, 50};

constexpr DlgControl kExLogListControls[] = {
    {IDC_EXLOG_LIST,
     CtlClass::ListCtrl,
     {2, 2, 401, 391},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
    {IDC_EXLOG_DETAILS,
     CtlClass::Button,
     {304, 396, 401, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
};

// The position in this table is the page number, from 0 for All to 5 for Archive. The template ids
// do not run in that order, so a page cannot be worked out from its id.
constexpr ExLogPageRow kExLogPageRows[kExLogPages] = {
    {"CRemoteLogAllDlg_N2150Ex", 10082, PanelPage::ExLogAll},
    {"CRemoteLogPowerDlg_N2150Ex", 10086, PanelPage::ExLogPower},
    {"CRemoteLogRecordDlg_N2150Ex", 10087, PanelPage::ExLogRecord},
    {"CRemoteLogOperationDlg_N2150Ex", 10085, PanelPage::ExLogOperation},
    {"CRemoteLogEventDlg_N2150Ex", 10084, PanelPage::ExLogEvent},
    {"CRemoteLogArchiveDlg_N2150Ex", 10083, PanelPage::ExLogArchive},
};

}  // namespace

// Numbers outside the table are pulled to the nearest end: -1 gives the first row, 9 the last.
const ExLogPageRow& ExLogPageRowOf(int page) {
    return kExLogPageRows[std::clamp(page, 0, kExLogPages - 1)];
}

CRemoteLogListDlg_N2150Ex::CRemoteLogListDlg_N2150Ex(CRemotePanelDlg* panel, int page)
    : CPanelPage(panel, ExLogPageRowOf(page).slot), m_nPage(std::clamp(page, 0, kExLogPages - 1)) {
    m_nIDTemplate = ExLogPageRowOf(m_nPage).templateId;
}

BOOL CRemoteLogListDlg_N2150Ex::OnInitDialog() {
    CPanelPage::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    CreateDlgControls(this, kExLogListControls, {&m_list, &m_btnDetails}, SkinDlgControl);
    // The strip skin sizes a button to its whole strip: back to the row's rectangle.
    for (const DlgControl& row : kExLogListControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    m_list.SetSkin(kExLogColumns, kExLogListInk, TRUE, 9, "Arial Bold");
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int i = 0; i < kExLogColumns; ++i) m_list.InsertColumn(i, "", LVCFMT_LEFT, kExLogListWidths[i]);
    m_btnDetails.SetCaptionFont(9, 0, 700, "Arial Bold");
    m_btnDetails.SetCaption(0, LoadResString(IDS_DETAILS), TRUE);
    const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    std::copy(std::begin(c), std::end(c), m_btnDetails.m_crCaption);
    // Has to come before the selection is restored, because the restored row may enable the button
    // through OnNotify.
    m_btnDetails.EnableButton(FALSE);
    FillList();
    RestoreSelectionEx();
    return TRUE;
}

void CRemoteLogListDlg_N2150Ex::FillList() {
    CRemotePanelDlg& p = *Panel();
    const int dateFormat = p.Host() ? p.Host()->DateFormat() : 0;
    const std::vector<ExLogRecord>& table = p.m_ExtendedLog;
    const int count = static_cast<int>(table.size());
    m_list.DeleteAllItems();
    m_nRowRecord.clear();
    ExLogColumnTexts t;
    // Stops at the smaller of the table's size and kPanelLogRecords.
    for (int i = 0; i < count && i < kPanelLogRecords; ++i) {
        // A record the page does not list is skipped and gets no map entry; one text buffer serves
        // all rows.
        if (!ExLogListRow(table[static_cast<std::size_t>(i)], m_nPage, i, count, dateFormat, &t)) continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), t[0]);
        for (int c = 1; c < kExLogColumns; ++c) m_list.SetItemText(row, c, t[c]);
        // Added together with the list row, so the map and the list keep the same length and
        // order.
        m_nRowRecord.push_back(i);
    }
}

void CRemoteLogListDlg_N2150Ex::RestoreSelectionEx() {
    CRemotePanelDlg& p = *Panel();
    bool found = false;
    const int row = ExLogReselectRow(m_nRowRecord, p.m_nReselectIndex, &found);
    // Cleared once the record is found, so a later page does not jump to it again. If this page
    // does not list it, the index stays pending.
    if (found) p.m_nReselectIndex = -1;
    if (row < 0 || row >= m_list.GetItemCount()) return;
    // Selected and focused go together, as OnNotify asks for both before it passes the row on.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The row to the top: past it first, then back.
    m_list.EnsureVisible(m_list.GetItemCount() - 1, FALSE);
    m_list.EnsureVisible(row, FALSE);
}

BOOL CRemoteLogListDlg_N2150Ex::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_EXLOG_DETAILS) {
        OnDetails();
        return TRUE;
    }
    return CPanelPage::OnCommand(wParam, lParam);
}

BOOL CRemoteLogListDlg_N2150Ex::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (!nm || nm->hdr.idFrom != IDC_EXLOG_LIST || nm->hdr.code != LVN_ITEMCHANGED)
        return CPanelPage::OnNotify(wParam, lParam, pResult);
    if (pResult) *pResult = 0;
    // Just a gained selection is passed on. Losing it changes nothing, so the last chosen record
    // stays the target of Details.
    if ((nm->uChanged & LVIF_STATE) &&
        (nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED))
        OnItemChanged(nm->iItem);
    return TRUE;
}

void CRemoteLogListDlg_N2150Ex::OnItemChanged(int row) {
    const std::vector<ExLogRecord>& table = Panel()->m_ExtendedLog;
    // The row is checked against the map, then the index against the table, before either is used.
    if (row < 0 || row >= static_cast<int>(m_nRowRecord.size())) return;
    const int index = m_nRowRecord[static_cast<std::size_t>(row)];
    if (index < 0 || index >= static_cast<int>(table.size())) return;
    m_nSelRecord = index;
    const ExLogSelection s = ExLogSelect(table[static_cast<std::size_t>(index)]);
    // Kept with the record so that OnDetails can send both without evaluating the record again.
    m_nDetailOption = s.option;
    m_btnDetails.EnableButton(s.details ? TRUE : FALSE);
}

void CRemoteLogListDlg_N2150Ex::OnDetails() {
    CRemotePanelDlg& p = *Panel();
    // Covers a click with no stored record as well as an index past the end of the table.
    if (m_nSelRecord < 0 || m_nSelRecord >= static_cast<int>(p.m_ExtendedLog.size())) return;
    PanelPageArgs a;
    // Lets the detail page's Prev return to this same page.
    a.sourcePage = m_nPage;
    a.record = m_nSelRecord;
    a.option = m_nDetailOption;
    // The detail page replaces this page once this click is done.
    p.PostOpenPage(PanelPage::ExSetupDetail, a);
}

BOOL CRemoteLogListDlg_N2150Ex::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
