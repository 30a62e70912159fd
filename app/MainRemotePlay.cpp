// The main window's side of remote play, and the play panel buttons' remote actions.
#include "app/MainRemotePlay.h"

#include <utility>

#include "app/AudioSelect.h"
#include "app/CmsDlg.h"
#include "app/ConnectionTable.h"
#include "app/ZelkomApp.h"
#include "backup/FilePlayer.h"
#include "backup/LocalPlay.h"
#include "protocol/DvrConnection.h"
#include "app/ScreenControls.h"

namespace {

// These count the buttons of a row from 0, while OnRemotePlayButton and RemotePlayButtonControl
// count from 1: kPlayback, 2 here, is button 3 there.
constexpr int kBackward = 1, kPlayback = 2, kPause = 3, kFifth = 4;
// The second row's buttons, also from 0. Those kept for remote play are 2, 5 and 6, which
// OnRemotePlayButton sees as 3, 6 and 7.
constexpr int kSlowBackward = 0, kSlowForward = 1, kTaggedArchive = 2, kBookmarkAdd = 3, kBookmarkSearch = 4;
constexpr int kJumpBackward = 5, kJumpForward = 6;

// Screens count from 1 throughout this code, so a valid one splits into a view by (screen - 1) / 4
// and a panel by (screen - 1) % 4.
bool ValidScreen(int screen) {
    return screen >= 1 && screen <= kMultiScreenCount;
}

// The logged-in connection whose remote play shows on the screen, null none.
CDvrConnection* PlayingConnection(CConnectionTable& t, int screen) {
    // The lock ends with this function, so the returned pointer is only good if the caller holds
    // the slot lock too, or runs on the thread that closes logged-in connections.
    CCsGuard g(t.m_csSlots);
    for (CDvrConnection* c : t.m_pConn)
        if (c && !c->m_bCloseClaimed && c->m_bLoggedIn && c->m_nScreenIdx == screen && c->m_bRemotePlayOn)
            return c;
    return nullptr;
}

bool AnyTransferRunning(CConnectionTable& t) {
    CCsGuard g(t.m_csSlots);
    for (const CDvrConnection* c : t.m_pConn)
        if (c && !c->m_bCloseClaimed && c->m_bLoggedIn && c->m_bTransferOn) return true;
    return false;
}

}  // namespace

int CMainRemotePlay::SelectedPanel(int view) const {
    if (view < 0 || view >= kViewCount) return 1;
    const int p = m_dlg.Screens().m_nViewScreen[view];
    // A stored panel outside the valid range falls back to the first one, as an invalid view does.
    return p >= 1 && p <= kPanelCount ? p : 1;
}

void CMainRemotePlay::SelectView(int view) {
    m_dlg.SelectView(view);
}

void CMainRemotePlay::SelectScreenPanel(int panel) {
    m_dlg.SelectScreenPanel(panel);
}

void CMainRemotePlay::SetPlayButtonState(int screen, int k, int state) {
    if (!ValidScreen(screen)) return;
    CScreenControls& sc = m_dlg.Screens();
    const int view = (screen - 1) / 4, panel = (screen - 1) % 4;
    // There is one set of button controls, which belongs to the view being shown. For another view
    // the state goes into its saved copy: screen 7 is view 1, panel 2 counted from 0, and touches
    // a control only while view 1 is current.
    if (view == sc.m_nCurrentView)
        sc.m_btnPlay[panel][k].SetState(state);
    else
        sc.m_saved[view][panel].playState[k] = state;
}

void CMainRemotePlay::EnablePlayButton(int screen, int k, bool enable) {
    if (!ValidScreen(screen)) return;
    CScreenControls& sc = m_dlg.Screens();
    const int view = (screen - 1) / 4, panel = (screen - 1) % 4;
    // The same split as for the state: the real control for the current view, the saved copy for
    // the others.
    if (view == sc.m_nCurrentView)
        sc.m_btnPlay[panel][k].EnableButton(enable ? TRUE : FALSE);
    else
        sc.m_saved[view][panel].playEnabled[k] = enable ? TRUE : FALSE;
}

