// PTZ from the client's main window: the shared pad, preset and dome panels in the client's form over
// the one connection, the Pan and Zoom buttons that open, switch and close the pad, and the pad's keys
// the window hands to the connection. The window is the connection's device windows for PTZ only.
#include <memory>

#include "app/HostReads.h"
#include "client/ClientDlg.h"
#include "devices/ptz/DomeMenuDlg.h"
#include "devices/ptz/PtzControlDlg.h"
#include "devices/ptz/PtzLogic.h"
#include "devices/ptz/PtzPresetDlg.h"
#include "protocol/DvrConnection.h"

namespace {

// Where the client's pad stands in the main window's client area, and its size.
constexpr POINT kClientPtzPadAt = {730, 550};
constexpr int kClientPtzPadWidth = 147, kClientPtzPadHeight = 171;

// The PTZ windows' host: the connection of the generation they were made for.
class CClientPtzHost final : public IPtzHost {
public:
    explicit CClientPtzHost(CClientDlg& main) : m_main(main) {
        if (const CDvrConnection* c = main.Session()) m_gen = c->m_nConnGen;
    }
    PtzFacts Facts() const override {
        PtzFacts f;
        With([&](CDvrConnection& c) { f = ReadPtzFacts(c); });
        return f;
    }
    void SendPadKey(WPARAM wParam, LPARAM lParam) override {
        m_main.SendMessage(WM_PTZ_PAD_KEY_MSG, wParam, lParam);
    }
    void SendPreset(WPARAM wParam, LPARAM lParam) override {
        m_main.SendMessage(WM_PTZ_PRESET_MSG, wParam, lParam);
    }
    void RunMainPtzMode(int mode) override { m_main.PtzMode(mode); }
    bool SendDomeKey(int subCommand) override {
        bool sent = false;
        With([&](CDvrConnection& c) { sent = c.SendPtzDomeKey(subCommand); });
        return sent;
    }
    void StartLearn(int number) override {
        With([&](CDvrConnection& c) {
            c.m_nPendingPreset = number;
            c.m_bPresetMode = 1;
        });
    }
    void OpenDomeMenuPanel() override {
        With([](CDvrConnection& c) { c.OpenDomeMenuPanel(); });
    }
    void FocusPad() override {
        With([](CDvrConnection& c) { c.OpenPtzControl(); });
    }
    void ClosePresetPanel() override {
        With([](CDvrConnection& c) { c.ClosePtzPresetPanel(); });
    }
    void CloseDomeMenuPanel() override {
        With([](CDvrConnection& c) { c.CloseDomeMenuPanel(); });
    }
    void SetDomeMenuOpen(bool open) override { m_main.m_bPtzDomeMenuOpen = open; }
    bool DomeMenuOpen() const override { return m_main.m_bPtzDomeMenuOpen; }
    // A window that goes tells the connection it was made for, also one that is closing.
    void PadGone(const IPtzPad* pad) override {
        WithSame([&](CDvrConnection& c) { c.OnPtzPadClosed(pad); });
    }
    void PresetPanelGone(const IPtzPresetPanel* panel) override {
        WithSame([&](CDvrConnection& c) { c.OnPresetPanelClosed(panel); });
    }
    void DomeMenuPanelGone(const IDomeMenuPanel* panel) override {
        WithSame([&](CDvrConnection& c) { c.OnDomeMenuPanelClosed(panel); });
    }
    CRect VideoArea() const override {
        CRect rc(0, 0, 0, 0);
        if (CMultiScreenDlg* v = m_main.VideoWnd(); v && v->IsWindow()) v->GetWindowRect(&rc);
        return rc;
    }
    CRect PadRect() const override {
        CRect rc(0, 0, 0, 0);
        With([&](CDvrConnection& c) {
            CCsGuard g(c.m_csPtz);
            if (auto* pad = dynamic_cast<CPtzControlDlg*>(c.m_pPtzWnd); pad && pad->IsWindow())
                pad->GetWindowRect(&rc);
        });
        return rc;
    }

private:
    template <class F>
    void With(F f) const {
        m_main.WithSlotConnection(0, [&](CDvrConnection& c) {
            if (c.m_nConnGen == m_gen && c.m_bLoggedIn) f(c);
        });
    }
    // Also once logged out: the connection forgets the window that goes.
    template <class F>
    void WithSame(F f) const {
        m_main.WithSlotConnection(0, [&](CDvrConnection& c) {
            if (c.m_nConnGen == m_gen) f(c);
        });
    }
    CClientDlg& m_main;
    DWORD m_gen = 0;
};

}  // namespace

// ---- the device windows: PTZ only -----------------------------------------------------------------------

