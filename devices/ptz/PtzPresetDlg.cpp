/*
 * Runs the number panel with which a user picks a preset and sends it to the recorder through the
 * PTZ host. Clicks arrive in OnCommand: digits change the number, mode and action keys go through
 * PtzPresetOnKey into m_state, and ApplyLook sets the keys from that state. OK turns the state
 * into a message, and the dome key hands over to the dome menu panel. Closing is posted, and the
 * window's end reports to the host and deletes the object, so it has to be created with new.
 */
#include "devices/ptz/PtzPresetDlg.h"

#include <optional>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kPtzPresetKeyStyle = WS_VISIBLE | BS_PUSHBUTTON;

// The rows stand in the same order as the button pointers passed to CreateDlgControls in
// OnInitDialog, so a row added or moved here needs the same change there. Rectangles are left,
// top, right, bottom in pixels: Preset, from 6 to 106, is 100 wide.
constexpr DlgControl kPtzPresetControls[] = {
    {IDC_PTZP_PRESET, CtlClass::Button, {6, 25, 106, 51}, IDB_PTZ_TEXT_BUTTON, kPtzPresetKeyStyle},
    {IDC_PTZP_LEARN, CtlClass::Button, {110, 25, 210, 51}, IDB_PTZ_TEXT_BUTTON, kPtzPresetKeyStyle},
    {IDC_PTZP_DOME_MENU, CtlClass::Button, {215, 26, 315, 52}, IDB_PTZ_TEXT_BUTTON, kPtzPresetKeyStyle},
    {IDC_PTZP_SET, CtlClass::Button, {162, 60, 262, 86}, IDB_PTZ_TEXT_BUTTON, kPtzPresetKeyStyle},
    {IDC_PTZP_CALL, CtlClass::Button, {58, 60, 158, 86}, IDB_PTZ_TEXT_BUTTON, kPtzPresetKeyStyle},
    {IDC_PTZP_OK, CtlClass::Button, {210, 170, 310, 196}, IDB_PTZ_TEXT_BUTTON, kPtzPresetKeyStyle},
    {IDC_PTZP_CLOSE, CtlClass::Button, {296, 2, 318, 24}, IDB_PTZ_PRESET_CLOSE, kPtzPresetKeyStyle},
    {IDC_PTZP_DIGIT_1 + 0, CtlClass::Button, {110, 95, 140, 121}, IDB_PTZ_DIGIT_1, kPtzPresetKeyStyle},
    {IDC_PTZP_DIGIT_1 + 1, CtlClass::Button, {145, 95, 175, 121}, IDB_PTZ_DIGIT_2, kPtzPresetKeyStyle},
    {IDC_PTZP_DIGIT_1 + 2, CtlClass::Button, {180, 95, 210, 121}, IDB_PTZ_DIGIT_3, kPtzPresetKeyStyle},
    {IDC_PTZP_DIGIT_1 + 3, CtlClass::Button, {215, 95, 245, 121}, IDB_PTZ_DIGIT_4, kPtzPresetKeyStyle},
    {IDC_PTZP_DIGIT_1 + 4, CtlClass::Button, {75, 124, 105, 150}, IDB_PTZ_DIGIT_5, kPtzPresetKeyStyle},
    {IDC_PTZP_DIGIT_1 + 5, CtlClass::Button, {110, 124, 140, 150}, IDB_PTZ_DIGIT_6, kPtzPresetKeyStyle},
    {IDC_PTZP_DIGIT_1 + 6, CtlClass::Button, {145, 124, 175, 150}, IDB_PTZ_DIGIT_7, kPtzPresetKeyStyle},
    {IDC_PTZP_DIGIT_1 + 7, CtlClass::Button, {180, 124, 210, 150}, IDB_PTZ_DIGIT_8, kPtzPresetKeyStyle},
    {IDC_PTZP_DIGIT_1 + 8, CtlClass::Button, {215, 124, 245, 150}, IDB_PTZ_DIGIT_9, kPtzPresetKeyStyle},
    {IDC_PTZP_DIGIT_0, CtlClass::Button, {75, 95, 105, 121}, IDB_PTZ_DIGIT_0, kPtzPresetKeyStyle},
    {IDC_PTZP_TOUR, CtlClass::Button, {250, 124, 280, 150}, IDB_PTZ_TOUR, kPtzPresetKeyStyle},
};

constexpr int kPtzPresetWidth = 320, kPtzPresetHeight = 200;

}  // namespace

int PtzPresetDigitOfControl(UINT id) {
    // Id 574 gives 574 - 570 + 1 = 5. The key 0 gives 10, which leaves 0 free to mean that the id
    // is no digit key.
    if (id >= IDC_PTZP_DIGIT_1 && id < IDC_PTZP_DIGIT_1 + 9)
        return static_cast<int>(id - IDC_PTZP_DIGIT_1) + 1;
    return id == IDC_PTZP_DIGIT_0 ? 10 : 0;
}

