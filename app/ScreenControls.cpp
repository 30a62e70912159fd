/*
 * Creates the main window's split, group, view, expand and play-panel controls from one
 * compile-time table, then keeps them in step with the live screens. LayoutScreenButtons comes
 * first: it stores the window and the parts interface that later calls reach the screens through.
 * A button command arrives at OnCommand, which turns its id into an index and calls the method
 * that changes the screens and presses the button. Four views share one set of panel buttons, so
 * SelectView saves and reloads their states, and a screen's number is view * 4 + panel. On a new
 * window size, LayoutBottom hides the bottom controls and LayoutScreens shows the current ones
 * again.
 */
#include "app/ScreenControls.h"

#include <vector>

#include "platform/ui/Wnd.h"
#include "protocol/LiveSplit.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// Bottom controls are created for the smallest window and moved by LayoutBottom.
constexpr int kNominalHeight = 768;
// LayoutScreenButtons reads WS_VISIBLE back from the table to decide which controls to hide after
// creation, so these styles also set the starting visibility.
constexpr DWORD kShown = WS_VISIBLE | BS_PUSHBUTTON;
constexpr DWORD kHidden = BS_PUSHBUTTON;

// The position doubles as the split mode: OnCommand passes the same index to SetSingleSplit as
// mode and as button, so this order cannot change alone.
constexpr UINT kSingleSplitBitmap[9] = {IDB_SPLIT_1,  IDB_SPLIT_4,  IDB_SPLIT_8,  IDB_SPLIT_9, IDB_SPLIT_16,
                                        IDB_SPLIT_25, IDB_SPLIT_36, IDB_SPLIT_49, IDB_SPLIT_64};
// Same order as kRowSplitMode, which OnCommand indexes with the button's position; reorder one and
// a button would show one split and choose another.
constexpr UINT kRowBitmap[kRowButtons] = {IDB_SPLIT_1,  IDB_SPLIT_4,  IDB_SPLIT_6,
                                          IDB_SPLIT_7,  IDB_SPLIT_8,  IDB_SPLIT_9,
                                          IDB_SPLIT_10, IDB_SPLIT_13, IDB_SPLIT_16_END};
// A row of nine: a wide first and last button around seven narrow ones.
constexpr RECT RowRect(int x0, int j) {
    // With x0 = 410, button 0 spans 410-449, button 1 spans 449-481 and button 8 starts at 410 +
    // 39 + 32 * 7 = 673 and ends at 712.
    const int x = j == 0 ? x0 : x0 + 39 + 32 * (j - 1);
    const int w = (j == 0 || j == 8) ? 39 : 32;
    return {x, 73, x + w, 109};
}
// Four buttons of 39, 32, 32, 39 from x0 (group and view buttons, Expand 1-4 with All after them).
constexpr RECT QuadRect(int x0, int i) {
    // The offsets are running sums of the widths, so the buttons touch: from x0 = 547 the last one
    // spans 650-689.
    const int xs[4] = {0, 39, 71, 103};
    const int w = (i == 0 || i == 3) ? 39 : 32;
    return {x0 + xs[i], 73, x0 + xs[i] + w, 109};
}
// dy is the distance from the window's bottom edge up to the control's top: Bottom(150, 29, 28,
// 28) gives top 739 and bottom 767.
constexpr RECT Bottom(int x, int dy, int w, int h) {
    return {x, kNominalHeight - dy, x + w, kNominalHeight - dy + h};
}
// With all seven visible, PackSubButtons arrives at the same positions, 842 to 842 + 28 * 6 =
// 1010.
constexpr int kSubX[kPlayButtons] = {842, 870, 898, 926, 954, 982, 1010};

// Adds up to 127 rows, in the order MakeTable fills them. Too small a count stops the build,
// because the table is filled in a constant expression; too large a count would leave zeroed rows
// at the end.
constexpr int kRowCount =
    9 + 5 + 4 + kPanelCount * kRowButtons + 8 + 1 + kPanelCount * 2 + kPanelCount * kPlayButtons * 2;

