// The main window's health check window: opened by the top bar's Health Check, its host reading the
// site table, the connections under their locks and event.log, and posting the rate and status
// requests to the main window.
#include <algorithm>
#include <cstring>

#include "app/CmsDlg.h"
#include "app/HealthCheckDlg.h"
#include "app/HealthCheckRequest.h"
#include "app/MainMessages.h"
#include "app/ZelkomApp.h"
#include "platform/base/DebugTrace.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Clock.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"

namespace {

// The same string is the key's path and the name of the value inside that key, so LastTime and
// SetLastTime must go on sharing it, or a stored time is no longer found.
constexpr const char kHealthLastTimeKey[] = "Software\\Pellorn\\DUR_OZU\\HealthCheck\\LastTime";

class CMainHealthHost final : public IHealthCheckHost {
public:
    explicit CMainHealthHost(CCmsDlg& main) : m_main(main) {}

    std::vector<HealthSite> Sites() const override {
        std::vector<HealthSite> out;
        const SiteTable* table = m_main.App().Sites().m_pSiteTable.get();
        // A missing table gives an empty list, not a failure.
        if (!table) return out;
        // Groups are flattened in table order, with the group's name repeated for each of its
        // sites. The texts are fixed arrays that may be full to the last byte without a
        // terminator, so strnlen bounds every read.
        for (const SiteGroupRecord& g : *table)
            for (const SiteRecord& s : g.sites)
                out.push_back(
                    {CString(std::string(g.groupName, strnlen(g.groupName, sizeof g.groupName)).c_str()),
                     CString(std::string(s.address, strnlen(s.address, sizeof s.address)).c_str()),
                     CString(std::string(s.name, strnlen(s.name, sizeof s.name)).c_str())});
        return out;
    }

    // Copies what the rows need while the slot lock is held. The caller gets values and no
    // connection pointers, so it can build its table after the lock is released; slot and gen let
    // it name the same connection later.
    std::vector<HealthConn> Connections() const override {
        std::vector<HealthConn> out;
        CConnectionTable& t = m_main.App().Connections();
        CCsGuard g(t.m_csSlots);
        for (int s = 0; s < kMaxConnections; ++s) {
            CDvrConnection* c = t.m_pConn[s];
            // A connection being closed or not yet logged in is left out, so its site is shown as
            // disconnected.
            if (!c || c->m_bCloseClaimed || !c->m_bLoggedIn) continue;
            HealthConn h;
            h.slot = s;
            h.gen = c->m_nConnGen;
            h.connected = true;
            h.siteKey = CString(c->m_site.host);
            h.live = c->m_bLiveOn.load() != 0;
            h.remotePlay = c->RemotePlayOn();
            h.family = c->m_nModelFamily;
            // The count is held to 0..16 before it bounds the loop below. With 4 channels and the
            // second camera missing, the mask becomes 0x2; channels from n up are not counted as
            // lost.
            const int n = std::clamp(c->m_nChannelNum.load(), 0, 16);
            // The state lock is taken inside the slot lock, in the same order as in ConnTexts.
            // Code that takes both the other way round could deadlock with these two.
            CCsGuard st(c->m_csState);
            for (int i = 0; i < n; ++i)
                if (!c->m_bCamConnected[i]) h.videoLossMask |= 1u << i;
            h.cameraText = c->m_strChannelState[0];
            h.recordText = c->m_strChannelRecord[0];
            std::copy(std::begin(c->m_FirmVer), std::end(c->m_FirmVer), h.firmVer);
            out.push_back(h);
        }
        return out;
    }

    void ReadConnectionEvents(std::vector<ConnEventRecord>& records) override {
        m_main.App().Logs().ReadConnectionEvents(records);
    }
    int DateFormat() const override { return m_main.App().Prefs().m_nDateFormat; }
    void StartRateThread(int slot) override {
        m_main.PostMessage(WM_START_RATE_THREAD, static_cast<WPARAM>(slot), 0);
    }
    // The generation travels with the slot because the message is handled later, when the slot may
    // already hold another connection.
    void RequestStatus(int slot, DWORD gen) override {
        m_main.PostMessage(WM_REQUEST_STATUS, static_cast<WPARAM>(slot), static_cast<LPARAM>(gen));
    }
    void StopRateThreads() override { m_main.PostMessage(WM_STOP_RATE_THREADS, 0, 0); }

    bool ConnTexts(int slot, DWORD gen, HealthConnTexts* out) const override {
        if (slot < 0 || slot >= kMaxConnections) return false;
        CConnectionTable& t = m_main.App().Connections();
        CCsGuard g(t.m_csSlots);
        CDvrConnection* c = t.m_pConn[slot];
        // The slot alone is not enough: a reconnect may have put a new connection there, and its
        // texts must not appear under the old row. On false, out is left as it was.
        if (!c || c->m_nConnGen != gen) return false;
        out->channels = std::clamp(c->m_nChannelNum.load(), 0, 16);
        out->family = c->m_nModelFamily;
        CCsGuard st(c->m_csState);
        std::copy(std::begin(c->m_strChannelState), std::end(c->m_strChannelState), out->cameras);
        std::copy(std::begin(c->m_FirmVer), std::end(c->m_FirmVer), out->firmVer);
        out->rate = c->m_strRate;
        std::copy(std::begin(c->m_strDiskText), std::end(c->m_strDiskText), out->disks);
        std::copy(std::begin(c->m_strChannelRecord), std::end(c->m_strChannelRecord), out->records);
        return true;
    }

