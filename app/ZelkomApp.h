// The program's state that outlives any one window, one object each: branding, the PC's clock offset,
// local preferences, the program's logs, the site registry, the connection table and the live screens
// the connections feed, the transfer buffer, the working setup record with the device windows that
// edit it, and the locks of the decoders that are not reentrant. It is the host the connections call
// and the poster their messages go through; what only the main window can do it asks through
// IMainWindowHook. The main window draws and commands; it reaches this state through here, and tests
// reach it here too.
#pragma once

#include <atomic>
#include <functional>
#include <source_location>

#include "app/Branding.h"
#include "app/ConnectionTable.h"
#include "app/Helpers.h"
#include "app/LocalSetup.h"
#include "app/MainDecode.h"
#include "app/MainLive.h"
#include "app/ProgramLog.h"
#include "app/SiteRegistry.h"
#include "app/WindowRoutes.h"
#include "media/DecodeHost.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/ConnectionHost.h"
#include "protocol/DbImage.h"
#include "protocol/TransferBuffer.h"
#include "records/DvrDB.h"

class IDeviceWindows;
class IMainWindowHook;
class ITransferWriter;

class CZelkomApp : public IConnectionHost, public IWindowPoster, public IDecodeHost {
public:
    // `window` does the site-tree work and holds the play panels; it outlives every connection.
    explicit CZelkomApp(IMainWindowHook& window);
    CZelkomApp(const CZelkomApp&) = delete;
    CZelkomApp& operator=(const CZelkomApp&) = delete;

    // ---- posting: Main to the main window, another target to the window registered for it ----
    CWindowRoutes& Routes() { return m_routes; }
    const CWindowRoutes& Routes() const { return m_routes; }
    // Tests capture the connections' and the window's own posts here; null: they go through Routes().
    void SetPoster(IWindowPoster* poster) { m_pPoster = poster; }
    IWindowPoster* Poster() const { return m_pPoster.load(); }
    // IWindowPoster, from any thread: to the test's capture when it gives one, else through Routes().
    void Post(PostTarget target, UINT msg, WPARAM w, LPARAM l) override;
    // Asks the recorder's own windows to close: its remote panel (the sub-window first), setup and PTZ.
    void CloseRecorderWindows(int slot);

