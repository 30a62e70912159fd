/*
 * Implements a horizontal slider drawn from bitmaps, with an off-screen DC that makes each paint
 * appear in one copy. Channel and thumb bitmaps supply the sizes from which PosToPixel and
 * PixelToPos convert between a position and the x of the thumb's centre. Mouse handlers pass
 * pointer positions to MoveTo, which clamps them, updates the position and posts a message to the
 * parent. Painting reads the same position, so drawing and dragging share one geometry.
 */
#include "ui/SkinSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/resources/ResourceStrings.h"

namespace {
constexpr UINT kWmGetDlgCode = 0x0087;
constexpr LRESULT kDlgcWantArrows = 0x0001;
}  // namespace

// A rectangle of 10,5 to 60,25 gets a 60 x 25 bitmap, of which only the rectangle is copied back.
// A printing target gets no bitmap, and the destructor then copies nothing.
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
    // The copy must run while the bitmap is still selected into this DC.
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                  SRCCOPY);
    SelectObject(m_pOldBitmap);
}

// ---------------------------------------------------------------- CSkinSlider

BOOL CSkinSlider::LoadPair(UINT nId, UINT nActiveId, COLORREF crKey, int xKey, int yKey, CBitmap& bmp,
                           CBitmap& active, COLORREF key[2], bool& cleared) {
    cleared = false;
    // Loading goes into locals first, so a missing main bitmap leaves the previous pair and its
    // keys untouched.
    CBitmap b, a;
    if (!b.LoadBitmap(nId % 65536)) return FALSE;
    if (nActiveId && !a.LoadBitmap(nActiveId % 65536)) {
        bmp.DeleteObject();
        active.DeleteObject();
        cleared = true;
        return FALSE;
    }
    // 0xFF000000: the key is the picture's own pixel at (xKey, yKey), black outside it.
    const CBitmap* pics[2] = {&b, &a};
    for (int i = 0; i < 2; ++i) {
        const COLORREF at = pics[i]->GetPixel(xKey, yKey);
        // An explicit key loses its top byte. 0xFFFFFFFF is GetPixel's answer for a point outside
        // the picture and becomes black.
        key[i] = crKey != 0xFF000000 ? (crKey & 0xFFFFFF) : at == 0xFFFFFFFF ? 0 : at;
    }
    bmp.Attach(b.Detach());
    active.Attach(a.Detach());
    return TRUE;
}

// Source and target have the same size, so nothing is scaled; xs and ys choose where in the
// picture the part starts.
void CSkinSlider::Draw(CDC& dc, const CBitmap& bmp, const CRect& dst, int xs, int ys, BOOL transparent,
                       COLORREF key) {
    if (!bmp.GetSafeHandle()) return;
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(const_cast<CBitmap*>(&bmp));
    if (transparent)
        dc.TransparentBlt(dst.left, dst.top, dst.Width(), dst.Height(), &mem, xs, ys, dst.Width(),
                          dst.Height(), key);
    else
        dc.BitBlt(dst.left, dst.top, dst.Width(), dst.Height(), &mem, xs, ys, SRCCOPY);
    mem.SelectObject(old);
}

// The travel is the channel without margins and thumb. Channel 200, side margins 10 and thumb 20
// leave 160, so position 50 of 0..100 lies at 10 + 80 + 10 = 100. An empty range stays at the left
// end.
int CSkinSlider::PosToPixel(int nPos) const {
    const double travel = m_nChannelW - m_nMarginLeft - m_nMarginRight - m_nThumbW;
    if (m_nMax == m_nMin) return m_nMarginLeft + m_nThumbW / 2;
    return m_nMarginLeft + static_cast<int>(static_cast<double>(nPos - m_nMin) / (m_nMax - m_nMin) * travel) +
           m_nThumbW / 2;
}

int CSkinSlider::PixelToPos(int x) const {
    const double travel = m_nChannelW - m_nMarginLeft - m_nMarginRight - m_nThumbW;
    // Without room to move there is just the minimum, and the division below is avoided.
    if (travel <= 0) return m_nMin;
    // Inverse of PosToPixel, cut to a whole position: with channel 200, margins 10, thumb 20 and
    // range 0..100, x = 100 gives 50 and x = 101 gives 50.6, also 50.
    return static_cast<int>(
        static_cast<double>(x - m_nThumbW / 2 - m_nMarginLeft) / travel * (m_nMax - m_nMin) + m_nMin);
}

void CSkinSlider::SetRange(int nMin, int nMax, BOOL bRedraw) {
    // The position is not adjusted here; SetPos does the clamping, so set a position after
    // changing the range.
    m_nMin = nMin;
    m_nMax = nMax;
    if (bRedraw && IsWindow()) Invalidate(TRUE);
}

// Sets the position without telling the parent; messages are posted only by the mouse handling.
void CSkinSlider::SetPos(int nPos) {
    m_nPos = std::max(std::min(nPos, m_nMax), m_nMin);
    if (IsWindow()) Invalidate(TRUE);
}

