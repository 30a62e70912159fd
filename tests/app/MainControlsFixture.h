// A main window for the top-bar and screen-control tests: a CDialog that owns both control objects,
// forwards its messages to them the way the program's window does, and stands in for the connections,
// screens, mixer and monitors with values the test sets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConnectedWindow.h"
#include "app/MainWindowParts.h"
#include "app/ScreenControls.h"
#include "app/TopBar.h"
#include "platform/ui/Wnd.h"
#include "protocol/ConnMessages.h"
#include "support/UiTestSupport.h"
#include "ui/SkinPainter.h"

namespace maintest {

// Keeps the last values it was given and counts the resets. Border and split start at -1, so a
// test can tell "never set" from a real 0.
struct FakeMultiScreen : IMultiScreenWindow {
    CRect rect;
    int border = -1;
    COLORREF background = 0;
    BOOL shown = FALSE;
    int split = -1, resets = 0;
    void SetScreenRect(const RECT& rc, int b, COLORREF bg) override {
        rect = rc;
        border = b;
        background = bg;
    }
    void ShowScreen(BOOL bShow) override { shown = bShow; }
    void SetSplitMode(int mode) override { split = mode; }
    void ResetForSplit(int) override { ++resets; }
    int SplitMode() const override { return split; }
};

// Behaves like a screen with four groups that each remember a split mode. Nothing checks the group
// number, so it must stay within 0 to 3.
struct FakeSingleScreen : ISingleScreenWindow {
    int split = -1, focus = 0, group = 0, groupSplit[4] = {8, 8, 8, 8};
    bool pageHold = false;
    // Bit t stands for tile t: a value of 0xF would show tiles 0 to 3 only. At the start all 64
    // show.
    unsigned long long visible = ~0ull;  // tiles of the current group that show
    CRect area;
    // Stores the mode for the current group as well. SetCurrentGroup changes just the index, so
    // split keeps the mode set last, even one from another group.
    void SetSplitMode(int mode) override {
        split = mode;
        groupSplit[group] = mode;
    }
    void ClearOneTileToggle() override {}
    void UpdatePictureMask() override {}
    void SetGroupPageHold(bool b) override { pageHold = b; }
    int GetFocusTile() const override { return focus; }
    void SetFocusTile(int t) override { focus = t; }
    // The range test has to come before the shift, since shifting a 64-bit value by a negative
    // count or by 64 and more is undefined.
    bool IsFocusVisible(int t) const override { return t >= 0 && t < 64 && (visible >> t & 1); }
    int GetCurrentGroup() const override { return group; }
    void SetCurrentGroup(int g) override { group = g; }
    int GetGroupSplitMode(int g) const override { return groupSplit[g]; }
    void SetScreenArea(const RECT& rc, COLORREF) override { area = rc; }
};

// Passes itself to the controls both as their window and as their IMainWindowParts. Tests set the
// public flags to choose what the controls are told, then read the counters and lists to see what
// the controls asked for.
class TestMainWindow : public CDialog, public IMainWindowParts {
public:
    CScreenControls screens;
    CMainTopBar top;
    // With withScreens false, requests to open screens are counted but none appears, and the
    // screen getters go on answering null.
    bool setupActive = false, livePending = false, remotePlay = false, withScreens = false;
    int clearedMasks = 0, liveBumps = 0, singleOpens = 0, multiOpens = 0;
    FakeSingleScreen single;
    FakeMultiScreen multi[16];
    bool singleOpen = false, multiOpen = false;
    std::vector<MONITORINFO> monitors;
    std::vector<std::pair<WPARAM, LPARAM>> errorNotices;
    int layouts = 0;

    // Starts with one primary monitor of 1280 x 1024, the size the window takes. Tests may change
    // the list.
    explicit TestMainWindow(bool bWithScreens = false) : CDialog(103), withScreens(bWithScreens) {
        MONITORINFO m;
        m.rcMonitor = m.rcWork = CRect(0, 0, 1280, 1024);
        m.dwFlags = MONITORINFOF_PRIMARY;
        monitors.push_back(m);
    }
    // Create runs OnInitDialog, so the controls are laid out before the window is shown.
    void Open() {
        Create(103);
        ztest::ShowAndWait(this);
    }

