#include "devices/ptz/PtzControlDlg.h"

#include "devices/ptz/PtzLogic.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// The pad applies what the connection asked for (any thread) on its own thread.
constexpr UINT WM_PTZ_PAD_APPLY = WM_USER + 0x239;

constexpr DlgControl kPtzPadControls[] = {
    {IDC_PTZ_PAN, CtlClass::Button, {5, 6, 46, 47}, IDB_PTZ_PAN, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PTZ_ZOOM, CtlClass::Button, {100, 6, 141, 47}, IDB_PTZ_ZOOM, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PTZ_CLOSE, CtlClass::Button, {119, 143, 141, 165}, IDB_PTZ_CLOSE, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PTZ_UP, CtlClass::Button, {60, 47, 89, 76}, IDB_PTZ_UP, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PTZ_DOWN, CtlClass::Button, {60, 124, 89, 153}, IDB_PTZ_DOWN, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PTZ_LEFT, CtlClass::Button, {21, 85, 50, 114}, IDB_PTZ_LEFT, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PTZ_RIGHT, CtlClass::Button, {98, 85, 127, 114}, IDB_PTZ_RIGHT, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PTZ_PRESET_PAN, CtlClass::Button, {52, 78, 96, 122}, IDB_PTZ_PRESET_PAN, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_PTZ_PRESET_ZOOM, CtlClass::Button, {52, 78, 96, 122}, IDB_PTZ_PRESET_ZOOM, BS_PUSHBUTTON},
};

constexpr int kPtzPadWidth = 147, kPtzPadHeight = 171;

}  // namespace

int PtzPadKeyOfControl(UINT id) {
    switch (id) {
        case IDC_PTZ_UP:
            return 0;
        case IDC_PTZ_DOWN:
            return 1;
        case IDC_PTZ_LEFT:
            return 2;
        case IDC_PTZ_RIGHT:
            return 3;
        case IDC_PTZ_PRESET_PAN:
        case IDC_PTZ_PRESET_ZOOM:
            return 4;
        default:
            return -1;
    }
}

CPtzControlDlg::CPtzControlDlg(CWnd* pMain, std::shared_ptr<IPtzHost> host, int slot)
    : CDialog(IDD_PTZ_CONTROL, pMain), m_nSlot(slot), m_pMain(pMain), m_host(std::move(host)) {}

BOOL CPtzControlDlg::Create() {
    return CDialog::Create(IDD_PTZ_CONTROL, m_pMain);
}

BOOL CPtzControlDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_PTZ_PAD_BG);
    MoveWindow(0, 0, kPtzPadWidth, kPtzPadHeight);
    CreateDlgControls(this, kPtzPadControls,
                      {&m_btnPan, &m_btnZoom, &m_btnClose, &m_btnUp, &m_btnDown, &m_btnLeft, &m_btnRight,
                       &m_btnPresetPan, &m_btnPresetZoom},
                      SkinDlgControl);
    // Skinning sized each key to its whole strip; the table holds its place.
    for (const DlgControl& row : kPtzPadControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    for (CSkinButton* b : {&m_btnUp, &m_btnDown, &m_btnLeft, &m_btnRight}) b->EnableButton(FALSE);
    SetWindowAlpha(m_hWnd, 200);
    OnPan();
    return TRUE;
}

LRESULT CPtzControlDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SKINBUTTON_STATE:
            OnSkinButtonState(reinterpret_cast<HWND>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_PTZ_PAD_APPLY:
            ApplyKeys();
            return 0;
        default:
            return CDialog::WindowProc(message, wParam, lParam);
    }
}

