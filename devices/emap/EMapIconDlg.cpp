/*
 * Runs the modal form in which the user edits one map icon's address, port and camera. The caller
 * fills the three public members before the dialog runs. OnInitDialog builds the controls from a
 * table and copies the members into them, and OnOK passes the texts through ParseEMapIconValues
 * and writes them back on success. OnCancel wipes the members, so they hold the result either way.
 */
#include "devices/emap/EMapIconDlg.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr DWORD kEMapIconEdit = WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
// The order of the rows matters: OnInitDialog passes one control pointer per row, in this same
// order, so a new row needs its pointer at the same position.
constexpr DlgControl kEMapIconControls[] = {
    {IDOK, CtlClass::Button, {10, 99, 110, 123}, IDB_BUTTON_GROUPIP, WS_VISIBLE | BS_PUSHBUTTON},
    {IDCANCEL, CtlClass::Button, {163, 99, 263, 123}, IDB_BUTTON_GROUPIP, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_EMAPICON_LABEL_IP, CtlClass::Static, {10, 15, 108, 32}, IDB_GROUPIP_CAPTION, WS_VISIBLE},
    {IDC_EMAPICON_LABEL_PORT, CtlClass::Static, {10, 43, 108, 60}, IDB_GROUPIP_CAPTION, WS_VISIBLE},
    {IDC_EMAPICON_LABEL_CAMERA, CtlClass::Static, {10, 71, 108, 88}, IDB_GROUPIP_CAPTION, WS_VISIBLE},
    {IDC_EMAPICON_ADDRESS, CtlClass::Edit, {112, 10, 265, 33}, 0, kEMapIconEdit},
    {IDC_EMAPICON_PORT, CtlClass::Edit, {112, 38, 265, 61}, 0, kEMapIconEdit},
    {IDC_EMAPICON_CAMERA,
     CtlClass::ComboBox,
     {112, 66, 265, 89},
     0,
     WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL},
};
constexpr COLORREF kEMapIconCaptionColors[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
const CRect kEMapIconBack(0, 0, 281, 133);

}  // namespace

// On FALSE, out is left as it was, because the assignments come after the last check.
BOOL ParseEMapIconValues(const CString& address, const CString& port, int cameraIndex, EMapIconValues& out) {
    if (address.IsEmpty()) return FALSE;
    const char* s = port.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good port.
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    while (end && *end == ' ') ++end;
    // "80" and "80 " give 80, while "80x" stops at the x, and an empty text leaves end at s. The
    // INT limits matter where long is wider than int.
    if (end == s || (end && *end) || errno == ERANGE || v < INT_MIN || v > INT_MAX || v == 0) return FALSE;
    out.address = CString(address.c_str(), std::min(address.GetLength(), kEMapIconAddressMax));
    out.port = static_cast<int>(v);
    // A combo box without a selection reports -1, which becomes the first camera, channel 0.
    out.channel = cameraIndex < 0 ? 0 : cameraIndex;
    return TRUE;
}

CEMapIconDlg::CEMapIconDlg(CWnd* pParent) : CDialog(IDD_EMAP_ICON, pParent) {}

BOOL CEMapIconDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_EMAPICON_BG);
    CreateDlgControls(
        this, kEMapIconControls,
        {&m_btnOk, &m_btnCancel, &m_lblIp, &m_lblPort, &m_lblCamera, &m_edAddress, &m_edPort, &m_cbCamera},
        SkinDlgControl);
    const UINT captions[2] = {IDS_OK, IDS_CANCEL};
    CSkinTextButton* buttons[2] = {&m_btnOk, &m_btnCancel};
    for (int i = 0; i < 2; ++i) {
        buttons[i]->SetCaptionFont(9, 0, 700, "Arial Bold");
        std::memcpy(buttons[i]->m_crCaption, kEMapIconCaptionColors, sizeof kEMapIconCaptionColors);
        buttons[i]->SetCaption(0, LoadResString(captions[i]), TRUE);
    }
    const UINT labels[3] = {IDS_IP, IDS_PORT, IDS_CAMERA_ID};
    CSkinLabel* lbl[3] = {&m_lblIp, &m_lblPort, &m_lblCamera};
    for (int i = 0; i < 3; ++i) {
        lbl[i]->SetStyle(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, FALSE, TRUE, 9, "Arial Bold");
        lbl[i]->SetText(LoadResString(labels[i]));
    }
    m_edAddress.SetLimitText(kEMapIconAddressMax);
    // The list has no sort style, so an entry's index is the zero-based channel: "01" is 0 and
    // "16" is 15.
    for (int i = 1; i <= 16; ++i) {
        char text[4];
        std::snprintf(text, sizeof text, "%02d", i);
        m_cbCamera.AddString(text);
    }
    m_edAddress.SetWindowText(m_strAddress);
    CString port;
    port.Format("%d", m_nPort);
    m_edPort.SetWindowText(port);
    // A channel outside 0-15 shows as the first camera.
    m_cbCamera.SetCurSel(m_nChannel >= 0 && m_nChannel < 16 ? m_nChannel : 0);
    MoveWindow(kEMapIconBack.left, kEMapIconBack.top, kEMapIconBack.Width(), kEMapIconBack.Height());
    CenterWindow();
    return TRUE;
}

void CEMapIconDlg::OnOK() {
    CString address, port;
    m_edAddress.GetWindowText(address);
    m_edPort.GetWindowText(port);
    EMapIconValues v;
    // Returning before the base OnOK keeps the dialog running and the members unchanged.
    if (!ParseEMapIconValues(address, port, m_cbCamera.GetCurSel(), v)) return;  // stays open
    m_strAddress = v.address;
    m_nPort = v.port;
    m_nChannel = v.channel;
    CDialog::OnOK();
}

// The values left here, an empty address and port 0, are ones OnOK cannot produce, so they are
// distinct from an accepted entry.
void CEMapIconDlg::OnCancel() {
    m_strAddress.Empty();
    m_nPort = 0;
    m_nChannel = 0;
    CDialog::OnCancel();
}

BOOL CEMapIconDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, kEMapIconBack.left, kEMapIconBack.top, kEMapIconBack.right,
                   kEMapIconBack.bottom, TRUE, 0);
    return TRUE;
}

LRESULT CEMapIconDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, kEMapIconBack, CDialog::OnNcHitTest(point));
}
