// Push buttons drawn from one frame of a horizontal bitmap strip chosen by the button's state.
#pragma once

#include "platform/ui/Button.h"
#include "ui/SkinPainter.h"

// Frame of a strip for a state: states 0-7 show their own frame, anything else frame 0.
int SkinButtonFrame(int nState);

class CSkinButton : public CButton {
public:
    CSkinButton();
    // Loads the strip (id modulo 65536); with a window, sizes it to the whole strip.
    BOOL SetBitmap(UINT nBitmapId);
    void SetState(int nState);
    void EnableButton(BOOL bEnable);
    void ShowButton(BOOL bShow);
    HBITMAP GetStrip() const { return m_hStrip; }
    BOOL IsButtonEnabled() const { return m_bEnabled; }

    int m_nState = 0;

protected:
    void PreSubclassWindow() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void DrawItem(LPDRAWITEMSTRUCT) override {}
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    // The frame the current state shows.
    virtual int CurrentFrame() const { return SkinButtonFrame(m_nState); }
    void DrawFrame(CDC* pDC, int nFrame);
    void RequestLeave();
    void BuildClickRegion();

    CBitmap m_bmpStrip;
    CRect m_rcClick;  // client rectangle widened by 100 right and down
    HBITMAP m_hStrip = nullptr;
    HCURSOR m_hHand = nullptr;
    HCURSOR m_hSecond = nullptr;
    BOOL m_bSecondCursor = FALSE;
    BOOL m_bEnabled = TRUE;
};

// Strip button with a caption drawn over the frame in per-state colours.
class CSkinTextButton : public CSkinButton {
public:
    CSkinTextButton();
    void SetCaptionFont(int nPointSize, int nWidth, int nWeight, LPCSTR szFace);
    void SetCaption(int nIndent, CString strText, BOOL bCenter);
    const CString& GetCaption() const { return m_strCaption; }

    COLORREF m_crCaption[4] = {0x785A5A, 0x785A5A, 0x785A5A, 0xADADAD};
    CPoint m_ptPress;

protected:
    BOOL OnEraseBkgnd(CDC* pDC) override;
    // Text strips have the four frames 0-3; other states show frame 0.
    int CurrentFrame() const override { return (m_nState >= 0 && m_nState <= 3) ? m_nState : 0; }
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

    CFont m_fontCaption;
    int m_nFontHeight = 0;
    CString m_strCaption;
    int m_nIndent = 0;
    BOOL m_bCenter = FALSE;
};

// Calendar day cell: states 0 plain, 1 selectable, 2 hovered selectable, 3 disabled.
class CDayButton : public CSkinButton {
public:
    CDayButton();
    void SetTextFont(int nPointSize, int nWeight, int nUnused);
    void SetText(CString strText) { m_strText = strText; }

    COLORREF m_crDay[3] = {0, 0, 0};
    BYTE m_bSelectable = 0;
    BYTE m_bMark[3] = {0, 0, 0};

protected:
    BOOL OnEraseBkgnd(CDC* pDC) override;
    int CurrentFrame() const override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

    CFont m_fontDay;
    int m_nFontHeight = 0;
    CString m_strText;
};

// Stand-alone strip button that disables itself without disabling its window.
class CStripButton : public CSkinButton {
public:
    void EnableButton(BOOL bEnable);

protected:
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
};
