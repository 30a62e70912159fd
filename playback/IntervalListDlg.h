// The older generation's interval list: the recorded intervals a "Time set" range kept, one row each;
// a click shows the entry's span on the slider, the slider picks a second inside it and Start takes it.
// Mode 0 remote play, 1 local play, 2 download start, 3 download end (the list from the start's entry).
#pragma once

#include <vector>

#include "platform/ui/ListCtrl.h"
#include "playback/TimeSetRules.h"
#include "ui/SkinButton.h"
#include "ui/SkinFrame.h"
#include "ui/SkinLabel.h"
#include "ui/SkinSlider.h"

inline constexpr UINT IDD_INTERVAL_LIST = 20260;
inline constexpr UINT IDC_INTERVAL_LIST = 20261, IDC_INTERVAL_SLIDER = 20262, IDC_INTERVAL_CENTRE = 20263,
                      IDC_INTERVAL_LEFT = 20264, IDC_INTERVAL_RIGHT = 20265, IDC_INTERVAL_START = 20266;

// Column c (0-4) of the row numbered `number` (from 1): the number, the start's year, month and day,
// and "hh:mm:ss - hh:mm:ss" of start and end; negative times as 0.
CString IntervalListRowText(const RecordingListEntry& e, int number, int column);

class CIntervalListDlg : public CDialog, public CSkinPainter {
public:
    // Mode 3 shows the entries from startRow on, the first with downloadStart as its base.
    CIntervalListDlg(CWnd* owner, IntervalListMode mode, std::vector<RecordingListEntry> entries,
                     int startRow = 0, std::int32_t downloadStart = 0);

    // A click on list row r (a row past the list changes nothing).
    void OnRowClick(int r);
    void OnStart();
    // The slider at p: the centre label as Start would take it, or once let go as base + p.
    void OnSliderMove(int p);
    void OnSliderRelease(int p);

    // After IDOK.
    int Selected() const { return m_nSelected; }
    std::int32_t ChosenTime() const { return m_nChosen; }
    int StartRow() const { return m_nStartRow; }
    std::int32_t DownloadStart() const { return m_nDownloadStart; }
    const IntervalListRange& Range() const { return m_range; }

    CListCtrl m_list;
    CSkinSlider m_slider;
    CSkinTextButton m_btnStart, m_btnCancel;
    CSkinLabel m_lblCentre, m_lblLeft, m_lblRight;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;

private:
    void ShowSelectedRange();

    CSkinFrame m_frame;
    CSkinLabel m_lblTitle;
    IntervalListMode m_mode;
    std::vector<RecordingListEntry> m_entries;
    int m_nStartRow, m_nSelected = -1;
    std::int32_t m_nDownloadStart, m_nChosen = 0;
    IntervalListRange m_range;
    CBitmap m_bmpBack;
};
