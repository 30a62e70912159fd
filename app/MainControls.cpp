// The main window's members for its top bar and screen controls: short forwarders to the two control
// objects, and what those objects ask of the window (connections, screens, mixer, monitors).
#include "app/CmsDlg.h"
#include "backup/FilePlayer.h"
#include "backup/LocalPlay.h"
#include "app/MainMulti.h"
#include "app/ZelkomApp.h"

#include <algorithm>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "app/SiteTree.h"
#include "app/TopBar.h"

namespace {

// What the sixteen Multi screens show stops before they go: each screen's recorder stops its live
// video, or its remote playback. As in the Single screen's close, not under the slot lock (a stop waits
// for the audio and decode threads, which take it); logged-in connections are closed on this thread
// only, so each stays while it stops. The local and file players stop here once they exist.
void StopScreenSources(CConnectionTable& conns) {
    std::vector<CDvrConnection*> shown;
    {
        CCsGuard g(conns.m_csSlots);
        for (int screen = 1; screen <= kMultiScreenCount; ++screen)
            for (CDvrConnection* c : conns.m_pConn)
                if (c && !c->m_bCloseClaimed && c->m_bLoggedIn && c->m_nScreenIdx == screen) {
                    shown.push_back(c);
                    break;
                }
    }
    for (CDvrConnection* c : shown) {
        if (c->RemotePlayOn())
            c->RemotePlayStop();
        else if (c->m_bLiveOn)
            c->LiveStop();
    }
}

}  // namespace

void CCmsDlg::LayoutScreenButtons() {
    Screens().LayoutScreenButtons(this, this);
}
void CCmsDlg::LayoutTopButtons() {
    TopBar().LayoutTopButtons(this, this, &Screens());
}
void CCmsDlg::InitToolTips() {
    TopBar().InitToolTips();
}

// The commands refuse as their buttons do, so each goes the buttons' way.
void CCmsDlg::OnRegistration() {
    TopBar().OnCommand(IDC_TOP_REGISTRATION);
}
void CCmsDlg::OnConnect() {
    TopBar().OnCommand(IDC_TOP_CONNECT);
}
void CCmsDlg::OnSmart() {
    TopBar().OnCommand(IDC_TOP_SMART);
}
void CCmsDlg::OnArrange() {
    TopBar().OnCommand(IDC_TOP_ARRANGE);
}
void CCmsDlg::OnSaveImage() {
    TopBar().OnCommand(IDC_TOP_SAVE_IMAGE);
}
void CCmsDlg::OnViewImage() {
    TopBar().OnCommand(IDC_TOP_VIEW_IMAGE);
}
void CCmsDlg::OnEMap() {
    TopBar().OnCommand(IDC_TOP_EMAP);
}
void CCmsDlg::OnSetup() {
    TopBar().OnCommand(IDC_TOP_SETUP);
}
void CCmsDlg::OnOsd() {
    TopBar().OnCommand(IDC_TOP_OSD);
}
void CCmsDlg::OnFull() {
    TopBar().OnCommand(IDC_TOP_FULL);
}
void CCmsDlg::OnConnectionLog() {
    TopBar().OnCommand(IDC_TOP_CONNECTION_LOG);
}
void CCmsDlg::OnPcStatus() {
    TopBar().OnCommand(IDC_TOP_PC_STATUS);
}
void CCmsDlg::OnMinimize() {
    TopBar().OnCommand(IDC_TOP_MINIMIZE);
}
void CCmsDlg::OnMaximize() {
    TopBar().OnCommand(IDC_TOP_MAXIMIZE);
}
void CCmsDlg::OnHealthCheck() {
    TopBar().OnCommand(IDC_TOP_HEALTH);
}
void CCmsDlg::OnSingle() {
    TopBar().OnCommand(IDC_TOP_SINGLE);
}
void CCmsDlg::OnMulti() {
    TopBar().OnCommand(IDC_TOP_MULTI);
}
void CCmsDlg::OnVersion() {
    TopBar().OnCommand(IDC_TOP_VERSION);
}

BOOL CCmsDlg::OnToolTipNeedText(NMHDR* pHdr) {
    return TopBar().OnToolTipNeedText(pHdr);
}
LRESULT CCmsDlg::OnNcHitTest(CPoint point) {
    return TopBar().OnNcHitTest(point);
}
void CCmsDlg::OnExitSizeMove() {
    TopBar().OnExitSizeMove();
}
void CCmsDlg::LayoutMainWindow(int left, int top, int right, int bottom) {
    TopBar().LayoutMainWindow(left, top, right, bottom);
    if (SiteTree().IsWindow()) SiteTree().MoveWindow(17, 124, 180, std::max(0, bottom - top - 231));
}
int CCmsDlg::FindOtherMonitor() const {
    return TopBar().FindOtherMonitor();
}

