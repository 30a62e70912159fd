/*
 * Runs the main window from its creation to its end and hands its messages on to the objects that
 * do the work. OnInitDialog sets up the window, preferences, logs, skin and site tree in that
 * order, then posts WM_CONNECT_START_SITES so that connecting waits for the message loop. While
 * the loop runs, WindowProc, OnTimer, OnCommand and OnNotify offer each event to the window's
 * parts in a fixed order, and the first part that takes it usually ends the search. DestroyWindow
 * runs ShutDown once, which stops players and screens before the connections, and the connections
 * before the decoders.
 */
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/MainEMap.h"
#include "app/MainMulti.h"
#include "app/MainSingle.h"
#include "app/HealthCheckDlg.h"
#include "app/PcStatusDlg.h"
#include "live/DigitalClockWnd.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "media/IvnetDecoder.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/SysPaths.h"
#include "ui/CommonDlgs.h"
#include "ui/SkinPainter.h"
#include "app/MainFilePlayer.h"
#include "app/MainLocalPlay.h"
#include "app/MainMessages.h"
#include "app/SiteTree.h"
#include "app/StartSites.h"
#include "app/TopBar.h"
#include "backup/BookmarkFile.h"
#include "backup/LocalScan.h"
#include "backup/ScreenEventIndex.h"

static_assert(kCameraCount == kSiteCameraNames && kTitleSize == kSiteCameraNameSize,
              "the site list's camera titles are the ones the connections ask for");

// The application object gets this window as its hook while the window is still being built, so
// the hook may be stored then but the controls are not there yet. The per-screen lists have one
// entry more than there are screens because they are indexed from 1. The callbacks set in the body
// capture this window and are valid only as long as it lives.
CCmsDlg::CCmsDlg()
    : CDialog(103),
      m_pApp(std::make_unique<CZelkomApp>(static_cast<IMainWindowHook&>(*this))),
      m_pMulti(std::make_unique<CMainMulti>(*this)),
      m_pMessages(std::make_unique<CMainMessages>(*this)),
      m_pScreens(std::make_unique<CScreenControls>()),
      m_pTopBar(std::make_unique<CMainTopBar>()),
      m_bookmarks(kBookmarkSlots),
      m_localPlayLists(kMultiScreenCount + 1),
      m_screenEvents(kMultiScreenCount + 1),
      m_pSiteTree(std::make_unique<CSiteTreeCtrl>()),
      m_pTreeLinks(std::make_unique<SiteTreeLinks>()),
      m_pPcStatusSources(std::make_unique<PcStatusSources>()) {
    TopBar().m_onStopConnLogBlink = [this] { Messages().StopConnLogBlink(); };
    TopBar().m_onOpenWindow = [this](UINT id) { return OpenCommandWindow(id); };
    App().m_makeRemotePanel = [this](int slot) { return MakeRemotePanel(slot); };
    App().m_makeTransferWriter = [this](int slot, int subType, DWORD start, DWORD end) {
        return MakeTransferWriter(slot, subType, start, end);
    };
    m_runEMapWindow = [this] { RunEMapWindow(*this); };
    SetMainSkinFontFn(
        [](const CCmsDlg* pMain, LOGFONT* out, int nPointSize) { pMain->GetSkinFont(out, nPointSize); });
}

// The :: is needed: inside the class this member hides the free function of the same name.
void CCmsDlg::GetSkinFont(LOGFONT* out, int nPointSize) const {
    ::GetSkinFont(GetFont(), out, nPointSize);
}

CCmsDlg::~CCmsDlg() {
    // Before any member goes: the connections' threads call back into this window.
    App().Connections().DisconnectAll();
}

// On false both outputs keep their old values, so a caller must test the result before using them.
bool CCmsDlg::GetSaveDiskSpace(int& freeMB, int& totalMB) const {
    const CString& root = App().Prefs().m_strSaveRoot;
    std::uint64_t freeB = 0, totalB = 0;
    bool readOnly = false;
    if (root.IsEmpty() || !GetDiskSpace(root.c_str(), &freeB, &totalB, &readOnly)) return false;
    if (readOnly) return false;  // like a CD-ROM: nothing can be saved there
    // Rounds down to whole megabytes and caps at INT_MAX, so a huge volume cannot turn negative in
    // an int: 1,572,864 bytes give 1.
    const auto mb = [](std::uint64_t bytes) {
        const std::uint64_t v = bytes / 1048576u;
        return v > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v);
    };
    freeMB = mb(freeB);
    totalMB = mb(totalB);
    return true;
}

