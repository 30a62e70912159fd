/*
 * Fills a skinned five-column list with connection events, leaving an empty row wherever the site
 * changes. OnInitDialog prepares the list, then LoadRecords takes the raw records and the date
 * format from the host and hands them to BuildConnLogRows. That function walks the records in the
 * order given by ConnEventOrder and turns each into text, which AppendListText puts into the list
 * cell by cell. The ordering and formatting functions work on plain records and need no window.
 */
#include "app/ConnLogDlg.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// The widths add up to 770, which fits the 776 pixels of the list (12 to 788).
constexpr int kColumnWidth[kConnLogColumns] = {160, 160, 150, 200, 100};

constexpr DlgControl kConnLogControls[] = {
    {IDC_CONNLOG_LIST,
     CtlClass::ListCtrl,
     {12, 27, 788, 688},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS},
    {IDC_CONNLOG_CLOSE, CtlClass::Button, {773, 5, 791, 22}, IDB_CONNLOG_CLOSE, WS_VISIBLE | BS_PUSHBUTTON},
};

// Reads no further than the field itself, so a name that fills it without a terminator still ends
// there. The view points into the record, which has to outlive it.
std::string_view Site(const ConnEventRecord& r) {
    return {r.site, strnlen(r.site, sizeof r.site)};
}

const CSize kConnLogSize(800, 700);
// A press the default processing calls client area is a drag in the left 600 pixels.
const CRect kDragRect(0, 0, 600, 700);

// The main window as the host: its event log under the log's lock, its date format and monitors.
class CMainConnLogHost final : public IConnLogHost {
public:
    explicit CMainConnLogHost(CCmsDlg& main) : m_main(main) {}
    void ReadConnectionEvents(std::vector<ConnEventRecord>& records) override {
        m_main.App().Logs().ReadConnectionEvents(records);
    }
    int DateFormat() const override { return m_main.App().Prefs().m_nDateFormat; }
    BOOL GetPrimaryMonitorRect(RECT& rc) const override {
        const int p = m_main.PrimaryMonitor();
        const std::vector<MONITORINFO> mons = m_main.Monitors();
        // The index and the monitor list come from two separate calls, so the index is checked
        // against this very list. One out of range leaves rc untouched.
        if (p < 0 || p >= static_cast<int>(mons.size())) return FALSE;
        rc = mons[static_cast<std::size_t>(p)].rcMonitor;
        return TRUE;
    }

private:
    CCmsDlg& m_main;
};

}  // namespace

// Sites A, B, A at times 5, 1, 3 get ranks 0, 1, 0 and come out as positions 2, 0, 1: both A
// records first, the earlier one leading.
std::vector<std::size_t> ConnEventOrder(const std::vector<ConnEventRecord>& records) {
    // Each site's rank is where it first appears; one stable sort by (rank, time) keeps ties in file order.
    std::unordered_map<std::string_view, int> rankOf;
    std::vector<int> rank(records.size());
    // The size passed to try_emplace is taken before the insertion, so the first new site gets 0
    // and the next 1; a site already in the map keeps its rank. The map's keys are views into
    // records.
    for (std::size_t i = 0; i < records.size(); ++i)
        rank[i] = rankOf.try_emplace(Site(records[i]), static_cast<int>(rankOf.size())).first->second;
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (rank[a] != rank[b]) return rank[a] < rank[b];
        return records[a].time < records[b].time;
    });
    return order;
}

void OrderConnEvents(std::vector<ConnEventRecord>& records) {
    std::vector<ConnEventRecord> out;
    out.reserve(records.size());
    for (const std::size_t i : ConnEventOrder(records)) out.push_back(records[i]);
    records.swap(out);
}

