// Firmware upgrade from the client's main window: the shared newer dialog in the client's form over the
// one connection, made and scanned by the Firmware button and run or dropped by the notice that follows.
#include <memory>

#include "app/Helpers.h"
#include "app/HostReads.h"
#include "client/ClientDlg.h"
#include "devices/firmware/FwUpgradeExDlg.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "records/Hello.h"

namespace {

// The dialog's host: the connection of the generation it was made for, while it is logged in, so a
// connection that has gone, or a later one to another recorder, is sent nothing.
class CClientFwHost final : public IFwUpgradeHost {
public:
    explicit CClientFwHost(CClientDlg& main) : m_main(main) {
        if (const CDvrConnection* c = main.Session()) m_gen = c->m_nConnGen;
        m_clock.InitUtcOffset();
    }
    int Slot() const override { return 0; }
    bool SendPacket(ProtocolHeader& h, const void* payload, int length) override {
        bool sent = false;
        With([&](CDvrConnection& c) { sent = c.SendToRecorder(h, payload, length); });
        return sent;
    }
    bool Connected() const override {
        return With([](CDvrConnection&) {});
    }
    // Asked before each packet, so that the worker waits for a slow recorder outside the slot lock.
    bool SendWouldWait() const override {
        bool wait = false;
        With([&](CDvrConnection& c) { wait = ::SendWouldWait(c.m_hSocket.load()); });
        return wait;
    }
    bool ReadNewRecorder(NewFwRecorder* out) const override {
        return With([&](CDvrConnection& c) {
            ReadNewFwRecorder(c, out);
            out->utcOffsetSec =
                m_clock.m_nUtcOffsetSec + 60LL * m_clock.m_nUtcOffsetMin + 3600LL * m_clock.m_nUtcOffsetHour;
        });
    }
    std::vector<std::string> OldExpectedNames() const override { return {}; }
    std::filesystem::path SaveRoot() const override {
        return std::filesystem::path(static_cast<const char*>(m_main.Prefs().m_strSaveRoot));
    }
    void RegisterWindow(HWND hWnd) override { m_main.Routes().Register(PostTarget::FwUpgrade, 0, hWnd); }
    void UnregisterWindow(HWND hWnd) override { m_main.Routes().UnregisterWindow(hWnd); }
    void PostMain(UINT msg, WPARAM w, LPARAM l) override {
        if (m_main.IsWindow()) m_main.PostMessage(msg, w, l);
    }

private:
    template <class F>
    bool With(F f) const {
        bool ran = false;
        m_main.WithSlotConnection(0, [&](CDvrConnection& c) {
            if (c.m_nConnGen != m_gen || !c.m_bLoggedIn) return;
            f(c);
            ran = true;
        });
        return ran;
    }

    CClientDlg& m_main;
    DWORD m_gen = 0;
    CLocalClock m_clock;
};

}  // namespace

bool CClientDlg::LoginIsAdministrator() const {
    CDvrConnection* c = Session();
    if (!c || !c->m_bLoggedIn) return false;
    CCsGuard g(c->m_csState);
    return c->m_hello_480[Hello48AckRecord::account.f.base] == 0;
}

void CClientDlg::OnFirmwareUpgrade() {
    CDvrConnection* c = Session();
    if (!c || !c->m_bLoggedIn) return;
    if (!LoginIsAdministrator()) return NoAuthority();
    if (m_pFirmwareDlg || IsRemoteSetupActive()) return;
    auto dlg =
        std::make_unique<CFwUpgradeExDlg>(this, FwHostFactory{}, m_prefs.m_abOpacity[kOpacityFirmware]);
    dlg->SetClientForm(std::make_shared<CClientFwHost>(*this), m_hResLib);
    const int found = dlg->ScanUpgradeFolder();
    m_pFirmwareDlg = std::move(dlg);
    m_nFirmwareGen = c->m_nConnGen;
    // The notice box asks the user, then runs or drops the window kept here meanwhile.
    PostMessage(WM_CLIENT_NOTICE, reinterpret_cast<WPARAM>(m_pFirmwareDlg.get()),
                ClientNoticeParam(kNoticeFirmwareScan, found > 0 ? 0 : 1));
}

void CClientDlg::EndFirmwareWindow(bool run) {
    if (!m_pFirmwareDlg || m_bFirmwareRunning) return;
    CDvrConnection* c = Session();
    // Only on the recorder it was scanned for, and not while an exchange of its record is pending.
    if (run && c && c->m_bLoggedIn && c->m_nConnGen == m_nFirmwareGen && !IsRemoteSetupActive()) {
        m_bFirmwareRunning = true;
        if (m_onFirmware) m_onFirmware(*m_pFirmwareDlg);
        m_pFirmwareDlg->DoModal();
        m_bFirmwareRunning = false;
    }
    m_pFirmwareDlg.reset();
}
