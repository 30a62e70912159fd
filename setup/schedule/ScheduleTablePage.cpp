/*
 * Shows and edits a week's recording schedule as a grid of 7 days by 24 hours.
 * ComputeScheduleTableSetup first decides the mode, value limit and four button slots from the
 * variant, the profiles flag and hello14; OnInitDialog builds the controls from that result. The
 * grid holds a pointer straight into the record's bytes, so PaintValues and the Select All and
 * Unselect All buttons change the record itself, with no separate save step here.
 */
#include "setup/schedule/ScheduleTablePage.h"

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

// Works without a window, from its arguments alone. The slot index matters as much as the action:
// it sets the button's position in OnInitDialog and its control id, from which OnCommand finds the
// action again.
ScheduleTableSetup ComputeScheduleTableSetup(ScheduleTableVariant v, bool profiles, BYTE hello14) {
    using A = ScheduleTableAction;
    ScheduleTableSetup s;
    s.prevCaption = IDS_PREV;
    const ScheduleTableButton select{true, A::SelectAll, 0}, unselect{true, A::UnselectAll, 0},
        prev{true, A::Prev, 0};
    if (v == ScheduleTableVariant::P6000) {
        if (hello14 == 3 || hello14 == 4) {
            // Four brushes 0-3 on the multi-state grid, so a cell takes the value its button names.
            s.mode = 1;
            s.limit = 3;
            s.brushes = true;
            // The brushes take all four slots, so this layout has no Select All, Unselect All or
            // Prev button.
            for (int j = 0; j < 4; ++j) s.buttons[static_cast<std::size_t>(j)] = {true, A::Brush, j};
        } else {
            // Prev sits in slot 3 here and slot 2 stays hidden; the other variants below have it
            // the other way round, to suit their own button positions.
            s.buttons = {select, unselect, ScheduleTableButton{}, prev};
        }
        return s;
    }
    s.buttons = {select, unselect, prev, ScheduleTableButton{}};
    // With profiles the K7000 table is for viewing: values up to 8 are kept, the grid is read-only
    // and both fill buttons are hidden. The remaining button reads IDS_SET but still carries the
    // Prev action.
    if (v == ScheduleTableVariant::K7000 && profiles) {
        s.mode = 1;
        s.readOnly = true;
        s.limit = 8;
        s.prevCaption = IDS_SET;
        s.buttons[0].shown = s.buttons[1].shown = false;
    }
    return s;
}

// Captions follow the action in the slot, not the slot number, so they stay right when a layout
// moves its buttons.
CString ScheduleTableCaption(ScheduleTableVariant, const ScheduleTableSetup& s, int j, BYTE hello14) {
    const ScheduleTableButton& b = s.buttons[static_cast<std::size_t>(j)];
    switch (b.action) {
        case ScheduleTableAction::SelectAll:
            return LoadResString(IDS_SELECT_ALL);
        case ScheduleTableAction::UnselectAll:
            return LoadResString(IDS_UNSELECT_ALL);
        case ScheduleTableAction::Prev:
            return LoadResString(s.prevCaption);
        case ScheduleTableAction::Brush:
            switch (b.brush) {
                case 0:
                    return LoadResString(IDS_CONTINUE);
                case 1:
                    return LoadResString(IDS_ALARM);
                case 2:
                    return LoadResString(IDS_MOTION);
                default:
                    // Brush 3 is the one whose meaning depends on hello14: alarm plus motion for
                    // 3, otherwise motion plus continue.
                    return hello14 == 3 ? LoadResString(IDS_ALARM) + "+" + LoadResString(IDS_MOTION)
                                        : LoadResString(IDS_MOTION) + "+" + LoadResString(IDS_CONTINUE);
            }
        default:
            return CString();
    }
}

CSetupScheduleTablePage::CSetupScheduleTablePage(UINT nTemplate, ScheduleTableVariant v)
    : CSetupPage(nTemplate, {}, IDB_SCHEDULE_TABLE_BG), m_variant(v) {}

