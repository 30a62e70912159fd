/*
 * Lets the user bound a part of one day with a start and an end marker, asks for the size of that
 * range and then for its data. A bar click, an arrow or a popup time first goes through a free
 * function that works out the new second of the selected marker, or -1, without changing anything.
 * MoveMark then stores the result in m_marks, updates the label, resets m_start and repaints. Both
 * requests are built from those same markers, after open popups have been closed, so that a time
 * still being edited is counted.
 */
#include "playback/BackupTimeRangeDlg.h"

#include <algorithm>
#include <array>

#include "platform/resources/ResourceStrings.h"
#include "playback/CalendarMath.h"
#include "playback/SliderPopupDlg.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kBackupRangeInk = RGB(60, 60, 120), kBackupRangeHover = RGB(0, 210, 230);
constexpr COLORREF kBackupRangeFill = RGB(28, 32, 40);
constexpr COLORREF kBackupStartMark = RGB(0, 255, 255), kBackupEndMark = RGB(255, 255, 0);

// The controls this page adds to the time line's, then the places it gives the time line's own.
constexpr std::array<DlgControl, 7> kBackupTimeRangeControls = {{
    {IDC_TIMERANGE_CALCULATE,
     CtlClass::Button,
     {2, 396, 99, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_TIMERANGE_SPARE, CtlClass::Button, {304, 396, 401, 418}, IDB_SAVEDPOS_BUTTON, BS_PUSHBUTTON},
    {IDC_TIMERANGE_START_MARK, CtlClass::Button, {105, 7, 120, 22}, 0, WS_VISIBLE | BS_AUTOCHECKBOX},
    {IDC_TIMERANGE_START_MARK + 1, CtlClass::Button, {105, 30, 120, 45}, 0, WS_VISIBLE | BS_AUTOCHECKBOX},
    {IDC_TIMERANGE_END_DATE, CtlClass::Static, {130, 31, 250, 45}, IDB_VALUE_LABEL, WS_VISIBLE | SS_NOTIFY},
    {IDC_TIMERANGE_END_TIME, CtlClass::Static, {260, 31, 390, 45}, IDB_VALUE_LABEL, WS_VISIBLE | SS_NOTIFY},
    {IDC_TIMERANGE_SIZE, CtlClass::Static, {103, 400, 200, 414}, IDB_VALUE_LABEL, WS_VISIBLE | SS_NOTIFY},
}};
// Just the id and the rectangle of these rows are read, to move controls that the base dialog has
// already created; class, picture and style stay 0.
constexpr DlgControl kBackupTimeRangePlaces[] = {
    {IDC_TIMERANGE_BACKUP, CtlClass::Button, {304, 396, 401, 418}, 0, 0},
    {IDC_TIMERANGE_PREV, CtlClass::Button, {205, 396, 302, 418}, 0, 0},
    {IDC_TIMELINE_DATE, CtlClass::Static, {130, 8, 250, 22}, 0, 0},
    {IDC_TIMERANGE_START_TIME, CtlClass::Static, {260, 8, 390, 22}, 0, 0},
};

// The time line's caption font and colours.
void BackupTimeRangeButton(CSkinTextButton& b) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.m_crCaption[0] = RGB(255, 255, 255);
    b.m_crCaption[1] = b.m_crCaption[2] = RGB(98, 235, 241);
    b.m_crCaption[3] = RGB(179, 185, 190);
}

}  // namespace

// The test runs twice, in pixels and then in seconds. One pixel can stand for many seconds, so a
// click on the other marker's own pixel passes the first test and may still pick a second beyond
// that marker. The end of the day is cut back to its last second.
int BackupMarkClick(const TimeLineView& v, const BackupMarks& m, int x) {
    const int xs = TimeLineX(v, m.at[0]), xe = TimeLineX(v, m.at[1]);
    if (m.selected == 0 && x > xe) return -1;
    if (m.selected == 1 && x < xs) return -1;
    const int t = TimeLinePick(v, x);
    if (m.selected == 0 ? t > m.at[1] : t < m.at[0]) return -1;
    return std::min(t, kTimeLineDay - 1);
}

