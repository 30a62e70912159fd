// The firmware dialogs behind the main window: the host that reaches a slot's connection by slot and
// generation, the older check the log list starts, and the newer dialog the notice box runs.
#include <cstring>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/HostReads.h"
#include "app/MainMessages.h"
#include "app/ZelkomApp.h"
#include "devices/firmware/FwUpgradeDlg.h"
#include "devices/firmware/FwUpgradeExDlg.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "protocol/ConnMessages.h"
#include "protocol/Transport.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "resources/ResourceIds.h"

static_assert(kFwSuccessMessage == WM_FW_SUCCESS && kFwFailureMessage == WM_FW_FAILURE);

namespace {

DWORD FwSlotGeneration(const CCmsDlg& main, int slot) {
    CCsGuard g(main.App().Connections().m_csSlots);
    if (slot >= 0 && slot < kMaxConnections)
        if (const CDvrConnection* c = main.App().Connections().m_pConn[slot]) return c->m_nConnGen;
    return 0;
}

class CMainFwHost final : public IFwUpgradeHost {
public:
    CMainFwHost(CCmsDlg& main, int slot, DWORD gen) : m_main(main), m_nSlot(slot), m_nGen(gen) {}

    int Slot() const override { return m_nSlot; }
    // Under the slot lock, so the connection (and its socket) is the one the dialog was made for.
    bool SendPacket(ProtocolHeader& h, const void* payload, int length) override {
        bool sent = false;
        With([&](CDvrConnection& c) { sent = c.SendToRecorder(h, payload, length); });
        return sent;
    }
    bool Connected() const override {
        return With([](CDvrConnection&) {});
    }
    // The worker asks before each packet and waits outside the slot lock: a send made under it while
    // the recorder reads nothing would hold every other user of the slots for as long.
    bool SendWouldWait() const override {
        bool wait = false;
        With([&](CDvrConnection& c) { wait = ::SendWouldWait(c.m_hSocket.load()); });
        return wait;
    }
    bool ReadNewRecorder(NewFwRecorder* out) const override {
        return With([&](CDvrConnection& c) {
            ReadNewFwRecorder(c, out);
            const CLocalClock& clock = m_main.App().Clock();
            out->utcOffsetSec =
                clock.m_nUtcOffsetSec + 60LL * clock.m_nUtcOffsetMin + 3600LL * clock.m_nUtcOffsetHour;
        });
    }
    std::vector<std::string> OldExpectedNames() const override {
        std::vector<std::string> names;
        With([&](CDvrConnection& c) {
            CCsGuard g(c.m_csState);
            for (const auto& n : c.m_szOldNames) names.emplace_back(n, strnlen(n, sizeof n));
        });
        return names;
    }
    std::filesystem::path SaveRoot() const override {
        // The connections' log writers read the save root under the program log's lock.
        CCsGuard g(m_main.App().Logs().m_csProgramLog);
        return std::filesystem::path(m_main.App().Prefs().m_strSaveRoot.c_str());
    }
    void RegisterWindow(HWND hWnd) override {
        m_main.App().Routes().Register(PostTarget::FwUpgrade, m_nSlot, hWnd);
    }
    void UnregisterWindow(HWND hWnd) override { m_main.App().Routes().UnregisterWindow(hWnd); }
    void PostMain(UINT msg, WPARAM w, LPARAM l) override {
        IWindowPoster& poster = m_main.App();
        poster.Post(PostTarget::Main, msg, w, l);
    }

private:
    template <class F>
    bool With(F f) const {
        if (m_nSlot < 0 || m_nSlot >= kMaxConnections) return false;
        CCsGuard g(m_main.App().Connections().m_csSlots);
        CDvrConnection* c = m_main.App().Connections().m_pConn[m_nSlot];
        if (!c || c->m_nConnGen != m_nGen || c->m_bCloseClaimed || !c->m_bLoggedIn) return false;
        f(*c);
        return true;
    }

