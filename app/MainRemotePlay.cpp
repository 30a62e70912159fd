// The main window's side of remote play, and the play panel buttons' remote actions.
#include "app/MainRemotePlay.h"

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "protocol/DvrConnection.h"

namespace {

constexpr int kBackward = 1, kPlayback = 2, kPause = 3, kFifth = 4;
constexpr int kSlowBackward = 0, kSlowForward = 1, kTaggedArchive = 2, kBookmarkAdd = 3, kBookmarkSearch = 4;
constexpr int kJumpBackward = 5, kJumpForward = 6;

bool ValidScreen(int screen) {
    return screen >= 1 && screen <= kMultiScreenCount;
}

}  // namespace

int CMainRemotePlay::SelectedPanel(int view) const {
    if (view < 0 || view >= kViewCount) return 1;
    const int p = m_dlg.m_screens.m_nViewScreen[view];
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
    CScreenControls& sc = m_dlg.m_screens;
    const int view = (screen - 1) / 4, panel = (screen - 1) % 4;
    if (view == sc.m_nCurrentView)
        sc.m_btnPlay[panel][k].SetState(state);
    else
        sc.m_saved[view][panel].playState[k] = state;
}

void CMainRemotePlay::EnablePlayButton(int screen, int k, bool enable) {
    if (!ValidScreen(screen)) return;
    CScreenControls& sc = m_dlg.m_screens;
    const int view = (screen - 1) / 4, panel = (screen - 1) % 4;
    if (view == sc.m_nCurrentView)
        sc.m_btnPlay[panel][k].EnableButton(enable ? TRUE : FALSE);
    else
        sc.m_saved[view][panel].playEnabled[k] = enable ? TRUE : FALSE;
}

void CMainRemotePlay::ShowSubButton(int screen, int k, bool show) {
    if (!ValidScreen(screen)) return;
    CScreenControls& sc = m_dlg.m_screens;
    const int view = (screen - 1) / 4, panel = (screen - 1) % 4;
    sc.m_bSubVisible[view][panel][k] = show;
    if (view != sc.m_nCurrentView) return;
    // The shown ones stay side by side from the left of the row, 29 above the window's bottom.
    if (sc.m_btnSub[panel][k].IsWindow() && m_dlg.IsWindow()) {
        RECT rc{};
        m_dlg.GetClientRect(&rc);
        const std::array<int, kPlayButtons> x = PackSubButtons(sc.m_bSubVisible[view][panel]);
        for (int j = 0; j < kPlayButtons; ++j) sc.m_btnSub[panel][j].MoveWindow(x[j], rc.bottom - 29, 28, 28);
    }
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
    const RECT strip{195, rc.bottom - 29, 636, rc.bottom - 9};
    m_dlg.InvalidateRect(&strip, TRUE);
}

void CMainRemotePlay::ShowSecondaryButtons(int screen, bool taggedArchive, bool eventJumps) {
    if (taggedArchive) ShowSubButton(screen, kTaggedArchive, true);
    if (eventJumps) {
        ShowSubButton(screen, kJumpBackward, true);
        ShowSubButton(screen, kJumpForward, true);
    }
}

void CMainRemotePlay::EndSecondaryButtons(int screen) {
    for (int k : {kTaggedArchive, kJumpBackward, kJumpForward}) ShowSubButton(screen, k, false);
}

void CMainRemotePlay::ShowLocalSubButtons(int screen, bool eventJumps) {
    for (int k : {kSlowBackward, kSlowForward, kBookmarkAdd, kBookmarkSearch}) ShowSubButton(screen, k, true);
    ShowSubButton(screen, kJumpBackward, eventJumps);
    ShowSubButton(screen, kJumpForward, eventJumps);
}

void CMainRemotePlay::HideLocalSubButtons(int screen) {
    for (int k : {kSlowBackward, kSlowForward, kBookmarkAdd, kBookmarkSearch, kJumpBackward, kJumpForward})
        ShowSubButton(screen, k, false);
}

// ---- CCmsDlg ----------------------------------------------------------------------------------------

bool CCmsDlg::OnRemotePlayButton(UINT nId) {
    if (nId >= IDC_SUBPANEL_FIRST && nId < IDC_SUBPANEL_FIRST + kPanelCount * kPlayButtons) {
        const int panel = static_cast<int>(nId - IDC_SUBPANEL_FIRST) / kPlayButtons + 1;
        const int k = static_cast<int>(nId - IDC_SUBPANEL_FIRST) % kPlayButtons + 1;
        return OnLocalPlayButton(m_screens.m_nCurrentView * 4 + panel, k, true);
    }
    if (nId < IDC_PLAY_FIRST || nId >= IDC_PLAY_FIRST + kPanelCount * kPlayButtons) return false;
    const int panel = static_cast<int>(nId - IDC_PLAY_FIRST) / kPlayButtons + 1;
    const int k = static_cast<int>(nId - IDC_PLAY_FIRST) % kPlayButtons + 1;
    const int screen = m_screens.m_nCurrentView * 4 + panel;
    IMultiScreen* s = App().Live().MultiScreen(screen);
    if (!s || s->Source() != 2) return OnLocalPlayButton(screen, k, false);  // the local players' part
    bool found = false;
    for (int slot = 0; slot < kMaxConnections && !found; ++slot)
        App().WithSlotConnection(slot, [&](CDvrConnection& c) {
            if (c.m_nScreenIdx != screen || !c.m_bRemotePlayOn) return;
            found = true;
            const bool older = c.m_nGeneration == 0;
            const int mode = c.m_nPlayMode;
            const bool paused = older ? mode == kPlayPaused : c.m_nPlayStreamState == kPlayStreamPaused;
            switch (k) {
                case 1:
                    if (paused) c.RemotePlayControl(kPlayStepBackward);
                    break;
                case 2:
                    if (!older || mode == kPlayForward || mode == kPlayPaused)
                        c.RemotePlayControl(kPlayBackward);
                    break;
                case 3:
                    if (older ? mode >= kPlayBackward && mode <= kPlayPaused
                              : paused || mode == kPlayBackward || mode == kPlayForward)
                        c.RemotePlayControl(kPlayForward);
                    break;
                case 4:
                    if (!paused && (mode == kPlayBackward || mode == kPlayForward))
                        c.RemotePlayControl(kPlayPaused);
                    break;
                case 6:
                    c.RemotePlayStop();
                    Sleep(100);
                    break;
                case 7:
                    if (paused) c.RemotePlayControl(kPlayStepForward);
                    break;
                default:
                    break;
            }
        });
    return true;
}
