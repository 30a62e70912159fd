/*
 * Lets the user drag out, move or resize a rectangle with the mouse, and draws it with its
 * handles. Both tracking calls end in RunLoop, which blocks in a nested event loop while an
 * application-wide filter feeds it mouse positions. m_rect is rewritten on every move and may be
 * inverted, so hit testing and drawing work on a normalised copy.
 */
#include "platform/ui/RectTracker.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QRubberBand>
#include <functional>

#include "platform/ui/WndPrivate.h"

namespace {
// Takes mouse and key press input away from the rest of the application during a drag and converts
// global positions to coordinates of m_w. What it saw stays in its fields, which RunLoop reads
// after the loop has quit.
class TrackFilter : public QObject {
public:
    TrackFilter(QWidget* w, QEventLoop* loop) : m_w(w), m_loop(loop) {}
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(e);
                m_pos = m_w->mapFromGlobal(me->globalPosition().toPoint());
                m_moved = true;
                if (m_onMove) m_onMove(m_pos);
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* me = static_cast<QMouseEvent*>(e);
                // The release position is stored without calling m_onMove; RunLoop applies it once
                // the loop has ended.
                m_pos = m_w->mapFromGlobal(me->globalPosition().toPoint());
                m_loop->quit();
                return true;
            }
            // Further presses are swallowed, so a second button cannot start anything else while
            // the drag runs.
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                return true;
            case QEvent::KeyPress:
                // Escape just sets a flag here; RunLoop puts the old rectangle back. Other keys
                // are swallowed without effect.
                if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                    m_cancelled = true;
                    m_loop->quit();
                }
                return true;
            default:
                return false;
        }
    }
    QWidget* m_w;
    QEventLoop* m_loop;
    QPoint m_pos;
    bool m_moved = false;
    bool m_cancelled = false;
    std::function<void(const QPoint&)> m_onMove;
};
}  // namespace

int CRectTracker::HitTest(CPoint p) const {
    CRect r = m_rect;
    r.NormalizeRect();
    const int s = m_nHandleSize;
    auto near = [&](int x, int y) {
        // With the default handle size of 6 the tolerance is 6 / 2 + 1 = 4, so a point 4 pixels
        // off still hits and one 5 pixels off misses.
        return std::abs(p.x - x) <= s / 2 + 1 && std::abs(p.y - y) <= s / 2 + 1;
    };
    // Corners are tested before edge middles and the inside, so on a small rectangle with
    // overlapping handles the corner wins.
    if (near(r.left, r.top)) return hitTopLeft;
    if (near(r.right, r.top)) return hitTopRight;
    if (near(r.right, r.bottom)) return hitBottomRight;
    if (near(r.left, r.bottom)) return hitBottomLeft;
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    if (near(cx, r.top)) return hitTop;
    if (near(r.right, cy)) return hitRight;
    if (near(cx, r.bottom)) return hitBottom;
    if (near(r.left, cy)) return hitLeft;
    return r.PtInRect(p) ? hitMiddle : hitNothing;
}

void CRectTracker::GetTrueRect(RECT* rc) const {
    if (!rc) return;
    CRect r = m_rect;
    r.NormalizeRect();
    // Covers the handles that stick out: with size 6, (10,10,50,30) becomes (7,7,53,33).
    r.InflateRect(m_nHandleSize / 2, m_nHandleSize / 2);
    *rc = r;
}