void CCmsDlg::OnConnClosed(WPARAM wParam, LPARAM lParam) {
    // The cast goes through the signed pointer-sized type so that a negative slot is still
    // negative here and is dropped by the test below.
    const int slot = static_cast<int>(static_cast<std::intptr_t>(wParam));
    if (slot < 0) return;
    App().DisconnectSlot(slot, App().Connections().GetSlotRecord(slot).siteItem, static_cast<DWORD>(lParam));
}

LRESULT CCmsDlg::OnRestartVideoThread(WPARAM w, LPARAM l) {
    return App().Decode().OnRestartVideoThread(w, l);
}

// ---- start-up ------------------------------------------------------------------------------------------

BOOL CCmsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    App().Routes().SetMain(m_hWnd);
    m_noticeHost.SetMainWnd(this);
    // Sets m_nWidth and m_nHeight, which the skin and the layout below use, and loads the branding
    // that supplies the window title.
    InitMainWindow();
    App().Prefs().InitLocalSetup();
    SetTileDeinterlace(App().Prefs().m_nDeinterlace);
    StartPcClock();  // after the preferences it reads
    // Only an empty root is replaced, so a folder the user chose stays. GetSaveDiskSpace answers
    // false for an empty one.
    if (App().Prefs().m_strSaveRoot.IsEmpty())
        App().Prefs().m_strSaveRoot = App().Prefs().DefaultSaveRoot().string().c_str();
    App().Logs().WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramStart, 0, nullptr,
                                 nullptr);
    App().Logs().OpenEventLog();
    LoadMainSkin(m_nWidth, m_nHeight);
    LayoutScreenButtons();
    LayoutTopButtons();
    InitToolTips();
    // The controls are made for the least window size; this puts them where this window's size says.
    CRect rc;
    GetWindowRect(&rc);
    LayoutMainWindow(rc.left, rc.top, rc.left + m_nWidth, rc.top + m_nHeight);
    // The program always starts in Single mode.
    OnSingle();
    SyncLiveScreens();
    InitSiteTree();
    LoadSiteTree();
    SetWindowText(App().Branding().m_strTitle.c_str());
    // Held off while the program runs; given back at the end, never forced on.
    m_runtime.ScreenSaverOff();
    // Channel counts and extension flags change on the receive threads; the screens keep copies.
    SetTimer(kScreenFeedTimer, 500);
    // Arrives once the loop runs, so the connections' first messages find the window up.
    PostMessage(WM_CONNECT_START_SITES, 0, 0);
    // An end request that came before the window was up becomes a posted close. It queues behind
    // the start-sites message, so the start-up finishes before the window goes.
    if (m_bEndRequested) PostMessage(WM_CLOSE_WINDOW, 0, 0);
    return TRUE;
}

void CCmsDlg::InitMainWindow() {
    for (int& l : Screens().m_nViewLayout) l = -1;  // no view laid out yet
    Screens().m_nScreenMode = 0;
    FillMonitorTable(m_monitors);
    if (m_monitors.m_nCount > 0) {
        // The work area need not start at 0,0, so the size is taken from differences: left 1920
        // and right 3840 give a width of 1920. Without any monitor in the table the window keeps
        // the size it was created with.
        const RECT& w = m_monitors.m_Monitors[m_monitors.m_nPrimaryMonitor].rcWork;
        m_nWidth = w.right - w.left;
        m_nHeight = w.bottom - w.top;
        MoveWindow(w.left, w.top, m_nWidth, m_nHeight);
    } else {
        CRect rc;
        GetClientRect(&rc);
        m_nWidth = rc.Width();
        m_nHeight = rc.Height();
    }
    App().Branding().LoadBranding(ProgramFolder());
    InitRuntime();
    Screens().m_nCurrentView = 3;
}

// Runs from InitMainWindow, before InitLocalSetup has been called, so nothing here may depend on
// the preferences.
void CCmsDlg::InitRuntime() {
    GetProgramVersion(nullptr, App().Version());
    App().Clock().InitUtcOffset();
    m_runtime.LoadDecoderLibraries();
    LoadIvnetDecoder();
    // Volume and mute as found, then unmuted; what cannot be read is not written back at the end.
    m_runtime.OpenMixer(std::move(m_pStartMixer));
}

