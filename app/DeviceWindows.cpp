#include "app/DeviceWindows.h"

#include <algorithm>
#include <cstring>

#include "app/CmsDlg.h"
#include "app/SystemMessageDlg.h"
#include "app/ZelkomApp.h"
#include "platform/sys/Launch.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/events/EventsSetupPages.h"

static_assert(WM_SETUP_DVR_TIME == WM_DVR_TIME && WM_SETUP_CLOSE == WM_CLOSE_WINDOW);

namespace {

// Runs f on the slot's connection while the slot lock holds it, when it is still of generation gen.
template <class F>
bool WithConnection(const CCmsDlg& main, int slot, DWORD gen, F f) {
    if (slot < 0 || slot >= kMaxConnections) return false;
    CCsGuard g(main.App().Connections().m_csSlots);
    CDvrConnection* c = main.App().Connections().m_pConn[slot];
    if (!c || c->m_nConnGen != gen || c->m_bCloseClaimed || !c->m_bLoggedIn) return false;
    f(*c);
    return true;
}

}  // namespace

CMainSetupHost::CMainSetupHost(CCmsDlg& main, int slot, DWORD gen)
    : m_main(main), m_nSlot(slot), m_nGen(gen) {}

SetupFacts CMainSetupHost::Facts() const {
    SetupFacts f;
    WithConnection(m_main, m_nSlot, m_nGen, [&](CDvrConnection& c) {
        f.connected = true;
        f.channelNum = SetupChannelCount(c.m_nChannelNum);
        CCsGuard g(c.m_csState);
        const BYTE* h = c.m_hello_480;
        f.productNumber = h[2];
        f.productMajor = h[3];
        f.productMinor = h[4];
        f.hello14 = h[14];
        f.hello15 = h[15];
        f.hello16 = h[16];
        f.hello17 = h[17];
        f.subVariant = c.m_bSubVariant;
        f.extFlag = (h[17] & 4) ? 1 : 0;
        f.serialPort = (h[14] == 5 && h[15] == 2) ? 1 : 0;
        f.alarmServer = (h[17] & 2) ? 1 : 0;
        // The least level until a rights record named the logged-in user.
        f.viewerLevel = c.m_nAccountSource != 0 ? c.m_nAccountIndex.load() : 2;
        std::memcpy(f.sysEtcInfo.data(), c.m_SysEtcInfo, f.sysEtcInfo.size());
        std::memcpy(f.sysEtcInfoEx.data(), c.m_SysEtcInfoEx, f.sysEtcInfoEx.size());
        f.sysEtcInfoExValid = c.m_bSysEtcInfoEx;
        std::memcpy(f.dstPresets.data(), c.m_DstInfo, f.dstPresets.size());
    });
    return f;
}

bool CMainSetupHost::RequestDvrTime() {
    return WithConnection(m_main, m_nSlot, m_nGen, [](CDvrConnection& c) { c.RequestDvrTime(); });
}

void CMainSetupHost::PostInitializeNotice(HWND hSetup) {
    m_main.PostMessage(WM_ERROR_NOTICE, reinterpret_cast<WPARAM>(hSetup), NoticeParam(m_nSlot, 16, 0));
}

void CMainSetupHost::RegisterWindow(HWND hWnd) {
    m_main.App().Routes().Register(PostTarget::RemoteSetup, m_nSlot, hWnd);
}

void CMainSetupHost::UnregisterWindow(HWND hWnd) {
    m_main.App().Routes().UnregisterWindow(hWnd);
}

bool CMainDeviceWindows::RunRemoteSetup(int slot, DvrDB& db) {
    // The window answers for the connection it opened for; a later one of the slot is not it.
    DWORD gen = 0;
    {
        CCsGuard g(m_main.App().Connections().m_csSlots);
        if (slot >= 0 && slot < kMaxConnections)
            if (const CDvrConnection* c = m_main.App().Connections().m_pConn[slot]) gen = c->m_nConnGen;
    }
    CMainSetupHost host(m_main, slot, gen);
    CRemoteSetupDlg dlg(&m_main, &host, db, slot, 250);
    InstallEventsSetupPages(dlg);
    m_pRunning = &dlg;
    if (m_onRemoteSetup) m_onRemoteSetup(dlg);
    const INT_PTR r = dlg.DoModal();
    m_pRunning = nullptr;
    return r == IDOK;
}

int CMainDeviceWindows::RunOldSetupPage(const OldSetupPageArgs&, DbRecord&, DbRecord&) {
    return kOldPageClosed;
}

bool CMainDeviceWindows::OpenWebSetup(const std::string& url, CProcess*) {
    return OpenUrl(url);
}

void CMainDeviceWindows::ShowRemoteSetupError() {
    m_main.App().ShowRemoteSetupError();
}

MainGeometry CMainDeviceWindows::GetMainGeometry() const {
    MainGeometry g;
    g.width = m_main.Width();
    g.height = m_main.Height();
    if (m_main.IsWindow()) {
        CRect rc;
        m_main.GetClientRect(&rc);
        m_main.ClientToScreen(&rc);
        g.clientLeft = rc.left;
        g.clientTop = rc.top;
        g.clientRight = rc.right;
        g.clientBottom = rc.bottom;
    }
    return g;
}

void CMainDeviceWindows::RunSystemMessage(int, const SystemMessageList& list, int dateFormat) {
    CSystemMessageDlg dlg(&m_main, list.subType, dateFormat);
    dlg.SetList(list);
    m_main.m_pSiteDialog = &dlg;
    dlg.DoModal();
    m_main.m_pSiteDialog = nullptr;
}
