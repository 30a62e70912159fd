// Remote search and remote setup from the client's main window: the shared remote panel and setup window
// run over the one connection through small hosts that read and ask that connection by its generation,
// so a connection that has gone, or a later one, is asked nothing.
#include <algorithm>
#include <vector>

#include "app/DeviceWindows.h"
#include "app/HostReads.h"
#include "app/MainLogPages.h"
#include "app/MainSkin.h"
#include "client/ClientDlg.h"
#include "playback/RemotePanelDlg.h"
#include "playback/SearchPages.h"
#include "protocol/DvrConnection.h"
#include "records/Hello.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "ui/PictureHolder.h"

namespace {

// Runs f on the window's connection while the slot lock holds it, when it is still of generation gen.
template <class F>
bool ClientWithConnection(CClientDlg& main, DWORD gen, F f) {
    bool ran = false;
    main.WithSlotConnection(0, [&](CDvrConnection& c) {
        if (c.m_nConnGen != gen) return;
        f(c);
        ran = true;
    });
    return ran;
}

DWORD ClientConnectionGen(const CClientDlg& main) {
    const CDvrConnection* c = main.Session();
    return c ? c->m_nConnGen : 0;
}

class CClientPanelHost final : public IRemotePanelHost {
public:
    explicit CClientPanelHost(CClientDlg& main) : m_main(main), m_gen(ClientConnectionGen(main)) {}
    PanelConnInfo ConnInfo() const override {
        PanelConnInfo i;
        With([&](CDvrConnection& c) { i = ReadPanelConnInfo(c); });
        return i;
    }
    PanelSystemInfo SystemInfo() const override {
        PanelSystemInfo i;
        With([&](CDvrConnection& c) { i = ReadPanelSystemInfo(c); });
        return i;
    }
    PlayOrigin GetPlayOrigin() const override {
        PlayOrigin o;
        With([&](CDvrConnection& c) { o = c.GetPlayOrigin(); });
        return o;
    }
    void ClearPlayOrigin() override {
        With([](CDvrConnection& c) { c.ClearPlayOrigin(); });
    }
    ConnSearchState::OriginAnswers OriginAnswers() const override {
        ConnSearchState::OriginAnswers a;
        With([&](CDvrConnection& c) { a = c.GetOriginAnswers(); });
        return a;
    }
    bool SendRequest(const IRemotePanel* panel, const PanelRequest& r, unsigned flags) override {
        bool sent = false;
        With([&](CDvrConnection& c) {
            sent = c.SendPanelRequest(panel, r.code, r.payload.data(), static_cast<int>(r.payload.size()),
                                      flags);
        });
        return sent;
    }
    // The client's one screen: the origin of a search stays only while that screen plays it.
    bool OriginStaysOnClose() const override {
        const CMultiScreenDlg* v = m_main.VideoWnd();
        return v && v->IsWindow() && v->Source() == 2;
    }
    void SetRemotePlayMask(DWORD mask) override {
        With([&](CDvrConnection& c) { c.m_dwPlayChannelMask = mask; });
    }
    void RegisterWindow(PostTarget target, HWND hWnd) override { m_main.Routes().Register(target, 0, hWnd); }
    void UnregisterWindow(HWND hWnd) override { m_main.Routes().UnregisterWindow(hWnd); }
    void ShowMessage(CWnd*, const CString& text) override { m_main.ShowTextBox(text); }
    PanelScreens PlayScreens() const override {
        // Plays from the pages only while no downloaded recording plays: there is no screen to choose.
        PanelScreens r;
        const bool localPlay = m_main.LocalPlayer() != nullptr;
        With(
            [&](CDvrConnection& c) { r.connPlaying = !localPlay && (c.m_bLiveOn != 0 || c.RemotePlayOn()); });
        r.anyIdle = !localPlay;
        return r;
    }
    void SetPlayOrigin(const PlayOrigin& origin, int eventPage, int eventLastPage) override {
        With([&](CDvrConnection& c) { c.SetPlayOrigin(origin, eventPage, eventLastPage); });
    }
    void SetEventWords(DWORD w0, DWORD w1) override {
        With([&](CDvrConnection& c) {
            c.m_EventWords[0] = w0;
            c.m_EventWords[1] = w1;
        });
    }
    void SetPlayEventIndex(int kind, int row) override {
        With([&](CDvrConnection& c) {
            c.m_nPendingEventRow = row;
            c.m_nPendingEventKind = kind;
        });
    }
    // The connection's error kinds are the client's notice events.
    void PostErrorNotice(int kind) override {
        if (m_main.IsWindow()) m_main.PostMessage(WM_CLIENT_NOTICE, 0, ClientNoticeParam(kind & 0xFF, 0));
    }
    int DateFormat() const override { return m_main.Prefs().m_nDateFormat; }
    bool ArchivePasswordMatches(const char* typed) const override {
        bool same = false;
        With([&](CDvrConnection& c) { same = ArchivePasswordMatchesOf(c, typed); });
        return same;
    }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>& records) override {
        With([&](CDvrConnection& c) { c.SaveExtendedLogRecords(records); });
    }
    void SaveLogCache(int size, const std::vector<std::vector<BYTE>>& blocks) override {
        With([&](CDvrConnection& c) { c.SaveLogRecords(size, blocks); });
    }
    std::vector<std::vector<BYTE>> LogCache(int size) const override {
        std::vector<std::vector<BYTE>> b;
        With([&](CDvrConnection& c) { b = c.SavedLogRecords(size); });
        return b;
    }
    CString LogFolder() const override {
        const std::filesystem::path root(static_cast<const char*>(m_main.Prefs().m_strSaveRoot));
        return CString((root / "Log").string().c_str());
    }
    void GrabChannelPicture(IPictureHolder& holder, int channel) override {
        // Only the panel's own connection: a later one is another recorder.
        if (With([](CDvrConnection&) {})) m_main.GrabChannelPicture(holder, channel, false);
    }
    bool AnyTransferRunning() const override {
        bool on = false;
        With([&](CDvrConnection& c) { on = c.m_bTransferOn != 0; });
        return on;
    }
    void SetCapacityFigures(int requiredMB, int limitedMB, int marginMB) override {
        With([&](CDvrConnection& c) { SetCapacityFiguresOf(c, requiredMB, limitedMB, marginMB); });
    }
    BYTE WindowAlpha() const override { return m_main.Prefs().m_abOpacity[kOpacityRemoteSearch]; }

private:
    template <class F>
    bool With(F f) const {
        return ClientWithConnection(m_main, m_gen, f);
    }
    CClientDlg& m_main;
    DWORD m_gen;
};

