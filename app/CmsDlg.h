// The main window of Zelkom: the skin, the top bar, the screen area and the site tree. The program's
// state (branding, clock, preferences, logs, sites, connections, live screens, the decoders' locks) is
// its application object's, CZelkomApp, reached through App(), which is also the host the connections
// call; the window does for it what only the window can (IMainWindowHook).
// The window is the program's: its modal loop is the program's loop, its start-up and shut-down the
// program's, and its private messages are how the connections' threads reach the user interface.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainRemotePlay.h"
#include "app/MainRuntime.h"
#include "app/MainSkin.h"
#include "app/MainWindowHook.h"
#include "app/MainWindowParts.h"
#include "app/NoticeHost.h"
#include "app/Notices.h"
#include "platform/base/Types.h"
#include "platform/sys/CriticalSection.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/WinDefs.h"
#include "platform/ui/Wnd.h"
#include "protocol/Transport.h"

// Our own messages and timers of the main window.
// Its own number: WM_REMOTE_SETUP_ERROR is 0x5291.
constexpr UINT WM_CONNECT_START_SITES = 0x5292;
constexpr UINT_PTR kFrozenRepaintTimer = 21090;  // 300 ms after a split change on a frozen live screen
constexpr UINT_PTR kScreenFeedTimer = 21091;     // the screens' copies of their recorders' facts
constexpr UINT_PTR kPlayRepaintTimer = 21092;    // a play screen's picture after a play control

class CDigitalClockWnd;
class CHealthCheckDlg;
class IHealthCheckHost;
class CMainFilePlayerHost;
class CMainLocalPlayHost;
class CMainMessages;
class CMainMulti;
class CMainTopBar;
class CPcStatusDlg;
class CScreenControls;
class CSingleScreenParts;
class CSiteTreeCtrl;
class CZelkomApp;
class IBackupWriter;
class IClockHost;
class IMasterVolume;
class IMultiScreen;
class IMultiScreenWindow;
class IRemotePanel;
class ISingleScreenWindow;
class ITransferWriter;
struct BackupWriterOptions;
struct BookmarkRecord;
struct DrawModeRule;
struct LocalEventItem;
struct PcStatusSources;
struct PendingConnect;
struct PlayList;
struct ScreenEventIndex;
struct ScreenSnapshot;
struct SiteGroupRecord;
struct SiteMenuState;
struct SiteTreeJob;
struct SiteTreeLinks;
struct StartSite;
struct SystemMessageList;
using SiteTable = std::vector<SiteGroupRecord>;

class CCmsDlg : public CDialog, public IMainWindowParts, private IMainWindowHook {
    // First: built before the members that reach it, gone after them.
    std::unique_ptr<CZelkomApp> m_pApp;
    // What only the window reaches, built before the controls and gone after them.
    CGlobalSendLock m_SendLock;  // the process's: it outlives every sender
    CMainSkin m_skin;
    CMainRuntime m_runtime;  // what the program holds of the desktop
    // A stand-in for the PC's mixer that a test gives before the window is created; null: the PC's.
    std::unique_ptr<IMasterVolume> m_pStartMixer;
    // The window's size (the primary monitor's work area).
    int m_nWidth = 0, m_nHeight = 0;
    CMainNoticeHost m_noticeHost{*this, nullptr, [this] { EndSaveImageBatch(); }};
    CMainRemotePlay m_remotePlay{*this};
    // Frozen live screens (bit per screen) repainted when kFrozenRepaintTimer fires.
    WORD m_wFrozenRepaint = 0;
    bool m_bEMapOpen = false;
    CImageList m_treeImages;
    std::vector<PendingConnect> m_pendingConnects;  // Connect on the root or a group, one per tick
    HTREEITEM m_hDragItem = nullptr;
    std::unique_ptr<CImageList> m_pTreeDragImage;
    // The PC-time clock's host, which the clock window reaches.
    std::unique_ptr<IClockHost> m_pClockHost;

public:
    // The Multi screens' side, which WindowProc asks of every message: it goes after the controls,
    // whose destruction still sends the window focus messages.
    std::unique_ptr<CMainMulti> m_pMulti;
    CMainMulti* Multi() const { return m_pMulti.get(); }