CPtzPresetDlg::CPtzPresetDlg(CWnd* pMain, std::shared_ptr<IPtzHost> host, int slot, int panelMode)
    : CDialog(IDD_PTZ_PRESET, pMain), m_nSlot(slot), m_pMain(pMain), m_host(std::move(host)) {
    m_state.panelMode = panelMode == 1 ? 1 : 0;
}

void CPtzPresetDlg::SetClientForm(HRESMODULE resources, int alpha) {
    m_program = PtzProgram::Client;
    m_hResources = resources;
    m_nAlpha = alpha;
}

BOOL CPtzPresetDlg::Create() {
    return CDialog::Create(IDD_PTZ_PRESET, m_pMain);
}

BOOL CPtzPresetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Only the client's form switches resource modules. The scope has to last until the bitmap,
    // the buttons and the captions are loaded, and ends at the reset below.
    std::optional<CResModuleScope> resources;
    if (m_program == PtzProgram::Client) resources.emplace(m_hResources);
    m_bmpBack.LoadBitmap(IDB_PTZ_PRESET_BG);
    MoveWindow(0, 0, kPtzPresetWidth, kPtzPresetHeight);
    CreateDlgControls(
        this, kPtzPresetControls,
        {&m_btnPreset, &m_btnLearn, &m_btnDomeMenu, &m_btnSet, &m_btnCall, &m_btnOk, &m_btnClose,
         &m_btnDigit[0], &m_btnDigit[1], &m_btnDigit[2], &m_btnDigit[3], &m_btnDigit[4], &m_btnDigit[5],
         &m_btnDigit[6], &m_btnDigit[7], &m_btnDigit[8], &m_btnDigit[9], &m_btnTour},
        SkinDlgControl);
    for (const DlgControl& row : kPtzPresetControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    const std::pair<CSkinTextButton*, UINT> captions[] = {
        {&m_btnPreset, IDS_PTZ_PRESET}, {&m_btnLearn, IDS_PTZ_LEARN}, {&m_btnDomeMenu, IDS_PTZ_DOME_MENU},
        {&m_btnSet, IDS_SET},           {&m_btnCall, IDS_PTZ_CALL},   {&m_btnOk, IDS_OK},
    };
    const COLORREF colours[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    for (const auto& [b, text] : captions) {
        b->SetCaptionFont(9, 0, 700, "Arial Bold");
        for (int i = 0; i < 4; ++i) b->m_crCaption[i] = colours[i];
        b->SetCaption(0, LoadResString(text), TRUE);
    }
    m_fontNumber.CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "Arial");
    resources.reset();
    const int alpha = PtzPanelFormOf(m_program).alpha;
    SetWindowAlpha(m_hWnd, static_cast<BYTE>(alpha ? alpha : m_nAlpha));
    // The panel opens in Preset mode with Call selected, then takes the opener's mode.
    const int mode = m_state.panelMode;
    // OnKey overwrites m_state, which is why the opener's mode was copied out first.
    OnKey(PtzPresetKey::Preset);
    if (mode == 1) OnKey(PtzPresetKey::Learn);
    return TRUE;
}

BOOL CPtzPresetDlg::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg) || CDialog::PreTranslateMessage(pMsg);
}

