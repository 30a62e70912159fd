/*
 * Shows up to three sliders in a modeless popup and hands their values back when its window is
 * destroyed. The layout is computed in the constructor, before a window exists, and the later
 * steps read it. Slider messages keep m_nValue current, so closing needs no extra collecting step.
 * Once created, the popup owns itself and is freed in PostNcDestroy; callers must not delete it.
 */
#include "playback/SliderPopupDlg.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

SliderPopupLayout ComputeSliderPopupLayout(const SliderPopupItems& items, const RECT& wa) {
    SliderPopupLayout l;
    // A refused layout keeps a row count of 0 and makes Create fail before any window is made.
    if (items.count < 1 || items.count > 3) {
        l.refused = true;
        return l;
    }
    const int n = items.count, w = items.width;
    l.count = n;
    l.height = n * 21;
    // The extra 10 is a 5 px frame above and below the rows: three rows give 63 + 10 = 73.
    l.window = PlacePopup(items.anchor, items.clickX, items.clickY, w, l.height + 10, wa);
    for (int i = 0; i < n; ++i) {
        const int top = 5 + 21 * i;
        // Each row has two areas of left, middle and right pieces, with a gap of 2 px at x 71.
        // Only the fifth piece stretches with the width; at 358 it runs from 78 to 347, which
        // still covers the value label ending at 345.
        const int xs[6][2] = {{5, 10}, {10, 65}, {65, 71}, {73, 78}, {78, w - 11}, {w - 11, w - 5}};
        for (int k = 0; k < 6; ++k) l.piece[i][k] = CRect(xs[k][0], top, xs[k][1], top + 21);
        l.unit[i] = CRect(CPoint(18, 9 + 21 * i), CSize(44, 14));
        l.value[i] = CRect(CPoint(313, 9 + 21 * i), CSize(32, 14));
        l.slider[i] = CRect(CPoint(110, 10 + 21 * i), CSize(190, 9));
    }
    return l;
}

CSliderPopupDlg::CSliderPopupDlg(IPopupOwner* owner, CWnd* opener, int id, const SliderPopupItems& items,
                                 const RECT& workArea)
    : CDialog(IDD_SLIDER_POPUP, owner ? owner->PopupParent() : nullptr),
      m_pOwner(owner),
      m_pOpener(opener),
      m_nId(id),
      m_items(items),
      m_layout(ComputeSliderPopupLayout(items, workArea)) {
    // All three values are copied whatever the count, so a row without a slider returns the value
    // it came with.
    for (int i = 0; i < 3; ++i) m_nValue[i] = items.value[i];
}

BOOL CSliderPopupDlg::Create() {
    if (m_layout.refused) return FALSE;
    return CDialog::Create(IDD_SLIDER_POPUP, m_pOwner ? m_pOwner->PopupParent() : nullptr);
}

