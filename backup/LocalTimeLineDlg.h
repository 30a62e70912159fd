// The local search window's day page: the downloaded recordings of the day the calendar chose, one strip
// row per channel on the remote day page's bar (same view, zoom, pan and picks), and Play, which scans
// the downloads from the picked second and closes the window.
#pragma once

#include <vector>

#include "backup/LocalCalendarDlg.h"
#include "backup/LocalPage.h"
#include "playback/TimeLineBar.h"

inline constexpr UINT IDD_LOCAL_TIME_LINE = 136;

// The remote model type whose legend, kind pictures and colours a local model shows.
int LocalTimeLineModelType(int localModelIndex);
// The kind index an entry draws channel c with, or -1: models 5/7 by the kind bits, 3 and 9 the kind
// byte (Alarm or Motion with the channel's second flag draws as 0), the others the kind byte 0-5.
int LocalTimeLineKindIndex(int localModelIndex, BYTE kind, DWORD channels, int channel);
// The day's entries as the bar's spans, in list order (model 6: the entry names its one channel).
std::vector<TimeLineSpan> LocalTimeLineSpans(int localModelIndex, const std::vector<LocalDayEntry>& entries);

class CLocalTimeLineDlg : public CLocalPage {
public:
    CLocalTimeLineDlg(CLocalSearchDlg* owner, int year, int month, int day,
                      std::vector<LocalDayEntry> entries);

    void OnSliderPick(int id, int hour, int minute, int second) override;
    void OnPlay();
    void OnPrev();
    int Selected() const { return m_nSelected; }
    void SetSelected(int seconds);
    // The wall-clock second Play scans from.
    DWORD PlayTime() const;
    const TimeLineView& View() const { return m_view; }
    const std::vector<TimeLineStrip>& Strips() const { return m_strips; }
    CSkinTextButton& PlayButton() { return m_btnPlay; }
    CSkinTextButton& PrevButton() { return m_btnPrev; }
    CPopupLabel& TimeLabel() { return m_lblTime; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnRButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point) override;

private:
    void Relayout();
    void OpenTimePopup();

    CSkinTextButton m_btnPlay, m_btnPrev;
    CSkinLabel m_lblCaption[19];
    CSkinLabel m_lblDate;
    CPopupLabel m_lblTime;
    CSkinLabel m_lblHour[4];
    CSkinLabel m_lblLegend[6];
    std::vector<TimeLineLegendItem> m_legend;
    std::vector<LocalDayEntry> m_entries;
    int m_nYear, m_nMonth, m_nDay;
    int m_nModelType = 1;
    int m_nSelected = 0;
    TimeLineView m_view;
    std::vector<TimeLineStrip> m_strips;
    TimeLineDrag m_drag;
};
