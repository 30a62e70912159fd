/*
 * Keeps a window with one list row per entry that BuildHealthRows makes from the host's sites,
 * connections and connection events. Reload rebuilds the rows and asks each connected slot for its
 * status; the answers come back as window messages, which WindowProc hands to the handlers that
 * rewrite single cells. A row is tied to its connection by slot and generation together. m_asked
 * holds the requests still out and m_resend the tries left after a dropped one. The object deletes
 * itself once its window is gone, so it must be created with new.
 */
#include "app/HealthCheckDlg.h"

#include "app/HealthCheckRequest.h"

#include <algorithm>
#include <ctime>

#include "platform/ui/DlgControls.h"
#include "protocol/ConnMessages.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// A COLORREF is laid out as 0x00BBGGRR, so this is red 0x3C, green 0x3C, blue 0x78.
constexpr COLORREF kHealthInk = 0x783C3C;
// The title sits on the frame's dark band, the status line on its lower band: both take the skin's
// light text, and the list's empty part the frame's dark field.
constexpr COLORREF kHealthTitleInk = RGB(0xEE, 0xF2, 0xF6);
constexpr COLORREF kHealthListField = RGB(0x20, 0x27, 0x31);

struct HealthColumn {
    const char* header;
    int width;
};
// The order here is the column index used elsewhere as a bare number: 5 is Transfer Rate, 6 to 8
// the two HDD columns and Smart status, 11 Rec Status. Moving a row means changing those numbers
// too.
constexpr HealthColumn kHealthColumnRows[kHealthColumns] = {
    {"Status", 60},      {"Group", 60},          {"IP", 160},
    {"Description", 80}, {"Operation", 75},      {"Transfer Rate", 90},
    {"HDD Space", 100},  {"HDD Temp.", 80},      {"Smart status", 80},
    {"Video Loss", 100}, {"Camera Status", 130}, {"Rec Status", 140},
    {"Firmware", 185},   {"Checking time", 180},
};

// At the window's starting size; Layout moves them for the size it has.
constexpr DlgControl kHealthControls[] = {
    {IDC_HEALTH_LIST,
     CtlClass::ListCtrl,
     {12, 40, 788, 464},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
    {IDC_HEALTH_TITLE, CtlClass::Static, {12, 14, 212, 31}, 0, WS_VISIBLE},
    {IDC_HEALTH_STATUS, CtlClass::Static, {48, 475, 448, 492}, 0, WS_VISIBLE},
    {IDC_HEALTH_CLOSE, CtlClass::Button, {765, 8, 791, 34}, IDB_TOP_EXIT, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_HEALTH_RELOAD, CtlClass::Button, {699, 8, 725, 34}, IDB_HEALTH_RELOAD, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_HEALTH_FULL, CtlClass::Button, {737, 8, 763, 34}, IDB_HEALTH_FULL, WS_VISIBLE | BS_PUSHBUTTON},
};

// Skips a control whose window does not exist, so Layout can run whether or not the controls have
// been created.
void HealthMove(CWnd& w, const RECT& r) {
    if (w.IsWindow()) w.MoveWindow(&r);
}

}  // namespace

// The host is held for the window's whole life and is still called during WM_DESTROY, so it must
// outlive the window.
CHealthCheckDlg::CHealthCheckDlg(CWnd* pMain, IHealthCheckHost& host, std::function<void()> onGone)
    : CDialog(IDD_HEALTH_CHECK, pMain), m_pMain(pMain), m_host(host), m_onGone(std::move(onGone)) {}

BOOL CHealthCheckDlg::Create() {
    return CDialog::Create(IDD_HEALTH_CHECK, m_pMain);
}