    CCmsDlg();
    ~CCmsDlg() override;
    CCmsDlg(const CCmsDlg&) = delete;
    CCmsDlg& operator=(const CCmsDlg&) = delete;

    // The program's state this window draws and commands.
    CZelkomApp& App() { return *m_pApp; }
    const CZelkomApp& App() const { return *m_pApp; }

    // ---- start-up and shut-down ---------------------------------------------------------------
    // The shut-down, once, then the window goes (DoModal calls it when the loop ends).
    BOOL DestroyWindow() override;

    // The sites named on the command line.
    std::vector<StartSite> m_startSites;
    // A stop signal or a logout that came before the window was up: it closes as soon as it is.
    std::atomic<bool> m_bEndRequested{false};

    // The private messages' table (app/MainMessages.cpp).
    CMainMessages& Messages() { return *m_pMessages; }

private:
    std::unique_ptr<CMainMessages> m_pMessages;

public:
    // The Connection Log button's blink (0 normal, 1 selected); the top bar draws it.
    void SetConnLogButtonState(int state);
    // Both notices, for the notice popups.
    LRESULT OnNotice(bool bError, WPARAM w, LPARAM l);
    // A box of one to three lines over this window at opacity nAlpha, each as wide as its text in the
    // font of pMeasure (default: this window) times 1.2; IDOK or IDCANCEL.
    int RunMainBox(int nLines, const CString* lines, int nButtonMode, BYTE nAlpha = 255,
                   CWnd* pMeasure = nullptr);

    // The window's size (the primary monitor's work area); the monitors, decoder libraries, mixer and
    // screen saver are m_monitors' and m_runtime's.
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    // The main window's WM_CONN_CLOSED (slot, generation).
    void OnConnClosed(WPARAM wParam, LPARAM lParam);

    // ---- Talk (app/MainSound.cpp) ----
    // WM_LISTEN_STARTED / WM_LISTEN_STOPPED (slot, connection generation): the recorder accepted
    // talk, or refused or ended it. A message about an older connection of the slot does nothing.
    LRESULT OnListenStarted(WPARAM wParam, LPARAM lParam);
    LRESULT OnListenStopped(WPARAM wParam, LPARAM lParam);

    // The decode objects' host is the application's (App().Decode()); the window takes its
    // WM_RESTART_VIDEO_THREAD.
    LRESULT OnRestartVideoThread(WPARAM w, LPARAM l);

    // Free and total megabytes where the save root is; false when it cannot be saved to.
    bool GetSaveDiskSpace(int& freeMB, int& totalMB) const;

    // The monitors.
    MonitorTable m_monitors;
    // A stand-in for the PC's mixer, given before the window is created; none: the PC's.
    void SetStartMixer(std::unique_ptr<IMasterVolume> mixer) { m_pStartMixer = std::move(mixer); }
    CNoticePopups m_notices{m_noticeHost};
    // The skin of a W x H window, its logo from the program's folder.
    void LoadMainSkin(int W, int H) { m_skin.LoadMainSkin(W, H, ExecutableDir()); }
    BOOL OnEraseBkgnd(CDC* pDC, bool bStrip) { return m_skin.OnEraseBkgnd(pDC, bStrip); }
    // The window's erase: the skin, with the panel strip while the current view is laid out (Multi).
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnStatusNotice(WPARAM w, LPARAM l);
    LRESULT OnErrorNotice(WPARAM w, LPARAM l);
    // The skin font of a point size over the window's current font; the boxes' prompts use it.
    void GetSkinFont(LOGFONT* out, int nPointSize) const;
    // The shown picture of (slot, channel) to an area editor's or log viewer's canvas; nothing when the
    // channel is not on screen. The area form hands it over without an owner.
    void GrabChannelPicture(IPictureHolder& holder, int slot, int channel) {
        GrabPicture(holder, slot, channel, this);
    }
    void GrabChannelPictureForArea(IPictureHolder& holder, int slot, int channel) {
        GrabPicture(holder, slot, channel, nullptr);
    }

