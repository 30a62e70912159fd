// The main window's side of the player of downloaded recordings: the host it plays through. The screen
// and panel work goes through the older player's host, which queues it for the user-interface thread.
#pragma once

#include "backup/FilePlayerHost.h"

class CCmsDlg;
class CMainLocalPlayHost;

// Holds two references and no state of its own, so what a call changes lives in the main window,
// its live screens or the older player's host. Screen numbers start at 1 there, and screen 0 is
// out of range.
class CMainFilePlayerHost : public IFilePlayerHost {
public:
    // Both arguments are kept by reference and neither is owned, so the dialog and the panel host
    // must outlive this object.
    CMainFilePlayerHost(CCmsDlg& dlg, CMainLocalPlayHost& panel) : m_dlg(dlg), m_panel(panel) {}

    CDecodeQueue* MakeVideoThread(int screen, int channel) override;
    CAudioListenThread* MakeAudioThread(int screen) override;
    bool HasAudioOut() const override;
    bool IsHeardScreen(int screen) const override;
    int FocusChannel(int screen) const override;
    void SetFocusChannel(int screen, int channel) override;
    void MoveAudioFocus(int screen, DWORD mask, DWORD* last) override;
    bool FocusShown(int screen, DWORD mask) const override;
    int SingleTileChannel(int screen, DWORD mask, int* position) const override;
    void SetScreenSource(int screen, int kind) override;
    void ShowChainSplit(int screen, int mode, int button) override;
    bool SetChannelMask(int screen, DWORD mask) override;
    WORD VisibleMask(int screen) const override;
    void SetWatermarkState(int screen, int channel, int state) override;
    void RepaintScreen(int screen) override;
    void ResetScreen(int screen) override;
    void ShowSlider(int screen, bool show) override;
    void SetSliderRange(int screen, int max) override;
    void SetSliderPos(int screen, int pos) override;
    // Buttons are counted from 1 in the older host, which indexes its row with button - 1: button
    // 3 reaches entry 2.
    void EnablePlayButton(int screen, int button, bool enable) override;
    void SetPlayButtonState(int screen, int button, int state) override;
    void SetSubButtonState(int screen, int button, int state) override;
    void CreateClock(int screen) override;
    void ShowClockTime(int screen, DWORD time) override;
    void DestroyClock(int screen) override;
    void RepaintPlayStrip() override;
    void WriteLocalPlayLog(int subKind) override;
    bool WatermarkOn() const override;
    void NoticeDamagedInPlay(const std::string& dataPath) override;

private:
    CCmsDlg& m_dlg;
    // Work queued here runs after the call has returned, in the order it was queued, so a caller
    // cannot read its effect back at once.
    CMainLocalPlayHost& m_panel;
};