// The host first, so that the panel's constructor can read it.
struct ClientPanelHostHolder {
    explicit ClientPanelHostHolder(CClientDlg& main) : m_panelHost(main) {}
    CClientPanelHost m_panelHost;
};
class CClientRemotePanel final : private ClientPanelHostHolder, public CRemotePanelDlg {
public:
    explicit CClientRemotePanel(CClientDlg& main)
        : ClientPanelHostHolder(main), CRemotePanelDlg(0, &m_panelHost, &main) {}
};

class CClientSetupHost final : public ISetupHost {
public:
    CClientSetupHost(CClientDlg& main, DWORD gen) : m_main(main), m_gen(gen) {}
    SetupFacts Facts() const override {
        SetupFacts f;
        With([&](CDvrConnection& c) { f = ReadSetupFacts(c); });
        return f;
    }
    bool RequestDvrTime() override {
        return With([](CDvrConnection& c) { c.RequestDvrTime(); });
    }
    // The factory-default question stands over the setup window.
    void PostInitializeNotice(HWND hSetup) override {
        m_main.PostMessage(WM_CLIENT_NOTICE, reinterpret_cast<WPARAM>(hSetup),
                           ClientNoticeParam(kNoticeFactoryDefault, 0));
    }
    void RegisterWindow(HWND hWnd) override { m_main.Routes().Register(PostTarget::RemoteSetup, 0, hWnd); }
    void UnregisterWindow(HWND hWnd) override { m_main.Routes().UnregisterWindow(hWnd); }
    void GrabChannelPicture(IPictureHolder& holder, int channel, bool forArea) override {
        if (With([](CDvrConnection&) {})) m_main.GrabChannelPicture(holder, channel, forArea);
    }
    bool SendTestMail(const BYTE* block, int length) override {
        bool sent = false;
        With([&](CDvrConnection& c) { sent = c.SendTestMail(block, length); });
        return sent;
    }

private:
    // The window edits a logged-in recorder's record: a connection that is not logged in is none.
    template <class F>
    bool With(F f) const {
        bool ran = false;
        ClientWithConnection(m_main, m_gen, [&](CDvrConnection& c) {
            if (!c.m_bLoggedIn) return;
            f(c);
            ran = true;
        });
        return ran;
    }
    CClientDlg& m_main;
    DWORD m_gen;
};

}  // namespace

