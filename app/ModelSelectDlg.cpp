/*
 * A skinned dialog with two forms that asks for a recorder model: the local form offers two
 * entries, the search form all ten. Both forms create the same controls from one table, and the
 * layout chosen in the constructor decides how many are shown, the window's size and its
 * background. Radio numbers tie everything together, as control ids, captions and families are all
 * indexed by them. Clicks go through one function that leaves a single radio checked, and OK turns
 * the checked radio into result members, which the caller reads after the dialog closes.
 */
#include "app/ModelSelectDlg.h"

#include <iterator>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// The radios' families in table order; radio 0 is the older generation.
constexpr int kFamilyOfRadio[kModelRadioCount] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10};
// Same order as kFamilyOfRadio, so an entry added to one needs its partner in the other. The index
// is not the family: "H264 S5030" is radio 8 but family 9.
const char* const kSearchCaptions[kModelRadioCount] = {
    "Mpeg4",        "Mpeg4 Realtime", "H264 Realtime", "H264",       "H264 DVR",
    "H264 Compact", "NDVR 2150",      "VX 3020",       "H264 S5030", "TW7000"};

// Without WS_VISIBLE, so a radio stays hidden until OnInitDialog shows those the form uses.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;

// Two columns of radios, each with its caption to the right, row by row; shown by the form. OK and
// Cancel are placed by the frame.
constexpr DlgControl kModelSelectControls[] = {
    {IDOK, CtlClass::Button, {0, 0, 100, 24}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDCANCEL, CtlClass::Button, {0, 0, 100, 24}, 0, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_MODEL_TITLE, CtlClass::Static, {10, 3, 210, 20}, IDB_TITLE_LABEL, WS_VISIBLE},
    {IDC_MODEL_RADIO_FIRST + 0, CtlClass::Button, {44, 49, 60, 65}, 0, kRadio | WS_GROUP},
    {IDC_MODEL_CAPTION_FIRST + 0, CtlClass::Static, {68, 51, 250, 68}, IDB_MODELSELECT_CAPTION, 0},
    {IDC_MODEL_RADIO_FIRST + 1, CtlClass::Button, {266, 49, 282, 65}, 0, kRadio},
    {IDC_MODEL_CAPTION_FIRST + 1, CtlClass::Static, {291, 51, 473, 68}, IDB_MODELSELECT_CAPTION, 0},
    {IDC_MODEL_RADIO_FIRST + 2, CtlClass::Button, {44, 84, 60, 100}, 0, kRadio},
    {IDC_MODEL_CAPTION_FIRST + 2, CtlClass::Static, {68, 86, 250, 103}, IDB_MODELSELECT_CAPTION, 0},
    {IDC_MODEL_RADIO_FIRST + 3, CtlClass::Button, {266, 84, 282, 100}, 0, kRadio},
    {IDC_MODEL_CAPTION_FIRST + 3, CtlClass::Static, {291, 86, 473, 103}, IDB_MODELSELECT_CAPTION, 0},
    {IDC_MODEL_RADIO_FIRST + 4, CtlClass::Button, {44, 119, 60, 135}, 0, kRadio},
    {IDC_MODEL_CAPTION_FIRST + 4, CtlClass::Static, {68, 121, 250, 138}, IDB_MODELSELECT_CAPTION, 0},
    {IDC_MODEL_RADIO_FIRST + 5, CtlClass::Button, {266, 119, 282, 135}, 0, kRadio},
    {IDC_MODEL_CAPTION_FIRST + 5, CtlClass::Static, {291, 121, 473, 138}, IDB_MODELSELECT_CAPTION, 0},
    {IDC_MODEL_RADIO_FIRST + 6, CtlClass::Button, {44, 154, 60, 170}, 0, kRadio},
    {IDC_MODEL_CAPTION_FIRST + 6, CtlClass::Static, {68, 156, 250, 173}, IDB_MODELSELECT_CAPTION, 0},
    {IDC_MODEL_RADIO_FIRST + 7, CtlClass::Button, {266, 154, 282, 170}, 0, kRadio},
    {IDC_MODEL_CAPTION_FIRST + 7, CtlClass::Static, {291, 156, 473, 173}, IDB_MODELSELECT_CAPTION, 0},
    {IDC_MODEL_RADIO_FIRST + 8, CtlClass::Button, {44, 189, 60, 205}, 0, kRadio},
    {IDC_MODEL_CAPTION_FIRST + 8, CtlClass::Static, {68, 191, 250, 208}, IDB_MODELSELECT_CAPTION, 0},
    {IDC_MODEL_RADIO_FIRST + 9, CtlClass::Button, {266, 189, 282, 205}, 0, kRadio},
    {IDC_MODEL_CAPTION_FIRST + 9, CtlClass::Static, {291, 191, 473, 208}, IDB_MODELSELECT_CAPTION, 0},
};
// OnInitDialog pairs the rows after the title with the radios and captions by position.
static_assert(std::size(kModelSelectControls) == 3 + 2 * kModelRadioCount);

}  // namespace

// Radio 3 gives {1, 3} and radio 9 gives {1, 10}. Radio 0 and numbers outside the table both give
// {0, 0}, so the result alone does not tell them apart.
ModelChoice ModelChoiceForRadio(int nRadio) {
    if (nRadio <= 0 || nRadio >= kModelRadioCount) return {0, 0};
    return {1, kFamilyOfRadio[nRadio]};
}