BOOL CPtzControlDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_PTZ_PAN:
                OnPan();
                return TRUE;
            case IDC_PTZ_ZOOM:
                OnZoom();
                return TRUE;
            case IDC_PTZ_CLOSE:
                OnClose();
                return TRUE;
            default:
                // The direction and preset keys act through their press and release only.
                if (PtzPadKeyOfControl(LOWORD(wParam)) >= 0) return TRUE;
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CPtzControlDlg::OnSkinButtonState(HWND hButton, int action) {
    if (m_nSlot < 0) return;
    CWnd* w = CWnd::FromHandle(hButton);
    if (!w || w->GetParent() != this) return;
    const int key = PtzPadKeyOfControl(static_cast<UINT>(w->GetDlgCtrlID()));
    if (key < 0) return;
    const PtzFacts f = m_host->Facts();
    if (!f.connected) return;
    m_host->SendPadKey(PtzPadKeyParam(f.ptzChannel, action, key));
}

void CPtzControlDlg::OnPan() {
    m_nPtzMode = 0;
    ApplyMode();
}

void CPtzControlDlg::OnZoom() {
    m_nPtzMode = 1;
    ApplyMode();
}

void CPtzControlDlg::ApplyMode() {
    const bool zoom = m_nPtzMode == 1;
    m_btnPan.SetState(zoom ? 0 : 1);
    m_btnZoom.SetState(zoom ? 1 : 0);
    const int look = m_host->Facts().learnActive ? 4 : 0;
    m_btnPresetPan.SetState(look);
    m_btnPresetZoom.SetState(look);
    m_btnPresetPan.ShowButton(!zoom);
    m_btnPresetZoom.ShowButton(zoom);
    Invalidate(TRUE);
}

void CPtzControlDlg::EnableKeys(unsigned keys, bool enabled) {
    if (keys & kPtzDirectionKeys) m_nWantDirection = enabled ? 1 : 0;
    if (keys & kPtzPresetKeys) m_nWantPreset = enabled ? 1 : 0;
    PostMessage(WM_PTZ_PAD_APPLY);
}

void CPtzControlDlg::SetPresetKeysState(int state) {
    m_nWantPresetState = state;
    PostMessage(WM_PTZ_PAD_APPLY);
}

void CPtzControlDlg::ApplyKeys() {
    if (const int d = m_nWantDirection.exchange(-1); d >= 0)
        for (CSkinButton* b : {&m_btnUp, &m_btnDown, &m_btnLeft, &m_btnRight}) b->EnableButton(d);
    if (const int p = m_nWantPreset.exchange(-1); p >= 0)
        for (CSkinButton* b : {&m_btnPresetPan, &m_btnPresetZoom}) b->EnableButton(p);
    if (const int s = m_nWantPresetState.exchange(-1); s >= 0)
        for (CSkinButton* b : {&m_btnPresetPan, &m_btnPresetZoom}) b->SetState(s);
    Invalidate(TRUE);
}

void CPtzControlDlg::Focus() {
    if (!IsWindow()) return;
    ShowWindow(SW_SHOW);
    SetFocus();
}

void CPtzControlDlg::Close() {
    PostMessage(WM_CLOSE);
}

void CPtzControlDlg::OnCancel() {
    OnClose();
}

// A running learn sequence ends before the pad goes; the panels go with it.
void CPtzControlDlg::OnClose() {
    if (m_bClosing || !IsWindow()) return;
    m_bClosing = true;
    m_host->ClosePresetPanel();
    m_host->CloseDomeMenuPanel();
    DestroyWindow();
}

BOOL CPtzControlDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, kPtzPadWidth, kPtzPadHeight, FALSE, 0);
    return TRUE;
}

LRESULT CPtzControlDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, CRect(0, 0, kPtzPadWidth, kPtzPadHeight),
                           CDialog::OnNcHitTest(point));
}

void CPtzControlDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    if (bShow && m_host->Facts().learnActive)
        for (CSkinButton* b : {&m_btnPresetPan, &m_btnPresetZoom}) b->SetState(4);
}

void CPtzControlDlg::OnWindowPosChanging(WINDOWPOS* pos) {
    const CRect area = m_host->VideoArea();
    if (!area.IsRectEmpty()) PtzSnapToArea(area, pos->x, pos->y, pos->cx, pos->cy);
}

void CPtzControlDlg::PostNcDestroy() {
    m_host->PadGone(this);
    delete this;
}
