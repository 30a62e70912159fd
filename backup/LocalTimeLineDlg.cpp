/*
 * Shows one day's downloaded recordings as channel strips on a zoomable bar and plays from the
 * second the user picks. The entries passed to the constructor are kept as they came; Relayout
 * turns them into spans and then into strips for the current m_view, so it has to run after a
 * change of the view. Clicks, arrow keys and the time popup all set m_nSelected through
 * SetSelected, and Play joins that second with the page's date into the time it posts.
 */
#include "backup/LocalTimeLineDlg.h"

#include <algorithm>

#include "playback/CalendarMath.h"
#include "playback/SliderPopupDlg.h"
#include "records/ModelFamily.h"

int LocalTimeLineModelType(int m) {
    if (m == MF_S7000 || m == MF_VX3020) return 5;
    if (m == MF_N2150) return 6;
    if (m == MF_P6000 || m == MF_S5030) return 3;
    return 1;
}

int LocalTimeLineKindIndex(int m, BYTE kind, DWORD channels, int channel) {
    if (m == MF_S7000 || m == MF_VX3020) return TimeLineKindIndex(5, kind, channels, channel);
    if (kind > 5) return -1;
    // The low 16 bits of channels say which channels recorded, the high 16 carry a second flag for
    // each. With kind 2 and channels 0x00080008, channel 3 has bit 19 set and draws as 0; with
    // 0x00000008 it keeps kind 2.
    if ((m == MF_P6000 || m == MF_S5030) && (kind == 1 || kind == 2) && channel >= 0 && channel < 16 &&
        (channels & (1u << (16 + channel))))
        return 0;
    return kind;
}

std::vector<TimeLineSpan> LocalTimeLineSpans(int m, const std::vector<LocalDayEntry>& entries) {
    std::vector<TimeLineSpan> out;
    for (const LocalDayEntry& e : entries) {
        const auto start = static_cast<std::int32_t>(e.start), end = static_cast<std::int32_t>(e.end);
        if (m == MF_N2150) {
            // For this model channels is a channel number and not a mask: 5 means channel 5 alone.
            // Numbers from 16 up and kinds above 3 are dropped.
            if (e.channels < 16 && e.kind <= 3)
                out.push_back({static_cast<int>(e.channels), e.kind, start, end});
            continue;
        }
        // Here one entry can give several spans: a channels value of 0x5 yields one for channel 0
        // and one for channel 2, both with the entry's start and end.
        for (int c = 0; c < 16; ++c) {
            if (!(e.channels & (1u << c))) continue;
            const int k = LocalTimeLineKindIndex(m, e.kind, e.channels, c);
            if (k >= 0) out.push_back({c, k, start, end});
        }
    }
    return out;
}

// Month and day count from zero, so 31 December arrives as 11 and 30; values outside are clamped.
CLocalTimeLineDlg::CLocalTimeLineDlg(CLocalSearchDlg* owner, int year, int month, int day,
                                     std::vector<LocalDayEntry> entries)
    : CLocalPage(owner, IDD_LOCAL_TIME_LINE),
      m_entries(std::move(entries)),
      m_nYear(year),
      m_nMonth(std::clamp(month, 0, 11)),
      m_nDay(std::clamp(day, 0, 30)) {}

BOOL CLocalTimeLineDlg::OnInitDialog() {
    CLocalPage::OnInitDialog();
    ILocalSearchHost* host = Owner()->Host();
    // The type has to be known before the controls are made, as it is passed to them for the
    // legend. Without a host the page acts as a K7000, which gives type 1.
    m_nModelType = LocalTimeLineModelType(host ? host->ModelIndex() : MF_K7000);
    m_legend = CreateTimeLineControls(
        this, {&m_btnPlay, &m_btnPrev, m_lblCaption, &m_lblDate, &m_lblTime, m_lblHour, m_lblLegend},
        m_nModelType, TimeLineDateText(m_nYear, m_nMonth, m_nDay, host ? host->DateFormat() : 0));
    // No recorder to ask and no play to remember: Play is always there, the time starts at midnight.
    m_nSelected = 0;
    m_lblTime.SetText(TimeLineClockText(m_nSelected));
    Relayout();
    return TRUE;
}

void CLocalTimeLineDlg::Relayout() {
    const int model = Owner()->Host() ? Owner()->Host()->ModelIndex() : MF_K7000;
    m_strips =
        ComputeTimeLineSpanStrips(LocalTimeLineSpans(model, m_entries), m_view, m_nYear, m_nMonth, m_nDay);
    ShowTimeLineHourLabels(m_lblHour, m_view);
    Invalidate();
}

// The upper limit is inclusive, so the cursor can stand at the bar's right end, one second past
// the last one that can be played; PlayTime brings that back into the day.
void CLocalTimeLineDlg::SetSelected(int seconds) {
    m_nSelected = std::clamp(seconds, 0, kTimeLineDay);
    m_lblTime.SetText(TimeLineClockText(m_nSelected));
    Invalidate();
}

