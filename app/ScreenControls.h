// The main window's controls that arrange the live screens: Single split and group buttons, the view,
// Expand/Reduce and per-panel split buttons of Multi mode, and the four play panels below the screens.
#pragma once

#include <array>
#include <span>

#include "app/MainWindowParts.h"
#include "platform/ui/DlgControls.h"
#include "protocol/LiveSplit.h"
#include "ui/SkinButton.h"
#include "ui/SkinSlider.h"

class CWnd;

// Control ids.
inline constexpr UINT IDC_SINGLE_SPLIT_FIRST = 20139;  // 9: 1, 4, 8, 9, 16, 25, 36, 49, 64 tiles
inline constexpr UINT IDC_EXPAND_FIRST = 20155;        // Expand 1/4-4/4, then 20159 All / Reduce
inline constexpr UINT IDC_EXPAND_ALL = 20159;
inline constexpr UINT IDC_SPLIT_ROW_FIRST = 20170;  // row r (1-4) at 20170 + 10(r - 1), 9 buttons each
inline constexpr UINT IDC_SINGLE_AUDIO = 20254;
inline constexpr UINT IDC_PANEL_AUDIO_FIRST = 20246;  // panels 1-4
inline constexpr UINT IDC_POSITION_FIRST = 20250;     // panels 1-4
inline constexpr UINT IDC_PLAY_FIRST = 20270;         // panel p, button k at 20270 + 7(p - 1) + k - 1
inline constexpr UINT IDC_SUBPANEL_FIRST = 21980;     // the same layout
inline constexpr UINT IDC_GROUP_FIRST = 21940;        // 4
inline constexpr UINT IDC_VIEW_FIRST = 21950;         // 8; the last four stay hidden

inline constexpr int kViewCount = 4;
inline constexpr int kPanelCount = 4;
inline constexpr int kMultiScreenCount = 16;
inline constexpr int kRowButtons = 9;
inline constexpr int kPlayButtons = 7;
inline constexpr COLORREF kScreenBackground = 0x969696;
inline constexpr COLORREF kSelectedScreenBackground = 0x505096;

// The split mode each button of a panel's split row chooses ("1" ... "16").
inline constexpr int kRowSplitMode[kRowButtons] = {SPLIT_1, SPLIT_4,  SPLIT_6,  SPLIT_7, SPLIT_8,
                                                   SPLIT_9, SPLIT_10, SPLIT_13, SPLIT_16};

// The screen area of a window of this size and its four quadrants (screens 1-4 of a view).
struct ScreenArea {
    CRect area;
    CRect quadrant[4];
};
ScreenArea ComputeScreenArea(int nWidth, int nHeight);

// Moves a focus tile on (wrapping from count - 1 to 0) until visible holds, at most maxMoves times;
// -1 when no move found a visible tile.
template <class Visible>
int AdvanceFocus(int focus, int count, int maxMoves, Visible visible) {
    for (int moves = 0; !visible(focus); ++moves) {
        if (moves == maxMoves) return -1;
        focus = (focus < 0 || focus >= count - 1) ? 0 : focus + 1;
    }
    return focus;
}

// x positions of a panel's seven sub-buttons: visible ones side by side from 842 in steps of 28, the
// others where the panel places them hidden.
std::array<int, kPlayButtons> PackSubButtons(const bool visible[kPlayButtons]);

class CScreenControls {
public:
    CScreenControls();

    // Creates the controls on the main window (once, from its OnInitDialog), skinned and placed.
    BOOL LayoutScreenButtons(CWnd* pMain, IMainWindowParts* pParts);
    // The controls this object handles (a command of any other id returns FALSE).
    BOOL OnCommand(UINT nId);
    // Bottom controls and the screen area for a new window size.
    void LayoutBottom(int nWidth, int nHeight);
    void LayoutScreens(int nWidth, int nHeight);