void CMainRemotePlay::ShowSubButton(int screen, int k, bool show) {
    if (!ValidScreen(screen)) return;
    CScreenControls& sc = m_dlg.Screens();
    const int view = (screen - 1) / 4, panel = (screen - 1) % 4;
    // The visibility is recorded before the view is tested, so that a hidden view's row is known
    // even though none of its controls are touched now.
    sc.m_bSubVisible[view][panel][k] = show;
    if (view != sc.m_nCurrentView) return;
    // The shown ones stay side by side from the left of the row, 29 above the window's bottom.
    if (sc.m_btnSub[panel][k].IsWindow() && m_dlg.IsWindow()) {
        RECT rc{};
        m_dlg.GetClientRect(&rc);
        const std::array<int, kPlayButtons> x = PackSubButtons(sc.m_bSubVisible[view][panel]);
        // The whole row is moved, since showing or hiding one button shifts its neighbours.
        for (int j = 0; j < kPlayButtons; ++j) sc.m_btnSub[panel][j].MoveWindow(x[j], rc.bottom - 29, 28, 28);
    }
    // Only the selected panel's buttons are put on display; m_nViewScreen counts panels from 1,
    // hence the + 1. For the other panels just the record and the positions change.
    if (sc.m_nViewScreen[view] == panel + 1) sc.m_btnSub[panel][k].ShowButton(show);
}

void CMainRemotePlay::SetPlayButtons(int screen, bool backward, bool playback, bool pause) {
    SetPlayButtonState(screen, kBackward, backward ? 1 : 0);
    SetPlayButtonState(screen, kPlayback, playback ? 1 : 0);
    SetPlayButtonState(screen, kPause, pause ? 1 : 0);
}

void CMainRemotePlay::EnableFifthPlayButton(int screen, bool enable) {
    EnablePlayButton(screen, kFifth, enable);
}

void CMainRemotePlay::ResetPlayButtons(int screen) {
    for (int k = 0; k < kPlayButtons; ++k) SetPlayButtonState(screen, k, 0);
}

// The clock window of a play screen comes with the screens; its time is what the screens keep.
void CMainRemotePlay::CreatePlayClock(int screen) {
    m_dlg.App().Live().SetPlayClock(screen, 0);
}

// The kept time is zeroed as well as the window destroyed, so ShownPlayTime does not go on giving
// the old play's time.
void CMainRemotePlay::DestroyPlayClock(int screen) {
    m_dlg.App().Live().SetPlayClock(screen, 0);
    m_dlg.DestroyPlayClockWnd(screen);
}

void CMainRemotePlay::ZeroPlayClock(int screen) {
    m_dlg.App().Live().SetPlayClock(screen, 0);
}

DWORD CMainRemotePlay::ShownPlayTime(int screen) const {
    return m_dlg.App().Live().PlayClock(screen);
}

void CMainRemotePlay::RepaintPlayStrip() {
    if (!m_dlg.IsWindow()) return;
    RECT rc{};
    m_dlg.GetClientRect(&rc);
    // The strip is 20 pixels high and tied to the window's bottom edge: a client height of 700
    // gives 671 to 691.
    const RECT strip{195, rc.bottom - 29, 636, rc.bottom - 9};
    m_dlg.InvalidateRect(&strip, TRUE);
}

bool CMainRemotePlay::RepaintScreenLater(int screen, DWORD ms) {
    if (!ValidScreen(screen) || !m_dlg.IsWindow()) return false;
    // The timer is the window thread's only: a receive thread's control waits as before.
    if (!m_dlg.SetTimer(kPlayRepaintTimer, ms)) return false;
    // Screen 5 sets bit 4. The screen is marked only once the timer is set, so a false return
    // leaves no mark behind. A further call restarts the same timer, and all the marked screens
    // are then repainted together.
    m_wRepaint |= static_cast<WORD>(1u << (screen - 1));
    return true;
}

void CMainRemotePlay::RepaintMarkedScreens() {
    // Reading and clearing in one step keeps a mark that is set during the loop for the next round
    // instead of losing it.
    const WORD marked = m_wRepaint.exchange(0);
    for (int screen = 1; screen <= kMultiScreenCount; ++screen)
        if (marked >> (screen - 1) & 1)
            if (IMultiScreen* s = m_dlg.App().Live().MultiScreen(screen)) s->Repaint(false);
}

