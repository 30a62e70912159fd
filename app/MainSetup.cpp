// The main window's side of remote setup, PTZ and the System Message dialog: the record and its image
// buffers, the PTZ pad mark, the messages the connections post about them, and the notices' OK answers
// that call the configuration exchange again.
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/MainMessages.h"
#include "platform/base/DebugTrace.h"
#include "protocol/DeviceWindows.h"
#include "protocol/DvrConnection.h"

namespace {

// Runs f on the slot's connection while the slot lock holds it, when it is of generation gen (0: any),
// logged in and not being closed.
template <class F>
bool WithLoggedIn(const CCmsDlg& dlg, int slot, DWORD gen, F f) {
    if (slot < 0 || slot >= kMaxConnections) return false;
    CCsGuard g(dlg.App().Connections().m_csSlots);
    CDvrConnection* c = dlg.App().Connections().m_pConn[slot];
    if (!c || (gen != 0 && c->m_nConnGen != gen) || c->m_bCloseClaimed || !c->m_bLoggedIn) return false;
    f(*c);
    return true;
}

int SlotOf(WPARAM w) {
    const auto slot = static_cast<std::intptr_t>(w);
    return (slot >= 0 && slot < kMaxConnections) ? static_cast<int>(slot) : -1;
}

}  // namespace

bool CCmsDlg::SetupNoticeAction(NoticeAction action, int slot, DWORD gen) {
    using A = NoticeAction;
    switch (action) {
        case A::SendDbUpdate:
            WithLoggedIn(*this, slot, gen, [](CDvrConnection& c) { c.SendDbUpdate(); });
            return true;
        case A::RetryRelay:
            WithLoggedIn(*this, slot, gen, [this](CDvrConnection& c) {
                if (c.m_nModelFamily == MF_M7000)
                    c.SetDbUpdatable();
                else if (c.m_nModelFamily == MF_VX3020N || c.m_nModelFamily == MF_TW7000)
                    c.SetDbUpdatableItem(m_nLastRelayItem);
            });
            return true;
        case A::ResendOldSetupRecord:
            WithLoggedIn(*this, slot, gen, [](CDvrConnection& c) { c.OnRemoteSetupCommand(0); });
            return true;
        case A::RequestOldSetupRecord:
            WithLoggedIn(*this, slot, gen, [](CDvrConnection& c) { c.StartRemoteSetup(); });
            return true;
        default:
            return false;
    }
}

LRESULT CMainMessages::OnOpenRemoteSetup(WPARAM w, LPARAM) {
    const int slot = SlotOf(w);
    DWORD gen = 0;
    if (!WithLoggedIn(m_dlg, slot, 0, [&](CDvrConnection& c) { gen = c.m_nConnGen; })) return 0;
    IDeviceWindows* windows = m_dlg.App().DeviceWindows();
    if (!windows || m_bRemoteSetupWindowOpen.exchange(true)) {
        if (!windows) WithLoggedIn(m_dlg, slot, gen, [](CDvrConnection& c) { c.EndRemoteSetup(); });
        return 0;
    }
    // Modal: the connection may go meanwhile, so it is looked up again afterwards.
    const bool ok = windows->RunRemoteSetup(slot, m_dlg.App().WorkingRecord());
    m_bRemoteSetupWindowOpen = false;
    WithLoggedIn(m_dlg, slot, gen, [ok](CDvrConnection& c) {
        if (ok)
            c.SendDbUpdate();
        else
            c.EndRemoteSetup();
    });
    return 0;
}

LRESULT CMainMessages::OnRemoteSetupPage(WPARAM w, LPARAM l) {
    const int page = static_cast<int>(l);
    if (page < 1 || page > 4) {
        CDvrConnection* c = SlotConnection(w);
        if (c) c->OnRemoteSetupCommand(page);
        return 0;
    }
    // The page is modal and the connection may close under it: it is looked up before and again after,
    // by slot and generation, and one gone or replaced meanwhile gets nothing.
    const int slot = SlotOf(w);
    IDeviceWindows* windows = m_dlg.App().DeviceWindows();
    DWORD gen = 0;
    OldSetupPageArgs args;
    DvrDB2200 r2200;
    DvrDB1280 r1280;
    bool begun = false;
    WithLoggedIn(m_dlg, slot, 0, [&](CDvrConnection& c) {
        gen = c.m_nConnGen;
        begun = windows && c.BeginOldSetupPage(page, args, r2200, r1280);
        if (!begun) c.EndOldSetupPage(kOldPageClosed, r2200, r1280);
    });
    if (!begun) return 0;
    const int next = windows->RunOldSetupPage(args, r2200, r1280);
    WithLoggedIn(m_dlg, slot, gen, [&](CDvrConnection& c) { c.EndOldSetupPage(next, r2200, r1280); });
    return 0;
}

LRESULT CMainMessages::OnPtzPadKey(WPARAM w, LPARAM l) {
    const DWORD v = static_cast<DWORD>(l);
    const WORD mask = static_cast<WORD>(v >> 16);
    const int action = static_cast<int>((v >> 8) & 0xFF), key = static_cast<int>(v & 0xFF);
    CDvrConnection* c = SlotConnection(w);
    if (!c || !c->m_bLiveOn) return 0;
    {
        CCsGuard g(c->m_csPtz);
        if (!c->m_pPtzWnd) return 0;
    }
    if (key <= 3)
        c->SendPtzMove(mask, action, key);
    else
        c->OnPtzPresetButton(mask, action, key);
    return 0;
}

LRESULT CMainMessages::OnPtzPreset(WPARAM w, LPARAM l) {
    CDvrConnection* c = SlotConnection(w);
    const DWORD v = static_cast<DWORD>(l);
    if (c) c->SendPtzPreset(static_cast<int>(v >> 16), static_cast<int>(v & 0xFFFF));
    return 0;
}

LRESULT CMainMessages::OnRemoteSetupError(WPARAM, LPARAM) {
    MessageBox(m_dlg.m_hWnd, "Remote Setup Error!!!", "", MB_OK);
    return 0;
}

LRESULT CMainMessages::OnTestMailResult(WPARAM w, LPARAM l) {
    const int slot = static_cast<int>(w & 0xFFFFFFFFu);
    const auto gen = static_cast<DWORD>(w >> 32);
    if (slot < 0 || slot >= kMaxConnections) return 0;
    IDeviceWindows* windows = m_dlg.App().DeviceWindows();
    if (windows && windows->ShowTestMailResult(slot, gen, l)) return 0;
    // No setup window holds the recorder any more: a system error is the main window's notice, while
    // the connection that was asked is still the slot's.
    if (l == 1 && WithLoggedIn(m_dlg, slot, gen, [](CDvrConnection&) {}))
        m_dlg.PostMessage(WM_ERROR_NOTICE, 0, NoticeParam(slot, 6, 0));
    else
        DebugTrace("SEND_TEST_MAIL answer for slot %d: %lld\n", slot, static_cast<long long>(l));
    return 0;
}

LRESULT CMainMessages::OnShowSystemMessage(WPARAM w, LPARAM) {
    CDvrConnection* c = SlotConnection(w);
    if (!c) return 0;
    std::unique_ptr<SystemMessageList> list = c->TakeSystemMessage();
    if (list) m_dlg.ShowSystemMessage(SlotOf(w), *list);
    return 0;
}
