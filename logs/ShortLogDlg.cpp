/*
 * Fills the remote panel's short-log pages from one record table that the panel owns and the pages
 * share. LoadShortLog builds the table from the received answer or the cached blocks. The All page
 * calls it while opening, so the other pages show whatever the table holds when they open.
 * FillList picks the rows of the page's record type, keeps their table indexes and selects the
 * first row. That selection returns through OnNotify, and ShowRecordDetail maps the list row back
 * to a table record for the lower list.
 */
#include "logs/ShortLogDlg.h"

#include <algorithm>
#include <cstring>

#include "logs/RemoteLogListDlg.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kShortLogInk = 0x783C3C;
constexpr int kShortLogListColumns = 3, kShortLogDetailColumns = 2;
constexpr int kShortLogListWidths[kShortLogListColumns] = {50, 140, 250};
constexpr int kShortLogDetailWidths[kShortLogDetailColumns] = {210, 250};
// Templates of the All, Power, Record, Operation, Client (none), Event and Archive pages.
constexpr UINT kShortLogTemplates[kLogPageKinds] = {19983, 19987, 19988, 19986, 0, 19985, 19984};

constexpr DlgControl kShortLogControls[] = {
    {IDC_SHORTLOG_LIST,
     CtlClass::ListCtrl,
     {2, 2, 401, 341},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
    {IDC_SHORTLOG_DETAIL,
     CtlClass::ListCtrl,
     {2, 345, 401, 734},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL},
};

}  // namespace

void LoadShortLog(CRemotePanelDlg& panel) {
    panel.m_pShortRecord.clear();
    IRemotePanelHost* host = panel.Host();
    LogLoadInput in;
    in.connected = host && host->ConnInfo().present;
    // Declared outside the if because in.cache points at it until the load below has returned.
    LogBlocks cache;
    if (in.connected) {
        in.fromCache = host->GetPlayOrigin().active != 0;
        if (in.fromCache) cache = host->LogCache(kShortLogRecordSize);
        in.cache = &cache;
        in.answer = panel.m_pAnswer.data();
        // The length is held between 0 and the buffer's size: with a 4096-byte buffer, a count of
        // 5000 is passed on as 4096.
        in.answerLen = std::clamp(panel.m_nAnswerLen.load(), 0, static_cast<int>(panel.m_pAnswer.size()));
    }
    ShortLogLoadResult r = LoadShortLog(in);
    if (r.cacheReplaced) host->SaveLogCache(kShortLogRecordSize, LogBlocksOf(r.table));
    panel.m_pShortRecord = std::move(r.table);
    // The answer is wiped only after the load, which reads it through a pointer into this same
    // buffer.
    std::memset(panel.m_pAnswer.data(), 0, panel.m_pAnswer.size());
    panel.m_nAnswerLen = 0;
}

// The two special results lie outside the stored types 0 to 4, so they cannot match a record. A
// kind without a case gets -2 too, the same as Client.
int ShortLogPageType(LogPageKind kind) {
    switch (kind) {
        case LogPageKind::All:
            return -1;
        case LogPageKind::Power:
            return 0;
        case LogPageKind::Record:
            return 1;
        case LogPageKind::Operation:
            return 2;
        case LogPageKind::Event:
            return 3;
        case LogPageKind::Archive:
            return 4;
        default:
            return -2;
    }
}

// With record types 0, 3, 0 in the table, the Power page gets {0, 2} and the All page {0, 1, 2}.
std::vector<int> ShortLogRowMap(LogPageKind kind, const std::vector<RemoteLogRecordB>& table) {
    std::vector<int> rows;
    const int type = ShortLogPageType(kind);
    if (type == -2) return rows;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (type == -1 || static_cast<int>(table[i].Get(RemoteLogRecordB::type_le)) == type)
            rows.push_back(static_cast<int>(i));
    return rows;
}

CShortLogDlg::CShortLogDlg(CRemotePanelDlg* panel, LogPageKind kind)
    : CPanelPage(panel, CRemoteLogListDlg::SlotOf(kind)), m_kind(kind) {
    const int i = static_cast<int>(kind);
    // A kind outside the table falls back to entry 0, the All template, instead of reading past
    // the array.
    m_nIDTemplate = kShortLogTemplates[i >= 0 && i < kLogPageKinds ? i : 0];
}