    // ---- top bar and screen controls ---------------------------------------------------------------
    // Both objects are made and laid out by OnInitDialog; the window's commands, tooltips, volume
    // sliders and geometry go to them. Window members of those names forward (app/MainControls.cpp).
    CScreenControls& Screens() { return *m_pScreens; }
    const CScreenControls& Screens() const { return *m_pScreens; }
    CMainTopBar& TopBar() { return *m_pTopBar; }
    const CMainTopBar& TopBar() const { return *m_pTopBar; }

private:
    std::unique_ptr<CScreenControls> m_pScreens;
    std::unique_ptr<CMainTopBar> m_pTopBar;

public:
    void LayoutScreenButtons();
    void LayoutTopButtons();
    void InitToolTips();
    BOOL OnToolTipNeedText(NMHDR* pHdr);
    LRESULT OnNcHitTest(CPoint point) override;
    void OnExitSizeMove() override;
    void LayoutMainWindow(int left, int top, int right, int bottom);
    void SetSingleSplit(int nMode, int nButton);
    void SelectSingleGroup(int nGroup);
    void ShowAllScreens();
    void SelectScreenPanel(int nPanel);
    void SelectView(int nView);
    void ChangeScreenSplit(int nScreen, int nMode, int nButton);
    void CloseMultiScreens() override;
    // IMainWindowParts, on the connection table, the runtime and the monitor table.
    bool IsRemoteSetupActive() const override;
    // The slot's remote panel window, the application's m_makeRemotePanel (app/MainRemotePanel.cpp).
    IRemotePanel* MakeRemotePanel(int slot);
    // The older generation's transfer writer of a slot (app/MainTransfer.cpp).
    ITransferWriter* MakeTransferWriter(int slot, int subType, DWORD start, DWORD end);
    // The backup pages' writer of a newer download on the slot, named `fileName` (empty: by time):
    // handed to the connection and started only once it took it; null when it did not.
    IBackupWriter* StartBackupWriter(int slot, DWORD announcedKb, std::string fileName);
    IBackupWriter* StartBackupWriter(int slot, DWORD announcedKb, std::string fileName,
                                     BackupWriterOptions options);
    // A writer could not write its set: the slot's transfer stopped and one box.
    void OnTransferWriteFailure(int slot);
    std::shared_ptr<class CMainTransferHost> m_pTransferHost;
    // The transfer bar, from a writer's start notice to its end (app/MainTransfer.cpp).
    void OnTransferStart(int slot, LPARAM total);
    void OnTransferProgress(LPARAM position);
    void OnTransferEnd();
    class CTransferBarDlg* TransferBar() const;
    CMainTransferHost& TransferHost();
    // ---- Bookmarks of downloaded recordings (app/MainBookmark.cpp) ----
    // The slot for the next bookmark in the local model's file, -1 when its 64 are used.
    int CountBookmarks();
    // Writes table record `index` to the local model's file; -1 writes nothing.
    void WriteBookmark(int index);
    // Bookmark - Add for the recording `vidPath` playing at `time`, named `name`: the next slot, or
    // the "Bookmark is full" notice; an empty name writes nothing. The slot written, else -1.
    int AddBookmark(DWORD time, const std::string& vidPath, const CString& name);
    // The local model's bookmark file, kBookmarkSlots records.
    std::vector<BookmarkRecord> m_bookmarks;
    // ---- The local search window (app/MainLocalSearch.cpp) ----
    // Runs it modally on screen index `screen` (0: opened for the log) at page 0 (Search) or 1 (Log).
    void RunLocalSearch(int screen, int initialPage, bool bookmarkMode);
    // Play x-3 away from remote play: the model chooser, then the window ("Mpeg4" is the older
    // generation's own player). SubP x-4: Bookmark - Add; SubP x-5: the window's bookmark page for the
    // last model.
    bool OnLocalPlayButton(int screen, int button, bool sub);
    // What the local player plays, per screen index 1-16; released before a new list.
    std::vector<PlayList> m_localPlayLists;
    // Per screen index 1-16: the event rows of the local event list that started its playback.
    std::vector<ScreenEventIndex> m_screenEvents;
    // A file player's start from the local search window or an event jump: the screen keeps the list,
    // and its panel shows the player's sub-buttons (the event jumps for models 4 and 5 with events).
    bool StartLocalFilePlayback(int screen, PlayList list, int localModelIndex);
    // SubP x-6 / x-7 on a file player's screen: plays the downloads from the previous or next event of
    // the screen's index.
    void OnLocalEventJump(int screen, bool forward);
    class CLocalSearchDlg* m_pLocalSearch = nullptr;
    CLocalSearchDlg* LocalSearch() const { return m_pLocalSearch; }
    bool IsLiveRequestPending() const override;
    bool IsRemotePlayActive() const override;
    IMasterVolume* Mixer() const override;
    std::vector<MONITORINFO> Monitors() const override;
    int PrimaryMonitor() const override;
    void AfterScreenSplit(int nScreen, bool bSmartOn) override;
    // The live screens follow the controls' mode, view and heard panel after each command.
    void SyncLiveScreens();
    // ---- Remote setup, PTZ, log list and firmware (app/MainSetup.cpp) ----
    // The relay item last toggled.
    std::atomic<int> m_nLastRelayItem{0};
    // ---- Multi screen windows and saved screen positions (app/MainMulti.cpp) ----
    void SaveScreenPosition(int slot);
    void LoadScreenPosition(int slot, bool bAuto);
    // ---- Single screen window (app/MainSingle.cpp) ----
    std::unique_ptr<CSingleScreenParts> m_pSingleParts;
    // ---- E-Map command (app/MainControls.cpp) ----
    // Runs the e-map window (its issue's; tests' fakes); empty: there is none, and the command says it
    // is not available without stopping anything.
    std::function<void()> m_runEMapWindow;
    // ---- Save image: the shown tiles of either mode to the snapshot workers (app/MainSaveImage.cpp) ----
    // Copies up to `bytes` of the picture of the slot's channel under its decode object's lock; false
    // without a live decode object.
    bool CopyLivePicture(int slot, int channel, std::size_t bytes, std::vector<BYTE>* out);
    // One worker in a free table entry for screen 0 (Single) or 1-16 (Multi); false when none started.
    bool StartScreenSnapshot(int screen, ScreenSnapshot&& shot, const char* prefix);
    // Tests answer the file-name box here; empty: the real box.
    std::function<bool(CString* name)> m_askImageName;
    // ---- end of Save image ----
    // The notices' OK answers that call the configuration exchange; false when not one of them.
    bool SetupNoticeAction(NoticeAction action, int slot, DWORD gen);
    // ---- site dialogs (app/MainSiteDialogs.cpp): group and site editor, Connection Log, System Message,
    // local chooser ----
    // The System Message window on a log list (the device windows' when a test gives them).
    void ShowSystemMessage(int slot, const SystemMessageList& list);
    // The site dialog running now, null when none (tests close it).
    CDialog* m_pSiteDialog = nullptr;
    CDialog* SiteDialog() const { return m_pSiteDialog; }
    // The e-map window's live sequence: 0 as E-Map opens, one up at each channel information.
    std::atomic<int> m_nEMapLiveSeq{0};
    // ---- end of the site dialogs ----