    void SetSingleSplit(int nMode, int nButton);
    void SelectSingleGroup(int nGroup);
    void Expand(int k);
    void ShowAllScreens();
    void ApplyScreenArrangement(int nPanel);
    void SelectScreenPanel(int nPanel);
    void SelectView(int nView);
    void ChangeScreenSplit(int nScreen, int nMode, int nButton);
    // The split of screen 0-15 (Multi) or of the Single screen (any number).
    void SetScreenSplit(int nScreen, int nMode);
    // The panel row of screen 0-15 (or its view's saved row) presses the button of the split the
    // screen shows, whoever changed it.
    void ShowSplitOnScreen(int nScreen);

    void ShowSingleSplitButtons() { ShowSet(m_btnSingleSplit, TRUE); }
    void HideSingleSplitButtons() { ShowSet(m_btnSingleSplit, FALSE); }
    void ShowExpandButtons() { ShowSet(m_btnExpand, TRUE); }
    void HideExpandButtons() { ShowSet(m_btnExpand, FALSE); }
    void ShowGroupButtons() { ShowSet(m_btnGroup, TRUE); }
    void HideGroupButtons() { ShowSet(m_btnGroup, FALSE); }
    void ShowViewButtons() { ShowSet(std::span(m_btnView).first(4), TRUE); }
    void HideViewButtons() { ShowSet(std::span(m_btnView).first(4), FALSE); }
    // Rows and panels 1-4.
    void ShowSplitRow(int r, BOOL bShow);
    void ShowPlayPanel(int k, BOOL bShow);
    void ShowSinglePanelButton() { m_btnSingleAudio.ShowButton(TRUE); }
    void HideSinglePanelButton() { m_btnSingleAudio.ShowButton(FALSE); }

    // Which ids belong to the play panels (their commands come with playback).
    static bool IsPlayPanelControl(UINT nId);

    // Main window state.
    int m_nScreenMode = 0;  // 1 Single, 0 Multi
    int m_nCurrentView = 0;
    int m_nViewLayout[kViewCount] = {};  // 1-4 that screen enlarged, 5 all four
    int m_nViewScreen[kViewCount] = {};  // selected panel 1-4
    bool m_bSmartOn = false;
    CRect m_rcScreenArea;
    CRect m_rcQuadrant[4];
    // Per view and panel: whether each sub-button shows (set by the play panels).
    bool m_bSubVisible[kViewCount][kPanelCount][kPlayButtons] = {};

    // Saved states of a view's panel buttons. Cleared, the play buttons are enabled, as they are made:
    // Play is how local playback starts, and a view never shown must not disable a remote play's panel.
    struct PanelButtons {
        int split[kRowButtons] = {};
        BOOL playEnabled[kPlayButtons] = {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE};
        int playState[kPlayButtons] = {};
    };
    void ClearPanelButtonTables();
    PanelButtons m_saved[kViewCount][kPanelCount];

    CStripButton m_btnSingleSplit[9];
    CStripButton m_btnGroup[4];
    CStripButton m_btnExpand[5];
    CStripButton m_btnSplit[kPanelCount][kRowButtons];
    CStripButton m_btnView[8];
    CStripButton m_btnSingleAudio;
    CStripButton m_btnPanelAudio[kPanelCount];
    CSkinSlider m_sldPosition[kPanelCount];
    CStripButton m_btnPlay[kPanelCount][kPlayButtons];
    CStripButton m_btnSub[kPanelCount][kPlayButtons];

    // The Single group and per-group split shown while there is no Single screen to keep them.
    int m_nSingleGroup = 0;
    int m_nGroupSplit[4] = {8, 8, 8, 8};

private:
    template <class Set>
    static void ShowSet(Set&& set, BOOL bShow) {
        for (auto& b : set) b.ShowButton(bShow);
    }
    static void PressOne(std::span<CStripButton> set, int index);
    int CurrentGroup() const;
    IMultiScreenWindow* ViewScreen(int view, int k) const;

    CWnd* m_pMain = nullptr;
    IMainWindowParts* m_pParts = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
};

// The controls' creation table (tests check it against the layout).
std::span<const DlgControl> ScreenControlTable();
