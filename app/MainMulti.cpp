/*
 * Maps Multi mode's screen indexes to their windows and to the recorder connections shown on them.
 * Questions and requests from a screen come in with an index from 0 to 15; the connection is
 * looked up afresh under the slot lock, so no connection pointer is kept between calls. A send
 * that would stall is remembered per screen and tried again by SendDeferred. Work that belongs to
 * the window's thread arrives as posted messages, which OnMessage turns into placing recorders,
 * loading positions or updating split buttons. The CCmsDlg members at the end reach the same
 * screens from the main window.
 */
#include "app/MainMulti.h"

#include <cstring>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "backup/FilePlayer.h"
#include "live/ScreenPosListDlg.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "protocol/LiveSplit.h"
#include "ui/CommonDlgs.h"
#include "app/TopBar.h"

namespace {

// The connection on screen `index` (0-15), under the slot lock the caller holds.
CDvrConnection* OnScreen(CConnectionTable& conns, int index, int* slot) {
    for (int s = 0; s < kMaxConnections; ++s) {
        CDvrConnection* c = conns.m_pConn[s];
        // Connections count screens from 1, so index 0 matches m_nScreenIdx 1. A connection whose
        // close is claimed or that is not logged in is passed over, and the caller then gets null
        // as for an empty screen.
        if (c && !c->m_bCloseClaimed && c->m_bLoggedIn && c->m_nScreenIdx == index + 1) {
            if (slot) *slot = s;
            return c;
        }
    }
    return nullptr;
}

}  // namespace

CMainMulti::CMainMulti(CCmsDlg& main) : m_main(main) {
    m_askName = [this](CString* name) {
        CInputBoxDlg box(&m_main, &m_main, 250, "Screen Name", TRUE);
        // Cancel returns false with *name untouched, and SaveScreenPosition then stops before
        // anything is written.
        if (box.DoModal() != IDOK) return false;
        *name = box.m_strText;
        return true;
    };
    m_runList = [](CScreenPosListDlg& dlg) { return dlg.DoModal() == IDOK; };
}

// ---- the screens' windows -------------------------------------------------------------------------

CMultiScreenDlg* CMainMulti::Screen(int index) const {
    // The live side numbers its screens from 1, so index 0 is Multi(1) and index 15 is Multi(16).
    // Any other index gives null, which lets callers pass an unchecked one.
    return index >= 0 && index < kScreens ? m_main.App().Live().Multi(index + 1) : nullptr;
}

void CMainMulti::CreateScreens() {
    if (!m_main.IsWindow()) return;
    MONITORINFOEX monitors[4];
    // Bounded by both array sizes, so neither the local table nor the main window's is overrun.
    for (int i = 0; i < 4 && i < kMaxMonitors; ++i) monitors[i] = m_main.m_monitors.m_Monitors[i];
    for (int i = 0; i < kScreens; ++i) {
        CMultiScreenDlg* s = Screen(i);
        // The link is set even for a window that already exists; the check below then skips only
        // the making.
        m_links[i].screen = s;
        if (!s || s->IsWindow()) continue;
        // The host is set before the window is made, so it is already there for anything the
        // window asks while being created.
        s->SetHost(this);
        s->CreateScreen(&m_main);
        s->SetMonitorInfos(monitors);
        s->View().m_nSavedMode = 14;
    }
    // Posted rather than called, so recorders are placed after the current handler has returned
    // and the loop above has made the windows.
    m_main.PostMessage(WM_TAKE_FREE_SCREENS);
}

void CMainMulti::DestroyScreens() {
    for (int i = 0; i < kScreens; ++i) {
        CMultiScreenDlg* s = Screen(i);
        if (!s || !s->IsWindow()) continue;
        s->LeaveFullScreen();
        s->DestroyWindow();
    }
}

// The returned link belongs to this object and must not be deleted by the caller. Its methods use
// `screen` unchecked, so the pointer is refreshed here, after the window is known to exist.
IMultiScreenWindow* CMainMulti::Window(int index) {
    CMultiScreenDlg* s = Screen(index);
    if (!s || !s->IsWindow()) return nullptr;
    m_links[index].screen = s;
    return &m_links[index];
}

