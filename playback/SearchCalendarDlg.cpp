/*
 * Turns the recorder's month records into a clickable calendar of one year. Free functions decode
 * the records into a CalendarYearView, search for a year with recordings and fill the grid's
 * controls; the page class keeps its own copy of the records and decodes them again when another
 * year is picked. The view has to be refreshed before the days are laid out, since the day buttons
 * take their marks from it. A click on a marked day stores the pick in the panel and goes out
 * through AskDay.
 */
#include "playback/SearchCalendarDlg.h"

#include <algorithm>
#include <array>

#include "platform/base/ByteOrder.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/Clock.h"
#include "playback/CalendarMath.h"
#include "records/CommandCodes.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// The stride of CalendarYearOf: 4 bytes of year and 12 x 31 day bytes, 4 + 372 = 376.
constexpr int kSearchCalendarRecordSize = CRemotePanelDlg::kMonthRecordSize;
constexpr COLORREF kSearchCalendarCaption = RGB(90, 90, 120), kSearchCalendarInk = RGB(60, 60, 120);

// Labels 790-799, months 890-901, days 840-870 (hidden until laid out).
constexpr std::array<DlgControl, 53> kSearchCalendarControls = [] {
    std::array<DlgControl, 53> t{};
    // The order is a contract: CreateCalendarGrid pairs entry n with the nth window, and
    // CalendarMonthRect expects the months from entry 10 on, after 2 captions, 7 weekdays and the
    // year.
    int n = 0;
    t[n++] = {IDC_CALENDAR_YEAR_CAPTION, CtlClass::Static, {15, 9, 85, 23}, 0, WS_VISIBLE};
    t[n++] = {IDC_CALENDAR_MONTH_CAPTION, CtlClass::Static, {15, 32, 85, 46}, 0, WS_VISIBLE};
    for (int k = 0; k < 7; ++k)
        t[n++] = {IDC_CALENDAR_WEEKDAY_FIRST + static_cast<UINT>(k),
                  CtlClass::Static,
                  {14 + 57 * k, 89, 14 + 57 * k + 57, 103},
                  0,
                  WS_VISIBLE};
    t[n++] = {
        IDC_CALENDAR_YEAR, CtlClass::Static, {140, 8, 210, 22}, IDB_VALUE_LABEL, WS_VISIBLE | SS_NOTIFY};
    for (int m = 0; m < 12; ++m) {
        // Two rows of six: August (m = 7) falls in column 1 of the second row, x = 94 + 51 = 145,
        // y = 51.
        const int x = 94 + 51 * (m % 6), y = m < 6 ? 28 : 51;
        t[n++] = {IDC_CALENDAR_MONTH_FIRST + static_cast<UINT>(m),
                  CtlClass::Button,
                  {x, y, x + 49, y + 19},
                  IDB_CALENDAR_MONTH,
                  WS_VISIBLE | BS_PUSHBUTTON};
    }
    // The days all start on the first cell's rectangle; LayoutCalendarDays moves and shows those a
    // month needs.
    for (int d = 0; d < 31; ++d)
        t[n++] = {IDC_CALENDAR_DAY_FIRST + static_cast<UINT>(d),
                  CtlClass::Button,
                  {4, 107, 56, 132},
                  IDB_CALENDAR_DAY,
                  BS_PUSHBUTTON};
    return t;
}();

void SearchCalendarColours(CDayButton& b, COLORREF normal, COLORREF selected, COLORREF hover) {
    b.m_crDay[0] = normal;
    b.m_crDay[1] = selected;
    b.m_crDay[2] = hover;
}

}  // namespace

CalendarYearView CalendarYearOf(const BYTE* records, int count, int year) {
    CalendarYearView v;
    // The empty view: nothing found, latestMonth -1.
    if (!records) return v;
    for (int r = 0; r < count; ++r) {
        const BYTE* rec = records + static_cast<std::size_t>(r) * kSearchCalendarRecordSize;
        if (static_cast<int>(bo::ReadBE32(rec)) != year) continue;
        CalendarYearView one;
        for (int m = 0; m < 12; ++m) {
            int days = 0;
            GetDaysInMonth(year, m, &days);
            for (int j = 0; j < days; ++j) {
                // Each month takes 31 bytes whatever its length: 5 March (m = 2, j = 4) is byte 4
                // + 62 + 4 = 70.
                one.day[m][j] = rec[4 + m * 31 + j] != 0;
                one.month[m] = one.month[m] || one.day[m][j];
            }
            // Months run upwards, so the last one assigned is the latest.
            if (one.month[m]) one.latestMonth = m;
        }
        one.found = one.latestMonth >= 0;
        // The first record of the year with recordings wins. One without any does not end the
        // scan, so a second record of the same year can still supply the view.
        if (one.found) return one;
    }
    return v;
}

