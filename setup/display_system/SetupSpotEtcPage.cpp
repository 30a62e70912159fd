/*
 * Shows two choice rows, described by a table that the base class receives in the constructor, and
 * a button that leads back to the Spot Setting page. The base class gets every command but that
 * button's click. This page itself trims the cells to one bar's height and paints a strip behind
 * both rows.
 */
#include "setup/display_system/SetupSpotEtcPage.h"

#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/display_system/SetupChannelRows.h"

namespace {

constexpr UINT kSpotEtcSkipChoices[] = {IDS_OFF, IDS_ON};
constexpr UINT kSpotEtcMonitorChoices[] = {IDS_LIVE, IDS_SPOT, IDS_ALL, IDS_NONE};

constexpr SetupRow kSpotEtcTable[] = {
    {790,
     791,
     IDS_SKIP_LIVE_CH,
     SetupRowKind::Choice,
     FieldOf(db::spot_skip_live),
     0,
     kSpotEtcSkipChoices,
     2,
     0,
     0,
     0,
     160,
     0,
     {},
     8},
    {792,
     793,
     IDS_MONITOR,
     SetupRowKind::Choice,
     FieldOf(db::spot_monitor),
     0,
     kSpotEtcMonitorChoices,
     4,
     0,
     0,
     1,
     160,
     0,
     {},
     31},
};
// Ties the table's length to the enum, so a row added to one of them alone fails to compile.
static_assert(std::size(kSpotEtcTable) == kSpotEtcRows);

constexpr SetupPageGeometry kSpotEtcGeometry = {12, 134, 1, 14, 185, 19};

}  // namespace

std::span<const SetupRow> SpotEtcRows() {
    return kSpotEtcTable;
}

CSetupSpotEtcPage::CSetupSpotEtcPage()
    : CSetupPage(IDD_SETUP_SPOT_ETC, kSpotEtcTable, IDB_LOCALSETUP_GLOBAL_BG) {
    SetGeometry(kSpotEtcGeometry);
}

BOOL CSetupSpotEtcPage::OnInitDialog() {
    // The base call has to come first: the loop below moves cells, and a row for which Cell()
    // returns null is skipped.
    CSetupPage::OnInitDialog();
    m_bmpRow.LoadBitmap(IDB_LOCALSETUP_ROW);
    // The cells are one value bar high, at their row's top.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (CSetupCell* c = Cell(static_cast<int>(i)))
            c->MoveWindow(Places()[i].value.left, m_rows[i].y, Places()[i].value.Width(), 14);
    SetupStyleCommandButton(m_btnPrev, this, IDC_SPOT_ETC_PREV, IDS_PREV, 304, 396);
    return TRUE;
}

BOOL CSetupSpotEtcPage::OnEraseBkgnd(CDC* pDC) {
    // The strips go on after the base background, which would otherwise cover them.
    CSetupPage::OnEraseBkgnd(pDC);
    DrawSkinBitmap(pDC, m_bmpRow, 2, 5, 402, 24, TRUE, 0);
    DrawSkinBitmap(pDC, m_bmpRow, 2, 28, 402, 47, TRUE, 0);
    return TRUE;
}

BOOL CSetupSpotEtcPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_SPOT_ETC_PREV) {
        SwitchTo(SetupSwitch::SpotSetting);
        return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}
