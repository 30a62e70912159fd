/*
 * Edits four limits per camera through one column of sliders, with the current tab choosing which
 * limit the column stands for. OnInitDialog builds the controls and ends in OnTab, which loads the
 * rows from the record. Slider messages pass through WindowProc to OnSliderMove, and SetRow then
 * brings slider, label and record into line. A move is written to db::ptz_limit at once, under
 * m_nTab and the row, so changing tabs has nothing left to save.
 */
#include "devices/ptz/SetupPtzLimitPage.h"

#include <algorithm>

#include "devices/ptz/SetupPtzSetupPage.h"
#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

CSetupPtzLimitPage::CSetupPtzLimitPage(UINT nTemplate) : CSetupPage(nTemplate, {}, IDB_SETUP_ROWS_PAGE_BG) {}

BOOL CSetupPtzLimitPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    // This order is also the stored order: a button's place gives its ID offset, which OnCommand
    // turns into m_nTab, the first index into db::ptz_limit. Tilt Low, for example, is button 472
    // and limit 2.
    const UINT captions[4] = {IDS_PAN_LOW, IDS_PAN_HIGH, IDS_TILT_LOW, IDS_TILT_HIGH};
    const UINT strips[4] = {IDB_TAB4_LEFT, IDB_TAB4_MID, IDB_TAB4_MID, IDB_TAB4_RIGHT};
    for (int n = 0; n < 4; ++n) {
        const int x = 2 + 100 * n;
        PtzStyleTab(m_btnTab[static_cast<std::size_t>(n)], this, IDC_PTZPAGE_TAB + static_cast<UINT>(n),
                    captions[n], strips[n], CRect(x, 0, x + 100, 24));
    }
    SetupStyleCommandButton(m_btnSelectAll, this, IDC_SETUP_SELECT_ALL, IDS_SELECT_ALL, 2, 396);
    SetupStyleCommandButton(m_btnUnselectAll, this, IDC_SETUP_UNSELECT_ALL, IDS_UNSELECT_ALL, 103, 396);
    SetupStyleCommandButton(m_btnPrev, this, IDC_PTZPAGE_NEXT, IDS_PREV, 305, 396);
    PtzStyleKey(m_btnUp, this, IDC_PTZPAGE_UP, "Up", IDB_SAVEDPOS_BUTTON, CRect(204, 396, 301, 418));
    const SetupFacts& f = Setup()->m_facts;
    m_btnUp.ShowWindow(f.connected && f.serialPort ? SW_SHOW : SW_HIDE);
    m_channelRows.Create(this, SetupPageChannelCount(f), kPtzRowCheck, kPtzRowLabel);
    for (int i = 0; i < m_channelRows.Channels(); ++i) {
        CSkinSlider& s = m_slider[static_cast<std::size_t>(i)];
        PtzStyleSlider(s, this, IDC_PTZPAGE_SLIDER + static_cast<UINT>(i), PtzSliderRect(i));
        s.SetRange(0, 10, FALSE);
        CSkinLabel& v = m_value[static_cast<std::size_t>(i)];
        const CRect rc = PtzValueRect(kPtzTabId, i);
        v.Create("", WS_CHILD | WS_VISIBLE, rc, this, IDC_PTZLIMIT_VALUE + static_cast<UINT>(i));
        v.SetBitmap(0, IDB_VALUE_LABEL);
        v.SetStyle(0xE6D200, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    }
    // Has to follow the creation of the rows, because it fills their sliders and labels.
    OnTab(0);
    return TRUE;
}

// The label and the record take the position read back from the slider, so they agree with what it
// shows. With store false only the display changes; with store true m_nTab must already name the
// limit being edited.
void CSetupPtzLimitPage::SetRow(int row, int pos, bool store) {
    CSkinSlider& s = m_slider[static_cast<std::size_t>(row)];
    s.SetPos(pos);
    CString text;
    text.Format("%d", s.m_nPos);
    m_value[static_cast<std::size_t>(row)].SetText(text.c_str());
    if (store) Record().Set(db::ptz_limit, m_nTab, row, static_cast<std::uint16_t>(PtzLimitStored(s.m_nPos)));
}

void CSetupPtzLimitPage::OnTab(int n) {
    if (n < 0 || n > 3) return;
    Setup()->ClosePopups();
    m_nTab = n;
    for (int t = 0; t < 4; ++t) m_btnTab[static_cast<std::size_t>(t)].SetState(t == n ? 1 : 0);
    // A stored value past the range shows at 10; the record keeps it until the row is moved.
    for (int i = 0; i < m_channelRows.Channels(); ++i)
        SetRow(i, PtzLimitSliderPos(Record().Get(db::ptz_limit, n, i)), false);
    // Ticks are dropped with the tab, so a move here does not reach rows ticked while another
    // limit was shown.
    m_channelRows.SetAll(false);
}

void CSetupPtzLimitPage::OnSliderMove(int row) {
    if (row < 0 || row >= m_channelRows.Channels()) return;
    // The slider's 0 is not a limit: it goes back to 1.
    const int pos = std::max(m_slider[static_cast<std::size_t>(row)].m_nPos, 1);
    // A drag to 0 therefore shows and stores as 1 in each target row.
    for (int i : m_channelRows.Targets(row)) SetRow(i, pos, true);
}

BOOL CSetupPtzLimitPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id >= IDC_PTZPAGE_TAB && id < IDC_PTZPAGE_TAB + 4) {
            OnTab(static_cast<int>(id - IDC_PTZPAGE_TAB));
            return TRUE;
        }
        switch (id) {
            case IDC_SETUP_SELECT_ALL:
            case IDC_SETUP_UNSELECT_ALL:
                m_channelRows.SetAll(id == IDC_SETUP_SELECT_ALL);
                return TRUE;
            case IDC_PTZPAGE_NEXT:
                SwitchTo(SetupSwitch::PtzSetup);
                return TRUE;
            case IDC_PTZPAGE_UP:
                SwitchTo(SetupSwitch::SerialSetup);
                return TRUE;
            default:
                break;
        }
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

LRESULT CSetupPtzLimitPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SLIDER_MOVE) {
        const UINT id = static_cast<UINT>(wParam);
        // Lets through IDs 510 to 525, the full slider array; OnSliderMove then rejects rows
        // beyond the recorder's channels.
        if (id >= IDC_PTZPAGE_SLIDER && id < IDC_PTZPAGE_SLIDER + 16)
            OnSliderMove(static_cast<int>(id - IDC_PTZPAGE_SLIDER));
        return 0;
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
}
