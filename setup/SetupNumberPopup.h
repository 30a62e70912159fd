// The number picker: one edit kept inside a range. Text that is not a number in range gives way at once
// to the last valid value; the value shown when the picker closes is its report.
#pragma once

#include "setup/SetupPopup.h"
#include "ui/FilterEdit.h"

inline constexpr UINT IDD_SETUP_NUMBER_POPUP = 10044;
inline constexpr UINT IDC_NUMBER_POPUP_EDIT = 530;

class CSetupNumberPopup : public CSetupPopup {
public:
    CSetupNumberPopup(CSetupPage* pOpener, int nItemType, const ListPopupRequest& req, int nMin, int nMax);
    int Value() const { return m_nValue; }
    CHostNameEdit m_edit;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void Report() override;

private:
    void OnEditChange();
    ListPopupRequest m_req;
    int m_nMin, m_nMax;
    int m_nValue = 0;
    int m_nLastValid = 0;
    bool m_bRewriting = false;
};
