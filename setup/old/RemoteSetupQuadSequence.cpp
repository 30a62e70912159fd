/*
 * Shows the dwell lists of up to four quad pages and writes the chosen codes to the long record in
 * OnOK, reached from PREV. Pages() bounds both loops, so loading and saving cover the same pages.
 */
#include "setup/old/RemoteSetupQuadSequence.h"

#include <iterator>

#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "setup/old/RemoteSetupFullSequence.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kQuadSequenceCombo = WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;

// PREV, then the dwell list of quad pages 1-4.
constexpr DlgControl kQuadSequenceControls[] = {
    {IDOK, CtlClass::Button, {250, 202, 366, 226}, IDB_OLD_PREV, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_OLD_QUAD_DWELL_FIRST + 0, CtlClass::ComboBox, {200, 60, 320, 260}, 0, kQuadSequenceCombo},
    {IDC_OLD_QUAD_DWELL_FIRST + 1, CtlClass::ComboBox, {200, 92, 320, 292}, 0, kQuadSequenceCombo},
    {IDC_OLD_QUAD_DWELL_FIRST + 2, CtlClass::ComboBox, {200, 124, 320, 324}, 0, kQuadSequenceCombo},
    {IDC_OLD_QUAD_DWELL_FIRST + 3, CtlClass::ComboBox, {200, 156, 320, 356}, 0, kQuadSequenceCombo},
};

}  // namespace

CRemoteSetupQuadSequence::CRemoteSetupQuadSequence(CWnd* pParent, int nModelKind, const DbRecord& r2200,
                                                   const DbRecord& r1280)
    : COldSetupDialog(IDD_OLD_QUAD_SEQUENCE, pParent, nModelKind, r2200, r1280) {}

BOOL CRemoteSetupQuadSequence::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceWindow(384, 229);
    SetBackground(IDB_OLD_QUAD_SEQUENCE_BG);
    CreateDlgControls(this, kQuadSequenceControls,
                      {&m_btnPrev, &m_cbDwell[0], &m_cbDwell[1], &m_cbDwell[2], &m_cbDwell[3]},
                      OldSkinControl);
    for (int p = 0; p < 4; ++p) {
        // With Pages() at 2, lists 0 and 1 are filled and 2 and 3 are left empty and disabled. At
        // 0 none is filled and the long record isn't read.
        if (p >= Pages()) {
            m_cbDwell[p].EnableWindow(FALSE);
            continue;
        }
        // The same list as in the full sequence dialog, so both fields use one coding of index to
        // seconds.
        OldFillDwellCombo(m_cbDwell[p]);
        OldSelect(m_cbDwell[p], m_db2200.Get(db2200::quad_dwell, p));
    }
    return TRUE;
}

// A list with no selection keeps its stored dwell, and with no pages the dialog just closes.
void CRemoteSetupQuadSequence::OnOK() {
    for (int p = 0; p < Pages(); ++p)
        if (const int i = OldSelection(m_cbDwell[p]); i >= 0)
            m_db2200.Set(db2200::quad_dwell, p, static_cast<std::uint8_t>(i));
    EndDialog(IDOK);
}
