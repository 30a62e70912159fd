// The main window of Zelkom and the state every other window reads: branding, local
// preferences, the site table and site-name table, the program's logs, time and disk helpers.
// The window itself (controls, messages, screens) grows onto this class.
#pragma once

#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/Helpers.h"
#include "app/LocalSetup.h"
#include "app/ProgramLog.h"
#include "app/SiteRegistry.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/ui/WinDefs.h"
#include "media/DecodeHost.h"
#include "protocol/ConnMessages.h"
#include "protocol/ConnectionHost.h"
#include "protocol/Transport.h"

class CDvrConnection;
class CAutoConnectThread;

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

class CCmsDlg : public IConnectionHost, public IDecodeHost {
public:
    CCmsDlg();
    ~CCmsDlg() override;
    CCmsDlg(const CCmsDlg&) = delete;
    CCmsDlg& operator=(const CCmsDlg&) = delete;

    // Start-up and shut-down steps of the application state, in the program's order:
    // UTC offset, branding, preferences, save root, "Program start", event.log, site table.
    void InitAppState(const std::filesystem::path& programFolder);
    // event.log closed, site-name table freed, "Program end".
    void ShutdownAppState();

    // The PC's offset of local standard time from UTC into m_nUtcOffset*.
    void InitUtcOffset();

    // Branding: the optional file "CMS.bin" in `folder` over the four defaults.
    void LoadBranding(const std::filesystem::path& folder);

    // Site registry and site table.
    void LoadSiteTree();
    int ReadSiteGroup(SiteGroupRecord& record, const char* groupName);
    void SortSiteGroups(SiteTable& table);
    void BuildSiteNameTable();
    void ReadSiteCameraNames(int k, const char* displayName);
    void SaveSiteCameraNames();
    // For the connections: copies the 16 camera titles of the first current site-name entry
    // whose name equals host or name (byte for byte); false when there is none.
    bool FindSiteCameraNames(const char* host, const char* name,
                             char titles[kCameraCount][kTitleSize]) const override;
    // The site of the table shown as displayName in group; null when there is none.
    const SiteRecord* FindSite(const char* group, const char* displayName) const;

    // Local preferences.
    void LoadLocalSetup();
    void InitLocalSetup();
    void SaveLocalSetup();
    void ApplyLocalSetup();
    void RevertLocalSetup();
    bool IsDeinterlaceOn() const { return m_nDeinterlace == 0; }
    std::filesystem::path DefaultSaveRoot() const;

    // Program event logs; both may be called from any thread.
    void WriteProgramLog(int recordSize, int kind, int subKind, int reserved, const char* user,
                         const char* site) override;
    void WriteConnectionEvent(const char* site, const char* state, const char* detail, const char* extra,
                              BOOL bBlink) override;
    // Creates event.log empty in the Log folder and keeps it open; false when it cannot.
    bool OpenEventLog();
    void CloseEventLog();
    // The whole of event.log, for the Connection Log window and the health check.
    bool ReadConnectionEvents(std::vector<ConnEventRecord>& out);
    std::filesystem::path LogFolder() const;

    // Connections. The slot table is guarded by m_csSlots; a slot's record by m_csConnSlot.
    ConnectResult ConnectSite(const SiteLogin& login, HTREEITEM item, int* slotOut = nullptr);
    // Closes the slot's connection once, whichever threads ask. connGen != 0 closes only the
    // connection of that generation (a late WM_CONN_CLOSED leaves a newer one alone).
    void DisconnectSlot(int slot, HTREEITEM item, DWORD connGen = 0) override;
    // The main window's WM_CONN_CLOSED (slot, generation).
    void OnConnClosed(WPARAM wParam, LPARAM lParam);
    void StartAutoConnect(int slot) override;
    void StopAutoConnect(int slot);
    // Closes every connection and reconnect object without marking anything lost (shut-down).
    void DisconnectAll();
    void FillSiteChannels(int slot, int channels, HTREEITEM item) override;
    // Passes a connection's message to the poster while that connection is still the slot's.
    void Post(ConnId who, PostTarget target, UINT msg, WPARAM w, LPARAM l) override;
    ConnSlotRecord GetSlotRecord(int slot) const override;
    void SetSlotRecord(int slot, const ConnSlotRecord& r) override;
    void SetSlotState(int slot, int state) override;
    void ClearSlotRecord(int slot) override;
    // The slot's connection pointer (under m_csSlots); null when empty or out of range.
    CDvrConnection* SlotConnection(int slot) const override;
    // Puts a new connection in an empty slot and starts it there, so that no close can reach the object
    // before its connect thread exists; false when the slot is taken or the program is shutting down.
    bool PlaceConnection(int slot, CDvrConnection* c) override;
    // Whether the slot has a reconnect object (under its lock).
    bool HasAutoConnect(int slot) const;
    void ClearSlotIf(int slot, const CDvrConnection* c) override;
    int LiveConnectionCount() const;

