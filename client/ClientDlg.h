// The client's main window: the one recorder's connection (it is the connection's host for slot 0), its
// Multi screen as the video window, the buttons around it, and the notices the connection's outcomes
// become. It serves recorders of the P6000 family only.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <source_location>
#include <memory>

#include "app/WindowRoutes.h"
#include "client/BookmarkBarDlg.h"
#include "client/ClientLocalPlayer.h"
#include "client/ClientNotices.h"
#include "client/ClientPlayModes.h"
#include "client/ClientProgramLog.h"
#include "client/ClientSettings.h"
#include "client/ClientVideoHost.h"
#include "live/MultiScreenDlg.h"
#include "live/SaveImageThread.h"
#include "media/AudioListenThread.h"
#include "media/FfmpegBinding.h"
#include "media/VideoThread.h"
#include "platform/audio/MasterVolume.h"
#include "platform/resources/ResourceModule.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/DynLib.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Wnd.h"
#include "protocol/ConnectionHost.h"
#include "protocol/DbImage.h"
#include "protocol/DeviceWindows.h"
#include "protocol/LiveScreens.h"
#include "protocol/SiteLogin.h"
#include "records/DvrDB.h"
#include "ui/SkinSlider.h"

inline constexpr UINT IDD_CLIENT = 103;
inline constexpr UINT IDC_CLIENT_CHANNEL_FIRST = 300;  // 300-315
inline constexpr UINT IDC_CLIENT_SPLIT_FIRST = 320;    // 320-328
inline constexpr UINT IDC_CLIENT_CONNECT = 360;
inline constexpr UINT IDC_CLIENT_QUIT = 365;
inline constexpr UINT IDC_CLIENT_VERSION = 367;
inline constexpr UINT IDC_CLIENT_LIVE = 369;
inline constexpr UINT IDC_CLIENT_FULL = 329;
inline constexpr UINT IDC_CLIENT_RECORD = 344;
inline constexpr UINT IDC_CLIENT_PAN = 355, IDC_CLIENT_ZOOM = 356;
inline constexpr UINT IDC_CLIENT_REMOTE_SEARCH = 361, IDC_CLIENT_REMOTE_SETUP = 362;
inline constexpr UINT IDC_CLIENT_LOCAL_SEARCH = 363, IDC_CLIENT_LOCAL_SETUP = 364;
inline constexpr UINT IDC_CLIENT_OSD = 370, IDC_CLIENT_ARRANGE = 371, IDC_CLIENT_SAVE = 372,
                      IDC_CLIENT_LOAD = 373;
// Reaps the snapshot workers each second while any runs.
inline constexpr UINT_PTR kClientSaveImageTimer = 372;
inline constexpr UINT kClientSaveImageMs = 1000;
inline constexpr UINT IDC_CLIENT_FIRMWARE = 374, IDC_CLIENT_MINIMIZE = 377;
inline constexpr UINT IDC_CLIENT_REBOOT = 1072;
// The play row (344 is the record button among them), the Sound and Audio buttons and the volume slider.
inline constexpr UINT IDC_CLIENT_PLAY_FIRST = 340, IDC_CLIENT_PLAY_STEP_BACK = 340,
                      IDC_CLIENT_PLAY_STOP = 345, IDC_CLIENT_PLAY_STEP_FORWARD = 346;
inline constexpr int kClientPlayButtons = 7;
inline constexpr UINT IDC_CLIENT_SOUND = 366, IDC_CLIENT_AUDIO = 378, IDC_CLIENT_VOLUME = 421;
// The position slider of local playback, shown while a player plays.
inline constexpr UINT IDC_CLIENT_POSITION = 420;
inline constexpr int kClientStartVolume = 40000;
// The account's rights rows the commands check.
inline constexpr int kClientRecordRight = 0, kClientSetupRight = 1, kClientSearchRight = 2,
                     kClientBackupRight = 3, kClientPtzRight = 4, kClientRebootRight = 7;
inline constexpr int kClientSplitButtons = 9;
inline constexpr int kClientWidth = 928, kClientHeight = 698;
// The video window's place in the skin's middle cell.
inline constexpr RECT kClientVideoRect = {86, 58, 841, 626};

