/*
 * Carries the value pickers from creation to self-deletion. Create ties the popup to the setup
 * window, Place fixes its size and position, and each background erase draws the frame from that
 * size before the rows. Cells turn mouse input into messages to the picker. When the window is
 * gone, PostNcDestroy reports, unregisters and deletes, in that order.
 */
#include "setup/SetupPopup.h"

#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

BOOL CSetupCell::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    if (CWnd* parent = GetParent())
        return static_cast<BOOL>(parent->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(nFlags, zDelta), 0));
    return CSkinLabel::OnMouseWheel(nFlags, zDelta, pt);
}

void CSetupCell::OnLButtonUp(UINT nFlags, CPoint point) {
    CSkinLabel::OnLButtonUp(nFlags, point);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

CSetupPopup::CSetupPopup(UINT nTemplate, CSetupPage* pOpener, int nItemType)
    : CDialog(nTemplate, nullptr), m_pOpener(pOpener), m_nItemType(nItemType) {}

// Call this on an object made with new, because PostNcDestroy deletes it.
BOOL CSetupPopup::Create(CRemoteSetupDlg* pSetup) {
    m_pSetup = pSetup;
    SetDialogStyle(WS_POPUP);
    m_pOwner = pSetup;
    return CDialog::Create(GetTemplateId(), pSetup);
}

BOOL CSetupPopup::OnInitDialog() {
    CDialog::OnInitDialog();
    // The nine frame bitmaps need consecutive ids from IDB_PICKER_TL, in the order of
    // PopupFramePieces.
    for (int i = 0; i < 9; ++i) m_bmpFrame[i].LoadBitmap(IDB_PICKER_TL + static_cast<UINT>(i));
    m_bmpRow[0].LoadBitmap(IDB_PICKER_ROW_LEFT);
    m_bmpRow[1].LoadBitmap(IDB_PICKER_ROW_MID);
    m_bmpRow[2].LoadBitmap(IDB_PICKER_ROW_RIGHT);
    return TRUE;
}

void CSetupPopup::Place(const RECT& rcAnchor, int nAnchorX, int nAnchorY, int w, int h) {
    // The size is stored before the move, as an erase caused by the move draws from it. m_nH is
    // the content height, without the frame's 10 pixels.
    m_nW = w;
    m_nH = h;
    const CRect rc = PopupPlacement(rcAnchor, nAnchorX, nAnchorY, w, h);
    MoveWindow(rc.left, rc.top, rc.Width(), rc.Height());
    SetWindowAlpha(m_hWnd, 255);
}

BOOL CSetupPopup::OnEraseBkgnd(CDC* pDC) {
    const auto pieces = PopupFramePieces(m_nW, m_nH);
    for (int i = 0; i < 9; ++i) {
        const CRect& r = pieces[static_cast<std::size_t>(i)];
        const bool corner = i == 0 || i == 2 || i == 6 || i == 8;
        DrawSkinBitmap(pDC, m_bmpFrame[i], r.left, r.top, r.right, r.bottom, corner ? FALSE : TRUE, 0);
    }
    DrawRows(pDC);
    return TRUE;
}

void CSetupPopup::DrawRowPieces(CDC* pDC, const CRect& left, const CRect& mid, const CRect& right) {
    DrawSkinBitmap(pDC, m_bmpRow[0], left.left, left.top, left.right, left.bottom, FALSE, 0);
    DrawSkinBitmap(pDC, m_bmpRow[1], mid.left, mid.top, mid.right, mid.bottom, TRUE, 0);
    DrawSkinBitmap(pDC, m_bmpRow[2], right.left, right.top, right.right, right.bottom, FALSE, 0);
}

BOOL CSetupPopup::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

void CSetupPopup::PostNcDestroy() {
    // Report comes first, while the window still knows this picker; the delete comes last, as both
    // calls use the object.
    Report();
    if (m_pSetup) m_pSetup->ForgetPopup(this);
    delete this;
}
