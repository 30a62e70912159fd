// The remaining statics of the skinned windows: a stretched picture with text on top, a text
// static with its own font and colours, and tool tips whose texts are string-table ids.
#pragma once

#include "platform/ui/Static.h"
#include "platform/ui/ToolTipCtrl.h"
#include "ui/SkinPainter.h"

class CPictureStatic : public CStatic {
public:
    BOOL SetBitmap(UINT nBitmapId);
    BOOL SetBitmap(LPCSTR szName);
    const BITMAP& GetBitmapInfo() const { return m_bm; }

protected:
    void PreSubclassWindow() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL Take(CBitmap& loaded);
    CBitmap m_bmp;
    BITMAP m_bm{};
    CString m_strName;
    int m_nBitmapId = -1;
};

class CBlinkStatic : public CStatic {
public:
    CBlinkStatic();
    // nPixelHeight is in pixels (no point conversion).
    void SetStyle(const CString& strFace, int nPixelHeight, BOOL bBold, COLORREF crText, COLORREF crBack);

protected:
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) override;

private:
    COLORREF m_crText;
    CBrush m_brBack;
    LOGFONT m_lf;
    CFont m_font;
};

class CSkinToolTip : public CToolTipCtrl {
public:
    // The tip reads string nStringId each time it shows, so it follows the interface language.
    BOOL AddControlTool(CWnd* pCtrl, UINT nStringId) { return pCtrl ? AddTool(pCtrl, nStringId) : FALSE; }
};