void CMainRemotePlay::ShowSecondaryButtons(int screen, bool taggedArchive, bool eventJumps) {
    // A false argument leaves its buttons as they are; hiding them is left to EndSecondaryButtons.
    if (taggedArchive) ShowSubButton(screen, kTaggedArchive, true);
    if (eventJumps) {
        ShowSubButton(screen, kJumpBackward, true);
        ShowSubButton(screen, kJumpForward, true);
    }
}

bool CMainRemotePlay::ScreenHasEventIndex(int screen) const {
    IMultiScreen* s = ValidScreen(screen) ? m_dlg.App().Live().MultiScreen(screen) : nullptr;
    // The null argument asks only whether there is an index; its kind is not needed here.
    return s && s->EventIndex(nullptr);
}

void CMainRemotePlay::FreeEventIndex(int screen) {
    if (IMultiScreen* s = ValidScreen(screen) ? m_dlg.App().Live().MultiScreen(screen) : nullptr)
        s->FreeIndexItems();
}

void CMainRemotePlay::EndSecondaryButtons(int screen) {
    // This does nothing if the tagged start belongs to another screen, so ending one play does not
    // cancel a selection made on another panel.
    ClearTaggedArchive(screen);
    for (int k : {kTaggedArchive, kJumpBackward, kJumpForward}) ShowSubButton(screen, k, false);
}

void CMainRemotePlay::ShowLocalSubButtons(int screen, bool eventJumps) {
    for (int k : {kSlowBackward, kSlowForward, kBookmarkAdd, kBookmarkSearch}) ShowSubButton(screen, k, true);
    // Unlike ShowSecondaryButtons, a false here does hide the jump buttons.
    ShowSubButton(screen, kJumpBackward, eventJumps);
    ShowSubButton(screen, kJumpForward, eventJumps);
}

void CMainRemotePlay::HideLocalSubButtons(int screen) {
    for (int k : {kSlowBackward, kSlowForward, kBookmarkAdd, kBookmarkSearch, kJumpBackward, kJumpForward})
        ShowSubButton(screen, k, false);
}

// ---- CCmsDlg ----------------------------------------------------------------------------------------

int RemotePlayButtonControl(int button, bool older, int mode, bool paused) {
    // Buttons count from 1, and 0 means that the press has no effect in the present state. Older
    // recorders are judged by the play mode, while newer ones also go by the paused flag, which
    // the caller works out for both.
    switch (button) {
        case 1:
            return paused ? kPlayStepBackward : 0;
        case 2:
            // A newer recorder takes backward in any mode, an older one only from forward play or
            // pause.
            return !older || mode == kPlayForward || mode == kPlayPaused ? kPlayBackward : 0;
        case 3:
            // For an older recorder this is a range test, so it depends on the numeric order of
            // the mode constants.
            return (older ? mode >= kPlayBackward && mode <= kPlayPaused
                          : paused || mode == kPlayBackward || mode == kPlayForward)
                       ? kPlayForward
                       : 0;
        case 4:
            // Pause applies only to a running play, so a second press does not resume; the
            // backward and forward buttons do that.
            return !paused && (mode == kPlayBackward || mode == kPlayForward) ? kPlayPaused : 0;
        case 6:
            // This value is not a control to send: the caller recognizes it and stops the play
            // itself.
            return kRemotePlayButtonStop;
        case 7:
            return paused ? kPlayStepForward : 0;
        default:
            return 0;
    }
}

