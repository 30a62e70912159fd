// The main window of Zelkom. It holds the state every other window reads, one object each:
// branding, the PC's clock offset, local preferences, the program's logs, the site registry and
// the connection table; and it is the host the connections and decoders call, forwarding to them.
// The window itself (controls, messages, screens) grows onto this class.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>

#include "app/Branding.h"
#include "app/ConnectionTable.h"
#include "app/Helpers.h"
#include "app/LocalSetup.h"
#include "app/ProgramLog.h"
#include "app/SiteRegistry.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/ui/WinDefs.h"
#include "media/DecodeHost.h"
#include "protocol/ConnMessages.h"
#include "protocol/ConnectionHost.h"
#include "protocol/Transport.h"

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

    // The main window's WM_CONN_CLOSED (slot, generation).
    void OnConnClosed(WPARAM wParam, LPARAM lParam);

    // IConnectionHost, on the connection table, the logs and the site registry.
    void Post(ConnId who, PostTarget target, UINT msg, WPARAM w, LPARAM l) override;
    ConnSlotRecord GetSlotRecord(int slot) const override;
    void SetSlotRecord(int slot, const ConnSlotRecord& r) override;
    void SetSlotState(int slot, int state) override;
    void ClearSlotRecord(int slot) override;
    CDvrConnection* SlotConnection(int slot) const override;
    bool PlaceConnection(int slot, CDvrConnection* c) override;
    void ClearSlotIf(int slot, const CDvrConnection* c) override;
    void DisconnectSlot(int slot, HTREEITEM item, DWORD connGen = 0) override;
    void StartAutoConnect(int slot) override;
    void WriteProgramLog(int recordSize, int kind, int subKind, int reserved, const char* user,
                         const char* site) override;
    void WriteConnectionEvent(const char* site, const char* state, const char* detail, const char* extra,
                              BOOL bBlink) override;
    bool StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut) override;
    bool FindSiteCameraNames(const char* host, const char* name,
                             char titles[kCameraCount][kTitleSize]) const override;
    void FillSiteChannels(int slot, int channels, HTREEITEM item) override;
    bool HasAudioOut() const override { return m_bHasAudioOut; }
    bool IsHealthCheckOpen() const override { return m_bHealthCheckOpen; }

    // The MPEG-4 decoder and its packet-header parser are not reentrant: every caller goes through
    // these, one thread at a time.
    int Mpeg4DecodeLocked(int32_t handle, uint32_t option, void* p1, void* p2) override;
    int ParsePesHeaderLocked(int kind, const uint8_t* packet, size_t length, uint32_t* pts, int* flags,
                             int* width, int* height) override;

    // Free and total megabytes where the save root is; false when it cannot be saved to.
    bool GetSaveDiskSpace(int& freeMB, int& totalMB) const;

    // Declared in the order they are built: each one's references point to those above it.
    CBranding m_branding;
    CLocalClock m_clock;
    CLocalSetup m_prefs{m_branding};
    CProgramLogs m_logs{m_prefs.m_strSaveRoot, m_clock};
    CSiteRegistry m_sites;
    CConnectionTable m_conns{*this, m_sites};
    ProgramVersion m_ProgramVersion;

    CCriticalSection m_csReconnect;  // serialises the live restore with the screens
    CGlobalSendLock m_SendLock;
    IWindowPoster* m_pPoster = nullptr;  // null drops every message
    std::atomic<bool> m_bHealthCheckOpen{false};
    std::atomic<bool> m_bHasAudioOut{true};
    CCriticalSection m_csMpeg4Decoder;
};