    // Threads of the connections and reconnect objects, counted from their start until their body has
    // returned, so that DisconnectAll can wait for every one of them: a thread that closes its own
    // connection (connect failure, hello watchdog) outlives the object it served.
    bool StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut) override;
    int RunningWorkers() const { return m_nWorkers.load(); }

    CDvrConnection* m_pConn[kMaxConnections] = {};
    CAutoConnectThread* m_pAutoConnect[kMaxConnections] = {};
    ConnSlotRecord m_ConnSlot[kMaxConnections];
    int m_nChannelItems[kMaxConnections] = {};  // channels the site tree shows per slot
    mutable CCriticalSection m_csSlots;
    mutable CCriticalSection m_csConnSlot;
    mutable CCriticalSection m_csAutoConnect;
    CCriticalSection m_csReconnect;  // serialises the live restore with the screens
    CGlobalSendLock m_SendLock;
    IWindowPoster* m_pPoster = nullptr;  // null drops every message
    std::atomic<bool> m_bHealthCheckOpen{false};
    std::atomic<bool> m_bHasAudioOut{true};
    bool HasAudioOut() const override { return m_bHasAudioOut; }
    bool IsHealthCheckOpen() const override { return m_bHealthCheckOpen; }
    std::atomic<bool> m_bShuttingDown{false};
    std::atomic<int> m_nWorkers{0};
    std::atomic<int> m_nClosing{0};  // DisconnectSlot calls between their claim and the delete

    // A registered site by the text the site tree shows (its site key or description): its values
    // come from the site registry. The site in `group` is taken first, then the first one in table
    // order.
    ConnectResult ConnectSite(const char* group, const char* siteText, HTREEITEM item,
                              int* slotOut = nullptr);
    const SiteRecord* FindSiteForConnect(const char* group, const char* siteText,
                                         const char** groupOut) const;
    // Whether any logged-in connection has a configuration exchange open, a live request or a play
    // request outstanding (commands refuse meanwhile).
    bool IsRemoteSetupActive() const;
    bool IsLiveRequestPending() const;
    bool IsRemotePlayActive() const;
    // The MPEG-4 decoder and its packet-header parser are not reentrant: every caller goes through
    // these, one thread at a time.
    int Mpeg4DecodeLocked(int32_t handle, uint32_t option, void* p1, void* p2) override;
    int ParsePesHeaderLocked(int kind, const uint8_t* packet, size_t length, uint32_t* pts, int* flags,
                             int* width, int* height) override;
    CCriticalSection m_csMpeg4Decoder;

    // Time and disk.
    time_t GetUsertimeToTime_t(const UserTime& u) const;
    // Local wall-clock seconds now (UTC plus the PC offset and the daylight-saving hour).
    time_t LocalSecondsNow() const;
    bool GetSaveDiskSpace(int& freeMB, int& totalMB) const;

    // Branding.
    CString m_strTitle;
    CString m_strShortName;
    CString m_strDateFormatText;
    CString m_strDrawModeText;

    ProgramVersion m_ProgramVersion;
    int m_nUtcOffsetHour = 0;
    int m_nUtcOffsetMin = 0;
    int m_nUtcOffsetSec = 0;

    // Local preferences.
    int m_nDrawMode = 0;
    int m_nDateFormat = 0;
    int m_nSaveFormat = 0;
    CString m_strSaveRoot;
    int m_nDeinterlace = 0;  // 0 = deinterlacing on, any other value off
    int m_nHourSystem = 1;
    int m_nWatermark = 0;
    int m_nMaxAlarm = 0;
    CString m_strLocalCamName[kCameraCount];
    char m_szLocalCamName[kCameraCount][kTitleSize];
    LocalSetupRecord m_LocalSetup;

    // Site table and site-name table (current entries and the edit copy, each ending at
    // the first null; m_csSiteNames guards both against the connections' lookups).
    std::unique_ptr<SiteTable> m_pSiteTable;
    std::vector<std::unique_ptr<SiteNameEntry>> m_pSiteName;
    std::vector<std::unique_ptr<SiteNameEntry>> m_pSiteNameEdit;
    mutable CCriticalSection m_csSiteNames;

    // Program logs.
    CCriticalSection m_csProgramLog;
    CCriticalSection m_csEventLog;
    int m_hEventLog = -1;  // open event.log, -1 when it could not be created
    // Set by a connection event that asks for the Connection Log button to blink; the
    // window starts timer kConnLogBlinkTimer from it and clears it when the log is opened.
    std::atomic<bool> m_bConnLogBlink{false};

    // UTC seconds now, from the drivable clock (tests set its wall time).
    static time_t UtcNow();

private:
    bool AnyLoggedInConnection(std::atomic<BYTE> CDvrConnection::*flag) const;
    void FillLocalSetupRecord();
    void UpgradePlainSitePasswords();
    bool IsDaylightSaving(time_t utc) const;
};