void CCmsDlg::SetScreenSplit(int nScreen, int nMode) {
    Screens().SetScreenSplit(nScreen, nMode);
}
void CCmsDlg::SetSingleSplit(int nMode, int nButton) {
    Screens().SetSingleSplit(nMode, nButton);
}
void CCmsDlg::SelectSingleGroup(int nGroup) {
    Screens().SelectSingleGroup(nGroup);
}
void CCmsDlg::ShowAllScreens() {
    Screens().ShowAllScreens();
}
void CCmsDlg::ApplyScreenArrangement(int nPanel) {
    Screens().ApplyScreenArrangement(nPanel);
}
void CCmsDlg::SelectScreenPanel(int nPanel) {
    Screens().SelectScreenPanel(nPanel);
}
void CCmsDlg::SelectView(int nView) {
    Screens().SelectView(nView);
}
void CCmsDlg::ChangeScreenSplit(int nScreen, int nMode, int nButton) {
    Screens().ChangeScreenSplit(nScreen, nMode, nButton);
}

// ---- screen windows ---------------------------------------------------------------------------------

void CCmsDlg::OpenSingleScreen() {
    App().Live().m_nScreenMode = 1;
    OpenSingleScreenWindow();
}
void CCmsDlg::CloseSingleScreen() {
    StopSmartDisplays();
    CloseSingleScreenWindow();
}
void CCmsDlg::OpenMultiScreens() {
    // The per-screen button tables start cleared for the new screens.
    Screens().ClearPanelButtonTables();
    App().Live().m_nScreenMode = 0;
    m_pMulti->CreateScreens();
}

// The connections' threads read the mode, view and heard panel from the live screens, never from the
// controls themselves.
void CCmsDlg::SyncLiveScreens() {
    const int v = Screens().m_nCurrentView;
    App().Live().m_nScreenMode = Screens().m_nScreenMode;
    App().Live().m_nCurrentView = v;
    if (v >= 0 && v < kViewCount) App().Live().m_nViewScreen = Screens().m_nViewScreen[v];
}
void CCmsDlg::CloseMultiScreens() {
    StopSmartDisplays();
    if (App().Live().m_nScreenMode == 0) StopShownSources(0);
    m_pMulti->DestroyScreens();
}
void CCmsDlg::StopShownSources(int mode) {
    if (mode == 0) {
        StopScreenSources(App().Connections());
        return;
    }
    // Each recorder's live video stops. Not under the slot lock: the stop waits for the audio thread,
    // which may be starting and need that lock. Logged-in connections are closed on this thread only,
    // so each stays while it stops.
    std::vector<CDvrConnection*> live;
    {
        CCsGuard g(App().Connections().m_csSlots);
        for (CDvrConnection* c : App().Connections().m_pConn)
            if (c && !c->m_bCloseClaimed && c->m_bLoggedIn && c->m_bLiveOn) live.push_back(c);
    }
    for (CDvrConnection* c : live) c->LiveStop();
}

// ---- E-Map command ----------------------------------------------------------------------------------

bool CCmsDlg::EMapCommand() {
    // Without the window nothing is stopped for it.
    if (!m_runEMapWindow) return false;
    // The e-map window takes the recorders' live video and the decode loops: what the screens show
    // and the local players stop first.
    StopShownSources(App().Live().m_nScreenMode);
    StopLocalPlayback();
    if (m_bEMapOpen) return true;
    m_bEMapOpen = true;
    m_nEMapLiveSeq = 0;
    TopBar().m_btnTop[IDC_TOP_EMAP - IDC_TOP_REGISTRATION].SetState(1);
    m_runEMapWindow();
    TopBar().m_btnTop[IDC_TOP_EMAP - IDC_TOP_REGISTRATION].SetState(0);
    m_bEMapOpen = false;
    return true;
}
ISingleScreenWindow* CCmsDlg::SingleScreen() const {
    return SingleScreenWindow();
}
IMultiScreenWindow* CCmsDlg::MultiScreen(int index) const {
    return m_pMulti->Window(index);
}
bool CCmsDlg::IsLocalPlayOnScreen(int index) const {
    return (m_pLocalPlay && m_pLocalPlay->ScreenIndex() == index + 1) ||
           (m_pFilePlayer && m_pFilePlayer->ScreenIndex() == index + 1);
}

