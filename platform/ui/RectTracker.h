// Rubber band and rectangle tracker: drawing and dragging a rectangle with the mouse.
#pragma once

#include "platform/ui/Wnd.h"

class CRectTracker {
public:
    enum StyleFlags {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16
    };
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8
    };
    CRectTracker() = default;
    CRectTracker(const RECT* rc, UINT nStyle) : m_rect(*rc), m_nStyle(nStyle) {}

    // Runs a rubber band from point (client coordinates of pWnd) until the button is released;
    // m_rect holds the band, unnormalised. FALSE when the band is empty or Escape cancelled.
    BOOL TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert = TRUE);
    // Moves or resizes m_rect by the handle under point; FALSE when nothing changed.
    BOOL Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert = FALSE, CWnd* pWndClipTo = nullptr);
    int HitTest(CPoint point) const;
    void Draw(CDC* pDC) const;
    void GetTrueRect(RECT* rc) const;

    CRect m_rect;
    UINT m_nStyle = dottedLine;
    int m_nHandleSize = 6;
    CSize m_sizeMin{4, 4};

private:
    BOOL RunLoop(CWnd* pWnd, CPoint start, int hit, BOOL bAllowInvert);
};
