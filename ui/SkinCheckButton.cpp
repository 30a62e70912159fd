/*
 * Runs check boxes, radio buttons and push buttons on top of an owner-drawn window.
 * PreSubclassWindow reads the kind from the original style before replacing it. Mouse and space
 * key input sends BM_SETCHECK to the control itself, so user and program changes both pass through
 * WindowProc into SetChecked. DrawItem then chooses a bitmap from the item state, the check state
 * and the hover flag, and DrawBitmap copies, stretches, tiles or masks it.
 */
#include "ui/SkinCheckButton.h"

#include <vector>

// Returns FALSE with out untouched when the mask has no usable size. A mask entirely in the key
// colour gives an empty region and TRUE.
BOOL BuildMaskRegion(const CBitmap& mask, COLORREF crKey, CRgn& out) {
    BITMAP bm{};
    if (!mask.GetBitmap(&bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return FALSE;
    out.DeleteObject();
    // CombineRgn needs an existing destination region, so the union starts from an empty one.
    out.CreateRectRgn(0, 0, 0, 0);
    std::vector<CRect> runs;
    runs.reserve(40);
    for (int y = bm.bmHeight - 1; y >= 0; --y) {
        int x0 = -1;
        // x runs one step past the last column so that a run touching the right edge is closed
        // too. In a row 5 wide with pixels 2 to 4 solid, the run starts at 2 and closes at x = 5,
        // giving the rectangle (2, y, 5, y + 1).
        for (int x = 0; x <= bm.bmWidth; ++x) {
            const bool solid = x < bm.bmWidth && mask.GetPixel(x, y) != crKey;
            if (solid && x0 < 0) x0 = x;
            if (!solid && x0 >= 0) {
                runs.emplace_back(x0, y, x, y + 1);
                x0 = -1;
            }
        }
    }
    for (const CRect& r : runs) {
        CRgn one;
        one.CreateRectRgnIndirect(&r);
        out.CombineRgn(&out, &one, RGN_OR);
    }
    return TRUE;
}

void CSkinCheckButton::SetSkin(UINT nNormal, UINT nDown, UINT nOver, UINT nDisabled, UINT nFocus, UINT nMask,
                               short nDrawMode, short nEdge, short nMargin) {
    // Everything is released first, so an id of 0 leaves that picture absent instead of keeping
    // the one from an earlier call.
    for (CBitmap* b : {&m_bmpNormal, &m_bmpDown, &m_bmpDisabled, &m_bmpMask, &m_bmpOver, &m_bmpFocus})
        b->DeleteObject();
    if (nNormal) m_bmpNormal.LoadBitmap(nNormal % 65536);
    if (nDown) m_bmpDown.LoadBitmap(nDown % 65536);
    if (nOver) m_bmpOver.LoadBitmap(nOver % 65536);
    if (nFocus) m_bmpFocus.LoadBitmap(nFocus % 65536);
    if (nDisabled || nNormal) m_bmpDisabled.LoadBitmap((nDisabled ? nDisabled : nNormal) % 65536);
    // Mode 0 copies at original size, 1 stretches to the rectangle, 2 tiles; values outside this
    // range are clamped to the nearest.
    m_nDrawMode = static_cast<WORD>(nDrawMode >= 2 ? 2 : nDrawMode < 0 ? 0 : nDrawMode);
    m_nEdge = nEdge;
    m_nMargin = static_cast<WORD>(nMargin < 0 ? 0 : nMargin);
    if (nMask && m_bmpMask.LoadBitmap(nMask % 65536) && IsWindow()) {
        CRgn rgn;
        // The system owns a region once SetWindowRgn has taken it, so it is detached to stop rgn's
        // destructor from deleting it. White mask pixels fall outside the window's shape.
        if (BuildMaskRegion(m_bmpMask, 0xFFFFFF, rgn)) SetWindowRgn(rgn.Detach(), TRUE);
        // Pictures are not scaled in this mode, so the window takes the mask's size.
        if (m_nDrawMode == 0) {
            BITMAP bm{};
            m_bmpMask.GetBitmap(&bm);
            SetWindowPos(nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOZORDER | SWP_NOMOVE);
        }
    }
}

void CSkinCheckButton::PreSubclassWindow() {
    const DWORD style = GetStyle();
    // Must come before ModifyStyle, which overwrites the type bits. BS_AUTOCHECKBOX (3) passes the
    // first test and BS_AUTORADIOBUTTON (9) the second; the non-automatic BS_CHECKBOX (2) and
    // BS_RADIOBUTTON (4) pass neither and become Push.
    m_nKind = (style & 3) == 3 ? Check : (style & 9) == 9 ? Radio : Push;
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

void CSkinCheckButton::SetChecked(bool on) {
    // A push button never becomes checked, whatever the message asks for.
    m_bChecked = (on && m_nKind != Push) ? 1 : 0;
    // Walks the dialog group until it comes back to this control or finds no next one. The
    // messages are posted, so the others clear themselves after this call; unchecking a radio
    // button leaves the group alone.
    if (m_bChecked && m_nKind == Radio) {
        if (CWnd* parent = GetParent())
            for (CWnd* w = parent->GetNextDlgGroupItem(this); w && w != this;
                 w = parent->GetNextDlgGroupItem(w))
                w->PostMessage(WM_RADIO_UNCHECK, 0, 0);
    }
    Invalidate(TRUE);
}

LRESULT CSkinCheckButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case BM_SETCHECK:
            SetChecked(wParam != 0);
            return 0;
        case BM_GETCHECK:
            return m_bChecked;
        default:
            break;
    }
    if (message == WM_RADIO_UNCHECK) {
        if (m_bChecked) {
            // Cleared directly rather than through SetChecked, since the sender has already
            // handled the group.
            m_bChecked = 0;
            Invalidate(TRUE);
        }
        return 0;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void CSkinCheckButton::DrawBitmap(CDC* pDC, CBitmap& bmp, const CRect& rc) {
    if (!bmp.GetSafeHandle()) return;
    BITMAP bm{};
    bmp.GetBitmap(&bm);
    CDC src;
    src.CreateCompatibleDC(pDC);
    src.SelectObject(&bmp);
    // Tiling ignores the mask, and the last column and row are cut to the rectangle, so a 30-pixel
    // tile across 70 pixels draws 30, 30 and 10.
    if (m_nDrawMode == 2) {
        for (int y = rc.top; y < rc.bottom; y += bm.bmHeight)
            for (int x = rc.left; x < rc.right; x += bm.bmWidth)
                pDC->BitBlt(x, y, std::min(bm.bmWidth, rc.right - x), std::min(bm.bmHeight, rc.bottom - y),
                            &src, 0, 0, SRCCOPY);
        return;
    }
    // Each bitmap is passed with its own size, so in mode 1 a picture and a mask of different
    // sizes both stretch to the same rectangle and line up.
    auto put = [&](CDC* dst, CDC* from, const BITMAP& b, DWORD rop) {
        if (m_nDrawMode == 1)
            dst->StretchBlt(0, 0, rc.Width(), rc.Height(), from, 0, 0, b.bmWidth, b.bmHeight, rop);
        else
            dst->BitBlt(0, 0, rc.Width(), rc.Height(), from, 0, 0, rop);
    };
    if (m_bmpMask.GetSafeHandle()) {
        // Black mask pixels show the picture, white ones keep what is behind.
        CDC scratch;
        scratch.CreateCompatibleDC(pDC);
        CBitmap back;
        back.CreateCompatibleBitmap(pDC, rc.Width(), rc.Height());
        scratch.SelectObject(&back);
        scratch.BitBlt(0, 0, rc.Width(), rc.Height(), pDC, rc.left, rc.top, SRCCOPY);
        CDC maskDc;
        maskDc.CreateCompatibleDC(pDC);
        maskDc.SelectObject(&m_bmpMask);
        BITMAP mb{};
        m_bmpMask.GetBitmap(&mb);
        // XOR, AND, XOR selects per pixel. With background 0x3C and picture 0x5A the first step
        // gives 0x66; white mask bits keep it and the last XOR returns 0x3C, while black ones make
        // it 0 and the last XOR yields 0x5A. Working in scratch keeps the intermediate colours off
        // the screen.
        put(&scratch, &src, bm, SRCINVERT);
        put(&scratch, &maskDc, mb, SRCAND);
        put(&scratch, &src, bm, SRCINVERT);
        pDC->BitBlt(rc.left, rc.top, rc.Width(), rc.Height(), &scratch, 0, 0, SRCCOPY);
        return;
    }
    if (m_nDrawMode == 1)
        pDC->StretchBlt(rc.left, rc.top, rc.Width(), rc.Height(), &src, 0, 0, bm.bmWidth, bm.bmHeight,
                        SRCCOPY);
    else
        pDC->BitBlt(rc.left, rc.top, rc.Width(), rc.Height(), &src, 0, 0, SRCCOPY);
}

void CSkinCheckButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    CDC* dc = dis->hDC;
    CRect r = dis->rcItem;
    CRect t = r;
    t.left += m_nMargin + 2;
    t.right -= m_nMargin + 2;
    CString text;
    GetWindowText(text);
    dc->SetBkMode(TRANSPARENT);
    CFont* old = GetFont() ? dc->SelectObject(GetFont()) : nullptr;
    if (dis->itemState & ODS_DISABLED) {
        if (m_bmpDisabled.GetSafeHandle())
            DrawBitmap(dc, m_bmpDisabled, r);
        else
            dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        if (m_nEdge) dc->DrawEdge(&r, EDGE_RAISED, BF_RECT);
        dc->SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // A highlight copy with a grey copy one pixel up and left of it gives the engraved
        // disabled text.
        t.OffsetRect(-1, -1);
        dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
        dc->DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (old) dc->SelectObject(old);
        return;
    }
    // Checked looks the same as pressed and comes before hover and focus, so a checked box never
    // shows the over or focus picture.
    if ((dis->itemState & ODS_SELECTED) || m_bChecked) {
        if (m_bmpDown.GetSafeHandle())
            DrawBitmap(dc, m_bmpDown, r);
        else
            dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        t.OffsetRect(1, 1);
        if (m_nEdge) dc->DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
    } else {
        if (!m_bmpNormal.GetSafeHandle())
            dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        else if (m_bMouseOver && m_bmpOver.GetSafeHandle())
            DrawBitmap(dc, m_bmpOver, r);
        else if ((dis->itemState & ODS_FOCUS) && m_bmpFocus.GetSafeHandle())
            DrawBitmap(dc, m_bmpFocus, r);
        else
            DrawBitmap(dc, m_bmpNormal, r);
        if (m_nEdge) dc->DrawEdge(&r, EDGE_RAISED, BF_RECT);
    }
    if ((dis->itemState & ODS_FOCUS) && m_nMargin > 0) {
        CRect f = r;
        f.DeflateRect(m_nMargin, m_nMargin);
        dc->DrawFocusRect(&f);
    }
    dc->SetTextColor(m_crText);
    dc->DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old) dc->SelectObject(old);
}

void CSkinCheckButton::OnLButtonDown(UINT nFlags, CPoint point) {
    if (m_bMouseOver) {
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_CANCEL | TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        if (_TrackMouseEvent(&tme)) m_bMouseOver = 0;
    }
    CButton::OnLButtonDown(nFlags, point);
    // While this is set OnMouseMove does not start hover tracking, so the over picture stays away
    // until the release.
    m_bTracking = 1;
}

void CSkinCheckButton::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_bTracking && (m_nKind == Check || m_nKind == Radio)) {
        CRect rc;
        GetClientRect(&rc);
        // Letting go outside the control changes nothing. The new state is set before CButton
        // handles the release, so whatever that triggers already sees it.
        if (rc.PtInRect(point)) SendMessage(BM_SETCHECK, m_nKind == Check ? !m_bChecked : BST_CHECKED);
    }
    m_bTracking = 0;
    CButton::OnLButtonUp(nFlags, point);
}

