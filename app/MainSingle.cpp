// The main window's Single mode: the Single screen window made, placed and driven from the main
// window's commands.
#include "app/MainSingle.h"

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "protocol/DvrConnection.h"
#include "app/TopBar.h"

void CSingleScreenParts::SetScreenArea(const RECT& rc, COLORREF crBackground) {
    // Full screen keeps its monitor; the area comes back with the windowed rectangle.
    if (!m_screen.IsFullScreen())
        m_screen.SetScreenRect(rc.left, rc.top, rc.right, rc.bottom, 1, crBackground);
}

int CSingleScreenParts::PtzFollowSlot() const {
    if (!m_main.App().IsPtzPadOpen()) return -1;
    const int slot = m_main.App().PtzPadSlot();
    CDvrConnection* c = m_main.App().Connections().SlotConnection(slot);
    if (!c || !c->m_bLiveOn) return -1;
    CCsGuard g(c->m_csPtz);
    return c->m_pPtzWnd ? slot : -1;
}

int CSingleScreenParts::PtzChannel(int slot) const {
    CDvrConnection* c = m_main.App().Connections().SlotConnection(slot);
    return c ? c->m_nPtzChannel.load() : -1;
}

bool CSingleScreenParts::MovePtzChannel(int slot, int channel, bool) {
    CDvrConnection* c = m_main.App().Connections().SlotConnection(slot);
    if (!c) return false;
    c->m_nPtzChannel = channel;
    int generation = 1, family = 0;
    if (m_main.App().Live().SlotSource(slot, &generation, &family) && generation == 0) return true;
    c->SendPtzChannel();
    return false;
}

bool CSingleScreenParts::LiveFrozen(int slot) const {
    CDvrConnection* c = m_main.App().Connections().SlotConnection(slot);
    return c && c->m_bLiveFrozen;
}

bool CSingleScreenParts::PtzState(int slot, SinglePtzState* out) const {
    CCsGuard g(m_main.App().Connections().m_csSlots);
    CDvrConnection* c = m_main.App().Connections().SlotConnection(slot);
    if (!c || !c->m_bLoggedIn) return false;
    SinglePtzState s;
    s.newer = c->m_nGeneration != 0;
    s.channel = c->m_nPtzChannel;
    // The program's one record of the open pad, as the Multi screens read it.
    s.control = m_main.App().IsPtzPadOpen() && m_main.App().PtzPadSlot() == slot;
    s.padMode = c->m_nPtzMode;
    *out = s;
    return true;
}

bool CSingleScreenParts::HasAudioOut() const {
    return m_main.App().HasAudioOut();
}

void CSingleScreenParts::ShowSplitButtons(int mode) {
    for (int i = 0; i < 9; ++i) m_main.Screens().m_btnSingleSplit[i].SetState(i == mode ? 1 : 0);
}

void CSingleScreenParts::ShowGroupButtons(int group) {
    for (int i = 0; i < 4; ++i) m_main.Screens().m_btnGroup[i].SetState(i == group ? 1 : 0);
}

void CSingleScreenParts::SetSingleSplit(int mode) {
    m_main.SetSingleSplit(mode, mode);
}

int CSingleScreenParts::DateFormat() const {
    return m_main.App().DateFormat();
}

// ---- CCmsDlg's Single screen members ----------------------------------------------------------------

void CCmsDlg::OpenSingleScreenWindow() {
    CSingleScreenDlg& s = App().Live().Single();
    if (!m_pSingleParts) m_pSingleParts = std::make_unique<CSingleScreenParts>(*this, s);
    s.SetScreenOwner(m_pSingleParts.get());
    // A new window starts on group 0.
    if (!s.IsWindow() && IsWindow() && s.CreateScreen(this)) {
        s.SetOsdFont(13, 400, "Tahoma");
        s.SelectGroup(0);
    }
    MONITORINFOEX monitors[4];
    const std::vector<MONITORINFO> found = Monitors();
    for (std::size_t i = 0; i < found.size() && i < 4; ++i) {
        monitors[i].rcMonitor = found[i].rcMonitor;
        monitors[i].rcWork = found[i].rcWork;
        monitors[i].dwFlags = found[i].dwFlags;
    }
    s.SetMonitorInfos(monitors);
    const CRect& rc = Screens().m_rcScreenArea;
    if (rc.Width() > 0 && rc.Height() > 0)
        s.SetScreenRect(rc.left, rc.top, rc.right, rc.bottom, 1, kScreenBackground);
    if (s.IsWindow()) s.ShowWindow(SW_SHOW);
}

void CCmsDlg::CloseSingleScreenWindow() {
    CSingleScreenDlg& s = App().Live().Single();
    // Each recorder's live video stops, so it can take a Multi screen.
    if (App().Live().m_nScreenMode == 1) StopShownSources(1);
    s.LeaveFullScreen();
    // The window only hides: a decode thread may still hold the model.
    if (s.IsWindow()) s.ShowWindow(SW_HIDE);
}

ISingleScreenWindow* CCmsDlg::SingleScreenWindow() const {
    return App().Live().m_nScreenMode == 1 ? m_pSingleParts.get() : nullptr;
}

bool CCmsDlg::SingleScreenCommand(UINT nId) {
    // Save image serves the Multi screens as well, and so does E-Map; without an e-map window the top
    // bar says E-Map is not available.
    if (nId == IDC_TOP_SAVE_IMAGE) {
        SaveImageCommand();
        return true;
    }
    if (nId == IDC_TOP_EMAP) return EMapCommand();
    CSingleScreenDlg& s = App().Live().Single();
    if (App().Live().m_nScreenMode != 1 || !m_pSingleParts) return false;
    switch (nId) {
        case IDC_TOP_ARRANGE:
            s.ArrangeChannels();
            return true;
        case IDC_TOP_FULL: {
            // The monitor the main window is on; the first when it is none of the four.
            const int primary = PrimaryMonitor();
            if (s.IsFullScreen()) return true;
            s.EnterFullScreen(primary >= 0 && primary < 4 ? primary : 0);
            // As in Multi mode: shown, the main window would keep the keyboard over the screen.
            if (s.IsFullScreen()) ShowWindow(SW_HIDE);
            return true;
        }
        default:
            return false;
    }
}