ModelSelectLayout ComputeModelSelectLayout(int nForm) {
    // The local background ends at y 84, where the second row of radios begins, so it has room for
    // just the first row, radios 0 and 1. In the search form the last captions end at 208, inside
    // the 223.
    if (nForm == kModelFormLocal)
        return {CSize(516, 113), 2, CRect(16, 29, 500, 84), IDB_MODELSELECT_LOCAL_BG};
    return {CSize(516, 258), kModelRadioCount, CRect(16, 29, 500, 223), IDB_MODELSELECT_SEARCH_BG};
}

// A form number other than the local one becomes the search form. Members are initialised in the
// order of their declaration, so m_nForm has to be declared before m_layout, which is computed
// from it.
CModelSelectDlg::CModelSelectDlg(int nForm, CWnd* pParent)
    : CDialog(IDD_MODEL_SELECT, pParent),
      m_nForm(nForm == kModelFormLocal ? kModelFormLocal : kModelFormSearch),
      m_layout(ComputeModelSelectLayout(m_nForm)) {}

// Sets or clears each radio itself, so exactly one ends up checked; a number that matches none,
// such as -1, clears them all.
void CModelSelectDlg::CheckRadio(int nRadio) {
    for (int i = 0; i < kModelRadioCount; ++i)
        if (m_radio[i].IsWindow())
            m_radio[i].SendMessage(BM_SETCHECK, i == nRadio ? BST_CHECKED : BST_UNCHECKED);
}

// Gives the lowest checked radio, or -1 when none is checked.
int CModelSelectDlg::CheckedRadio() const {
    for (int i = 0; i < kModelRadioCount; ++i)
        if (m_radio[i].IsWindow() && m_radio[i].GetCheck() == BST_CHECKED) return i;
    return -1;
}

BOOL CModelSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const bool local = m_nForm == kModelFormLocal;
    MoveWindow(0, 0, m_layout.client.cx, m_layout.client.cy);
    m_frame.Layout(this);
    m_bmpBack.LoadBitmap(m_layout.backBitmap);
    // The order must match the first three rows of kModelSelectControls; the remaining entries are
    // null until the loop fills them.
    CWnd* controls[std::size(kModelSelectControls)] = {&m_btnOk, &m_btnCancel, &m_lbl[0]};
    for (int i = 0; i < kModelRadioCount; ++i) {
        // Radio i belongs to row 3 + 2 * i and its caption to the row after it: radio 0 takes rows
        // 3 and 4, radio 9 takes 21 and 22, the last of the 23. Label 0 is the title, so the
        // captions use i + 1.
        controls[3 + 2 * i] = &m_radio[i];
        controls[4 + 2 * i] = &m_lbl[i + 1];
    }
    CreateDlgControls(this, kModelSelectControls, controls, SkinDlgControl);
    m_frame.SetupOkCancel(&m_btnOk, &m_btnCancel);

    m_lbl[0].SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    m_lbl[0].SetText(local ? LoadResString(IDS_LOCAL_SETUP) + " / " + LoadResString(IDS_LOCAL_LOG)
                           : LoadResString(IDS_LOCAL_SEARCH));
    for (int i = 0; i < kModelRadioCount; ++i) {
        m_radio[i].SetSkin(IDB_RADIO, IDB_RADIO_DOWN, IDB_RADIO, IDB_RADIO, IDB_RADIO, IDB_RADIO_MASK, 0, 0,
                           0);
        m_lbl[i + 1].SetStyle(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, FALSE, TRUE, 9, "Arial Bold");
        // The local form has only two captions; the hidden radios from 2 on get the second one
        // too, which is never seen.
        m_lbl[i + 1].SetText(local ? (i == 0 ? LoadResString(IDS_LOCAL_SETUP) : LoadResString(IDS_LOCAL_LOG))
                                   : CString(kSearchCaptions[i]));
        const int show = i < m_layout.shown ? SW_SHOW : SW_HIDE;
        m_radio[i].ShowWindow(show);
        m_lbl[i + 1].ShowWindow(show);
    }
    // Comes after the creation, since CheckRadio skips radios without a window. The local form
    // starts on setup, the search form on radio 1, which OK would report as generation 1, family
    // 1.
    CheckRadio(local ? 0 : 1);
    return TRUE;
}

BOOL CModelSelectDlg::OnEraseBkgnd(CDC* pDC) {
    // The frame goes first, so that the form's background lands on top of it.
    m_frame.Paint(pDC);
    const CRect& rc = m_layout.back;
    DrawSkinBitmap(pDC, m_bmpBack, rc.left, rc.top, rc.right, rc.bottom, FALSE, 0);
    return TRUE;
}

LRESULT CModelSelectDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_frame.m_rcDrag, CDialog::OnNcHitTest(point));
}

BOOL CModelSelectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // The id range is tested along with the notification code, so clicks on OK and Cancel fall
    // through to the base class, which leads them to OnOK and its counterpart.
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_MODEL_RADIO_FIRST &&
        id < IDC_MODEL_RADIO_FIRST + kModelRadioCount) {
        CheckRadio(static_cast<int>(id - IDC_MODEL_RADIO_FIRST));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CModelSelectDlg::OnOK() {
    // The radios are read before CDialog::OnOK at the end, which closes the dialog.
    const int r = CheckedRadio();
    if (m_nForm == kModelFormLocal) {
        // The local form sets only m_nChoice, 0 for setup and 1 for log; the generation and family
        // are set only by the search form.
        m_nChoice = r == 0 ? 0 : 1;
    } else {
        // No radio checked reads as the first family, as the first checked of the newer radios would.
        const ModelChoice c = ModelChoiceForRadio(r < 0 ? 1 : r);
        m_nGeneration = c.generation;
        m_nFamily = c.family;
    }
    CDialog::OnOK();
}
