// Button: push, check and radio buttons, owner-drawn ones, with BN_ notifications.
#pragma once

#include "platform/ui/Wnd.h"

// Turns mouse and keyboard input into a pushed look and a click, and paints the button itself. The
// check and pushed state live in m_nCheck and m_bPushed; the check and state accessors reach them
// by sending BM_ messages to the button's own window, where WindowProc answers. The mouse handlers
// keep m_bTracking set from press to release, and a completed press ends in Click, which updates
// the automatic kinds and then notifies the parent.
class CButton : public CWnd {
public:
    BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
    UINT GetState() const { return static_cast<UINT>(const_cast<CButton*>(this)->SendMessage(BM_GETSTATE)); }
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
    UINT GetButtonStyle() const { return GetStyle() & BS_TYPEMASK; }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    // Plain look of a button that is not owner-drawn.
    virtual void DrawDefault(CDC* pDC);
    void Click();

private:
    int m_nCheck = 0;
    bool m_bPushed = false;
    bool m_bTracking = false;
};
