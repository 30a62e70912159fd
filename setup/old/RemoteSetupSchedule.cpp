/*
 * Shows a weekly recording schedule as a grid of seven days by 24 hours and keeps it as one bit
 * mask per day. Opening the dialog builds the check boxes and fills them from the masks. After
 * that, each handled click writes its change through SetMask at once, with no separate apply step
 * in this code. LongForm decides which of the two records is read and written, so Mask and SetMask
 * must choose alike.
 */
#include "setup/old/RemoteSetupSchedule.h"

#include <array>

#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "setup/old/OldRecordRules.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kOldScheduleBtn = WS_VISIBLE | BS_PUSHBUTTON;

// Select All and Clear All share one place; PREV beside them.
constexpr DlgControl kOldScheduleButtons[] = {
    {IDC_OLD_SCHEDULE_SELECT_ALL,
     CtlClass::Button,
     {465, 285, 581, 309},
     IDB_OLD_SCHEDULE_SELECT_ALL,
     kOldScheduleBtn},
    {IDC_OLD_SCHEDULE_CLEAR_ALL,
     CtlClass::Button,
     {465, 285, 581, 309},
     IDB_OLD_SCHEDULE_CLEAR_ALL,
     kOldScheduleBtn},
    {IDOK, CtlClass::Button, {585, 285, 701, 309}, IDB_OLD_PREV, kOldScheduleBtn},
};

}  // namespace

// Columns step by 23 and rows by 28 around a 20 by 20 cell. Day 2, hour 5 gives x = 138 + 115 =
// 253 and y = 74 + 56 = 130, so the cell is (253, 130, 273, 150).
CRect OldScheduleCellRect(int day, int hour) {
    const int x = 138 + 23 * hour, y = 74 + 28 * day;
    return CRect(x, y, x + 20, y + 20);
}

CRemoteSetupSchedule::CRemoteSetupSchedule(CWnd* pParent, int nModelKind, const DbRecord& r2200,
                                           const DbRecord& r1280)
    : COldSetupDialog(IDD_OLD_SCHEDULE, pParent, nModelKind, r2200, r1280) {}

std::uint32_t CRemoteSetupSchedule::Mask(int day) const {
    return LongForm() ? m_db2200.Get(db2200::schedule, day) : m_db1280.Get(db1280::schedule, day);
}

void CRemoteSetupSchedule::SetMask(int day, std::uint32_t v) {
    if (LongForm())
        m_db2200.Set(db2200::schedule, day, v);
    else
        m_db1280.Set(db1280::schedule, day, v);
}

BOOL CRemoteSetupSchedule::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceWindow(721, 313);
    SetBackground(IDB_OLD_SCHEDULE_BG);
    // The pointers pair with the table rows by position, so both must keep the same order.
    CreateDlgControls(this, kOldScheduleButtons, {&m_btnSelectAll, &m_btnClearAll, &m_btnPrev},
                      OldSkinControl);
    std::vector<DlgControl> cells;
    std::vector<CWnd*> wnds;
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h) {
            const CRect r = OldScheduleCellRect(d, h);
            // The id encodes the cell: day 2, hour 5 gets the first id plus 53. OnCommand reverses
            // this, so both must use the same 24-hour stride.
            cells.push_back({IDC_OLD_SCHEDULE_CELL_FIRST + static_cast<UINT>(24 * d + h),
                             CtlClass::Button,
                             {r.left, r.top, r.right, r.bottom},
                             0,
                             WS_VISIBLE | BS_AUTOCHECKBOX});
            wnds.push_back(&m_chkCell[d][h]);
        }
    CreateDlgControls(this, cells, wnds);
    for (int d = 0; d < 7; ++d) {
        const std::uint32_t m = Mask(d);
        for (int h = 0; h < 24; ++h) {
            m_chkCell[d][h].SetSkin(IDB_CHECK_GREY, IDB_CHECK_GREY_DOWN, IDB_CHECK_GREY, IDB_CHECK_GREY,
                                    IDB_CHECK_GREY, IDB_CHECK_GREY_MASK, 0, 0, 0);
            // Bit h stands for hour h, so a mask of 0x21 checks hours 0 and 5.
            m_chkCell[d][h].SetCheck((m >> h) & 1 ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    // Must follow the loop above, because it reads the check boxes and not the masks.
    ShowAllButton();
    return TRUE;
}

// The two buttons share one rectangle, so exactly one is shown: Clear All when every cell is
// checked, otherwise Select All.
void CRemoteSetupSchedule::ShowAllButton() {
    bool all = true;
    for (auto& day : m_chkCell)
        for (CSkinCheckButton& c : day) all = all && c.GetCheck() == BST_CHECKED;
    m_btnClearAll.ShowWindow(all ? SW_SHOW : SW_HIDE);
    m_btnSelectAll.ShowWindow(all ? SW_HIDE : SW_SHOW);
}

BOOL CRemoteSetupSchedule::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id >= IDC_OLD_SCHEDULE_CELL_FIRST && id < IDC_OLD_SCHEDULE_CELL_FIRST + 168) {
            const int d = static_cast<int>(id - IDC_OLD_SCHEDULE_CELL_FIRST) / 24,
                      h = static_cast<int>(id - IDC_OLD_SCHEDULE_CELL_FIRST) % 24;
            // Only the clicked hour's bit changes; bits past hour 23 stay.
            const std::uint32_t bit = 1u << h, m = Mask(d);
            // An auto check box has already flipped when its click arrives, so GetCheck gives the
            // new state.
            SetMask(d, m_chkCell[d][h].GetCheck() == BST_CHECKED ? (m | bit) : (m & ~bit));
            ShowAllButton();
            return TRUE;
        }
        if (id == IDC_OLD_SCHEDULE_SELECT_ALL || id == IDC_OLD_SCHEDULE_CLEAR_ALL) {
            // The count decides, not which of the two was pressed.
            std::array<std::uint32_t, 7> masks{};
            bool all = true;
            for (auto& day : m_chkCell)
                for (CSkinCheckButton& c : day) all = all && c.GetCheck() == BST_CHECKED;
            // The masks start from what the grid shows, uniformly full or zero, so a partly filled
            // week counts as not full. The stored masks are not read here.
            for (int d = 0; d < 7; ++d) masks[d] = all ? kOldScheduleAllHours : 0;
            OldScheduleToggleAll(masks);
            for (int d = 0; d < 7; ++d) {
                SetMask(d, masks[d]);
                for (int h = 0; h < 24; ++h) m_chkCell[d][h].SetCheck(masks[d] ? BST_CHECKED : BST_UNCHECKED);
            }
            ShowAllButton();
            return TRUE;
        }
    }
    return COldSetupDialog::OnCommand(wParam, lParam);
}
