/*
 * Links the main window's setup and PTZ windows to recorder connections without letting them keep
 * a connection pointer. Each host object remembers a slot and the generation of the connection
 * found there when its window was made; its calls that need the connection look the slot up again
 * under m_csSlots and do nothing when another generation is there. Setup windows run modally from
 * a stack frame and are noted in member pointers while they run, which is how a test mail result
 * finds its window. PTZ panels are modeless, so their host is shared and goes on after the
 * function that made it. Where locks nest, m_csSlots is taken first and the connection's own
 * m_csState or m_csPtz inside it.
 */
#include "app/DeviceWindows.h"

#include <algorithm>
#include <cstring>

#include "app/CmsDlg.h"
#include "app/HostReads.h"
#include "app/SystemMessageDlg.h"
#include "app/MainLive.h"
#include "app/ZelkomApp.h"
#include "devices/ptz/DomeMenuDlg.h"
#include "devices/ptz/PtzControlDlg.h"
#include "devices/ptz/PtzLogic.h"
#include "devices/ptz/PtzPresetDlg.h"
#include "devices/ptz/PtzSetupPages.h"
#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "platform/sys/Launch.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/old/OldSetupPages.h"
#include "setup/record/RecordPageRegistry.h"
#include "setup/schedule/AutoDeletePage.h"
#include "setup/schedule/AreaSchedulePages.h"
#include "setup/display_system/DisplaySystemPages.h"
#include "setup/events/EventsSetupPages.h"
#include "app/MainMessages.h"
#include "app/ScreenControls.h"

// The setup and PTZ code have their own names for these messages and results. If two values
// drifted apart, one side would post a number that the other does not handle, so a difference
// stops the build.
static_assert(WM_SETUP_DVR_TIME == WM_DVR_TIME && WM_SETUP_CLOSE == WM_CLOSE_WINDOW);
static_assert(kSetupTestMailAccepted == kTestMailAccepted);
static_assert(kOldSetupClosed == kOldPageClosed);
static_assert(WM_PTZ_PAD_KEY_MSG == WM_PTZ_PAD_KEY && WM_PTZ_PRESET_MSG == WM_PTZ_PRESET);

namespace {

// Runs f on the slot's connection while the slot lock holds it, when it is still of generation gen.
template <class F>
bool WithConnection(const CCmsDlg& main, int slot, DWORD gen, F f) {
    if (slot < 0 || slot >= kMaxConnections) return false;
    // The guard is held for the whole of f, so f should be short: other users of the slots wait
    // meanwhile. The pointer given to f must not be kept after it returns.
    CCsGuard g(main.App().Connections().m_csSlots);
    CDvrConnection* c = main.App().Connections().m_pConn[slot];
    // A window opened for generation 7 gets false once the slot holds generation 8, although the
    // slot is in use. A connection that is being closed or has not logged in is refused as well.
    if (!c || c->m_nConnGen != gen || c->m_bCloseClaimed || !c->m_bLoggedIn) return false;
    f(*c);
    // True means that f ran, not that what f tried succeeded. Callers that need the outcome carry
    // it out in a captured variable.
    return true;
}

}  // namespace

// Takes no lock and checks nothing: a slot out of range or a generation that has gone shows up at
// the first call that needs the connection.
CMainSetupHost::CMainSetupHost(CCmsDlg& main, int slot, DWORD gen)
    : m_main(main), m_nSlot(slot), m_nGen(gen) {}