// The row order is a contract with LayoutScreenButtons, which lists its member controls in the
// same order and matches them to rows by index. A group added or moved here must be added or moved
// there too.
constexpr std::array<DlgControl, kRowCount> MakeTable() {
    std::array<DlgControl, kRowCount> t{};
    int n = 0;
    // The two literal end rectangles equal RowRect(221, 0) and RowRect(221, 8).
    for (int i = 0; i < 9; ++i)
        t[n++] = {IDC_SINGLE_SPLIT_FIRST + i, CtlClass::Button,
                  i == 0 ? RECT{221, 73, 260, 109} : (i == 8 ? RECT{484, 73, 523, 109} : RowRect(221, i)),
                  kSingleSplitBitmap[i], kHidden};
    // These lie over the Single split buttons, which also start at 221, so both sets start hidden
    // and one has to be hidden before the other is shown.
    constexpr int kExpandX[5] = {221, 260, 292, 324, 356};
    for (int i = 0; i < 5; ++i)
        t[n++] = {IDC_EXPAND_FIRST + i,
                  CtlClass::Button,
                  {kExpandX[i], 73, kExpandX[i] + ((i == 0 || i == 4) ? 39 : 32), 109},
                  IDB_EXPAND_1 + i,
                  kHidden};
    for (int i = 0; i < 4; ++i)
        t[n++] = {IDC_GROUP_FIRST + i, CtlClass::Button, QuadRect(547, i), IDB_GROUP_1 + i, kShown};
    // Ids advance by 10 for a row of 9, which leaves one unused id after each row. The four rows
    // share one place, so one row at a time is meant to show.
    for (int r = 0; r < kPanelCount; ++r)
        for (int j = 0; j < kRowButtons; ++j)
            t[n++] = {IDC_SPLIT_ROW_FIRST + 10 * r + j, CtlClass::Button, RowRect(410, j), kRowBitmap[j],
                      kHidden};
    // The last four reuse the bitmaps of the first four through i % 4, and the show and hide
    // methods for views pass over them.
    for (int i = 0; i < 8; ++i)
        t[n++] = {IDC_VIEW_FIRST + i, CtlClass::Button, QuadRect(i < 4 ? 727 : 869, i % 4),
                  IDB_GROUP_1 + i % 4, i < 4 ? kShown : kHidden};
    t[n++] = {IDC_SINGLE_AUDIO, CtlClass::Button, Bottom(150, 29, 28, 28), IDB_AUDIO_SELECT, kHidden};
    for (int p = 0; p < kPanelCount; ++p)
        t[n++] = {IDC_PANEL_AUDIO_FIRST + p, CtlClass::Button, Bottom(150, 29, 28, 28), IDB_AUDIO_SELECT,
                  kHidden};
    for (int p = 0; p < kPanelCount; ++p)
        t[n++] = {IDC_POSITION_FIRST + p, CtlClass::Static, Bottom(209, 24, 441, 20), 0, 0};
    // The panels' play buttons are stacked on the same spot; ShowPlayPanel decides whose are seen.
    for (int p = 0; p < kPanelCount; ++p)
        for (int k = 0; k < kPlayButtons; ++k)
            t[n++] = {IDC_PLAY_FIRST + 7 * p + k, CtlClass::Button, Bottom(635 + 28 * k, 29, 28, 28),
                      IDB_PLAY_STEP_BACKWARD + k, kHidden};
    for (int p = 0; p < kPanelCount; ++p)
        for (int k = 0; k < kPlayButtons; ++k)
            t[n++] = {IDC_SUBPANEL_FIRST + 7 * p + k, CtlClass::Button, Bottom(kSubX[k], 29, 28, 28),
                      IDB_SUB_SLOW_BACKWARD + k, kHidden};
    return t;
}

// Built at compile time with static lifetime, so the span from ScreenControlTable stays valid for
// the whole run.
constexpr auto kScreenControls = MakeTable();

}  // namespace

std::span<const DlgControl> ScreenControlTable() {
    return kScreenControls;
}

