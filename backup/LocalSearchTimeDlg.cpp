/*
 * Lets the user edit a moment, or a start and an end on models with a range reader, and turns the
 * form into a play request for the search window. Label clicks open popups through the window, and
 * the picks come back into m_fields, which holds the form. Play reads that form, and
 * LocalTimePlayOf chooses between point and range mode before PostPlay takes the result.
 */
#include "backup/LocalSearchTimeDlg.h"

#include "resources/ResourceIds.h"

namespace {

constexpr DWORD kLocalTimeLastEnd = 2145916799;  // 2037-12-31 23:59:59, the form's default end

// A null owner or host counts as no range, so the form falls back to a single moment.
bool LocalTimeRangeLayout(const CLocalSearchDlg* owner) {
    return owner && owner->Host() && LocalModelHasRange(owner->Host()->ModelIndex());
}

}  // namespace

LocalTimePlay LocalTimePlayOf(const CDateRangeForm& form, bool rangeLayout) {
    LocalTimePlay p;
    p.t = form.StartSeconds();
    if (rangeLayout) {
        const DWORD t2 = form.EndSeconds();
        // An end still at its default means that none was asked for: t2 stays 0 and rangeMode
        // false. An end of 2037-12-30 23:59:59 differs from it and gives a range.
        if (t2 != kLocalTimeLastEnd) {
            p.rangeMode = true;
            p.t2 = t2;
        }
    }
    return p;
}

CLocalSearchTimeDlg::CLocalSearchTimeDlg(CLocalSearchDlg* owner)
    : CLocalPage(owner, IDD_LOCAL_SEARCH_TIME),
      m_fields(CDateRangeForm::FromToday(DateRangeToday()), !LocalTimeRangeLayout(owner)) {}

BOOL CLocalSearchTimeDlg::OnInitDialog() {
    CLocalPage::OnInitDialog();
    // The picture follows the layout chosen in the constructor, so background and fields agree.
    m_bmpForm.LoadBitmap(RangeLayout() ? IDB_SEARCH_RANGE_BG : IDB_SEARCH_TIME_BG);
    ILocalSearchHost* host = Owner()->Host();
    m_fields.Create(this, host ? host->DateFormat() : 0);
    m_fields.SetButtonCaption(IDS_PLAY);
    return TRUE;
}

void CLocalSearchTimeDlg::OnLabelClick(UINT id) {
    CLocalSearchDlg* w = Owner();
    m_fields.OnLabelClick(
        id, false,
        [&](int field, const ListPopupItems& items, bool four) {
            w->ShowListPopup(this, field, items, 0, four);
        },
        [&](int field, const SliderPopupItems& items) { w->ShowSliderPopup(this, field, items); });
}

void CLocalSearchTimeDlg::OnPlay() {
    CLocalSearchDlg* w = Owner();
    w->ClosePopups();
    const LocalTimePlay p = LocalTimePlayOf(m_fields.Form(), RangeLayout());
    w->PostPlay(p.t, p.t2, p.rangeMode);
}

BOOL CLocalSearchTimeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id == IDC_DATERANGE_BUTTON) {
        OnPlay();
        return TRUE;
    }
    if (id >= IDC_DATERANGE_LABEL_FIRST && id < IDC_DATERANGE_LABEL_FIRST + kDateRangeLabels) {
        OnLabelClick(id);
        return TRUE;
    }
    return CLocalPage::OnCommand(wParam, lParam);
}

BOOL CLocalSearchTimeDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpForm, 0, 0, kLocalPageW, kLocalPageH, TRUE, 0);
    return TRUE;
}

void CLocalSearchTimeDlg::OnMouseMove(UINT nFlags, CPoint point) {
    Owner()->ClosePopups();
    CLocalPage::OnMouseMove(nFlags, point);
}