int BackupMarkArrow(const TimeLineView& v, const BackupMarks& m, bool right) {
    // The step is at least one second, so an arrow still moves the marker when secondsPerPixel is
    // 0. At 60 seconds per pixel, a start at 3600 moves right to 3660 and is refused if the end is
    // at 3659; landing exactly on the other marker is allowed.
    const int step = std::max(v.secondsPerPixel, 1) * (right ? 1 : -1);
    const int t = m.at[m.selected] + step;
    if (m.selected == 0 && (t < 0 || t > m.at[1])) return -1;
    if (m.selected == 1 && (t < m.at[0] || t > kTimeLineDay - 1)) return -1;
    return t;
}

int BackupMarkPicked(const BackupMarks& m, int seconds) {
    const int t = std::clamp(seconds, 0, kTimeLineDay - 1);
    // An unchanged time counts as refused, so closing the popup without a change does not make
    // MoveMark reset a size already calculated.
    if (t == m.at[m.selected]) return -1;
    if (m.selected == 0 ? t > m.at[1] : t < m.at[0]) return -1;
    return t;
}

CRect BackupRangeRect(const TimeLineView& v, const BackupMarks& m) {
    const int xs = std::max(TimeLineX(v, m.at[0]), kTimeLineLeft);
    // The end pixel belongs to the range and a rectangle's right edge does not, hence the + 1
    // below. Two markers on one visible pixel therefore give a strip one pixel wide, not an empty
    // one.
    const int xe = std::min(TimeLineX(v, m.at[1]), kTimeLineRight - 1);
    if (xe < xs) return CRect();
    return CRect(xs, kTimeLineTop, xe + 1, kTimeLineBottom);
}

CBackupTimeRangeDlg::CBackupTimeRangeDlg(CRemotePanelDlg* panel, int year, int month, int day)
    : CSearchTimeLineDlg(panel, PanelPage::BackupTimeRange, year, month, day), m_start(*panel, *this) {}

CPanelPage* CBackupTimeRangeDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs& a) {
    return new CBackupTimeRangeDlg(&panel, a.year, a.month, a.day);
}

BOOL CBackupTimeRangeDlg::OnInitDialog() {
    CSearchTimeLineDlg::OnInitDialog();
    CreateDlgControls(this, kBackupTimeRangeControls,
                      {&m_btnCalculate, &m_btnSpare, &m_chkMark[0], &m_chkMark[1], &m_lblEndDate,
                       &m_lblEndTime, &m_lblSize},
                      SkinDlgControl);
    // Creation is followed by an explicit move for each row, then by the new places for the base
    // dialog's controls, so this page's rectangles have the last word.
    for (const DlgControl& row : kBackupTimeRangeControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    for (const DlgControl& row : kBackupTimeRangePlaces)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    BackupTimeRangeButton(m_btnCalculate);
    BackupTimeRangeButton(m_btnSpare);
    m_btnCalculate.SetCaption(0, LoadResString(IDS_CALCULATE), TRUE);
    m_btnPlay.SetCaption(0, LoadResString(IDS_ARCHIVE), TRUE);
    m_btnPlay.ShowWindow(SW_SHOW);
    // The spare button has the same rectangle as the Backup button, so it must stay hidden while
    // that one is shown.
    m_btnSpare.ShowWindow(SW_HIDE);
    for (CSkinCheckButton& c : m_chkMark)
        c.SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0, 0);
    m_lblCaption[0].SetText(LoadResString(IDS_START));
    m_lblCaption[1].SetText(LoadResString(IDS_END));
    IRemotePanelHost* host = Panel()->Host();
    m_lblEndDate.SetStyle(kBackupRangeInk, kBackupRangeInk, 0, FALSE, TRUE, 9, "Arial Bold");
    m_lblEndDate.SetText(TimeLineDateText(m_nYear, m_nMonth, m_nDay, host ? host->DateFormat() : 0));
    m_lblEndTime.SetStyle(kBackupRangeHover, kBackupRangeInk, 0, TRUE, TRUE, 9, "Arial Bold");
    m_lblSize.SetStyle(kBackupRangeInk, kBackupRangeInk, 0, FALSE, TRUE, 9, "Arial Bold");
    m_marks = BackupMarks{};
    m_nSelected = 0;
    m_lblTime.SetText(TimeLineClockText(m_marks.at[0]));
    m_lblEndTime.SetText(TimeLineClockText(m_marks.at[1]));
    SelectMark(0);
    m_start.Attach(&m_btnCalculate, &m_btnPlay, &m_lblSize);
    m_start.Reset(true);
    Invalidate();
    return TRUE;
}

