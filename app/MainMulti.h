// The main window's Multi screens as windows: made on entering Multi mode, placed by the screen
// controls, taking what the screens ask of the main window (their recorder, split buttons, panel
// selection, requests for the shown channels), the Full and Arrange commands in Multi mode, and the
// saved screen positions of a recorder's site.
#pragma once

#include <filesystem>
#include <functional>

#include "app/MainWindowParts.h"
#include "live/MultiScreenDlg.h"
#include "live/ScreenPositions.h"
#include "platform/base/CString.h"

class CCmsDlg;
class CScreenPosListDlg;

// Posted to the main window: wParam the slot, lParam 1 automatic, 0 manual.
constexpr UINT WM_LOAD_SCREEN_POSITION = 0x5460;
// Posted to the main window after it entered Multi mode.
constexpr UINT WM_TAKE_FREE_SCREENS = 0x5461;
// Posted to the main window when a connection changed a screen's split: wParam the screen (1-16).
constexpr UINT WM_SCREEN_SPLIT_CHANGED = 0x5462;

class CMainMulti : public IMultiScreenHost {
public:
    static constexpr int kScreens = 16;

    explicit CMainMulti(CCmsDlg& main);
    CMainMulti(const CMainMulti&) = delete;
    CMainMulti& operator=(const CMainMulti&) = delete;

    // IMultiScreenHost
    bool ScreenRecorder(int index, ScreenRecorderState* out) const override;
    void SelectScreenPanel(int panel) override;
    void ChangeScreenSplit(int index, int mode, int button) override;
    void PressScreenSplitButton(int index, int button) override;
    void RequestShownChannels(int index, WORD visibleChannels) override;
    void FollowPtzChannel(int index, int channel) override;
    bool DomeMenuOn(int index) const override;
    void InvalidatePanelStrip() override;
    CWnd* MainWindow() override;
    int PrimaryMonitor() const override;
    bool CopyLivePicture(int index, int channel, std::size_t bytes, std::vector<BYTE>* out) override;
    bool StartSnapshot(int index, ScreenSnapshot&& shot, const char* prefix) override;
    int DateFormat() const override;
    void LocalState(int index, ScreenLocalState* out) const override;
    bool OpenDownloadedFile(int index, std::int32_t t) override;
    void FreeRecordingList(int index) override;

    // The screens' windows: made (with the monitor table) and destroyed; the models stay.
    void CreateScreens();
    void DestroyScreens();
    // Screen `index` as the screen controls see it; null without its window.
    IMultiScreenWindow* Window(int index);
    CMultiScreenDlg* Screen(int index) const;
    // Full and Arrange in Multi mode; false for anything else.
    bool OnCommand(UINT nId);
    // The posted messages above; false for others.
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Logged-in recorders not on a screen take the next free screens, live, then their saved position.
    void TakeFreeScreens();
    // Each Multi screen takes the channel count and extension flag of the recorder it shows, the
    // Single screen each slot's extension flag. On the main window's timer and after a placement.
    void FeedScreens();
    // The shown channels and PTZ channel a screen's recorder was not sent while it was not reading,
    // sent now if it reads again (on the main window's timer).
    void SendDeferred();

    void SaveScreenPosition(int slot);
    void LoadScreenPosition(int slot, bool bAuto);
    std::filesystem::path LogFolder() const;

    // The name box and the list dialog; tests answer in their place.
    std::function<bool(CString* name)> m_askName;
    std::function<bool(CScreenPosListDlg& dlg)> m_runList;

private:
    // The screen window behind the screen controls' interface.
    struct Link : IMultiScreenWindow {
        CMultiScreenDlg* screen = nullptr;
        bool clearHold = false;
        void SetScreenRect(const RECT& rc, int border, COLORREF bg) override;
        void ShowScreen(BOOL bShow) override;
        void SetSplitMode(int mode) override;
        void ResetForSplit(int mode) override;
        int SplitMode() const override;
    };
    // The site key and screen index of a slot's connection; false without one on a screen.
    bool SlotScreen(int slot, CString* key, int* screen, int* channels) const;
    // `gen` != 0: only to that connection.
    void SendVisible(int index, WORD visible, bool liveOnly, DWORD gen = 0);
    void SendPtzChannel(int index, DWORD gen);
    // What a screen's recorder is still to be sent, for the connection of generation `gen`; a send to
    // another connection on the screen drops it. Called under the slot lock.
    struct Deferred {
        DWORD gen = 0;
        bool visible = false;
        WORD visibleMask = 0;
        bool liveOnly = false;
        bool ptz = false;
    };
    Deferred* DeferredFor(int index, DWORD gen);

    CCmsDlg& m_main;
    Link m_links[kScreens];
    Deferred m_deferred[kScreens];  // under the slot lock
};