// Works as a toggle: the first press keeps the shown play time as the start, the second takes the
// end and opens the remote panel for the span. True means the press was dealt with, even where
// nothing was done.
bool CMainRemotePlay::OnTaggedArchive(int screen) {
    if (!ValidScreen(screen)) return false;
    if (m_nTaggedScreen != 0 && m_nTaggedScreen != screen) return true;  // one panel at a time
    CScreenControls& sc = m_dlg.Screens();
    const int panel = (screen - 1) % 4;
    int slot = -1;
    DWORD gen = 0;
    {
        CConnectionTable& t = m_dlg.App().Connections();
        // PlayingConnection takes the same lock again, which a critical section allows its owning
        // thread. Holding it here as well keeps the connection valid while its slot and generation
        // are copied.
        CCsGuard g(t.m_csSlots);
        if (CDvrConnection* c = PlayingConnection(t, screen)) {
            slot = c->m_nSlot;
            gen = c->m_nConnGen;
        }
    }
    if (slot < 0) return true;
    const bool transfers = AnyTransferRunning(m_dlg.App().Connections());
    const DWORD now = ShownPlayTime(screen);
    auto others = [&](bool enable) {
        for (int p = 0; p < kPanelCount; ++p)
            if (p != panel) sc.m_btnSub[p][kTaggedArchive].EnableButton(enable ? TRUE : FALSE);
    };
    if (m_nTaggedScreen == 0) {
        // A selection cannot begin during a transfer on any recorder, nor before the clock shows a
        // time, as 0 stands for none.
        if (transfers || now == 0) return true;
        m_nTaggedScreen = screen;
        m_dwTaggedStart = now;
        sc.m_btnSub[panel][kTaggedArchive].SetState(1);
        others(false);
        return true;
    }
    sc.m_btnSub[panel][kTaggedArchive].SetState(0);
    // The selection is copied and cleared and the buttons released before the modal panel opens,
    // so its outcome cannot leave a half-made selection behind.
    DWORD start = m_dwTaggedStart, end = now;
    m_nTaggedScreen = 0;
    m_dwTaggedStart = 0;
    others(true);
    // A transfer that began between the two presses discards the span, but only after the buttons
    // have been reset.
    if (transfers) return true;
    // After playing backward the second time is the earlier one: a start of 500 and an end of 300
    // become 300 to 500.
    if (end < start) std::swap(start, end);
    // The panel runs modally outside every lock; the slot's generation keeps it to this recorder.
    m_dlg.App().Connections().RunRemotePanel(slot, gen, TRUE, start, end);
    return true;
}

void CMainRemotePlay::ClearTaggedArchive(int screen) {
    int expected = screen;
    // Clears the mark only if it is this screen's, testing and clearing in one step, so of two
    // calls at once only one goes on to reset the buttons.
    if (!m_nTaggedScreen.compare_exchange_strong(expected, 0)) return;
    m_dwTaggedStart = 0;
    CScreenControls& sc = m_dlg.Screens();
    for (int p = 0; p < kPanelCount; ++p) {
        sc.m_btnSub[p][kTaggedArchive].EnableButton(TRUE);
        if (p == (screen - 1) % 4) sc.m_btnSub[p][kTaggedArchive].SetState(0);
    }
}

// ---- CCmsDlg ----------------------------------------------------------------------------------------

void CCmsDlg::OnAudioSelect(UINT nId) {
    // The single-screen window has its own audio button, which steps the focus between tiles
    // instead of between a panel's channels.
    if (nId == IDC_SINGLE_AUDIO) {
        if (ISingleScreenWindow* s = SingleScreen())
            s->SetFocusTile(
                StepSingleAudioFocus(s->GetFocusTile(), [s](int t) { return s->IsFocusVisible(t); }));
        return;
    }
    // The second panel's button in view 1 gives 1 * 4 + 1 + 1 = 6.
    const int screen = Screens().m_nCurrentView * 4 + static_cast<int>(nId - IDC_PANEL_AUDIO_FIRST) + 1;
    IMultiScreen* s = App().Live().MultiScreen(screen);
    if (!s) return;
    AudioSelectInput in;
    in.screenMask = s->GetChannelMask();
    const int source = s->Source();
    if (source == 1 || source == 2) {
        // The lock is held only while the connection's values are copied; the plan and the focus
        // changes work on the copies after it has been released.
        CCsGuard g(App().Connections().m_csSlots);
        for (const CDvrConnection* c : App().Connections().m_pConn)
            if (c && !c->m_bCloseClaimed && c->m_bLoggedIn && c->m_nScreenIdx == screen) {
                in.source = AudioSelectSource::LiveOrRemote;
                in.newer = c->m_nGeneration != 0;
                in.family = c->m_nModelFamily;
                in.recorderMask = c->m_wChannelMask;
                break;
            }
    } else if (m_pFilePlayer && m_pFilePlayer->ScreenIndex() == screen) {
        in.source = AudioSelectSource::FilePlayer;
        in.localModel = m_pFilePlayer->Model();
        in.audioMask = m_pFilePlayer->AudioMask();
    } else if (m_pLocalPlay && m_pLocalPlay->ScreenIndex() == screen) {
        in.source = AudioSelectSource::LocalPlay;
        in.audioByte = m_pLocalPlay->RecordedAudioByte();
    }
    const AudioSelectPlan plan = PlanAudioSelect(in);
    if (!plan.acts) return;
    // From -1 up, the plan names the focus channel outright, -1 being a valid setting itself.
    // Anything lower means that the channels are stepped through instead.
    if (plan.fixed >= -1) {
        s->SetFocusChannel(plan.fixed);
        return;
    }
    // The screen answers for its focus channel: each try sets it, and the last try's answer stands.
    const int focus = StepAudioFocus(s->FocusChannel(), plan.count, plan.maxTries, [&](int f) {
        s->SetFocusChannel(f);
        return s->IsFocusVisible(plan.mask);
    });
    // The tries have moved the focus themselves, so the channel finally decided on is set once
    // more.
    s->SetFocusChannel(focus);
}

