/*
 * Shows a weekly schedule, 24 hours by 7 days, as it was before or after a logged change.
 * OnInitDialog has ScheduleChangeOf decode the record into m_view, which holds both tables, a grid
 * mode and a value limit, and builds the labels, buttons and grid. Show puts one table on the grid
 * cell by cell, and two buttons switch between them. OnPrev marks the record as selected before it
 * returns to the list page.
 */
#include "logs/RemoteLogScheduleDlg.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

// A source other than 1 becomes 0. The profile flag counts only when the family's row has
// profiles. m_row is kept as a reference, so the row must outlive the page.
CRemoteLogScheduleDlg::CRemoteLogScheduleDlg(CRemotePanelDlg* panel, const ScheduleChangeRow& row, int source,
                                             int record, bool profile)
    : CPanelPage(panel, PanelPage::ScheduleDetail),
      m_row(row),
      m_nSourcePage(source == 1 ? 1 : 0),
      m_nRecordIndex(record),
      m_bProfileSchedule(row.profiles && profile) {
    m_nIDTemplate = IDD_REMOTELOG_SCHEDULE;
}

// Option 1 asks for the profile schedule; a model type without a row gets null.
CPanelPage* CRemoteLogScheduleDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs& args) {
    const ScheduleChangeRow* row = ScheduleChangeRowOf(panel.ModelType());
    if (!row) return nullptr;
    return new CRemoteLogScheduleDlg(&panel, *row, args.sourcePage, args.record, args.option == 1);
}

BOOL CRemoteLogScheduleDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    CRemotePanelDlg& p = *Panel();
    m_bmpBack.LoadBitmap(IDB_SCHEDULE_TABLE_BG);
    for (int d = 0; d < 7; ++d) {
        // Each label lies inside its grid column: day 0 spans 56 to 102, within the column from 53
        // to 103.
        const CRect rc(56 + 50 * d, 14, 56 + 50 * d + 46, 28);
        CSkinLabel& l = m_day[static_cast<std::size_t>(d)];
        l.Create("", WS_CHILD | WS_VISIBLE, rc, this, IDC_REMOTELOG_SCHEDULE_DAY + static_cast<UINT>(d));
        const COLORREF c = d == 0 ? 0x0000FF : 0x785A5A;
        l.SetStyle(c, c, c, FALSE, TRUE, 9, "Arial Bold");
        // Relies on the seven weekday strings having consecutive ids, Sunday first.
        l.SetText(LoadResString(IDS_WEEKDAY_SUN + static_cast<UINT>(d)).c_str());
        l.MoveWindow(&rc);
    }
    struct Bottom {
        CSkinTextButton* b;
        UINT id, caption;
        int x;
    };
    const Bottom bottoms[] = {{&m_btnBefore, IDC_REMOTELOG_SCHEDULE_BEFORE, IDS_BEFORE, 2},
                              {&m_btnAfter, IDC_REMOTELOG_SCHEDULE_AFTER, IDS_AFTER, 103},
                              {&m_btnPrev, IDC_REMOTELOG_SCHEDULE_PREV, IDS_PREV, 304}};
    for (const Bottom& bt : bottoms) {
        const CRect rc(bt.x, 396, bt.x + 97, 418);
        bt.b->Create("", WS_VISIBLE | WS_CHILD | BS_PUSHBUTTON, rc, this, bt.id);
        bt.b->SetBitmap(IDB_SAVEDPOS_BUTTON);
        bt.b->MoveWindow(&rc);
        bt.b->SetCaptionFont(9, 0, 700, "Arial Bold");
        bt.b->SetCaption(0, LoadResString(bt.caption), TRUE);
        const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
        std::copy(std::begin(c), std::end(c), bt.b->m_crCaption);
    }

    IRemotePanelHost* host = p.Host();
    const bool connected = host && host->ConnInfo().present;
    int hello14 = 0;
    if (connected) {
        const PanelSystemInfo info = host->SystemInfo();
        // Byte 14 exists only from 15 bytes up; a shorter hello or no connection leaves 0.
        if (info.hello.size() > 14) hello14 = info.hello[14];
    }
    // An index outside the table shows empty schedules.
    if (m_nRecordIndex >= 0 && m_nRecordIndex < static_cast<int>(p.m_pLogRecord.size()))
        m_view = ScheduleChangeOf(p.ModelType(), p.m_pLogRecord[static_cast<std::size_t>(m_nRecordIndex)],
                                  m_bProfileSchedule, hello14);
    else
        m_view.gridMode = m_bProfileSchedule ? 1 : 0;

    // Seven columns of 50 and 24 rows of 15 fill the 350 by 360 area exactly.
    const CRect grid(53, 30, 53 + 350, 30 + 360);
    m_grid.Create(nullptr, "", WS_CHILD | WS_VISIBLE, grid, this, IDC_REMOTELOG_SCHEDULE_GRID);
    m_grid.MoveWindow(&grid);
    // Without a connection the grid stays without cells.
    if (connected) {
        m_grid.SetMode(nullptr, m_view.gridMode);
        m_byGrid = m_view.after;
        // The grid keeps a raw pointer into m_byGrid, which must stay in place until OnDestroy
        // clears the pointer.
        m_grid.m_pScheduleTable = m_byGrid.data();
        m_grid.m_bReadOnly = TRUE;
        for (int h = 0; h < 24; ++h)
            for (int d = 0; d < 7; ++d) m_grid.AddCell(50 * d, 15 * h, 50 * d + 50, 15 * h + 15);
    }
    ShowAfter();
    return TRUE;
}