int FirstCalendarYearOf(int currentYear, const std::function<bool(int)>& hasRecordings) {
    int y = std::clamp(currentYear, kCalendarFirstYear, kCalendarLastYear);
    for (int tried = 0; tried < kCalendarYears; ++tried) {
        if (hasRecordings(y)) return y;
        // Steps back a year, or from 2000 to 2000 + 38 - 1 = 2037. A start in 2001 tries 2001,
        // 2000, 2037, 2036 and so on down to 2002.
        y = y > kCalendarFirstYear ? y - 1 : y + kCalendarYears - 1;
    }
    return -1;
}

int FirstCalendarYear(const BYTE* records, int count, int currentYear) {
    return FirstCalendarYearOf(currentYear, [&](int y) { return CalendarYearOf(records, count, y).found; });
}

std::span<const DlgControl> CalendarGridControls() {
    return kSearchCalendarControls;
}

void CreateCalendarGrid(CWnd* page, CSkinLabel (&captions)[9], CPopupLabel& year, CDayButton (&months)[12],
                        CDayButton (&days)[31]) {
    // Filled in table order: 9 captions, the year, 12 months and 31 days make 53. Reordering only
    // this list or only the table would give a window another control's id and rectangle.
    std::array<CWnd*, 53> controls{};
    int n = 0;
    for (CSkinLabel& l : captions) controls[n++] = &l;
    controls[n++] = &year;
    for (CDayButton& b : months) controls[n++] = &b;
    for (CDayButton& b : days) controls[n++] = &b;
    CreateDlgControls(page, kSearchCalendarControls, controls, SkinDlgControl);

    captions[0].SetText(LoadResString(IDS_YEAR));
    captions[1].SetText(LoadResString(IDS_MONTH));
    for (int k = 0; k < 9; ++k) {
        // Captions 0 and 1 name the year and month rows; 2 is Sunday, the first weekday, in red.
        const COLORREF c = k == 2 ? RGB(255, 0, 0) : kSearchCalendarCaption;
        captions[k].SetStyle(c, c, 0, FALSE, TRUE, 9, "Arial Bold");
        if (k >= 2) captions[k].SetText(LoadResString(IDS_WEEKDAY_SUN + static_cast<UINT>(k - 2)));
    }
    year.SetStyle(RGB(0, 210, 230), kSearchCalendarInk, 0, TRUE, TRUE, 9, "Arial Bold");
    for (int m = 0; m < 12; ++m) {
        CDayButton& b = months[m];
        const CRect rc = CalendarMonthRect(m);
        b.MoveWindow(&rc);
        b.SetTextFont(16, 400, 0);
        SearchCalendarColours(b, kSearchCalendarInk, RGB(0, 174, 239), RGB(0, 174, 239));
        b.SetText(LoadResString(IDS_MONTH_JAN + static_cast<UINT>(m)));
        b.SetState(3);
        b.EnableButton(FALSE);
    }
    for (CDayButton& b : days) {
        SearchCalendarColours(b, kSearchCalendarInk, RGB(255, 255, 255), RGB(255, 0, 0));
        b.ShowWindow(SW_HIDE);  // until laid out
    }
}

// Leaves no month selected: those with recordings fall back to state 0, so a caller sets state 1
// on its chosen month afterwards.
void ApplyCalendarMonths(CDayButton (&months)[12], const CalendarYearView& view) {
    for (int m = 0; m < 12; ++m) {
        CDayButton& b = months[m];
        b.m_bSelectable = view.month[m] ? 1 : 0;
        b.EnableButton(view.month[m] ? TRUE : FALSE);
        b.m_nState = view.month[m] ? 0 : 3;
        b.Invalidate();
    }
}

void LayoutCalendarDays(CDayButton (&days)[31], const CalendarYearView& view, int month, int firstWeekday,
                        int count) {
    // Hiding all first removes the leftovers of a longer month: going from 31 days to 28 leaves
    // indexes 28-30 hidden.
    for (CDayButton& b : days) b.ShowWindow(SW_HIDE);
    // Keeps the index into view.day in bounds, also for the -1 that stands for no month.
    month = std::clamp(month, 0, 11);
    for (int j = 0; j < count && j < 31; ++j) {
        CDayButton& b = days[j];
        const CRect rc = CalendarDayRect(firstWeekday, j);
        b.MoveWindow(&rc);
        CString t;
        t.Format("%d", j + 1);
        b.SetText(t);
        b.m_bSelectable = view.day[month][j] ? 1 : 0;
        // State 1, which marks the one chosen month in the month rows, here marks every day with
        // recordings.
        b.m_nState = view.day[month][j] ? 1 : 0;
        b.ShowWindow(SW_SHOW);
        b.Invalidate();
    }
}