    // ---- site tree, its menus and the Connect dialog (app/MainSites.cpp, app/SiteTree.*,
    // app/SiteMenus.*, app/ConnectDlg.*) ----
    CSiteTreeCtrl& SiteTree() { return *m_pSiteTree; }
    const CSiteTreeCtrl& SiteTree() const { return *m_pSiteTree; }
    SiteTreeLinks& TreeLinks() { return *m_pTreeLinks; }
    const SiteTreeLinks& TreeLinks() const { return *m_pTreeLinks; }

private:
    std::unique_ptr<CSiteTreeCtrl> m_pSiteTree;
    std::unique_ptr<SiteTreeLinks> m_pTreeLinks;

public:
    bool m_bTreeDragging = false;
    // Tests answer the password box and see the boxes here; empty: the real boxes.
    std::function<bool(CString& password)> m_askPassword;
    std::function<void(const CString& line)> m_showBox;
    // Tests stand in for the save drive's free space (MiB) here; empty: GetSaveDiskSpace.
    std::function<bool(int& freeMB)> m_freeSpaceStandIn;
    void LoadSiteTree();
    void RebuildSiteTree(const SiteTable& table);
    void MarkConnectedSites(SiteTable& table) const;
    int GetTreeItemLevel(HTREEITEM item) const;
    int GetSlotOfTreeItem(HTREEITEM item) const;
    void ResolveTreeItem(HTREEITEM item, BOOL* isSite, int* slot, int* channel) const;
    // The site item of `siteText` in `group`, null when the tree has none.
    HTREEITEM FindSiteItem(const char* group, const char* siteText) const;
    bool OnSiteTreeNotify(NMHDR* hdr, LRESULT* result);
    void OnTreeBeginDrag(HTREEITEM item);
    void OnSiteMenuCommand(UINT command);
    // The tree work the connections' threads queued.
    void RunSiteTreeWork();
    // ---- end of site tree ----
    // ---- PC status window (app/MainStatus.cpp) ----
    // One at a time: a second command focuses the open one. It clears the pointer when it goes.
    CPcStatusDlg* m_pPcStatus = nullptr;
    CPcStatusDlg* PcStatus() const { return m_pPcStatus; }
    std::unique_ptr<PcStatusSources> m_pPcStatusSources;
    void OpenPcStatus();
    void ClosePcStatus();
    // ---- Health check window (app/HealthCheckHost.cpp) ----
    CHealthCheckDlg* m_pHealthCheck = nullptr;
    CHealthCheckDlg* HealthCheck() const { return m_pHealthCheck; }
    std::unique_ptr<IHealthCheckHost> m_pHealthHost;
    void OpenHealthCheck();
    void CloseHealthCheck();
    // ---- Local setup window (app/MainLocalSetup.cpp) ----
    // Runs it modally over the preferences' record; OK applies at once, anything else restores.
    INT_PTR OpenLocalSetup();
    // The draw-mode row's state from the deciding screen (the Single screen in Single mode, the first
    // Multi screen in Multi mode) and what the screens show.
    DrawModeRule LocalDrawModeRule();
    // ---- Image view (app/MainImageView.cpp): the Load command's file dialog, then the picture ----
    // Set while each runs, for the tests that drive them.
    class CPreviewFileDlg* m_pPreviewFileDlg = nullptr;
    CPreviewFileDlg* PreviewFileDlg() const { return m_pPreviewFileDlg; }
    class CImageViewDlg* m_pImageView = nullptr;
    CImageViewDlg* ImageView() const { return m_pImageView; }
    // Answers the path shown, empty when the dialog was cancelled.
    CString OpenViewImage();
    // ---- end of image view ----