    // Every failure reads as 0, which HealthLastRunText shows as never run. The key is opened with
    // a create call, so even a first read leaves an empty key behind.
    DWORD LastTime() const override {
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, kHealthLastTimeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr) != ERROR_SUCCESS)
            return 0;
        DWORD v = 0, type = 0, size = sizeof v;
        const bool ok = RegQueryValueEx(key, kHealthLastTimeKey, nullptr, &type, reinterpret_cast<BYTE*>(&v),
                                        &size) == ERROR_SUCCESS;
        RegCloseKey(key);
        // A value of another type or size reads as never.
        return ok && type == REG_DWORD && size == sizeof v ? v : 0;
    }
    void SetLastTime(DWORD t) override {
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, kHealthLastTimeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueEx(key, kHealthLastTimeKey, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&t), sizeof t);
        RegCloseKey(key);
    }
    // The route is set before the open flag goes up, and Unregister lowers the flag before it
    // removes the route, so between these two the flag does not stand without a route.
    void Register(HWND hWnd) override {
        m_main.App().Routes().Register(PostTarget::HealthCheck, 0, hWnd);
        m_main.App().SetHealthCheckOpen(true);
    }
    void Unregister(HWND hWnd) override {
        m_main.App().SetHealthCheckOpen(false);
        m_main.App().Routes().UnregisterWindow(hWnd);
    }
    RECT MonitorRect() const override {
        const std::vector<MONITORINFO> mons = m_main.Monitors();
        const int p = m_main.PrimaryMonitor();
        if (p >= 0 && p < static_cast<int>(mons.size())) return mons[static_cast<std::size_t>(p)].rcMonitor;
        // With no valid monitor index the smallest window size at the origin stands in, so callers
        // still get a rectangle that is not empty.
        return RECT{0, 0, kHealthMinWidth, kHealthMinHeight};
    }
    std::vector<RECT> WorkAreas() const override {
        std::vector<RECT> out;
        for (const MONITORINFO& m : m_main.Monitors()) out.push_back(m.rcWork);
        return out;
    }
    DWORD Now() const override { return static_cast<DWORD>(std::time(nullptr)); }
    // The tick count wraps after about 49.7 days. Ages must be taken as an unsigned difference,
    // now minus then, which stays right across the wrap.
    DWORD TickMs() const override { return GetTickCount(); }

private:
    CCmsDlg& m_main;
};

}  // namespace

HealthRequestResult SendHealthStatusRequest(CConnectionTable& table, int slot, DWORD gen) {
    if (slot < 0 || slot >= kMaxConnections) return HealthRequestResult::Gone;
    CDvrConnection* c = nullptr;
    {
        // The lock covers the lookup and the checks, and is released before the socket is touched,
        // so a slow recorder cannot hold up other threads that need the slots.
        CCsGuard g(table.m_csSlots);
        c = table.m_pConn[slot];
        if (!c || c->m_bCloseClaimed || !c->m_bLoggedIn || (gen != 0 && c->m_nConnGen != gen) ||
            c->m_hSocket.load() == INVALID_SOCKET)
            return HealthRequestResult::Gone;
    }
    // A logged-in connection is deleted on this thread only, so it stays while it sends.
    if (SendWouldWait(c->m_hSocket.load())) {
        DebugTrace("Health check: status request to slot %d dropped, its socket is busy\n", slot);
        return HealthRequestResult::WouldWait;
    }
    // Sent means that the socket looked ready and the request was handed over; the recorder's
    // answer arrives separately.
    c->SendStatusRequest();
    return HealthRequestResult::Sent;
}

void CCmsDlg::OpenHealthCheck() {
    if (m_pHealthCheck) {
        m_pHealthCheck->SetFocus();
        m_pHealthCheck->BringWindowToTop();
        return;
    }
    // The host is made on first use and kept for later openings. The dialog holds a reference to
    // it, so it has to outlive the window.
    if (!m_pHealthHost) m_pHealthHost = std::make_unique<CMainHealthHost>(*this);
    auto* dlg = new CHealthCheckDlg(this, *m_pHealthHost, [this] { m_pHealthCheck = nullptr; });
    m_pHealthCheck = dlg;
    if (!dlg->Create()) {
        // A failed Create may already have destroyed the window, in which case the dialog has run
        // its callback and deleted itself. The callback clears m_pHealthCheck, so the object is
        // deleted here only while the pointer still names it; otherwise it would be freed twice.
        if (m_pHealthCheck == dlg) {
            m_pHealthCheck = nullptr;
            delete dlg;
        }
        return;
    }
    // The window can also be gone after a successful Create, and then the callback has cleared the
    // pointer. From here on the member is used, not dlg, which may dangle.
    if (!m_pHealthCheck) return;
    CRect main;
    GetWindowRect(&main);
    std::vector<HealthMonitor> monitors;
    for (const MONITORINFO& m : Monitors()) monitors.push_back({m.rcMonitor, m.rcWork});
    RECT area;
    // Otherwise it stays centred at its starting size, in front: a window opened behind the others
    // would look to the user as if the button had done nothing.
    if (ComputeHealthPlacement(main, monitors, &area)) {
        m_pHealthCheck->MoveWindow(&area);
        m_pHealthCheck->Layout();
    }
    m_pHealthCheck->ShowWindow(SW_SHOW);
}

void CCmsDlg::CloseHealthCheck() {
    // The pointer is not cleared here: the callback given to the dialog does that once the window
    // is destroyed.
    if (m_pHealthCheck) m_pHealthCheck->CloseWindow();
}
