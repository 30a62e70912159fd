// A three-dimensional pie of a percentage: the used share of a disk in the PC status window.
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"

inline constexpr COLORREF kGaugeUsedTop = RGB(0, 0, 255);
inline constexpr COLORREF kGaugeFreeTop = RGB(255, 0, 255);
inline constexpr COLORREF kGaugeUsedRim = RGB(0, 0, 155);
inline constexpr COLORREF kGaugeFreeRim = RGB(155, 0, 155);
inline constexpr COLORREF kGaugeBack = RGB(182, 182, 182);

// The point of value v (0-100) on an ellipse box: 0 at 12 o'clock, growing clockwise.
CPoint GaugeValuePoint(double v, const RECT& box);

struct GaugeGeometry {
    CPoint centre;
    CRect top, bottom, rimRight, rimLeft;
    CPoint topValue, bottomValue;
    CPoint quad[4];
};
GaugeGeometry ComputeGaugeGeometry(CPoint centre, int radius, double ratio, int depth, double value);

class CRoundGauge : public CWnd {
public:
    CRoundGauge();
    BOOL Create(const RECT& rect, CWnd* pParent, UINT nId);
    void SetRadius(int r);
    void SetRatio(int percent);
    void SetDepth(int d);
    void SetValue(double percent);
    double GetValue() const { return m_dValue; }
    const GaugeGeometry& Geometry() const { return m_geo; }
    // Draws the gauge over the client rectangle rc of a DC.
    void Draw(CDC* pDC, const CRect& rc);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    void Recompute(bool bRedraw);
    double m_dValue = 0;
    double m_dRatio = 0.4;
    int m_nDepth = 22;
    int m_nRadius = 0;
    CPoint m_ptCentre;
    GaugeGeometry m_geo;
    CBrush m_brUsedTop, m_brFreeTop, m_brUsedRim, m_brFreeRim, m_brBack;
};
