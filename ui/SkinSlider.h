// Bitmap slider (track, optional filled track, optional thumb) and the off-screen drawing it uses.
#pragma once

#include <QImage>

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
    QWidget* CreateWidget(QWidget* parent) override {
        m_dwStyle |= SS_NOTIFY;
        return CStatic::CreateWidget(parent);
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
    // Key-coloured pixels become see-through; the picture is drawn over what lies below.
    static QImage Prepare(const QImage& src, bool transparent, COLORREF crKey, int xKey, int yKey);

    int m_nMax = 100, m_nMin = 0;
    CRect m_rcClient;
    int m_nChannelW = 0, m_nChannelH = 0, m_nThumbW = 0, m_nThumbH = 0;
    int m_nMarginLeft = 0, m_nMarginRight = 0, m_nMarginTop = 0, m_nMarginBottom = 0;
    int m_nDragOffset = 0;
    BOOL m_bChannelActive = FALSE, m_bThumbActive = FALSE, m_bChannelTransparent = FALSE,
         m_bThumbTransparent = FALSE, m_bThumb = FALSE, m_bChannel = FALSE, m_bDragging = FALSE,
         m_bFocus = FALSE, m_bDrawFocusRect = TRUE;
    QImage m_channel, m_channelActive, m_thumb, m_thumbActive;
};