// The caller must keep the connection in place during the call, as WithConnection does with the
// slot lock. The function takes m_csState itself, inside that lock.
SetupFacts ReadSetupFacts(CDvrConnection& c) {
    SetupFacts f;
    f.connected = true;
    f.channelNum = SetupChannelCount(c.m_nChannelNum);
    CCsGuard g(c.m_csState);
    const BYTE* h = c.m_hello_480;
    f.productNumber = h[2];
    f.productMajor = h[3];
    f.productMinor = h[4];
    f.hello14 = h[14];
    f.hello15 = h[15];
    f.hello16 = h[16];
    f.hello17 = h[17];
    f.subVariant = c.m_bSubVariant;
    // Two separate bits of the same byte are read here and for alarmServer. With h[17] = 6 both
    // flags are 1; with 2 only alarmServer is, with 4 only extFlag.
    f.extFlag = (h[17] & 4) ? 1 : 0;
    f.serialPort = c.m_bSerialPort;
    f.alarmServer = (h[17] & 2) ? 1 : 0;
    f.archiveLog = SetupArchiveLogOffered(c.m_nModelFamily, h[3], h[4], h[16]) ? 1 : 0;
    f.autoLogout = SetupAutoLogoutOffered(c.m_nModelFamily, h[16]) ? 1 : 0;
    // Unknown until a rights record named the logged-in user; a recorder that sends none and
    // admits setup only to its administrator account (product major 0) was logged into as Admin.
    f.viewerLevel = c.m_nAccountSource != 0 ? c.m_nAccountIndex.load() : h[3] == 0 ? 0 : -1;
    // The lengths of these copies come from the destination arrays, so each source in the
    // connection must be at least as long as its counterpart in SetupFacts.
    std::memcpy(f.sysEtcInfo.data(), c.m_SysEtcInfo, f.sysEtcInfo.size());
    std::memcpy(f.sysEtcInfoEx.data(), c.m_SysEtcInfoEx, f.sysEtcInfoEx.size());
    f.sysEtcInfoExValid = c.m_bSysEtcInfoEx;
    std::memcpy(f.camProtoPos.data(), c.m_nEtcIndexA, f.camProtoPos.size());
    std::memcpy(f.kbdProtoPos.data(), c.m_nEtcIndexB, f.kbdProtoPos.size());
    std::memcpy(f.dstPresets.data(), c.m_DstInfo, f.dstPresets.size());
    return f;
}

// Like ReadSetupFacts, this needs a caller that keeps the connection in place. The inner block
// releases m_csState before m_csPtz is taken, so these two locks are not nested here.
PtzFacts ReadPtzFacts(CDvrConnection& c) {
    PtzFacts f;
    f.connected = true;
    f.generation = c.m_nGeneration;
    f.family = c.m_nModelFamily;
    {
        CCsGuard g(c.m_csState);
        // Read once into a local, so that the range test and the table access use the same index
        // even if the account changes in between. An index below 0 or past the table gives no
        // preset right.
        const int account = c.m_nAccountIndex;
        f.presetRight = account >= 0 && account < static_cast<int>(sizeof c.m_PresetRights) &&
                        c.m_PresetRights[account] == 1;
    }
    f.learnActive = c.m_bPresetMode != 0;
    f.ptzChannel = c.m_nPtzChannel;
    // Held over the null test and the ZoomMode call, so both speak of the same pad. Without a pad
    // the zoom mode is reported as 0.
    CCsGuard g(c.m_csPtz);
    f.padOpen = c.m_pPtzWnd != nullptr;
    f.padZoomMode = c.m_pPtzWnd ? c.m_pPtzWnd->ZoomMode() : 0;
    return f;
}

// When the lookup is refused, the lambda does not run and the caller gets a default-constructed
// SetupFacts, not the last known values.
SetupFacts CMainSetupHost::Facts() const {
    SetupFacts f;
    WithConnection(m_main, m_nSlot, m_nGen, [&](CDvrConnection& c) { f = ReadSetupFacts(c); });
    return f;
}

// True says that the matching connection was found and asked; it tells nothing about an answer
// from the recorder.
bool CMainSetupHost::RequestDvrTime() {
    return WithConnection(m_main, m_nSlot, m_nGen, [](CDvrConnection& c) { c.RequestDvrTime(); });
}

// The setup window's handle travels in wParam, and the slot is packed into lParam. The notice is
// posted, so this returns before the main window handles it.
void CMainSetupHost::PostInitializeNotice(HWND hSetup) {
    m_main.PostMessage(WM_ERROR_NOTICE, reinterpret_cast<WPARAM>(hSetup), NoticeParam(m_nSlot, 16, 0));
}

// The route is made for the target and the slot, without the generation. It is taken away by
// window handle alone, so UnregisterWindow needs no slot.
void CMainSetupHost::RegisterWindow(HWND hWnd) {
    m_main.App().Routes().Register(PostTarget::RemoteSetup, m_nSlot, hWnd);
}

void CMainSetupHost::UnregisterWindow(HWND hWnd) {
    m_main.App().Routes().UnregisterWindow(hWnd);
}

