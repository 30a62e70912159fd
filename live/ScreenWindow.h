// What the Multi and Single screen windows share as windows: in full screen, Enter and Escape leave it
// and go on to the dialog, Alt+F4 is swallowed; the split bar's messages go to the window's handlers.
// `Screen` gives LeaveFullScreen, OnSplitBarCommand and SplitBar.
#pragma once

#include "live/SplitBarDlg.h"
#include "platform/ui/Wnd.h"

template <class Screen>
class CScreenWindow : public CDialog {
public:
    explicit CScreenWindow(UINT nIDTemplate) : CDialog(nIDTemplate) {}

    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
            Self().LeaveFullScreen();
            return FALSE;
        }
        if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F4) return TRUE;
        return CDialog::PreTranslateMessage(pMsg);
    }
    // The bar shown or hidden, then the focus back on the screen.
    LRESULT OnSplitBarShow(WPARAM show, LPARAM) {
        if (auto* bar = Self().SplitBar()) bar->ShowSplitBar(show != 0);
        if (IsWindow()) SetFocus();
        return 0;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SPLITBAR_COMMAND) return Self().OnSplitBarCommand(wParam, lParam);
        if (message == WM_SPLITBAR_SHOW) return OnSplitBarShow(wParam, lParam);
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    Screen& Self() { return static_cast<Screen&>(*this); }
};
