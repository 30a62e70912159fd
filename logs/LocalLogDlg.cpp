/*
 * Shows the program's log as a skinned child page with a list and a print button. OnInitDialog
 * builds the controls, asks the owner's load function for the file bytes, decodes them into
 * m_table and fills the list from it. Printing works from the same m_table, so it reflects the log
 * as it was when the page opened. The page deletes itself once its window is destroyed, so it has
 * to be created with new.
 */
#include "logs/LocalLogDlg.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// A COLORREF holds blue in its high byte: this is red 0x3C, green 0x3C, blue 0x78.
constexpr COLORREF kLocalLogInk = 0x783C3C;
constexpr int kLocalLogWidths[5] = {40, 144, 120, 70, 160};

constexpr DlgControl kLocalLogControls[] = {
    {IDC_LOCAL_LOG_LIST,
     CtlClass::ListCtrl,
     {2, 2, 401, 391},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL},
    {IDC_LOCAL_LOG_PRINT,
     CtlClass::Button,
     {2, 396, 99, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
};

}  // namespace

// The counter is signed so that the countdown can end at -1; an empty table starts there and gives
// no rows.
std::vector<LogPrintRow> LocalLogPrintRows(const std::vector<LocalLogRecord>& table, int dateFormat) {
    std::vector<LogPrintRow> rows;
    rows.reserve(table.size());
    for (int i = static_cast<int>(table.size()) - 1; i >= 0; --i)
        rows.emplace_back(LocalLogColumnTexts(table[static_cast<std::size_t>(i)], i, dateFormat, true));
    return rows;
}

CLocalLogDlg::CLocalLogDlg(CWnd* owner, LocalLogSource source)
    : CDialog(IDD_LOCAL_LOG, owner), m_pOwner(owner), m_source(std::move(source)) {}

BOOL CLocalLogDlg::Create() {
    // The child style has to be set before the window is created, as the page lives inside its
    // owner.
    SetDialogStyle(WS_CHILD | WS_VISIBLE);
    return CDialog::Create(IDD_LOCAL_LOG, m_pOwner);
}

BOOL CLocalLogDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    CreateDlgControls(this, kLocalLogControls, {&m_list, &m_btnPrint}, SkinDlgControl);
    for (const DlgControl& row : kLocalLogControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    constexpr int kListColumns = 5;
    m_list.SetSkin(kListColumns, kLocalLogInk, TRUE, 9, "Arial Bold");
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int i = 0; i < 5; ++i) m_list.InsertColumn(i, "", LVCFMT_LEFT, kLocalLogWidths[i]);
    m_btnPrint.SetCaptionFont(9, 0, 700, "Arial Bold");
    m_btnPrint.SetCaption(0, LoadResString(IDS_PRINT), TRUE);
    // One caption colour for each of the four entries copied into m_crCaption, which must have
    // room for them.
    const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    std::copy(std::begin(c), std::end(c), m_btnPrint.m_crCaption);
    // The file is read whole each time the page opens; the bytes are dropped once the table is made.
    std::vector<BYTE> file = m_source.load ? m_source.load() : std::vector<BYTE>();
    // A record cut in two by this limit does no harm, as LoadLogTable counts whole records only.
    if (file.size() > kLocalLogFileLimit) file.resize(kLocalLogFileLimit);
    m_table = LoadLogTable(file.data(), static_cast<long long>(file.size()));
    FillList();
    MoveWindow(197, 83, 403, 417);
    return TRUE;
}

// Walks the table backwards and appends each row at the end, so three records appear as 0003,
// 0002, 0001. The row InsertItem returns is the one whose other four columns are then set.
void CLocalLogDlg::FillList() {
    m_list.DeleteAllItems();
    for (int i = static_cast<int>(m_table.size()) - 1; i >= 0; --i) {
        const std::array<CString, 5> t =
            LocalLogColumnTexts(m_table[static_cast<std::size_t>(i)], i, m_source.dateFormat, false);
        const int row = m_list.InsertItem(m_list.GetItemCount(), t[0]);
        for (int col = 1; col < 5; ++col) m_list.SetItemText(row, col, t[static_cast<std::size_t>(col)]);
    }
}

// The result is kept in m_lastPrint for LastPrint(). The owner is told only when there is a notice
// to show and it supplied a notify function.
void CLocalLogDlg::OnPrint() {
    CString file;
    m_lastPrint = PrintLogList("Local Log", LoadResString(IDS_LOCAL_LOG), kLocalLogPrintFrame,
                               LocalLogPrintRows(m_table, m_source.dateFormat), m_source.pdfFolder, &file);
    const CString notice = LogPrintNotice(m_lastPrint, file);
    if (!notice.IsEmpty() && m_source.notify) m_source.notify(notice);
}

BOOL CLocalLogDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_LOCAL_LOG_PRINT) {
        OnPrint();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CLocalLogDlg::OnEraseBkgnd(CDC* pDC) {
    // The bitmap covers the full 403 x 417 page, and returning TRUE tells Windows that no further
    // erasing is needed.
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}

BOOL CLocalLogDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

// The callback runs first, while the object still exists, so the owner can compare and clear its
// pointer; no member may be touched after the delete.
void CLocalLogDlg::PostNcDestroy() {
    if (m_onGone) m_onGone(this);
    delete this;
}
