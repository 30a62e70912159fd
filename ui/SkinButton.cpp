/*
 * Implements a family of bitmap buttons whose look follows m_nState. Mouse handlers and setters
 * change the state and invalidate with erase; the erase handler then draws the matching strip
 * frame and, in the text and day buttons, the text. DrawItem is empty, so an Invalidate(FALSE)
 * would leave the old picture standing. The base button reports presses and releases to its
 * parent, while the text and day buttons override those handlers and call CButton directly,
 * sending no such report.
 */
#include "ui/SkinButton.h"

#include <cstring>

int SkinButtonFrame(int nState) {
    return (nState >= 0 && nState <= 7) ? nState : 0;
}

CSkinButton::CSkinButton() {
    m_hHand = LoadCursor(nullptr, IDC_HAND);
    m_hSecond = LoadCursor(nullptr, IDC_NO);
}

BOOL CSkinButton::SetBitmap(UINT nBitmapId) {
    m_bmpStrip.DeleteObject();
    // Cleared before loading, so after a failed load the handle is null and the method returns
    // FALSE.
    m_hStrip = nullptr;
    if (m_bmpStrip.LoadBitmap(nBitmapId % 65536)) m_hStrip = m_bmpStrip.GetSafeHandle();
    if (m_hStrip && IsWindow()) {
        BITMAP bm{};
        m_bmpStrip.GetBitmap(&bm);
        CRect rc;
        GetWindowRect(&rc);
        // MoveWindow takes parent coordinates, while GetWindowRect gives screen ones. The position
        // stays and only the size changes, so a caller wanting another size moves the window
        // afterwards, as CSkinFrame::SkinButton does.
        if (CWnd* parent = GetParent()) parent->ScreenToClient(&rc);
        MoveWindow(rc.left, rc.top, bm.bmWidth, bm.bmHeight);
    }
    return m_hStrip != nullptr;
}

void CSkinButton::SetState(int nState) {
    // The disabled look, state 3, therefore holds until EnableButton(TRUE) resets it to 0.
    if (!m_bEnabled) return;
    m_nState = nState;
    if (IsWindow()) Invalidate(TRUE);
}

void CSkinButton::EnableButton(BOOL bEnable) {
    // The state is set directly because SetState refuses changes while the button is disabled. The
    // fields are set before the window check, so the call also takes effect on a button without a
    // window.
    m_nState = bEnable ? 0 : 3;
    m_bSecondCursor = !bEnable;
    m_bEnabled = bEnable;
    if (!IsWindow()) return;
    Invalidate(TRUE);
    CWnd::EnableWindow(bEnable);
}

void CSkinButton::ShowButton(BOOL bShow) {
    if (IsWindow()) ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

// The mouse handlers use this rectangle only to decide on the cursor; it does not limit where
// clicks count.
void CSkinButton::BuildClickRegion() {
    GetClientRect(&m_rcClick);
    m_rcClick.right += 100;
    m_rcClick.bottom += 100;
}

void CSkinButton::PreSubclassWindow() {
    BuildClickRegion();
    // Owner drawing combined with the empty DrawItem keeps the standard button face from being
    // painted over the strip.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

void CSkinButton::DrawFrame(CDC* pDC, int nFrame) {
    CRect rc;
    GetClientRect(&rc);
    CSkinPainter::DrawSkinBitmap(pDC, m_hStrip, 0, 0, rc.Width(), rc.Height(), FALSE, nFrame);
}

BOOL CSkinButton::OnEraseBkgnd(CDC* pDC) {
    DrawFrame(pDC, CurrentFrame());
    return FALSE;
}

void CSkinButton::RequestLeave() {
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    _TrackMouseEvent(&tme);
}

void CSkinButton::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_rcClick.PtInRect(point)) SetCursor(m_bSecondCursor ? m_hSecond : m_hHand);
    if (m_bEnabled) {
        // Hover maps 0 to 2 and 4 to 6, and OnMouseLeave maps them back. Other states, such as 1
        // or 5, are left unchanged by the pointer.
        if (m_nState == 0)
            m_nState = 2;
        else if (m_nState == 4)
            m_nState = 6;
        Invalidate(TRUE);
        RequestLeave();
    }
    CButton::OnMouseMove(nFlags, point);
}