// Any format other than 1 or 2 falls through to the year-first layout.
CString ConnLogTimeText(std::int32_t time, int dateFormat) {
    const std::time_t t = time < 0 ? 0 : time;
    std::tm tm{};
    localtime_r(&t, &tm);
    const int y = tm.tm_year + 1900, mo = tm.tm_mon + 1, d = tm.tm_mday;
    CString s;
    if (dateFormat == 1)
        s.Format("%02d-%02d-%04d %02d:%02d:%02d", mo, d, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
    else if (dateFormat == 2)
        s.Format("%02d-%02d-%04d %02d:%02d:%02d", d, mo, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
    else
        s.Format("%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return s;
}

std::vector<ConnLogRow> BuildConnLogRows(const std::vector<ConnEventRecord>& records, int dateFormat) {
    std::vector<ConnLogRow> rows;
    // The extra quarter is room for the empty rows; with more site changes than that the vector
    // simply grows.
    rows.reserve(records.size() + records.size() / 4);
    const ConnEventRecord* prev = nullptr;
    for (const std::size_t i : ConnEventOrder(records)) {
        const ConnEventRecord& r = records[i];
        // prev points into records, not into rows, so it stays valid when rows reallocates. The
        // first record has no predecessor and gets no empty row above it.
        if (prev && Site(r) != Site(*prev)) rows.emplace_back();
        prev = &r;
        ConnLogRow& row = rows.emplace_back();
        row.text[0] = ConnLogTimeText(r.time, dateFormat);
        row.text[1] = CString(Site(r));
        row.text[2] = CString(r.state, static_cast<int>(strnlen(r.state, sizeof r.state)));
        row.text[3] = CString(r.detail, static_cast<int>(strnlen(r.detail, sizeof r.detail)));
        row.text[4] = CString(r.extra, static_cast<int>(strnlen(r.extra, sizeof r.extra)));
    }
    return rows;
}

// A 1920 x 1080 monitor gives (560, 190). A monitor smaller than the window gives a negative
// position, so the window overhangs both sides equally.
CRect ComputeConnLogRect(const RECT* primaryMonitor) {
    const int right = primaryMonitor ? primaryMonitor->right : kConnLogSize.cx;
    const int bottom = primaryMonitor ? primaryMonitor->bottom : kConnLogSize.cy;
    return CRect(CPoint((right - kConnLogSize.cx) / 2, (bottom - kConnLogSize.cy) / 2), kConnLogSize);
}

// m_mainHost is declared before m_pHost and so is built first, which lets m_pHost borrow its
// pointer.
CConnLogDlg::CConnLogDlg(CCmsDlg* pMain)
    : CDialog(IDD_CONN_LOG, pMain),
      m_mainHost(pMain ? std::make_unique<CMainConnLogHost>(*pMain) : nullptr),
      m_pHost(m_mainHost.get()) {}

CConnLogDlg::CConnLogDlg(IConnLogHost* pHost, CWnd* pParent)
    : CDialog(IDD_CONN_LOG, pParent), m_pHost(pHost) {}

CConnLogDlg::~CConnLogDlg() = default;

void CConnLogDlg::AppendListText(int nColumn, LPCSTR szText) {
    char buf[256];
    CopyField(buf, sizeof buf, szText ? szText : "");
    if (nColumn == 0) {
        m_list.InsertItem(m_list.GetItemCount(), buf);
        return;
    }
    const int last = m_list.GetItemCount() - 1;
    if (last >= 0) m_list.SetItemText(last, nColumn, buf);
}

BOOL CConnLogDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_CONNLOG_BG);
    CreateDlgControls(this, kConnLogControls, {&m_list, &m_btnClose}, SkinDlgControl);
    m_list.SetSkin(kConnLogColumns, SKIN_TEXT_DARK, TRUE, 9, "Arial Bold");
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The columns must exist before LoadRecords runs, because a list view does not store text for
    // a column it lacks.
    for (int c = 0; c < kConnLogColumns; ++c) m_list.InsertColumn(c, "", LVCFMT_LEFT, kColumnWidth[c]);
    m_btnClose.MoveWindow(&FindDlgControl(kConnLogControls, IDC_CONNLOG_CLOSE)->rect);  // skinning sized it
    LoadRecords();
    RECT monitor;
    // monitor is not initialised; it is used only when the host has reported success.
    const bool hasMonitor = m_pHost && m_pHost->GetPrimaryMonitorRect(monitor);
    const CRect rc = ComputeConnLogRect(hasMonitor ? &monitor : nullptr);
    MoveWindow(&rc);
    return TRUE;
}

void CConnLogDlg::LoadRecords() {
    std::vector<ConnEventRecord> records;
    if (m_pHost) m_pHost->ReadConnectionEvents(records);
    const int fmt = m_pHost ? m_pHost->DateFormat() : 0;
    for (const ConnLogRow& row : BuildConnLogRows(records, fmt)) {
        // Column 0 is written even when its text is empty: that call creates the row, and the
        // cells after it go to the last row. An empty row thus comes from this call alone.
        AppendListText(0, row.text[0]);
        for (int c = 1; c < kConnLogColumns; ++c)
            if (!row.text[c].IsEmpty()) AppendListText(c, row.text[c]);
    }
}

BOOL CConnLogDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, TRUE, 0);
    return TRUE;
}

LRESULT CConnLogDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, kDragRect, CDialog::OnNcHitTest(point));
}

BOOL CConnLogDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_CONNLOG_CLOSE && HIWORD(wParam) == BN_CLICKED) {
        OnOK();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
