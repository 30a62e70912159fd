// The date-time pages of the remote panel (interval search, event time, time search): a start and an
// end date and time, or one moment, edited through the panel's list and slider popups, and one button
// at the bottom right that the page gives its action.
#pragma once

#include "playback/DateRangeFields.h"
#include "playback/RemotePanelDlg.h"

class CDateRangePage : public CPanelPage {
public:
    CDateRangePage(CRemotePanelDlg* panel, PanelPage slot, const CDateRangeForm& form, bool oneMoment,
                   UINT background);

    void OnListPick(int listId, int index) override;
    void OnSliderPick(int id, int hour, int minute, int second) override;
    const CDateRangeForm& Form() const { return m_fields.Form(); }
    bool OneMoment() const { return m_fields.OneMoment(); }
    CPopupLabel& Label(UINT id) { return m_fields.Label(id); }
    CSkinTextButton& Button() { return m_fields.Button(); }
    // Opens the popup of a date part or time label (ignored while the panel waits in the range layout).
    void OnLabelClick(UINT id);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    virtual void OnAction() = 0;
    void SetButtonCaption(UINT caption) { m_fields.SetButtonCaption(caption); }

private:
    CDateRangeFields m_fields;
    UINT m_nBackground;
    CBitmap m_bmpBack;
};