void CSkinButton::OnMouseLeave() {
    if (m_nState == 2)
        m_nState = 0;
    else if (m_nState == 6)
        m_nState = 4;
    Invalidate(TRUE);
}

void CSkinButton::OnLButtonDown(UINT nFlags, CPoint point) {
    if (!m_bEnabled) return;
    // wParam carries the button's window handle and lParam is 0 for a press, 1 for a release.
    // SendMessage waits, so the parent has handled the report before CButton sees the press.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_SKINBUTTON_STATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
    CButton::OnLButtonDown(nFlags, point);
}

void CSkinButton::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_bEnabled) return;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_SKINBUTTON_STATE, reinterpret_cast<WPARAM>(m_hWnd), 1);
    CButton::OnLButtonUp(nFlags, point);
}

// ---------------------------------------------------------------- CSkinTextButton

CSkinTextButton::CSkinTextButton() {
    m_hSecond = LoadCursor(nullptr, IDC_ARROW);
}

void CSkinTextButton::SetCaptionFont(int nPointSize, int nWidth, int nWeight, LPCSTR szFace) {
    m_fontCaption.DeleteObject();
    CFont* cur = GetFont();
    LOGFONT lf;
    if (cur && cur->GetSafeHandle()) cur->GetLogFont(&lf);
    // A control without a font of its own still gets the skin font: the layer's controls start
    // without one.
    lf.lfHeight = SkinFontHeight(nPointSize);
    lf.lfWidth = nWidth;
    lf.lfWeight = nWeight;
    std::strncpy(lf.lfFaceName, szFace ? szFace : "", LF_FACESIZE - 1);
    // strncpy adds no terminator when the face name fills the buffer, so a long name is cut to
    // LF_FACESIZE - 1 characters and ended here.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    lf.lfQuality = ANTIALIASED_QUALITY;
    if (m_fontCaption.CreateFontIndirect(&lf)) m_nFontHeight = lf.lfHeight;
}

// Only stores the values; the new caption appears at the next erase.
void CSkinTextButton::SetCaption(int nIndent, CString strText, BOOL bCenter) {
    m_nIndent = nIndent;
    m_strCaption = strText;
    m_bCenter = bCenter;
}

BOOL CSkinTextButton::OnEraseBkgnd(CDC* pDC) {
    DrawFrame(pDC, CurrentFrame());
    pDC->SetBkMode(TRANSPARENT);
    // Uses the same range test as CurrentFrame, so colour and frame agree: state 6 shows frame 0
    // with colour 0.
    pDC->SetTextColor((m_nState >= 0 && m_nState <= 3) ? m_crCaption[m_nState] : m_crCaption[0]);
    CFont* old = m_fontCaption.GetSafeHandle() ? pDC->SelectObject(&m_fontCaption) : nullptr;
    CRect rc;
    GetClientRect(&rc);
    rc.left += m_nIndent;
    pDC->DrawText(m_strCaption, &rc, DT_VCENTER | DT_SINGLELINE | (m_bCenter ? DT_CENTER : 0u));
    if (old) pDC->SelectObject(old);
    return FALSE;
}

void CSkinTextButton::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_rcClick.PtInRect(point)) SetCursor(m_hSecond);
    if (m_bEnabled) {
        // There is no 4 to 6 step here because text strips stop at frame 3. That is why CButton is
        // called directly at the end instead of CSkinButton.
        if (m_nState == 0) m_nState = 2;
        Invalidate(TRUE);
        RequestLeave();
    }
    CButton::OnMouseMove(nFlags, point);
}

void CSkinTextButton::OnMouseLeave() {
    if (m_nState == 2) m_nState = 0;
    Invalidate(TRUE);
}

void CSkinTextButton::OnLButtonDown(UINT nFlags, CPoint point) {
    m_ptPress = point;
    CButton::OnLButtonDown(nFlags, point);
}

void CSkinTextButton::OnLButtonUp(UINT nFlags, CPoint point) {
    CButton::OnLButtonUp(nFlags, point);
}