void CMainSetupHost::GrabChannelPicture(IPictureHolder& holder, int channel, bool forArea) {
    // A later connection of the slot is not the recorder this window edits.
    if (!WithConnection(m_main, m_nSlot, m_nGen, [](CDvrConnection&) {})) return;
    // The check above ran an empty function just to learn whether the generation still matches,
    // and its slot lock is free again by now. The main window's grab functions get the slot
    // number, not the connection.
    if (forArea)
        m_main.GrabChannelPictureForArea(holder, m_nSlot, channel);
    else
        m_main.GrabChannelPicture(holder, m_nSlot, channel);
}

// False covers both cases: no matching connection, or a connection whose own SendTestMail reported
// failure.
bool CMainSetupHost::SendTestMail(const BYTE* block, int length) {
    bool sent = false;
    WithConnection(m_main, m_nSlot, m_nGen, [&](CDvrConnection& c) { sent = c.SendTestMail(block, length); });
    return sent;
}

// Delivers a result only to the window that belongs to the same connection. With a window open for
// slot 3, generation 12, a result of slot 3, generation 13 returns false, as does one that arrives
// when no setup window runs. The result is posted, so the window handles it in its own message
// loop.
bool CMainDeviceWindows::ShowTestMailResult(int slot, DWORD gen, LPARAM result) {
    if (!m_pRunning || slot != m_nRunningSlot || gen != m_nRunningGen || !m_pRunning->IsWindow())
        return false;
    m_pRunning->PostMessage(WM_SETUP_TEST_MAIL_RESULT, 0, result);
    return true;
}

void InstallRemoteSetupPages(CRemoteSetupDlg& dlg) {
    RegisterRecordPages(dlg);
    RegisterAutoDeletePage(dlg);
    RegisterAreaSchedulePages(dlg);
    InstallDisplaySystemPages(dlg);
    InstallEventsSetupPages(dlg);
    InstallPtzSetupPages(dlg);
}

// Blocks until the setup window closes and returns true only for IDOK. Runs on the user-interface
// thread, with db handed on to the dialog.
bool CMainDeviceWindows::RunRemoteSetup(int slot, DvrDB& db) {
    // The window answers for the connection it opened for; a later one of the slot is not it.
    DWORD gen = 0;
    {
        // The lock covers just the reading of the generation. Held across DoModal it would stop
        // every other user of the slots for as long as the window is open. An empty or invalid
        // slot leaves gen at 0.
        CCsGuard g(m_main.App().Connections().m_csSlots);
        if (slot >= 0 && slot < kMaxConnections)
            if (const CDvrConnection* c = m_main.App().Connections().m_pConn[slot]) gen = c->m_nConnGen;
    }
    // Declared before dlg, which gets its address: locals are destroyed in reverse order, so the
    // host outlives the dialog.
    CMainSetupHost host(m_main, slot, gen);
    CRemoteSetupDlg dlg(&m_main, &host, db, slot, 250);
    InstallRemoteSetupPages(dlg);
    // Set before the hook and DoModal, so that ShowTestMailResult can find the window from the
    // start, and cleared right after, because dlg is a local. The generation may stay as it is,
    // since a null m_pRunning is tested first.
    m_pRunning = &dlg;
    m_nRunningSlot = slot;
    m_nRunningGen = gen;
    if (m_onRemoteSetup) m_onRemoteSetup(dlg);
    const INT_PTR r = dlg.DoModal();
    m_pRunning = nullptr;
    m_nRunningSlot = -1;
    return r == IDOK;
}

namespace {

// The older pages' host of one connection: the setup host, with the page registered for the posts that
// the connection makes to the older page (WM_DVR_TIME, WM_CLOSE).
class CMainOldSetupHost final : public ISetupHost {
public:
    // Wraps a CMainSetupHost for the same slot and generation, so the older pages get their facts
    // and time requests through the same generation check.
    CMainOldSetupHost(CCmsDlg& main, int slot, DWORD gen)
        : m_main(main), m_nSlot(slot), m_setup(main, slot, gen) {}
    SetupFacts Facts() const override { return m_setup.Facts(); }
    bool RequestDvrTime() override { return m_setup.RequestDvrTime(); }
    void PostInitializeNotice(HWND) override {}
    // The older pages show no camera pictures and send no test mail.
    void GrabChannelPicture(IPictureHolder&, int, bool) override {}
    bool SendTestMail(const BYTE*, int) override { return false; }
    // Not passed on to m_setup, which would register the window as RemoteSetup; the older page has
    // a target of its own.
    void RegisterWindow(HWND hWnd) override {
        m_main.App().Routes().Register(PostTarget::OldSetupPage, m_nSlot, hWnd);
    }
    void UnregisterWindow(HWND hWnd) override { m_main.App().Routes().UnregisterWindow(hWnd); }

private:
    CCmsDlg& m_main;
    int m_nSlot;
    CMainSetupHost m_setup;
};

// Gives 0 for an empty slot or one out of range. The lock is released on return, so the connection
// may be replaced before the value is used; the host's own check then refuses it.
DWORD OldPageSlotGeneration(const CCmsDlg& main, int slot) {
    CCsGuard g(main.App().Connections().m_csSlots);
    if (slot >= 0 && slot < kMaxConnections)
        if (const CDvrConnection* c = main.App().Connections().m_pConn[slot]) return c->m_nConnGen;
    return 0;
}

}  // namespace