DWORD CBackupTimeRangeDlg::MarkSeconds(int which) const {
    const int t = m_marks.at[which ? 1 : 0];
    // Month and day are passed on as zero-based indexes, which is how CalendarFields keeps them. A
    // marker at 45296 splits into 12:34:56; on 1 January 2000 (month 0, day 0) the result is
    // 946684800 + 45296 = 946730096.
    return static_cast<DWORD>(CalendarSeconds({m_nYear, m_nMonth, m_nDay, t / 3600, t % 3600 / 60, t % 60}));
}

PanelRequest CBackupTimeRangeDlg::RangeRequest(bool data) const {
    return BackupRangeReq(data, Panel()->m_dwChannelMask, MarkSeconds(0), MarkSeconds(1));
}

void CBackupTimeRangeDlg::SelectMark(int which) {
    // The marks are auto check boxes that toggle themselves when clicked. Setting both here keeps
    // exactly one checked, even when the user clicks the one that was already on.
    m_marks.selected = which ? 1 : 0;
    for (int k = 0; k < 2; ++k) m_chkMark[k].SetCheck(k == m_marks.selected ? BST_CHECKED : BST_UNCHECKED);
}

void CBackupTimeRangeDlg::MoveMark(int seconds) {
    // A refused move leaves at once, so the marker, its label and the calculated size all stay as
    // they were.
    if (seconds < 0) return;
    m_marks.at[m_marks.selected] = seconds;
    MarkLabel(m_marks.selected).SetText(TimeLineClockText(seconds));
    m_start.Reset(true);  // a moved range is measured again before it is backed up
    Invalidate();
}

void CBackupTimeRangeDlg::OnBarClick(int x) {
    MoveMark(BackupMarkClick(m_view, m_marks, x));
}

void CBackupTimeRangeDlg::OnArrow(bool right) {
    MoveMark(BackupMarkArrow(m_view, m_marks, right));
}

// The popup's id is not needed: OpenMarkPopup selected the marker before it opened the popup, and
// the picked time goes to the selected marker. Each part is clamped by itself, so an hour of 24
// becomes 23.
void CBackupTimeRangeDlg::OnSliderPick(int, int hour, int minute, int second) {
    const int t = std::clamp(hour, 0, 23) * 3600 + std::clamp(minute, 0, 59) * 60 + std::clamp(second, 0, 59);
    MoveMark(BackupMarkPicked(m_marks, t));
}

void CBackupTimeRangeDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    if (Panel()->Waiting()) return;  // the size query is out: the range stays as it was asked
    CSearchTimeLineDlg::OnLButtonDown(nFlags, point);
}