// Messages of the window to itself: the session logged in (its generation), and the end of a
// connection the connection reported (slot, generation).
inline constexpr UINT WM_CLIENT_SESSION_LOGIN = 0x52F0;
inline constexpr UINT WM_CLIENT_STARTED = 0x52F1;
// A decode thread's decoder failed to start: the window shows the box.
inline constexpr UINT WM_CLIENT_DECODER_INIT_ERROR = 0x52F2;
// The configuration record arrived: the setup window opens on it (wParam: the slot).
inline constexpr UINT WM_CLIENT_OPEN_REMOTE_SETUP = 0x5227;
// The local player asks for the slow-play bar (wParam: its play-bar flag).
inline constexpr UINT WM_CLIENT_SHOW_BOOKMARK_BAR = 0x5256;

// The split modes of buttons 320-328: 1, 4, 6, 7, 8, 9, 10, 13 and 16 tiles.
inline constexpr int kClientSplitModes[kClientSplitButtons] = {0, 1, 2, 3, 5, 6, 7, 13, 14};
// The split button of a mode, -1 for a mode no button shows.
int ClientSplitButtonOfMode(int mode);

// The only family the client's connection serves.
bool ClientServesFamily(int family);

// The notice a connection event's detail text stands for: socket creation 0/0, time-out 1/0, refused
// 1/1, a login ended by the recorder 3/0-7 or 15/0, a lost socket 2/0. False for the others.
bool ClientNoticeForConnectionDetail(const char* detail, int* event, int* sub);

// A play button's remote play control (1, 2, 3, 4, 7), kClientRemoteStop for Stop, 0 for nothing, from
// the connection's play mode, whether it is paused and whether it is stepping.
inline constexpr int kClientRemoteStop = -1;
int ClientRemotePlayControl(UINT button, int mode, bool paused, bool stepping);
// A play button's local play mode from the player's mode, 0 for nothing (Stop is the window's).
int ClientLocalPlayButtonMode(UINT button, int mode);

class CClientDlg;
// The connection's device windows in the client: the PTZ pad and its panels (client/ClientPtz.cpp). The
// setup window is the main window's own; the client has no older setup pages, web setup or log list.
class CClientDeviceWindows final : public IDeviceWindows {
public:
    explicit CClientDeviceWindows(CClientDlg& main) : m_main(main) {}
    bool RunRemoteSetup(int, DvrDB&) override { return false; }
    int RunOldSetupPage(const OldSetupPageArgs&, DbRecord&, DbRecord&) override { return kOldPageClosed; }
    bool OpenWebSetup(const std::string&, CProcess*) override { return false; }
    void ShowRemoteSetupError() override;
    MainGeometry GetMainGeometry() const override;
    // The pad at the main window's client origin + (730, 550), whatever place the connection proposes.
    IPtzPad* CreatePtzPad(int slot, SOCKET socket, const ScreenRect& place) override;
    IPtzPresetPanel* CreatePresetPanel(int slot, SOCKET socket, int panelMode,
                                       const ScreenRect& place) override;
    IDomeMenuPanel* CreateDomeMenuPanel(int slot, SOCKET socket, const ScreenRect& place) override;
    bool PtzChannelVisible(int slot, int screen, int channel) const override;
    void SetTilePtzState(int slot, int screen, int channel, int state) override;
    std::unique_ptr<IOldFwUpgradeDlg> CreateOldFwUpgradeDlg(int) override { return nullptr; }
    std::unique_ptr<INewFwUpgradeDlg> CreateNewFwUpgradeDlg(SOCKET, int) override { return nullptr; }
    void RunSystemMessage(int, const SystemMessageList&, int) override {}

private:
    CClientDlg& m_main;
};

class CImageViewDlg;
class CPreviewFileDlg;
class CRemoteSetupDlg;
class IPictureHolder;

