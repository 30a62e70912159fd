/*
 * Shows a page without settings, just one label whose text SetupPlaceholderText joins from the
 * page's caption string and a fixed ending.
 */
#include "setup/SetupPlaceholderPage.h"

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

CString SetupPlaceholderText(UINT nCaption) {
    // A caption id of 0 loads no string; the fixed title is used, so the sentence still has a
    // subject.
    const CString caption = nCaption ? LoadResString(nCaption) : CString("Serial Setup");
    return caption + " " + LoadResString(IDS_NOT_AVAILABLE_YET);
}

CSetupPlaceholderPage::CSetupPlaceholderPage(UINT nTemplate, UINT nCaption)
    : CSetupPage(nTemplate), m_nCaption(nCaption) {}

BOOL CSetupPlaceholderPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_text.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 190, 383, 210), this, IDC_SETUP_PLACEHOLDER_TEXT);
    m_text.SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    m_text.SetText(SetupPlaceholderText(m_nCaption).c_str());
    return TRUE;
}