void CMainMulti::Link::SetScreenRect(const RECT& rc, int border, COLORREF bg) {
    // Full screen keeps its monitor; the place is where it comes back to.
    if (screen->IsFullScreen()) return;
    screen->SetScreenRect(rc.left, rc.top, rc.right, rc.bottom, border, bg);
}

void CMainMulti::Link::ShowScreen(BOOL bShow) {
    // A full-screen window ignores the layout's show and hide calls, so a change of view behind it
    // cannot make it vanish.
    if (!screen->IsFullScreen()) screen->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CMainMulti::Link::SetSplitMode(int mode) {
    // With the page hold set (a position just applied) the page stays; the hold then goes.
    screen->SetSplitMode(mode);
    // Only a SetSplitMode that follows ResetForSplit lifts the hold. The mode is set first, while
    // the hold still keeps the page in place.
    if (clearHold) screen->HoldPageAdvance(false);
    clearHold = false;
}

void CMainMulti::Link::ResetForSplit(int mode) {
    screen->ResetForSplit(mode);
    clearHold = true;
}

int CMainMulti::Link::SplitMode() const {
    // Stays -1 if GetSplitState writes no mode.
    int mode = -1;
    screen->GetSplitState(&mode, nullptr);
    return mode;
}

// ---- what the screens ask -------------------------------------------------------------------------

bool CMainMulti::ScreenRecorder(int index, ScreenRecorderState* out) const {
    // The answer is gathered in a local and copied out at the end, so on false the caller's struct
    // is unchanged. The slot lock keeps the connection on its screen while its fields are read.
    CCsGuard g(m_main.App().Connections().m_csSlots);
    int slot = -1;
    CDvrConnection* c = OnScreen(m_main.App().Connections(), index, &slot);
    if (!c) return false;
    ScreenRecorderState r;
    r.slot = slot;
    r.newer = c->m_nGeneration != 0;
    r.family = c->m_nModelFamily;
    r.liveOn = c->m_bLiveOn != 0;
    r.liveFrozen = c->m_bLiveFrozen != 0;
    r.playOn = c->RemotePlayOn();
    r.liveChannelMask = c->m_wChannelMask;
    // One bit per channel: hidden channels 0 and 2 give 0x0005.
    for (int ch = 0; ch < 16; ++ch)
        if (c->GetChannelHidden(ch)) r.covertMask |= static_cast<WORD>(1u << ch);
    // Bits 16 + c of the last LIVE_CHANNEL_INFO: the channels without video.
    r.videoLossMask = c->m_wCovertMask.load();
    r.covertViewRight = c->MayViewCovert();
    // Differs from ptzControl below by also needing live video: with the pad open on this slot but
    // live off, ptzControl is true and ptzWindowOpen false.
    r.ptzWindowOpen = m_main.App().IsPtzPadOpen() && m_main.App().PtzPadSlot() == slot && r.liveOn;
    r.ptzChannel = c->m_nPtzChannel;
    // The main window's record of the open PTZ window: the connection's own pointer is guarded by a
    // lock its receive thread holds while it talks to that window.
    r.ptzControl = m_main.App().IsPtzPadOpen() && m_main.App().PtzPadSlot() == slot;
    r.ptzPadMode = c->m_nPtzMode;
    r.remotePlaySpeed = c->GetRemotePlaySpeed();
    {
        // The names have their own lock, taken here inside the slot lock. Code that needs both
        // must take them in the same order, or two threads can block each other.
        CCsGuard names(c->m_csState);
        for (int ch = 0; ch < 16; ++ch)
            if (c->m_szCameraName[ch][0]) r.cameraNamed |= static_cast<WORD>(1u << ch);
    }
    *out = r;
    return true;
}

void CMainMulti::LocalState(int index, ScreenLocalState* out) const {
    out->audioOut = m_main.App().HasAudioOut();
    // Asked from the decode threads: the decode host's copy, which the player's stop clears first.
    const CFilePlayer* p = m_main.App().Decode().FilePlayerObject();
    // The player counts screens from 1. If it plays on another screen, or there is none, the play
    // fields keep the values the caller passed in.
    if (p && p->ScreenIndex() == index + 1) {
        out->filePlayer = true;
        out->modelIndex = p->Model();
        out->hasPlayState = true;
        out->playState = p->GetPlayState();
    }
}

bool CMainMulti::OpenDownloadedFile(int index, std::int32_t t) {
    return m_main.OpenDownloadedFile(index + 1, t);
}

void CMainMulti::FreeRecordingList(int index) {
    m_main.FreeRecordingList(index + 1);
}

void CMainMulti::SelectScreenPanel(int panel) {
    m_main.SelectScreenPanel(panel);
    m_main.SyncLiveScreens();
}

void CMainMulti::ChangeScreenSplit(int index, int mode, int button) {
    m_main.ChangeScreenSplit(index, mode, button);
}

void CMainMulti::PressScreenSplitButton(int index, int button) {
    if (index < 0 || index >= kScreens) return;
    // Four panels to a view: index 6 is view 1, panel 2.
    const int view = index / 4, panel = index % 4;
    CScreenControls& sc = m_main.Screens();
    for (int j = 0; j < kRowButtons; ++j) {
        // Only the current view has its buttons on screen; for the other views the state goes into
        // m_saved. One button of the row is pressed and the rest released, so a `button` outside
        // the row releases them all.
        if (view == sc.m_nCurrentView) {
            if (sc.m_btnSplit[panel][j].IsWindow()) sc.m_btnSplit[panel][j].SetState(j == button ? 1 : 0);
        } else {
            sc.m_saved[view][panel].split[j] = j == button ? 1 : 0;
        }
    }
    m_main.App().Live().SetScreenSplitButton(index + 1, button);
}

CMainMulti::Deferred* CMainMulti::DeferredFor(int index, DWORD gen) {
    if (index < 0 || index >= kScreens) return nullptr;
    Deferred& d = m_deferred[index];
    // A different generation means another connection now has the screen, so what was kept for the
    // former one is wiped and cannot reach the new recorder. The caller must hold the slot lock
    // for as long as it uses the returned pointer.
    if (d.gen != gen) d = Deferred{gen};
    return &d;
}

// A recorder that has stopped reading would hold the slot lock, and every window with it, for as long
// as its send stalls: what it is not sent now is kept for the timer's next turn, the newest only.
void CMainMulti::SendVisible(int index, WORD visible, bool liveOnly, DWORD gen) {
    // SendDeferred calls this with the slot lock already held, so the lock must be one its thread
    // can enter again.
    CCsGuard g(m_main.App().Connections().m_csSlots);
    CDvrConnection* c = OnScreen(m_main.App().Connections(), index, nullptr);
    if (!c || (gen != 0 && c->m_nConnGen != gen)) return;
    Deferred* d = DeferredFor(index, c->m_nConnGen);
    // Remembered before the flag is cleared, so the trace below appears once per stall and not on
    // each retry.
    const bool kept = d && d->visible;
    // The new request replaces the one kept, whether it is sent now, kept again or turns out not
    // to apply.
    if (d) d->visible = false;
    if (c->m_nGeneration == 0) return;
    BYTE payload[4];
    ProtocolHeader h;
    // With live on, the mask goes out as a 32-bit big-endian number: channels 0 and 2 give the
    // bytes 00 00 00 05.
    if (c->m_bLiveOn) {
        bo::WriteBE32(payload, visible);
        h = ProtocolHeader::Make(cmd::LIVE_REQ, 4);
    } else if (!liveOnly && c->RemotePlayOn()) {
        // During remote play only channels that are both played and shown are asked for: played
        // 0x0003 and shown 0x0006 give 0x0002.
        bo::WriteBE32(payload, c->m_dwPlayChannelMask & visible);
        h = ProtocolHeader::Make(cmd::PLAY_VIEW_CH, 4);
    } else {
        return;
    }
    if (SendWouldWait(c->m_hSocket)) {
        if (!kept)
            DebugTrace("Send... shown channels of screen %d kept, the recorder is not reading\n", index + 1);
        // The new value is built from the old d->ptz before it is assigned, so a PTZ channel still
        // waiting is not lost.
        if (d) *d = {d->gen, true, visible, liveOnly, d->ptz};
        return;
    }
    if (!c->SendToRecorder(h, payload, 4))
        DebugTrace("Send... %s failed (screen %d)\n", c->m_bLiveOn ? "LIVE_REQ" : "PLAY_VIEW_CH", index + 1);
}

void CMainMulti::RequestShownChannels(int index, WORD visibleChannels) {
    SendVisible(index, visibleChannels, false);
}

void CMainMulti::FollowPtzChannel(int index, int channel) {
    CCsGuard g(m_main.App().Connections().m_csSlots);
    CDvrConnection* c = OnScreen(m_main.App().Connections(), index, nullptr);
    if (!c || channel < 0 || channel > 15) return;
    // Stored before the send, because SendPtzChannel takes no channel and a deferred send must
    // find the latest choice on the connection.
    c->m_nPtzChannel = channel;
    SendPtzChannel(index, c->m_nConnGen);
}

void CMainMulti::SendPtzChannel(int index, DWORD gen) {
    CCsGuard g(m_main.App().Connections().m_csSlots);
    CDvrConnection* c = OnScreen(m_main.App().Connections(), index, nullptr);
    // The generation must match exactly here; 0 does not stand for any connection as it does in
    // SendVisible.
    if (!c || c->m_nConnGen != gen) return;
    Deferred* d = DeferredFor(index, gen);
    const bool kept = d && d->ptz;
    if (d) d->ptz = false;
    if (c->m_nGeneration == 0) return;
    // Sent as the channel is then: a later choice replaces the one kept.
    if (SendWouldWait(c->m_hSocket)) {
        if (!kept)
            DebugTrace("Send... PTZ channel of screen %d kept, the recorder is not reading\n", index + 1);
        if (d) d->ptz = true;
        return;
    }
    c->SendPtzChannel();
}

void CMainMulti::SendDeferred() {
    // Under the slot lock, as every use of what is kept: a split that a connection's thread sets follows
    // the PTZ channel from that thread.
    CCsGuard g(m_main.App().Connections().m_csSlots);
    for (int i = 0; i < kScreens; ++i) {
        // A copy, because SendVisible and SendPtzChannel clear or set the flags of m_deferred[i].
        // Both tests below must see what was waiting when the turn began.
        const Deferred d = m_deferred[i];
        if (!d.visible && !d.ptz) continue;
        if (d.visible) SendVisible(i, d.visibleMask, d.liveOnly, d.gen);
        if (d.ptz) SendPtzChannel(i, d.gen);
        // The connection it was kept for has left the screen.
        CDvrConnection* c = OnScreen(m_main.App().Connections(), i, nullptr);
        // Both sends return before touching the entry when the connection has gone or changed, so
        // it is dropped here; otherwise it would be tried on each turn. An entry for a connection
        // still on the screen stays, as it may have been kept again.
        if (m_deferred[i].gen == d.gen && (!c || c->m_nConnGen != d.gen)) m_deferred[i] = Deferred{};
    }
}

bool CMainMulti::DomeMenuOn(int index) const {
    CCsGuard g(m_main.App().Connections().m_csSlots);
    int slot = -1;
    return OnScreen(m_main.App().Connections(), index, &slot) && m_main.App().IsPtzDomeMenuOpen(slot);
}

void CMainMulti::InvalidatePanelStrip() {
    CRect rc;
    m_main.GetClientRect(&rc);
    // Measured from the bottom edge: in a client area 700 high the strip runs from y 671 to 691.
    const CRect strip(195, rc.bottom - 29, 636, rc.bottom - 9);
    m_main.InvalidateRect(&strip, TRUE);
}

CWnd* CMainMulti::MainWindow() {
    return &m_main;
}

int CMainMulti::PrimaryMonitor() const {
    return m_main.m_monitors.m_nPrimaryMonitor;
}

// ---- snapshots ------------------------------------------------------------------------------------

bool CMainMulti::CopyLivePicture(int index, int channel, std::size_t bytes, std::vector<BYTE>* out) {
    // The slot lock is held across both, so the copy is of the recorder still on the screen.
    CCsGuard g(m_main.App().Connections().m_csSlots);
    int slot = -1;
    // The lookup is used for its slot number, since the main window's copy is asked for by slot
    // and not by screen.
    if (!OnScreen(m_main.App().Connections(), index, &slot)) return false;
    return m_main.CopyLivePicture(slot, channel, bytes, out);
}

bool CMainMulti::StartSnapshot(int index, ScreenSnapshot&& shot, const char* prefix) {
    return m_main.StartScreenSnapshot(index + 1, std::move(shot), prefix);
}

int CMainMulti::DateFormat() const {
    return m_main.App().DateFormat();
}

// ---- commands -------------------------------------------------------------------------------------

bool CMainMulti::OnCommand(UINT nId) {
    CScreenControls& sc = m_main.Screens();
    // False passes the command on to other handlers. From here on the command counts as handled,
    // even when there is no screen to act on.
    if (sc.m_nScreenMode != 0 || (nId != IDC_TOP_FULL && nId != IDC_TOP_ARRANGE)) return false;
    const int view = sc.m_nCurrentView;
    if (view < 0 || view >= kViewCount) return true;
    const int layout = sc.m_nViewLayout[view];
    if (nId == IDC_TOP_FULL) {
        // Layouts 1 to 4 name the screen themselves, layout 5 takes the one recorded for the view,
        // and others give 0, meaning none. View 2 with layout 3 gives k = 3 and Screen(2 * 4 + 3 -
        // 1), index 10.
        const int k = layout >= 1 && layout <= 4 ? layout : layout == 5 ? sc.m_nViewScreen[view] : 0;
        CMultiScreenDlg* s = k ? Screen(view * 4 + k - 1) : nullptr;
        if (s && s->IsWindow() && !s->IsFullScreen()) {
            s->EnterFullScreen(m_main.m_monitors.m_nPrimaryMonitor);
            // Hidden only once the screen reports full screen; if entering failed, the user would
            // be left without a window.
            if (s->IsFullScreen()) m_main.ShowWindow(SW_HIDE);
        }
        return true;
    }
    if (layout < 1 || layout > 5) return true;
    // Goes through the screens of all views, not just the current one.
    for (int i = 0; i < kScreens; ++i) {
        CMultiScreenDlg* s = Screen(i);
        if (!s) continue;
        s->ArrangeChannels();
        // The focus stays on a shown channel and the recorder is asked for what the screen shows.
        if (s->Source() == 1 || s->Source() == 2) m_main.AfterScreenSplit(i, sc.m_bSmartOn);
    }
    return true;
}

bool CMainMulti::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LOAD_SCREEN_POSITION) {
        LoadScreenPosition(static_cast<int>(wParam), lParam != 0);
        return true;
    }
    if (message == WM_TAKE_FREE_SCREENS) {
        TakeFreeScreens();
        return true;
    }
    if (message == WM_SCREEN_SPLIT_CHANGED) {
        // The message carries the screen as 1 to 16, while the controls take an index from 0.
        m_main.Screens().ShowSplitOnScreen(static_cast<int>(wParam) - 1);
        return true;
    }
    return false;
}