void CRemoteLogScheduleDlg::Show(bool after) {
    ScheduleChangeTable& t = after ? m_view.after : m_view.before;
    for (int h = 0; h < 24; ++h)
        for (int d = 0; d < 7; ++d) {
            // Tables run day by day: day 2, hour 5 is index 53. Values above the limit are cut in
            // the stored table too, so with a limit of 3 a 7 becomes 3; doing this again on a
            // later switch changes nothing.
            BYTE& v = t[static_cast<std::size_t>(24 * d + h)];
            v = static_cast<BYTE>(std::min<int>(v, m_view.limit));
            m_grid.SetCellByRect(CScheduleGrid::CellRect(d, h), v);
        }
    m_bShowingAfter = after;
    m_btnBefore.SetState(after ? 0 : 1);
    m_btnAfter.SetState(after ? 1 : 0);
    Invalidate(FALSE);
}

// An index outside the table leaves the panel's selection as it was.
void CRemoteLogScheduleDlg::OnPrev() {
    CRemotePanelDlg& p = *Panel();
    // Every variant brings its record back selected, as the detail pages do.
    if (m_nRecordIndex >= 0 && m_nRecordIndex < static_cast<int>(p.m_pLogRecord.size()))
        p.m_nSelectedLog = static_cast<int>(
            p.m_pLogRecord[static_cast<std::size_t>(m_nRecordIndex)].Get(RemoteLogRecord::seq_le));
    PanelPageArgs a;
    a.ask = true;  // the All page asks the recorder again
    p.PostOpenPage(m_nSourcePage == 1 ? PanelPage::LogOperation : PanelPage::LogAll, a);
}

BOOL CRemoteLogScheduleDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_REMOTELOG_SCHEDULE_BEFORE:
                ShowBefore();
                return TRUE;
            case IDC_REMOTELOG_SCHEDULE_AFTER:
                ShowAfter();
                return TRUE;
            case IDC_REMOTELOG_SCHEDULE_PREV:
                OnPrev();
                return TRUE;
            default:
                break;
        }
    }
    return CPanelPage::OnCommand(wParam, lParam);
}

// The table pointer is cleared before the cells go, so removing them can't reach m_byGrid through
// it.
void CRemoteLogScheduleDlg::OnDestroy() {
    CPanelPage::OnDestroy();
    m_grid.m_pScheduleTable = nullptr;
    m_grid.DeleteAllCells();
}

BOOL CRemoteLogScheduleDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
