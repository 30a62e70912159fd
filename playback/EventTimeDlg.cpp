/*
 * Adds three kind boxes to the date range page and turns the page's state into one recorder
 * request. OnInitDialog lets the base page build itself first, then makes the extra controls and
 * ticks the boxes from m_nKindMask. OnCommand keeps that mask in step with the boxes, and OnNext
 * sends it with the form's start and end seconds. The mask begins at 7, so all three kinds are
 * asked for until a box is cleared.
 */
#include "playback/EventTimeDlg.h"

#include <array>

#include "platform/resources/ResourceStrings.h"
#include "playback/PanelRequests.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// Order matters: OnInitDialog lists its control pointers in this order and reads rows 1 to 3 again
// as the caption places.
constexpr std::array<DlgControl, 7> kEventTimeControls = {{
    {IDC_EVENT_TIME_TYPE, CtlClass::Static, {15, 173, 85, 187}, 0, WS_VISIBLE},
    {IDC_EVENT_TIME_KIND_CAPTION, CtlClass::Static, {180, 172, 370, 186}, IDB_VALUE_LABEL, WS_VISIBLE},
    {IDC_EVENT_TIME_KIND_CAPTION + 1, CtlClass::Static, {180, 195, 370, 209}, IDB_VALUE_LABEL, WS_VISIBLE},
    {IDC_EVENT_TIME_KIND_CAPTION + 2, CtlClass::Static, {180, 218, 370, 232}, IDB_VALUE_LABEL, WS_VISIBLE},
    {IDC_EVENT_TIME_KIND, CtlClass::Button, {124, 171, 139, 186}, 0, WS_VISIBLE | BS_AUTOCHECKBOX},
    {IDC_EVENT_TIME_KIND + 1, CtlClass::Button, {124, 194, 139, 209}, 0, WS_VISIBLE | BS_AUTOCHECKBOX},
    {IDC_EVENT_TIME_KIND + 2, CtlClass::Button, {124, 217, 139, 232}, 0, WS_VISIBLE | BS_AUTOCHECKBOX},
}};
constexpr UINT kEventTimeKindCaptions[3] = {IDS_ALARM, IDS_MOTION, IDS_AUDIO};

// Today 00:00:00 to 2037-12-31 23:59:59.
CDateRangeForm EventTimeDefaults() {
    return CDateRangeForm::FromToday(DateRangeToday());
}

}  // namespace

// A box index outside 0 to 2 leaves the mask as it was. Clearing box 1 of mask 7 gives 7 & ~2 = 5;
// ticking it again gives 5 | 2 = 7.
BYTE EventTimeKindMask(BYTE mask, int box, bool checked) {
    if (box < 0 || box > 2) return mask;
    const BYTE bit = static_cast<BYTE>(1u << box);
    return checked ? static_cast<BYTE>(mask | bit) : static_cast<BYTE>(mask & ~bit);
}

CEventTimeDlg::CEventTimeDlg(CRemotePanelDlg* panel)
    : CDateRangePage(panel, PanelPage::EventTime, EventTimeDefaults(), false, IDB_EVENT_TIME_BG) {}

CPanelPage* CEventTimeDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CEventTimeDlg(&panel);
}

BOOL CEventTimeDlg::OnInitDialog() {
    CDateRangePage::OnInitDialog();
    SetButtonCaption(IDS_NEXT);
    CreateDlgControls(this, kEventTimeControls,
                      {&m_lblType, &m_lblKind[0], &m_lblKind[1], &m_lblKind[2], &m_chkKind[0], &m_chkKind[1],
                       &m_chkKind[2]},
                      SkinDlgControl);
    m_lblType.SetStyle(0x785A5A, 0x785A5A, 0, FALSE, TRUE, 9, "Arial Bold");
    m_lblType.SetText(LoadResString(IDS_TYPE));
    for (int k = 0; k < 3; ++k) {
        // Row 0 is the type label, so the caption of kind k is row 1 + k.
        m_lblKind[k].MoveWindow(&kEventTimeControls[1 + static_cast<std::size_t>(k)].rect);
        m_lblKind[k].SetStyle(0xE6D200, 0x783C3C, 0, TRUE, TRUE, 9, "Arial Bold");
        m_lblKind[k].SetText(LoadResString(kEventTimeKindCaptions[k]));
        m_chkKind[k].SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0,
                             0);
        m_chkKind[k].SetCheck((m_nKindMask >> k) & 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    // These recorders report no audio events; the bit stays in the mask all the same.
    if (Panel()->ModelType() == 3) {
        m_lblKind[2].ShowWindow(SW_HIDE);
        m_chkKind[2].ShowWindow(SW_HIDE);
    }
    return TRUE;
}

BOOL CEventTimeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id >= IDC_EVENT_TIME_KIND && id < IDC_EVENT_TIME_KIND + 3) {
        const int k = static_cast<int>(id - IDC_EVENT_TIME_KIND);
        // An auto check box has already flipped when its click arrives, so GetCheck gives the new
        // state.
        m_nKindMask = EventTimeKindMask(m_nKindMask, k, m_chkKind[k].GetCheck() == BST_CHECKED);
        return TRUE;
    }
    return CDateRangePage::OnCommand(wParam, lParam);
}

void CEventTimeDlg::OnNext() {
    CRemotePanelDlg& p = *Panel();
    p.ClosePopups();
    const PanelRequest r =
        EventTimeReq(p.m_dwChannelMask, m_nKindMask, Form().StartSeconds(), Form().EndSeconds());
    // The play origin is dropped only once the request is reported as sent; otherwise it stays as
    // it was.
    if (p.SendPanelRequest(r, true, true))
        if (IRemotePanelHost* h = p.Host()) h->ClearPlayOrigin();
}