void CLocalTimeLineDlg::OnSliderPick(int, int hour, int minute, int second) {
    SetSelected(std::clamp(hour, 0, 23) * 3600 + std::clamp(minute, 0, 59) * 60 + std::clamp(second, 0, 59));
}

BOOL CLocalTimeLineDlg::OnEraseBkgnd(CDC* pDC) {
    CLocalPage::OnEraseBkgnd(pDC);
    PaintTimeLineBar(pDC, m_nModelType, m_strips, m_legend, m_drag,
                     [&](bool over) { PaintTimeLineCursor(pDC, m_view, m_nSelected, over); });
    return TRUE;
}

void CLocalTimeLineDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    Owner()->ClosePopups();
    // The mouse is captured only for a press the drag accepts, so that the release reaches this
    // page even outside its window. OnLButtonUp gives the capture back.
    if (m_drag.Press(point)) {
        SetCapture();
        CLocalPage::OnLButtonDown(nFlags, point);
    }
}

void CLocalTimeLineDlg::OnMouseMove(UINT nFlags, CPoint point) {
    if ((nFlags & MK_LBUTTON) && m_drag.Move(point))
        Invalidate();
    else
        Owner()->ClosePopups();
    CLocalPage::OnMouseMove(nFlags, point);
}

void CLocalTimeLineDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    int x = 0;
    const TimeLineDrag::Release r = m_drag.Up(point, &x);
    if (r == TimeLineDrag::Release::None) return CLocalPage::OnLButtonUp(nFlags, point);
    ReleaseCapture();
    // A click moves the cursor and leaves the view alone. The other outcome is a drag, which zooms
    // to the stretch between its start and x and so needs new strips.
    if (r == TimeLineDrag::Release::Click) {
        SetSelected(TimeLinePick(m_view, x));
    } else {
        m_view = TimeLineZoomIn(m_view, m_drag.start, x);
        Relayout();
    }
    Invalidate();
}

void CLocalTimeLineDlg::OnRButtonUp(UINT nFlags, CPoint point) {
    const TimeLineView before = m_view;
    m_view = TimeLineZoomOut(m_view);
    if (!(before == m_view)) Relayout();
    CLocalPage::OnRButtonUp(nFlags, point);
}

BOOL CLocalTimeLineDlg::OnMouseWheel(UINT, short zDelta, CPoint) {
    if (TimeLinePan(m_view, zDelta)) Relayout();
    return TRUE;
}

BOOL CLocalTimeLineDlg::PreTranslateMessage(MSG* pMsg) {
    // Caught here because a child control with the focus would otherwise get the key first. The
    // message still goes on to the base class after the cursor has moved.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_LEFT || pMsg->wParam == VK_RIGHT))
        SetSelected(TimeLineArrow(m_view, m_nSelected, pMsg->wParam == VK_RIGHT));
    return CLocalPage::PreTranslateMessage(pMsg);
}

void CLocalTimeLineDlg::OpenTimePopup() {
    SliderPopupItems items;
    items.count = 3;
    // Splits the second of the day for the three sliders: 45296 becomes 12, 34 and 56.
    items.value[0] = m_nSelected / 3600;
    items.value[1] = m_nSelected % 3600 / 60;
    items.value[2] = m_nSelected % 60;
    m_lblTime.GetWindowRect(&items.anchor);
    items.clickX = (items.anchor.right - items.anchor.left) / 2;
    items.clickY = (items.anchor.bottom - items.anchor.top) / 2;
    items.width = 358;
    Owner()->ShowSliderPopup(this, 3, items);
}

DWORD CLocalTimeLineDlg::PlayTime() const {
    // 24:00:00 (the bar's right end) is the day's last second.
    const int sel = std::min(m_nSelected, kTimeLineDay - 1);
    // With the cursor at 86400, sel is 86399 and splits into 23, 59 and 59; without the limit the
    // hour would be 24.
    return static_cast<DWORD>(
        CalendarSeconds({m_nYear, m_nMonth, m_nDay, sel / 3600, sel % 3600 / 60, sel % 60}));
}

void CLocalTimeLineDlg::OnPlay() {
    Owner()->ClosePopups();
    Owner()->PostPlay(PlayTime());
}

void CLocalTimeLineDlg::OnPrev() {
    Owner()->ClosePopups();
    Owner()->PostShowPage(LocalPage::Calendar);
}

BOOL CLocalTimeLineDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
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
        // The date cannot be edited on this page, so a click on it only closes an open popup.
        case IDC_TIMELINE_DATE:
            Owner()->ClosePopups();
            return TRUE;
        default:
            return CLocalPage::OnCommand(wParam, lParam);
    }
}