// The quadrants share their middle edges, so no gap is left, and an odd pixel goes to the right or
// bottom. A 1024 x 768 window gives the area 203,119-1006,722 with the middle at 604,420: 401
// pixels wide on the left, 402 on the right.
ScreenArea ComputeScreenArea(int nWidth, int nHeight) {
    ScreenArea s;
    s.area = CRect(203, 119, nWidth - 18, nHeight - 46);
    const int mx = (s.area.left + s.area.right) / 2, my = (s.area.top + s.area.bottom) / 2;
    s.quadrant[0] = CRect(s.area.left, s.area.top, mx, my);
    s.quadrant[1] = CRect(mx, s.area.top, s.area.right, my);
    s.quadrant[2] = CRect(s.area.left, my, mx, s.area.bottom);
    s.quadrant[3] = CRect(mx, my, s.area.right, s.area.bottom);
    return s;
}

// A hidden button keeps its fixed place and takes no room in the packed row. With only buttons 0
// and 2 visible, they go to 842 and 870, while hidden button 1 also stays at 870.
std::array<int, kPlayButtons> PackSubButtons(const bool visible[kPlayButtons]) {
    std::array<int, kPlayButtons> x{};
    int next = 842;
    for (int k = 0; k < kPlayButtons; ++k) {
        if (visible[k]) {
            x[k] = next;
            next += 28;
        } else {
            x[k] = kSubX[k];
        }
    }
    return x;
}

CScreenControls::CScreenControls() = default;

// The position sliders are not counted here. Each 28 is four panels of seven buttons.
bool CScreenControls::IsPlayPanelControl(UINT nId) {
    return nId == IDC_SINGLE_AUDIO || (nId >= IDC_PANEL_AUDIO_FIRST && nId < IDC_PANEL_AUDIO_FIRST + 4) ||
           (nId >= IDC_PLAY_FIRST && nId < IDC_PLAY_FIRST + 28) ||
           (nId >= IDC_SUBPANEL_FIRST && nId < IDC_SUBPANEL_FIRST + 28);
}

// Keeps both pointers without owning them, so they must outlive the use of this object. When
// creation fails it returns FALSE before anything is placed or any size is recorded.
BOOL CScreenControls::LayoutScreenButtons(CWnd* pMain, IMainWindowParts* pParts) {
    m_pMain = pMain;
    m_pParts = pParts;
    // Filled in exactly the row order of MakeTable. The index pairs a control with its id, bitmap,
    // rectangle and style, so a swapped loop would give buttons each other's ids.
    std::vector<CWnd*> controls;
    controls.reserve(kRowCount);
    for (auto& b : m_btnSingleSplit) controls.push_back(&b);
    for (auto& b : m_btnExpand) controls.push_back(&b);
    for (auto& b : m_btnGroup) controls.push_back(&b);
    for (auto& row : m_btnSplit)
        for (auto& b : row) controls.push_back(&b);
    for (auto& b : m_btnView) controls.push_back(&b);
    controls.push_back(&m_btnSingleAudio);
    for (auto& b : m_btnPanelAudio) controls.push_back(&b);
    for (auto& s : m_sldPosition) controls.push_back(&s);
    for (auto& panel : m_btnPlay)
        for (auto& b : panel) controls.push_back(&b);
    for (auto& panel : m_btnSub)
        for (auto& b : panel) controls.push_back(&b);
    if (!CreateDlgControls(pMain, kScreenControls, std::span<CWnd* const>(controls), SkinDlgControl))
        return FALSE;
    // Skinning sizes a button to its whole strip; the table's rectangle is the button.
    // A child made before its window shows would show with it: rows without WS_VISIBLE are hidden here.
    for (size_t i = 0; i < controls.size(); ++i) {
        controls[i]->MoveWindow(&kScreenControls[i].rect, FALSE);
        if (!(kScreenControls[i].style & WS_VISIBLE)) controls[i]->ShowWindow(SW_HIDE);
    }
    for (auto& s : m_sldPosition) {
        s.SetChannelBitmap(IDB_POSITION_TRACK, IDB_POSITION_FILL, FALSE, 0xFF000000, 0, 0);
        s.SetThumbBitmap(IDB_POSITION_THUMB, IDB_POSITION_THUMB_ACTIVE, TRUE, 0xFF000000, 0, 0);
        s.SetRange(0, 100, FALSE);
        s.Show(FALSE);
    }
    // Records the size now so that SelectView has a usable height even before the first
    // LayoutBottom.
    CRect rc;
    pMain->GetClientRect(&rc);
    m_nWidth = rc.Width();
    m_nHeight = rc.Height();
    return TRUE;
}