class CClientDlg : public CDialog,
                   public IConnectionHost,
                   public ILiveScreenHost,
                   public IVideoThreadHost,
                   public IMultiScreenHost,
                   public IBookmarkBarHost,
                   public IAudioBufferSetting {
public:
    CClientDlg(const ClientSettings& settings, const ClientLocalPrefs& prefs, CClientProgramLog* log,
               bool playerOnly);
    ~CClientDlg() override;

    // Starts a connection to `login` in the one slot; false while one exists or in player-only mode.
    bool Connect(const SiteLogin& login);
    // Closes and deletes the connection, if any (user-interface thread).
    void Disconnect();
    // Live video of every channel of the recorder, or off when it runs.
    void ToggleLive();
    // Buttons 320-328 and 300-315.
    void SetSplitMode(int button);
    void SelectChannel(int channel);

    // The connection while it exists (user-interface thread; workers use WithSlotConnection).
    CDvrConnection* Session() const { return SlotConnection(0); }
    CMultiScreenDlg* VideoWnd() { return m_pVideoWnd.get(); }
    // The decoder library loaded at start (null when it is missing: the tiles are drawn undecoded).
    HMODULE DecoderLibrary() const { return m_hDecoderLib; }
    int PressedSplitButton() const { return m_nSplitButton; }
    const ClientLocalPrefs& Prefs() const { return m_prefs; }
    // Where the confirmed local setup is stored (the current user's registry unless a test says).
    void SetPrefsRoot(HKEY root) { m_hPrefsRoot = root; }
    // The resource library (null when it did not load), and its name (a test may name one that does not
    // exist).
    HRESMODULE ResLibrary() const { return m_hResLib; }
    inline static const char* s_pResLibName = "PdvrRes.dll";
    // Live starts by itself once a login is accepted (the command line's recorder).
    bool m_bLiveOnLogin = false;
    // Runs once from the window's loop after it is up (the command line's connection).
    std::function<void()> m_onShown;

    // What the connect button asks for when no connection exists: the recorder to connect to; false
    // when the user cancelled. Set by the program to its connect dialog.
    std::function<bool(SiteLogin* out)> m_pickRecorder;
    // Runs a notice box: IDOK or IDCANCEL. Empty: the skinned message box. Tests capture here.
    std::function<int(const ClientNoticeBox& box)> m_runNoticeBox;
    // Runs the password box: false when cancelled. Empty: the skinned box. Tests type here.
    std::function<bool(CString* typed)> m_runPasswordBox;
    // The notices shown, in order (event << 16 | sub).
    std::vector<LPARAM> m_shownNotices;
    // The connection events written, "state|detail", for tests and traces.
    std::vector<CString> ConnectionEvents() const;

    // ---- IConnectionHost ----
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
    void DisconnectSlot(int slot, HTREEITEM item, DWORD connGen) override;
    void StartAutoConnect(int slot) override;
    void WriteProgramLog(int recordSize, int kind, int subKind, int reserved, const char* user,
                         const char* site) override;
    void WriteConnectionEvent(const char* site, const char* state, const char* detail, const char* extra,
                              BOOL bBlink) override;
    bool StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut) override;
    bool FindSiteCameraNames(const char* host, const char* name,
                             char titles[kSiteCameraNames][kSiteCameraNameSize]) const override;
    void FillSiteChannels(int slot, int channels, HTREEITEM item) override;
    bool HasAudioOut() const override { return true; }
    bool IsHealthCheckOpen() const override { return false; }
    ILiveScreenHost* LiveScreens() override { return this; }
    IVideoThreadHost* VideoThreadHost() override { return this; }
    IEMapLive* EMapLive() override { return nullptr; }
    CEMapWindowGate::Use UseEMapLive() override { return {}; }
    // From the configuration request until the setup window closes (or the request was refused).
    bool IsRemoteSetupActive() const override;
    // The shared remote panel over this window's connection (client/ClientRemoteWindows.cpp).
    IRemotePanel* CreateRemotePanel(int slot) override;
    IRemotePlayHost* RemotePlayHost() override { return nullptr; }
    BYTE* AcquireTransferBuffer(const CDvrConnection*) override { return nullptr; }
    void ReleaseTransferBuffer(const CDvrConnection*) override {}
    ITransferWriter* CreateTransferWriterOld(int, int, DWORD, DWORD) override { return nullptr; }
    DvrDB* MainDvrDB() override { return &m_DvrDB; }
    DbImageSet* MainDbImages() override { return &m_DbImages; }
    IDeviceWindows* DeviceWindows() override { return &m_deviceWindows; }
    void ShowRemoteSetupError() override;
    void SetPtzPadMark(int, bool) override {}
    int DateFormat() const override { return m_prefs.m_nDateFormat; }

    // ---- ILiveScreenHost and IVideoThreadHost: Multi mode, one screen ----
    int ScreenMode() const override { return 0; }
    IMultiScreen* MultiScreen(int screen) override;
    ISingleScreen* SingleScreen() override { return nullptr; }
    int HeardScreen() const override { return 1; }
    void SetScreenSplitButton(int screen, int button) override;
    void SetPlayClock(int screen, DWORD recordingTime) override;
    bool SlotSource(int slot, int* generation, int* family) const override;
    int ScreenSource(int screen) const override;
    void LocalPlaySource(int* generation, int* family) const override;
    void SetScreenTileBuffer(int screen, int channel, BYTE* buffer) override;
    IMultiTiles* MultiTiles(int screen) override { return MultiScreen(screen); }
    const CFfmpegBinding* Ffmpeg() const override { return &m_ffmpeg; }
    CCriticalSection* FFmpegOpenLock() override { return &m_csFFmpegOpen; }
    bool VideoChannel(int slot, int channel, int screen, VideoChannelInfo* out) const override;
    int DeinterlaceSetting() const override;
    // The connection's decode objects are the client's own H.264 threads.
    CDecodeQueue* MakeDecodeObject(int slot, int screen, int channel) override;

    // ---- IAudioBufferSetting: AudioBuf 1 for live audio, 2 for remote play, 3 for the local player ----
    int AudioBufferSetting(int slot) const override;

    // ---- IMultiScreenHost ----
    bool ScreenRecorder(int index, ScreenRecorderState* out) const override;
    void SelectScreenPanel(int) override {}
    void LocalState(int index, ScreenLocalState* out) const override;
    void ChangeScreenSplit(int index, int mode, int button) override;
    void PressScreenSplitButton(int index, int button) override;
    void RequestShownChannels(int index, WORD visibleChannels) override;
    void FollowPtzChannel(int, int) override {}
    CWnd* MainWindow() override { return this; }
    // The monitor that holds the main window's centre (the first of four), else the primary one.
    int PrimaryMonitor() const override;
    bool CopyLivePicture(int index, int channel, std::size_t bytes, std::vector<BYTE>* out) override;
    bool StartSnapshot(int index, ScreenSnapshot&& shot, const char* prefix) override;
    // Snapshot workers still running (tests wait for them).
    int RunningSnapshots() const;

    // ---- the play row, sound and volume (client/ClientPlayControls.cpp); user-interface thread ----
    // Opens the PC's mixer when the window starts; empty: no mixer (tests hand in a stand-in).
    std::function<std::unique_ptr<IMasterVolume>()> m_openMixer;
    // Takes the player of a downloaded recording and enables the play buttons; false while one plays.
    bool StartLocalPlay(std::unique_ptr<IClientLocalPlayer> player);
    // Stops and deletes the local player, if any: the play buttons are disabled again.
    void StopLocalPlay();
    IClientLocalPlayer* LocalPlayer() const { return m_pFilePlayer.get(); }
    // Plays the downloaded sets of the client's download folder from second `t` (0: the first):
    // "No data!" when there is nothing, false when no player started.
    bool PlayDownloads(DWORD t);
    // The folder of the client's downloads: "Download" under the save root, or under the current
    // folder in player-only mode.
    std::filesystem::path DownloadFolder() const;
    // Window work the player's reading thread posted (WM_CLIENT_PLAYER_UI).
    void OnPlayerUi(int kind, LPARAM value);
    CSkinSlider& PositionSlider() { return m_sliderPosition; }
    IClientVideoHost& VideoHost() { return m_videoHost; }
    int AudioChannel() const { return m_nAudioChannel.load(); }
    void SetAudioChannel(int channel) { m_nAudioChannel = channel; }
    // The play buttons other than record, enabled by the players while a playback runs.
    void EnablePlayButtons(bool enable);
    // What a play-mode change shows: its play button pressed and the others released, and the bar's.
    void ShowPlayModeButtons(const ClientPlayModeEffect& effect);
    bool IsPlayButtonPressed(UINT id) const;
    bool IsMuted() const { return m_bMuted.load(); }
    int Volume() const { return m_nVolume; }
    CBookmarkBarDlg* BookmarkBar() const { return m_pBookmarkBar; }

    // ---- IBookmarkBarHost ----
    bool SetLocalPlayMode(int mode) override;
    CRect VideoArea() const override;
    void BookmarkBarGone(CBookmarkBarDlg* bar) override;
    // ---- remote search and setup (client/ClientRemoteWindows.cpp); user-interface thread ----
    // The window the connection's posts of a target go to (the remote panel, its pages, the setup
    // window), null when none is open.
    HWND RoutedWindow(PostTarget target) const { return m_routes.Find(target, 0); }
    CWindowRoutes& Routes() { return m_routes; }
    // A one-line box with OK, as the notices show theirs (the remote panel's messages).
    void ShowTextBox(const CString& text);
    // The running setup window, null otherwise; tests drive it from the hook, called once it is built,
    // before it runs.
    CRemoteSetupDlg* RunningSetup() const { return m_pSetupDlg; }
    std::function<void(CRemoteSetupDlg&)> m_onRemoteSetup;
    // The shown picture of a channel to an area editor's or log viewer's canvas, w x (h - 8); nothing
    // when the channel is not on a shown tile. The area form hands it over without an owner.
    void GrabChannelPicture(IPictureHolder& holder, int channel, bool forArea);

    // ---- PTZ (client/ClientPtz.cpp); user-interface thread ----
    // Pan (0) or Zoom (1), as its button and the pad's keys run it: with live video, the pad opens in
    // that mode, switches to it, or closes when it shows it already; without the right it closes.
    void PtzMode(int mode);
    // The connection's pad while it is open.
    IPtzPad* PtzPad() const;
    int m_nPtzOpenMode = 0;  // the mode the next pad opens in
    std::atomic<bool> m_bPtzDomeMenuOpen{false};

    // The Load command's file dialog and picture view while they are open.
    CPreviewFileDlg* m_pPreviewFileDlg = nullptr;
    CImageViewDlg* m_pImageView = nullptr;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnOK() override {}      // Enter does not close the window
    void OnCancel() override {}  // nor Escape: only Quit does
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;

