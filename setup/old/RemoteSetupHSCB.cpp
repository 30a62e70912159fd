/*
 * Lays out a grid of four value lists and one Initialize button per camera, and stores a value as
 * soon as it is chosen. Control ids encode quantity and camera, and OnCommand decodes them to find
 * the list and the record element. Both user choices and Initialize end in Store, which picks the
 * record form.
 */
#include "setup/old/RemoteSetupHSCB.h"

#include <iterator>

#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kOldHscbCombo = WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;

// Ids step by 20 per quantity although there are 16 cameras, so the last four of each block stay
// unused. For q = 2, c = 5 the id is 21665 and the rectangle starts at left 310, top 238.
#define OLD_HSCB_CELL(q, c)                                                                     \
    {                                                                                           \
        IDC_OLD_HSCB_FIRST + 20 * (q) + (c), CtlClass::ComboBox,                                \
            {100 + 105 * (q), 78 + 32 * (c), 190 + 105 * (q), 278 + 32 * (c)}, 0, kOldHscbCombo \
    }
// One camera takes five table entries, its four lists and then its button. The index arithmetic in
// OnInitDialog relies on this order.
#define OLD_HSCB_ROW(c)                                                                             \
    OLD_HSCB_CELL(0, c), OLD_HSCB_CELL(1, c), OLD_HSCB_CELL(2, c), OLD_HSCB_CELL(3, c), {           \
        IDC_OLD_HSCB_INIT_FIRST + (c), CtlClass::Button, {540, 78 + 32 * (c), 595, 102 + 32 * (c)}, \
            IDB_OLD_SET, WS_VISIBLE | BS_PUSHBUTTON                                                 \
    }

// PREV, then per camera its four value lists and its Initialize button.
constexpr DlgControl kOldHscbControls[] = {
    {IDOK, CtlClass::Button, {508, 608, 624, 632}, IDB_OLD_PREV, WS_VISIBLE | BS_PUSHBUTTON},
    OLD_HSCB_ROW(0),
    OLD_HSCB_ROW(1),
    OLD_HSCB_ROW(2),
    OLD_HSCB_ROW(3),
    OLD_HSCB_ROW(4),
    OLD_HSCB_ROW(5),
    OLD_HSCB_ROW(6),
    OLD_HSCB_ROW(7),
    OLD_HSCB_ROW(8),
    OLD_HSCB_ROW(9),
    OLD_HSCB_ROW(10),
    OLD_HSCB_ROW(11),
    OLD_HSCB_ROW(12),
    OLD_HSCB_ROW(13),
    OLD_HSCB_ROW(14),
    OLD_HSCB_ROW(15),
};
#undef OLD_HSCB_ROW
#undef OLD_HSCB_CELL
static_assert(std::size(kOldHscbControls) == 1 + 16 * 5);

}  // namespace

CRemoteSetupHSCB::CRemoteSetupHSCB(CWnd* pParent, int nModelKind, const DbRecord& r2200,
                                   const DbRecord& r1280)
    : COldSetupDialog(IDD_OLD_HSCB, pParent, nModelKind, r2200, r1280) {}

BOOL CRemoteSetupHSCB::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceWindow(643, 635);
    SetBackground(IDB_OLD_HSCB_BG);
    CWnd* controls[std::size(kOldHscbControls)] = {&m_btnPrev};
    // Camera c starts at 1 + 5 * c, after PREV. Camera 3 has its lists at 16-19 and its button at
    // 20.
    for (int c = 0; c < 16; ++c) {
        for (int q = 0; q < 4; ++q) controls[1 + 5 * c + q] = &m_cb[q][c];
        controls[1 + 5 * c + 4] = &m_btnInit[c];
    }
    CreateDlgControls(this, kOldHscbControls, controls, OldSkinControl);
    const int cams = Cameras();
    for (int c = 0; c < 16; ++c) {
        for (int q = 0; q < 4; ++q) {
            // The list runs from 0 to 100 in steps of one, so the index of an entry equals its
            // value and can be stored directly.
            OldFillNumbers(m_cb[q][c], 0, 100, "%d");
            if (c >= cams) {
                m_cb[q][c].EnableWindow(FALSE);
                continue;
            }
            OldSelect(m_cb[q][c],
                      LongForm() ? m_db2200.Get(db2200::picture, q, c) : m_db1280.Get(db1280::picture, q, c));
        }
        if (c >= cams) m_btnInit[c].EnableButton(FALSE);
    }
    return TRUE;
}

// Expects a value already checked by the caller; it is narrowed to 16 bits without a range test.
void CRemoteSetupHSCB::Store(int q, int c, int value) {
    if (LongForm())
        m_db2200.Set(db2200::picture, q, c, static_cast<std::uint16_t>(value));
    else
        m_db1280.Set(db1280::picture, q, c, static_cast<std::uint16_t>(value));
}

BOOL CRemoteSetupHSCB::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    const int cams = Cameras();
    if (code == CBN_SELCHANGE && id >= IDC_OLD_HSCB_FIRST && id < IDC_OLD_HSCB_FIRST + 80) {
        // Undoes the id formula: 21665 is offset 45, which gives q = 2 and c = 5.
        const int q = static_cast<int>(id - IDC_OLD_HSCB_FIRST) / 20,
                  c = static_cast<int>(id - IDC_OLD_HSCB_FIRST) % 20;
        // Also keeps out the unused offsets 16-19 of each block, which would index past the 16
        // lists.
        if (c < cams)
            if (const int v = OldSelection(m_cb[q][c]); v >= 0) Store(q, c, v);
        return TRUE;
    }
    if (code == BN_CLICKED && id >= IDC_OLD_HSCB_INIT_FIRST && id < IDC_OLD_HSCB_INIT_FIRST + 16) {
        const int c = static_cast<int>(id - IDC_OLD_HSCB_INIT_FIRST);
        // The loop sets list and record together, because selecting an entry from code raises no
        // CBN_SELCHANGE that would do the storing. Index 50 is the value 50, the middle of the
        // range.
        if (c < cams && m_btnInit[c].IsButtonEnabled())
            for (int q = 0; q < 4; ++q) {
                m_cb[q][c].SetCurSel(50);
                Store(q, c, 50);
            }
        return TRUE;
    }
    return COldSetupDialog::OnCommand(wParam, lParam);
}