bool CShortLogDlg::Serves(int modelType) {
    return modelType == MF_N2150;
}

// Gives no page for a kind without a short type, or when the connection uses the extended log.
CPanelPage* CShortLogDlg::Make(CRemotePanelDlg& panel, LogPageKind kind) {
    if (ShortLogPageType(kind) == -2 || panel.Conn().extendedLog) return nullptr;
    return new CShortLogDlg(&panel, kind);
}

BOOL CShortLogDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    CreateDlgControls(this, kShortLogControls, {&m_list, &m_detail}, SkinDlgControl);
    m_list.SetSkin(kShortLogListColumns, kShortLogInk, TRUE, 9, "Arial Bold");
    m_detail.SetSkin(kShortLogDetailColumns, kShortLogInk, TRUE, 9, "Arial Bold");
    for (CSkinListCtrl* l : {&m_list, &m_detail})
        l->SetExtendedStyle(l->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int i = 0; i < 3; ++i) m_list.InsertColumn(i, "", LVCFMT_LEFT, kShortLogListWidths[i]);
    for (int i = 0; i < 2; ++i) m_detail.InsertColumn(i, "", LVCFMT_LEFT, kShortLogDetailWidths[i]);
    // The load has to come before FillList, which only reads the table. The other pages do not
    // load, because the answer is already emptied after the first time.
    if (m_kind == LogPageKind::All) LoadShortLog(*Panel());
    FillList();
    return TRUE;
}

void CShortLogDlg::FillList() {
    CRemotePanelDlg& p = *Panel();
    const int dateFormat = p.Host() ? p.Host()->DateFormat() : 0;
    const int count = static_cast<int>(p.m_pShortRecord.size());
    // The map must be in place before a row is selected below, since the selection's notification
    // looks the record up through it.
    m_nRowRecord = ShortLogRowMap(m_kind, p.m_pShortRecord);
    for (const int i : m_nRowRecord) {
        // The number comes from the table index, not the list row, so a record keeps its number on
        // each page: of 5 records, index 0 gets 5 and index 4 gets 1.
        const auto t =
            ShortLogColumnTexts(p.m_pShortRecord[static_cast<std::size_t>(i)], count - i, dateFormat);
        const int row = m_list.InsertItem(m_list.GetItemCount(), t[0]);
        m_list.SetItemText(row, 1, t[1]);
        m_list.SetItemText(row, 2, t[2]);
    }
    // Selecting the row makes the list send LVN_ITEMCHANGED, so the detail list is filled without
    // a call from here.
    if (count > 0 && m_list.GetItemCount() > 0)
        m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

BOOL CShortLogDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (!nm || nm->hdr.idFrom != IDC_SHORTLOG_LIST || nm->hdr.code != LVN_ITEMCHANGED)
        return CPanelPage::OnNotify(wParam, lParam, pResult);
    if (pResult) *pResult = 0;
    // Both bits must be in the new state, so the notification of a row losing its selection does
    // not refill the detail.
    if ((nm->uChanged & LVIF_STATE) &&
        (nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED))
        ShowRecordDetail(nm->iItem);
    return TRUE;
}

void CShortLogDlg::ShowRecordDetail(int row) {
    const std::vector<RemoteLogRecordB>& table = Panel()->m_pShortRecord;
    if (row < 0 || row >= static_cast<int>(m_nRowRecord.size())) return;
    const int index = m_nRowRecord[static_cast<std::size_t>(row)];
    // Checked against the table as it is now, because a later LoadShortLog can replace it with a
    // shorter one while this page keeps its old map.
    if (index < 0 || index >= static_cast<int>(table.size())) return;
    m_detail.DeleteAllItems();
    for (const auto& [first, second] : ShortLogDetailRows(table[static_cast<std::size_t>(index)])) {
        const int r = m_detail.InsertItem(m_detail.GetItemCount(), first);
        m_detail.SetItemText(r, 1, second);
    }
}

BOOL CShortLogDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