private:
    friend class CClientVideoHost;
    void OnNotice(int event, int sub);
    void OnDecoderInitError();
    // A box as the notices run it: IDOK or IDCANCEL.
    int RunBox(const ClientNoticeBox& box, double widthFactor);
    // ---- commands (client/ClientCommands.cpp) ----
    void OnFullScreen();
    void OnOsd();
    void OnArrange();
    void OnSaveImage();
    void OnLoadImage();
    void ReapSnapshots();
    void OnRecord();
    void OnReboot();
    // Notice 20: the right, the login password, then "Reboot DVR?".
    void RebootPrompt();
    // The buttons whose windows are not built yet: their rights checks, then a box that says so.
    void OnUnbuiltWindow(UINT id);
    // Remote Search: the remote panel runs modally over the connection.
    void OnRemoteSearch();
    // Remote Setup: the right, the password for some recorders, then the configuration request; its
    // answer opens the setup window (OnOpenRemoteSetup).
    void OnRemoteSetup();
    void OnOpenRemoteSetup();
    // The pad's keys (action 0 pressed, 1 released; key 0-3 directions, 4 the preset keys) and its
    // presets, handed to the connection while live video runs.
    void OnPtzPadKey(int action, int key);
    void OnPtzPreset(int kind, int number);
    // While the pad drives a channel (the recorder answered it has PTZ), the layout stays.
    bool PtzHoldsTheLayout() const;
    // The local setup window on a copy of the preferences; OK makes the copy the preferences, stores
    // them and applies what takes effect at once.
    INT_PTR OpenLocalSetup();
    void ApplyLocalPrefs(const ClientLocalPrefs& prefs);
    void CreatePlayRow();
    void OnPlayControl(UINT id);
    void OnAudio();
    void OnSound();
    void OnVolume(int pos);
    void OnShowBookmarkBar(WPARAM playBar);
    void DestroyBookmarkBar();
    // The texts and pictures come from the resource library beside the program, current while the
    // window exists; without it they are empty and the program runs on.
    void InitResources();
    void FreeResources();

    // Opens the mixer, keeps what it found, unmutes and sets the start volume; gives it back at the end.
    void OpenMixer();
    void RestoreMixer();
    void NoAuthority();
    bool HasRight(int row) const;
    // The login password typed again; the typed text is wiped either way.
    bool AskLoginPassword();
    void OnConnClosed(int slot, DWORD gen);
    void OnSessionLogin(DWORD gen);
    void OnQuit();
    // Posts one notice for the connection of `gen`: the first outcome of a connection is the one shown.
    void PostConnectionNotice(DWORD gen, int event, int sub);
    void SendVisibleChannels(WORD visible);
    void ShowSplitButtons();

    ClientSettings m_settings;
    ClientLocalPrefs m_prefs;
    // Where the preferences are stored (the current user's registry, or a test's store).
    HKEY m_hPrefsRoot = HKEY_CURRENT_USER;
    CClientProgramLog* m_pLog;
    bool m_bPlayerOnly;

    // The slot: the connection, its generation and its login record, under one lock.
    mutable CCriticalSection m_csSlot;
    CDvrConnection* m_pSession = nullptr;
    // The session's generation (bit 32 set) while there is one, else 0: a connection posts while it
    // holds its own locks (the panel's), which a window's call into it takes under the slot lock, so
    // a post must not take the slot lock.
    std::atomic<std::uint64_t> m_sessionGen{0};
    ConnSlotRecord m_slotRecord;
    DWORD m_nNoticeGen = 0;  // the last connection a notice was posted for
    std::atomic<int> m_nWorkers{0};
    std::atomic<int> m_nClosing{0};
    std::atomic<HWND> m_hPostTarget{nullptr};
    mutable CCriticalSection m_csEvents;
    std::vector<CString> m_events;
    // Where the connection's posts to the windows other than this one go.
    CWindowRoutes m_routes;
    CRemoteSetupDlg* m_pSetupDlg = nullptr;
    CClientDeviceWindows m_deviceWindows{*this};

    // The video window's tile buffers, one picture of 720 x 576 in RGB24 each: the decoder library
    // writes into them. Declared first, so they outlast the window.
    std::unique_ptr<BYTE[]> m_pTileBuffers[kClientChannels];
    std::unique_ptr<CMultiScreenDlg> m_pVideoWnd;
    HMODULE m_hDecoderLib = nullptr;
    // The resource library and the module that was current before it (see InitResources).
    HRESMODULE m_hResLib = nullptr;
    HRESMODULE m_hResPrevious = nullptr;
    CClientVideoHost m_videoHost{*this};
    std::atomic<bool> m_bWholePictures{false};
    std::atomic<DWORD> m_dwPlayClock{0};
    std::atomic<int> m_nAudioChannel{0};
    SaveImageTable m_pSaveImage;
    CFfmpegBinding m_ffmpeg;
    CCriticalSection m_csFFmpegOpen;
    DvrDB m_DvrDB;
    DbImageSet m_DbImages;
    bool m_bNoticeOpen = false;
    int m_nSplitButton = 8;

    std::unique_ptr<IClientLocalPlayer> m_pFilePlayer;
    CBookmarkBarDlg* m_pBookmarkBar = nullptr;
    std::unique_ptr<IMasterVolume> m_pMixer;
    int m_nSavedVolume = -1, m_nSavedMute = -1;
    std::atomic<bool> m_bMuted{false};  // read by the local player's reading thread
    int m_nVolume = kClientStartVolume;

    CButton m_btnChannel[16];
    // 340-346 by index; 344 (index 4) is m_btnRecord and stays unused here.
    CButton m_btnPlay[kClientPlayButtons];
    CButton m_btnSound, m_btnAudio;
    CSkinSlider m_sliderVolume, m_sliderPosition;
    int m_nBarPressed = 0;
    CButton m_btnSplit[kClientSplitButtons];
    CButton m_btnConnect, m_btnQuit, m_btnVersion, m_btnLive;
    CButton m_btnFull, m_btnOsd, m_btnArrange, m_btnSave, m_btnLoad, m_btnRecord, m_btnPan, m_btnZoom,
        m_btnRemoteSearch, m_btnRemoteSetup, m_btnLocalSearch, m_btnLocalSetup, m_btnFirmware, m_btnReboot,
        m_btnMinimize;
};