void CMainMulti::TakeFreeScreens() {
    if (m_main.Screens().m_nScreenMode != 0) return;
    for (int slot = 0; slot < kMaxConnections; ++slot) {
        // The first callback chooses a screen, 1 to 16, or -1 to leave the slot alone; the second
        // starts live video on the screen chosen.
        const bool placed = m_main.App().Live().RequestLive(
            slot,
            [&](CDvrConnection& c) {
                // Only a recorder without live video: stopping one here would wait for its audio
                // thread under the slot lock that thread takes as it starts.
                if (!c.m_bLoggedIn || c.m_bLiveOn || c.m_bLiveRequestPending) return -1;
                // Nor one that is not reading: its request would hold the slot lock, and this thread,
                // for as long as it stalls. A later call takes it once it reads again.
                if (SendWouldWait(c.m_hSocket)) return -1;
                // The lowest free screen is taken; a Source of 0 counts as free.
                for (int i = 0; i < kScreens; ++i) {
                    const CMultiScreenDlg* s = Screen(i);
                    if (s && s->Source() == 0) return i + 1;
                }
                return -1;
            },
            [&](CDvrConnection& c, int screen, CVideoThread** made) {
                DebugTrace("Live on a free screen...slot %d screen %d\n", slot, screen);
                // Receives all 16 channels to begin with; loading the position afterwards asks for
                // just the shown ones.
                c.m_wChannelMask = 0xFFFF;
                c.LiveRequest(screen, made);
            });
        // Done after RequestLive has returned, not in its callback: loading reads files and
        // changes the window's split. With nothing saved it still picks a split for the channel
        // count.
        if (placed) LoadScreenPosition(slot, true);
    }
    m_main.SyncLiveScreens();
    FeedScreens();
}