BOOL CPtzPresetDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    const UINT id = LOWORD(wParam);
    if (const int d = PtzPresetDigitOfControl(id)) {
        OnDigit(d);
        return TRUE;
    }
    switch (id) {
        case IDC_PTZP_PRESET:
            OnKey(PtzPresetKey::Preset);
            return TRUE;
        case IDC_PTZP_LEARN:
            OnKey(PtzPresetKey::Learn);
            return TRUE;
        case IDC_PTZP_SET:
            OnKey(PtzPresetKey::Set);
            return TRUE;
        case IDC_PTZP_CALL:
            OnKey(PtzPresetKey::Call);
            return TRUE;
        case IDC_PTZP_TOUR:
            OnKey(PtzPresetKey::Tour);
            return TRUE;
        case IDC_PTZP_OK:
            OnOkKey();
            return TRUE;
        case IDC_PTZP_DOME_MENU:
            OnDomeMenu();
            return TRUE;
        case IDC_PTZP_CLOSE:
            HideAndClose();
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

bool CPtzPresetDlg::SetLocked() const {
    return PtzPanelFormOf(m_program).setLockable && m_host->Facts().setLocked;
}

void CPtzPresetDlg::OnKey(PtzPresetKey key) {
    bool setAllowed = true;
    // Only Set can be refused, so the host is asked for the rights just for that key. They are
    // read at each press, so a right or lock that changed while the panel was open counts.
    if (key == PtzPresetKey::Set) {
        const PtzFacts f = m_host->Facts();
        setAllowed = PtzPresetRightAllows(f.family, f.presetRight) && !SetLocked();
    }
    m_state = PtzPresetOnKey(m_state, key, setAllowed);
    ApplyLook();
}

void CPtzPresetDlg::ApplyLook() {
    const PtzPresetPanelLook l = PtzPresetLookOf(m_state);
    m_btnPreset.SetState(l.preset);
    m_btnLearn.SetState(l.learn);
    m_btnSet.SetState(l.set);
    m_btnCall.SetState(l.call);
    m_btnTour.SetState(l.tour);
    m_btnDigit[9].ShowButton(l.zeroShown);
    m_btnTour.ShowButton(l.tourShown);
    // The lock is read at each call, so a change in it reaches the key the next time ApplyLook
    // runs. A form without the lock leaves the key's enabled state alone.
    if (PtzPanelFormOf(m_program).setLockable) m_btnSet.EnableButton(!SetLocked());
    Invalidate(TRUE);
}

void CPtzPresetDlg::OnDigit(int digit) {
    m_state.number = PtzPresetEnterDigit(m_state, digit);
    // The number is painted in OnEraseBkgnd, so the field is invalidated with erasing on;
    // otherwise the old number would stay on screen.
    const CRect rc = NumberRect();
    InvalidateRect(&rc, TRUE);
}

// Works from one copy of the host's facts and carries out what PtzPresetOk decides: the learn
// start first, then the message, then staying or closing. In the client's form a message of kind 1
// for number 5 has wParam 1 and lParam 5.
void CPtzPresetDlg::OnOkKey() {
    const PtzFacts f = m_host->Facts();
    const PtzPresetOkResult r =
        PtzPresetOk(m_state, f.connected && PtzPanelHasSlot(m_program, m_nSlot), f.generation, f.family);
    if (m_state.number == 0) return;
    if (r.startLearn) m_host->StartLearn(m_state.number);
    if (r.send) {
        const PtzMessage m = PtzPresetMessage(m_program, m_nSlot, r.kind, m_state.number);
        m_host->SendPreset(m.wParam, m.lParam);
    }
    if (r.stayOpen) {
        m_state.number = 0;
        const CRect rc = NumberRect();
        InvalidateRect(&rc, TRUE);
        return;
    }
    HideAndClose();
}

// Each failed condition returns with the panel still open; it closes only after SendDomeKey has
// reported success.
void CPtzPresetDlg::OnDomeMenu() {
    if (!PtzPanelHasSlot(m_program, m_nSlot)) return;
    const PtzFacts f = m_host->Facts();
    if (!f.connected) return;
    if (PtzPanelFormOf(m_program).domeMenuByRight && !PtzPresetRightAllows(f.family, f.presetRight)) return;
    if (!m_host->SendDomeKey(kPtzDomeMenuAccess)) return;
    // This only posts the close, so the object and m_host are still there for the calls below.
    // padOpen comes from the facts taken before the key was sent.
    HideAndClose();
    if (f.padOpen) {
        m_host->SetDomeMenuOpen(true);
        m_host->OpenDomeMenuPanel();
    }
}

// The panel vanishes at once, while the posted WM_CLOSE lets the running key handler return before
// DestroyWindow leads to the delete in PostNcDestroy.
void CPtzPresetDlg::HideAndClose() {
    ShowWindow(SW_HIDE);
    PostMessage(WM_CLOSE);
}

void CPtzPresetDlg::SetModeFocusRepaint(int panelMode) {
    // Unlike a key press, this bypasses PtzPresetOnKey, so the action and number stay as they
    // were.
    m_state.panelMode = panelMode == 1 ? 1 : 0;
    ApplyLook();
    SetFocus();
}

void CPtzPresetDlg::Close() {
    PostMessage(WM_CLOSE);
}

void CPtzPresetDlg::OnClose() {
    // The font goes before the window; OnEraseBkgnd checks its handle and draws no number once it
    // is gone.
    m_fontNumber.DeleteObject();
    DestroyWindow();
}

BOOL CPtzPresetDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, kPtzPresetWidth, kPtzPresetHeight, FALSE, 0);
    if (m_state.number != 0 && m_fontNumber.GetSafeHandle()) {
        CString text;
        text.Format("%d", m_state.number);
        CFont* old = pDC->SelectObject(&m_fontNumber);
        pDC->SetTextColor(0x505050);
        pDC->SetBkMode(TRANSPARENT);
        CRect rc = NumberRect();
        pDC->DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        pDC->SelectObject(old);
    }
    return TRUE;
}

LRESULT CPtzPresetDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, CRect(0, 0, kPtzPresetWidth, kPtzPresetHeight),
                           CDialog::OnNcHitTest(point));
}

void CPtzPresetDlg::OnWindowPosChanging(WINDOWPOS* pos) {
    const CRect area = m_host->VideoArea();
    // Changing pos here alters a move before it takes effect, so the panel sticks to the edge
    // while it is dragged. With the area's left edge at 100, a proposed x of 112 becomes 100. An
    // empty area leaves the position as proposed.
    if (!area.IsRectEmpty()) PtzSnapToArea(area, pos->x, pos->y, pos->cx, pos->cy);
}

void CPtzPresetDlg::PostNcDestroy() {
    // The host is told first, because m_host is a member and goes with the object; nothing may
    // touch a member after the delete.
    m_host->PresetPanelGone(this);
    delete this;
}