// Each branch tests the lower bound before subtracting, since the ids are unsigned and would wrap.
// Audio, play and sub-button ids match no branch and return FALSE, as do the last four view ids.
BOOL CScreenControls::OnCommand(UINT nId) {
    if (nId >= IDC_SINGLE_SPLIT_FIRST && nId < IDC_SINGLE_SPLIT_FIRST + 9) {
        SetSingleSplit(static_cast<int>(nId - IDC_SINGLE_SPLIT_FIRST),
                       static_cast<int>(nId - IDC_SINGLE_SPLIT_FIRST));
    } else if (nId >= IDC_GROUP_FIRST && nId < IDC_GROUP_FIRST + 4) {
        SelectSingleGroup(static_cast<int>(nId - IDC_GROUP_FIRST));
    } else if (nId >= IDC_EXPAND_FIRST && nId < IDC_EXPAND_ALL) {
        Expand(static_cast<int>(nId - IDC_EXPAND_FIRST) + 1);
    } else if (nId == IDC_EXPAND_ALL) {
        ShowAllScreens();
    } else if (nId >= IDC_VIEW_FIRST && nId < IDC_VIEW_FIRST + 4) {
        SelectView(static_cast<int>(nId - IDC_VIEW_FIRST));
    } else if (nId >= IDC_SPLIT_ROW_FIRST && nId < IDC_SPLIT_ROW_FIRST + 10 * kPanelCount &&
               (nId - IDC_SPLIT_ROW_FIRST) % 10 < kRowButtons) {
        // Id 20183 is offset 13: row index 1, button 3, so in view 0 it puts screen 1 into
        // SPLIT_7. Offset 9 is the unused id of the first row, which the remainder test above
        // turns away.
        const int r = static_cast<int>(nId - IDC_SPLIT_ROW_FIRST) / 10,
                  j = static_cast<int>(nId - IDC_SPLIT_ROW_FIRST) % 10;
        ChangeScreenSplit(m_nCurrentView * 4 + r, kRowSplitMode[j], j);
    } else {
        return FALSE;
    }
    return TRUE;
}

// An index outside the set, such as -1, releases every button.
void CScreenControls::PressOne(std::span<CStripButton> set, int index) {
    for (size_t i = 0; i < set.size(); ++i) set[i].SetState(static_cast<int>(i) == index ? 1 : 0);
}

// The Single screen's own group wins while that screen exists; the member is the fallback.
int CScreenControls::CurrentGroup() const {
    const ISingleScreenWindow* s = m_pParts ? m_pParts->SingleScreen() : nullptr;
    return s ? s->GetCurrentGroup() : m_nSingleGroup;
}

// k counts from 1 while screens count from 0: view 2, k 3 is screen 10. Callers must expect null.
IMultiScreenWindow* CScreenControls::ViewScreen(int view, int k) const {
    return m_pParts ? m_pParts->MultiScreen(view * 4 + k - 1) : nullptr;
}

// The screen mode picks the target, so in Single mode nScreen is not looked at, not even for its
// range.
void CScreenControls::SetScreenSplit(int nScreen, int nMode) {
    if (!m_pParts) return;
    if (m_nScreenMode == 1) {
        if (ISingleScreenWindow* s = m_pParts->SingleScreen()) s->SetSplitMode(nMode);
    } else if (nScreen >= 0 && nScreen < kMultiScreenCount) {
        if (IMultiScreenWindow* s = m_pParts->MultiScreen(nScreen)) s->SetSplitMode(nMode);
    }
}

void CScreenControls::SetSingleSplit(int nMode, int nButton) {
    if (nMode < 0 || nMode > 8 || nButton < 0 || nButton > 8) return;
    if (ISingleScreenWindow* s = m_pParts ? m_pParts->SingleScreen() : nullptr) {
        s->ClearOneTileToggle();
        SetScreenSplit(0, nMode);
        s->UpdatePictureMask();
        s->SetGroupPageHold(false);
        // The limit of 65 moves is enough to try all 64 tiles from any start, including -1, whose
        // first move goes to 0. If no tile is visible the focus becomes -1.
        s->SetFocusTile(AdvanceFocus(s->GetFocusTile(), 64, 65, [s](int t) { return s->IsFocusVisible(t); }));
    } else {
        // With no Single screen the choice is kept for the selected group, and SelectSingleGroup
        // reads it back when that group is chosen again.
        m_nGroupSplit[m_nSingleGroup] = nMode;
    }
    PressOne(m_btnSingleSplit, nButton);
}

