/*
 * Shows camera titles and covert boxes from the long or short record and opens four sub-dialogs.
 * OnInitDialog creates the controls from one table, adjusts two SET buttons to the database
 * version and then loads the cameras. Titles and boxes live in the controls until SaveEdits copies
 * them to the record, using m_strShown to tell which titles were changed. Clicks on the SET
 * buttons pass through OnCommand to OnSetButton, which gives the sub-dialog both records and runs
 * it with RunSubDialog.
 */
#include "setup/old/RemoteSetupDisplay.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "setup/old/RemoteSetupFullSequence.h"
#include "setup/old/RemoteSetupHSCB.h"
#include "setup/old/RemoteSetupOsd.h"
#include "setup/old/RemoteSetupQuadSequence.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kOldDisplayBtn = WS_VISIBLE | BS_PUSHBUTTON;
constexpr DWORD kOldDisplayEdit = WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_UPPERCASE;
constexpr DWORD kOldDisplayCheck = WS_VISIBLE | BS_AUTOCHECKBOX;

// Cameras 0 to 7 fill the left column and 8 to 15 the right. Camera 10 is in row 10 % 8 = 2 on the
// right: its title starts at x 480, y 110 + 60 = 170, and its box at x 666, y 174.
#define OLD_DISPLAY_ROW(c)                                                                                 \
    {IDC_OLD_DISPLAY_TITLE_FIRST + (c),                                                                    \
     CtlClass::Edit,                                                                                       \
     {(c) < 8 ? 120 : 480, 110 + 30 * ((c) % 8), ((c) < 8 ? 120 : 480) + 166, 132 + 30 * ((c) % 8)},       \
     0,                                                                                                    \
     kOldDisplayEdit},                                                                                     \
    {                                                                                                      \
        IDC_OLD_DISPLAY_COVERT_FIRST + (c), CtlClass::Button,                                              \
            {(c) < 8 ? 306 : 666, 114 + 30 * ((c) % 8), ((c) < 8 ? 306 : 666) + 15, 129 + 30 * ((c) % 8)}, \
            0, kOldDisplayCheck                                                                            \
    }

// The page buttons, the SETs (20406 and 20407 placed by the version), SAVE & EXIT and CLOSE, then per
// camera its title edit and covert box.
constexpr DlgControl kOldDisplayControls[] = {
    {IDC_OLD_DISPLAY_SET, CtlClass::Button, {22, 35, 162, 65}, IDB_OLD_DISPLAY_SET, kOldDisplayBtn},
    {IDC_OLD_DISPLAY_RECORDING_SET,
     CtlClass::Button,
     {164, 35, 304, 65},
     IDB_OLD_RECORDING_SET,
     kOldDisplayBtn},
    {IDC_OLD_DISPLAY_SYSTEM_SET, CtlClass::Button, {306, 35, 446, 65}, IDB_OLD_SYSTEM_SET, kOldDisplayBtn},
    {IDC_OLD_DISPLAY_EVENT_SET, CtlClass::Button, {448, 35, 588, 65}, IDB_OLD_EVENT_SET, kOldDisplayBtn},
    {IDC_OLD_DISPLAY_FULL_SET, CtlClass::Button, {292, 427, 347, 451}, IDB_OLD_SET, kOldDisplayBtn},
    {IDC_OLD_DISPLAY_QUAD_SET, CtlClass::Button, {292, 464, 347, 488}, IDB_OLD_SET, kOldDisplayBtn},
    {IDC_OLD_DISPLAY_HSCB_SET, CtlClass::Button, {522, 445, 577, 469}, IDB_OLD_SET, kOldDisplayBtn},
    {IDC_OLD_DISPLAY_OSD_SET, CtlClass::Button, {615, 445, 670, 469}, IDB_OLD_SET, kOldDisplayBtn},
    {IDOK, CtlClass::Button, {496, 526, 612, 550}, IDB_OLD_SAVE_EXIT, kOldDisplayBtn},
    {IDCANCEL, CtlClass::Button, {616, 526, 732, 550}, IDB_OLD_CLOSE, kOldDisplayBtn},
    OLD_DISPLAY_ROW(0),
    OLD_DISPLAY_ROW(1),
    OLD_DISPLAY_ROW(2),
    OLD_DISPLAY_ROW(3),
    OLD_DISPLAY_ROW(4),
    OLD_DISPLAY_ROW(5),
    OLD_DISPLAY_ROW(6),
    OLD_DISPLAY_ROW(7),
    OLD_DISPLAY_ROW(8),
    OLD_DISPLAY_ROW(9),
    OLD_DISPLAY_ROW(10),
    OLD_DISPLAY_ROW(11),
    OLD_DISPLAY_ROW(12),
    OLD_DISPLAY_ROW(13),
    OLD_DISPLAY_ROW(14),
    OLD_DISPLAY_ROW(15),
};
#undef OLD_DISPLAY_ROW
// Table entries before the camera rows. Camera c then has its title at 10 + 2c and its box at 11 +
// 2c, so camera 3 uses 16 and 17. A button added without raising this count stops the build at the
// assertion below.
constexpr int kOldDisplayFixed = 10;
static_assert(std::size(kOldDisplayControls) == kOldDisplayFixed + 32);

}  // namespace