BOOL CHealthCheckDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const auto frame = ComputeHealthFrame(kHealthMinWidth, kHealthMinHeight);
    // OnEraseBkgnd draws piece i with bitmap i, so ComputeHealthFrame must give its pieces in the
    // same order for every window size.
    for (std::size_t i = 0; i < frame.size(); ++i) m_bmpFrame[i].LoadBitmap(frame[i].bitmap);
    // The pointers stand in the same order as the entries of kHealthControls.
    CreateDlgControls(this, kHealthControls,
                      {&m_list, &m_lblTitle, &m_lblStatus, &m_btnClose, &m_btnReload, &m_btnFull},
                      SkinDlgControl);
    m_list.SetOwnerRows(this);
    m_list.SetSkin(kHealthColumns, kHealthInk, TRUE, 9, "Arial Bold");
    m_list.SetBkColor(kHealthListField);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int i = 0; i < kHealthColumns; ++i)
        m_list.InsertColumn(i, kHealthColumnRows[i].header, LVCFMT_LEFT, kHealthColumnRows[i].width);
    for (CSkinLabel* l : {&m_lblTitle, &m_lblStatus})
        l->SetStyle(kHealthTitleInk, kHealthTitleInk, kHealthTitleInk, FALSE, TRUE, 9, "Arial Bold");
    m_lblTitle.SetText("Health Check");
    // The time shown is the one CloseWindow stored when the window was last closed, not the time
    // of this run.
    m_lblStatus.SetText(HealthLastRunText(m_host.LastTime(), m_host.DateFormat()).c_str());
    SetWindowPos(nullptr, 0, 0, kHealthMinWidth, kHealthMinHeight, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    Layout();
    // Comes before Reload, so the host already knows this window when the first status requests go
    // out.
    m_host.Register(m_hWnd);
    Reload();
    return TRUE;
}

void CHealthCheckDlg::Layout() {
    CRect rc;
    GetClientRect(&rc);
    const HealthLayout l = ComputeHealthLayout(rc.Width(), rc.Height());
    HealthMove(m_list, l.list);
    HealthMove(m_btnReload, l.reload);
    HealthMove(m_btnFull, l.full);
    HealthMove(m_btnClose, l.close);
    HealthMove(m_lblTitle, l.title);
    HealthMove(m_lblStatus, l.status);
    Invalidate();
}

// Any rebuild also settles a scheduled one: the timer is stopped and the flag cleared, so the next
// change can schedule again. Several rows may share a slot, and the started list makes sure its
// rate thread and request are started once.
void CHealthCheckDlg::Reload() {
    KillTimer(kHealthRebuildTimer);
    m_bRebuildPending = false;
    ++m_nRebuilds;
    std::vector<ConnEventRecord> events;
    m_host.ReadConnectionEvents(events);
    m_rows = BuildHealthRows(m_host.Sites(), m_host.Connections(), events, m_host.DateFormat());
    const DWORD now = m_host.TickMs();
    std::vector<int> started;
    for (const HealthRow& r : m_rows) {
        if (!r.connected || std::find(started.begin(), started.end(), r.slot) != started.end()) continue;
        started.push_back(r.slot);
        m_host.StartRateThread(r.slot);
        // A request of this connection still out (and young) brings its answer to the new row.
        const auto it = m_asked.find(r.slot);
        // The unsigned difference stays right when the tick count wraps: asked at 0xFFFFFF00 and
        // now at 0x100 gives 0x200, or 512 ms. A request of another generation, or one too old, is
        // replaced by a new one.
        if (it != m_asked.end() && it->second.first == r.gen &&
            now - it->second.second < kHealthStatusRetryMs)
            continue;
        m_asked[r.slot] = {r.gen, now};
        m_host.RequestStatus(r.slot, r.gen);
    }
    m_list.DeleteAllItems();
    for (const HealthRow& r : m_rows) {
        // Rows are appended in the order of m_rows, so a list index is also an index into m_rows;
        // SetCell and the cell callbacks depend on that.
        const int row = m_list.InsertItem(m_list.GetItemCount(), r.cells[0]);
        for (int c = 1; c < kHealthColumns; ++c)
            m_list.SetItemText(row, c, r.cells[static_cast<std::size_t>(c)]);
    }
}

// The row and column must be valid for m_rows, as they are not checked; only the list's own count
// is.
void CHealthCheckDlg::SetCell(int row, int column, const CString& text) {
    m_rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
    if (row < m_list.GetItemCount()) m_list.SetItemText(row, column, text);
}

// The first connected row of the slot supplies the generation, then every row of that connection
// gets the new rate. If the host no longer has texts for that generation, the cells stay as they
// are.
void CHealthCheckDlg::OnTransferRate(int slot) {
    for (const HealthRow& r : m_rows) {
        if (r.slot != slot || !r.connected) continue;
        HealthConnTexts t;
        if (!m_host.ConnTexts(slot, r.gen, &t)) return;
        for (const int i : HealthRowsOf(m_rows, slot, r.gen)) SetCell(i, 5, CString(" ") + t.rate);
        return;
    }
}