// Works in two passes: the connections' facts are copied under the slot lock, then handed to the
// screens without it.
void CMainMulti::FeedScreens() {
    struct Fact {
        bool shown = false;
        int channels = 16;
        bool whole = false;
    } facts[kScreens];
    bool slotWhole[kMaxConnections] = {};
    {
        CCsGuard g(m_main.App().Connections().m_csSlots);
        for (int s = 0; s < kMaxConnections; ++s) {
            CDvrConnection* c = m_main.App().Connections().m_pConn[s];
            // The login flags are written before the slot record says connected; only then are they read.
            if (!c || c->m_bCloseClaimed || !c->m_bLoggedIn ||
                m_main.App().Connections().GetSlotRecord(s).state != 1)
                continue;
            // Noted before the screen check, because the Single screen is told about connected
            // slots that are on no Multi screen too.
            slotWhole[s] = c->m_bFunc2B2 != 0;
            const int idx = c->m_nScreenIdx - 1;
            // If two slots name the same screen, the lower slot's facts stand.
            if (idx < 0 || idx >= kScreens || facts[idx].shown) continue;
            facts[idx].shown = true;
            facts[idx].channels = c->m_nChannelNum;
            facts[idx].whole = slotWhole[s];
        }
    }
    // Outside the slot lock: a new count recomputes the shown tiles, which may ask the recorder.
    for (int i = 0; i < kScreens; ++i) {
        CMultiScreenDlg* s = Screen(i);
        if (!s) continue;
        // Also set for a screen without a recorder, whose fact is still false, so the flag does
        // not linger after a recorder leaves.
        s->SetWholePictures(facts[i].whole);
        // Applied only when the count differs, so repeated timer calls do not recompute the tiles.
        // A screen showing no recorder keeps its last count.
        if (facts[i].shown && facts[i].channels > 0 && s->View().ChannelCount() != facts[i].channels)
            s->SetChannelCount(facts[i].channels);
    }
    CSingleScreenDlg& single = m_main.App().Live().Single();
    for (int slot = 0; slot < kMaxConnections; ++slot) single.SetWholePictures(slot, slotWhole[slot]);
}

