// The main window's site dialogs: the group and site editor, the Connection Log window, the System
// Message window and the local chooser of the Setup button.
#include <algorithm>
#include <cstring>

#include "app/CmsDlg.h"
#include "protocol/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "app/ConnLogDlg.h"
#include "app/GroupIPDlg.h"
#include "app/ModelSelectDlg.h"
#include "app/SystemMessageDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "app/TopBar.h"

namespace {

// Runs a dialog modally with the window's pointer to it set meanwhile.
INT_PTR RunSiteDialog(CCmsDlg& main, CDialog& dlg) {
    main.m_pSiteDialog = &dlg;
    const INT_PTR r = dlg.DoModal();
    // The dialog is a local of the caller and dies soon after, so the pointer must not outlast the
    // modal run.
    main.m_pSiteDialog = nullptr;
    return r;
}

}  // namespace

// True means the id belongs to a window opened here, even if the user then cancels it; for any
// other id nothing is opened and the result is false.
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
        case IDC_TOP_HEALTH:
            OpenHealthCheck();
            return true;
        case IDC_TOP_VIEW_IMAGE:
            OpenViewImage();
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
    // Anything but OK ends here, before the choice is read.
    if (RunSiteDialog(*this, dlg) != IDOK) return;
    // Choice 0 opens the local setup, any other value starts the local search.
    if (dlg.m_nChoice == 0) {
        OpenLocalSetup();
        return;
    }
    RunLocalSearch(0, 1, false);
}

// The list is only borrowed: OnShowSystemMessage owns it and frees it after this returns, so a
// window must not keep the reference.
void CCmsDlg::ShowSystemMessage(int slot, const SystemMessageList& list) {
    // The device windows come first when there are any; the slot is passed only to them, the
    // dialog below does without it.
    if (App().DeviceWindows()) {
        App().DeviceWindows()->RunSystemMessage(slot, list, App().Prefs().m_nDateFormat);
        return;
    }
    CSystemMessageDlg dlg(this, list.subType, App().Prefs().m_nDateFormat);
    // Set before the modal run, which does not return until the dialog is closed.
    dlg.SetList(list);
    RunSiteDialog(*this, dlg);
}