// False tells the caller that the id is none of the audio, play or second-row buttons; a press
// that has no effect still returns true, unless OnLocalPlayButton decides the result.
bool CCmsDlg::OnRemotePlayButton(UINT nId) {
    if (nId == IDC_SINGLE_AUDIO ||
        (nId >= IDC_PANEL_AUDIO_FIRST && nId < IDC_PANEL_AUDIO_FIRST + kPanelCount)) {
        OnAudioSelect(nId);
        return true;
    }
    bool sub = false;
    UINT first = IDC_PLAY_FIRST;
    if (nId >= IDC_SUBPANEL_FIRST && nId < IDC_SUBPANEL_FIRST + kPanelCount * kPlayButtons) {
        sub = true;
        first = IDC_SUBPANEL_FIRST;
    } else if (nId < IDC_PLAY_FIRST || nId >= IDC_PLAY_FIRST + kPanelCount * kPlayButtons) {
        return false;
    }
    // The ids run panel by panel, kPlayButtons to each: an offset of kPlayButtons + 2 is panel 2,
    // button 3.
    const int panel = static_cast<int>(nId - first) / kPlayButtons + 1;
    const int k = static_cast<int>(nId - first) % kPlayButtons + 1;
    const int screen = Screens().m_nCurrentView * 4 + panel;
    IMultiScreen* s = App().Live().MultiScreen(screen);
    const bool remote = s && s->Source() == 2;
    // Tagged Archive and the event jumps are remote play's; the other buttons of a screen that does
    // not play remotely belong to the local players.
    if (!remote || (sub && k != 3 && k != 6 && k != 7)) return OnLocalPlayButton(screen, k, sub);
    if (sub && k == 3) return m_remotePlay.OnTaggedArchive(screen);
    int eventKind = 0;
    // Without an event index there is nowhere to jump to, so the press ends here. Otherwise the
    // call also fills in the kind that the jump needs.
    if (sub && !s->EventIndex(&eventKind)) return true;
    // The controls act outside the slot lock: a stop waits for the audio thread, which may be starting
    // and need that lock. Logged-in connections are closed on this thread only, so it stays meanwhile.
    CDvrConnection* c = PlayingConnection(App().Connections(), screen);
    if (!c) return true;
    if (sub) {
        c->RemotePlayEventJump(k == 7, static_cast<BYTE>(eventKind));
        return true;
    }
    const bool older = c->m_nGeneration == 0;
    // An older recorder's pause is one of its play modes, while a newer one keeps it in a flag
    // beside the mode.
    const bool paused = older ? c->m_nPlayMode == kPlayPaused : c->m_bPlayHeld != 0;
    const int control = RemotePlayButtonControl(k, older, c->m_nPlayMode, paused);
    if (control == kRemotePlayButtonStop) {
        s->FreeIndexItems();
        // The stop waits for the play's threads itself; what the search pages left goes with it.
        c->RemotePlayStop();
        c->ClearPlayOrigin();
    } else if (control != 0) {
        // A control of 0 is not sent, and the press still counts as handled.
        c->RemotePlayControl(control);
    }
    return true;
}