// ---- saved screen positions -----------------------------------------------------------------------

std::filesystem::path CMainMulti::LogFolder() const {
    return std::filesystem::path(static_cast<const char*>(m_main.App().Prefs().m_strSaveRoot)) / "Log";
}

bool CMainMulti::SlotScreen(int slot, CString* key, int* screen, int* channels) const {
    bool found = false;
    m_main.App().WithSlotConnection(slot, [&](CDvrConnection& c) {
        const int idx = c.m_nScreenIdx - 1;
        // A connection on no Multi screen, for example m_nScreenIdx 0 giving -1, leaves `found`
        // false and the outputs unwritten.
        if (idx < 0 || idx >= kScreens) return;
        // Host and port together name the site, so two recorders behind one host keep separate
        // positions.
        key->Format("%s:%d", c.m_site.host, c.m_site.port);
        *screen = idx;
        *channels = c.m_nChannelNum;
        found = true;
    });
    // `found` is tested first because *screen is only set when it is true. On success
    // Screen(*screen) is not null, which both callers rely on.
    return found && Screen(*screen);
}

void CMainMulti::SaveScreenPosition(int slot) {
    CString key;
    int screen = -1, channels = 0;
    if (!SlotScreen(slot, &key, &screen, &channels)) return;
    ScreenPosInfo info;
    // Cut to the field's size and always terminated; an overlong key or name is shortened and does
    // not overrun the record.
    std::snprintf(info.szKey, sizeof info.szKey, "%s", static_cast<const char*>(key));
    CString name;
    // Asked only after the slot is known to be on a screen, so no name is typed in vain. The
    // split, page and tiles are read after the box closes and show the screen as it is then.
    if (!m_askName || !m_askName(&name)) return;
    std::snprintf(info.szName, sizeof info.szName, "%s", static_cast<const char*>(name));
    const CMultiScreenDlg* s = Screen(screen);
    s->GetSplitState(&info.nMode, nullptr);
    info.nPage = s->View().Page();
    // Entry p holds the channel on tile p, the same layout that SetTileChannels takes back when
    // the position is loaded.
    for (int p = 0; p < 16; ++p) info.map[p] = static_cast<signed char>(s->GetTileChannel(p));
    CScreenPositions(LogFolder()).Save(info, static_cast<DWORD>(ClockTime()));
}