void CScreenControls::SelectSingleGroup(int nGroup) {
    if (nGroup < 0 || nGroup > 3 || nGroup == CurrentGroup()) return;
    ISingleScreenWindow* s = m_pParts ? m_pParts->SingleScreen() : nullptr;
    // Set after the comparison with CurrentGroup, which may read it, and before SetSingleSplit,
    // which without a Single screen stores the mode under this group.
    m_nSingleGroup = nGroup;
    if (s) s->SetCurrentGroup(nGroup);
    PressOne(m_btnGroup, nGroup);
    if (m_pParts) m_pParts->BumpLiveSequences();
    if (s) s->SetGroupPageHold(true);
    const int m = s ? s->GetGroupSplitMode(nGroup) : m_nGroupSplit[nGroup];
    SetSingleSplit(m, m);
}

void CScreenControls::Expand(int k) {
    if (k < 1 || k > 4) return;
    const int v = m_nCurrentView;
    // Stored before SelectScreenPanel, because that ends in ApplyScreenArrangement, which reads
    // the layout. When panel k is already selected that call returns at once, so the loop below
    // has to place the screens itself.
    m_nViewLayout[v] = k;
    SelectScreenPanel(k);
    for (int i = 1; i <= 4; ++i) {
        IMultiScreenWindow* s = ViewScreen(v, i);
        if (!s) continue;
        if (i == k) {
            s->SetScreenRect(m_rcScreenArea, 1, kScreenBackground);
            s->ShowScreen(TRUE);
        } else {
            s->ShowScreen(FALSE);
        }
    }
    PressOne(m_btnExpand, k - 1);
}

void CScreenControls::ShowAllScreens() {
    const int v = m_nCurrentView;
    m_nViewLayout[v] = 5;
    for (int i = 1; i <= 4; ++i) {
        if (IMultiScreenWindow* s = ViewScreen(v, i)) {
            s->SetScreenRect(m_rcQuadrant[i - 1], 1, kScreenBackground);
            s->ShowScreen(TRUE);
        }
    }
    // Must follow the loop, which gave all four screens the plain background; this puts the
    // selected colour back on the chosen one.
    ApplyScreenArrangement(m_nViewScreen[v]);
    PressOne(m_btnExpand, 4);
}

// Only the four-screen layout marks the selected panel by colour; an enlarged screen keeps the
// plain one. A layout still at 0 moves nothing.
void CScreenControls::ApplyScreenArrangement(int nPanel) {
    const int v = m_nCurrentView, layout = m_nViewLayout[v];
    if (layout == 5) {
        for (int i = 1; i <= 4; ++i)
            if (IMultiScreenWindow* s = ViewScreen(v, i))
                s->SetScreenRect(m_rcQuadrant[i - 1], 1,
                                 i == nPanel ? kSelectedScreenBackground : kScreenBackground);
    } else if (layout >= 1 && layout <= 4) {
        if (IMultiScreenWindow* s = ViewScreen(v, layout))
            s->SetScreenRect(m_rcScreenArea, 1, kScreenBackground);
    }
}

void CScreenControls::ShowSplitRow(int r, BOOL bShow) {
    if (r < 1 || r > kPanelCount) return;
    for (auto& b : m_btnSplit[r - 1]) b.ShowButton(bShow);
}

void CScreenControls::ShowPlayPanel(int k, BOOL bShow) {
    if (k < 1 || k > kPanelCount) return;
    const int p = k - 1;
    m_btnPanelAudio[p].ShowButton(bShow);
    // The slider needs more than a shown panel: local playback must be on that panel's screen in
    // the current view.
    const bool slider = bShow && m_pParts && m_pParts->IsLocalPlayOnScreen(m_nCurrentView * 4 + p);
    if (m_sldPosition[p].IsWindow()) m_sldPosition[p].Show(slider);
    for (int j = 0; j < kPlayButtons; ++j) {
        m_btnPlay[p][j].ShowButton(bShow);
        m_btnSub[p][j].ShowButton(bShow && m_bSubVisible[m_nCurrentView][p][j]);
    }
}