CRect CalendarDayRect(int firstWeekday, int j) {
    // Counts cells from the first Sunday: with firstWeekday 3, the 16th (j = 15) is cell 18,
    // column 4 of row 2, so x = 232 and y = 167. A 31-day month starting on Saturday reaches cell
    // 36, a sixth row.
    const int c = firstWeekday + j;
    const int x = 57 * (c % 7) + 4, y = 30 * (c / 7) + 107;
    return CRect(x, y, x + 52, y + 25);
}

CRect CalendarMonthRect(int month) {
    const RECT& r = kSearchCalendarControls[10 + std::clamp(month, 0, 11)].rect;
    return CRect(r.left, r.top, r.right, r.bottom);
}

CSearchCalendarDlg::CSearchCalendarDlg(CRemotePanelDlg* panel)
    : CPanelPage(panel, PanelPage::SearchCalendar) {}

CSearchCalendarDlg::CSearchCalendarDlg(CRemotePanelDlg* panel, PanelPage slot) : CPanelPage(panel, slot) {}

CPanelPage* CSearchCalendarDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CSearchCalendarDlg(&panel);
}

BOOL CSearchCalendarDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_CALENDAR_BG);
    CreateCalendarGrid(this, m_lblCaption, m_lblYear, m_btnMonth, m_btnDay);

    // The month answer is complete before the page is made; the page keeps its own copy.
    m_records = Panel()->MonthRecords(&m_nRecords);
    // CalendarYearOf trusts the count when it steps through the bytes, so it is cut to the whole
    // records held: 800 bytes allow 2, whatever number was reported.
    m_nRecords = std::clamp(m_nRecords, 0, static_cast<int>(m_records.size() / kSearchCalendarRecordSize));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The label shows the current year first, so it has a text even when the search below finds
    // nothing.
    m_nYear = std::clamp(static_cast<int>(now.wYear), kCalendarFirstYear, kCalendarLastYear);
    m_nYearEntry = m_nYear - kCalendarFirstYear;
    m_lblYear.SetText(CalendarYearText(m_nYearEntry));
    const int first = FirstCalendarYear(m_records.data(), m_nRecords, now.wYear);
    // Without any recordings the page stays open with its months disabled and days hidden.
    // m_nMonth keeps its initial -1, which OnDayButton turns away.
    if (first < 0) {
        if (IRemotePanelHost* h = Panel()->Host()) h->PostErrorNotice(4);
        return TRUE;
    }
    m_nYear = first;
    // Cannot be -1 here: the search accepted this year using the same decoding of the same
    // records, so the value is a valid button index.
    m_nMonth = UpdateMonthButtons();
    m_btnMonth[m_nMonth].SetState(1);
    int wd = 0, days = 0;
    GetMonthLayout(m_nYear, m_nMonth, &wd, &days);
    LayoutDays(wd, days);
    ShowYear();
    return TRUE;
}

void CSearchCalendarDlg::ShowYear() {
    // Keeps the list index in step with the year (2024 is entry 24); OnListPick compares against
    // it.
    m_nYearEntry = m_nYear - kCalendarFirstYear;
    m_lblYear.ShowWindow(SW_HIDE);
    m_lblYear.SetText(CalendarYearText(m_nYearEntry));
    m_lblYear.ShowWindow(SW_SHOW);
}

int CSearchCalendarDlg::UpdateMonthButtons() {
    // Reads m_nYear and replaces m_view, so the year must be set before this call and LayoutDays
    // must follow it.
    m_view = CalendarYearOf(m_records.data(), m_nRecords, m_nYear);
    ApplyCalendarMonths(m_btnMonth, m_view);
    return m_view.found ? m_view.latestMonth : -1;
}

void CSearchCalendarDlg::LayoutDays(int firstWeekday, int days) {
    LayoutCalendarDays(m_btnDay, m_view, m_nMonth, firstWeekday, days);
}