void CMainMulti::LoadScreenPosition(int slot, bool bAuto) {
    CString key;
    int screen = -1, channels = 0;
    if (!SlotScreen(slot, &key, &screen, &channels)) return;
    const CScreenPositions store(LogFolder());
    ScreenPosInfo list[kScreenPosPerSite];
    const int n = store.Read(key, list);
    // Puts the latest position in list[0], the one an automatic load applies, and gives the dialog
    // the same order.
    SortScreenPosNewestFirst(list, n);
    ScreenPosInfo chosen;
    // Nothing saved for this site: the split comes from the recorder's channel count. A manual
    // load with nothing saved goes on to the list dialog instead.
    if (bAuto && n == 0) {
        const LiveSplit& split = LiveSplitForChannels(channels);
        m_main.ChangeScreenSplit(screen, split.mode, split.button);
        return;
    }
    if (bAuto) {
        chosen = list[0];
    } else {
        CScreenPosListDlg dlg(&m_main, 255, list, &store, m_main.App().Prefs().m_nDateFormat);
        // Leaving the list without a choice returns here, before the screen has been touched.
        if (!m_runList || !m_runList(dlg) || dlg.Chosen() < 0) return;
        chosen = dlg.Entry(dlg.Chosen());
    }
    CMultiScreenDlg* s = Screen(screen);
    s->View().m_nSavedMode = chosen.nMode;
    // The tiles' channels go in before the mode and page are set, so the page is worked out on the
    // saved arrangement.
    s->SetTileChannels(chosen.map);
    s->SetVideoMask(0);
    s->SetSplitModePage(chosen.nMode, chosen.nPage);
    // The hold must be on before ChangeScreenSplit, which sets the split again and could otherwise
    // move the saved page on. Link::SetSplitMode lifts it afterwards.
    s->HoldPageAdvance(true);
    m_main.ChangeScreenSplit(screen, chosen.nMode, SplitButtonOfMode(chosen.nMode));
    ScreenPosInfo again = chosen;
    // A loaded position goes back to the store with the current time, after automatic loads as
    // well as manual ones.
    store.Write(again, true, static_cast<DWORD>(ClockTime()));
    // Live only: if the recorder is in remote play by now, no play request goes out. The mask is
    // read last, once split, page and tiles are final.
    SendVisible(screen, s->GetVisibleChannelMask(), true);
}

