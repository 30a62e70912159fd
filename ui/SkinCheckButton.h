// Check boxes, radio buttons and push buttons drawn from bitmaps, shaped by a mask bitmap. The check
// state lives here: the window underneath is owner-drawn and keeps none.
#pragma once

#include "platform/ui/Button.h"
#include "ui/SkinPainter.h"

// The region of the pixels of a mask that are not the key colour, as one-pixel-high row runs.
BOOL BuildMaskRegion(const CBitmap& mask, COLORREF crKey, CRgn& out);

class CSkinCheckButton : public CButton {
public:
    enum Kind { Push = 0, Check = 2, Radio = 4 };
    CSkinCheckButton() = default;
    // Ids of 0 mean absent; the disabled look falls back to the normal bitmap.
    void SetSkin(UINT nNormal, UINT nDown, UINT nOver, UINT nDisabled, UINT nFocus, UINT nMask,
                 short nDrawMode, short nEdge, short nMargin);
    int GetKind() const { return m_nKind; }
    BOOL IsMouseOver() const { return m_bMouseOver; }
    COLORREF m_crText = GetSysColor(COLOR_BTNTEXT);

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKillFocus(CWnd* pNewWnd) override;

    void DrawBitmap(CDC* pDC, CBitmap& bmp, const CRect& rc);
    void SetChecked(bool on);

    BYTE m_bChecked = 0;
    int m_nKind = Push;
    BYTE m_bMouseOver = 0, m_bTracking = 0;
    CBitmap m_bmpNormal, m_bmpDown, m_bmpDisabled, m_bmpMask, m_bmpOver, m_bmpFocus;
    WORD m_nMargin = 0;
    int m_nEdge = 0;
    WORD m_nDrawMode = 1;
};