void CScreenControls::SelectScreenPanel(int nPanel) {
    const int v = m_nCurrentView;
    if (nPanel == m_nViewScreen[v]) return;
    // A number outside 1-4 is stored too and means no selection: the buttons stay as they are, and
    // LayoutScreens then shows no panel.
    m_nViewScreen[v] = nPanel;
    if (nPanel < 1 || nPanel > 4) return;
    for (int r = 1; r <= 4; ++r) {
        ShowSplitRow(r, r == nPanel);
        ShowPlayPanel(r, r == nPanel);
    }
    ApplyScreenArrangement(nPanel);
}

void CScreenControls::ClearPanelButtonTables() {
    // New screens start in the 16-tile split.
    for (auto& view : m_saved)
        for (auto& panel : view) {
            panel = PanelButtons{};
            panel.split[SplitButtonOfMode(SPLIT_16)] = 1;
        }
}

// The order matters. The shared buttons are saved under the old view first, then loaded for the
// new one, and m_nCurrentView changes only after that, because the calls at the end read it to
// find their screens and sub-buttons.
void CScreenControls::SelectView(int nView) {
    if (nView < 0 || nView >= kViewCount || nView == m_nCurrentView) return;
    for (int p = 0; p < kPanelCount; ++p) {
        PanelButtons& s = m_saved[m_nCurrentView][p];
        for (int j = 0; j < kRowButtons; ++j) s.split[j] = m_btnSplit[p][j].m_nState;
        for (int j = 0; j < kPlayButtons; ++j) {
            s.playEnabled[j] = m_btnPlay[p][j].IsButtonEnabled();
            s.playState[j] = m_btnPlay[p][j].m_nState;
        }
    }
    for (int p = 0; p < kPanelCount; ++p) {
        const PanelButtons& s = m_saved[nView][p];
        // A screen's split may have changed while its view was hidden (the recorder's pick, a saved
        // position): the row shows the split on screen, the saved states only stand in for no screen.
        const IMultiScreenWindow* scr = ViewScreen(nView, p + 1);
        const int mode = scr ? scr->SplitMode() : -1;
        const int onScreen = mode >= 0 && mode < kSplitModeCount ? SplitButtonOfMode(mode) : -1;
        for (int j = 0; j < kRowButtons; ++j)
            m_btnSplit[p][j].SetState(onScreen >= 0 ? (j == onScreen ? 1 : 0) : s.split[j]);
        for (int j = 0; j < kPlayButtons; ++j) {
            m_btnPlay[p][j].EnableButton(s.playEnabled[j]);
            m_btnPlay[p][j].SetState(s.playState[j]);
        }
    }
    if (m_pMain && m_pMain->IsWindow()) {
        // Measured up from the last known window height, so a stale m_nHeight would repaint the
        // wrong strip. TRUE also erases the background.
        const CRect strip(195, m_nHeight - 29, 636, m_nHeight - 9);
        m_pMain->InvalidateRect(&strip, TRUE);
    }
    m_nCurrentView = nView;
    PressOne(std::span(m_btnView).first(4), nView);
    for (int i = 0; i < kMultiScreenCount; ++i)
        if (IMultiScreenWindow* s = m_pParts ? m_pParts->MultiScreen(i) : nullptr)
            s->ShowScreen(i / 4 == nView);
    const int panel = m_nViewScreen[nView];
    if (panel >= 1 && panel <= 4) {
        for (int r = 1; r <= 4; ++r) {
            ShowSplitRow(r, r == panel);
            ShowPlayPanel(r, r == panel);
        }
        ApplyScreenArrangement(panel);
    }
}

