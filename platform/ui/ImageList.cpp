/*
 * Keeps equal-sized ARGB pictures in a vector, cut from wider strips, and paints them by index
 * through a CDC's painter. Create sets the cell size that Add cuts by and empties the list.
 * Dragging uses one state shared by all lists: BeginDrag builds a floating label, DragEnter places
 * and shows it, DragMove moves it, and EndDrag drops it.
 */
#include "platform/ui/ImageList.h"

#include <QLabel>
#include <QPointer>
#include <algorithm>

#include "platform/ui/WndPrivate.h"

BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
    if (cx <= 0 || cy <= 0) return FALSE;
    m_cx = cx, m_cy = cy;
    m_images.clear();
    m_overlays.clear();
    return TRUE;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int, COLORREF crMask) {
    CBitmap bmp;
    if (!bmp.LoadBitmap(nBitmapID) || cx <= 0) return FALSE;
    // The size must be set before Add, which cuts by m_cx and m_cy; the strip's height becomes the
    // image height.
    Create(cx, bmp.GetBitmapDimension().cy, ILC_MASK, 0, 0);
    return Add(&bmp, crMask) >= 0;
}

BOOL CImageList::DeleteImageList() {
    m_images.clear();
    m_overlays.clear();
    return TRUE;
}

int CImageList::Add(const QImage& src, COLORREF crMask) {
    if (src.isNull() || m_cx <= 0) return -1;
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = qRgb(GetRValue(crMask), GetGValue(crMask), GetBValue(crMask)) & 0xFFFFFF;
    const int first = GetImageCount();
    // Steps through whole cells and drops a narrower rest: width 40 with m_cx 16 gives images at 0
    // and 16. A strip narrower than one cell still gives one image, its right part transparent.
    for (int x = 0; x + m_cx <= img.width() || (x == 0 && img.width() > 0); x += m_cx) {
        QImage piece(m_cx, m_cy, QImage::Format_ARGB32);
        piece.fill(Qt::transparent);
        for (int y = 0; y < std::min(m_cy, img.height()); ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            auto* d = reinterpret_cast<QRgb*>(piece.scanLine(y));
            for (int i = 0; i < m_cx && x + i < img.width(); ++i) {
                const QRgb p = s[x + i];
                // crMask pixels become fully transparent; the others are forced opaque, so alpha
                // in the source is lost.
                d[i] = (p & 0xFFFFFF) == key ? 0 : (p | 0xFF000000u);
            }
        }
        m_images.push_back(piece);
        if (x + m_cx >= img.width()) break;
    }
    return first;
}

int CImageList::Add(CBitmap* pbm, COLORREF crMask) {
    return pbm && pbm->Image() ? Add(*pbm->Image(), crMask) : -1;
}

BOOL CImageList::Remove(int n) {
    if (n == -1) {
        m_images.clear();
        return TRUE;
    }
    if (n < 0 || n >= GetImageCount()) return FALSE;
    m_images.erase(m_images.begin() + n);
    return TRUE;
}

BOOL CImageList::SetOverlayImage(int nImage, int nOverlay) {
    if (nImage < 0 || nImage >= GetImageCount() || nOverlay < 1 || nOverlay > 15) return FALSE;
    m_overlays[nOverlay] = nImage;
    return TRUE;
}

int CImageList::GetOverlayImage(int nOverlay) const {
    const auto it = m_overlays.find(nOverlay);
    return it == m_overlays.end() ? -1 : it->second;
}

QImage CImageList::GetImage(int n) const {
    return n >= 0 && n < GetImageCount() ? m_images[static_cast<size_t>(n)] : QImage();
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) const {
    if (!pDC || !pDC->Painter() || nImage < 0 || nImage >= GetImageCount()) return FALSE;
    // This copy shares its pixels until scanLine opens them for writing, so masking below leaves
    // the stored image as it was.
    QImage img = m_images[static_cast<size_t>(nImage)];
    if ((nStyle & ILD_MASK) && !(nStyle & ILD_IMAGE)) {
        // The mask alone: black where the image shows.
        for (int y = 0; y < img.height(); ++y) {
            auto* r = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) r[x] = qAlpha(r[x]) ? 0xFF000000u : 0;
        }
    }
    pDC->DrawImage(QRect(pt.x, pt.y, m_cx, m_cy), img, img.rect());
    return TRUE;
}

BOOL ImageList_Draw(const CImageList* list, int i, CDC* dc, int x, int y, UINT style) {
    return list ? list->Draw(dc, i, POINT{x, y}, style) : FALSE;
}

namespace {
struct DragState {
    // A QPointer turns null by itself when its widget is destroyed, so a closed lock window is not
    // touched later.
    QPointer<QLabel> label;
    QPoint hotspot;
    QPointer<QWidget> lock;
};
DragState& Drag() {
    static DragState d;
    return d;
}
}  // namespace

BOOL CImageList::BeginDrag(int nImage, CPoint hot) {
    if (nImage < 0 || nImage >= GetImageCount()) return FALSE;
    EndDrag();
    auto* l = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setPixmap(QPixmap::fromImage(m_images[static_cast<size_t>(nImage)]));
    l->resize(m_cx, m_cy);
    Drag().label = l;
    Drag().hotspot = QPoint(hot.x, hot.y);
    return TRUE;
}

BOOL CImageList::DragEnter(CWnd* pWndLock, CPoint pt) {
    if (!Drag().label) return FALSE;
    // The lock is set before DragMove, which maps pt through it, and the move comes before show so
    // the label doesn't appear at an old place.
    Drag().lock = pWndLock ? pWndLock->GetWidget() : nullptr;
    DragMove(pt);
    Drag().label->show();
    return TRUE;
}

// pt is in the coordinates of the window given to DragEnter (screen without one).
BOOL CImageList::DragMove(CPoint pt) {
    if (!Drag().label) return FALSE;
    QPoint g(pt.x, pt.y);
    if (Drag().lock) g = Drag().lock->mapToGlobal(g);
    // With the hot spot at (8, 8) and the pointer at global (100, 50), the label goes to (92, 42).
    Drag().label->move(g - Drag().hotspot);
    return TRUE;
}

// Only hides the label: the drag goes on, and DragEnter can show it again.
BOOL CImageList::DragLeave(CWnd*) {
    if (Drag().label) Drag().label->hide();
    return TRUE;
}

BOOL CImageList::DragShowNolock(BOOL bShow) {
    if (!Drag().label) return FALSE;
    Drag().label->setVisible(bShow != 0);
    return TRUE;
}

void CImageList::EndDrag() {
    // The label has no parent, so it is freed here; deleteLater waits for the event loop, while
    // clearing the pointer ends the drag at once.
    if (Drag().label) Drag().label->deleteLater();
    Drag().label = nullptr;
    Drag().lock = nullptr;
}