BOOL CSliderPopupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int i = 0; i < 9; ++i) m_bmpFrame[i].LoadBitmap(IDB_PICKER_TL + static_cast<UINT>(i));
    m_bmpRow[0].LoadBitmap(IDB_PICKER_ROW_LEFT);
    m_bmpRow[1].LoadBitmap(IDB_PICKER_ROW_MID);
    m_bmpRow[2].LoadBitmap(IDB_PICKER_ROW_RIGHT);
    MoveWindow(&m_layout.window);
    // The row number fixes the meaning: row 0 is hours with a range to 23, the other two run to
    // 59. A popup with one row therefore shows hours.
    constexpr UINT kUnit[3] = {IDS_HOUR_MARK, IDS_MINUTE_MARK, IDS_SECOND_MARK};
    for (int i = 0; i < m_layout.count; ++i) {
        for (CSkinLabel* l : {&m_lblUnit[i], &m_lblValue[i]}) {
            const bool unit = l == &m_lblUnit[i];
            const CRect& rc = unit ? m_layout.unit[i] : m_layout.value[i];
            l->Create("", WS_CHILD | WS_VISIBLE, rc, this,
                      IDC_POPUP_LABEL_FIRST + static_cast<UINT>(unit ? i : 3 + i));
            l->SetBitmap(0, IDB_VALUE_LABEL);
            l->SetStyle(0x783C3C, 0x783C3C, 0, FALSE, TRUE, 9, "Arial Bold");
            l->MoveWindow(&rc);
        }
        m_lblUnit[i].SetText(LoadResString(kUnit[i]));
        CString v;
        v.Format("%d", m_nValue[i]);
        m_lblValue[i].SetText(v);
        CSkinSlider& s = m_slider[i];
        s.Create("", WS_CHILD | WS_VISIBLE, m_layout.slider[i], this,
                 IDC_POPUP_SLIDER_FIRST + static_cast<UINT>(i));
        s.SetChannelBitmap(IDB_SETUP_SLIDER, IDB_SETUP_SLIDER_FILL, FALSE, 0xFF000000, 0, 0);
        s.SetRange(0, i == 0 ? 23 : 59, FALSE);
        s.SetPos(m_nValue[i]);
        s.MoveWindow(&m_layout.slider[i]);
    }
    SetWindowAlpha(m_hWnd, 255);
    return TRUE;
}

// wParam carries the slider's control id, so 511 is row 1. The value is read from the slider
// itself on each move as well as on release, which keeps m_nValue right even if the popup goes in
// the middle of a drag.
LRESULT CSliderPopupDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SLIDER_MOVE || message == WM_SLIDER_UP) {
        const int row = static_cast<int>(wParam) - static_cast<int>(IDC_POPUP_SLIDER_FIRST);
        if (row >= 0 && row < m_layout.count) {
            m_nValue[row] = m_slider[row].m_nPos;
            CString v;
            v.Format("%d", m_nValue[row]);
            m_lblValue[row].SetText(v);
        }
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CSliderPopupDlg::OnEraseBkgnd(CDC* pDC) {
    const int w = m_layout.window.Width(), h = m_layout.window.Height();
    const int xs[4] = {0, 5, w - 5, w}, ys[4] = {0, 5, h - 5, h};
    // The frame is a 3 by 3 grid with 5 px corners, its bitmaps loaded row by row, hence r * 3 +
    // c. The row pieces come after it because they lie on its middle part.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            DrawSkinBitmap(pDC, m_bmpFrame[r * 3 + c], xs[c], ys[r], xs[c + 1], ys[r + 1], TRUE, 0);
    for (int i = 0; i < m_layout.count; ++i)
        for (int k = 0; k < 6; ++k) {
            const CRect& p = m_layout.piece[i][k];
            DrawSkinBitmap(pDC, m_bmpRow[k % 3], p.left, p.top, p.right, p.bottom, TRUE, 0);
        }
    return TRUE;
}

// The default handling of a close only hides a modeless dialog. Destroying the window is what
// leads to PostNcDestroy, and so to the values being delivered.
void CSliderPopupDlg::OnClose() {
    DestroyWindow();
}

void CSliderPopupDlg::PostNcDestroy() {
    // Whatever ended the popup, its values go to the page that opened it.
    if (m_pOwner) {
        // The owner drops its pointer before it gets the values, so whatever the pick sets off
        // cannot reach this dying popup through it. No member may be touched after the delete
        // below.
        m_pOwner->ForgetPopup(this);
        m_pOwner->OnSliderPopupPick(m_pOpener, m_nId, m_nValue[0], m_nValue[1], m_nValue[2]);
    }
    delete this;
}

CSliderPopupDlg* OpenSliderPopup(IPopupOwner* owner, CWnd* opener, int id, const SliderPopupItems& items) {
    auto* p = new CSliderPopupDlg(owner, opener, id, items, PopupWorkArea(items.anchor));
    // A refused popup never had a window, so PostNcDestroy will not run for it and it has to be
    // deleted here.
    if (!p->Create()) {
        delete p;
        return nullptr;
    }
    p->ShowWindow(SW_SHOW);
    return p;
}
