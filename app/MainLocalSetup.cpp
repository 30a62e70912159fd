// The main window's local setup window.
#include "app/CmsDlg.h"

INT_PTR CCmsDlg::OpenLocalSetup() {
    // The window starts from what is in force.
    m_prefs.RevertLocalSetup(m_sites);
    CLocalSetupDlg dlg(this, &m_prefs.m_LocalSetup, 250, &m_sites.m_pSiteNameEdit);
    const INT_PTR result = dlg.DoModal();
    if (result == IDOK)
        m_prefs.ApplyLocalSetup(m_sites, m_logs);
    else
        m_prefs.RevertLocalSetup(m_sites);
    return result;
}
