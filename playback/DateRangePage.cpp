/*
 * Carries events between the date and time fields of a search page and the remote panel. A label
 * click goes to m_fields, which calls back with the items for a list or slider popup; the panel
 * opens it, and the pick comes back through OnListPick or OnSliderPick. Derived pages supply what
 * the button does in OnAction.
 */
#include "playback/DateRangePage.h"

CDateRangePage::CDateRangePage(CRemotePanelDlg* panel, PanelPage slot, const CDateRangeForm& form,
                               bool oneMoment, UINT background)
    : CPanelPage(panel, slot), m_fields(form, oneMoment), m_nBackground(background) {}

BOOL CDateRangePage::OnInitDialog() {
    CPanelPage::OnInitDialog();
    m_bmpBack.LoadBitmap(m_nBackground);
    IRemotePanelHost* host = Panel()->Host();
    // With no host the date parts fall back to format 0, year first.
    m_fields.Create(this, host ? host->DateFormat() : 0);
    return TRUE;
}

void CDateRangePage::OnLabelClick(UINT id) {
    CRemotePanelDlg& p = *Panel();
    m_fields.OnLabelClick(
        id, p.Waiting(),
        [&](int field, const ListPopupItems& items, bool four) {
            p.ShowListPopup(this, field, items, 0, four);
        },
        [&](int field, const SliderPopupItems& items) { p.ShowSliderPopup(this, field, items); });
}

void CDateRangePage::OnListPick(int listId, int index) {
    m_fields.OnListPick(listId, index);
}

void CDateRangePage::OnSliderPick(int id, int hour, int minute, int second) {
    m_fields.OnSliderPick(id, hour, minute, second);
}

BOOL CDateRangePage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id == IDC_DATERANGE_BUTTON) {
        OnAction();
        return TRUE;
    }
    if (id >= IDC_DATERANGE_LABEL_FIRST && id < IDC_DATERANGE_LABEL_FIRST + kDateRangeLabels) {
        OnLabelClick(id);
        return TRUE;
    }
    return CPanelPage::OnCommand(wParam, lParam);
}

BOOL CDateRangePage::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}

void CDateRangePage::OnMouseMove(UINT nFlags, CPoint point) {
    // Moving the mouse over the page itself dismisses the popups before the base class sees the
    // move.
    Panel()->ClosePopups();
    CPanelPage::OnMouseMove(nFlags, point);
}
