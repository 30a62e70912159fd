// The page of a class whose own page comes later: it says so and edits nothing.
#pragma once

#include "setup/SetupPage.h"

inline constexpr UINT IDC_SETUP_PLACEHOLDER_TEXT = 790;

// "<menu caption> is not available yet."
CString SetupPlaceholderText(UINT nCaption);

class CSetupPlaceholderPage : public CSetupPage {
public:
    CSetupPlaceholderPage(UINT nTemplate, UINT nCaption);
    CSkinLabel m_text;

protected:
    BOOL OnInitDialog() override;

private:
    UINT m_nCaption;
};