    // IMainWindowParts
    bool IsRemoteSetupActive() const override { return setupActive; }
    bool IsLiveRequestPending() const override { return livePending; }
    bool IsRemotePlayActive() const override { return remotePlay; }
    bool OnRemotePlayButton(UINT) override { return false; }
    void ClearLiveMasks() override { ++clearedMasks; }
    void BumpLiveSequences() override { ++liveBumps; }
    void OpenSingleScreen() override {
        ++singleOpens;
        singleOpen = withScreens;
    }
    void CloseSingleScreen() override { singleOpen = false; }
    void OpenMultiScreens() override {
        ++multiOpens;
        multiOpen = withScreens;
    }
    void CloseMultiScreens() override { multiOpen = false; }
    // Null unless open, like a window that does not exist. The fake object itself stays, so what
    // it recorded can still be read after a close. The cast is needed because a const getter hands
    // out a pointer the controls may change.
    ISingleScreenWindow* SingleScreen() const override {
        return singleOpen ? const_cast<FakeSingleScreen*>(&single) : nullptr;
    }
    // The fake screens take no top-bar command and keep no OSD mode.
    bool SingleScreenCommand(UINT) override { return false; }
    bool SmartCommand() override { return false; }
    int ScreenOsdMode(int) const override { return -1; }
    void SetScreenOsdMode(int, int) override {}
    IMultiScreenWindow* MultiScreen(int i) const override {
        return multiOpen && i >= 0 && i < 16 ? const_cast<FakeMultiScreen*>(&multi[i]) : nullptr;
    }
    bool IsLocalPlayOnScreen(int) const override { return false; }
    IMasterVolume* Mixer() const override { return nullptr; }
    std::vector<MONITORINFO> Monitors() const override { return monitors; }
    int PrimaryMonitor() const override { return 0; }
    void LayoutWindowParts(int, int) override { ++layouts; }
    // Keeps the screen numbers in the order of the calls, so repeated calls show too.
    void AfterScreenSplit(int nScreen, bool) override { splitScreens.push_back(nScreen); }
    std::vector<int> splitScreens;

    // The id is turned into an index by its distance from IDC_TOP_REGISTRATION, so it must be one
    // of the top-bar ids that count up from there.
    CStripButton& Top(UINT id) { return top.m_btnTop[id - IDC_TOP_REGISTRATION]; }
    void Click(UINT id) { apptest::ClickControl(*this, id); }
    // The text of the box a click on id opens, "" when none opened; the box has just an OK button and
    // is gone after.
    std::string ClickForBox(UINT id) {
        // Starts at the expected value, so the check below also holds when no box opened and
        // nothing set it.
        int mode = 1;
        const std::string text = apptest::ClickForNotAvailableBox(*this, top, id, &mode);
        EXPECT_EQ(mode, 1);
        EXPECT_EQ(top.m_pNotAvailableBox, nullptr);
        return text;
    }

protected:
    // The order matters: the window gets its size first, the screen controls are laid out before
    // the top bar, which is given a pointer to them, and the whole window is arranged last, once
    // both sets of buttons exist.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        MoveWindow(0, 0, 1280, 1024);
        screens.LayoutScreenButtons(this, this);
        top.LayoutTopButtons(this, this, &screens);
        top.InitToolTips();
        top.LayoutMainWindow(0, 0, 1280, 1024);
        return TRUE;
    }
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        // The high word is the notification code. Only clicks are offered to the top bar, and
        // those it does not take go on to the dialog.
        if (HIWORD(w) == BN_CLICKED && top.OnCommand(LOWORD(w))) return TRUE;
        return CDialog::OnCommand(w, l);
    }
    BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* r) override {
        if (top.OnToolTipNeedText(reinterpret_cast<NMHDR*>(l))) return TRUE;
        return CDialog::OnNotify(w, l, r);
    }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        // The message stops here only when the top bar takes the slider as its own; otherwise the
        // dialog handles it.
        if (m == WM_SLIDER_UP && top.OnSliderUp(static_cast<UINT>(w), static_cast<int>(l))) return 0;
        // Error notices are recorded with both parameters and go no further, so a test can check
        // them without a notice window.
        if (m == WM_ERROR_NOTICE) {
            errorNotices.emplace_back(w, l);
            return 0;
        }
        return CDialog::WindowProc(m, w, l);
    }
    // The top bar answers for every point of the window; the dialog's own hit test is not asked.
    LRESULT OnNcHitTest(CPoint p) override { return top.OnNcHitTest(p); }
    void OnExitSizeMove() override { top.OnExitSizeMove(); }
};

}  // namespace maintest