void CSearchCalendarDlg::OnMonthButton(int m) {
    // The month already shown is ignored as well, and nothing changes while the panel is waiting.
    if (m < 0 || m > 11 || m == m_nMonth || !m_btnMonth[m].m_bSelectable || Panel()->Waiting()) return;
    for (int i = 0; i < 12; ++i) {
        CDayButton& b = m_btnMonth[i];
        // The chosen month gets 1, other selectable ones 0 and the rest 3; which months are
        // selectable stays as the view set it.
        b.m_nState = i == m ? 1 : b.m_bSelectable ? 0 : 3;
        b.Invalidate();
    }
    m_nMonth = m;
    int wd = 0, days = 0;
    GetMonthLayout(m_nYear, m, &wd, &days);
    LayoutDays(wd, days);
}

void CSearchCalendarDlg::OnDayButton(int d) {
    // Comes before the checks, so a click on an unmarked day still closes an open year list.
    Panel()->ClosePopups();
    if (d < 0 || d > 30) return;
    // Stored even when no request follows, so Day() gives the last day clicked, not the last one
    // asked for.
    m_nDay = d;
    if (!m_btnDay[d].m_bSelectable || Panel()->Waiting() || m_nMonth < 0) return;
    CRemotePanelDlg& p = *Panel();
    // The panel holds the pick before the request goes out. Month and day count from zero: 5 March
    // is month 2, day 4.
    p.m_nPickYear = m_nYear;
    p.m_nPickMonth = m_nMonth;
    p.m_nPickDay = d;
    AskDay(m_nYear, m_nMonth, d);
}

void CSearchCalendarDlg::AskDay(int year, int month, int day) {
    CRemotePanelDlg& p = *Panel();
    // The host's play origin is cleared only when SendPanelRequest reports success.
    if (p.SendPanelRequest(SearchDayReq(false, year, month, day), true, true))
        if (IRemotePanelHost* h = p.Host()) h->ClearPlayOrigin();
}

void CSearchCalendarDlg::OnYearLabel() {
    CString text;
    m_lblYear.GetWindowText(text);
    if (text.IsEmpty() || Panel()->Waiting()) return;
    ListPopupItems items;
    items.count = kCalendarYears;
    for (int i = 0; i < kCalendarYears; ++i)
        std::snprintf(items.text[i], sizeof items.text[i], "%s", CalendarYearText(i).c_str());
    m_lblYear.GetWindowRect(&items.anchor);
    // The middle of the label, measured from its own corner: a 70 x 14 label gives (35, 7).
    items.clickX = (items.anchor.right - items.anchor.left) / 2;
    items.clickY = (items.anchor.bottom - items.anchor.top) / 2;
    items.width = 210;
    Panel()->ShowListPopup(this, 0, items, 0, true);
}

void CSearchCalendarDlg::OnListPick(int listId, int index) {
    // Picking the year already shown changes nothing, so the month chosen in it stays.
    if (listId != 0 || index < 0 || index >= kCalendarYears || index == m_nYearEntry) return;
    m_nYear = kCalendarFirstYear + index;
    ShowYear();
    const int m = UpdateMonthButtons();
    if (m < 0) {
        // January stands in when the year has no recordings, so the grid still shows a month; its
        // days are unmarked and a click on them sends nothing.
        m_nMonth = 0;
        for (CDayButton& b : m_btnMonth) {
            b.m_bSelectable = 0;
            b.EnableButton(FALSE);
            b.m_nState = 3;
            b.Invalidate();
        }
    } else {
        m_nMonth = m;
        m_btnMonth[m].SetState(1);
    }
    int wd = 0, days = 0;
    GetMonthLayout(m_nYear, m_nMonth, &wd, &days);
    LayoutDays(wd, days);
}

BOOL CSearchCalendarDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The id alone selects the action, and its offset from the first id is the index: 893 is month
    // 3, April.
    const UINT id = LOWORD(wParam);
    if (id == IDC_CALENDAR_YEAR) {
        OnYearLabel();
        return TRUE;
    }
    if (id >= IDC_CALENDAR_MONTH_FIRST && id < IDC_CALENDAR_MONTH_FIRST + 12) {
        OnMonthButton(static_cast<int>(id - IDC_CALENDAR_MONTH_FIRST));
        return TRUE;
    }
    if (id >= IDC_CALENDAR_DAY_FIRST && id < IDC_CALENDAR_DAY_FIRST + 31) {
        OnDayButton(static_cast<int>(id - IDC_CALENDAR_DAY_FIRST));
        return TRUE;
    }
    return CPanelPage::OnCommand(wParam, lParam);
}

BOOL CSearchCalendarDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    // TRUE tells Windows the background is already painted.
    return TRUE;
}

void CSearchCalendarDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    // A click on the page itself also closes an open year list.
    Panel()->ClosePopups();
    CPanelPage::OnLButtonDown(nFlags, point);
}
