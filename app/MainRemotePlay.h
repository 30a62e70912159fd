// The main window's side of remote play: the view and panel selection, the playback buttons of the
// screens' panel rows, the play clock time the screens keep, and the secondary buttons.
#pragma once

#include <atomic>

#include "protocol/RemotePlayHost.h"

class CCmsDlg;

// What a play button k (1-7) of a screen in remote play does: the control for RemotePlayControl, 0
// nothing, kRemotePlayButtonStop the stop. Older: `mode` is the play state; newer: `paused` the held
// flag (pause and steps set it, so a second step acts).
constexpr int kRemotePlayButtonStop = -1;
int RemotePlayButtonControl(int button, bool older, int mode, bool paused);

class CMainRemotePlay : public IRemotePlayHost {
public:
    explicit CMainRemotePlay(CCmsDlg& dlg) : m_dlg(dlg) {}
    int SelectedPanel(int view) const override;
    void SelectView(int view) override;
    void SelectScreenPanel(int panel) override;
    void SetPlayButtons(int screen, bool backward, bool playback, bool pause) override;
    void EnableFifthPlayButton(int screen, bool enable) override;
    void ResetPlayButtons(int screen) override;
    void CreatePlayClock(int screen) override;
    void DestroyPlayClock(int screen) override;
    void ZeroPlayClock(int screen) override;
    DWORD ShownPlayTime(int screen) const override;
    void RepaintPlayStrip() override;
    bool RepaintScreenLater(int screen, DWORD ms) override;
    void RepaintMarkedScreens();
    void ShowSecondaryButtons(int screen, bool taggedArchive, bool eventJumps) override;
    bool ScreenHasEventIndex(int screen) const override;
    void FreeEventIndex(int screen) override;
    void EndSecondaryButtons(int screen) override;
    // Tagged Archive of a screen in remote play: the first press marks the shown time, the second
    // opens the remote panel on the range between them. One screen at a time.
    bool OnTaggedArchive(int screen);
    // The screen's play stopped: its mark goes, the other panels' buttons come back.
    void ClearTaggedArchive(int screen);
    int TaggedScreen() const { return m_nTaggedScreen; }
    // A file player's sub-buttons on its screen's panel: the two slow modes and the two bookmark
    // buttons, and the event jumps when asked; Hide takes them all away again.
    void ShowLocalSubButtons(int screen, bool eventJumps);
    void HideLocalSubButtons(int screen);

private:
    // Button k (0-6) of a screen's row: on the strip while its view shows, else in the view's table.
    void SetPlayButtonState(int screen, int k, int state);
    void EnablePlayButton(int screen, int k, bool enable);
    void ShowSubButton(int screen, int k, bool show);

    CCmsDlg& m_dlg;
    // A stop on the receive thread clears them too.
    std::atomic<int> m_nTaggedScreen{0};  // 1-16 while a mark stands
    std::atomic<DWORD> m_dwTaggedStart{0};
    std::atomic<WORD> m_wRepaint{0};  // screens (bit screen - 1) the repaint timer repaints
};
