// The remote panel's day page: one strip row per channel over the day, coloured by recording kind, a
// view the user zooms and pans, a start time picked on the bar, by the arrows or the time popup, and
// Play, which asks the recorder to play from that second and closes the panel.
#pragma once

#include <vector>

#include "playback/ListPopupDlg.h"
#include "playback/RemotePanelDlg.h"
#include "playback/TimeLineBar.h"
#include "playback/TimeLineView.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SEARCH_TIME_LINE = 227;
class CSearchTimeLineDlg : public CPanelPage {
public:
    CSearchTimeLineDlg(CRemotePanelDlg* panel, int year, int month, int day);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    void OnSliderPick(int id, int hour, int minute, int second) override;
    void OnPlay();
    void OnPrev();
    int Selected() const { return m_nSelected; }
    void SetSelected(int seconds);
    const TimeLineView& View() const { return m_view; }
    const std::vector<TimeLineStrip>& Strips() const { return m_strips; }
    CSkinTextButton& PlayButton() { return m_btnPlay; }
    CSkinLabel& TimeLabel() { return m_lblTime; }
    CSkinLabel& HourLabel(int k) { return m_lblHour[k]; }

protected:
    // The backup time range: the same bar in its own slot, with its own marks and picks.
    CSearchTimeLineDlg(CRemotePanelDlg* panel, PanelPage slot, int year, int month, int day);
    // What lies on the bar besides the strips (under them, or over them), a click's pick, an arrow.
    virtual void PaintMarks(CDC* pDC, bool overStrips);
    virtual void OnBarClick(int x);
    virtual void OnArrow(bool right);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnRButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point) override;

    void Relayout();
    void UpdateHourLabels();
    void OpenTimePopup();

    CSkinTextButton m_btnPlay, m_btnPrev;
    CSkinLabel m_lblCaption[19];  // 790-808
    CSkinLabel m_lblDate;
    CPopupLabel m_lblTime;
    CSkinLabel m_lblHour[4];
    CSkinLabel m_lblLegend[6];
    std::vector<TimeLineLegendItem> m_legend;
    CBitmap m_bmpBack;
    int m_nYear, m_nMonth, m_nDay;
    int m_nSelected = 0;
    TimeLineView m_view;
    std::vector<TimeLineStrip> m_strips;
    TimeLineDrag m_drag;
};
