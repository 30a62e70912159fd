#include "ui/SkinSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/resources/ResourceStrings.h"

namespace {
constexpr UINT kWmGetDlgCode = 0x0087;
constexpr LRESULT kDlgcWantArrows = 0x0001;
}  // namespace

COffscreenDC::COffscreenDC(CDC* pDC, const RECT* pRect) : m_pDC(pDC), m_bMemDC(!pDC->IsPrinting()) {
    if (pRect)
        m_rect = *pRect;
    else
        pDC->GetClipBox(&m_rect);
    if (!m_bMemDC) return;
    CreateCompatibleDC(pDC);
    // The bitmap reaches from the origin, so the owner draws at its usual coordinates.
    m_bitmap.CreateCompatibleBitmap(pDC, std::max(1, int(m_rect.right)), std::max(1, int(m_rect.bottom)));
    m_pOldBitmap = SelectObject(&m_bitmap);
}

COffscreenDC::~COffscreenDC() {
    if (!m_bMemDC) return;
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                  SRCCOPY);
    SelectObject(m_pOldBitmap);
}

// ---------------------------------------------------------------- CSkinSlider

QImage CSkinSlider::Prepare(const QImage& src, bool transparent, COLORREF crKey, int xKey, int yKey) {
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    if (!transparent || img.isNull()) return img;
    QRgb key;
    if (crKey == 0xFF000000) {
        key = img.valid(xKey, yKey) ? img.pixel(xKey, yKey) : qRgb(0, 0, 0);
    } else {
        key = qRgb(GetRValue(crKey), GetGValue(crKey), GetBValue(crKey));
    }
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) | 0xFF000000) == (key | 0xFF000000)) img.setPixel(x, y, 0);
    return img;
}

int CSkinSlider::PosToPixel(int nPos) const {
    const double travel = m_nChannelW - m_nMarginLeft - m_nMarginRight - m_nThumbW;
    if (m_nMax == m_nMin) return m_nMarginLeft + m_nThumbW / 2;
    return m_nMarginLeft + static_cast<int>(static_cast<double>(nPos - m_nMin) / (m_nMax - m_nMin) * travel) +
           m_nThumbW / 2;
}

int CSkinSlider::PixelToPos(int x) const {
    const double travel = m_nChannelW - m_nMarginLeft - m_nMarginRight - m_nThumbW;
    if (travel <= 0) return m_nMin;
    return static_cast<int>(
        static_cast<double>(x - m_nThumbW / 2 - m_nMarginLeft) / travel * (m_nMax - m_nMin) + m_nMin);
}

void CSkinSlider::SetRange(int nMin, int nMax, BOOL bRedraw) {
    m_nMin = nMin;
    m_nMax = nMax;
    if (bRedraw && IsWindow()) Invalidate(TRUE);
}

void CSkinSlider::SetPos(int nPos) {
    m_nPos = std::max(std::min(nPos, m_nMax), m_nMin);
    if (IsWindow()) Invalidate(TRUE);
}

void CSkinSlider::SetMargin(int l, int t, int r, int b) {
    m_nMarginLeft = l, m_nMarginTop = t, m_nMarginRight = r, m_nMarginBottom = b;
}

void CSkinSlider::SetDrawFocusRect(BOOL bDraw, BOOL bRedraw) {
    m_bDrawFocusRect = bDraw;
    if (bRedraw && IsWindow()) Invalidate(TRUE);
}

BOOL CSkinSlider::SetChannelBitmap(UINT nChannelId, UINT nActiveId, BOOL bTransparent, COLORREF crKey,
                                   int xKey, int yKey) {
    if (nChannelId == 0) {
        m_bChannel = FALSE;
        m_channel = m_channelActive = QImage();
        return TRUE;
    }
    const QImage ch = ResLoadBitmap(nChannelId % 65536);
    if (ch.isNull()) return FALSE;
    QImage active;
    if (nActiveId) {
        active = ResLoadBitmap(nActiveId % 65536);
        if (active.isNull()) {
            m_channel = m_channelActive = QImage();
            m_bChannel = FALSE;
            return FALSE;
        }
    }
    m_channel = Prepare(ch, bTransparent, crKey, xKey, yKey);
    m_channelActive = Prepare(active, bTransparent, crKey, xKey, yKey);
    m_bChannelActive = nActiveId != 0;
    m_nChannelW = ch.width();
    m_nChannelH = ch.height();
    if (IsWindow()) {
        SetWindowPos(nullptr, 0, 0, m_nChannelW, m_nChannelH, SWP_NOZORDER | SWP_NOMOVE);
        GetClientRect(&m_rcClient);
    }
    m_bChannelTransparent = bTransparent;
    m_bChannel = TRUE;
    return TRUE;
}

