/*
 * Runs a settings page with one row per byte value, laid out from a LocalSliderPageForm. A slider
 * reports its move by WM_SLIDER_MOVE to WindowProc, OnSliderMove gathers the check marks, and
 * ApplyLocalSliderMove changes the bytes; the affected sliders and labels are then brought in
 * line. The page works directly on the caller's array and keeps no copy, so that array must
 * outlive it. When its window is gone, the page tells its owner and deletes itself.
 */
#include "client/LocalSetupPages.h"

#include <algorithm>
#include <iterator>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

// Filled by position: after the names come name width, slider x, value x, lowest and highest
// slider position, and the floor. A new field in the middle of the struct would shift these
// numbers silently. The floor of 0 changes nothing here, since the slider range already starts at
// 100.
const LocalSliderPageForm kLocalOpacityForm = {
    IDD_LOCAL_OPACITY,
    IDB_LOCAL_OPACITY_BG,
    kClientOpacitySlots,
    {IDS_CONNECT_BOX, IDS_REMOTE_SEARCH, IDS_REMOTE_SETUP, IDS_LOCAL_SEARCH, IDS_LOCAL_SETUP, IDS_PTZ_BOX,
     IDS_FIRMWARE_UPGRADE, IDS_ARCHIVE_PROGRESS, IDS_MESSAGE_BOX},
    150,
    188,
    348,
    100,
    255,
    0,
};

// The slider range starts at 0 but the floor is 2, so a move to 0 or 1 is stored as 2 and the
// slider is put back there. Only three names are given; the other entries are zero and are not
// read, as the loops stop at `rows`.
const LocalSliderPageForm kLocalAudioBufForm = {
    IDD_LOCAL_AUDIO_BUF,
    IDB_LOCAL_AUDIOBUF_BG,
    kClientAudioBufSlots,
    {IDS_LIVE_AUDIO, IDS_REMOTE_AUDIO, IDS_LOCAL_AUDIO},
    130,
    178,
    338,
    0,
    64,
    2,
};

namespace {

constexpr int kLocalPageRowStep = 23;
// COLORREF holds blue in the high byte: 0x785A5A is red 0x5A, green 0x5A, blue 0x78.
constexpr COLORREF kLocalPageNameInk = 0x785A5A, kLocalPageValueInk = 0x783C3C;

}  // namespace

// With floor 2, rows 0 and 2 checked and row 0 moved to 1, rows 0 and 2 become 2, row 1 keeps its
// byte and 2 is returned. A row out of range changes nothing and gets `value` back as it came,
// neither raised nor clamped.
int ApplyLocalSliderMove(BYTE* values, const bool* checked, int rows, int row, int value, int floor) {
    if (row < 0 || row >= rows) return value;
    // The clamp keeps the cast to BYTE below from wrapping: 300 becomes 255, not 44.
    const int a = std::clamp(std::max(value, floor), 0, 255);
    values[row] = static_cast<BYTE>(a);
    if (checked[row])
        for (int r = 0; r < rows; ++r)
            if (checked[r]) values[r] = static_cast<BYTE>(a);
    return a;
}

// The form is held by reference and the values by pointer, so both must live as long as the page.
CLocalSliderPage::CLocalSliderPage(const LocalSliderPageForm& form, BYTE* values, ILocalSetupPageOwner* owner)
    : CDialog(form.templateId), m_form(form), m_pValues(values), m_pOwner(owner) {}

BOOL CLocalSliderPage::Create(CWnd* parent) {
    m_pParent = parent;
    // Must come before CDialog::Create, which makes the window.
    SetDialogStyle(WS_CHILD | WS_VISIBLE);
    return CDialog::Create(m_form.templateId, parent);
}

