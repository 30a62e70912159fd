/*
 * Runs a small skinned window with three keys that send dome sub-commands through the host.
 * OnInitDialog loads the pictures, places the keys and sets the window's alpha; after that
 * OnCommand turns clicks into host calls. Closing goes through a posted WM_CLOSE, OnClose and
 * DestroyWindow to PostNcDestroy, where the object deletes itself, so it must be created with new.
 * The program and the slot number decide whether a key is sent at all.
 */
#include "devices/ptz/DomeMenuDlg.h"

#include <optional>

#include "devices/ptz/PtzLogic.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DlgControl kDomeMenuControls[] = {
    {IDC_DOME_SEL, CtlClass::Button, {9, 34, 48, 73}, IDB_DOME_MENU_SEL, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_DOME_PREV, CtlClass::Button, {9, 78, 48, 117}, IDB_DOME_MENU_PREV, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_DOME_CLOSE, CtlClass::Button, {9, 122, 48, 161}, IDB_DOME_MENU_CLOSE, WS_VISIBLE | BS_PUSHBUTTON},
};

constexpr int kDomeMenuWidth = 54, kDomeMenuHeight = 171;

}  // namespace

CDomeMenuDlg::CDomeMenuDlg(CWnd* pMain, std::shared_ptr<IPtzHost> host, int slot)
    : CDialog(IDD_DOME_MENU, nullptr), m_nSlot(slot), m_pMain(pMain), m_host(std::move(host)) {}

void CDomeMenuDlg::SetClientForm(HRESMODULE resources, int alpha) {
    m_program = PtzProgram::Client;
    m_hResources = resources;
    m_nAlpha = alpha;
}

// The panel has no parent window: it stays up while the user works the camera's menu.
BOOL CDomeMenuDlg::Create() {
    return CDialog::Create(IDD_DOME_MENU, nullptr);
}

BOOL CDomeMenuDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    {
        std::optional<CResModuleScope> resources;
        // Stays empty for the other program. The scope ends with this block, so the background and
        // the key pictures must be loaded inside it.
        if (m_program == PtzProgram::Client) resources.emplace(m_hResources);
        m_bmpBack.LoadBitmap(IDB_DOME_MENU_BG);
        MoveWindow(0, 0, kDomeMenuWidth, kDomeMenuHeight);
        CreateDlgControls(this, kDomeMenuControls, {&m_btnSel, &m_btnPrev, &m_btnClose}, SkinDlgControl);
        for (const DlgControl& row : kDomeMenuControls)
            if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    }
    // A form alpha of 0 lets the main window's value count: the client's form holds 0, so m_nAlpha
    // from SetClientForm is used, while the other form's 200 wins over it.
    const int alpha = PtzPanelFormOf(m_program).alpha;
    SetWindowAlpha(m_hWnd, static_cast<BYTE>(alpha ? alpha : m_nAlpha));
    if (m_host->Facts().padZoomMode == 1) m_host->FocusPad();
    return TRUE;
}

BOOL CDomeMenuDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg) || CDialog::PreTranslateMessage(pMsg);
}

BOOL CDomeMenuDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
        case IDC_DOME_SEL:
            if (PtzPanelHasSlot(m_program, m_nSlot)) m_host->SendDomeKey(kPtzDomeMenuEnter);
            return TRUE;
        case IDC_DOME_PREV:
            if (PtzPanelHasSlot(m_program, m_nSlot)) m_host->SendDomeKey(kPtzDomeMenuEsc);
            return TRUE;
        case IDC_DOME_CLOSE:
            OnLeave();
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

// X leaves the camera's menu and closes the panel, also when the connection has gone.
void CDomeMenuDlg::OnLeave() {
    if (PtzPanelHasSlot(m_program, m_nSlot)) m_host->SendDomeKey(kPtzDomeMenuLeave);
    m_host->SetDomeMenuOpen(false);
    ShowWindow(SW_HIDE);
    // Posted, since destroying the window deletes this object and the click is still being handled
    // here; the hide above makes the panel vanish at once.
    PostMessage(WM_CLOSE);
}

void CDomeMenuDlg::FocusRepaint() {
    SetFocus();
    Invalidate(TRUE);
}

void CDomeMenuDlg::Close() {
    PostMessage(WM_CLOSE);
}

BOOL CDomeMenuDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, kDomeMenuWidth, kDomeMenuHeight, FALSE, 0);
    return TRUE;
}

LRESULT CDomeMenuDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, CRect(0, 0, kDomeMenuWidth, kDomeMenuHeight),
                           CDialog::OnNcHitTest(point));
}

// Changes the proposed position before the window moves, so a drag sticks to the pad when there is
// one, and to the area's edges. With an empty area the move is left as it is.
void CDomeMenuDlg::OnWindowPosChanging(WINDOWPOS* pos) {
    const CRect area = m_host->VideoArea();
    if (area.IsRectEmpty()) return;
    const CRect pad = m_host->PadRect();
    if (pad.IsRectEmpty())
        PtzSnapToArea(area, pos->x, pos->y, pos->cx, pos->cy);
    else
        PtzSnapDomeToPad(pad, area, pos->x, pos->y, pos->cx, pos->cy);
}

void CDomeMenuDlg::PostNcDestroy() {
    m_host->DomeMenuPanelGone(this);
    delete this;
}
