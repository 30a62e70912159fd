#include "app/ConnectionTable.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>

#include "app/SiteRegistry.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Thread.h"
#include "protocol/AutoConnect.h"
#include "protocol/DvrConnection.h"

namespace {

int PortFromText(const CString& text) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || v <= 0 || v > 65535) return 0;
    return static_cast<int>(v);
}

}  // namespace

CConnectionTable::CConnectionTable(IConnectionHost& host, const CSiteRegistry& sites)
    : m_host(host), m_sites(sites) {}

ConnectResult CConnectionTable::ConnectSite(const SiteLogin& login, HTREEITEM item, int* slotOut) {
    if (!login.host[0] || login.port <= 0 || login.port > 65535) return ConnectResult::BadSite;
    // The login fields are 16 bytes on the wire; a longer text would be cut and fail in a way the
    // user cannot see, so it is refused here.
    if (login.fit == LoginFit::UserTooLong) return ConnectResult::UserTooLong;
    if (login.fit == LoginFit::PasswordTooLong) return ConnectResult::PasswordTooLong;
    CDvrConnection* c = nullptr;
    int slot = -1;
    {
        CCsGuard g(m_csSlots);
        if (m_bShuttingDown) return ConnectResult::NoFreeSlot;
        for (int i = 0; i < kMaxConnections; ++i)
            if (m_pConn[i] &&
                strcasecmp(m_pConn[i]->m_site.host, login.host) == 0)  // site keys differ in case only
                return ConnectResult::AlreadyConnected;
        for (int i = 0; i < kMaxConnections && slot < 0; ++i) {
            if (m_pConn[i]) continue;
            // A slot that a reconnect object still owns stays its own.
            if (HasAutoConnect(i) || GetSlotRecord(i).state == 2) continue;
            slot = i;
        }
        if (slot < 0) {
            DebugTrace("Excess socket max count!\n");
            return ConnectResult::NoFreeSlot;
        }
        c = new CDvrConnection(m_host, login, slot, item);
        m_pConn[slot] = c;
        m_slotGen[slot] = std::uint64_t{1} << 32 | c->m_nConnGen;
        m_bStarting[slot] = true;
    }
    StartPlaced(slot, c);
    if (slotOut) *slotOut = slot;
    return ConnectResult::Started;
}

void CConnectionTable::DisconnectSlot(int slot, HTREEITEM /*item*/, DWORD connGen) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CDvrConnection* c = nullptr;
    for (;;) {
        {
            CCsGuard g(m_csSlots);
            c = m_pConn[slot];
            if (!c) return;
            if (connGen != 0 && c->m_nConnGen != connGen) {
                DebugTrace("DisconnectSlot...%d stale generation %u\n", slot, connGen);
                return;
            }
            // A connection whose connect thread is being made is claimed once that thread exists, so
            // that the close waits for it instead of freeing the object under its start.
            if (!m_bStarting[slot]) {
                if (c->m_bCloseClaimed.exchange(true)) return;  // another thread is closing it
                ++m_nClosing;
                break;
            }
        }
        std::this_thread::yield();
    }
    if (m_onClosing) m_onClosing(slot);
    c->DestroyWindow();
    c->PostNcDestroy();
    {
        CCsGuard g(m_csSlots);
        m_nChannelItems[slot] = 0;
    }
    // A panel of this connection still runs further down this thread's stack: its run deletes it.
    if (!c->KeepForPanelRun()) delete c;
    --m_nClosing;
}

void CConnectionTable::RunRemotePanel(int slot, DWORD gen, BOOL bWithTime, DWORD start, DWORD end) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CDvrConnection* c = nullptr;
    {
        CCsGuard g(m_csSlots);
        c = m_pConn[slot];
        if (!c || c->m_nConnGen != gen || c->m_bCloseClaimed || !c->m_bLoggedIn) return;
    }
    // A logged-in connection is deleted on this thread only, so it stays while the panel runs.
    if (c->OpenRemotePanel(slot, bWithTime, start, end)) delete c;
}

void CConnectionTable::StartAutoConnect(int slot) {
    if (slot < 0 || slot >= kMaxConnections || m_bShuttingDown) return;
    const ConnSlotRecord r = GetSlotRecord(slot);
    // The previous object is stopped outside the lock: its thread may be the one that asks.
    StopAutoConnect(slot);
    auto* fresh = new CAutoConnectThread(m_host, &r);
    CAutoConnectThread* extra = nullptr;
    {
        CCsGuard g(m_csAutoConnect);
        if (m_bShuttingDown) {
            extra = fresh;
        } else {
            extra = m_pAutoConnect[slot];
            m_pAutoConnect[slot] = fresh;
        }
    }
    if (extra) {
        extra->DestroyWindow();
        delete extra;
    }
}

void CConnectionTable::StopAutoConnect(int slot) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CAutoConnectThread* old = nullptr;
    {
        CCsGuard g(m_csAutoConnect);
        old = m_pAutoConnect[slot];
        m_pAutoConnect[slot] = nullptr;
    }
    if (old) {
        old->DestroyWindow();
        delete old;
    }
}

