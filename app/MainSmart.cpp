// The main window's Smart command: the smart display of the Single screen, or of all sixteen Multi
// screens together, and the Smart button that shows whether it runs.
#include "app/CmsDlg.h"
#include "app/MainMulti.h"
#include "app/ZelkomApp.h"
#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "app/TopBar.h"

namespace {

CStripButton& SmartButtonOf(CMainTopBar& top) {
    return top.m_btnTop[IDC_TOP_SMART - IDC_TOP_REGISTRATION];
}

}  // namespace

bool CCmsDlg::SmartCommand() {
    CScreenControls& sc = Screens();
    if (sc.m_nScreenMode == 1) {
        CSingleScreenDlg& s = App().Live().Single();
        if (!s.IsWindow()) return true;
        sc.m_bSmartOn = s.ToggleSmartDisplay();
    } else {
        const int v = sc.m_nCurrentView;
        if (v < 0 || v >= kViewCount || sc.m_nViewLayout[v] < 1 || sc.m_nViewLayout[v] > 5) return true;
        const bool on = !sc.m_bSmartOn;
        for (int i = 0; i < kMultiScreenCount; ++i)
            if (CMultiScreenDlg* s = m_pMulti->Screen(i)) s->ToggleSmartDisplay(on);
        sc.m_bSmartOn = on;
    }
    SmartButtonOf(TopBar()).SetState(sc.m_bSmartOn ? 1 : 0);
    return true;
}

void CCmsDlg::StopSmartDisplays() {
    App().Live().Single().StopSmartDisplay();
    for (int i = 0; i < kMultiScreenCount; ++i)
        if (CMultiScreenDlg* s = m_pMulti->Screen(i); s && s->IsSmartDisplayOn())
            s->ToggleSmartDisplay(false);
    Screens().m_bSmartOn = false;
    if (SmartButtonOf(TopBar()).IsWindow()) SmartButtonOf(TopBar()).SetState(0);
}