// Runs one older page and returns what it names as the next page, or kOldPageClosed when no page
// could be made for args.page.
int CMainDeviceWindows::RunOldSetupPage(const OldSetupPageArgs& args, DbRecord& rec2200, DbRecord& rec1280) {
    CMainOldSetupHost host(m_main, args.slot, OldPageSlotGeneration(m_main, args.slot));
    OldPageArgs a;
    a.modelKind = args.subType;
    a.dbVersion = args.dbVersion;
    a.slot = args.slot;
    a.extFlag = args.olderPtzWord;
    a.host = &host;
    std::unique_ptr<COldSetupPage> page = CreateOldSetupPage(args.page, &m_main, a, rec2200, rec1280);
    if (!page) return kOldPageClosed;
    // The page belongs to the local unique_ptr and is freed on return, so this pointer is valid
    // only around the hook and DoModal.
    m_pRunningOld = page.get();
    if (m_onOldSetupPage) m_onOldSetupPage(*page);
    page->DoModal();
    m_pRunningOld = nullptr;
    const int next = page->NextPage();
    // The page's two records go back to the caller only together with a next page. After a
    // negative result this function assigns neither of them.
    if (next >= 0) {
        rec2200 = page->m_db2200;
        rec1280 = page->m_db1280;
    }
    return next;
}

// The process object is not used: the address goes to OpenUrl, whose result is returned.
bool CMainDeviceWindows::OpenWebSetup(const std::string& url, CProcess*) {
    return OpenUrl(url);
}

void CMainDeviceWindows::ShowRemoteSetupError() {
    m_main.App().ShowRemoteSetupError();
}

// The size is filled in either way, but the corners only when the window exists; otherwise they
// keep their defaults. A client area of 1000 by 700 whose corner is at (100, 50) on the screen
// gives left 100, top 50, right 1100, bottom 750.
MainGeometry CMainDeviceWindows::GetMainGeometry() const {
    MainGeometry g;
    g.width = m_main.Width();
    g.height = m_main.Height();
    if (m_main.IsWindow()) {
        CRect rc;
        m_main.GetClientRect(&rc);
        m_main.ClientToScreen(&rc);
        g.clientLeft = rc.left;
        g.clientTop = rc.top;
        g.clientRight = rc.right;
        g.clientBottom = rc.bottom;
    }
    return g;
}

void CMainDeviceWindows::RunSystemMessage(int, const SystemMessageList& list, int dateFormat) {
    CSystemMessageDlg dlg(&m_main, list.subType, dateFormat);
    dlg.SetList(list);
    // Lets the main window reach the dialog while it runs. It must be null again before dlg, a
    // local, is destroyed.
    m_main.m_pSiteDialog = &dlg;
    dlg.DoModal();
    m_main.m_pSiteDialog = nullptr;
}

// ---- PTZ pad, preset and dome panels ------------------------------------------------------------------

namespace {

// The PTZ windows' host of one connection: its slot and the generation it was opened for.
class CMainPtzHost final : public IPtzHost {
public:
    CMainPtzHost(CCmsDlg& main, int slot, DWORD gen) : m_main(main), m_nSlot(slot), m_nGen(gen) {}

