// The main window's PC status window: opened by the top bar's PC Status command.
#include "app/CmsDlg.h"
#include "app/PcStatusDlg.h"

void CCmsDlg::OpenPcStatus() {
    if (m_pPcStatus) {
        m_pPcStatus->SetFocus();
        m_pPcStatus->BringWindowToTop();
        return;
    }
    auto* dlg = new CPcStatusDlg(this, *m_pPcStatusSources, [this] { m_pPcStatus = nullptr; });
    m_pPcStatus = dlg;
    if (!dlg->Create()) {
        // A window that came up and went has deleted itself and cleared the pointer.
        if (m_pPcStatus == dlg) {
            m_pPcStatus = nullptr;
            delete dlg;
        }
        return;
    }
    if (m_pPcStatus) {
        m_pPcStatus->ShowWindow(SW_SHOW);
        m_pPcStatus->CenterWindow();
    }
}

void CCmsDlg::ClosePcStatus() {
    if (m_pPcStatus) m_pPcStatus->DestroyWindow();
}
