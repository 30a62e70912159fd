/*
 * Edits four record arrays through one shared column of sliders. m_nTab names the array in use:
 * OnTab loads its values into the rows without storing, and later drags and resets store into that
 * same array through SetRow. Slider moves arrive in WindowProc as WM_SLIDER_MOVE, button clicks in
 * OnCommand as BN_CLICKED. The ticks held by m_channelRows decide which rows a drag or a reset
 * reaches.
 */
#include "setup/display_system/SetupCameraSettingPage.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

// Tab 0 and any number outside 1..3 give cam_hue, so the reference returned is valid for every
// input.
const DbU8& CameraSettingField(int tab) {
    switch (tab) {
        case 1:
            return db::cam_saturation;
        case 2:
            return db::cam_contrast;
        case 3:
            return db::cam_brightness;
        default:
            return db::cam_hue;
    }
}

CSetupCameraSettingPage::CSetupCameraSettingPage()
    : CSetupPage(IDD_SETUP_CAMERA_SETTING, {}, IDB_SETUP_ROWS_PAGE_BG) {}

BOOL CSetupCameraSettingPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    const UINT strips[4] = {IDB_TAB4_LEFT, IDB_TAB4_MID, IDB_TAB4_MID, IDB_TAB4_RIGHT};
    const UINT captions[4] = {IDS_HUE, IDS_SATURATION, IDS_CONTRAST, IDS_BRIGHTNESS};
    for (int n = 0; n < 4; ++n) {
        CSkinTextButton& b = m_btnTab[static_cast<std::size_t>(n)];
        // Tabs are 100 pixels wide and stand side by side from x = 2, so n = 3 starts at 302.
        const int x = 2 + 100 * n;
        b.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(x, 0, x + 100, 24), this,
                 IDC_SETUP_CAMSET_TAB + static_cast<UINT>(n));
        b.SetBitmap(strips[n]);
        b.SetCaptionFont(9, 0, 700, "Arial Bold");
        b.m_crCaption[0] = 0xFFFFFF;
        b.m_crCaption[1] = 0x0DB861;
        b.m_crCaption[2] = 0x0DB861;
        b.m_crCaption[3] = 0xB2AEAB;
        b.SetCaption(0, LoadResString(captions[n]), TRUE);
        b.MoveWindow(x, 0, 100, 24);
    }
    SetupStyleCommandButton(m_btnSelectAll, this, IDC_SETUP_SELECT_ALL, IDS_SELECT_ALL, 2, 396);
    SetupStyleCommandButton(m_btnUnselectAll, this, IDC_SETUP_UNSELECT_ALL, IDS_UNSELECT_ALL, 103, 396);
    SetupStyleCommandButton(m_btnReset, this, IDC_SETUP_RESET, IDS_RESET, 304, 396);
    // Has to come before the slider loop, which takes its row count from m_channelRows.
    m_channelRows.Create(this, SetupPageChannelCount(Setup()->m_facts), kCameraSettingCheck,
                         kCameraSettingLabel);
    for (int i = 0; i < m_channelRows.Channels(); ++i) {
        CSkinSlider& s = m_slider[static_cast<std::size_t>(i)];
        s.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, SetupRowControlRect(kCameraSettingSlider, i), this,
                 kCameraSettingSlider.firstId + static_cast<UINT>(i));
        s.SetChannelBitmap(IDB_SETUP_SLIDER, IDB_SETUP_SLIDER_FILL, FALSE, 0xFF000000, 0, 0);
        s.SetDrawFocusRect(TRUE, FALSE);
        s.SetRange(0, 100, FALSE);
        s.SetMargin(0, 0, 0, 0);
        CSkinLabel& v = m_value[static_cast<std::size_t>(i)];
        v.Create("", WS_CHILD | WS_VISIBLE, SetupRowControlRect(kCameraSettingValue, i), this,
                 kCameraSettingValue.firstId + static_cast<UINT>(i));
        v.SetBitmap(0, IDB_VALUE_LABEL);
        v.SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    }
    // Loads the first tab's values. It runs last because it touches the tab buttons, sliders,
    // value labels and check boxes made above.
    OnTab(0);
    return TRUE;
}

// Moves one row to v and shows the number beside it; with store set, the value also goes into the
// current tab's array. Label and record both take the position read back from the slider, so they
// agree with what the slider accepted rather than with v.
void CSetupCameraSettingPage::SetRow(int row, int v, bool store) {
    CSkinSlider& s = m_slider[static_cast<std::size_t>(row)];
    s.SetPos(v);
    CString text;
    text.Format("%d", s.m_nPos);
    m_value[static_cast<std::size_t>(row)].SetText(text.c_str());
    if (store) Record().Set(CameraSettingField(m_nTab), row, static_cast<std::uint8_t>(s.m_nPos));
}

void CSetupCameraSettingPage::OnTab(int n) {
    if (n < 0 || n > 3) return;
    // SetRow picks the array to store into from m_nTab, so it has to match the values on show
    // before the user can move a slider.
    m_nTab = n;
    for (int t = 0; t < 4; ++t) m_btnTab[static_cast<std::size_t>(t)].SetState(t == n ? 1 : 0);
    // The slider shows a stored value past 100 at 100; the record keeps it until the row is moved.
    for (int i = 0; i < m_channelRows.Channels(); ++i)
        SetRow(i, Record().Get(CameraSettingField(n), i), false);
    // Ticks do not carry over to another tab, so a group chosen for one setting is not changed by
    // a drag in the next.
    m_channelRows.SetAll(false);
}

void CSetupCameraSettingPage::OnSliderMove(int row) {
    if (row < 0 || row >= m_channelRows.Channels()) return;
    const int v = m_slider[static_cast<std::size_t>(row)].m_nPos;
    // The dragged row is set again along with the others, which also refreshes its number. With
    // rows 0 and 2 ticked, dragging row 2 to 70 stores 70 for both cameras.
    for (int i : m_channelRows.Targets(row)) SetRow(i, v, true);
}

void CSetupCameraSettingPage::OnReset() {
    // Bit i stands for row i, so rows 0 and 2 ticked give 5. With nothing ticked the mask is 0 and
    // no row changes.
    const unsigned ticked = m_channelRows.TickedMask();
    for (int i = 0; i < m_channelRows.Channels(); ++i)
        if (ticked & (1u << i)) SetRow(i, 50, true);
}

BOOL CSetupCameraSettingPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id >= IDC_SETUP_CAMSET_TAB && id < IDC_SETUP_CAMSET_TAB + 4) {
            OnTab(static_cast<int>(id - IDC_SETUP_CAMSET_TAB));
            return TRUE;
        }
        switch (id) {
            case IDC_SETUP_SELECT_ALL:
                OnSelectAll();
                return TRUE;
            case IDC_SETUP_UNSELECT_ALL:
                OnUnselectAll();
                return TRUE;
            case IDC_SETUP_RESET:
                OnReset();
                return TRUE;
            default:
                break;
        }
    }
    return CSetupPage::OnCommand(wParam, lParam);
}

LRESULT CSetupCameraSettingPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SLIDER_MOVE) {
        // The slider's own position counts, not the one the message carried.
        const UINT id = static_cast<UINT>(wParam);
        if (id >= IDC_SETUP_CAMSET_SLIDER && id < IDC_SETUP_CAMSET_SLIDER + 16)
            OnSliderMove(static_cast<int>(id - IDC_SETUP_CAMSET_SLIDER));
        // The message ends here even when its id belongs to no slider row.
        return 0;
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
}
