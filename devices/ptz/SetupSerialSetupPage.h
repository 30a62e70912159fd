// Serial Setup: the role of the recorder's RS485 port, "Keyboard Input" or "Telemetry Output", chosen
// from a list; its two keys lead to the page of each role.
#pragma once

#include "setup/SetupPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_SERIAL_SETUP = 19978;
inline constexpr UINT IDC_SERIAL_CAPTION = 790;
inline constexpr UINT IDC_SERIAL_ROLE = 791;
inline constexpr UINT IDC_SERIAL_TELEMETRY = 480;
inline constexpr UINT IDC_SERIAL_KEYBOARD = 481;

class CSetupSerialSetupPage : public CSetupPage {
public:
    explicit CSetupSerialSetupPage(UINT nTemplate = IDD_SETUP_SERIAL_SETUP);
    void OnRoleClick();
    void OnListPopupResult(int nItem, int nIndex) override;

    CSkinLabel m_lblCaption;
    CSetupCell m_lblRole;
    CSkinTextButton m_btnTelemetry, m_btnKeyboard;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CBitmap m_bmpBar;
};