BOOL CSkinSlider::SetThumbBitmap(UINT nThumbId, UINT nActiveId, BOOL bTransparent, COLORREF crKey, int xKey,
                                 int yKey) {
    if (nThumbId == 0) {
        m_bThumb = FALSE;
        m_thumb = m_thumbActive = QImage();
        return TRUE;
    }
    const QImage th = ResLoadBitmap(nThumbId % 65536);
    if (th.isNull()) return FALSE;
    QImage active;
    if (nActiveId) {
        active = ResLoadBitmap(nActiveId % 65536);
        if (active.isNull()) {
            m_thumb = m_thumbActive = QImage();
            m_bThumb = FALSE;
            return FALSE;
        }
    }
    m_thumb = Prepare(th, bTransparent, crKey, xKey, yKey);
    m_thumbActive = Prepare(active, bTransparent, crKey, xKey, yKey);
    m_bThumbActive = nActiveId != 0;
    m_nThumbW = th.width();
    m_nThumbH = th.height();
    if (!m_bChannel && IsWindow()) {
        GetClientRect(&m_rcClient);
        m_nChannelW = m_rcClient.Width();
        m_nChannelH = m_rcClient.Height();
    }
    m_bThumbTransparent = bTransparent;
    m_bThumb = TRUE;
    return TRUE;
}

void CSkinSlider::PreSubclassWindow() {
    ModifyStyle(0, SS_NOTIFY);
}

LRESULT CSkinSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Arrow keys stay with a focused slider; Tab still moves on.
    if (message == kWmGetDlgCode && !(GetKeyState(VK_TAB) & 0x8000)) return kDlgcWantArrows;
    return CStatic::WindowProc(message, wParam, lParam);
}

void CSkinSlider::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    COffscreenDC off(&dc, &rc);
    if (m_bChannelTransparent) {
        off.BitBlt(0, 0, rc.Width(), rc.Height(), &dc, 0, 0, SRCCOPY);
    } else {
        off.FillSolidRect(&rc, dc.GetBkColor());
    }
    const int p = PosToPixel(m_nPos);
    if (m_bChannel) {
        if (m_bChannelActive) {
            off.DrawImage(QRect(0, 0, p, m_nChannelH), m_channelActive, QRect(0, 0, p, m_nChannelH));
            off.DrawImage(QRect(p, 0, m_nChannelW - p, m_nChannelH), m_channel,
                          QRect(p, 0, m_nChannelW - p, m_nChannelH));
        } else {
            off.DrawImage(QRect(0, 0, m_nChannelW, m_nChannelH), m_channel, m_channel.rect());
        }
    }
    if (m_bThumb) {
        const QImage& t = (m_bThumbActive && m_bDragging) ? m_thumbActive : m_thumb;
        off.DrawImage(QRect(p - m_nThumbW / 2, m_nMarginTop, m_nThumbW, m_nThumbH), t, t.rect());
    }
    if (m_bDrawFocusRect && m_bFocus) off.DrawFocusRect(&rc);
}

void CSkinSlider::Post(UINT message) {
    if (CWnd* parent = GetParent()) parent->PostMessage(message, static_cast<WPARAM>(GetDlgCtrlID()), m_nPos);
}

void CSkinSlider::MoveTo(int x) {
    const int lo = m_nMarginLeft + m_nThumbW / 2, hi = m_nChannelW - m_nMarginRight - m_nThumbW / 2;
    x = std::max(lo, std::min(x - m_nDragOffset, hi));
    if (x != PosToPixel(m_nPos)) {
        SetPos(PixelToPos(x));
        Post(WM_SLIDER_MOVE);
    }
}

void CSkinSlider::OnLButtonDown(UINT, CPoint point) {
    SetCapture();
    SetFocus();
    m_bDragging = TRUE;
    const int d = point.x - PosToPixel(m_nPos);
    m_nDragOffset = std::abs(d) <= m_nThumbW / 2 ? d : 0;
    MoveTo(point.x);
    Invalidate(TRUE);
    Post(WM_SLIDER_DOWN);
    Default();
}

void CSkinSlider::OnMouseMove(UINT, CPoint point) {
    if (m_bDragging) MoveTo(point.x);
    Default();
}

void CSkinSlider::OnLButtonUp(UINT, CPoint) {
    if (GetCapture() == this) ReleaseCapture();
    m_bDragging = FALSE;
    Invalidate(TRUE);
    Post(WM_SLIDER_UP);
    m_bFocus = FALSE;
    Invalidate(TRUE);
    Default();
}

void CSkinSlider::OnSetFocus(CWnd*) {
    Default();
    m_bFocus = TRUE;
    Invalidate(TRUE);
}

void CSkinSlider::OnKillFocus(CWnd*) {
    Default();
    m_bFocus = FALSE;
    Invalidate(TRUE);
}

void CSkinSlider::OnDestroy() {
    m_channel = m_channelActive = m_thumb = m_thumbActive = QImage();
    Default();
}