void CBackupTimeRangeDlg::PaintMarks(CDC* pDC, bool overStrips) {
    // Painting takes two calls: with overStrips false the range is filled as a background, with
    // overStrips true the two marker lines are drawn.
    if (!overStrips) {
        const CRect rc = BackupRangeRect(m_view, m_marks);
        if (!rc.IsRectEmpty()) pDC->FillSolidRect(&rc, kBackupRangeFill);
        return;
    }
    for (int k = 0; k < 2; ++k) {
        const int x = TimeLineX(m_view, m_marks.at[k]);
        // A zoomed or scrolled view can leave a marker outside the bar; its line is then skipped,
        // not drawn at the edge. With both markers on one pixel the end line is drawn last and
        // covers the start line.
        if (x < kTimeLineLeft || x >= kTimeLineRight) continue;
        CPen pen(PS_SOLID, 1, k == 0 ? kBackupStartMark : kBackupEndMark);
        CPen* old = pDC->SelectObject(&pen);
        pDC->MoveTo(x, kTimeLineTop);
        pDC->LineTo(x, kTimeLineBottom);
        // The old pen goes back before the local pen is destroyed, because GDI must not delete a
        // pen that is still selected into a device context.
        pDC->SelectObject(old);
    }
}

void CBackupTimeRangeDlg::OpenMarkPopup(int which) {
    if (Panel()->Waiting()) return;
    // The selection has to come first, since OnSliderPick applies the picked time to whichever
    // marker is selected.
    SelectMark(which);
    const int t = m_marks.at[which];
    SliderPopupItems items;
    items.count = 3;
    items.value[0] = t / 3600;
    items.value[1] = t % 3600 / 60;
    items.value[2] = t % 60;
    MarkLabel(which).GetWindowRect(&items.anchor);
    items.clickX = (items.anchor.right - items.anchor.left) / 2;
    items.clickY = (items.anchor.bottom - items.anchor.top) / 2;
    items.width = 358;
    Panel()->ShowSliderPopup(this, which ? 3 : 1, items);
}

void CBackupTimeRangeDlg::OnCalculate() {
    // A time popup still open delivers its time as it goes: the request is built after that.
    Panel()->ClosePopups();
    m_start.Calculate(RangeRequest(false));
}

void CBackupTimeRangeDlg::OnTransferSize(DWORD sizeKB) {
    m_start.OnSize(sizeKB);
}

void CBackupTimeRangeDlg::OnBackup() {
    Panel()->ClosePopups();
    m_start.Backup(RangeRequest(true));
}

void CBackupTimeRangeDlg::OnPrevPage() {
    CRemotePanelDlg& p = *Panel();
    // Popups are closed even when the page then stays because a request is still waiting.
    p.ClosePopups();
    if (p.Waiting()) return;
    p.PostOpenPage(PanelPage::BackupCalendar);  // the calendar there is, or a new one; this page goes
}

BOOL CBackupTimeRangeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Ids handled here return without reaching the base dialog. That matters for
    // IDC_TIMERANGE_BACKUP, which is the id of the base's Play button: on this page it starts the
    // backup instead. A click on the end date or the size label does no more than close open
    // popups.
    switch (LOWORD(wParam)) {
        case IDC_TIMERANGE_CALCULATE:
            OnCalculate();
            return TRUE;
        case IDC_TIMERANGE_BACKUP:
            OnBackup();
            return TRUE;
        case IDC_TIMERANGE_PREV:
            OnPrevPage();
            return TRUE;
        case IDC_TIMERANGE_START_MARK:
        case IDC_TIMERANGE_START_MARK + 1:
            SelectMark(static_cast<int>(LOWORD(wParam) - IDC_TIMERANGE_START_MARK));
            return TRUE;
        case IDC_TIMERANGE_START_TIME:
            OpenMarkPopup(0);
            return TRUE;
        case IDC_TIMERANGE_END_TIME:
            OpenMarkPopup(1);
            return TRUE;
        case IDC_TIMERANGE_END_DATE:
        case IDC_TIMERANGE_SIZE:
            Panel()->ClosePopups();
            return TRUE;
        default:
            return CSearchTimeLineDlg::OnCommand(wParam, lParam);
    }
}
