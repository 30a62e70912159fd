// Text labels and the three-piece percent bar of the skinned windows.
#pragma once

#include "platform/ui/Static.h"
#include "ui/SkinPainter.h"

class CSkinLabel : public CStatic {
public:
    CSkinLabel();
    // The third colour is not used; only the point size changes the font (always "Arial Bold" 700).
    void SetStyle(COLORREF crHover, COLORREF crNormal, COLORREF crUnused, BOOL bHoverCap, BOOL bBold,
                  int nPointSize, const CString& strFace);
    // nIndex 0 background (stretched), 1 right cap (9 pixels, shown while hovered with the cap flag).
    BOOL SetBitmap(int nIndex, UINT nBitmapId);
    void SetText(LPCSTR szText);
    BOOL IsHovered() const { return m_bHover; }
    const LOGFONT& GetLogFontDesc() const { return m_lf; }

protected:
    void PreSubclassWindow() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;

    COLORREF m_crHover, m_crNormal;
    CBrush m_brBack;
    LOGFONT m_lf;
    CFont m_font;
    CBitmap m_bmp[2];
    BOOL m_bHover = FALSE;
    CPoint m_ptPress;
    BYTE m_bHoverCap = 0;
};

// Progress bar from two strips of three pieces (left cap, stretched middle, right cap).
class CPercentBar : public CStatic {
public:
    void SetRange(int nMin, int nMax, BOOL bRedraw);
    void SetPos(int nPos);
    void SetTextMode(BOOL bShowText, COLORREF crText);
    void SetBackBitmap(UINT nBitmapId);
    void SetBarBitmap(UINT nBitmapId);
    int GetPos() const { return m_nPos; }
    const CString& GetText() const { return m_strText; }

    // One piece drawn by the painting: piece index of a strip and its target rectangle.
    struct Piece {
        bool bar;  // false: background strip
        int piece;
        CRect rc;
    };
    // What the painting draws for client width W: the rule of the three-piece bar.
    std::vector<Piece> Layout(int nWidth) const;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

    int m_nMax = 0, m_nMin = 0, m_nPos = 0;
    CBitmap m_bmpBack, m_bmpBar;
    BITMAP m_bmBack{};
    BOOL m_bTextMode = FALSE;
    COLORREF m_crText = SKIN_TEXT_DARK;
    CString m_strText = "0.00%";
    float m_fPercent = 0;
};