// A site that fails is reported to the trace and to stderr, and the loop goes on with the next
// one. Clearing the list at the end means that a second message would connect nothing again.
void CCmsDlg::ConnectStartSites() {
    for (const StartSite& s : m_startSites) {
        std::string error;
        if (!ConnectStartSite(App().Connections(), s, &error)) {
            DebugTrace("%s\n", error.c_str());
            std::fprintf(stderr, "Zelkom: %s\n", error.c_str());
        }
    }
    StartLiveOnLogin();
    m_startSites.clear();  // the logins' passwords wipe themselves as they go
}

// ---- shut-down -----------------------------------------------------------------------------------------

BOOL CCmsDlg::DestroyWindow() {
    // exchange returns the earlier value, so only the first call with a live window shuts down;
    // later calls go straight to the base class. Without a window the flag is not touched, and the
    // destructor's DisconnectAll still closes the connections.
    if (IsWindow() && !m_bShutDown.exchange(true)) ShutDown();
    return CDialog::DestroyWindow();
}

// The order matters. Players and screens close while the connections still exist, and the decoder
// libraries are freed only after DisconnectAll, because a connection's thread could be decoding
// until then. The "program end" record comes after the event log is closed and the mixer is
// restored.
void CCmsDlg::ShutDown() {
    for (UINT_PTR t : {static_cast<UINT_PTR>(kConnLogBlinkTimer), kSaveImageReapTimer, kRateRetryTimer,
                       kFrozenRepaintTimer, kPlayRepaintTimer})
        KillTimer(t);
    StopPcClock();
    StopLocalPlayback();
    Messages().FreeSaveImages();
    ClosePcStatus();
    CloseHealthCheck();
    CloseSingleScreen();
    CloseMultiScreens();
    // Reconnects are stopped and barred first, then every connection closes and its threads end: nothing
    // writes event.log, posts to this window or decodes once this returns.
    App().Connections().DisconnectAll();
    App().Routes().SetMain(nullptr);
    App().Sites().FreeSiteNameTable();
    App().Logs().CloseEventLog();
    m_runtime.FreeDecoderLibraries();
    FreeIvnetDecoder();
    m_runtime.RestoreMixer();
    App().Logs().WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramEnd, 0, nullptr, nullptr);
    m_runtime.ScreenSaverRestore();
    // The send lock is the process's: it outlives every sender.
}

// ---- messages ------------------------------------------------------------------------------------------

LRESULT CCmsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off
    // before comparing: 0xF142 becomes 0xF140, SC_SCREENSAVE. Answering 0 keeps the screen saver
    // and the monitor's power saving from starting.
    const WPARAM sc = wParam & 0xFFF0;
    if (message == WM_SYSCOMMAND && (sc == SC_SCREENSAVE || sc == SC_MONITORPOWER)) return 0;
    if (message == WM_CONNECT_START_SITES) {
        ConnectStartSites();
        return 0;
    }
    // The top bar sees only the release of a slider. One it does not take goes on to the local
    // player below, which also gets the press and the moves.
    if (message == WM_SLIDER_UP && TopBar().OnSliderUp(static_cast<UINT>(wParam), static_cast<int>(lParam)))
        return 0;
    if (message == WM_LOCAL_PLAY_WORK) {
        LocalPlayHost().RunQueuedWork();
        return 0;
    }
    if ((message == WM_SLIDER_DOWN || message == WM_SLIDER_MOVE || message == WM_SLIDER_UP) &&
        OnLocalPlaySlider(message, static_cast<UINT>(wParam), static_cast<int>(lParam)))
        return 0;
    // From here the order is Multi screens, site tree, private message table, base dialog. A
    // message taken by the Multi screens is always answered with 0, while the next two give their
    // own answer through r.
    if (m_pMulti->OnMessage(message, wParam, lParam)) return 0;
    LRESULT r = 0;
    if (OnSiteTreeMessage(message, wParam, lParam, &r)) return r;
    if (Messages().Dispatch(message, wParam, lParam, &r)) return r;
    return CDialog::WindowProc(message, wParam, lParam);
}