void CConnectionTable::DisconnectAll() {
    m_bShuttingDown = true;
    for (int i = 0; i < kMaxConnections; ++i) StopAutoConnect(i);
    for (int i = 0; i < kMaxConnections; ++i) {
        ClearSlotRecord(i);
        DisconnectSlot(i, nullptr, 0);
    }
    // A reconnect object that was starting a connection while the loop above ran.
    for (int i = 0; i < kMaxConnections; ++i) {
        StopAutoConnect(i);
        DisconnectSlot(i, nullptr, 0);
    }
    // A close claimed by another thread (a connect failure, the watchdog, the window's WM_CONN_CLOSED)
    // may still be running, and a thread that closed its own connection may not have returned yet:
    // nothing of theirs may touch this window or its poster once this returns.
    while (m_nWorkers.load() != 0 || m_nClosing.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool CConnectionTable::StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut) {
    ++m_nWorkers;
    const bool started = BeginThread(
        [this, body = std::move(body)] {
            body();
            --m_nWorkers;  // last: the window may go as soon as the count is 0
        },
        idOut);
    if (!started) --m_nWorkers;
    return started;
}

void CConnectionTable::FillSiteChannels(int slot, int channels, HTREEITEM /*item*/) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CCsGuard g(m_csSlots);
    m_nChannelItems[slot] = channels;
}

bool CConnectionTable::IsCurrent(ConnId who) const {
    if (who.slot < 0 || who.slot >= kMaxConnections) return true;
    // Without the slot lock: a connection posts while it holds its own locks (the panel's), which a
    // window's call into it takes under the slot lock.
    const std::uint64_t now = m_slotGen[who.slot].load();
    if (now != 0 && DWORD(now) != who.gen) {
        DebugTrace("Post...%d stale generation %u\n", who.slot, who.gen);
        return false;
    }
    return true;
}

ConnSlotRecord CConnectionTable::GetSlotRecord(int slot) const {
    if (slot < 0 || slot >= kMaxConnections) return {};
    CCsGuard g(m_csConnSlot);
    return m_ConnSlot[slot];
}

void CConnectionTable::SetSlotRecord(int slot, const ConnSlotRecord& r) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CCsGuard g(m_csConnSlot);
    m_ConnSlot[slot] = r;
}

void CConnectionTable::SetSlotState(int slot, int state) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CCsGuard g(m_csConnSlot);
    // A slot that never logged in holds nothing to reconnect with.
    if (m_ConnSlot[slot].state != 0) m_ConnSlot[slot].state = state;
}

void CConnectionTable::ClearSlotRecord(int slot) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CCsGuard g(m_csConnSlot);
    m_ConnSlot[slot] = ConnSlotRecord{};  // the password wipes itself as it is written over
}

CDvrConnection* CConnectionTable::SlotConnection(int slot) const {
    if (slot < 0 || slot >= kMaxConnections) return nullptr;
    CCsGuard g(m_csSlots);
    return m_pConn[slot];
}

bool CConnectionTable::PlaceConnection(int slot, CDvrConnection* c) {
    if (slot < 0 || slot >= kMaxConnections) return false;
    {
        CCsGuard g(m_csSlots);
        if (m_bShuttingDown || m_pConn[slot]) return false;
        m_pConn[slot] = c;
        m_slotGen[slot] = std::uint64_t{1} << 32 | c->m_nConnGen;
        m_bStarting[slot] = true;
    }
    StartPlaced(slot, c);
    return true;
}

void CConnectionTable::StartPlaced(int slot, CDvrConnection* c) {
    // Outside the slot lock: making a thread waits on the system's memory map, seconds on a loaded
    // machine, and every window and connection thread needs that lock meanwhile.
    if (m_onStarting) m_onStarting(slot);
    c->Start();
    CCsGuard g(m_csSlots);
    m_bStarting[slot] = false;
}

bool CConnectionTable::IsStarting(int slot) const {
    if (slot < 0 || slot >= kMaxConnections) return false;
    CCsGuard g(m_csSlots);
    return m_bStarting[slot];
}

bool CConnectionTable::HasAutoConnect(int slot) const {
    if (slot < 0 || slot >= kMaxConnections) return false;
    CCsGuard g(m_csAutoConnect);
    return m_pAutoConnect[slot] != nullptr;
}

void CConnectionTable::ClearSlotIf(int slot, const CDvrConnection* c) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CCsGuard g(m_csSlots);
    if (m_pConn[slot] == c) {
        m_pConn[slot] = nullptr;
        m_slotGen[slot] = 0;
    }
}

int CConnectionTable::LiveConnectionCount() const {
    CCsGuard g(m_csSlots);
    int n = 0;
    for (auto* c : m_pConn) n += c ? 1 : 0;
    return n;
}

ConnectResult CConnectionTable::ConnectSite(const char* group, const char* siteText, HTREEITEM item,
                                            int* slotOut) {
    const char* siteGroup = nullptr;
    const SiteRecord* site = m_sites.FindSiteForConnect(group, siteText, &siteGroup);
    if (!site) return ConnectResult::NoSuchSite;
    // Copies: the site table may be rebuilt by the user-interface thread while the connection starts.
    const std::string address = site->address;
    SiteValues v;
    ReadSiteValues(siteGroup, address.c_str(), v, /*cutLogin=*/false);  // unreadable: empty values
    const SiteLogin login = SiteLogin::Of(address.c_str(), PortFromText(v.port), v.id.c_str(),
                                          v.password.c_str(), v.name.c_str());
    return ConnectSite(login, item, slotOut);
}

bool CConnectionTable::AnyLoggedInConnection(std::atomic<BYTE> CDvrConnection::*flag) const {
    CCsGuard g(m_csSlots);
    for (const CDvrConnection* c : m_pConn)
        if (c && c->m_bLoggedIn && (c->*flag)) return true;
    return false;
}

bool CConnectionTable::IsRemoteSetupActive() const {
    return AnyLoggedInConnection(&CDvrConnection::m_bRemoteSetupOpen);
}
bool CConnectionTable::IsLiveRequestPending() const {
    return AnyLoggedInConnection(&CDvrConnection::m_bLiveRequestPending);
}
bool CConnectionTable::IsRemotePlayActive() const {
    return AnyLoggedInConnection(&CDvrConnection::m_bPlayRequestPending);
}