// ---- the live screens' side -----------------------------------------------------------------------

void CMainLive::LoadScreenPosition(int slot, int which) {
    // From the reconnect's thread: the window applies it on its own.
    if (auto* w = dynamic_cast<CWnd*>(&m_host); w && w->IsWindow())
        w->PostMessage(WM_LOAD_SCREEN_POSITION, static_cast<WPARAM>(slot), which);
}

// ---- CCmsDlg's members ----------------------------------------------------------------------------

void CCmsDlg::SaveScreenPosition(int slot) {
    m_pMulti->SaveScreenPosition(slot);
}

void CCmsDlg::LoadScreenPosition(int slot, bool bAuto) {
    m_pMulti->LoadScreenPosition(slot, bAuto);
}

int CCmsDlg::ScreenOsdMode(int index) const {
    int mode = -1;
    // Index -1 means the Single screen, 0 to 15 a Multi screen. A result of -1 means there is no
    // such window to ask.
    if (index == -1) {
        if (SingleScreenWindow()) const_cast<CMainLive&>(App().Live()).Single().GetOsdMode(&mode);
        return mode;
    }
    const CMultiScreenDlg* s = m_pMulti->Screen(index);
    if (s && s->IsWindow()) s->GetOsdMode(&mode);
    return mode;
}

void CCmsDlg::SetScreenOsdMode(int index, int mode) {
    if (index == -1) {
        if (!SingleScreenWindow()) return;
        App().Live().Single().SetOsdMode(mode);
        App().Live().Single().Repaint(false);
        return;
    }
    CMultiScreenDlg* s = m_pMulti->Screen(index);
    if (!s || !s->IsWindow()) return;
    // The mode is set before the repaint so that the redraw already uses it. Without a window
    // nothing is stored, so the setting is not remembered for later.
    s->SetOsdMode(mode);
    s->Repaint(false);
}
