// The local search window's Date/Time page: the moment (models with a range reader: the start and end)
// from which the downloaded recordings are to play, edited with the remote time search's fields and
// popups; Play scans the downloads and closes the window.
#pragma once

#include "backup/LocalPage.h"
#include "playback/DateRangeFields.h"

inline constexpr UINT IDD_LOCAL_SEARCH_TIME = 140;

// What Play hands the scan: point mode from t, or range mode t to t2. An end left at 2037-12-31
// 23:59:59 plays a point from the start.
struct LocalTimePlay {
    DWORD t = 0, t2 = 0;
    bool rangeMode = false;
    bool operator==(const LocalTimePlay&) const = default;
};
LocalTimePlay LocalTimePlayOf(const CDateRangeForm& form, bool rangeLayout);

class CLocalSearchTimeDlg : public CLocalPage {
public:
    explicit CLocalSearchTimeDlg(CLocalSearchDlg* owner);
    void OnListPick(int listId, int index) override { m_fields.OnListPick(listId, index); }
    void OnSliderPick(int id, int hour, int minute, int second) override {
        m_fields.OnSliderPick(id, hour, minute, second);
    }
    void OnPlay();
    void OnLabelClick(UINT id);
    bool RangeLayout() const { return !m_fields.OneMoment(); }
    const CDateRangeForm& Form() const { return m_fields.Form(); }
    CPopupLabel& Label(UINT id) { return m_fields.Label(id); }
    CSkinTextButton& PlayButton() { return m_fields.Button(); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;

private:
    CDateRangeFields m_fields;
    CBitmap m_bmpForm;
};
