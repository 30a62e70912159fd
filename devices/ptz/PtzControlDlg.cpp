/*
 * Runs the pad window: key presses and releases go out as messages through the host, and what the
 * connection wants of the keys comes back in. A click reaches OnCommand, which handles the mode
 * keys and X; a press or release reaches OnSkinButtonState, which sends the direction and preset
 * keys. EnableKeys and SetPresetKeysState store their values in atomics and post a message, and
 * ApplyKeys then touches the buttons on the window's own thread. The two programs share this code
 * and differ by their control table and their PtzPanelFormOf row.
 */
#include "devices/ptz/PtzControlDlg.h"

#include <optional>

#include "devices/ptz/PtzLogic.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// The pad applies what the connection asked for (any thread) on its own thread.
constexpr UINT WM_PTZ_PAD_APPLY = WM_USER + 0x239;

// Code below goes by row number: rows 0 to 2 are Pan, Zoom and X, 3 to 6 the directions, 7 and 8
// the preset keys. The button list in OnInitDialog follows the same order, so a row moved here
// must move there too. The two preset keys share one rectangle, and the Zoom one starts without
// WS_VISIBLE.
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
// Must keep the row order of the table above, since the same indexes are used on both; the
// rectangles are the same, only ids and pictures differ.
constexpr DlgControl kPtzClientPadControls[] = {
    {IDC_CPTZ_PAN, CtlClass::Button, {5, 6, 46, 47}, IDB_CPTZ_PAN, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CPTZ_ZOOM, CtlClass::Button, {100, 6, 141, 47}, IDB_CPTZ_ZOOM, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CPTZ_CLOSE, CtlClass::Button, {119, 143, 141, 165}, IDB_CPTZ_CLOSE, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CPTZ_UP, CtlClass::Button, {60, 47, 89, 76}, IDB_CPTZ_UP, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CPTZ_DOWN, CtlClass::Button, {60, 124, 89, 153}, IDB_CPTZ_DOWN, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CPTZ_LEFT, CtlClass::Button, {21, 85, 50, 114}, IDB_CPTZ_LEFT, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CPTZ_RIGHT, CtlClass::Button, {98, 85, 127, 114}, IDB_CPTZ_RIGHT, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CPTZ_PRESET_PAN,
     CtlClass::Button,
     {52, 78, 96, 122},
     IDB_CPTZ_PRESET_PAN,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_CPTZ_PRESET_ZOOM, CtlClass::Button, {52, 78, 96, 122}, IDB_CPTZ_PRESET_ZOOM, BS_PUSHBUTTON},
};

constexpr int kPtzPadWidth = 147, kPtzPadHeight = 171;

}  // namespace

std::span<const DlgControl> PtzPadControlTable(PtzProgram program) {
    if (program == PtzProgram::Client) return kPtzClientPadControls;
    return kPtzPadControls;
}

UINT PtzPadBackgroundOf(PtzProgram program) {
    return program == PtzProgram::Client ? IDB_CPTZ_PAD_BG : IDB_PTZ_PAD_BG;
}

int PtzPadKeyOfControl(UINT id, PtzProgram program) {
    // Rows 3 to 8 of the table: Up, Down, Left, Right and the two preset keys.
    const std::span<const DlgControl> t = PtzPadControlTable(program);
    // Left is row 5 and gives 5 - 3 = 2. Rows 7 and 8 both give 4, so the key code does not tell
    // which preset key was used. The loop skips rows 0 to 2, so Pan, Zoom and X give -1 like an
    // unknown id.
    for (int i = 3; i < static_cast<int>(t.size()); ++i)
        if (t[i].id == id) return i < 7 ? i - 3 : 4;
    return -1;
}

CPtzControlDlg::CPtzControlDlg(CWnd* pMain, std::shared_ptr<IPtzHost> host, int slot)
    : CDialog(IDD_PTZ_CONTROL, pMain), m_nSlot(slot), m_pMain(pMain), m_host(std::move(host)) {}

void CPtzControlDlg::SetClientForm(HRESMODULE resources, int alpha) {
    m_program = PtzProgram::Client;
    m_hResources = resources;
    m_nAlpha = alpha;
}

BOOL CPtzControlDlg::Create() {
    return CDialog::Create(IDD_PTZ_CONTROL, m_pMain);
}