IRemotePanel* CClientDlg::CreateRemotePanel(int slot) {
    if (slot != 0 || !IsWindow()) return nullptr;
    RegisterSearchPages();
    RegisterLogPages();
    return new CClientRemotePanel(*this);
}

bool CClientDlg::IsRemoteSetupActive() const {
    CCsGuard g(m_csSlot);
    return m_pSession && m_pSession->m_bLoggedIn && m_pSession->m_bRemoteSetupOpen;
}

void CClientDlg::OnRemoteSearch() {
    CDvrConnection* c = Session();
    if (!c || !c->m_bLoggedIn) return;
    if (!HasRight(kClientSearchRight) && !HasRight(kClientBackupRight)) return NoAuthority();
    // The connection decides the rest (the backup right alone while a transfer runs, a panel already
    // open, a remote setup in progress) and runs the panel modally. A close while it ran left the
    // object to this call.
    if (c->OpenRemotePanel(0, FALSE, 0, 0)) delete c;
}

void CClientDlg::OnRemoteSetup() {
    CDvrConnection* c = Session();
    if (!c || !c->m_bLoggedIn) return;
    if (!HasRight(kClientSetupRight)) return NoAuthority();
    BYTE subMajor = 0;
    {
        CCsGuard g(c->m_csState);
        subMajor = c->m_hello_480[Hello48AckRecord::sub_product_num_major.f.base];
    }
    // These recorders' setups ask for the login password again; a wrong one ends the command silently.
    if ((subMajor == 5 || subMajor == 6) && !AskLoginPassword()) return;
    c = Session();
    if (c && c->m_bLoggedIn) c->RequestDbInfo();
}

void CClientDlg::OnOpenRemoteSetup() {
    CDvrConnection* c = Session();
    if (!c || !c->m_bLoggedIn || m_pSetupDlg) return;
    const DWORD gen = c->m_nConnGen;
    CClientSetupHost host(*this, gen);
    CRemoteSetupDlg dlg(this, &host, m_DvrDB, 0, m_prefs.m_abOpacity[kOpacityRemoteSetup]);
    InstallRemoteSetupPages(dlg);
    m_pSetupDlg = &dlg;
    if (m_onRemoteSetup) m_onRemoteSetup(dlg);
    const INT_PTR r = dlg.DoModal();
    m_pSetupDlg = nullptr;
    // Modal: the connection may have gone meanwhile; a later one is another recorder.
    c = Session();
    if (!c || c->m_nConnGen != gen || !c->m_bLoggedIn) return;
    if (r == IDOK)
        c->SendDbUpdate();
    else
        c->EndRemoteSetup();
}

void CClientDlg::GrabChannelPicture(IPictureHolder& holder, int channel, bool forArea) {
    if (channel < 0 || channel >= kClientChannels || !m_pVideoWnd || !m_pVideoWnd->IsChannelShown(channel))
        return;
    BYTE yuv = 0;
    m_pVideoWnd->GetDrawMode(&yuv);
    const int width = m_pVideoWnd->m_nChannelWidth[channel], height = m_pVideoWnd->m_nChannelHeight[channel];
    if (width <= 0 || height <= 0) return;
    // Copied under the decode object's lock, then converted from the copy.
    std::vector<BYTE> picture;
    const std::size_t want =
        std::min<std::size_t>(kClientTileBufferSize, std::size_t(width) * std::size_t(height) * 3);
    if (!CopyLivePicture(0, channel, want, &picture)) return;
    HandOverPicture(holder, forArea ? nullptr : this, MF_P6000, yuv != 0, picture.data(), picture.size(),
                    width, height);
}
