// System > Auto Delete Mode: the recorder's auto-delete period, 0..99 days, 0 shown as "None".
#pragma once

#include "setup/SetupPage.h"
#include "ui/SkinLabel.h"
#include "ui/SkinSlider.h"

inline constexpr UINT IDC_AUTO_DELETE_SLIDER = 510;
inline constexpr UINT IDC_AUTO_DELETE_LABEL = 790;

// The label of a slider position.
CString AutoDeleteText(int position);

class CSetupAutoDeletePage : public CSetupPage {
public:
    CSetupAutoDeletePage();
    CSkinSlider m_slider;
    CSkinLabel m_label;
    CString LabelText() const { return m_text; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowText(int position);
    CString m_text;
};

// Has the System menu's Auto Delete Mode open the page in place of its placeholder.
class CRemoteSetupDlg;
void RegisterAutoDeletePage(CRemoteSetupDlg& dlg);