BYTE* CSetupScheduleTablePage::Table() {
    DbRecord& db = Record();
    // Checking the last element, day 6 and hour 23, makes sure the whole table is there before a
    // raw pointer to its start is handed out. Callers must expect null.
    if (!db.Has(db::schedule_table.f, 6, 23)) return nullptr;
    return db.Bytes() + db.OffsetOf(db::schedule_table.f, 0, 0);
}

BOOL CSetupScheduleTablePage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    const SetupFacts& facts = m_pSetup->m_facts;
    m_nHello14 = facts.hello14;
    // Computed before any control is made, because visibility, captions, grid mode and the value
    // limit are all read from m_setup.
    m_setup = ComputeScheduleTableSetup(m_variant, m_pSetup->m_bProfiles != 0, m_nHello14);

    constexpr UINT kDays[7] = {IDS_WEEKDAY_SUN, IDS_WEEKDAY_MON, IDS_WEEKDAY_TUE, IDS_WEEKDAY_WED,
                               IDS_WEEKDAY_THU, IDS_WEEKDAY_FRI, IDS_WEEKDAY_SAT};
    for (int d = 0; d < 7; ++d) {
        const CRect rc(56 + 50 * d, 14, 56 + 50 * d + 46, 28);
        CSkinLabel& l = m_day[static_cast<std::size_t>(d)];
        l.Create("", WS_CHILD | WS_VISIBLE, rc, this, IDC_SCHEDULE_TABLE_DAY_FIRST + static_cast<UINT>(d));
        // Sunday, the first column, is red; its index is also day 0 in the table.
        const COLORREF c = d == 0 ? RGB(255, 0, 0) : RGB(90, 90, 120);
        l.SetStyle(c, c, c, FALSE, TRUE, 9, "Arial Bold");
        l.SetText(LoadResString(kDays[d]).c_str());
        l.MoveWindow(&rc);
    }
    const bool p6000 = m_variant == ScheduleTableVariant::P6000;
    for (int j = 0; j < 4; ++j) {
        const ScheduleTableButton& bt = m_setup.buttons[static_cast<std::size_t>(j)];
        // P6000 spaces its buttons evenly, at 2, 102, 202 and 302. The others use 2, 103 and 304;
        // their slot 3 is hidden, so its 0 is never seen.
        const int x = p6000 ? 2 + 100 * j : (j == 0 ? 2 : j == 1 ? 103 : j == 2 ? 304 : 0);
        const CRect rc(x, 396, x + 97, 418);
        CSkinTextButton& b = m_button[static_cast<std::size_t>(j)];
        b.Create("", (bt.shown ? WS_VISIBLE : 0) | WS_CHILD | BS_PUSHBUTTON, rc, this,
                 IDC_SCHEDULE_TABLE_BUTTON_FIRST + static_cast<UINT>(j));
        b.SetBitmap(IDB_SAVEDPOS_BUTTON);
        b.MoveWindow(&rc);
        b.m_crCaption[0] = RGB(255, 255, 255);
        b.m_crCaption[1] = RGB(98, 235, 241);
        b.m_crCaption[2] = RGB(98, 235, 241);
        b.m_crCaption[3] = RGB(179, 185, 190);
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.SetCaption(0, ScheduleTableCaption(m_variant, m_setup, j, m_nHello14), TRUE);
        b.ShowButton(bt.shown);
    }
    // The size is that of the cells added below: 7 * 50 = 350 wide and 24 * 15 = 360 high.
    const CRect grid(53, 30, 53 + 350, 30 + 360);
    m_grid.Create(nullptr, "", WS_CHILD | WS_VISIBLE, grid, this, IDC_SCHEDULE_TABLE_GRID);
    m_grid.MoveWindow(&grid);
    m_grid.SetMode(nullptr, m_setup.mode);
    m_grid.m_bReadOnly = m_setup.readOnly ? TRUE : FALSE;
    // Brush 0 is chosen at the start so that the paint value and the highlighted button agree.
    // PickBrush sets button states, so it runs after the buttons exist.
    if (m_setup.brushes) PickBrush(0);
    // Without a connection the grid stays without cells: nothing is shown or limited.
    if (facts.connected) {
        // Set before PaintValues, which reads the table through this pointer. If the record has no
        // table it is null and the cells are added but left unpainted.
        m_grid.m_pScheduleTable = Table();
        // Cells are added hour by hour, seven days to a row, although the table itself is stored
        // day by day.
        for (int h = 0; h < 24; ++h)
            for (int d = 0; d < 7; ++d) m_grid.AddCell(50 * d, 15 * h, 50 * d + 50, 15 * h + 15);
        PaintValues();
    }
    return TRUE;
}

