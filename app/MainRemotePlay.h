// The main window's side of remote play: the view and panel selection, the playback buttons of the
// screens' panel rows, the play clock time the screens keep, and the secondary buttons.
#pragma once

#include <atomic>

#include "protocol/RemotePlayHost.h"

class CCmsDlg;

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
    void ShowSecondaryButtons(int screen, bool taggedArchive, bool eventJumps) override;
    // The screens keep no event index yet: nothing to jump in or free.
    bool ScreenHasEventIndex(int) const override { return false; }
    void FreeEventIndex(int) override {}
    void EndSecondaryButtons(int screen) override;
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
};