    CCmsDlg& m_main;
    int m_nSlot;
    DWORD m_nGen;
};

}  // namespace

void ReadNewFwRecorder(CDvrConnection& c, NewFwRecorder* out) {
    out->family = c.m_nModelFamily;
    CCsGuard g(c.m_csState);
    const BYTE* h = c.m_hello_480;
    out->productMajor = h[3];
    out->productMinor = h[4];
    for (int i = 0; i < kFwSlots; ++i) {
        const char* n = reinterpret_cast<const char*>(h + 48 + 32 * i);
        out->names[i].assign(n, strnlen(n, 32));
        out->times[i] = c.m_FirmVer[i];
    }
}

std::shared_ptr<IFwUpgradeHost> MakeMainFwHost(CCmsDlg& main, int slot) {
    return std::make_shared<CMainFwHost>(main, slot, FwSlotGeneration(main, slot));
}

std::unique_ptr<IOldFwUpgradeDlg> CMainDeviceWindows::CreateOldFwUpgradeDlg(int) {
    return std::make_unique<CFwOldCheck>();
}

std::unique_ptr<INewFwUpgradeDlg> CMainDeviceWindows::CreateNewFwUpgradeDlg(SOCKET, int alpha) {
    CCmsDlg* main = &m_main;
    return std::make_unique<CFwUpgradeExDlg>(
        main, [main](int slot) { return MakeMainFwHost(*main, slot); }, alpha);
}

// WM_FW_CHECK: the older recorder's log list has come; its images against the Upgrade folder.
void CMainDeviceWindows::RunOldFirmwareCheck(int slot) {
    std::unique_ptr<IOldFwUpgradeDlg> made;
    m_main.App().WithSlotConnection(slot, [&](CDvrConnection& c) { made = c.TakeFwUpgradeDlg(); });
    const auto* check = dynamic_cast<const CFwOldCheck*>(made.get());
    if (!check || m_bFirmwareRunning) return;
    CFwUpgradeDlg dlg(&m_main, MakeMainFwHost(m_main, slot), check->Recorder());
    const int first = dlg.ScanUpgradeFolder();
    // A folder that cannot be listed holds nothing to offer either.
    const bool found = first >= 0 && first < kFwKinds;
    const CString line = LoadResString(found ? IDS_NEW_PROGRAM_FOUND : IDS_NEW_PROGRAM_NOT_FOUND);
    m_bFirmwareRunning = true;
    const int answer = m_main.RunMainBox(1, &line, found ? 0 : kMainBoxOkOnly);
    if (found && answer == IDOK && !m_main.App().Connections().IsRemoteSetupActive() &&
        MakeMainFwHost(m_main, slot)->Connected()) {
        m_pRunningFw = &dlg;
        if (m_onFwUpgrade) m_onFwUpgrade(dlg);
        dlg.DoModal();
        m_pRunningFw = nullptr;
    }
    m_bFirmwareRunning = false;
}

// OK of "New program found!": the newer dialog the connection made and scanned.
void CMainDeviceWindows::RunNewFirmwareDialog(int slot, DWORD gen) {
    std::unique_ptr<INewFwUpgradeDlg> made;
    m_main.App().WithSlotConnection(slot, [&](CDvrConnection& c) {
        if (c.m_nConnGen == gen) made = c.TakeFwUpgradeExDlg();
    });
    auto* dlg = dynamic_cast<CFwUpgradeExDlg*>(made.get());
    if (!dlg || m_bFirmwareRunning || m_main.App().Connections().IsRemoteSetupActive()) return;
    m_bFirmwareRunning = true;
    m_pRunningFwEx = dlg;
    if (m_onFwUpgradeEx) m_onFwUpgradeEx(*dlg);
    dlg->DoModal();
    m_pRunningFwEx = nullptr;
    m_bFirmwareRunning = false;
}
