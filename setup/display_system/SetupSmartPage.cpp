/*
 * Runs a settings page with two on/off rows, which come from a table handed to the base class, and
 * a temperature limit that is built by hand from a slider, a caption and a value label. A slider
 * move reaches WindowProc as WM_SLIDER_MOVE and goes on to OnTempSlider, which writes the limit to
 * the record and refreshes the label. The base OnInitDialog and OnEraseBkgnd run first, and this
 * page then adds its own controls and row strips on top.
 */
#include "setup/display_system/SetupSmartPage.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

constexpr UINT kSmartOnOff[] = {IDS_ON, IDS_OFF};
// On stores 1, Off 0; any other stored value latches neither and is kept.
constexpr BYTE kSmartValues[] = {1, 0};

constexpr SetupRow kSmartTable[] = {
    {790,
     IDC_SMART_ON,
     IDS_SMART,
     SetupRowKind::Buttons,
     FieldOf(db::smart_check),
     0,
     kSmartOnOff,
     2,
     0,
     0,
     0,
     100,
     0,
     {},
     5,
     kSmartValues},
    {792,
     IDC_SMART_ON + 1,
     IDS_MESSAGE_BOX,
     SetupRowKind::Buttons,
     FieldOf(db::smart_message),
     0,
     kSmartOnOff,
     2,
     0,
     0,
     0,
     100,
     0,
     {},
     51,
     kSmartValues},
};
// kSmartRows closes the row enum and so equals its row count; a row added to the table or the enum
// alone stops the build.
static_assert(std::size(kSmartTable) == kSmartRows);

constexpr SetupPageGeometry kSmartGeometry = {8, 124, 4, 14, 160, 19};

}  // namespace

std::span<const SetupRow> SmartRows() {
    return kSmartTable;
}

// Pads to two digits, so 5 gives "05 (C)" and 45 gives "45 (C)"; 0 stands for no limit.
CString SmartTempText(int limit) {
    if (limit == 0) return LoadResString(IDS_NONE);
    CString s;
    s.Format("%02d (C)", limit);
    return s;
}

CSetupSmartPage::CSetupSmartPage() : CSetupPage(IDD_SETUP_SMART, kSmartTable, IDB_LOCALSETUP_GLOBAL_BG) {
    SetGeometry(kSmartGeometry);
}

BOOL CSetupSmartPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_bmpRow.LoadBitmap(IDB_LOCALSETUP_ROW);
    const CRect rcSlider(160, 33, 310, 42);
    m_slider.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rcSlider, this, IDC_SMART_SLIDER);
    m_slider.SetDrawFocusRect(TRUE, FALSE);
    m_slider.SetMargin(0, 0, 0, 0);
    m_slider.SetChannelBitmap(IDB_SMART_SLIDER, IDB_SMART_SLIDER_FILL, FALSE, 0xFF000000, 0, 0);
    m_slider.SetRange(0, kSmartTempMax, FALSE);
    // A stored limit past 99 shows at 99 and stays until the slider moves.
    const int limit = Record().Get(db::smart_temp_limit);
    m_slider.SetPos(std::min(limit, kSmartTempMax));
    m_tempCaption.Create("", WS_CHILD | WS_VISIBLE, CRect(8, 32, 132, 46), this, IDC_SMART_TEMP_CAPTION);
    m_tempCaption.SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
    m_tempCaption.SetText(LoadResString(IDS_TEMPERATURE).c_str());
    m_tempValue.Create("", WS_CHILD | WS_VISIBLE, CRect(335, 31, 387, 45), this, IDC_SMART_TEMP_VALUE);
    m_tempValue.SetBitmap(0, IDB_VALUE_LABEL);
    m_tempValue.SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    m_tempValue.SetText(SmartTempText(limit).c_str());
    return TRUE;
}

// Takes the position from the slider itself. The clamp to 0..99 means the cast to a byte loses
// nothing.
void CSetupSmartPage::OnTempSlider() {
    const int v = std::clamp(m_slider.m_nPos, 0, kSmartTempMax);
    Record().Set(db::smart_temp_limit, static_cast<std::uint8_t>(v));
    m_tempValue.SetText(SmartTempText(v).c_str());
}

BOOL CSetupSmartPage::OnEraseBkgnd(CDC* pDC) {
    CSetupPage::OnEraseBkgnd(pDC);
    // The strips are 19 high and 23 apart; the middle one, 28 to 47, lies behind the temperature
    // controls.
    for (int y : {5, 28, 51}) DrawSkinBitmap(pDC, m_bmpRow, 2, y, 402, y + 19, TRUE, 0);
    return TRUE;
}

LRESULT CSetupSmartPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SLIDER_MOVE) {
        // A move that comes in while the page is leaving does not touch the record, yet the
        // message still counts as handled.
        if (static_cast<UINT>(wParam) == IDC_SMART_SLIDER && !Leaving()) OnTempSlider();
        return 0;
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
}
