/*
 * Paints a percentage as a tilted pie with a visible thickness, using plain GDI shapes. Each
 * setter checks its range, stores the value and calls Recompute, which rebuilds the cached
 * geometry and repaints at once. OnPaint only draws from that cache, so a field changed without
 * Recompute would leave the old shape on screen. Drawing runs from back to front, and later shapes
 * cover parts of earlier ones.
 */
#include "app/RoundGauge.h"

#include <cmath>

#include "ui/SkinSlider.h"

// Works out the angle on a circle and squashes the height by h / w, so equal shares are equal
// angles before the tilt. For v = 25 on a box of 200 by 80 at the origin the angle is 0 and the
// point is (199, 40). The test on w avoids dividing by zero at radius 0.
CPoint GaugeValuePoint(double v, const RECT& box) {
    const double angle = (v * 3.6 - 90.0) * M_PI / 180.0;
    const double w = box.right - box.left, h = box.bottom - box.top;
    const double a = w / 2;
    const double x = a * std::cos(angle) + box.left + a - 1;
    const double y = (w > 0 ? a * std::sin(angle) * h / w : 0) + box.top + h / 2;
    return CPoint(static_cast<int>(x), static_cast<int>(y));
}

// The bottom ellipse is the top one moved down by d. Radius 80 and ratio 0.4 give a half height of
// 32.
GaugeGeometry ComputeGaugeGeometry(CPoint c, int r, double ratio, int d, double value) {
    GaugeGeometry g;
    const int ry = static_cast<int>(r * ratio);
    g.centre = c;
    g.top = CRect(c.x - r, c.y - ry, c.x + r, c.y + ry);
    g.bottom = CRect(c.x - r, c.y - ry + d, c.x + r, c.y + ry + d);
    g.rimRight = CRect(c.x, c.y, c.x + r - 1, c.y + d);
    g.rimLeft = CRect(c.x - r + 1, c.y, c.x, c.y + d);
    g.topValue = GaugeValuePoint(value, g.top);
    g.bottomValue = GaugeValuePoint(value, g.bottom);
    // The quad is the upright cut from the centre to the value point, d pixels high.
    g.quad[0] = c;
    g.quad[1] = g.topValue;
    g.quad[2] = g.bottomValue;
    g.quad[3] = CPoint(c.x, c.y + d);
    return g;
}

CRoundGauge::CRoundGauge() {
    m_brUsedTop.CreateSolidBrush(kGaugeUsedTop);
    m_brFreeTop.CreateSolidBrush(kGaugeFreeTop);
    m_brUsedRim.CreateSolidBrush(kGaugeUsedRim);
    m_brFreeRim.CreateSolidBrush(kGaugeFreeRim);
    m_brBack.CreateSolidBrush(kGaugeBack);
}

// Centre and radius are taken from the client size only here, so a later resize is not followed.
// Any radius, ratio or depth set earlier is overwritten, but the value is kept.
BOOL CRoundGauge::Create(const RECT& rect, CWnd* pParent, UINT nId) {
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParent, nId)) return FALSE;
    CRect rc;
    GetClientRect(&rc);
    m_ptCentre = rc.CenterPoint();
    CRect box = rc;
    box.DeflateRect(rc.Width() / 20, rc.Height() / 20);
    m_nRadius = box.Width() / 2;
    m_dRatio = 0.4;
    m_nDepth = 22;
    Recompute(true);
    return TRUE;
}

