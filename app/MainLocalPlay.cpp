// The older generation's local player in the main window: its host, the Playback button's start, the
// play buttons and the panel sliders while it plays, and StopLocalPlayback.
#include "app/MainLocalPlay.h"

#include <array>
#include <atomic>

#include "app/CmsDlg.h"
#include "app/ModelSelectDlg.h"
#include "app/ProgramLog.h"
#include "app/ZelkomApp.h"
#include "backup/FilePlayer.h"
#include "backup/LocalPlay.h"
#include "media/AudioListenThread.h"
#include "media/VideoThread.h"
#include "platform/resources/ResourceStrings.h"
#include "playback/IntervalListDlg.h"
#include "playback/TimeRangeDlg.h"
#include "resources/ResourceIds.h"
#include "ui/SkinPainter.h"
#include "app/MainMessages.h"
#include "app/ScreenControls.h"

namespace {

// Screens are counted from 1, while views and panels are derived from screen - 1, four panels to a
// view. Screen 6 gives 5 / 4 = view 1 and 5 % 4 = panel 1, both counted from 0.
bool LocalScreenValid(int screen) {
    return screen >= 1 && screen <= kMultiScreenCount;
}

}  // namespace

std::filesystem::path CMainLocalPlayHost::SaveRoot() const {
    return std::filesystem::path(static_cast<const char*>(m_dlg.App().Prefs().m_strSaveRoot));
}

void CMainLocalPlayHost::ShowNotFound() {
    const CString line = LoadResString(IDS_PLAYBACK_DATA_NOT_FOUND);
    m_dlg.RunMainBox(1, &line, kMainBoxOkOnly, 250);
}

// The values passed in seed the dialog and are overwritten only on OK, so a cancelled choice
// leaves them as they were. A chooser set in m_chooseRange replaces the dialog altogether.
bool CMainLocalPlayHost::ChooseRange(std::int32_t* from, std::int32_t* to) {
    if (m_chooseRange) return m_chooseRange(from, to);
    CTimeRangeDlg dlg(&m_dlg, *from, *to);
    if (dlg.DoModal() != IDOK) return false;
    *from = dlg.Start();
    *to = dlg.End();
    return true;
}

// OK with no row selected counts as a cancel: Selected() is then negative and must not reach the
// caller as an index into entries.
bool CMainLocalPlayHost::ChooseEntry(const std::vector<RecordingListEntry>& entries, int* selected,
                                     std::int32_t* second) {
    if (m_chooseEntry) return m_chooseEntry(entries, selected, second);
    CIntervalListDlg dlg(&m_dlg, IntervalListMode::LocalPlay, entries);
    if (dlg.DoModal() != IDOK || dlg.Selected() < 0) return false;
    *selected = dlg.Selected();
    *second = dlg.ChosenTime();
    return true;
}

// The generation is set before the thread object is constructed, so it is in place by the time a
// new decoder can ask the decode host. The caller receives a bare pointer and has to dispose of
// it.
CVideoThread* CMainLocalPlayHost::MakeVideoThread(int screen, int channel) {
    m_dlg.App().Decode().m_nLocalPlayGeneration = 0;
    return new CVideoThread(&m_dlg.App().Decode(), 0, screen, channel);
}

CAudioListenThread* CMainLocalPlayHost::MakeAudioThread(int screen, int mode) {
    return new CAudioListenThread(&m_dlg.App().Decode(), -1, screen, mode);
}

bool CMainLocalPlayHost::HasAudioOut() const {
    return m_dlg.App().HasAudioOut();
}

void CMainLocalPlayHost::SetScreenSource(int screen, int kind) {
    if (IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen)) s->SetSource(kind);
}

// The screen is checked when the work runs, not when it is queued. ChangeScreenSplit counts
// screens from 0 and MultiScreen from 1, hence the two forms of the number.
void CMainLocalPlayHost::ShowBlockSplit(int screen, int mode, int button) {
    OnUi([this, screen, mode, button] {
        if (!LocalScreenValid(screen)) return;
        m_dlg.ChangeScreenSplit(screen - 1, mode, button);
        // The panel is selected only if its view is the one shown. Screen 7 belongs to view 6 / 4
        // = 1 and becomes panel 6 % 4 + 1 = 3, which makes HeardScreen() 1 * 4 + 3 = 7 again.
        if ((screen - 1) / 4 == m_dlg.Screens().m_nCurrentView) m_dlg.SelectScreenPanel((screen - 1) % 4 + 1);
        if (IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen)) {
            s->SetChannelMask(0, false);
            s->Repaint(false);
        }
    });
}