// From version 9 the third SET button moves left, from x 522 to 435, and the fourth is shown at
// 615. Lower versions still get a rectangle for the fourth, but osdShown is false.
OldDisplayLayout ComputeOldDisplayLayout(int nDBVersion) {
    if (nDBVersion >= 9)
        return {IDB_OLD_DISPLAY_BG_OSD, CRect(435, 445, 490, 469), CRect(615, 445, 670, 469), true};
    return {IDB_OLD_DISPLAY_BG, CRect(522, 445, 577, 469), CRect(615, 445, 670, 469), false};
}

CRemoteSetupDisplay::CRemoteSetupDisplay(CWnd* pMainWnd, const OldPageArgs& a, const DbRecord& r2200,
                                         const DbRecord& r1280)
    : COldSetupPage(IDD_OLD_SETUP_DISPLAY, pMainWnd, a, r2200, r1280) {}

BOOL CRemoteSetupDisplay::OnInitDialog() {
    COldSetupPage::OnInitDialog();
    const OldDisplayLayout layout = ComputeOldDisplayLayout(m_nDBVersion);
    PlaceWindow(752, 553);
    SetBackground(layout.background);
    // The ten named windows stand in table order; the loop fills the remaining 32 places with each
    // camera's title and box.
    CWnd* controls[std::size(kOldDisplayControls)] = {
        &m_btnPage[0], &m_btnPage[1], &m_btnPage[2], &m_btnPage[3], &m_btnSet[0],
        &m_btnSet[1],  &m_btnSet[2],  &m_btnSet[3],  &m_btnSave,    &m_btnClose};
    for (int c = 0; c < 16; ++c) {
        controls[kOldDisplayFixed + 2 * c] = &m_edTitle[c];
        controls[kOldDisplayFixed + 2 * c + 1] = &m_chkCovert[c];
    }
    CreateDlgControls(this, kOldDisplayControls, controls, OldSkinControl);
    SetPageButtons({IDC_OLD_DISPLAY_SET, IDC_OLD_DISPLAY_RECORDING_SET, IDC_OLD_DISPLAY_SYSTEM_SET,
                    IDC_OLD_DISPLAY_EVENT_SET},
                   0);
    // The table holds this button's place for versions below 9, so the move makes a difference
    // only from version 9 on.
    m_btnSet[2].MoveWindow(layout.hscbSet.left, layout.hscbSet.top, layout.hscbSet.Width(),
                           layout.hscbSet.Height());
    // The button is created for every version and merely hidden, which keeps the table and the
    // window array the same size.
    m_btnSet[3].ShowWindow(layout.osdShown ? SW_SHOW : SW_HIDE);
    // The two sequence buttons work only with the long record. On the short form they are
    // disabled, and OnCommand tests that state before it opens a dialog.
    const bool seq = LongForm();
    m_btnSet[0].EnableButton(seq);
    m_btnSet[1].EnableButton(seq);

    const int cams = Cameras();
    const DbRecord& rec = Rec();
    const std::uint32_t mask =
        LongForm() ? m_db2200.Get(db2200::covert_mask) : m_db1280.Get(db1280::covert_mask);
    for (int c = 0; c < 16; ++c) {
        m_chkCovert[c].SetSkin(IDB_CHECK_GREY, IDB_CHECK_GREY_DOWN, IDB_CHECK_GREY, IDB_CHECK_GREY,
                               IDB_CHECK_GREY, IDB_CHECK_GREY_MASK, 0, 0, 0);
        // A title may have 8 characters in the long form and 15 in the short one.
        m_edTitle[c].SetLimitText(LongForm() ? 8 : 15);
        // Rows past the camera count stay empty and disabled, and the record is not read for them.
        if (c >= cams) {
            m_edTitle[c].EnableWindow(FALSE);
            m_chkCovert[c].EnableWindow(FALSE);
            continue;
        }
        m_edTitle[c].SetWindowText(LongForm() ? rec.GetText(db2200::cam_title, c)
                                              : rec.GetText(db1280::cam_title, c));
        // What the edit shows of the stored title: only a title the user changed is written back.
        m_edTitle[c].GetWindowText(m_strShown[c]);
        // Bit c stands for camera c: a mask of 5 checks cameras 0 and 2.
        m_chkCovert[c].SetCheck((mask >> c) & 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
}

// Writes back changed titles and the covert mask for the first Cameras() rows. The mask is built
// from zero out of the boxes, not from the stored value, so a cleared box clears its bit.
void CRemoteSetupDisplay::SaveEdits() {
    const int cams = Cameras();
    const DbText& field = LongForm() ? db2200::cam_title : db1280::cam_title;
    std::uint32_t mask = 0;
    for (int c = 0; c < cams; ++c) {
        CString text;
        m_edTitle[c].GetWindowText(text);
        // The text and its terminator; what follows in the slot stays, so an unchanged title goes back
        // byte for byte.
        if (text != m_strShown[c]) OldStoreText(Rec(), field, c, text);
        if (m_chkCovert[c].GetCheck() == BST_CHECKED) mask |= 1u << c;
    }
    // The short record keeps the mask in one byte, which has room for cameras 0 to 7; the long
    // form passes it without narrowing.
    if (LongForm())
        m_db2200.Set(db2200::covert_mask, mask);
    else
        m_db1280.Set(db1280::covert_mask, static_cast<std::uint8_t>(mask));
}

BOOL CRemoteSetupDisplay::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // Relies on the four SET ids being consecutive and in the order of m_btnSet, since the
    // distance from the first id is the array index.
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_OLD_DISPLAY_FULL_SET && id <= IDC_OLD_DISPLAY_OSD_SET) {
        if (m_btnSet[id - IDC_OLD_DISPLAY_FULL_SET].IsButtonEnabled()) OnSetButton(id);
        return TRUE;
    }
    return COldSetupPage::OnCommand(wParam, lParam);
}

// Each case has its own block because C++ does not allow a jump to a later case past an
// initialised local. The dialog object ends with that block, so whatever is to be kept from it has
// to be taken while RunSubDialog runs.
void CRemoteSetupDisplay::OnSetButton(UINT id) {
    switch (id) {
        case IDC_OLD_DISPLAY_FULL_SET: {
            CRemoteSetupFullSequence d(this, m_nModelKind, m_db2200, m_db1280);
            RunSubDialog(d);
            break;
        }
        case IDC_OLD_DISPLAY_QUAD_SET: {
            CRemoteSetupQuadSequence d(this, m_nModelKind, m_db2200, m_db1280);
            RunSubDialog(d);
            break;
        }
        case IDC_OLD_DISPLAY_HSCB_SET: {
            CRemoteSetupHSCB d(this, m_nModelKind, m_db2200, m_db1280);
            RunSubDialog(d);
            break;
        }
        // OnCommand passes on only the four SET ids, so what is left here is the OSD button.
        default: {
            CRemoteSetupOsd d(this, m_nModelKind, m_db2200, m_db1280);
            RunSubDialog(d);
            break;
        }
    }
}