BOOL CPtzControlDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    {
        // The client's pictures come from its own resource library.
        std::optional<CResModuleScope> resources;
        if (m_program == PtzProgram::Client) resources.emplace(m_hResources);
        m_bmpBack.LoadBitmap(PtzPadBackgroundOf(m_program));
        MoveWindow(0, 0, kPtzPadWidth, kPtzPadHeight);
        const std::span<const DlgControl> table = PtzPadControlTable(m_program);
        CreateDlgControls(this, table,
                          {&m_btnPan, &m_btnZoom, &m_btnClose, &m_btnUp, &m_btnDown, &m_btnLeft, &m_btnRight,
                           &m_btnPresetPan, &m_btnPresetZoom},
                          SkinDlgControl);
        // Skinning sized each key to its whole strip; the table holds its place.
        for (const DlgControl& row : table)
            if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    }
    for (CSkinButton* b : {&m_btnUp, &m_btnDown, &m_btnLeft, &m_btnRight}) b->EnableButton(FALSE);
    const int alpha = PtzPanelFormOf(m_program).alpha;
    SetWindowAlpha(m_hWnd, static_cast<BYTE>(alpha ? alpha : m_nAlpha));
    // Comes after the buttons are created, because ApplyMode sets their states; the pad opens in
    // Pan.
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
        const UINT id = LOWORD(wParam);
        const std::span<const DlgControl> table = PtzPadControlTable(m_program);
        if (id == table[0].id) {
            OnModeKey(0);
            return TRUE;
        }
        if (id == table[1].id) {
            OnModeKey(1);
            return TRUE;
        }
        if (id == table[2].id) {
            OnCloseKey();
            return TRUE;
        }
        // The direction and preset keys act through their press and release only.
        if (PtzPadKeyOfControl(id, m_program) >= 0) return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Sends one message for each press or release, with facts read afresh, so the channel is the one
// in force at that moment. Without a usable slot, a connection or a pad key behind the handle,
// nothing is sent.
void CPtzControlDlg::OnSkinButtonState(HWND hButton, int action) {
    if (!PtzPanelHasSlot(m_program, m_nSlot)) return;
    CWnd* w = CWnd::FromHandle(hButton);
    if (!w || w->GetParent() != this) return;
    const int key = PtzPadKeyOfControl(static_cast<UINT>(w->GetDlgCtrlID()), m_program);
    if (key < 0) return;
    const PtzFacts f = m_host->Facts();
    if (!f.connected) return;
    const PtzMessage m = PtzPadKeyMessage(m_program, m_nSlot, f.ptzChannel, action, key);
    m_host->SendPadKey(m.wParam, m.lParam);
}

// The client's main window owns the pad's mode: the key of the other mode asks it to switch, and X runs
// the current mode's operation, which closes the panels.
void CPtzControlDlg::OnModeKey(int mode) {
    if (!PtzPanelFormOf(m_program).modeKeysThroughMain) {
        mode == 1 ? OnZoom() : OnPan();
        return;
    }
    // The key of the mode already on is ignored, because RunMainPtzMode with the current mode is
    // how OnCloseKey asks for the close.
    if (m_nPtzMode != mode) m_host->RunMainPtzMode(mode);
}

void CPtzControlDlg::OnCloseKey() {
    if (PtzPanelFormOf(m_program).modeKeysThroughMain)
        m_host->RunMainPtzMode(m_nPtzMode);
    else
        OnClose();
}

void CPtzControlDlg::SelectMode(int mode) {
    mode == 1 ? OnZoom() : OnPan();
}

void CPtzControlDlg::OnPan() {
    m_nPtzMode = 0;
    ApplyMode();
}

void CPtzControlDlg::OnZoom() {
    m_nPtzMode = 1;
    ApplyMode();
}

// The preset keys lie on top of each other, so one is shown and the other hidden. A running learn
// sequence gives both state 4, otherwise they get 0.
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

// The keys argument is a bit mask: one call can change both groups, and a group whose bit is not
// set keeps its pending value. The value is stored before the post so that ApplyKeys finds it.
void CPtzControlDlg::EnableKeys(unsigned keys, bool enabled) {
    if (keys & kPtzDirectionKeys) m_nWantDirection = enabled ? 1 : 0;
    if (keys & kPtzPresetKeys) m_nWantPreset = enabled ? 1 : 0;
    PostMessage(WM_PTZ_PAD_APPLY);
}

void CPtzControlDlg::SetPresetKeysState(int state) {
    m_nWantPresetState = state;
    PostMessage(WM_PTZ_PAD_APPLY);
}

// Each exchange(-1) takes a value and empties its place in one step, so a value stored by another
// thread just afterwards is kept for its own post. Enabling and then disabling the directions
// before the pad runs leaves just the 0: the first message applies it, the second finds -1 and
// only repaints.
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
    // Esc, X and a posted WM_CLOSE can all lead here; the flag lets only the first go on.
    if (m_bClosing || !IsWindow()) return;
    m_bClosing = true;
    // The client's connection and main window end the learn sequence and close the panels themselves.
    if (PtzPanelFormOf(m_program).padCloseTakesPanels) {
        m_host->ClosePresetPanel();
        m_host->CloseDomeMenuPanel();
    }
    // The pad deletes itself while this call runs, so no member may be used after it.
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
    // Only the Zelkom form latches: a pad shown during a learn sequence gets its preset keys'
    // state here, without waiting for a mode change or SetPresetKeysState.
    if (!PtzPanelFormOf(m_program).padLatchesOnShow) return;
    if (bShow && m_host->Facts().learnActive)
        for (CSkinButton* b : {&m_btnPresetPan, &m_btnPresetZoom}) b->SetState(4);
}

void CPtzControlDlg::OnWindowPosChanging(WINDOWPOS* pos) {
    const CRect area = m_host->VideoArea();
    if (!area.IsRectEmpty()) PtzSnapToArea(area, pos->x, pos->y, pos->cx, pos->cy);
}

void CPtzControlDlg::PostNcDestroy() {
    // Must come before the delete, which releases m_host with the pad.
    m_host->PadGone(this);
    delete this;
}