void CScreenControls::ChangeScreenSplit(int nScreen, int nMode, int nButton) {
    if (nScreen < 0 || nMode < 0 || nScreen >= kMultiScreenCount || nButton < 0 || nButton >= kRowButtons)
        return;
    if (IMultiScreenWindow* s = m_pParts ? m_pParts->MultiScreen(nScreen) : nullptr) {
        // The screen is reset for the new mode before the mode is set. Without a screen the button
        // is still pressed or saved, and AfterScreenSplit is still told.
        s->ResetForSplit(nMode);
        SetScreenSplit(nScreen, nMode);
    }
    // The row shows the current view's panels; a screen of another view keeps its choice for when
    // that view is shown again.
    const int view = nScreen / 4, panel = nScreen % 4;
    // Screen 10 is view 2, panel index 2. While another view is shown, the buttons belong to that
    // view, so only the saved row may change.
    if (view == m_nCurrentView) {
        PressOne(m_btnSplit[panel], nButton);
    } else {
        for (int j = 0; j < kRowButtons; ++j) m_saved[view][panel].split[j] = j == nButton ? 1 : 0;
    }
    if (m_pParts) m_pParts->AfterScreenSplit(nScreen, m_bSmartOn);
}

void CScreenControls::ShowSplitOnScreen(int nScreen) {
    if (m_nScreenMode != 0 || nScreen < 0 || nScreen >= kMultiScreenCount) return;
    const IMultiScreenWindow* s = m_pParts ? m_pParts->MultiScreen(nScreen) : nullptr;
    const int mode = s ? s->SplitMode() : -1;
    if (mode < 0 || mode >= kSplitModeCount) return;
    const int button = SplitButtonOfMode(mode), view = nScreen / 4, panel = nScreen % 4;
    for (int j = 0; j < kRowButtons; ++j) {
        if (view == m_nCurrentView) {
            // Calls SetState only where the state differs, so a repeated report of the same split
            // leaves the buttons alone.
            if (m_btnSplit[panel][j].m_nState != (j == button ? 1 : 0))
                m_btnSplit[panel][j].SetState(j == button ? 1 : 0);
        } else {
            m_saved[view][panel].split[j] = j == button ? 1 : 0;
        }
    }
}

// The size is kept even when the controls do not exist yet. Everything is moved and left hidden;
// LayoutScreens, called afterwards, brings back what belongs to the selected panel or the Single
// screen.
void CScreenControls::LayoutBottom(int nWidth, int nHeight) {
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    if (!m_btnSingleAudio.IsWindow()) return;
    const int y = nHeight - 29;
    m_btnSingleAudio.MoveWindow(150, y, 28, 28);
    for (int p = 0; p < kPanelCount; ++p) {
        m_btnPanelAudio[p].MoveWindow(150, y, 28, 28);
        m_btnPanelAudio[p].ShowButton(FALSE);
        m_sldPosition[p].MoveWindow(209, nHeight - 24, 441, 20);
        m_sldPosition[p].Show(FALSE);
        // Packed from the current view's flags, so the positions hold for that view.
        const std::array<int, kPlayButtons> sub = PackSubButtons(m_bSubVisible[m_nCurrentView][p]);
        for (int k = 0; k < kPlayButtons; ++k) {
            m_btnPlay[p][k].MoveWindow(635 + 28 * k, y, 28, 28);
            m_btnPlay[p][k].ShowButton(FALSE);
            m_btnSub[p][k].MoveWindow(sub[k], y, 28, 28);
            m_btnSub[p][k].ShowButton(FALSE);
        }
    }
    m_btnSingleAudio.ShowButton(FALSE);
}

void CScreenControls::LayoutScreens(int nWidth, int nHeight) {
    const ScreenArea a = ComputeScreenArea(nWidth, nHeight);
    // Stored before any early return, since Expand, ShowAllScreens and ApplyScreenArrangement
    // place screens from these rectangles later.
    m_rcScreenArea = a.area;
    for (int i = 0; i < 4; ++i) m_rcQuadrant[i] = a.quadrant[i];
    if (m_nScreenMode == 1) {
        if (ISingleScreenWindow* s = m_pParts ? m_pParts->SingleScreen() : nullptr)
            s->SetScreenArea(m_rcScreenArea, kScreenBackground);
        ShowSinglePanelButton();
        return;
    }
    const int panel = m_nViewScreen[m_nCurrentView];
    if (panel < 1 || panel > 4) return;
    ShowSplitRow(panel, TRUE);
    ShowPlayPanel(panel, TRUE);
    ApplyScreenArrangement(panel);
}