// Opening lowers every value above the variant's limit in the record itself.
void CSetupScheduleTablePage::PaintValues() {
    BYTE* t = m_grid.m_pScheduleTable;
    if (!t) return;
    for (int h = 0; h < 24; ++h)
        for (int d = 0; d < 7; ++d) {
            // One day's 24 hours lie together: day 2, hour 5 is byte 24 * 2 + 5 = 53. The
            // reference is needed because the limit below is written back through it.
            BYTE& v = t[24 * d + h];
            // With a limit of 3 a stored 7 becomes 3, while 0 to 3 stay as they are.
            if (v > m_setup.limit) v = static_cast<BYTE>(m_setup.limit);
            m_grid.SetCellByRect(CScheduleGrid::CellRect(d, h), v);
        }
}

void CSetupScheduleTablePage::PickBrush(int j) {
    // The value comes from the slot's brush member. For the four brushes it equals the slot
    // number, so j also picks the button to highlight.
    m_grid.m_nPaintValue = m_setup.buttons[static_cast<std::size_t>(j)].brush;
    for (int k = 0; k < 4; ++k) m_button[static_cast<std::size_t>(k)].SetState(k == j ? 1 : 0);
}

BOOL CSetupScheduleTablePage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // Anything but a click on one of the four buttons goes to the base class, as does every
    // command once the page is leaving.
    if (HIWORD(wParam) != BN_CLICKED || Leaving() || id < IDC_SCHEDULE_TABLE_BUTTON_FIRST ||
        id >= IDC_SCHEDULE_TABLE_BUTTON_FIRST + 4)
        return CSetupPage::OnCommand(wParam, lParam);
    const int j = static_cast<int>(id - IDC_SCHEDULE_TABLE_BUTTON_FIRST);
    const ScheduleTableButton& b = m_setup.buttons[static_cast<std::size_t>(j)];
    // A hidden slot is consumed without effect; its action must not run even if a command arrives
    // for it.
    if (!b.shown) return TRUE;
    BYTE* t = m_grid.m_pScheduleTable;
    switch (b.action) {
        case ScheduleTableAction::SelectAll:
            // Without a connection or a table the pointer is null, and only the grid is told to
            // change.
            if (t)
                for (int i = 0; i < CScheduleGrid::kTableSize; ++i) t[i] = 1;
            m_grid.SetAll();
            break;
        case ScheduleTableAction::UnselectAll:
            if (t)
                for (int i = 0; i < CScheduleGrid::kTableSize; ++i) t[i] = 0;
            m_grid.ClearAll();
            break;
        case ScheduleTableAction::Prev:
            // Reached by the button captioned IDS_SET as well, since that one differs from Prev in
            // its caption only.
            SwitchTo(SetupSwitch::RecordSchedule);
            break;
        case ScheduleTableAction::Brush:
            PickBrush(j);
            break;
        default:
            break;
    }
    return TRUE;
}

void CSetupScheduleTablePage::OnDestroy() {
    CSetupPage::OnDestroy();
    m_grid.DeleteAllCells();
}
