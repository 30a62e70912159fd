// The main window's top bar and its own geometry: the global command buttons with their refusals, the
// Single/Multi mode buttons, the Sound button and master-volume sliders, the tooltips of the window's
// buttons, dragging, resizing, maximising and the layout after a size change.
#pragma once

#include <functional>
#include <span>

#include "app/MainWindowParts.h"
#include "app/ScreenControls.h"
#include "platform/ui/DlgControls.h"
#include "platform/ui/ToolTipCtrl.h"
#include "ui/CommonDlgs.h"
#include "ui/SkinButton.h"
#include "ui/SkinSlider.h"

class CDialog;

inline constexpr UINT IDC_TOP_REGISTRATION = 20040;
inline constexpr UINT IDC_TOP_CONNECT = 20041;
inline constexpr UINT IDC_TOP_SMART = 20042;
inline constexpr UINT IDC_TOP_ARRANGE = 20043;
inline constexpr UINT IDC_TOP_SAVE_IMAGE = 20044;
inline constexpr UINT IDC_TOP_VIEW_IMAGE = 20045;
inline constexpr UINT IDC_TOP_EMAP = 20046;
inline constexpr UINT IDC_TOP_SETUP = 20047;
inline constexpr UINT IDC_TOP_OSD = 20048;
inline constexpr UINT IDC_TOP_FULL = 20049;
inline constexpr UINT IDC_TOP_CONNECTION_LOG = 20050;
inline constexpr UINT IDC_TOP_PC_STATUS = 20051;
inline constexpr UINT IDC_TOP_MINIMIZE = 20052;
inline constexpr UINT IDC_TOP_MAXIMIZE = 20053;
inline constexpr UINT IDC_TOP_HEALTH = 20054;
inline constexpr UINT IDC_TOP_SINGLE = 20055;
inline constexpr UINT IDC_TOP_MULTI = 20056;
inline constexpr UINT IDC_TOP_VERSION = 20057;
inline constexpr UINT IDC_SOUND = 20160;
inline constexpr UINT IDC_VOLUME1 = 20238;
inline constexpr UINT IDC_VOLUME2 = 20239;

inline constexpr int kMinMainWidth = 1100;
inline constexpr int kMinMainHeight = 768;
inline constexpr DWORD kStartVolume = 40000;

// What a command refuses on (silently).
enum : unsigned {
    kRefuseRemoteSetup = 1,
    kRefuseLiveRequest = 2,
    kRefuseRemotePlay = 4,
    kRefuseInSingle = 8,
    kRefuseInMulti = 16,
};
struct TopBarCommand {
    UINT id;
    unsigned refuse;
    bool later;  // its window or screens come later: an OK box says so
};
// The row of a top-bar id, or null.
const TopBarCommand* FindTopBarCommand(UINT id);

// The tooltip of a main-window control (at most 79 characters); empty for ids without one.
CString MainToolTipText(UINT id);

// The hit test of the window's background: the 14-pixel bottom-right corner resizes, the rest drags.
LRESULT MainWindowHitTest(const RECT& window, POINT pt);
// A moved or resized window rectangle held to the least size and to the primary monitor's size, its
// top-left corner kept.
CRect ClampMainWindowRect(const RECT& rc, const RECT* primaryMonitor);
// The first monitor whose work area holds pt (inclusive bounds), -1 when none.
int MonitorAtPoint(std::span<const MONITORINFO> monitors, POINT pt);
// The lowest-numbered usable monitor other than the one the window's centre is on; -1 when the centre
// is on no usable monitor or there is no other one.
int FindOtherMonitor(std::span<const MONITORINFO> monitors, POINT centre);

// Where LayoutMainWindow puts the window's own controls for a window size.
struct PlacedControl {
    UINT id;
    CRect rect;
};
struct MainWindowLayout {
    CRect siteTree;
    PlacedControl topRight[5];
    PlacedControl bottomLeft[3];
};
MainWindowLayout ComputeMainWindowLayout(int nWidth, int nHeight);

// The creation table of the top bar (tests check it against the layout).
std::span<const DlgControl> TopBarControlTable();

class CMainTopBar {
public:
    // Creates, skins and places the top bar, the Sound button and the volume sliders (once, from the
    // window's OnInitDialog); the sliders start at kStartVolume, on the mixer when there is one.
    BOOL LayoutTopButtons(CDialog* pMain, IMainWindowParts* pParts, CScreenControls* pScreens);
    void InitToolTips();

    // Commands of the top bar, the screen controls and the play panels; FALSE leaves the id to the
    // window (Exit and anything unknown).
    BOOL OnCommand(UINT nId);
    // WM_SLIDER_UP of a volume slider; FALSE for other sliders.
    BOOL OnSliderUp(UINT nId, int nPos);
    // TTN_NEEDTEXT; FALSE when the notification is not a tooltip's.
    BOOL OnToolTipNeedText(NMHDR* pHdr);
    LRESULT OnNcHitTest(CPoint point) const;
    void OnExitSizeMove();
    void LayoutMainWindow(int left, int top, int right, int bottom);
    int FindOtherMonitor() const;

    void OnSingle();
    void OnMulti();
    void OnVersion();
    void OnMinimize();
    void OnMaximize();
    void OnSoundButton();
    void OnConnectionLog();
    // The OSD text mode of the screens: 0 name and picture size, 1 name only, 2 none, and round.
    void OnOsd();
    // The OK box of a command that is not there yet: its tooltip text and "is not available yet.".
    void ShowNotAvailable(UINT nId);
    // "<what> is not available yet." in the same box.
    void ShowNotAvailableText(const CString& what);
    // Whether a command refuses now.
    bool Refuses(const TopBarCommand& c) const;

    int m_nWidth = 0, m_nHeight = 0;
    BOOL m_bMute = FALSE;
    DWORD m_dwMasterVolume = kStartVolume;
    // The box ShowNotAvailable runs, while it runs.
    CMessageBoxDlg* m_pNotAvailableBox = nullptr;
    // Stops the Connection Log button's blink; unset, the Log command kills the blink timer itself.
    std::function<void()> m_onStopConnLogBlink;
    // Opens the window of a command that has one; unset or false: the "not available yet" box.
    std::function<bool(UINT)> m_onOpenWindow;

    CStripButton m_btnTop[18];  // 20040-20057 by id
    CStripButton m_btnExit;
    CStripButton m_btnSound;
    CSkinSlider m_sldVolume[2];
    CToolTipCtrl m_ToolTip;

private:
    CStripButton& Button(UINT id) { return m_btnTop[id - IDC_TOP_REGISTRATION]; }
    bool HasMixer() const;
    void EnableVolumeSliders();

    CDialog* m_pMain = nullptr;
    IMainWindowParts* m_pParts = nullptr;
    CScreenControls* m_pScreens = nullptr;
};