// ---- what the controls ask of the window ------------------------------------------------------------

bool CCmsDlg::IsRemoteSetupActive() const {
    return App().Connections().IsRemoteSetupActive();
}
bool CCmsDlg::IsLiveRequestPending() const {
    return App().Connections().IsLiveRequestPending();
}
bool CCmsDlg::IsRemotePlayActive() const {
    return App().Connections().IsRemotePlayActive();
}

void CCmsDlg::ClearLiveMasks() {
    for (int slot = 0; slot < kMaxConnections; ++slot) {
        ConnSlotRecord r = App().Connections().GetSlotRecord(slot);
        if (r.liveMask == 0) continue;
        r.liveMask = 0;
        App().Connections().SetSlotRecord(slot, r);
    }
}

void CCmsDlg::BumpLiveSequences() {
    CCsGuard g(App().Connections().m_csSlots);
    for (CDvrConnection* c : App().Connections().m_pConn)
        if (c && c->m_bLoggedIn && c->m_bLiveOn) ++c->m_nLiveSeq;
}

IMasterVolume* CCmsDlg::Mixer() const {
    return m_runtime.Mixer();
}

std::vector<MONITORINFO> CCmsDlg::Monitors() const {
    std::vector<MONITORINFO> out;
    for (int i = 0; i < m_monitors.m_nCount && i < kMaxMonitors; ++i) out.push_back(m_monitors.m_Monitors[i]);
    return out;
}

int CCmsDlg::PrimaryMonitor() const {
    return m_monitors.m_nCount > 0 ? m_monitors.m_nPrimaryMonitor : -1;
}

void CCmsDlg::LayoutWindowParts(int nWidth, int nHeight) {
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    ClockWindowSized(nWidth, nHeight);
    m_skin.Layout(nWidth, nHeight);
}

BOOL CCmsDlg::OnEraseBkgnd(CDC* pDC) {
    const int v = Screens().m_nCurrentView;
    const bool laidOut = v >= 0 && v < kViewCount && Screens().m_nViewLayout[v] != 0;
    return m_skin.OnEraseBkgnd(pDC, laidOut);
}

// ---- a Multi screen's split changed -----------------------------------------------------------------

IMultiScreen* CCmsDlg::LiveScreen(int nScreen) const {
    return App().Live().Multi(nScreen + 1);
}

void CCmsDlg::AfterScreenSplit(int nScreen, bool bSmartOn) {
    IMultiScreen* screen = nScreen >= 0 && nScreen < kMultiScreenCount ? LiveScreen(nScreen) : nullptr;
    if (!screen) return;
    CCsGuard g(App().Connections().m_csSlots);
    CDvrConnection* c = nullptr;
    for (CDvrConnection* p : App().Connections().m_pConn)
        if (p && p->m_bLoggedIn && p->m_nScreenIdx == nScreen + 1) {
            c = p;
            break;
        }
    if (!c) return;  // no recorder there: the split and the buttons are all
    const bool newer = c->m_nGeneration != 0;
    const int family = c->m_nModelFamily, source = screen->Source();
    // The focus channel stays on a visible tile of the recorder's channels.
    if ((source == 1 || source == 2) && newer && family != MF_P6000) {
        DWORD mask = c->m_wChannelMask;
        if (family == MF_N2150) mask &= screen->GetChannelMask();
        int top = 0;
        for (int i = 15; i >= 0 && !top; --i)
            if (mask >> i & 1) top = i + 1;
        const int focus = AdvanceFocus(screen->FocusChannel(), top, top + 1, [&](int f) {
            screen->SetFocusChannel(f);
            return screen->IsFocusVisible(mask);
        });
        screen->SetFocusChannel(focus);
    }
    // The recorder is asked for the channels the new split shows.
    if (!(source == 1 && bSmartOn) && c->m_bLiveOn && newer) {
        BYTE payload[4];
        bo::WriteBE32(payload, screen->GetVisibleChannelMask());
        ProtocolHeader h = ProtocolHeader::Make(cmd::LIVE_REQ, 4);
        if (!c->SendToRecorder(h, payload, 4))
            DebugTrace("Send... LIVE_REQ failed (screen %d)\n", nScreen + 1);
    }
    // A frozen live picture is drawn again once the recorder has had time to answer.
    if (c->m_bLiveOn && c->m_bLiveFrozen) {
        m_wFrozenRepaint |= static_cast<WORD>(1u << nScreen);
        SetTimer(kFrozenRepaintTimer, 300);
    }
}
