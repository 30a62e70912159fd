#include "app/ModelSelectDlg.h"

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// The radios' families in table order; radio 0 is the older generation.
constexpr int kFamilyOfRadio[kModelRadioCount] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10};
const char* const kSearchCaptions[kModelRadioCount] = {
    "Mpeg4",        "Mpeg4 Realtime", "H264 Realtime", "H264",       "H264 DVR",
    "H264 Compact", "NDVR 2150",      "VX 3020",       "H264 S5030", "TW7000"};

CPoint RadioAt(int i) {
    return CPoint(i % 2 ? 266 : 44, 49 + 35 * (i / 2));
}
CPoint LabelAt(int i) {
    return CPoint(i % 2 ? 291 : 68, 51 + 35 * (i / 2));
}

}  // namespace

ModelChoice ModelChoiceForRadio(int nRadio) {
    if (nRadio <= 0 || nRadio >= kModelRadioCount) return {0, 0};
    return {1, kFamilyOfRadio[nRadio]};
}

CModelSelectDlg::CModelSelectDlg(int nForm, CWnd* pParent)
    : CDialog(21723, pParent), m_nForm(nForm == kModelFormLocal ? kModelFormLocal : kModelFormSearch) {}

void CModelSelectDlg::CheckRadio(int nRadio) {
    for (int i = 0; i < kModelRadioCount; ++i)
        if (m_radio[i].IsWindow())
            m_radio[i].SendMessage(BM_SETCHECK, i == nRadio ? BST_CHECKED : BST_UNCHECKED);
}

int CModelSelectDlg::CheckedRadio() const {
    for (int i = 0; i < kModelRadioCount; ++i)
        if (m_radio[i].IsWindow() && m_radio[i].GetCheck() == BST_CHECKED) return i;
    return -1;
}

BOOL CModelSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const bool local = m_nForm == kModelFormLocal;
    MoveWindow(0, 0, 516, local ? 113 : 258);
    m_frame.Layout(this);
    m_bmpBack[0].LoadBitmap(IDB_MODELSELECT_SEARCH_BG);
    m_bmpBack[1].LoadBitmap(IDB_MODELSELECT_LOCAL_BG);
    m_btnOk.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 100, 24), this, IDOK);
    m_btnCancel.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 100, 24), this, IDCANCEL);
    m_frame.SetupOkCancel(&m_btnOk, &m_btnCancel);

    m_lbl[0].Create("", WS_CHILD | WS_VISIBLE, CRect(10, 3, 210, 20), this, 790);
    m_lbl[0].SetBitmap(0, IDB_TITLE_LABEL);
    m_lbl[0].SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    m_lbl[0].SetText(local ? LoadResString(IDS_LOCAL_SETUP) + " / " + LoadResString(IDS_LOCAL_LOG)
                           : LoadResString(IDS_LOCAL_SEARCH));
    const int shown = local ? 2 : kModelRadioCount;
    for (int i = 0; i < kModelRadioCount; ++i) {
        const CPoint r = RadioAt(i), l = LabelAt(i);
        m_radio[i].Create("", WS_CHILD | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                          CRect(r, CSize(16, 16)), this, IDC_MODEL_RADIO_FIRST + static_cast<UINT>(i));
        m_radio[i].SetSkin(IDB_RADIO, IDB_RADIO_DOWN, IDB_RADIO, IDB_RADIO, IDB_RADIO, IDB_RADIO_MASK, 0, 0,
                           0);
        m_lbl[i + 1].Create("", WS_CHILD, CRect(l, CSize(182, 17)), this, 791 + static_cast<UINT>(i));
        m_lbl[i + 1].SetBitmap(0, IDB_MODELSELECT_CAPTION);
        m_lbl[i + 1].SetStyle(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, FALSE, TRUE, 9, "Arial Bold");
        m_lbl[i + 1].SetText(local ? (i == 0 ? LoadResString(IDS_LOCAL_SETUP) : LoadResString(IDS_LOCAL_LOG))
                                   : CString(kSearchCaptions[i]));
        m_radio[i].ShowWindow(i < shown ? SW_SHOW : SW_HIDE);
        m_lbl[i + 1].ShowWindow(i < shown ? SW_SHOW : SW_HIDE);
    }
    CheckRadio(local ? 0 : 1);
    return TRUE;
}

BOOL CModelSelectDlg::OnEraseBkgnd(CDC* pDC) {
    m_frame.Paint(pDC);
    const int f = m_nForm == kModelFormLocal ? 1 : 0;
    const CRect& rc = m_rcBack[f];
    DrawSkinBitmap(pDC, m_bmpBack[f], rc.left, rc.top, rc.right, rc.bottom, FALSE, 0);
    return TRUE;
}

LRESULT CModelSelectDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_frame.m_rcDrag, CDialog::OnNcHitTest(point));
}

BOOL CModelSelectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_MODEL_RADIO_FIRST &&
        id < IDC_MODEL_RADIO_FIRST + kModelRadioCount) {
        CheckRadio(static_cast<int>(id - IDC_MODEL_RADIO_FIRST));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CModelSelectDlg::OnOK() {
    const int r = CheckedRadio();
    if (m_nForm == kModelFormLocal) {
        m_nChoice = r == 0 ? 0 : 1;
    } else {
        // No radio checked reads as the first family, as the first checked of the newer radios would.
        const ModelChoice c = ModelChoiceForRadio(r < 0 ? 1 : r);
        m_nGeneration = c.generation;
        m_nFamily = c.family;
    }
    CDialog::OnOK();
}