// ---------------------------------------------------------------- CDayButton

CDayButton::CDayButton() {
    m_hSecond = LoadCursor(nullptr, IDC_ARROW);
}

void CDayButton::SetTextFont(int nPointSize, int nWeight, int) {
    m_fontDay.DeleteObject();
    LOGFONT lf;
    if (CFont* cur = GetFont(); cur && cur->GetSafeHandle()) cur->GetLogFont(&lf);
    lf.lfHeight = SkinFontHeight(nPointSize);
    lf.lfWeight = nWeight;
    std::strncpy(lf.lfFaceName, "Tahoma", LF_FACESIZE - 1);
    if (m_fontDay.CreateFontIndirect(&lf)) m_nFontHeight = lf.lfHeight;
}

// States 1 and 2 share frame 1, so hovering a selectable day changes only its text colour.
int CDayButton::CurrentFrame() const {
    switch (m_nState) {
        case 1:
        case 2:
            return 1;
        case 3:
            return 3;
        default:
            return 0;
    }
}

BOOL CDayButton::OnEraseBkgnd(CDC* pDC) {
    DrawFrame(pDC, CurrentFrame());
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_nState == 1 ? m_crDay[1] : m_nState == 2 ? m_crDay[2] : m_crDay[0]);
    if (m_bSelectable == 1) {
        static const COLORREF kMark[3] = {0x0000FF, 0x00FF00, 0xFF0000};
        for (int i = 0; i < 3; ++i) {
            if (m_bMark[i] != 1) continue;
            CPen pen(PS_INSIDEFRAME, 3, kMark[i]);
            CPen* oldPen = pDC->SelectObject(&pen);
            // The marks sit at x = 8, 18 and 28, each 6 pixels wide. COLORREF holds red in the low
            // byte, so the colours are red, green and blue in that order, and an unset mark leaves
            // its place empty.
            const int x = 8 + 10 * i;
            pDC->Ellipse(x, 18, x + 6, 24);
            // The pen is destroyed at the end of this pass, so it must be deselected first.
            pDC->SelectObject(oldPen);
        }
    }
    // The day text is drawn in the built font: the face the calendar was designed with.
    CFont* old = m_fontDay.GetSafeHandle() ? pDC->SelectObject(&m_fontDay) : nullptr;
    CRect rc;
    GetClientRect(&rc);
    pDC->DrawText(m_strText, &rc, DT_CENTER | DT_VCENTER);
    if (old) pDC->SelectObject(old);
    return FALSE;
}

void CDayButton::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_rcClick.PtInRect(point)) SetCursor((m_bSelectable == 1 && !m_bSecondCursor) ? m_hHand : m_hSecond);
    if (m_bEnabled && m_bSelectable == 1) {
        if (m_nState == 1) m_nState = 2;
        Invalidate(TRUE);
        RequestLeave();
    }
    CButton::OnMouseMove(nFlags, point);
}

void CDayButton::OnMouseLeave() {
    // Days that are not selectable never enter the hover state, so there is nothing to undo.
    if (m_bSelectable != 1) return;
    if (m_nState == 2) m_nState = 1;
    Invalidate(TRUE);
}

void CDayButton::OnLButtonDown(UINT nFlags, CPoint point) {
    CButton::OnLButtonDown(nFlags, point);
}

void CDayButton::OnLButtonUp(UINT nFlags, CPoint point) {
    CButton::OnLButtonUp(nFlags, point);
}

// ---------------------------------------------------------------- CStripButton

void CStripButton::EnableButton(BOOL bEnable) {
    m_bEnabled = bEnable;
    m_nState = bEnable ? 0 : 3;
    m_bSecondCursor = !bEnable;
    if (IsWindow()) Invalidate(TRUE);
}

void CStripButton::OnLButtonDown(UINT nFlags, CPoint point) {
    CSkinButton::OnLButtonDown(nFlags, point);
}

void CStripButton::OnLButtonUp(UINT nFlags, CPoint point) {
    CSkinButton::OnLButtonUp(nFlags, point);
}