void CMainLocalPlayHost::RepaintScreen(int screen) {
    OnUi([this, screen] {
        if (IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen)) s->Repaint(false);
    });
}

// Stored at once instead of through the queue: the entries are atomic, so the value can be read
// from another thread. A screen out of range is ignored here and reads back as -1.
void CMainLocalPlayHost::SetScreenAudioChannel(int screen, int channel) {
    if (LocalScreenValid(screen)) m_audioChannel[static_cast<std::size_t>(screen - 1)] = channel;
}

int CMainLocalPlayHost::ScreenAudioChannel(int screen) const {
    return LocalScreenValid(screen) ? m_audioChannel[static_cast<std::size_t>(screen - 1)].load() : -1;
}

bool CMainLocalPlayHost::IsSelectedScreen(int screen) const {
    return m_dlg.App().Live().HeardScreen() == screen;
}

void CMainLocalPlayHost::ResetScreen(int screen) {
    OnUi([this, screen] {
        if (!LocalScreenValid(screen)) return;
        if (IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen)) {
            s->SetChannelMask(0, true);
            s->Repaint(false);
        }
        m_dlg.ChangeScreenSplit(screen - 1, 14, 8);
    });
}

void CMainLocalPlayHost::ShowSlider(int screen, bool show) {
    OnUi([this, screen, show] {
        // The four sliders are shared by all views, so a request for a screen in another view is
        // dropped. The view compared is the one shown when the work runs, which may have changed
        // since the call.
        if (!LocalScreenValid(screen) || (screen - 1) / 4 != m_dlg.Screens().m_nCurrentView) return;
        m_dlg.Screens().m_sldPosition[(screen - 1) % 4].Show(show ? TRUE : FALSE);
    });
}

void CMainLocalPlayHost::SetSliderRange(int screen, int max) {
    OnUi([this, screen, max] {
        if (!LocalScreenValid(screen)) return;
        m_dlg.Screens().m_sldPosition[(screen - 1) % 4].SetRange(0, max, TRUE);
    });
}

void CMainLocalPlayHost::SetSliderPos(int screen, int pos) {
    OnUi([this, screen, pos] {
        if (!LocalScreenValid(screen)) return;
        m_dlg.Screens().m_sldPosition[(screen - 1) % 4].SetPos(pos);
    });
}

// The four button rows show only the current view. For a screen in another view the setting goes
// to m_saved instead, so the visible row is not disturbed. Screen 10, button 3 is view 2, panel 1,
// entry 2.
void CMainLocalPlayHost::EnablePlayButton(int screen, int button, bool enable) {
    OnUi([this, screen, button, enable] {
        if (!LocalScreenValid(screen) || button < 1 || button > kPlayButtons) return;
        CScreenControls& sc = m_dlg.Screens();
        const int view = (screen - 1) / 4, panel = (screen - 1) % 4;
        if (view == sc.m_nCurrentView)
            sc.m_btnPlay[panel][button - 1].EnableButton(enable ? TRUE : FALSE);
        else
            sc.m_saved[view][panel].playEnabled[button - 1] = enable ? TRUE : FALSE;
    });
}

void CMainLocalPlayHost::SetPlayButtonState(int screen, int button, int state) {
    OnUi([this, screen, button, state] {
        if (!LocalScreenValid(screen) || button < 1 || button > kPlayButtons) return;
        CScreenControls& sc = m_dlg.Screens();
        const int view = (screen - 1) / 4, panel = (screen - 1) % 4;
        if (view == sc.m_nCurrentView)
            sc.m_btnPlay[panel][button - 1].SetState(state);
        else
            sc.m_saved[view][panel].playState[button - 1] = state;
    });
}

// The screens keep the play clock's time, as for a remote play.
void CMainLocalPlayHost::CreateClock(int screen) {
    m_dlg.App().Live().SetPlayClock(screen, 0);
}

// Goes straight to the live screens without the queue: the clock values are atomic there, and a
// screen out of range is ignored.
void CMainLocalPlayHost::ShowClockTime(int screen, DWORD time) {
    m_dlg.App().Live().SetPlayClock(screen, time);
}

void CMainLocalPlayHost::DestroyClock(int screen) {
    m_dlg.App().Live().SetPlayClock(screen, 0);
}

void CMainLocalPlayHost::RepaintPlayStrip() {
    OnUi([this] {
        // The height is read when the work runs, so a resize after the call is taken into account.
        // The strip is 20 pixels high and hangs from the bottom edge: a height of 768 gives rows
        // 739 to 759.
        const int h = m_dlg.Height();
        CRect strip(195, h - 29, 636, h - 9);
        m_dlg.InvalidateRect(&strip, TRUE);
    });
}

