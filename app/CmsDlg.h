// The main window of Zelkom. It holds the state every other window reads, one object each:
// branding, the PC's clock offset, local preferences, the program's logs, the site registry and
// the connection table; and it is the host the connections and decoders call, forwarding to them.
// The window is the program's: its modal loop is the program's loop, its start-up and shut-down the
// program's, and its private messages are how the connections' threads reach the user interface.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/Branding.h"
#include "app/ConnectionTable.h"
#include "app/Helpers.h"
#include "app/LocalSetup.h"
#include "app/MainRuntime.h"
#include "app/MainSkin.h"
#include "app/NoticeHost.h"
#include "app/Notices.h"
#include "app/MainMessages.h"
#include "app/ProgramLog.h"
#include "app/SiteRegistry.h"
#include "app/StartSites.h"
#include "app/WindowRoutes.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/DynLib.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/Wnd.h"
#include "media/DecodeHost.h"
#include "protocol/ConnMessages.h"
#include "protocol/ConnectionHost.h"
#include "protocol/DbImage.h"
#include "protocol/DeviceWindows.h"
#include "protocol/Transport.h"
#include "setup/DvrDB.h"
#include "ui/SkinPainter.h"

// Our own messages of the main window.
constexpr UINT WM_CONNECT_START_SITES = 0x5291;

class CCmsDlg : public CDialog, public IConnectionHost, public IDecodeHost, public IWindowPoster {
public:
    CCmsDlg();
    ~CCmsDlg() override;
    CCmsDlg(const CCmsDlg&) = delete;
    CCmsDlg& operator=(const CCmsDlg&) = delete;

    // ---- start-up and shut-down ---------------------------------------------------------------
    // OnInitDialog runs the start-up: InitMainWindow (monitors and size, branding, InitRuntime), the
    // preferences and save root, "Program start", event.log, the site table, the title, the screen
    // saver held off; the command-line sites are connected once the loop runs. InitRuntime: program
    // version, UTC offset, decoder libraries, mixer.
    void InitMainWindow();
    void InitRuntime();
    // The shut-down, once, then the window goes (DoModal calls it when the loop ends).
    BOOL DestroyWindow() override;

    // The sites named on the command line.
    std::vector<StartSite> m_startSites;
    // A stop signal or a logout that came before the window was up: it closes as soon as it is.
    std::atomic<bool> m_bEndRequested{false};

    // IWindowPoster over PostMessage, from any thread: Main to this window, another target to the
    // window registered for it in m_routes.
    void Post(PostTarget target, UINT msg, WPARAM w, LPARAM l) override;
    CWindowRoutes m_routes;

    CMainMessages m_messages{*this};
    // The Connection Log button's blink (0 normal, 1 selected); the top bar draws it.
    void SetConnLogButtonState(int state);
    // Both notices, for the notice popups.
    LRESULT OnNotice(bool bError, WPARAM w, LPARAM l);
    // A box of one to three lines, each as wide as its text in this window's font times 1.2; IDOK or
    // IDCANCEL.
    int RunMainBox(int nLines, const CString* lines, int nButtonMode);

    // The window's size (the primary monitor's work area); the monitors, decoder libraries, mixer and
    // screen saver are m_monitors' and m_runtime's.
    int m_nWidth = 0, m_nHeight = 0;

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
    // Tests capture the connections' messages here; null: they go through m_routes.
    IWindowPoster* m_pPoster = nullptr;
    std::atomic<bool> m_bHealthCheckOpen{false};
    std::atomic<bool> m_bHasAudioOut{true};
    CCriticalSection m_csMpeg4Decoder;

    // Skin, monitors, what the program holds of the desktop, notice popups.
    CMainSkin m_skin;
    MonitorTable m_monitors;
    CMainRuntime m_runtime;
    CMainNoticeHost m_noticeHost{*this, nullptr};
    CNoticePopups m_notices{m_noticeHost};
    // The skin of a W x H window, its logo from the program's folder.
    void LoadMainSkin(int W, int H) { m_skin.LoadMainSkin(W, H, ExecutableDir()); }
    BOOL OnEraseBkgnd(CDC* pDC, bool bStrip) { return m_skin.OnEraseBkgnd(pDC, bStrip); }
    // The window's erase: the skin; the Multi-mode strip comes with the screen controls (start is Single).
    BOOL OnEraseBkgnd(CDC* pDC) override { return m_skin.OnEraseBkgnd(pDC, false); }
    static void DrawSkinPiece(CDC* pDC, const CBitmap& bmp, const CRect& rc, bool bStretch) {
        CMainSkin::DrawSkinPiece(pDC, bmp, rc, bStretch);
    }
    LRESULT OnStatusNotice(WPARAM w, LPARAM l) {
        m_notices.m_ProgramVersion = m_ProgramVersion;
        return m_notices.OnStatusNotice(w, l);
    }
    LRESULT OnErrorNotice(WPARAM w, LPARAM l) {
        m_notices.m_ProgramVersion = m_ProgramVersion;
        return m_notices.OnErrorNotice(w, l);
    }
    // Over the window's font once the window has one.
    void GetSkinFont(LOGFONT* out, int nPointSize) const { ::GetSkinFont(nullptr, out, nPointSize); }
    bool HandOverPicture(IPictureHolder& holder, int family, bool bYuv, const BYTE* buffer, size_t size,
                         int width, int height) {
        return ::HandOverPicture(holder, this, family, bYuv, buffer, size, width, height);
    }
    bool HandOverPictureForArea(IPictureHolder& holder, int family, bool bYuv, const BYTE* buffer,
                                size_t size, int width, int height) {
        return ::HandOverPictureForArea(holder, family, bYuv, buffer, size, width, height);
    }

    // ---- Remote setup, PTZ, log list and firmware (app/MainSetup.cpp) ----
    // The one working record with its image buffers, the relay item last toggled, the PTZ pad mark.
    DvrDB m_DvrDB;
    DbImageSet m_DbImages;
    std::atomic<int> m_nLastRelayItem{0};
    std::atomic<BYTE> m_bPtzPadOpen{0};
    std::atomic<int> m_nPtzPadSlot{0};
    // The setup, PTZ, System Message and firmware windows (their issues'; tests' fakes); null: none.
    IDeviceWindows* m_pDeviceWindows = nullptr;
    std::atomic<bool> m_bRemoteSetupWindowOpen{false};
    bool IsRemoteSetupActive() const override;
    DvrDB* MainDvrDB() override { return &m_DvrDB; }
    DbImageSet* MainDbImages() override { return &m_DbImages; }
    IDeviceWindows* DeviceWindows() override { return m_pDeviceWindows; }
    void SetPtzPadMark(int slot, bool open) override;
    int DateFormat() const override { return m_prefs.m_nDateFormat; }
    // The notices' OK answers that call the configuration exchange; false when not one of them.
    bool SetupNoticeAction(NoticeAction action, int slot, DWORD gen);

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void ConnectStartSites();
    // The recorder's own windows are asked to close: its remote panel (the sub-window first), setup
    // and PTZ windows.
    void CloseRecorderWindows(int slot);
    void ShutDown();
    std::atomic<bool> m_bShutDown{false};
};