void CHealthCheckDlg::OnStatusUpdated(int slot, bool refused) {
    for (const HealthRow& r : m_rows) {
        if (r.slot != slot || !r.connected) continue;
        HealthConnTexts t;
        if (!m_host.ConnTexts(slot, r.gen, &t)) return;
        // The request is answered, so the next Reload may ask again at once, and a later drop
        // starts with a full set of tries.
        m_asked.erase(slot);
        m_resend.erase(slot);
        const HealthStatusCells cells = BuildHealthStatusCells(t.disks, t.records, t.channels);
        for (const int i : HealthRowsOf(m_rows, slot, r.gen)) {
            HealthRow& row = m_rows[static_cast<std::size_t>(i)];
            if (refused)
                ApplyHealthRefusal(row);
            else
                ApplyHealthStatus(row, cells);
            for (const int c : {6, 7, 8, 11}) SetCell(i, c, row.cells[static_cast<std::size_t>(c)]);
        }
        return;
    }
}

void CHealthCheckDlg::OnRequestDropped(int slot) {
    const auto asked = m_asked.find(slot);
    if (asked == m_asked.end()) return;
    const DWORD gen = asked->second.first;
    m_asked.erase(asked);
    auto it = m_resend.find(slot);
    // A reconnected slot has a new generation and gets a fresh set of tries; the same connection
    // goes on using up what it has left.
    if (it == m_resend.end() || it->second.first != gen)
        it = m_resend.insert_or_assign(slot, std::pair{gen, kHealthResendTries}).first;
    if (it->second.second <= 0) return;  // the row stays "Checking..." until the next rebuild
    // Setting a running timer again restarts it, so several drops close together end in one tick
    // that serves all their slots.
    SetTimer(kHealthResendTimer, kHealthResendMs);
}

// Started by the first change of a burst and not restarted by the rest: restarting it with each change
// would hold the rebuild off for as long as the changes kept coming.
void CHealthCheckDlg::ScheduleRebuild() {
    if (m_bRebuildPending) return;
    m_bRebuildPending = true;
    SetTimer(kHealthRebuildTimer, kHealthRebuildMs);
}

void CHealthCheckDlg::OnTimer(UINT_PTR id) {
    if (id == kHealthRebuildTimer) {
        Reload();
        return;
    }
    if (id == kHealthResendTimer) {
        // A Windows timer repeats until killed; this one is meant to fire once per SetTimer.
        KillTimer(kHealthResendTimer);
        const DWORD now = m_host.TickMs();
        for (auto& [slot, entry] : m_resend) {
            auto& [gen, tries] = entry;
            // Passes over a slot with no tries left, one that Reload has already asked again, and
            // one whose connection no longer has a row.
            if (tries <= 0 || m_asked.count(slot) || HealthRowsOf(m_rows, slot, gen).empty()) continue;
            // An entry that reaches 0 stays in the map, which is how OnRequestDropped knows to
            // stop.
            --tries;
            m_asked[slot] = {gen, now};
            m_host.RequestStatus(slot, gen);
        }
        return;
    }
    CDialog::OnTimer(id);
}

// Fills the area that holds the window's centre, looking at the first four only. A window 800 wide
// at x = 1700 has its centre at 2100, so it goes to an area starting at 1920. If none holds the
// centre, MonitorRect is used.
void CHealthCheckDlg::OnFull() {
    CRect rc;
    GetWindowRect(&rc);
    const POINT centre = rc.CenterPoint();
    RECT area = m_host.MonitorRect();
    const std::vector<RECT> areas = m_host.WorkAreas();
    for (std::size_t i = 0; i < areas.size() && i < 4; ++i)
        if (CRect(areas[i]).PtInRect(centre)) {
            area = areas[i];
            break;
        }
    MoveWindow(&area);
    Layout();
}

void CHealthCheckDlg::OnExitSizeMove() {
    CRect rc;
    GetWindowRect(&rc);
    const RECT r = ClampHealthRect(rc, m_host.MonitorRect());
    MoveWindow(&r);
    Layout();
}

// DestroyWindow leads to PostNcDestroy, which deletes this object, so the time is stored and the
// threads stopped first, and no member may be touched afterwards. The flag makes a second call do
// nothing.
void CHealthCheckDlg::CloseWindow() {
    if (m_bClosing) return;
    m_bClosing = true;
    m_host.SetLastTime(m_host.Now());
    m_host.StopRateThreads();
    DestroyWindow();
}