BOOL CLocalSliderPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(m_form.background);
    MoveWindow(&kLocalSliderPageRect);
    const struct {
        CSkinTextButton* b;
        UINT id, text;
        int x;
    } buttons[] = {{&m_btnAll, IDC_LOCAL_PAGE_ALL, IDS_SELECT_ALL, 2}, {&m_btnNone, IDC_LOCAL_PAGE_NONE, IDS_UNSELECT_ALL, 103}};
    for (const auto& b : buttons) {
        b.b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(b.x, 396, b.x + 97, 418), this, b.id);
        b.b->SetBitmap(IDB_SAVEDPOS_BUTTON);
        b.b->MoveWindow(b.x, 396, 97, 22);
        b.b->SetCaptionFont(9, 0, 700, "Arial Bold");
        const COLORREF ink[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
        std::copy(std::begin(ink), std::end(ink), b.b->m_crCaption);
        b.b->SetCaption(0, LoadResString(b.text), TRUE);
    }
    for (int r = 0; r < m_form.rows; ++r) {
        const int y = kLocalPageRowStep * r;
        const UINT n = static_cast<UINT>(r);
        m_chk[r].Create("", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(6, 7 + y, 21, 22 + y), this,
                        IDC_LOCAL_PAGE_CHECK_FIRST + n);
        m_chk[r].SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0, 0);
        m_chk[r].SetCheck(BST_UNCHECKED);
        m_lblName[r].Create("", WS_CHILD | WS_VISIBLE, CRect(28, 9 + y, 28 + m_form.nameWidth, 23 + y), this,
                            IDC_LOCAL_PAGE_LABEL_FIRST + n);
        m_lblName[r].SetStyle(kLocalPageNameInk, kLocalPageNameInk, 0, FALSE, TRUE, 9, "Arial Bold");
        m_lblName[r].SetText(LoadResString(m_form.names[r]));
        CSkinSlider& s = m_slider[r];
        s.Create("", WS_CHILD | WS_VISIBLE, CRect(m_form.sliderX, 10 + y, m_form.sliderX + 150, 19 + y), this,
                 IDC_LOCAL_PAGE_SLIDER_FIRST + n);
        s.SetChannelBitmap(IDB_SMART_SLIDER, IDB_SMART_SLIDER_FILL, FALSE, 0xFF000000, 0, 0);
        s.SetRange(m_form.minPos, m_form.maxPos, FALSE);
        s.SetPos(m_pValues[r]);
        CSkinLabel& v = m_lblValue[r];
        // The value labels take the ids after the name labels: with nine rows the names have 790
        // to 798 and the values 799 to 807.
        v.Create("", WS_CHILD | WS_VISIBLE, CRect(m_form.valueX, 8 + y, m_form.valueX + 50, 22 + y), this,
                 IDC_LOCAL_PAGE_LABEL_FIRST + static_cast<UINT>(m_form.rows) + n);
        v.SetBitmap(0, IDB_VALUE_LABEL);
        v.SetStyle(kLocalPageValueInk, kLocalPageValueInk, 0, FALSE, TRUE, 9, "Arial Bold");
        ShowValue(r);
    }
    return TRUE;
}

void CLocalSliderPage::ShowValue(int row) {
    CString t;
    t.Format("%d", m_pValues[row]);
    m_lblValue[row].SetText(t);
}

void CLocalSliderPage::CheckAll(bool on) {
    for (int r = 0; r < m_form.rows; ++r) m_chk[r].SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

bool CLocalSliderPage::IsRowChecked(int row) const {
    return row >= 0 && row < m_form.rows && m_chk[row].GetCheck() == BST_CHECKED;
}

// The slider's id gives the row, so 512 is row 2; ids outside the form's rows are ignored.
void CLocalSliderPage::OnSliderMove(UINT id, int pos) {
    const int row = static_cast<int>(id) - static_cast<int>(IDC_LOCAL_PAGE_SLIDER_FIRST);
    if (row < 0 || row >= m_form.rows) return;
    bool checked[kLocalSliderPageMaxRows] = {};
    for (int r = 0; r < m_form.rows; ++r) checked[r] = IsRowChecked(r);
    const int a = ApplyLocalSliderMove(m_pValues, checked, m_form.rows, row, pos, m_form.floor);
    for (int r = 0; r < m_form.rows; ++r) {
        // Same rule as in ApplyLocalSliderMove: the moved row is refreshed, and another row only
        // when both it and the moved one are checked.
        if (r != row && !(checked[row] && checked[r])) continue;
        // For the moved row this differs only when its value was raised to the floor or clamped;
        // other rows are dragged along here.
        if (m_slider[r].m_nPos != a) m_slider[r].SetPos(a);
        ShowValue(r);
    }
}

BOOL CLocalSliderPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_LOCAL_PAGE_ALL:
                CheckAll(true);
                return TRUE;
            case IDC_LOCAL_PAGE_NONE:
                CheckAll(false);
                return TRUE;
            default:
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CLocalSliderPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SLIDER_MOVE) {
        OnSliderMove(static_cast<UINT>(wParam), static_cast<int>(lParam));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CLocalSliderPage::OnEraseBkgnd(CDC* pDC) {
    const CRect rc(kLocalSliderPageRect);
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, rc.Width(), rc.Height(), TRUE, 0);
    // TRUE tells Windows that the background is done, so it is not erased again over the bitmap.
    return TRUE;
}

BOOL CLocalSliderPage::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

void CLocalSliderPage::PostNcDestroy() {
    // The owner is told while the object still exists. After `delete this` no member may be
    // touched, and the page must have been made with new.
    if (m_pOwner) m_pOwner->PageGone(this);
    delete this;
}