void CRoundGauge::Recompute(bool bRedraw) {
    m_geo = ComputeGaugeGeometry(m_ptCentre, m_nRadius, m_dRatio, m_nDepth, m_dValue);
    // Without a window only the geometry is updated, so the setters can be called before Create.
    if (bRedraw && IsWindow()) {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

void CRoundGauge::SetRadius(int r) {
    if (r < 0) return;
    m_nRadius = r;
    Recompute(true);
}
void CRoundGauge::SetRatio(int percent) {
    if (percent < 0 || percent > 100) return;
    m_dRatio = percent / 100.0;
    Recompute(true);
}
void CRoundGauge::SetDepth(int d) {
    if (d < 0) return;
    m_nDepth = d;
    Recompute(true);
}
// Out-of-range input is ignored, leaving the previous value on display.
void CRoundGauge::SetValue(double percent) {
    if (percent < 0 || percent > 100) return;
    m_dValue = percent;
    Recompute(true);
}

void CRoundGauge::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    COffscreenDC mem(&dc, &rc);
    Draw(&mem, rc);
}

void CRoundGauge::Draw(CDC* pDC, const CRect& rc) {
    const GaugeGeometry& g = m_geo;
    const double v = m_dValue;
    const int r = m_nRadius, d = m_nDepth;
    const CPoint c = g.centre;
    const CPoint noon = GaugeValuePoint(0, g.top), noonBottom = GaugeValuePoint(0, g.bottom);
    // These pens die on return, so each is deselected right after its shape.
    CPen penUsedRim(PS_SOLID, 1, kGaugeUsedRim), penFreeRim(PS_SOLID, 1, kGaugeFreeRim);

    pDC->FillSolidRect(&rc, kGaugeBack);

    CBrush* oldBrush = pDC->SelectObject(v == 0 ? &m_brFreeRim : &m_brUsedRim);
    pDC->Ellipse(&g.bottom);
    // The free part runs counter-clockwise from 12 o'clock back to the value point.
    if (v > 0) {
        CPen* oldPen = pDC->SelectObject(&penFreeRim);
        // Pie runs counter-clockwise between its two radial points. At 100 both fall at 12
        // o'clock, where GDI may fill the whole ellipse, so the used colour is chosen.
        pDC->SelectObject(v == 100 ? &m_brUsedRim : &m_brFreeRim);
        pDC->Pie(g.bottom.left, g.bottom.top, g.bottom.right, g.bottom.bottom, noonBottom.x, noonBottom.y,
                 g.bottomValue.x, g.bottomValue.y);
        pDC->SelectObject(oldPen);
    }

    pDC->SelectStockObject(NULL_PEN);
    // The front wall spans 25 (right) through 50 (bottom) to 75 (left). Each half first gets one
    // colour, and the quad then corrects the half holding the value point.
    pDC->SelectObject(v >= 75 ? &m_brUsedRim : &m_brFreeRim);
    pDC->Rectangle(&g.rimLeft);
    pDC->SelectObject(v >= 25 ? &m_brUsedRim : &m_brFreeRim);
    pDC->Rectangle(&g.rimRight);

    // At 60 the left half is free and the quad paints its part from the centre to the value point
    // as used; at 40 the right half is used and the quad adds the free part. At 50 the quad has no
    // width.
    if (v != 50) {
        CPen* oldPen = pDC->SelectObject(v > 50 ? &penUsedRim : &penFreeRim);
        pDC->SelectObject(v > 50 ? &m_brUsedRim : &m_brFreeRim);
        pDC->Polygon(g.quad, 4);
        pDC->SelectObject(oldPen);
    }

    pDC->SelectStockObject(BLACK_PEN);
    pDC->SelectObject(v == 0 ? &m_brFreeTop : &m_brUsedTop);
    pDC->Ellipse(&g.top);
    pDC->MoveTo(c.x + r - 1, c.y);
    pDC->LineTo(c.x + r - 1, c.y + d);
    pDC->MoveTo(c.x - r, c.y);
    pDC->LineTo(c.x - r, c.y + d);
    // Only between 25 and 75 is the value point on the front edge, where the dividing line down
    // the wall can be seen.
    if (v > 25 && v < 75) {
        pDC->MoveTo(g.topValue.x, g.topValue.y);
        pDC->LineTo(g.bottomValue.x, g.bottomValue.y);
    }
    if (v > 0) {
        pDC->SelectObject(v == 100 ? &m_brUsedTop : &m_brFreeTop);
        pDC->Pie(g.top.left, g.top.top, g.top.right, g.top.bottom, noon.x, noon.y, g.topValue.x,
                 g.topValue.y);
    }
    // The bottom ellipse's front edge, from 9 o'clock through 6 to 3.
    constexpr int kArcPoints = 48;
    POINT arc[kArcPoints + 1];
    const double a = g.bottom.Width() / 2.0 + 1, b = g.bottom.Height() / 2.0;
    const double cy = g.bottom.top + b;
    for (int i = 0; i <= kArcPoints; ++i) {
        // The angle falls from pi to 0, and y grows downwards, so i = 0 is the left end, 24 the
        // lowest point and 48 the right end.
        const double t = M_PI - M_PI * i / kArcPoints;
        arc[i] = {static_cast<LONG>(std::lround(c.x + a * std::cos(t))),
                  static_cast<LONG>(std::lround(cy + b * std::sin(t)))};
    }
    pDC->Polyline(arc, kArcPoints + 1);
    // The selected brush is a member of the gauge, so the caller gets its own brush back.
    pDC->SelectObject(oldBrush);
}
