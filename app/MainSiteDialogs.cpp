// The main window's site dialogs: the group and site editor, the Connection Log window, the System
// Message window and the local chooser of the Setup button.
#include <algorithm>
#include <cstring>

#include "app/CmsDlg.h"
#include "app/ConnLogDlg.h"
#include "app/GroupIPDlg.h"
#include "app/ModelSelectDlg.h"
#include "app/SystemMessageDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

namespace {

// Runs a dialog modally with the window's pointer to it set meanwhile.
INT_PTR RunSiteDialog(CCmsDlg& main, CDialog& dlg) {
    main.m_pSiteDialog = &dlg;
    const INT_PTR r = dlg.DoModal();
    main.m_pSiteDialog = nullptr;
    return r;
}

}  // namespace

bool CCmsDlg::OpenCommandWindow(UINT nId) {
    switch (nId) {
        case IDC_TOP_REGISTRATION:
            RunGroupIpEditor();
            return true;
        case IDC_TOP_CONNECTION_LOG:
            RunConnectionLog();
            return true;
        case IDC_TOP_SETUP:
            RunLocalChooser();
            return true;
        case IDC_TOP_CONNECT:
            OnConnectDialog();
            return true;
        case IDC_TOP_PC_STATUS:
            OpenPcStatus();
            return true;
        default:
            return false;
    }
}

void CCmsDlg::RunGroupIpEditor() {
    CGroupIPDlg dlg(this);
    RunSiteDialog(*this, dlg);
}

void CCmsDlg::RunConnectionLog() {
    CConnLogDlg dlg(this);
    RunSiteDialog(*this, dlg);
}

void CCmsDlg::RunLocalChooser() {
    CModelSelectDlg dlg(kModelFormLocal, nullptr);
    if (RunSiteDialog(*this, dlg) != IDOK) return;
    // The local setup and local log windows come later; until then the choice says so, in the top
    // bar's box for commands that are not there yet.
    const CString line = LoadResString(dlg.m_nChoice == 0 ? IDS_LOCAL_SETUP : IDS_LOCAL_LOG) + " " +
                         LoadResString(IDS_NOT_AVAILABLE_YET);
    CMessageBoxDlg box(this, 255);
    std::strncpy(box.m_szLine[0], line.c_str(), sizeof box.m_szLine[0] - 1);
    CFont font;
    CreateSkinFont(font, 9);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(&font);
    box.m_nLineWidth[0] = std::min(300, static_cast<int>(dc.GetTextExtent(line).cx) + 8);
    dc.SelectObject(old);
    box.m_nLineCount = 1;
    box.m_nButtonMode = 1;
    m_topBar.m_pNotAvailableBox = &box;
    box.DoModal();
    m_topBar.m_pNotAvailableBox = nullptr;
}

void CCmsDlg::ShowSystemMessage(int slot, const SystemMessageList& list) {
    if (m_pDeviceWindows) {
        m_pDeviceWindows->RunSystemMessage(slot, list, m_prefs.m_nDateFormat);
        return;
    }
    CSystemMessageDlg dlg(this, list.subType, m_prefs.m_nDateFormat);
    dlg.SetList(list);
    RunSiteDialog(*this, dlg);
}
