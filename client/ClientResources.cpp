// The client's resource library: every text and skin picture the client shows comes from it.
#include "client/ClientDlg.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceModule.h"

void CClientDlg::InitResources() {
    m_hResLib = ResLoadModule(s_pResLibName);
    if (!m_hResLib) DebugTrace("%s not found.\n", s_pResLibName);
    // Without the library nothing falls back to the program's own tables: its texts are empty.
    m_hResPrevious = ResSetCurrentModule(m_hResLib ? m_hResLib : ResEmptyModule());
}

void CClientDlg::FreeResources() {
    ResSetCurrentModule(m_hResPrevious);
    if (m_hResLib) ResFreeModule(m_hResLib);
    m_hResLib = nullptr;
}