void CMainLocalPlayHost::WriteLocalPlayLog(int subKind) {
    m_dlg.App().Logs().WriteProgramLog(184, kLogKindLocalPlay, subKind, 0, nullptr, nullptr);
}

// Defers the work even when called on the window's own thread, and never waits for it. Anything
// captured by reference must therefore still exist when the work runs; the callers here capture
// this and plain values.
void CMainLocalPlayHost::OnUi(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_work.push_back(std::move(work));
    }
    // Posted after the item is in the list, so the message cannot be handled before its work is
    // there to find.
    m_dlg.PostMessage(WM_LOCAL_PLAY_WORK);
}

// Empties the whole list in order, so one message may do the work of several; the later messages
// then find nothing and return.
void CMainLocalPlayHost::RunQueuedWork() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_work.empty()) return;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        // Runs with the lock released: the work may queue more through OnUi, which would deadlock
        // on this non-recursive mutex.
        work();
    }
}

// ---- the main window ------------------------------------------------------------------------------

CMainLocalPlayHost& CCmsDlg::LocalPlayHost() {
    // Made on first use and kept between plays, so work left in the queue by a stopped player
    // still has its host.
    if (!m_pLocalPlayHost) m_pLocalPlayHost = std::make_unique<CMainLocalPlayHost>(*this);
    return *m_pLocalPlayHost;
}

// Stops both kinds of player and clears the play lists, even if no older player exists, so it can
// be called when nothing plays.
void CCmsDlg::StopLocalPlayback() {
    StopFilePlayer();
    for (PlayList& l : m_localPlayLists) l = PlayList{};
    CLocalPlay* p = m_pLocalPlay;
    if (!p) return;
    // The decode loops stop asking the player before it goes; Stop ends its thread and its decode
    // objects first.
    App().Decode().SetLocalPlay(nullptr);
    // Cleared before the window is destroyed, so a slider message arriving during the teardown
    // finds no player to act on.
    m_pLocalPlay = nullptr;
    p->DestroyWindow();
    p->Stop();
    delete p;
}

// Stops whatever is playing first, so there is one local player at a time. The new one is
// published only after Start succeeds; a failed one is taken down here and leaves m_pLocalPlay
// null.
bool CCmsDlg::StartLocalPlay(int screen) {
    StopLocalPlayback();
    auto* p = new CLocalPlay(LocalPlayHost());
    if (!p->Start(screen)) {
        p->DestroyWindow();
        p->Stop();
        delete p;
        return false;
    }
    m_pLocalPlay = p;
    App().Decode().SetLocalPlay(p);
    // The mode is set last, when the decode host already knows the player and its loops can reach
    // it.
    p->SetPlayMode(kLocalPlayForward);
    return true;
}

// Returns true only if a player took the message. The file player is tried first and must own the
// slider's screen; otherwise the older player is checked in the same way. With view 1 shown, the
// third slider stands for screen 1 * 4 + 2 + 1 = 7.
bool CCmsDlg::OnLocalPlaySlider(UINT message, UINT id, int pos) {
    if (m_pFilePlayer && id >= IDC_POSITION_FIRST && id < IDC_POSITION_FIRST + kPanelCount &&
        m_pFilePlayer->ScreenIndex() ==
            Screens().m_nCurrentView * 4 + static_cast<int>(id - IDC_POSITION_FIRST) + 1) {
        if (message == WM_SLIDER_DOWN)
            m_pFilePlayer->OnSliderDown();
        else if (message == WM_SLIDER_MOVE)
            m_pFilePlayer->OnSliderMove();
        else if (message == WM_SLIDER_UP)
            m_pFilePlayer->OnSliderUp(pos);
        else
            return false;
        return true;
    }
    // The id is checked at both ends before the subtraction below, because an unsigned id under
    // IDC_POSITION_FIRST would wrap to a huge number.
    if (!m_pLocalPlay || id < IDC_POSITION_FIRST || id >= IDC_POSITION_FIRST + kPanelCount) return false;
    const int screen = Screens().m_nCurrentView * 4 + static_cast<int>(id - IDC_POSITION_FIRST) + 1;
    if (m_pLocalPlay->ScreenIndex() != screen) return false;
    if (message == WM_SLIDER_DOWN)
        m_pLocalPlay->OnSliderDown();
    else if (message == WM_SLIDER_MOVE)
        m_pLocalPlay->OnSliderMove();
    else if (message == WM_SLIDER_UP)
        m_pLocalPlay->OnSliderUp(pos);
    else
        return false;
    return true;
}
