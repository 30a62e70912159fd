/*
 * Adds camera ticks and the way to the limit page to the shared rows page. The base class calls
 * CreateExtras while it builds the dialog, and asks m_channelRows for the rows a change reaches.
 * OnCommand takes its own three buttons first and leaves the rest to the base.
 */
#include "devices/ptz/SetupPtzSetupPage.h"

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

CSetupPtzSetupPage::CSetupPtzSetupPage(UINT nTemplate)
    : CSetupPtzRowsPage(nTemplate, IDB_SETUP_ROWS_PAGE_BG, PtzProtoKind::Camera, IDC_PTZSETUP_VALUE) {}

int CSetupPtzSetupPage::RowCountOf() const {
    return SetupPageChannelCount(Setup()->m_facts);
}

void CSetupPtzSetupPage::CreateExtras() {
    SetupStyleCommandButton(m_btnSelectAll, this, IDC_SETUP_SELECT_ALL, IDS_SELECT_ALL, 2, 396);
    SetupStyleCommandButton(m_btnUnselectAll, this, IDC_SETUP_UNSELECT_ALL, IDS_UNSELECT_ALL, 103, 396);
    SetupStyleCommandButton(m_btnNext, this, IDC_PTZPAGE_NEXT, IDS_NEXT, 305, 396);
    // Relies on m_nRows, which the base class has already filled from RowCountOf, so ticks and
    // sliders match in number.
    m_channelRows.Create(this, m_nRows, kPtzRowCheck, kPtzRowLabel);
}

BOOL CSetupPtzSetupPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (id) {
            case IDC_SETUP_SELECT_ALL:
            case IDC_SETUP_UNSELECT_ALL:
                m_channelRows.SetAll(id == IDC_SETUP_SELECT_ALL);
                return TRUE;
            case IDC_PTZPAGE_NEXT:
                SwitchTo(SetupSwitch::PtzLimit);
                return TRUE;
            default:
                break;
        }
    }
    // Tabs, value labels and the "Up" key are handled there.
    return CSetupPtzRowsPage::OnCommand(wParam, lParam);
}
