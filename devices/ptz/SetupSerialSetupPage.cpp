/*
 * Shows the stored RS485 role and lets the user pick another from a list. A click on the label
 * goes through OnCommand to OnRoleClick, and the choice comes back to OnListPopupResult, which
 * updates record and label together. The two keys open their pages whatever role is stored.
 */
#include "devices/ptz/SetupSerialSetupPage.h"

#include "devices/ptz/PtzSetupRules.h"
#include "devices/ptz/SetupPtzRowsPage.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"
#include "ui/SkinPainter.h"

CSetupSerialSetupPage::CSetupSerialSetupPage(UINT nTemplate)
    : CSetupPage(nTemplate, {}, IDB_LOCALSETUP_GLOBAL_BG) {}

BOOL CSetupSerialSetupPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_bmpBar.LoadBitmap(IDB_SETUP_ROW_BAR);
    m_lblCaption.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 9, 130, 23), this, IDC_SERIAL_CAPTION);
    m_lblCaption.SetStyle(0x785A5A, 0x785A5A, 0x785A5A, FALSE, TRUE, 9, "Arial Bold");
    m_lblCaption.SetText("RS485");
    // Styled as a clickable value, unlike the caption beside it, so its clicks arrive in
    // OnCommand.
    PtzStyleValue(m_lblRole, this, IDC_SERIAL_ROLE, CRect(190, 8, 340, 22));
    m_lblRole.SetText(PtzRoleText(Record().Get(db::rs485_role)).c_str());
    PtzStyleKey(m_btnTelemetry, this, IDC_SERIAL_TELEMETRY, "Telemetry Output", IDB_SETUP_WIDE_BUTTON,
                CRect(241, 368, 401, 390));
    PtzStyleKey(m_btnKeyboard, this, IDC_SERIAL_KEYBOARD, "Keyboard Input", IDB_SETUP_WIDE_BUTTON,
                CRect(241, 396, 401, 418));
    return TRUE;
}

BOOL CSetupSerialSetupPage::OnEraseBkgnd(CDC* pDC) {
    CSetupPage::OnEraseBkgnd(pDC);
    // Drawn after the base class has painted the background, which would otherwise cover the bar.
    DrawSkinBitmap(pDC, m_bmpBar, 0, 5, 403, 28, TRUE, 0);
    return TRUE;
}

void CSetupSerialSetupPage::OnRoleClick() {
    CString shown;
    m_lblRole.GetWindowText(shown);
    if (shown.IsEmpty()) return;  // a role the list does not know opens nothing
    ListPopupRequest req;
    req.texts = PtzRoleChoices();
    RECT rc;
    m_lblRole.GetWindowRect(&rc);
    req.rcAnchor = rc;
    const CPoint pt = m_lblRole.PressPoint();
    req.nAnchorX = pt.x;
    req.nAnchorY = pt.y;
    req.nWidth = 180;
    // Item 0 is the only list this page opens, and OnListPopupResult checks for it.
    Setup()->OpenListPopup(this, 0, req, FALSE);
}

void CSetupSerialSetupPage::OnListPopupResult(int nItem, int nIndex) {
    // The list position is itself the role, 0 or 1. Choosing the role already stored returns
    // early, so the record is not written again.
    if (nItem != 0 || nIndex < 0 || nIndex > 1 || nIndex == Record().Get(db::rs485_role)) return;
    Record().Set(db::rs485_role, static_cast<std::uint8_t>(nIndex));
    m_lblRole.SetText(PtzRoleText(nIndex).c_str());
}

BOOL CSetupSerialSetupPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (Leaving()) return TRUE;
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Code 0 is the label's click notification.
    if (id == IDC_SERIAL_ROLE && code == 0) {
        OnRoleClick();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_SERIAL_TELEMETRY) {
        SwitchTo(SetupSwitch::PtzSetup);
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_SERIAL_KEYBOARD) {
        SwitchTo(SetupSwitch::PtzController);
        return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}
