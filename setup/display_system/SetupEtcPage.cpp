/*
 * Chooses the rows of the ETC. page from constant tables and lays out their cells and bars.
 * Creation goes through RowsFor, which for family 3 turns the connection facts and the record's
 * version into two flags, and the flags into one of four tables; family 2 has one fixed table. The
 * cell and bar steps afterwards take their count from the chosen rows, so the choice has to come
 * first.
 */
#include "setup/display_system/SetupEtcPage.h"

#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

constexpr UINT kEtcOnOff[] = {IDS_OFF, IDS_ON};
constexpr UINT kEtcSensitivity[] = {IDS_HIGH, IDS_MEDIUM, IDS_LOW};
constexpr UINT kEtcRs485[] = {IDS_PTZ_CONTROLLER, IDS_PTZ_CAMERA};

// Item types of the pickers: 0 key beep, 1 mouse sensitivity, 2 RS485, 3 alarm server.
constexpr SetupRow EtcRow(UINT caption, UINT value, UINT text, const DbU8& field, const UINT* choices,
                          BYTE count, int item, int width, int y) {
    return {caption, value, text, SetupRowKind::Choice, FieldOf(field), 0, choices, count, 0, 0, item, width,
            0,       {},    y};
}
constexpr SetupRow kEtcKeyBeep = EtcRow(790, 791, IDS_KEY_BEEP, db::key_beep, kEtcOnOff, 2, 0, 140, 8);
constexpr SetupRow kEtcMouse =
    EtcRow(792, 793, IDS_MOUSE_SENS, db::mouse_sensitivity, kEtcSensitivity, 3, 1, 140, 31);
constexpr SetupRow kEtcRs485Row = EtcRow(794, 795, IDS_RS485, db::rs485_role, kEtcRs485, 2, 2, 180, 54);

constexpr SetupRow kEtcRowsBoth[] = {
    kEtcKeyBeep, kEtcMouse, kEtcRs485Row,
    EtcRow(796, 797, IDS_ALARM_SERVER, db::alarm_server, kEtcOnOff, 2, 3, 140, 77)};
constexpr SetupRow kEtcRowsRs485[] = {kEtcKeyBeep, kEtcMouse, kEtcRs485Row};
// Without the RS485 row the alarm server takes its line.
constexpr SetupRow kEtcRowsAlarm[] = {
    kEtcKeyBeep, kEtcMouse, EtcRow(796, 797, IDS_ALARM_SERVER, db::alarm_server, kEtcOnOff, 2, 3, 140, 54)};
constexpr SetupRow kEtcRowsPlain[] = {kEtcKeyBeep, kEtcMouse};
constexpr SetupRow kEtcRowsP7000[] = {kEtcKeyBeep};

constexpr SetupPageGeometry kEtcGeometry = {10, 120, 1, 14, 190, 19};

}  // namespace

EtcRowFlags ComputeEtcRowFlags(bool connected, const SetupFacts& f, DbVersion v) {
    EtcRowFlags out;
    if (!connected) return out;
    out.rs485 = f.hello14 == 5 && v.major >= 5 && f.serialPort == 0;
    out.alarmServer = (v.major > 4 || (v.major == 4 && v.minor > 6)) && f.alarmServer != 0;
    return out;
}

std::span<const SetupRow> EtcRowsP6000(const EtcRowFlags& flags) {
    // The case with both flags is tested first, since either single test below would match it too
    // and drop the other row.
    if (flags.rs485 && flags.alarmServer) return kEtcRowsBoth;
    if (flags.rs485) return kEtcRowsRs485;
    if (flags.alarmServer) return kEtcRowsAlarm;
    return kEtcRowsPlain;
}

std::span<const SetupRow> EtcRowsP7000() {
    return kEtcRowsP7000;
}

// Each bar starts 3 above its row's y: three rows give 5, 28 and 51 for rows at 8, 31 and 54.
std::vector<int> EtcRowBars(int rows) {
    std::vector<int> out;
    for (int i = 0; i < rows; ++i) out.push_back(5 + 23 * i);
    return out;
}

CSetupEtcPage::CSetupEtcPage(UINT nTemplate) : CSetupPage(nTemplate, {}, IDB_LOCALSETUP_GLOBAL_BG) {
    SetGeometry(kEtcGeometry);
}

BOOL CSetupEtcPage::Create(CRemoteSetupDlg* pSetup, int nSlot) {
    // Done ahead of the base call because OnInitDialog walks m_rows and needs the final table by
    // then.
    if (pSetup) m_rows = RowsFor(*pSetup);
    return CSetupPage::Create(pSetup, nSlot);
}

BOOL CSetupEtcPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_bmpBar.LoadBitmap(IDB_LOCALSETUP_ROW);
    // The cells are one value bar high, at their row's top.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (CSetupCell* c = Cell(static_cast<int>(i)))
            c->MoveWindow(Places()[i].value.left, m_rows[i].y, Places()[i].value.Width(), 14);
    return TRUE;
}

BOOL CSetupEtcPage::OnEraseBkgnd(CDC* pDC) {
    CSetupPage::OnEraseBkgnd(pDC);
    for (int y : EtcRowBars(static_cast<int>(m_rows.size())))
        DrawSkinBitmap(pDC, m_bmpBar, 0, y, 403, y + 23, TRUE, 0);
    return TRUE;
}

void CSetupEtcPage::OnListPopupResult(int nItemType, int nIndex) {
    // Picking the value the field has leaves the page and the record as they are.
    if (nItemType >= 0 && static_cast<std::size_t>(nItemType) < m_rows.size() &&
        StoredValue(m_rows[static_cast<std::size_t>(nItemType)]) == static_cast<std::uint32_t>(nIndex))
        return;
    CSetupPage::OnListPopupResult(nItemType, nIndex);
}

std::span<const SetupRow> CSetupEtcPage_P6000::RowsFor(const CRemoteSetupDlg& s) const {
    // The flags are kept in a mutable member so that Flags() reports the same decision that chose
    // the rows. A negative recorder index counts as not connected, whatever the facts say.
    m_flags =
        ComputeEtcRowFlags(s.m_nDvrIndex >= 0 && s.m_facts.connected, s.m_facts, {s.m_nMajor, s.m_nMinor});
    return EtcRowsP6000(m_flags);
}