bool CHealthCheckDlg::RowConnected(int row) const {
    return row >= 0 && row < static_cast<int>(m_rows.size()) &&
           m_rows[static_cast<std::size_t>(row)].connected;
}

// Gives no entries for a row that is out of range or not connected, or when the host has no texts
// for that slot and generation.
std::vector<CString> CHealthCheckDlg::CellEntries(int row, int column) const {
    if (!RowConnected(row)) return {};
    const HealthRow& r = m_rows[static_cast<std::size_t>(row)];
    HealthConnTexts t;
    if (!m_host.ConnTexts(r.slot, r.gen, &t)) return {};
    return HealthCellEntries(column, t);
}

// Changes m_rows only, not the list's text. The choice lasts until the next Reload, which builds
// all rows anew.
void CHealthCheckDlg::CellChosen(int row, int column, const CString& text) {
    if (row >= 0 && row < static_cast<int>(m_rows.size()) && column >= 0 && column < kHealthColumns)
        m_rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
}

BOOL CHealthCheckDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->code == LVN_ENDLABELEDIT && wParam == IDC_HEALTH_LIST) {
        // The list view sends this to its parent, so it is passed back to the list here. The
        // result of 0 tells the control not to take the edited text by itself.
        m_list.OnEndLabelEdit(*reinterpret_cast<const NMLVDISPINFO*>(lParam));
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CHealthCheckDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_HEALTH_RELOAD:
                Reload();
                return TRUE;
            case IDC_HEALTH_FULL:
                OnFull();
                return TRUE;
            case IDC_HEALTH_CLOSE:
                CloseWindow();
                return TRUE;
            default:
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CHealthCheckDlg::OnOK() {
    CloseWindow();
}

// Escape is the Reload command.
void CHealthCheckDlg::OnCancel() {
    Reload();
}

BOOL CHealthCheckDlg::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    const auto frame = ComputeHealthFrame(rc.Width(), rc.Height());
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const RECT& r = frame[i].rect;
        DrawSkinBitmap(pDC, m_bmpFrame[i], r.left, r.top, r.right, r.bottom, frame[i].stretch ? TRUE : FALSE,
                       0);
    }
    return TRUE;
}

LRESULT CHealthCheckDlg::OnNcHitTest(CPoint point) {
    CRect win;
    GetWindowRect(&win);
    // Subtracting the window's corner gives client coordinates only while the client area starts
    // at that corner: screen (510, 320) with the window at (500, 300) gives (10, 20).
    const POINT client{point.x - win.left, point.y - win.top};
    CRect rc;
    GetClientRect(&rc);
    // Controls take their own clicks.
    const LRESULT def = CDialog::OnNcHitTest(point);
    if (def != HTCLIENT) return def;
    // The two labels are not in this list, so a point over the title or status line goes on to
    // HealthHitTest.
    for (CWnd* w : std::initializer_list<CWnd*>{&m_list, &m_btnClose, &m_btnReload, &m_btnFull}) {
        CRect c;
        w->GetWindowRect(&c);
        if (c.PtInRect(point)) return def;
    }
    return HealthHitTest(client, rc.Width(), rc.Height());
}

// In these messages wParam is the connection's slot. For a status message, lParam tells a dropped
// request from a refusal (1) and from an ordinary answer.
LRESULT CHealthCheckDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TRANSFER_RATE:
            OnTransferRate(static_cast<int>(wParam));
            return 0;
        case WM_STATUS_INFO_UPDATED:
            if (lParam == kHealthRequestDropped)
                OnRequestDropped(static_cast<int>(wParam));
            else
                OnStatusUpdated(static_cast<int>(wParam), lParam == 1);
            return 0;
        case WM_CONN_STATE_CHANGED:
            ScheduleRebuild();
            return 0;
        case WM_DESTROY:
            KillTimer(kHealthRebuildTimer);
            KillTimer(kHealthResendTimer);
            m_host.Unregister(m_hWnd);
            break;
        default:
            break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// The callback runs while the object still exists; the delete must stay last.
void CHealthCheckDlg::PostNcDestroy() {
    if (m_onGone) m_onGone();
    delete this;
}
