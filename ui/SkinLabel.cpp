/*
 * Draws two bitmap-skinned statics: a text label that changes on hover, and a progress bar built
 * from three-piece strips. For the label, mouse messages set or clear the hover flag and
 * invalidate the window; the erase then draws the bitmaps and the paint puts the text over them,
 * in the colour the flag selects. For the bar, the setters keep range, position and text, Layout
 * turns them into an ordered list of pieces, and OnPaint draws that list into a memory bitmap and
 * copies it to the screen once.
 */
#include "ui/SkinLabel.h"

#include <algorithm>
#include <cstring>

CSkinLabel::CSkinLabel()
    : m_crHover(GetSysColor(COLOR_WINDOWTEXT)), m_crNormal(GetSysColor(COLOR_WINDOWTEXT)) {
    m_brBack.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    m_lf.lfHeight = -12;
    m_lf.lfWidth = 0;
    m_lf.lfWeight = FW_BOLD;
    m_lf.lfQuality = ANTIALIASED_QUALITY;
    std::strcpy(m_lf.lfFaceName, "Arial Bold");
    m_font.CreateFontIndirect(&m_lf);
}

void CSkinLabel::SetStyle(COLORREF crHover, COLORREF crNormal, COLORREF, BOOL bHoverCap, BOOL, int nPointSize,
                          const CString& strFace) {
    std::strncpy(m_lf.lfFaceName, strFace, LF_FACESIZE - 1);
    m_lf.lfFaceName[LF_FACESIZE - 1] = 0;
    // Negative heights select a font by character height. Nine points give 9 * 1.33 + 0.5 = 12.47,
    // cut to 12, so -12, the height the constructor starts with.
    m_lf.lfHeight = SkinFontHeight(nPointSize);
    m_crHover = crHover;
    m_crNormal = crNormal;
    // Every rebuild comes back to the skin face and weight.
    std::strcpy(m_lf.lfFaceName, "Arial Bold");
    m_lf.lfWeight = FW_BOLD;
    m_lf.lfWidth = 0;
    m_lf.lfQuality = ANTIALIASED_QUALITY;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
    m_bHoverCap = bHoverCap ? 1 : 0;
    // RDW_UPDATENOW repaints before the call returns instead of waiting for the next WM_PAINT.
    if (IsWindow()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CSkinLabel::SetBitmap(int nIndex, UINT nBitmapId) {
    if (nIndex < 0 || nIndex > 1) return FALSE;
    // The slot is emptied before loading, so a failed load leaves it without a bitmap and
    // DrawSkinBitmap then draws nothing for it.
    m_bmp[nIndex].DeleteObject();
    // Keeps the low 16 bits, the range of an integer resource id: 65541 loads 5.
    if (!m_bmp[nIndex].LoadBitmap(nBitmapId % 65536)) return FALSE;
    if (IsWindow()) {
        BITMAP bm{};
        m_bmp[nIndex].GetBitmap(&bm);
        CRect rc;
        GetWindowRect(&rc);
        // MoveWindow places a child in its parent's client coordinates, so the screen rectangle is
        // converted first. The top left corner stays and the size becomes the bitmap's.
        if (CWnd* parent = GetParent()) parent->ScreenToClient(&rc);
        MoveWindow(rc.left, rc.top, bm.bmWidth, bm.bmHeight);
    }
    return TRUE;
}

void CSkinLabel::SetText(LPCSTR szText) {
    SetWindowText(szText);
    Invalidate(TRUE);
}

void CSkinLabel::PreSubclassWindow() {
    ModifyStyle(0, 0x0B);  // SS_SIMPLE: one line, left-aligned
}

BOOL CSkinLabel::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    if (m_bHoverCap && m_bHover) {
        // The last 9 pixels are left to the unscaled cap: a 100 pixel wide label stretches bitmap
        // 0 over 0..91 and puts the cap at 91..100.
        CSkinPainter::DrawSkinBitmap(pDC, m_bmp[0], rc.left, rc.top, rc.right - 9, rc.bottom, TRUE, 0);
        CSkinPainter::DrawSkinBitmap(pDC, m_bmp[1], rc.right - 9, rc.top, rc.right, rc.bottom, FALSE, 0);
    } else {
        CSkinPainter::DrawSkinBitmap(pDC, m_bmp[0], rc.left, rc.top, rc.right, rc.bottom, TRUE, 0);
    }
    return FALSE;
}

// OnPaint calls this directly for its effect on the DC and ignores the returned brush.
HBRUSH CSkinLabel::CtlColor(CDC* pDC, UINT) {
    pDC->SelectObject(&m_font);
    pDC->SetTextColor(m_bHover ? m_crHover : m_crNormal);
    pDC->SetBkMode(TRANSPARENT);
    return m_brBack.GetSafeHandle();
}

// One line of left-aligned text over what the erase drew (a simple static fills no background).
void CSkinLabel::OnPaint() {
    // Beginning the paint sends the pending erase message, so the bitmaps are in place before the
    // text is drawn.
    CPaintDC dc(this);
    CtlColor(&dc, CTLCOLOR_STATIC);
    CRect rc;
    GetClientRect(&rc);
    CString text;
    GetWindowText(text);
    dc.DrawText(text, &rc, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

void CSkinLabel::OnMouseMove(UINT, CPoint) {
    m_bHover = TRUE;
    Invalidate(TRUE);
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    // A leave request is used up once WM_MOUSELEAVE arrives, so every move asks again.
    _TrackMouseEvent(&tme);
    Default();
}

void CSkinLabel::OnMouseLeave() {
    m_bHover = FALSE;
    Invalidate(TRUE);
}

void CSkinLabel::OnLButtonDown(UINT, CPoint point) {
    m_ptPress = point;
    Default();
}

// ---------------------------------------------------------------- CPercentBar

void CPercentBar::SetRange(int nMin, int nMax, BOOL bRedraw) {
    // Call this before SetPos: it puts the position back to 0, and SetPos clamps against the
    // limits stored here.
    m_nMin = nMin;
    m_nMax = nMax;
    m_nPos = 0;
    m_fPercent = 0;
    m_strText = "0 %";
    if (bRedraw && IsWindow()) Invalidate(TRUE);
}

void CPercentBar::SetPos(int nPos) {
    m_nPos = std::max(std::min(nPos, m_nMax), m_nMin);
    // The text is refreshed only in text mode, so switch that on before setting a position. Equal
    // limits are skipped because they would divide by zero. In the range 0..200, position 50 gives
    // "25.0 %".
    if (m_bTextMode && m_nMax != m_nMin) {
        m_fPercent = static_cast<float>(m_nPos - m_nMin) * 100.0f / static_cast<float>(m_nMax - m_nMin);
        m_strText.Format("%.1f %%", static_cast<double>(m_fPercent));
    }
    if (IsWindow()) Invalidate(TRUE);
}

void CPercentBar::SetTextMode(BOOL bShowText, COLORREF crText) {
    m_bTextMode = bShowText;
    m_crText = crText;
}

void CPercentBar::SetBackBitmap(UINT nBitmapId) {
    m_bmpBack.DeleteObject();
    // The size of the background bitmap is the measure for cutting both strips. Clearing it makes
    // the piece width and height 0 if the load fails.
    m_bmBack = BITMAP{};
    if (m_bmpBack.LoadBitmap(nBitmapId % 65536)) m_bmpBack.GetBitmap(&m_bmBack);
}

void CPercentBar::SetBarBitmap(UINT nBitmapId) {
    m_bmpBar.DeleteObject();
    m_bmpBar.LoadBitmap(nBitmapId % 65536);
}

// The order of the list is the drawing order, background first. With a 30 pixel strip, c is 10;
// for W = 100 and position 50 of 0..100, f is 50 / 102, so the filled middle runs from 10 to 44 +
// 10 = 54.
std::vector<CPercentBar::Piece> CPercentBar::Layout(int W) const {
    const int c = m_bmBack.bmWidth / 3, h = m_bmBack.bmHeight;
    std::vector<Piece> out;
    out.push_back({false, 0, CRect(0, 0, c, h)});
    out.push_back({false, 1, CRect(c, 0, W - c, h)});
    out.push_back({false, 2, CRect(W - c, 0, W, h)});
    if (m_nPos > m_nMin) out.push_back({true, 0, CRect(0, 0, c, h)});
    if (m_nMin + 1 < m_nPos && m_nPos < m_nMax) {
        const double f = static_cast<double>(m_nPos - m_nMin) / static_cast<double>(m_nMax - m_nMin + 2);
        // The limit keeps the middle off the right cap, which is filled only at the maximum:
        // position 99 would reach 97 and is cut to 90.
        const int r = std::min(static_cast<int>(f * (W - c)) + c, W - c);
        out.push_back({true, 1, CRect(c, 0, r, h)});
    }
    if (m_nPos == m_nMax && m_nMax > m_nMin) {
        out.push_back({true, 1, CRect(c, 0, W - c, h)});
        out.push_back({true, 2, CRect(W - c, 0, W, h)});
    }
    return out;
}

void CPercentBar::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height());
    mem.SelectObject(&canvas);
    CDC src;
    src.CreateCompatibleDC(&dc);
    const int c = m_bmBack.bmWidth / 3, h = m_bmBack.bmHeight;
    for (const Piece& p : Layout(rc.Width())) {
        CBitmap& strip = p.bar ? m_bmpBar : m_bmpBack;
        // A client narrower than two caps gives the middle a negative width; such pieces are
        // skipped.
        if (!strip.GetSafeHandle() || p.rc.Width() <= 0) continue;
        src.SelectObject(&strip);
        mem.StretchBlt(p.rc.left, p.rc.top, p.rc.Width(), p.rc.Height(), &src, p.piece * c, 0, c, h, SRCCOPY);
    }
    if (m_bTextMode) {
        mem.SetBkMode(TRANSPARENT);
        mem.SetTextColor(m_crText);
        CFont font;
        CreateSkinFont(font, 9);
        CFont* old = mem.SelectObject(&font);
        CRect t = rc;
        mem.DrawText(m_strText, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The local font must leave the DC before it is destroyed at the end of this block.
        mem.SelectObject(old);
    }
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
}