    PtzFacts Facts() const override {
        PtzFacts f;
        WithConnection(m_main, m_nSlot, m_nGen, [&](CDvrConnection& c) { f = ReadPtzFacts(c); });
        return f;
    }
    // Pad keys and presets go to the main window instead of straight to the connection.
    // SendMessage returns after the message is handled, so keys keep their order.
    void SendPadKey(WPARAM wParam, LPARAM lParam) override {
        m_main.SendMessage(WM_PTZ_PAD_KEY_MSG, wParam, lParam);
    }
    void SendPreset(WPARAM wParam, LPARAM lParam) override {
        m_main.SendMessage(WM_PTZ_PRESET_MSG, wParam, lParam);
    }
    // Only the client's main window has a PTZ mode of its own.
    void RunMainPtzMode(int) override {}
    bool SendDomeKey(int subCommand) override {
        bool sent = false;
        WithConnection(m_main, m_nSlot, m_nGen,
                       [&](CDvrConnection& c) { sent = c.SendPtzDomeKey(subCommand); });
        return sent;
    }
    // The preset number is stored before the mode is switched on, so that the mode is not set
    // while the number is still an older one. ReadPtzFacts reports this mode as learnActive.
    void StartLearn(int number) override {
        WithConnection(m_main, m_nSlot, m_nGen, [&](CDvrConnection& c) {
            c.m_nPendingPreset = number;
            c.m_bPresetMode = 1;
        });
    }
    void OpenDomeMenuPanel() override {
        WithConnection(m_main, m_nSlot, m_nGen, [](CDvrConnection& c) { c.OpenDomeMenuPanel(); });
    }
    void FocusPad() override {
        WithConnection(m_main, m_nSlot, m_nGen, [](CDvrConnection& c) { c.OpenPtzControl(); });
    }
    void ClosePresetPanel() override {
        WithConnection(m_main, m_nSlot, m_nGen, [](CDvrConnection& c) { c.ClosePtzPresetPanel(); });
    }
    void CloseDomeMenuPanel() override {
        WithConnection(m_main, m_nSlot, m_nGen, [](CDvrConnection& c) { c.CloseDomeMenuPanel(); });
    }
    // The mark is kept by the application for the slot, so setting and reading it need no live
    // connection and no generation check.
    void SetDomeMenuOpen(bool open) override { m_main.App().SetPtzDomeMenuMark(m_nSlot, open); }
    bool DomeMenuOpen() const override { return m_main.App().IsPtzDomeMenuOpen(m_nSlot); }
    // A window that goes tells the connection it was made for, also one that is closing.
    void PadGone(const IPtzPad* pad) override {
        WithSameConnection([&](CDvrConnection& c) { c.OnPtzPadClosed(pad); });
    }
    void PresetPanelGone(const IPtzPresetPanel* panel) override {
        WithSameConnection([&](CDvrConnection& c) { c.OnPresetPanelClosed(panel); });
    }
    void DomeMenuPanelGone(const IDomeMenuPanel* panel) override {
        WithSameConnection([&](CDvrConnection& c) { c.OnDomeMenuPanelClosed(panel); });
    }
    CRect VideoArea() const override { return MainVideoArea(m_main); }
    // Stays an empty rectangle at (0, 0) when the connection is gone, it has no pad, or the pad's
    // window does not exist. m_csPtz is taken inside the slot lock and held while the pad is used.
    CRect PadRect() const override {
        CRect rc(0, 0, 0, 0);
        WithConnection(m_main, m_nSlot, m_nGen, [&](CDvrConnection& c) {
            CCsGuard g(c.m_csPtz);
            // The cast reaches the window class for GetWindowRect. It gives null for a null pad as
            // well as for a pad of another class, so one test covers both.
            if (auto* pad = dynamic_cast<CPtzControlDlg*>(c.m_pPtzWnd); pad && pad->IsWindow())
                pad->GetWindowRect(&rc);
        });
        return rc;
    }

private:
    template <class F>
    void WithSameConnection(F f) {
        // Unlike WithConnection, this does not ask for a login or refuse a connection that is
        // being closed. Such a connection still has to hear that its window went, but a later one
        // in the slot must not.
        if (m_nSlot < 0 || m_nSlot >= kMaxConnections) return;
        CCsGuard g(m_main.App().Connections().m_csSlots);
        CDvrConnection* c = m_main.App().Connections().m_pConn[m_nSlot];
        if (c && c->m_nConnGen == m_nGen) f(*c);
    }

    CCmsDlg& m_main;
    int m_nSlot;
    DWORD m_nGen;
};

// Read when a panel is created, which ties the panel to the connection the slot holds at that
// moment; 0 when there is none.
DWORD SlotGeneration(const CCmsDlg& main, int slot) {
    CCsGuard g(main.App().Connections().m_csSlots);
    if (slot >= 0 && slot < kMaxConnections)
        if (const CDvrConnection* c = main.App().Connections().m_pConn[slot]) return c->m_nConnGen;
    return 0;
}

}  // namespace

