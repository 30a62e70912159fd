// Bitmap slider (track, optional filled track, optional thumb) and the off-screen drawing it uses.
#pragma once

#include "platform/ui/Controls.h"
#include "ui/SkinPainter.h"

// Draws into a bitmap of the rectangle and copies it to the target when it goes out of scope, so a
// paint shows at once without flicker.
class COffscreenDC : public CDC {
public:
    COffscreenDC(CDC* pDC, const RECT* pRect);
    ~COffscreenDC() override;
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;
    CRect GetRect() const { return m_rect; }

private:
    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    CDC* m_pDC;
    CRect m_rect;
    BOOL m_bMemDC;
};

class CSkinSlider : public CStatic {
public:
    CSkinSlider() = default;
    void SetRange(int nMin, int nMax, BOOL bRedraw);
    void SetPos(int nPos);
    void SetMargin(int nLeft, int nTop, int nRight, int nBottom);
    void SetDrawFocusRect(BOOL bDraw, BOOL bRedraw);
    // crKey 0xFF000000: the key colour is the bitmap's pixel at (xKey, yKey).
    BOOL SetChannelBitmap(UINT nChannelId, UINT nActiveId, BOOL bTransparent, COLORREF crKey, int xKey,
                          int yKey);
    BOOL SetThumbBitmap(UINT nThumbId, UINT nActiveId, BOOL bTransparent, COLORREF crKey, int xKey, int yKey);
    void Show(BOOL bShow) { ShowWindow(bShow ? SW_SHOW : SW_HIDE); }

    // The thumb centre of a position, and the position of a thumb centre.
    int PosToPixel(int nPos) const;
    int PixelToPos(int x) const;
    void SetGeometry(int channelWidth, int thumbWidth) {
        m_nChannelW = channelWidth;
        m_nThumbW = thumbWidth;
    }

    int m_nPos = 0;

protected:
    void PreSubclassWindow() override;
    // The static must take the mouse from its creation on.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.style |= SS_NOTIFY;
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnSetFocus(CWnd* pOld) override;
    void OnKillFocus(CWnd* pNew) override;
    void OnDestroy() override;

private:
    void Post(UINT message);
    void MoveTo(int x);
    // Loads a bitmap and the active one beside it, resolving the key colours; FALSE for a missing bitmap.
    // A missing active bitmap clears both (cleared = true). Each picture has its own key colour.
    static BOOL LoadPair(UINT nId, UINT nActiveId, COLORREF crKey, int xKey, int yKey, CBitmap& bmp,
                         CBitmap& active, COLORREF key[2], bool& cleared);
    // Draws part of a bitmap; a transparent one leaves its key-coloured pixels out.
    static void Draw(CDC& dc, const CBitmap& bmp, const CRect& dst, int xs, int ys, BOOL transparent,
                     COLORREF key);

    int m_nMax = 100, m_nMin = 0;
    CRect m_rcClient;
    int m_nChannelW = 0, m_nChannelH = 0, m_nThumbW = 0, m_nThumbH = 0;
    int m_nMarginLeft = 0, m_nMarginRight = 0, m_nMarginTop = 0, m_nMarginBottom = 0;
    int m_nDragOffset = 0;
    BOOL m_bChannelActive = FALSE, m_bThumbActive = FALSE, m_bChannelTransparent = FALSE,
         m_bThumbTransparent = FALSE, m_bThumb = FALSE, m_bChannel = FALSE, m_bDragging = FALSE,
         m_bFocus = FALSE, m_bDrawFocusRect = TRUE;
    CBitmap m_channel, m_channelActive, m_thumb, m_thumbActive;
    COLORREF m_crChannelKey[2] = {0, 0}, m_crThumbKey[2] = {0, 0};  // of the picture and its active one
};