    // ---- IConnectionHost, on the connection table, the logs, the site registry and the screens ----
    void Post(ConnId who, PostTarget target, UINT msg, WPARAM w, LPARAM l) override;
    ConnSlotRecord GetSlotRecord(int slot) const override;
    void SetSlotRecord(int slot, const ConnSlotRecord& r) override;
    void SetSlotState(int slot, int state) override;
    void ClearSlotRecord(int slot) override;
    CDvrConnection* SlotConnection(int slot) const override;
    bool WithSlotConnection(int slot, const std::function<void(CDvrConnection&)>& fn,
                            std::source_location where = std::source_location::current()) override;
    bool PlaceConnection(int slot, CDvrConnection* c) override;
    void ClearSlotIf(int slot, const CDvrConnection* c) override;
    // The table closes the slot; the window then drops the site's channel items.
    void DisconnectSlot(int slot, HTREEITEM item, DWORD connGen = 0) override;
    void StartAutoConnect(int slot) override;
    void WriteProgramLog(int recordSize, int kind, int subKind, int reserved, const char* user,
                         const char* site) override;
    // A blinking event also starts the Connection Log button's blink on the main window.
    void WriteConnectionEvent(const char* site, const char* state, const char* detail, const char* extra,
                              BOOL bBlink) override;
    bool StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut) override;
    bool FindSiteCameraNames(const char* host, const char* name,
                             char titles[kSiteCameraNames][kSiteCameraNameSize]) const override;
    // The table notes the count; the window shows the channel items.
    void FillSiteChannels(int slot, int channels, HTREEITEM item) override;
    bool HasAudioOut() const override { return m_bHasAudioOut; }
    bool IsHealthCheckOpen() const override { return m_bHealthCheckOpen; }
    void SetHasAudioOut(bool on) { m_bHasAudioOut = on; }
    void SetHealthCheckOpen(bool open) { m_bHealthCheckOpen = open; }
    ILiveScreenHost* LiveScreens() override { return m_pLiveScreens.load(); }
    // The screens the connections feed: Live() unless a test gives its own models.
    void SetLiveScreens(ILiveScreenHost& screens) { m_pLiveScreens = &screens; }
    IVideoThreadHost* VideoThreadHost() override;
    // The e-map window's live side while it is open, null while it is closed: the e-map window sets it
    // as it opens and clears it as it goes.
    IEMapLive* EMapLive() override { return m_pEMapLive.load(); }
    CEMapWindowGate::Use UseEMapLive() override { return m_emapGate.Enter(); }
    // The window's close returns once the receive threads' calls into it have ended.
    void SetEMapLive(IEMapLive* open) {
        m_pEMapLive = open;
        if (open)
            m_emapGate.Open(open);
        else
            m_emapGate.Close();
    }
    bool IsRemoteSetupActive() const override;
    // The slot's remote panel, made by m_makeRemotePanel; null while that is empty (the panel window
    // sets it; tests set their own).
    IRemotePanel* CreateRemotePanel(int slot) override;
    std::function<IRemotePanel*(int slot)> m_makeRemotePanel;
    IRemotePlayHost* RemotePlayHost() override;
    BYTE* AcquireTransferBuffer(const CDvrConnection* owner) override;
    void ReleaseTransferBuffer(const CDvrConnection* owner) override;
    ITransferWriter* CreateTransferWriterOld(int slot, int subType, DWORD start, DWORD end) override;
    DvrDB* MainDvrDB() override { return &m_DvrDB; }
    DbImageSet* MainDbImages() override { return &m_DbImages; }
    IDeviceWindows* DeviceWindows() override { return m_pDeviceWindows; }
    // The plain box, from the main window's loop.
    void ShowRemoteSetupError() override;
    void SetPtzPadMark(int slot, bool open) override;
    int DateFormat() const override { return m_prefs.m_nDateFormat; }
    // The PTZ pad mark as SetPtzPadMark left it.
    bool IsPtzPadOpen() const { return m_bPtzPadOpen != 0; }
    int PtzPadSlot() const { return m_nPtzPadSlot; }
    // The open pad's dome-menu flag: while it is set the screens of the pad's recorder take no drag.
    void SetPtzDomeMenuMark(int slot, bool open);
    bool IsPtzDomeMenuOpen(int slot) const {
        return m_bPtzPadOpen != 0 && m_nPtzPadSlot == slot && m_bPtzDomeMenuOpen != 0;
    }

    CBranding& Branding() { return m_branding; }
    const CBranding& Branding() const { return m_branding; }
    CLocalClock& Clock() { return m_clock; }
    const CLocalClock& Clock() const { return m_clock; }
    CLocalSetup& Prefs() { return m_prefs; }
    const CLocalSetup& Prefs() const { return m_prefs; }
    CProgramLogs& Logs() { return m_logs; }
    CSiteRegistry& Sites() { return m_sites; }
    const CSiteRegistry& Sites() const { return m_sites; }
    CConnectionTable& Connections() { return m_conns; }
    const CConnectionTable& Connections() const { return m_conns; }
    // The program's version, read at start-up.
    ProgramVersion& Version() { return m_version; }
    // Serialises the live restore with the screens.
    CCriticalSection& ReconnectLock() { return m_csReconnect; }
    // The screens the connections feed, until the screen windows take them over.
    CMainLive& Live() { return m_live; }
    const CMainLive& Live() const { return m_live; }
    CTransferBuffer& TransferBuffer() { return m_transferBuffer; }
    const CTransferBuffer& TransferBuffer() const { return m_transferBuffer; }
    // Makes the older transfer writer; empty until the backup writers exist (tests set their own).
    std::function<ITransferWriter*(int slot, int subType, DWORD start, DWORD end)> m_makeTransferWriter;
    // The one working record of a remote setup with its image buffers.
    DvrDB& WorkingRecord() { return m_DvrDB; }
    DbImageSet& WorkingImages() { return m_DbImages; }
    // The setup, PTZ, System Message and firmware windows (their issues'; tests' fakes); null: none.
    void SetDeviceWindows(IDeviceWindows* windows) { m_pDeviceWindows = windows; }

    // The MPEG-4 decoder and its packet-header parser, called from every older loop's thread at once.
    int DecodeMpeg4(int32_t handle, uint32_t option, void* p1, void* p2) override;
    int ParsePacketHeader(int kind, const uint8_t* packet, size_t length, uint32_t* pts, int* flags,
                          int* width, int* height) override;
    // Held around every call into the P7000 decoder library.
    CCriticalSection& IvnetLock() { return m_csIvnet; }
    // What the decode objects ask of the program: the FFmpeg binding, the screens' tiles, the
    // connection behind a channel, the older loops' sources.
    CMainDecode& Decode() { return m_decode; }

private:
    // Declared in the order they are built: each one's references point to those above it.
    IMainWindowHook& m_window;
    // First of the state: the connections' threads post through it until the last one has ended.
    CWindowRoutes m_routes;
    // Swapped by tests while connection threads post.
    std::atomic<IWindowPoster*> m_pPoster{nullptr};
    std::atomic<bool> m_bHealthCheckOpen{false};
    std::atomic<bool> m_bHasAudioOut{true};
    std::atomic<BYTE> m_bPtzPadOpen{0};
    std::atomic<int> m_nPtzPadSlot{0};
    std::atomic<BYTE> m_bPtzDomeMenuOpen{0};
    CBranding m_branding;
    CLocalClock m_clock;
    CLocalSetup m_prefs{m_branding};
    CProgramLogs m_logs{m_prefs.m_strSaveRoot, m_clock};
    CSiteRegistry m_sites;
    CConnectionTable m_conns;
    ProgramVersion m_version;
    CCriticalSection m_csReconnect;
    CMainLive m_live;
    std::atomic<ILiveScreenHost*> m_pLiveScreens{&m_live};
    std::atomic<IEMapLive*> m_pEMapLive{nullptr};
    CEMapWindowGate m_emapGate;  // m_pEMapLive as the receive threads reach it
    CTransferBuffer m_transferBuffer;
    DvrDB m_DvrDB;
    DbImageSet m_DbImages;
    IDeviceWindows* m_pDeviceWindows = nullptr;
    CCriticalSection m_csIvnet;
    // Last: it reads the connections, the screens and the locks above.
    CMainDecode m_decode;
};
