/*
 * Lets the user pick a second of one day on a zoomable bar and play from it. Two values drive the
 * page: m_view, the visible stretch of the day, and m_nSelected, the picked second. Whatever
 * changes the view has to go through Relayout, which rebuilds strips and hour labels; a new pick
 * goes through SetSelected, which only updates the clock text and repaints. Mouse input passes
 * through m_drag, which tells a click from a zoom.
 */
#include "playback/SearchTimeLineDlg.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "platform/resources/ResourceStrings.h"
#include "playback/CalendarMath.h"
#include "playback/EventListDlg.h"
#include "playback/SliderPopupDlg.h"
#include "records/CommandCodes.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

CSearchTimeLineDlg::CSearchTimeLineDlg(CRemotePanelDlg* panel, int year, int month, int day)
    : CSearchTimeLineDlg(panel, PanelPage::SearchTimeLine, year, month, day) {}

// Month and day are zero-based indexes, as TimeLineDateText adds one to both. A derived page
// passes its own slot here and overrides the marks, click and arrow hooks.
CSearchTimeLineDlg::CSearchTimeLineDlg(CRemotePanelDlg* panel, PanelPage slot, int year, int month, int day)
    : CPanelPage(panel, slot), m_nYear(year), m_nMonth(month), m_nDay(day) {}

CPanelPage* CSearchTimeLineDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs& a) {
    return new CSearchTimeLineDlg(&panel, a.year, a.month, a.day);
}

BOOL CSearchTimeLineDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    CRemotePanelDlg& p = *Panel();
    IRemotePanelHost* host = p.Host();
    const int type = p.ModelType();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    m_legend = CreateTimeLineControls(
        this, {&m_btnPlay, &m_btnPrev, m_lblCaption, &m_lblDate, &m_lblTime, m_lblHour, m_lblLegend}, type,
        TimeLineDateText(m_nYear, m_nMonth, m_nDay, host ? host->DateFormat() : 0));

    const PanelScreens screens = host ? host->PlayScreens() : PanelScreens{};
    if (screens.singleMode)
        m_btnPlay.ShowWindow(SW_HIDE);
    else
        m_btnPlay.EnableButton(EventPlayAvailable(screens, host && host->ConnInfo().present) ? TRUE : FALSE);
    const PlayOrigin o = host ? host->GetPlayOrigin() : PlayOrigin{};
    m_nSelected = 0;
    // Only the time of day is taken from an active origin: a start of 90061 leaves 3661, shown as
    // 01 : 01 : 01. A start with its top bit set counts as negative and gives 0.
    if (o.active)
        m_nSelected = static_cast<int>(static_cast<std::int32_t>(o.start) < 0 ? 0 : o.start % 86400);
    m_lblTime.SetText(TimeLineClockText(m_nSelected));
    Relayout();
    return TRUE;
}

void CSearchTimeLineDlg::Relayout() {
    int count = 0;
    const int type = Panel()->ModelType();
    const std::vector<BYTE> recs = Panel()->DayRecords(type == 6, &count);
    // The reported count is cut to what the buffer really holds, so the strip computation cannot
    // read past its end. Records are 12 bytes for type 6 and 24 otherwise: 120 bytes allow at most
    // 10 or 5 records.
    count = std::clamp(count, 0, static_cast<int>(recs.size() / (type == 6 ? 12 : 24)));
    m_strips = ComputeTimeLineStrips(type, recs.data(), count, Panel()->m_dwChannelMask, m_view, m_nYear,
                                     m_nMonth, m_nDay);
    UpdateHourLabels();
    Invalidate();
}

void CSearchTimeLineDlg::UpdateHourLabels() {
    ShowTimeLineHourLabels(m_lblHour, m_view);
}

// The upper bound kTimeLineDay is itself allowed, so the cursor can stand at the very end of the
// day; OnPlay steps that value back by one second.
void CSearchTimeLineDlg::SetSelected(int seconds) {
    m_nSelected = std::clamp(seconds, 0, kTimeLineDay);
    m_lblTime.SetText(TimeLineClockText(m_nSelected));
    Invalidate();
}

// Receives the popup's values when it goes. Each part is clamped by itself, so the largest result
// is 23 * 3600 + 59 * 60 + 59 = 86399. The id is ignored, since this page opens only one slider
// popup.
void CSearchTimeLineDlg::OnSliderPick(int, int hour, int minute, int second) {
    SetSelected(std::clamp(hour, 0, 23) * 3600 + std::clamp(minute, 0, 59) * 60 + std::clamp(second, 0, 59));
}

BOOL CSearchTimeLineDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    // PaintMarks is virtual and is called back twice, before and after the strips, so a derived
    // page can put its own marks in both layers.
    PaintTimeLineBar(pDC, Panel()->ModelType(), m_strips, m_legend, m_drag,
                     [&](bool over) { PaintMarks(pDC, over); });
    return TRUE;
}

void CSearchTimeLineDlg::PaintMarks(CDC* pDC, bool overStrips) {
    PaintTimeLineCursor(pDC, m_view, m_nSelected, overStrips);
}