// The screens' area in screen coordinates: the Single screen, or the first Multi screen's top-left to
// the fourth one's bottom-right; a screen that does not exist gives (0, 0) for its corner.
CRect MainVideoArea(CCmsDlg& main) {
    CRect area(0, 0, 0, 0);
    CMainLive& live = main.App().Live();
    // In mode 1 the Single screen alone decides the area, and it stays empty while that window
    // does not exist.
    if (main.Screens().m_nScreenMode == 1) {
        if (live.Single().IsWindow()) live.Single().GetWindowRect(&area);
        return area;
    }
    CRect rc;
    // The two corners are filled independently. A first screen at (0, 60)-(640, 420) and a fourth
    // at (640, 420)-(1280, 780) give (0, 60)-(1280, 780).
    if (CMultiScreenDlg* first = live.Multi(1); first && first->IsWindow()) {
        first->GetWindowRect(&rc);
        area.left = rc.left;
        area.top = rc.top;
    }
    if (CMultiScreenDlg* fourth = live.Multi(4); fourth && fourth->IsWindow()) {
        fourth->GetWindowRect(&rc);
        area.right = rc.right;
        area.bottom = rc.bottom;
    }
    return area;
}

// The pad is modeless and goes on after this returns, so its host is handed over as a shared
// pointer. The socket is ignored.
IPtzPad* CMainDeviceWindows::CreatePtzPad(int slot, SOCKET, const ScreenRect& place) {
    auto host = std::make_shared<CMainPtzHost>(m_main, slot, SlotGeneration(m_main, slot));
    auto* pad = new CPtzControlDlg(&m_main, host, slot);
    if (!pad->Create()) return nullptr;  // a window that failed has deleted itself
    // Placed before it is shown, so it does not appear elsewhere first and then jump.
    pad->MoveWindow(place.x, place.y, place.cx, place.cy);
    pad->ShowWindow(SW_SHOW);
    return pad;
}

// Follows CreatePtzPad, with panelMode handed to the dialog. On failure null is returned without a
// delete, which would free the panel twice.
IPtzPresetPanel* CMainDeviceWindows::CreatePresetPanel(int slot, SOCKET, int panelMode,
                                                       const ScreenRect& place) {
    auto host = std::make_shared<CMainPtzHost>(m_main, slot, SlotGeneration(m_main, slot));
    auto* panel = new CPtzPresetDlg(&m_main, host, slot, panelMode);
    if (!panel->Create()) return nullptr;
    panel->MoveWindow(place.x, place.y, place.cx, place.cy);
    panel->ShowWindow(SW_SHOW);
    return panel;
}

// Same steps and same rule on failure as the other two panels; the host again takes the slot's
// present generation.
IDomeMenuPanel* CMainDeviceWindows::CreateDomeMenuPanel(int slot, SOCKET, const ScreenRect& place) {
    auto host = std::make_shared<CMainPtzHost>(m_main, slot, SlotGeneration(m_main, slot));
    auto* panel = new CDomeMenuDlg(&m_main, host, slot);
    if (!panel->Create()) return nullptr;
    panel->MoveWindow(place.x, place.y, place.cx, place.cy);
    panel->ShowWindow(SW_SHOW);
    return panel;
}

// A screen of 0 or less means the Single screen, where a tile is found by slot and channel. A
// Multi screen is asked by channel alone, and one that does not exist shows nothing.
bool CMainDeviceWindows::PtzChannelVisible(int slot, int screen, int channel) const {
    CMainLive& live = m_main.App().Live();
    if (screen <= 0) return live.Single().FindTile(slot, channel) >= 0;
    const CMultiScreenDlg* m = live.Multi(screen);
    return m && m->IsChannelShown(channel);
}

// Chooses the screen as PtzChannelVisible does. A channel without a tile on the Single screen, or
// a missing Multi screen, is passed over silently.
void CMainDeviceWindows::SetTilePtzState(int slot, int screen, int channel, int state) {
    CMainLive& live = m_main.App().Live();
    if (screen <= 0) {
        const int tile = live.Single().FindTile(slot, channel);
        if (tile >= 0) live.Single().SetTilePtzState(tile, state);
        return;
    }
    if (CMultiScreenDlg* m = live.Multi(screen)) m->SetTilePtzState(channel, state);
}