void CCmsDlg::OnTimer(UINT_PTR nIDEvent) {
    // Killed first, since a window timer repeats until it is stopped and this one is meant to fire
    // once. A mark of 0x0005 repaints screens 0 and 2. LiveScreen gives null while the Multi
    // screens are closed; the marks are cleared all the same.
    if (nIDEvent == kFrozenRepaintTimer) {
        KillTimer(kFrozenRepaintTimer);
        for (int i = 0; i < kMultiScreenCount; ++i)
            if (m_wFrozenRepaint >> i & 1)
                if (IMultiScreen* s = LiveScreen(i)) s->Repaint(true);
        m_wFrozenRepaint = 0;
        return;
    }
    if (nIDEvent == kPlayRepaintTimer) {
        KillTimer(kPlayRepaintTimer);
        m_remotePlay.RepaintMarkedScreens();
        return;
    }
    // Unlike the two repaint timers this one is left running, so the screens are fed again at
    // every tick.
    if (nIDEvent == kScreenFeedTimer) {
        m_pMulti->FeedScreens();
        m_pMulti->SendDeferred();
        return;
    }
    if (OnSiteTreeTimer(nIDEvent)) return;
    // The message table gives no answer about the timer, so the base class gets it too.
    Messages().OnTimer(nIDEvent);
    CDialog::OnTimer(nIDEvent);
}

BOOL CCmsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // BN_CLICKED is 0, so a menu command, whose high word is also 0, passes this test as well as a
    // button click.
    if (HIWORD(wParam) == BN_CLICKED && m_pMulti->OnCommand(LOWORD(wParam))) return TRUE;
    if (HIWORD(wParam) == BN_CLICKED && TopBar().OnCommand(LOWORD(wParam))) {
        // A top-bar command may have changed the mode, view or heard panel, which the live screens
        // must then follow.
        SyncLiveScreens();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CCmsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (OnToolTipNeedText(reinterpret_cast<NMHDR*>(lParam))) return TRUE;
    if (OnSiteTreeNotify(reinterpret_cast<NMHDR*>(lParam), pResult)) return TRUE;
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CCmsDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

void CCmsDlg::SetConnLogButtonState(int state) {
    // The array is indexed by the distance from the first top button's id, so the ids must run in
    // the array's order without gaps. The window test lets this be called before the buttons are
    // made.
    CStripButton& b = TopBar().m_btnTop[IDC_TOP_CONNECTION_LOG - IDC_TOP_REGISTRATION];
    if (b.IsWindow()) b.SetState(state);
}

LRESULT CCmsDlg::OnStatusNotice(WPARAM w, LPARAM l) {
    // The notices hold their own copy of the version, so it is refreshed before each one is
    // handled; OnErrorNotice does the same.
    m_notices.m_ProgramVersion = App().Version();
    return m_notices.OnStatusNotice(w, l);
}

LRESULT CCmsDlg::OnErrorNotice(WPARAM w, LPARAM l) {
    m_notices.m_ProgramVersion = App().Version();
    return m_notices.OnErrorNotice(w, l);
}

LRESULT CCmsDlg::OnNotice(bool bError, WPARAM w, LPARAM l) {
    return bError ? OnErrorNotice(w, l) : OnStatusNotice(w, l);
}

// The array must hold as many lines as are asked for, up to three; a count outside 0-3 is clamped.
// The inner block releases the device context before the modal loop starts.
int CCmsDlg::RunMainBox(int nLines, const CString* lines, int nButtonMode, BYTE nAlpha, CWnd* pMeasure) {
    CMessageBoxDlg box(this, nAlpha);
    box.m_nLineCount = std::clamp(nLines, 0, 3);
    box.m_nButtonMode = nButtonMode;
    {
        CWnd* on = pMeasure ? pMeasure : this;
        CClientDC dc(on);
        // A new device context starts with the system font, so the window's own font is selected
        // for measuring, if it has one, and the old font is put back before the context goes.
        CFont* old = on->GetFont() ? dc.SelectObject(on->GetFont()) : nullptr;
        for (int i = 0; i < box.m_nLineCount; ++i) {
            std::strncpy(box.m_szLine[i], lines[i].c_str(), sizeof box.m_szLine[i] - 1);
            // The extra fifth is cut to whole pixels: a text 101 wide gives 121.
            box.m_nLineWidth[i] = static_cast<int>(dc.GetTextExtent(lines[i]).cx * 1.2);
        }
        if (old) dc.SelectObject(old);
    }
    // Any result other than IDOK, a failed DoModal included, counts as IDCANCEL, so callers have
    // two cases to handle.
    return box.DoModal() == IDOK ? IDOK : IDCANCEL;
}
