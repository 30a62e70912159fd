// The Event menu's E-mail Registration page: three recipients, the sender and the report period, each
// written into the record as it is typed or picked; "Set" leads to the period's report times and
// "Send Test Mail" has the recorder mail the settings as they stand now.
#pragma once

#include <array>
#include <memory>

#include "records/DvrDB.h"
#include "setup/SetupPage.h"
#include "ui/FilterEdit.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_EMAIL_REGISTRATION = 186;
inline constexpr UINT IDC_EMAILREG_ADDRESS = 530;  // 530-533: recipients 1-3, sender
inline constexpr UINT IDC_EMAILREG_LABEL = 790;    // 790-794
inline constexpr UINT IDC_EMAILREG_PERIOD = 795;
inline constexpr UINT IDC_EMAILREG_SET = 480;
inline constexpr UINT IDC_EMAILREG_TEST_MAIL = 482;
inline constexpr int kEmailPeriodItem = 0;
// Characters a user may type into an address; a longer address from the recorder is kept whole.
inline constexpr int kEmailAddressTypedChars = 120;

// Whether the page offers "Set" (the report times): family 3 from record version 5.0, family 4 from
// 3.19, families 8 and 10 always.
bool EmailRegistrationHasSet(int family, DbVersion version);
// The period's name; a period outside the three shows nothing.
CString EmailPeriodText(std::uint32_t period);

// Typing stops at kEmailAddressTypedChars; text set by the program is not cut.
class CEmailAddressEdit : public CHostNameEdit {
protected:
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
};

class CSetupEmailRegistrationPage : public CSetupPage {
public:
    CSetupEmailRegistrationPage();
    ~CSetupEmailRegistrationPage() override;

    CEmailAddressEdit* AddressEdit(int k) { return k >= 0 && k < 4 ? &m_edAddress[k] : nullptr; }
    CSetupCell* PeriodCell() const { return m_cellPeriod.get(); }
    CSkinTextButton* SetButton() const { return m_btnSet.get(); }
    CSkinTextButton* TestMailButton() const { return m_btnTestMail.get(); }
    void OnSendTestMail();

    void OnListPopupResult(int nItemType, int nIndex) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnAddressChange(int k);
    std::array<CEmailAddressEdit, 4> m_edAddress;
    std::array<CSkinLabel, 5> m_label;
    std::unique_ptr<CSetupCell> m_cellPeriod;
    std::unique_ptr<CSkinTextButton> m_btnSet, m_btnTestMail;
    bool m_bLoading = false;
};
