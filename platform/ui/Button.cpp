/*
 * Implements the push, check, radio, group-box and owner-drawn kinds of button in one window
 * class, told apart by the style bits. Mouse and space-key handlers change the pressed look
 * through BM_SETSTATE, and a completed press ends in Click, which updates the automatic kinds and
 * notifies the parent. m_bTracking marks a mouse press in progress, m_bPushed the pressed look;
 * they differ while the mouse is dragged outside.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/ui/WndPrivate.h"

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    return CWnd::Create("BUTTON", caption, style | WS_CHILD, rect, parent, nID);
}

void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
    // The mask limits the change to the type bits, so WS_CHILD and the other styles survive.
    ModifyStyle(BS_TYPEMASK, nStyle & BS_TYPEMASK);
    if (bRedraw) Invalidate(TRUE);
}

LRESULT CButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case BM_GETCHECK:
            return m_nCheck;
        case BM_SETCHECK:
            m_nCheck = static_cast<int>(wParam);
            Invalidate(TRUE);
            return 0;
        case BM_GETSTATE:
            // Pressed and check state share one value: with BST_PUSHED at its Win32 value of 4, a
            // pressed, checked button reports 5.
            return (m_bPushed ? UINT(BST_PUSHED) : 0u) | static_cast<UINT>(m_nCheck);
        case BM_SETSTATE:
            // Mouse moves send this over and over; repainting only on a change avoids flicker.
            if (m_bPushed != (wParam != 0)) {
                m_bPushed = wParam != 0;
                Invalidate(TRUE);
            }
            return 0;
        case BM_CLICK:
            Click();
            return 0;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}

// What a click does after the release: the automatic kinds change their check, then BN_CLICKED.
void CButton::Click() {
    const UINT kind = GetButtonStyle();
    if (kind == BS_AUTOCHECKBOX) {
        SetCheck(GetCheck() ? 0 : 1);
    } else if (kind == BS_AUTORADIOBUTTON) {
        SetCheck(1);
        // Walks the dialog group from this button until it comes round to it again, or finds
        // nothing. Other kinds of control in the group are passed over.
        if (CWnd* parent = GetParent())
            for (CWnd* w = parent->GetNextDlgGroupItem(this); w && w != this;
                 w = parent->GetNextDlgGroupItem(w))
                if (auto* b = dynamic_cast<CButton*>(w); b && b->GetButtonStyle() == BS_AUTORADIOBUTTON)
                    b->SetCheck(0);
    }
    // Sent last, so the parent's handler already sees the new check state.
    NotifyParent(BN_CLICKED);
}

void CButton::OnLButtonDown(UINT, CPoint) {
    Default();
    // With the capture, the release arrives here even when the mouse has left the button.
    SetCapture();
    m_bTracking = true;
    if (GetFocus() != this) SetFocus();
    SendMessage(BM_SETSTATE, TRUE);
}

void CButton::OnLButtonDblClk(UINT nFlags, CPoint point) {
    // The second press of a quick pair arrives as a double click; treating it as a press makes
    // both clicks count.
    OnLButtonDown(nFlags, point);
}

void CButton::OnMouseMove(UINT, CPoint point) {
    Default();
    if (!m_bTracking) return;
    CRect rc;
    GetClientRect(&rc);
    // Dragging out lifts the button and dragging back presses it again, while tracking goes on.
    SendMessage(BM_SETSTATE, rc.PtInRect(point));
}

void CButton::OnLButtonUp(UINT, CPoint point) {
    Default();
    if (!m_bTracking) return;
    m_bTracking = false;
    if (GetCapture() == this) ReleaseCapture();
    CRect rc;
    GetClientRect(&rc);
    // The handle is copied because the message below may destroy the window; the local copy can
    // still be tested before Click runs.
    const HWND self = m_hWnd;
    SendMessage(BM_SETSTATE, FALSE);
    if (rc.PtInRect(point) && ::IsWindow(self)) Click();
}

void CButton::OnKeyDown(UINT nChar, UINT, UINT) {
    Default();
    if (nChar == VK_SPACE) SendMessage(BM_SETSTATE, TRUE);
}

void CButton::OnKeyUp(UINT nChar, UINT, UINT) {
    Default();
    // Space counts only if the button is still pressed, so a press cancelled by losing the focus
    // does not click.
    if (nChar == VK_SPACE && m_bPushed) {
        SendMessage(BM_SETSTATE, FALSE);
        Click();
    }
}

// Cancels a press without a click: with both flags cleared, a later mouse or key release finds
// nothing to finish.
void CButton::OnKillFocus(CWnd*) {
    Default();
    if (m_bTracking && GetCapture() == this) ReleaseCapture();
    m_bTracking = false;
    if (m_bPushed) SendMessage(BM_SETSTATE, FALSE);
}

void CButton::OnPaint() {
    CPaintDC dc(this);
    if (GetButtonStyle() == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = m_nID;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (m_bPushed ? UINT(ODS_SELECTED) : 0u) |
                        (IsWindowEnabled() ? 0u : UINT(ODS_DISABLED)) |
                        (GetFocus() == this ? UINT(ODS_FOCUS) : 0u) | (m_nCheck ? UINT(ODS_CHECKED) : 0u);
        dis.hwndItem = m_hWnd;
        dis.hDC = &dc;
        GetClientRect(&dis.rcItem);
        DrawItem(&dis);
        // Owner-drawn buttons get none of the default drawing.
        return;
    }
    DrawDefault(&dc);
}

void CButton::DrawDefault(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    CString text;
    GetWindowText(text);
    CFont* old = pDC->SelectObject(m_pFont);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const UINT kind = GetButtonStyle();
    if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
        kind == BS_AUTORADIOBUTTON) {
        // The box is at most 13 pixels and centred: in a height of 20 it runs from 3 to 16, and in
        // a height of 8 it fills the height.
        const int s = std::min(13, rc.Height());
        CRect box(rc.left, rc.top + (rc.Height() - s) / 2, rc.left + s, rc.top + (rc.Height() + s) / 2);
        pDC->FillSolidRect(&box, GetSysColor(COLOR_WINDOW));
        CBrush frame(GetSysColor(COLOR_BTNSHADOW));
        pDC->FrameRect(&box, &frame);
        if (m_nCheck) {
            // Leaves a mark of 7 by 7 pixels in a full-size box.
            CRect in = box;
            in.DeflateRect(3, 3);
            pDC->FillSolidRect(&in, GetSysColor(COLOR_WINDOWTEXT));
        }
        CRect t = rc;
        t.left += s + 4;
        pDC->DrawText(text, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    } else if (kind == BS_GROUPBOX) {
        // A frame around its neighbours, its text on the top line; the parent's background shows inside.
        CRect e = rc;
        // Lowers the top edge so that it runs through the 14-pixel caption strip.
        e.top += 6;
        pDC->DrawEdge(&e, EDGE_ETCHED, BF_RECT);
        if (!text.IsEmpty()) {
            CRect t(rc.left + 8, rc.top, rc.right - 8, rc.top + 14);
            pDC->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
            pDC->DrawText(text, &t, DT_LEFT | DT_TOP | DT_SINGLELINE);
        }
    } else {
        pDC->FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
        CRect e = rc;
        pDC->DrawEdge(&e, m_bPushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        CRect t = rc;
        // The caption moves with the sunken face.
        if (m_bPushed) t.OffsetRect(1, 1);
        pDC->DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Puts back the earlier font, since the DC belongs to the caller.
    pDC->SelectObject(old);
}