void CRectTracker::Draw(CDC* pDC) const {
    if (!pDC) return;
    CRect r = m_rect;
    r.NormalizeRect();
    CPen pen((m_nStyle & dottedLine) ? PS_DOT : PS_SOLID, 1, 0);
    CPen* oldPen = pDC->SelectObject(&pen);
    // The null brush keeps Rectangle from painting over what lies inside the frame.
    CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(&r);
    pDC->SelectObject(oldPen);
    pDC->SelectObject(dynamic_cast<CBrush*>(oldBrush));
    // Both resize styles draw the same squares, centred on the eight points that HitTest checks.
    if (m_nStyle & (resizeInside | resizeOutside)) {
        const int s = m_nHandleSize;
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        for (const CPoint& p : {CPoint(r.left, r.top), CPoint(r.right, r.top), CPoint(r.right, r.bottom),
                                CPoint(r.left, r.bottom), CPoint(cx, r.top), CPoint(r.right, cy),
                                CPoint(cx, r.bottom), CPoint(r.left, cy)})
            pDC->FillSolidRect(p.x - s / 2, p.y - s / 2, s, s, 0);
    }
}

BOOL CRectTracker::RunLoop(CWnd* pWnd, CPoint start, int hit, BOOL bAllowInvert) {
    if (!pWnd || !pWnd->GetWidget()) return FALSE;
    QWidget* w = pWnd->GetWidget();
    QEventLoop loop;
    TrackFilter f(w, &loop);
    QRubberBand band(QRubberBand::Rectangle, w);
    // Each move is worked out from this copy and the total offset from start, so steps do not add
    // up, and Escape can restore it.
    const CRect orig = m_rect;
    auto apply = [&](const QPoint& p) {
        const int dx = p.x() - start.x, dy = p.y() - start.y;
        CRect r = orig;
        switch (hit) {
            case hitNothing:
                r = CRect(start.x, start.y, p.x(), p.y());
                break;
            case hitMiddle:
                r.OffsetRect(dx, dy);
                break;
            case hitTopLeft:
                r.left += dx, r.top += dy;
                break;
            case hitTopRight:
                r.right += dx, r.top += dy;
                break;
            case hitBottomRight:
                r.right += dx, r.bottom += dy;
                break;
            case hitBottomLeft:
                r.left += dx, r.bottom += dy;
                break;
            case hitTop:
                r.top += dy;
                break;
            case hitRight:
                r.right += dx;
                break;
            case hitBottom:
                r.bottom += dy;
                break;
            case hitLeft:
                r.left += dx;
                break;
            default:
                break;
        }
        // Without inversion a drag past the opposite side stops at zero size: with left 10 and
        // right 50, moving the right handle by -60 gives -10, which is set back to 10.
        if (!bAllowInvert) {
            if (r.right < r.left) r.right = r.left;
            if (r.bottom < r.top) r.bottom = r.top;
        }
        m_rect = r;
        // The rubber band widget needs a positive width and height, while m_rect keeps the raw
        // corners for the caller.
        CRect n = r;
        n.NormalizeRect();
        band.setGeometry(n.left, n.top, n.Width(), n.Height());
        band.show();
    };
    f.m_onMove = apply;
    const HWND h = pWnd->m_hWnd;
    // Installed on the application and not on w, so that events delivered to its other widgets
    // also reach the drag.
    qApp->installEventFilter(&f);
    loop.exec();
    qApp->removeEventFilter(&f);
    if (!::IsWindow(h)) return FALSE;
    if (f.m_cancelled) {
        m_rect = orig;
        return FALSE;
    }
    // The button may come up at a point that no move event reported, so the final position is
    // applied before the result is judged.
    apply(f.m_pos);
    CRect n = m_rect;
    n.NormalizeRect();
    // A plain click makes no rectangle. For a handle drag the comparison with orig means that
    // dragging away and back counts as no change.
    if (hit == hitNothing) return f.m_moved && !n.IsRectEmpty();
    return m_rect != orig;
}

BOOL CRectTracker::TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert) {
    m_rect = CRect(point.x, point.y, point.x, point.y);
    return RunLoop(pWnd, point, hitNothing, bAllowInvert);
}

BOOL CRectTracker::Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert, CWnd*) {
    const int hit = HitTest(point);
    if (hit == hitNothing) return FALSE;
    return RunLoop(pWnd, point, hit, bAllowInvert);
}