MainGeometry CClientDeviceWindows::GetMainGeometry() const {
    MainGeometry g;
    if (!m_main.IsWindow()) return g;
    CRect rc;
    m_main.GetWindowRect(&rc);
    g.width = rc.Width();
    g.height = rc.Height();
    m_main.GetClientRect(&rc);
    m_main.ClientToScreen(&rc);
    g.clientLeft = rc.left;
    g.clientTop = rc.top;
    g.clientRight = rc.right;
    g.clientBottom = rc.bottom;
    return g;
}

IPtzPad* CClientDeviceWindows::CreatePtzPad(int slot, SOCKET, const ScreenRect&) {
    if (slot != 0) return nullptr;
    auto* pad = new CPtzControlDlg(&m_main, std::make_shared<CClientPtzHost>(m_main), 0);
    pad->SetClientForm(m_main.ResLibrary(), m_main.Prefs().m_abOpacity[kOpacityBookmarkBar]);
    if (!pad->Create()) return nullptr;  // a window that failed has deleted itself
    pad->SelectMode(m_main.m_nPtzOpenMode);
    const MainGeometry g = GetMainGeometry();
    pad->MoveWindow(g.clientLeft + kClientPtzPadAt.x, g.clientTop + kClientPtzPadAt.y, kClientPtzPadWidth,
                    kClientPtzPadHeight);
    pad->ShowWindow(SW_SHOW);
    return pad;
}

IPtzPresetPanel* CClientDeviceWindows::CreatePresetPanel(int slot, SOCKET, int panelMode,
                                                         const ScreenRect& place) {
    if (slot != 0) return nullptr;
    auto* panel = new CPtzPresetDlg(&m_main, std::make_shared<CClientPtzHost>(m_main), 0, panelMode);
    panel->SetClientForm(m_main.ResLibrary(), m_main.Prefs().m_abOpacity[kOpacityBookmarkBar]);
    if (!panel->Create()) return nullptr;
    panel->MoveWindow(place.x, place.y, place.cx, place.cy);
    panel->ShowWindow(SW_SHOW);
    return panel;
}

IDomeMenuPanel* CClientDeviceWindows::CreateDomeMenuPanel(int slot, SOCKET, const ScreenRect& place) {
    if (slot != 0) return nullptr;
    auto* panel = new CDomeMenuDlg(&m_main, std::make_shared<CClientPtzHost>(m_main), 0);
    panel->SetClientForm(m_main.ResLibrary(), m_main.Prefs().m_abOpacity[kOpacityBookmarkBar]);
    if (!panel->Create()) return nullptr;
    panel->MoveWindow(place.x, place.y, place.cx, place.cy);
    panel->ShowWindow(SW_SHOW);
    return panel;
}

bool CClientDeviceWindows::PtzChannelVisible(int, int, int channel) const {
    const CMultiScreenDlg* v = m_main.VideoWnd();
    return v && v->IsChannelShown(channel);
}

void CClientDeviceWindows::SetTilePtzState(int, int, int channel, int state) {
    if (CMultiScreenDlg* v = m_main.VideoWnd()) v->SetTilePtzState(channel, state);
}

void CClientDeviceWindows::ShowRemoteSetupError() {
    m_main.ShowRemoteSetupError();
}

// ---- the window's side ----------------------------------------------------------------------------------

IPtzPad* CClientDlg::PtzPad() const {
    CDvrConnection* c = Session();
    if (!c) return nullptr;
    CCsGuard g(c->m_csPtz);
    return c->m_pPtzWnd;
}

void CClientDlg::PtzMode(int mode) {
    CDvrConnection* c = Session();
    if (!c) return;
    auto* pad = dynamic_cast<CPtzControlDlg*>(PtzPad());
    switch (PtzModeButtonOf(c->m_bLiveOn != 0, HasRight(kClientPtzRight), pad != nullptr,
                            pad ? pad->ZoomMode() : 0, mode)) {
        case PtzModeButtonAction::Refuse:
            c->ClosePtzWindow();
            NoAuthority();
            return;
        case PtzModeButtonAction::Open:
            // The pad opens in the button's mode, its direction keys enabled.
            m_nPtzOpenMode = mode;
            c->OpenPtzControl();
            if (IPtzPad* opened = PtzPad()) opened->EnableKeys(kPtzDirectionKeys, true);
            return;
        case PtzModeButtonAction::Switch:
            pad->SelectMode(mode);
            return;
        case PtzModeButtonAction::Close:
            // The pad and its panels.
            c->ClosePtzWindow();
            return;
        case PtzModeButtonAction::Nothing:
            return;
    }
}

void CClientDlg::OnPtzPadKey(int action, int key) {
    CDvrConnection* c = Session();
    if (!c || !c->m_bLiveOn || !PtzPad()) return;
    if (key > 3)
        c->OnPtzPresetButton(0, action, key);
    else
        c->SendPtzMove(0, action, key);
}

void CClientDlg::OnPtzPreset(int kind, int number) {
    if (CDvrConnection* c = Session(); c && c->m_bLoggedIn) c->SendPtzPreset(kind, number);
}