void CSkinCheckButton::OnLButtonDblClk(UINT nFlags, CPoint point) {
    // The second press of a fast pair arrives as a double click; treating it as a press makes two
    // quick clicks toggle a check box twice.
    OnLButtonDown(nFlags, point);
}

void CSkinCheckButton::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_bTracking && !m_bMouseOver) {
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        if (_TrackMouseEvent(&tme)) {
            // Set only when the leave request succeeded, because otherwise no leave message would
            // come to clear it.
            m_bMouseOver = 1;
            Invalidate(TRUE);
        }
    }
    CButton::OnMouseMove(nFlags, point);  // follows the pushed look while tracking
}

void CSkinCheckButton::OnMouseLeave() {
    m_bMouseOver = 0;
    Invalidate(TRUE);
}

void CSkinCheckButton::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == VK_SPACE) {
        if (m_nKind == Check)
            SendMessage(BM_SETCHECK, !m_bChecked);
        else if (m_nKind == Radio)
            SendMessage(BM_SETCHECK, BST_CHECKED);
    }
    CButton::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CSkinCheckButton::OnKillFocus(CWnd* pNewWnd) {
    if (GetCapture() == this) ReleaseCapture();
    // Drops a press in progress, so a later release does not toggle the control.
    m_bTracking = 0;
    CButton::OnKillFocus(pNewWnd);
}
