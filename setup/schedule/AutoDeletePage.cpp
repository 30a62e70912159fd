/*
 * Edits the auto-delete period with a slider and shows its value in a label beside it.
 * OnInitDialog places the slider from the record; after that each WM_SLIDER_MOVE writes the new
 * position to the record and redraws the text, so there is no separate save step here.
 */
#include "setup/schedule/AutoDeletePage.h"

#include <algorithm>
#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

CString AutoDeleteText(int position) {
    // Zero and negative positions share the "none" text; a position of 3 gives "3" followed by the
    // days string.
    if (position <= 0) return LoadResString(IDS_NONE);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d %s", position, LoadResString(IDS_DAYS).c_str());
    return buf;
}

CSetupAutoDeletePage::CSetupAutoDeletePage() : CSetupPage(180, {}, IDB_AUTO_DELETE_BG) {}

BOOL CSetupAutoDeletePage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    const CRect sl(103, 10, 103 + 190, 19);
    m_slider.Create("", WS_CHILD | WS_VISIBLE, sl, this, IDC_AUTO_DELETE_SLIDER);
    m_slider.SetDrawFocusRect(TRUE, FALSE);
    m_slider.SetMargin(0, 0, 0, 0);
    m_slider.SetChannelBitmap(IDB_SETUP_SLIDER, IDB_SETUP_SLIDER_FILL, FALSE, 0xFF000000, 0, 0);
    m_slider.SetRange(0, 99, FALSE);
    m_slider.MoveWindow(&sl);
    // A stored period above 99 stands at the end and stays until the slider moves.
    const int shown = std::min<int>(Record().Get(db::auto_delete_days), 99);
    m_slider.SetPos(shown);
    const CRect lb(315, 8, 315 + 72, 22);
    m_label.Create("", WS_CHILD | WS_VISIBLE, lb, this, IDC_AUTO_DELETE_LABEL);
    m_label.SetBitmap(0, IDB_VALUE_LABEL);
    // A COLORREF keeps blue in the high byte, so 0x783C3C is RGB(60, 60, 120).
    m_label.SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    m_label.MoveWindow(&lb);
    ShowText(shown);
    return TRUE;
}

void CSetupAutoDeletePage::ShowText(int position) {
    m_text = AutoDeleteText(position);
    m_label.SetText(m_text.c_str());
}

LRESULT CSetupAutoDeletePage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SLIDER_MOVE && wParam == IDC_AUTO_DELETE_SLIDER) {
        // Clamping to 0..99 keeps the value within the slider's range and makes the cast to one
        // byte lossless.
        const int p = std::clamp(m_slider.m_nPos, 0, 99);
        Record().Set(db::auto_delete_days, static_cast<std::uint8_t>(p));
        ShowText(p);
        // The message ends here; messages from other controls go on to the base class.
        return 0;
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
}

void RegisterAutoDeletePage(CRemoteSetupDlg& dlg) {
    dlg.SetPageFactory(
        SetupSwitch::AutoDelete,
        [](CRemoteSetupDlg&, int, int) -> CSetupPage* { return new CSetupAutoDeletePage; }, 0);
}
