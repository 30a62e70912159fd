/*
 * Shows a grid of check boxes, four alarms by sixteen channels, and edits one 16-bit mask per
 * alarm. OnInitDialog reads the masks into m_mask and sets the boxes from them, OnCommand changes
 * single bits as boxes are clicked, and OnOK writes the masks back for the long form. A control id
 * carries its cell's position, so the id formula in OnInitDialog and the division in OnCommand
 * must stay each other's inverse.
 */
#include "setup/old/RemoteSetupAlarm.h"

#include <vector>

#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {
constexpr DlgControl kOldAlarmPrev[] = {
    {IDOK, CtlClass::Button, {428, 537, 544, 561}, IDB_OLD_PREV, WS_VISIBLE | BS_PUSHBUTTON},
};
}  // namespace

const DbU16& OldAlarmMaskField(int nDBVersion) {
    return nDBVersion >= 3 ? db2200::alarm_channel_mask_v3 : db2200::alarm_channel_mask;
}

// Columns stand 103 pixels apart and rows 28: alarm 2, channel 3 gives x = 161 + 206 = 367 and y =
// 74 + 84 = 158.
CRect OldAlarmCellRect(int alarm, int channel) {
    const int x = 161 + 103 * alarm, y = 74 + 28 * channel;
    return CRect(x, y, x + 20, y + 20);
}

CRemoteSetupAlarm::CRemoteSetupAlarm(CWnd* pParent, int nModelKind, int nDBVersion, const DbRecord& r2200,
                                     const DbRecord& r1280)
    : COldSetupDialog(IDD_OLD_ALARM, pParent, nModelKind, r2200, r1280), m_nDBVersion(nDBVersion) {}

BOOL CRemoteSetupAlarm::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceWindow(563, 565);
    SetBackground(IDB_OLD_ALARM_BG);
    CreateDlgControls(this, kOldAlarmPrev, {&m_btnPrev}, OldSkinControl);
    // Both lists are filled in the same order, so entry 16a + c of each belongs to the same cell.
    std::vector<DlgControl> cells;
    std::vector<CWnd*> wnds;
    for (int a = 0; a < 4; ++a)
        for (int c = 0; c < 16; ++c) {
            const CRect r = OldAlarmCellRect(a, c);
            cells.push_back({IDC_OLD_ALARM_CELL_FIRST + static_cast<UINT>(16 * a + c),
                             CtlClass::Button,
                             {r.left, r.top, r.right, r.bottom},
                             0,
                             WS_VISIBLE | BS_AUTOCHECKBOX});
            wnds.push_back(&m_chk[a][c]);
        }
    CreateDlgControls(this, cells, wnds);
    // Zero rows on the short form leave the whole grid disabled and unchecked.
    const int rows = LongForm() ? Cameras() : 0;
    for (int a = 0; a < 4; ++a) {
        m_mask[a] = m_db2200.Get(OldAlarmMaskField(m_nDBVersion), a);
        for (int c = 0; c < 16; ++c) {
            CSkinCheckButton& b = m_chk[a][c];
            b.SetSkin(IDB_CHECK_GREY, IDB_CHECK_GREY_DOWN, IDB_CHECK_GREY, IDB_CHECK_GREY, IDB_CHECK_GREY,
                      IDB_CHECK_GREY_MASK, 0, 0, 0);
            // A disabled box shows unchecked even when its bit is set; the bit stays in m_mask and
            // is written back unchanged.
            const bool on = c < rows;
            b.EnableWindow(on);
            b.SetCheck(on && ((m_mask[a] >> c) & 1) ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    return TRUE;
}

BOOL CRemoteSetupAlarm::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_OLD_ALARM_CELL_FIRST &&
        id < IDC_OLD_ALARM_CELL_FIRST + 64) {
        // Id offset 37 is alarm 37 / 16 = 2, channel 37 % 16 = 5.
        const int a = static_cast<int>(id - IDC_OLD_ALARM_CELL_FIRST) / 16,
                  c = static_cast<int>(id - IDC_OLD_ALARM_CELL_FIRST) % 16;
        if (m_chk[a][c].IsWindowEnabled()) {
            // An automatic check box has already toggled when BN_CLICKED arrives, so GetCheck
            // gives the new state.
            const auto bit = static_cast<std::uint16_t>(1u << c);
            m_mask[a] = m_chk[a][c].GetCheck() == BST_CHECKED ? static_cast<std::uint16_t>(m_mask[a] | bit)
                                                              : static_cast<std::uint16_t>(m_mask[a] & ~bit);
        }
        return TRUE;
    }
    return COldSetupDialog::OnCommand(wParam, lParam);
}

void CRemoteSetupAlarm::OnOK() {
    if (LongForm())
        for (int a = 0; a < 4; ++a) m_db2200.Set(OldAlarmMaskField(m_nDBVersion), a, m_mask[a]);
    EndDialog(IDOK);
}