    // Digital clock (app/MainClock.cpp): the PC-time clock, made at start and ended at shut-down.
    std::unique_ptr<CDigitalClockWnd> m_pClock;
    // Playback clocks, one per Multi screen (1-16) a newer remote play took: made once on
    // WM_PLAY_CHANNEL_WINDOW, ended when that play stops (from a connection's thread too) and at shut-down.
    CCriticalSection m_csPlayClocks;
    std::unique_ptr<CDigitalClockWnd> m_pPlayClockWnd[16];  // under m_csPlayClocks
    void CreatePlayClockWnd(int slot, int screen);
    void DestroyPlayClockWnd(int screen);
    // ---- The older generation's local player (app/MainLocalPlay.cpp) ----
    // The one player (null: none); StopLocalPlayback ends and deletes it, and releases the lists.
    class CLocalPlay* m_pLocalPlay = nullptr;
    CLocalPlay* LocalPlay() const { return m_pLocalPlay; }
    void StopLocalPlayback();
    // A new player on screen 1-16 in place of any other; false when it found nothing or was cancelled.
    bool StartLocalPlay(int screen);
    CMainLocalPlayHost& LocalPlayHost();
    // A play button of a panel: the player on its screen, or the Playback button's model choice.
    // The panel sliders while the player runs on their screen (wParam id, lParam position).
    bool OnLocalPlaySlider(UINT message, UINT id, int pos);
    // ---- The player of downloaded recordings (app/MainFilePlayer.cpp) ----
    // The one player (null: none), which StopLocalPlayback ends too.
    class CFilePlayer* m_pFilePlayer = nullptr;
    CFilePlayer* FilePlayer() const { return m_pFilePlayer; }
    // A new player of `list` on screen 1-16 in place of any other; false when it cannot play.
    // The list becomes the screen's (the bookmark and file list pages read it) once any earlier player
    // is gone; a player that cannot start leaves neither list nor player.
    bool StartFilePlayer(int screen, PlayList list, int localModelIndex);
    void StopFilePlayer();
    // The downloaded recording of the local model covering `t` played on screen 1-16 (an event jump):
    // the sets left out as damaged get one box, nothing to play the "No data!" notice.
    bool OpenDownloadedFile(int screen, std::int32_t t);
    void FreeRecordingList(int screen);
    // An event jump of the player of downloads on `screen` over the screen's event items (in list
    // order): the target's recording opened; false when there is no target.
    bool JumpLocalEvent(int screen, bool forward, const std::vector<LocalEventItem>& items);
    // Bookmark - Add on `screen`: the playing recording at the player's clock, named in a box (tests
    // answer in its place); the slot written, else -1.
    int AddBookmarkFromPanel(int screen);
    std::function<bool(CString* name)> m_askBookmarkName;
    // The E-Map command: what the screens show and the local players stop, then the e-map window
    // runs; false when there is no e-map window.
    bool EMapCommand();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    // ---- what the window alone calls, or its controls through IMainWindowParts ----
    void OnPaint() override;
    // The per-channel counts of units assembled and dropped of the slot's connection, also traced.
    CString LiveCounts(int slot) const;
    // A play panel button of a screen in remote play goes to its recorder's play controls; false for
    // another id or a screen not in remote play.
    bool OnRemotePlayButton(UINT nId) override;
    // Audio1-Audio4 and Single mode's "Audio": the screen's heard channel moves on.
    void OnAudioSelect(UINT nId);
    int FindOtherMonitor() const;
    void SetScreenSplit(int nScreen, int nMode);
    void ApplyScreenArrangement(int nPanel);
    // The screen windows open and close with the mode; while one is closed the steps that need it are
    // skipped.
    void OpenSingleScreen() override;
    void CloseSingleScreen() override;
    void OpenMultiScreens() override;
    void ClearLiveMasks() override;
    void BumpLiveSequences() override;
    ISingleScreenWindow* SingleScreen() const override;
    IMultiScreenWindow* MultiScreen(int index) const override;
    int ScreenOsdMode(int index) const override;
    void SetScreenOsdMode(int index, int mode) override;
    bool IsLocalPlayOnScreen(int index) const override;
    void LayoutWindowParts(int nWidth, int nHeight) override;
    // Multi screen 0-15 as the connections see it; null while the Multi screens are not open.
    virtual IMultiScreen* LiveScreen(int nScreen) const;
    bool SingleScreenCommand(UINT nId) override;
    // The Smart command: the Single screen's smart display, or in a Multi view of layout 1-5 all 16
    // screens' together; the Smart button shows whether it runs. True: the command was taken.
    bool SmartCommand() override;
    // OnInitDialog runs the start-up: InitMainWindow (monitors and size, branding, InitRuntime), the
    // preferences and save root, "Program start", event.log, the site table, the title, the screen
    // saver held off; the command-line sites are connected once the loop runs. InitRuntime: program
    // version, UTC offset, decoder libraries, mixer.
    void InitMainWindow();
    void InitRuntime();
    static void DrawSkinPiece(CDC* pDC, const CBitmap& bmp, const CRect& rc, bool bStretch) {
        CMainSkin::DrawSkinPiece(pDC, bmp, rc, bStretch);
    }
    bool HandOverPicture(IPictureHolder& holder, int family, bool bYuv, const BYTE* buffer, size_t size,
                         int width, int height) {
        return ::HandOverPicture(holder, this, family, bYuv, buffer, size, width, height);
    }
    bool HandOverPictureForArea(IPictureHolder& holder, int family, bool bYuv, const BYTE* buffer,
                                size_t size, int width, int height) {
        return ::HandOverPictureForArea(holder, family, bYuv, buffer, size, width, height);
    }
    void GrabPicture(IPictureHolder& holder, int slot, int channel, void* owner);
    // The recorders connected from the command line ask live video once logged in, the first for
    // screen 1.
    void StartLiveOnLogin();
    void OnRegistration();
    void OnConnect();
    void OnSmart();
    void OnArrange();
    void OnSaveImage();
    void OnViewImage();
    void OnEMap();
    void OnSetup();
    void OnOsd();
    void OnFull();
    void OnConnectionLog();
    void OnPcStatus();
    void OnMinimize();
    void OnMaximize();
    void OnHealthCheck();
    void OnSingle();
    void OnMulti();
    void OnVersion();
    void OpenSingleScreenWindow();
    void CloseSingleScreenWindow();
    ISingleScreenWindow* SingleScreenWindow() const;
    // What the screens of `mode` show stops, the screens staying: Single (1) every live recorder's
    // live video, Multi (0) each screen's live video or remote playback (app/MainControls.cpp).
    void StopShownSources(int mode);
    void SaveImageCommand();
    // The snapshot batch is over: the reaper stops and the Save image button comes back.
    void EndSaveImageBatch();
    // The window of a top-bar command (Registration, Connection Log, Setup); false when it has none.
    bool OpenCommandWindow(UINT nId);
    void RunGroupIpEditor();
    void RunConnectionLog();
    void RunLocalChooser();
    void InitSiteTree();
    // The state the menu and the commands read for the slot's connection.
    SiteMenuState SiteStateOf(int slot, HTREEITEM siteItem) const;
    bool OnSiteTreeMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    bool OnSiteTreeTimer(UINT_PTR id);
    void OnTreeRightClick(CPoint screenPoint);
    void OnTreeDoubleClick();
    // A tree item dropped at a screen point: live video on the screen under it.
    void OnTreeDrop(HTREEITEM item, CPoint screenPoint);
    // The screen window under a screen point that takes drops: kTreeDropSingle, a Multi screen of the
    // current view (0-15), or kTreeDropNone.
    static constexpr int kTreeDropNone = -2, kTreeDropSingle = -1;
    int TreeDropScreenAt(CPoint screenPoint);
    // Live video of the slot's recorder (all channels) on Multi screen `screen` (0-15) when the screen
    // is free and the recorder shows nothing; then its newest saved position. False when it did not go.
    bool StartLiveOnScreen(int slot, int screen);
    // A channel of the slot alone on the screen that shows it (double click on a channel item).
    void ShowTreeChannelAlone(int slot, int channel);
    void DoContextMenuDetail(UINT command, const CString& group, const CString& site, HTREEITEM item);
    void OnConnectDialog();
    // A box of one line with OK ("... is not available yet." and the like).
    void ShowSiteBox(const CString& line);
    // The draw mode in force to every screen of the current mode: YUV only where the surfaces work.
    void ApplyDrawModeToScreens();
    // Every smart display stops, the screens' views come back and the Smart button is released.
    void StopSmartDisplays();
    void StartPcClock();
    void StopPcClock();
    // The window's size changed: the clock's references follow.
    void ClockWindowSized(int nWidth, int nHeight);
    // The clock host of this window, for the playback clocks.
    IClockHost* ClockHost();
    void ConnectStartSites();
    // IMainWindowHook: the site tree's queue and the play panels.
    void QueueSiteTreeWork(SiteTreeJob&& job) override;
    IRemotePlayHost& RemotePlay() override { return m_remotePlay; }
    void ShutDown();
    std::atomic<bool> m_bShutDown{false};
    std::unique_ptr<CMainLocalPlayHost> m_pLocalPlayHost;
    std::unique_ptr<CMainFilePlayerHost> m_pFilePlayerHost;
};
