/*
 * Shows a dwell list for each of 16 cameras, loads the stored codes on opening and writes the
 * chosen ones to the dialog's record in OnOK, which PREV reaches through its IDOK id. Since a list
 * index is the stored code, nothing is converted in either direction. OldFillDwellCombo is shared
 * with the quad sequence dialog.
 */
#include "setup/old/RemoteSetupFullSequence.h"

#include <iterator>

#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kFullSequenceCombo = WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;

// Cameras 0-7 go in the left column and 8-15 in the right. Index 9 gives left 440, top 94, right
// 560, bottom 294, the height including the dropped list.
#define FULL_SEQUENCE_ROW(c)                                                                               \
    {                                                                                                      \
        IDC_OLD_FULL_DWELL_FIRST + (c), CtlClass::ComboBox,                                                \
            {(c) < 8 ? 150 : 440, 62 + 32 * ((c) % 8), ((c) < 8 ? 150 : 440) + 120, 262 + 32 * ((c) % 8)}, \
            0, kFullSequenceCombo                                                                          \
    }

// PREV, then the dwell lists in two columns of eight.
constexpr DlgControl kFullSequenceControls[] = {
    {IDOK, CtlClass::Button, {477, 330, 593, 354}, IDB_OLD_PREV, WS_VISIBLE | BS_PUSHBUTTON},
    FULL_SEQUENCE_ROW(0),
    FULL_SEQUENCE_ROW(1),
    FULL_SEQUENCE_ROW(2),
    FULL_SEQUENCE_ROW(3),
    FULL_SEQUENCE_ROW(4),
    FULL_SEQUENCE_ROW(5),
    FULL_SEQUENCE_ROW(6),
    FULL_SEQUENCE_ROW(7),
    FULL_SEQUENCE_ROW(8),
    FULL_SEQUENCE_ROW(9),
    FULL_SEQUENCE_ROW(10),
    FULL_SEQUENCE_ROW(11),
    FULL_SEQUENCE_ROW(12),
    FULL_SEQUENCE_ROW(13),
    FULL_SEQUENCE_ROW(14),
    FULL_SEQUENCE_ROW(15),
};
#undef FULL_SEQUENCE_ROW

}  // namespace

// The order of the entries is the record's coding, so inserting or sorting one would change the
// meaning of stored values: code 0 is "Bypass" and code 3 is "15 sec". The list is emptied first,
// so a second call doesn't double it.
void OldFillDwellCombo(CComboBox& cb) {
    cb.ResetContent();
    cb.AddString("Bypass");
    for (int s : {5, 10, 15, 30, 45, 60}) {
        CString t;
        t.Format("%d %s", s, "sec");
        cb.AddString(t);
    }
}

CRemoteSetupFullSequence::CRemoteSetupFullSequence(CWnd* pParent, int nModelKind, const DbRecord& r2200,
                                                   const DbRecord& r1280)
    : COldSetupDialog(IDD_OLD_FULL_SEQUENCE, pParent, nModelKind, r2200, r1280) {}

BOOL CRemoteSetupFullSequence::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceWindow(613, 358);
    SetBackground(IDB_OLD_FULL_SEQUENCE_BG);
    CWnd* controls[std::size(kFullSequenceControls)] = {&m_btnPrev};
    // Slot 0 belongs to PREV, so camera c sits at 1 + c, as in the table.
    for (int c = 0; c < 16; ++c) controls[1 + c] = &m_cbDwell[c];
    CreateDlgControls(this, kFullSequenceControls, controls, OldSkinControl);
    // Only the long record keeps a dwell per camera; the page opens this dialog for it alone.
    const int cams = LongForm() ? Cameras() : 0;
    for (int c = 0; c < 16; ++c) {
        // Lists past the camera count stay visible but empty and disabled. On the short record
        // that is all 16.
        if (c >= cams) {
            m_cbDwell[c].EnableWindow(FALSE);
            continue;
        }
        OldFillDwellCombo(m_cbDwell[c]);
        OldSelect(m_cbDwell[c], m_db2200.Get(db2200::cam_dwell, c));
    }
    return TRUE;
}

// Runs over the same cameras as the loading. A list with no selection leaves its stored dwell
// untouched.
void CRemoteSetupFullSequence::OnOK() {
    const int cams = LongForm() ? Cameras() : 0;
    for (int c = 0; c < cams; ++c)
        if (const int i = OldSelection(m_cbDwell[c]); i >= 0)
            m_db2200.Set(db2200::cam_dwell, c, static_cast<std::uint8_t>(i));
    EndDialog(IDOK);
}