void CSkinSlider::SetMargin(int l, int t, int r, int b) {
    // The side margins shorten the thumb's travel and the top margin sets its y. Nothing is
    // redrawn here.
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
        m_channel.DeleteObject();
        m_channelActive.DeleteObject();
        return TRUE;
    }
    bool cleared = false;
    if (!LoadPair(nChannelId, nActiveId, crKey, xKey, yKey, m_channel, m_channelActive, m_crChannelKey,
                  cleared)) {
        // Only a failure that emptied the bitmaps turns the channel off; otherwise the earlier one
        // stays in use.
        if (cleared) m_bChannel = FALSE;
        return FALSE;
    }
    BITMAP bm;
    m_channel.GetBitmap(&bm);
    m_bChannelActive = nActiveId != 0;
    m_nChannelW = bm.bmWidth;
    m_nChannelH = bm.bmHeight;
    if (IsWindow()) {
        // The window takes the channel bitmap's size and keeps its place.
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
        m_thumb.DeleteObject();
        m_thumbActive.DeleteObject();
        return TRUE;
    }
    bool cleared = false;
    if (!LoadPair(nThumbId, nActiveId, crKey, xKey, yKey, m_thumb, m_thumbActive, m_crThumbKey, cleared)) {
        if (cleared) m_bThumb = FALSE;
        return FALSE;
    }
    BITMAP bm;
    m_thumb.GetBitmap(&bm);
    m_bThumbActive = nActiveId != 0;
    m_nThumbW = bm.bmWidth;
    m_nThumbH = bm.bmHeight;
    // Without a channel bitmap the client area serves as the track, so that the thumb still has a
    // travel. A channel set later replaces these sizes.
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
    // A static without SS_NOTIFY lets mouse input pass through to the window beneath.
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
    // Declared after dc and so destroyed before it: the finished picture is copied while the paint
    // DC still exists.
    COffscreenDC off(&dc, &rc);
    if (m_bChannelTransparent) {
        // Starts from what the target already shows, which stays visible where key-coloured pixels
        // are left out.
        off.BitBlt(0, 0, rc.Width(), rc.Height(), &dc, 0, 0, SRCCOPY);
    } else {
        off.FillSolidRect(&rc, dc.GetBkColor());
    }
    const int p = PosToPixel(m_nPos);
    if (m_bChannel) {
        const BOOL t = m_bChannelTransparent;
        if (m_bChannelActive) {
            // The active picture fills the track up to the thumb's centre and the normal one
            // continues from there. Using p as the source x as well keeps the two pictures
            // aligned.
            Draw(off, m_channelActive, CRect(0, 0, p, m_nChannelH), 0, 0, t, m_crChannelKey[1]);
            Draw(off, m_channel, CRect(p, 0, m_nChannelW, m_nChannelH), p, 0, t, m_crChannelKey[0]);
        } else {
            Draw(off, m_channel, CRect(0, 0, m_nChannelW, m_nChannelH), 0, 0, t, m_crChannelKey[0]);
        }
    }
    if (m_bThumb) {
        const bool act = m_bThumbActive && m_bDragging;
        const CBitmap& t = act ? m_thumbActive : m_thumb;
        // The right edge is built from the left one, so an odd width is kept whole: width 21 at
        // centre 100 covers 90..111.
        Draw(off, t,
             CRect(p - m_nThumbW / 2, m_nMarginTop, p - m_nThumbW / 2 + m_nThumbW, m_nMarginTop + m_nThumbH),
             0, 0, m_bThumbTransparent, m_crThumbKey[act ? 1 : 0]);
    }
    if (m_bDrawFocusRect && m_bFocus) off.DrawFocusRect(&rc);
}

void CSkinSlider::Post(UINT message) {
    // Posted, so the parent handles it later; the position travels in the message as it was at
    // this moment.
    if (CWnd* parent = GetParent()) parent->PostMessage(message, static_cast<WPARAM>(GetDlgCtrlID()), m_nPos);
}

void CSkinSlider::MoveTo(int x) {
    // Limits of the thumb's centre, matching the ends of PosToPixel: channel 200, margins 10 and
    // thumb 20 give 20 and 180.
    const int lo = m_nMarginLeft + m_nThumbW / 2, hi = m_nChannelW - m_nMarginRight - m_nThumbW / 2;
    x = std::max(lo, std::min(x - m_nDragOffset, hi));
    // Compares pixels, not positions, so a move message can repeat a position: in the range 0..4
    // with a travel of 160, one pixel past position 2 still gives 2.
    if (x != PosToPixel(m_nPos)) {
        SetPos(PixelToPos(x));
        Post(WM_SLIDER_MOVE);
    }
}

void CSkinSlider::OnLButtonDown(UINT, CPoint point) {
    // Capture keeps moves and the release coming when the pointer leaves the slider.
    SetCapture();
    SetFocus();
    m_bDragging = TRUE;
    const int d = point.x - PosToPixel(m_nPos);
    // A press on the thumb keeps its distance from the centre: at 104 with the centre at 100 the
    // offset is 4 and the thumb does not jump. A press elsewhere brings the centre to the pointer.
    m_nDragOffset = std::abs(d) <= m_nThumbW / 2 ? d : 0;
    MoveTo(point.x);
    Invalidate(TRUE);
    // Comes after MoveTo, so a press that shifts the thumb posts WM_SLIDER_MOVE before
    // WM_SLIDER_DOWN.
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
    // Hides the focus rectangle after a release without moving the keyboard focus; the next
    // WM_SETFOCUS shows it again.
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
    for (CBitmap* b : {&m_channel, &m_channelActive, &m_thumb, &m_thumbActive}) b->DeleteObject();
    Default();
}
