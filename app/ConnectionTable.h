// The program's connection slots: each slot's connection, reconnect object and login record, the
// threads they start, and the questions other commands ask of them. The slot table is guarded by
// m_csSlots, a slot's record by m_csConnSlot, the reconnect objects by m_csAutoConnect.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/ui/WinDefs.h"
#include "protocol/ConnectionHost.h"
#include "protocol/SiteLogin.h"

class CDvrConnection;
class CAutoConnectThread;
class CSiteRegistry;
struct SiteRecord;

constexpr int kMaxConnections = 100;

// Results of ConnectSite.
enum class ConnectResult {
    Started,
    NoFreeSlot,
    AlreadyConnected,
    BadSite,
    PasswordTooLong,
    UserTooLong,
    NoSuchSite
};

class CConnectionTable {
public:
    // The connections and reconnect objects are made with `host`; sites are looked up in `sites`.
    CConnectionTable(IConnectionHost& host, const CSiteRegistry& sites);
    CConnectionTable(const CConnectionTable&) = delete;
    CConnectionTable& operator=(const CConnectionTable&) = delete;

    ConnectResult ConnectSite(const SiteLogin& login, HTREEITEM item, int* slotOut = nullptr);
    // A registered site by the text the site tree shows; its values come from the site registry.
    ConnectResult ConnectSite(const char* group, const char* siteText, HTREEITEM item,
                              int* slotOut = nullptr);
    // Closes the slot's connection once, whichever threads ask. connGen != 0 closes only the
    // connection of that generation (a late WM_CONN_CLOSED leaves a newer one alone).
    void DisconnectSlot(int slot, HTREEITEM item, DWORD connGen = 0);
    // The remote panel of the slot's connection of generation gen, run modally outside the slot lock
    // (user-interface thread); a connection closed meanwhile is deleted once the panel has gone.
    void RunRemotePanel(int slot, DWORD gen, BOOL bWithTime, DWORD start, DWORD end);
    // Called with the slot once its close is claimed, before the close sequence runs: the window asks
    // the recorder's own windows to close.
    std::function<void(int slot)> m_onClosing;
    void StartAutoConnect(int slot);
    void StopAutoConnect(int slot);
    // Closes every connection and reconnect object without marking anything lost (shut-down).
    void DisconnectAll();
    void FillSiteChannels(int slot, int channels, HTREEITEM item);
    // False for a message of a connection that is no longer the one in its slot.
    bool IsCurrent(ConnId who) const;
    ConnSlotRecord GetSlotRecord(int slot) const;
    void SetSlotRecord(int slot, const ConnSlotRecord& r);
    void SetSlotState(int slot, int state);
    void ClearSlotRecord(int slot);
    // The slot's connection pointer (under m_csSlots); null when empty or out of range.
    CDvrConnection* SlotConnection(int slot) const;
    // Puts a new connection in an empty slot and starts it there, so that no close can reach the object
    // before its connect thread exists; false when the slot is taken or the program is shutting down.
    bool PlaceConnection(int slot, CDvrConnection* c);
    // Whether the slot's connection is between its placing and its connect thread's start (no close
    // claims it meanwhile).
    bool IsStarting(int slot) const;
    // Called with the slot once a placed connection's start is made, outside the slot lock; tests
    // hold the start there.
    std::function<void(int slot)> m_onStarting;
    // Whether the slot has a reconnect object (under its lock).
    bool HasAutoConnect(int slot) const;
    void ClearSlotIf(int slot, const CDvrConnection* c);
    int LiveConnectionCount() const;

    // Threads of the connections and reconnect objects, counted from their start until their body has
    // returned, so that DisconnectAll can wait for every one of them: a thread that closes its own
    // connection (connect failure, hello watchdog) outlives the object it served.
    bool StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut);
    int RunningWorkers() const { return m_nWorkers.load(); }

    // Whether any logged-in connection has a configuration exchange open, a live request or a play
    // request outstanding (commands refuse meanwhile).
    bool IsRemoteSetupActive() const;
    bool IsLiveRequestPending() const;
    bool IsRemotePlayActive() const;

    CDvrConnection* m_pConn[kMaxConnections] = {};
    // Each slot's connection generation, beside m_pConn (0: none, else 1 << 32 | generation), so that a
    // connection posting under its own locks can be checked without the slot lock.
    std::atomic<std::uint64_t> m_slotGen[kMaxConnections] = {};
    CAutoConnectThread* m_pAutoConnect[kMaxConnections] = {};
    ConnSlotRecord m_ConnSlot[kMaxConnections];
    int m_nChannelItems[kMaxConnections] = {};  // channels the site tree shows per slot
    bool m_bStarting[kMaxConnections] = {};     // placed, its connect thread not yet made (slot lock)
    mutable CWatchedSection m_csSlots;          // watched: a long hold names its holder
    mutable CCriticalSection m_csConnSlot;
    mutable CCriticalSection m_csAutoConnect;
    std::atomic<bool> m_bShuttingDown{false};
    std::atomic<int> m_nWorkers{0};
    std::atomic<int> m_nClosing{0};  // DisconnectSlot calls between their claim and the delete

private:
    void StartPlaced(int slot, CDvrConnection* c);
    bool AnyLoggedInConnection(std::atomic<BYTE> CDvrConnection::*flag) const;

    IConnectionHost& m_host;
    const CSiteRegistry& m_sites;
};