void CSearchTimeLineDlg::OnBarClick(int x) {
    SetSelected(TimeLinePick(m_view, x));
}

void CSearchTimeLineDlg::OnArrow(bool right) {
    SetSelected(TimeLineArrow(m_view, m_nSelected, right));
}

void CSearchTimeLineDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    Panel()->ClosePopups();
    if (m_drag.Press(point)) {
        // Capture keeps the moves and the release coming here when the pointer leaves the page. A
        // press outside the bar takes none and does not reach the base class.
        SetCapture();
        CPanelPage::OnLButtonDown(nFlags, point);
    }
}

void CSearchTimeLineDlg::OnMouseMove(UINT nFlags, CPoint point) {
    if ((nFlags & MK_LBUTTON) && m_drag.Move(point))
        Invalidate();
    else
        Panel()->ClosePopups();
    CPanelPage::OnMouseMove(nFlags, point);
}

void CSearchTimeLineDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    int x = 0;
    const TimeLineDrag::Release r = m_drag.Up(point, &x);
    if (r == TimeLineDrag::Release::None) return CPanelPage::OnLButtonUp(nFlags, point);
    ReleaseCapture();
    if (r == TimeLineDrag::Release::Click) {
        OnBarClick(x);
    } else {
        // The zoom needs both ends of the drag: Up hands back the release x and leaves
        // m_drag.start as the press set it.
        m_view = TimeLineZoomIn(m_view, m_drag.start, x);
        Relayout();
    }
    Invalidate();
}

void CSearchTimeLineDlg::OnRButtonUp(UINT nFlags, CPoint point) {
    const TimeLineView before = m_view;
    m_view = TimeLineZoomOut(m_view);
    // The view is compared with its earlier value so that the day's records are fetched and laid
    // out again only when zooming out changed something.
    if (!(before == m_view)) Relayout();
    CPanelPage::OnRButtonUp(nFlags, point);
}

BOOL CSearchTimeLineDlg::OnMouseWheel(UINT, short zDelta, CPoint) {
    if (TimeLinePan(m_view, zDelta)) Relayout();
    return TRUE;
}

// Arrow keys are caught here because a focused child control would otherwise get them first. The
// message still goes on to the base class afterwards.
BOOL CSearchTimeLineDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_LEFT || pMsg->wParam == VK_RIGHT))
        OnArrow(pMsg->wParam == VK_RIGHT);
    return CPanelPage::PreTranslateMessage(pMsg);
}

void CSearchTimeLineDlg::OpenTimePopup() {
    if (Panel()->Waiting()) return;
    SliderPopupItems items;
    items.count = 3;
    // Splits the second of the day for the three sliders: 45296 becomes 12, 34 and 56.
    // OnSliderPick puts them together again.
    items.value[0] = m_nSelected / 3600;
    items.value[1] = m_nSelected % 3600 / 60;
    items.value[2] = m_nSelected % 60;
    m_lblTime.GetWindowRect(&items.anchor);
    items.clickX = (items.anchor.right - items.anchor.left) / 2;
    items.clickY = (items.anchor.bottom - items.anchor.top) / 2;
    items.width = 358;
    Panel()->ShowSliderPopup(this, 3, items);
}

void CSearchTimeLineDlg::OnPlay() {
    CRemotePanelDlg& p = *Panel();
    p.ClosePopups();
    IRemotePanelHost* host = p.Host();
    // A pick at the end of the day would fall on the next one, so the last second of this day is
    // sent instead.
    const int sel = std::min(m_nSelected, kTimeLineDay - 1);
    const DWORD t = static_cast<DWORD>(
        CalendarSeconds({m_nYear, m_nMonth, m_nDay, sel / 3600, sel % 3600 / 60, sel % 60}));
    if (p.SendPanelRequest(DayTimeLinePlayReq(p.m_dwChannelMask, t), false, false) && host) {
        PlayOrigin o;
        o.active = 1;
        o.originPage = PlayOrigin::kDayTimeLine;
        o.start = t;
        o.mask = p.m_dwChannelMask;
        host->SetPlayOrigin(o, 0, 0);
    }
    p.Close();
}

void CSearchTimeLineDlg::OnPrev() {
    CRemotePanelDlg& p = *Panel();
    p.ClosePopups();
    p.PostOpenPage(PanelPage::SearchCalendar);  // the calendar there is, or a new one; this page goes
}

// Only the control id is looked at, not the notification code. The date and time labels have
// SS_NOTIFY in the control table, which is what makes a static control report clicks to its
// parent.
BOOL CSearchTimeLineDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDC_TIMELINE_PLAY:
            OnPlay();
            return TRUE;
        case IDC_TIMELINE_PREV:
            OnPrev();
            return TRUE;
        case IDC_TIMELINE_TIME:
            OpenTimePopup();
            return TRUE;
        case IDC_TIMELINE_DATE:
            Panel()->ClosePopups();
            return TRUE;
        default:
            return CPanelPage::OnCommand(wParam, lParam);
    }
}
