// The remote panel's month calendar: one year at a time, its months with recordings enabled, the days
// with recordings marked in the month grid; a marked day asks the recorder for that day, whose answer
// opens the day time line.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "platform/ui/DlgControls.h"
#include "playback/ListPopupDlg.h"
#include "playback/RemotePanelDlg.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SEARCH_CALENDAR = 226;
inline constexpr UINT IDC_CALENDAR_YEAR_CAPTION = 790;
inline constexpr UINT IDC_CALENDAR_MONTH_CAPTION = 791;
inline constexpr UINT IDC_CALENDAR_WEEKDAY_FIRST = 792;  // 792-798: SUN ... SAT
inline constexpr UINT IDC_CALENDAR_YEAR = 799;
inline constexpr UINT IDC_CALENDAR_DAY_FIRST = 840;    // 840-870: the 1st ... the 31st
inline constexpr UINT IDC_CALENDAR_MONTH_FIRST = 890;  // 890-901: January ... December

// What the month answer says of one year: which months and days hold recordings. Day bytes past a
// month's end are ignored; `found` when a record of the year has a month with recordings.
struct CalendarYearView {
    bool found = false;
    bool month[12] = {};
    bool day[12][31] = {};
    int latestMonth = -1;
};
// records: `count` 376-byte month records (year in network order, then 12 x 31 day bytes).
CalendarYearView CalendarYearOf(const BYTE* records, int count, int year);
// The year the calendar opens on: the current year (clamped to 2000-2037), else stepping back with a
// wrap from 2000 to 2037 until a year with recordings; -1 when no year of the range has any.
int FirstCalendarYear(const BYTE* records, int count, int currentYear);
// Where the grid puts day index j of a month beginning on `firstWeekday`.
CRect CalendarDayRect(int firstWeekday, int j);
CRect CalendarMonthRect(int month);

// The month calendar's controls, shared by the remote and the local calendar pages: labels 790-799,
// months 890-901, days 840-870, in creation order.
std::span<const DlgControl> CalendarGridControls();
// Creates them on `page` and gives them their texts and colours; months start disabled, days hidden.
void CreateCalendarGrid(CWnd* page, CSkinLabel (&captions)[9], CPopupLabel& year, CDayButton (&months)[12],
                        CDayButton (&days)[31]);
// Months with recordings selectable and enabled, the others disabled.
void ApplyCalendarMonths(CDayButton (&months)[12], const CalendarYearView& view);
// The days of the month laid out from its first weekday, marked where the view has recordings.
void LayoutCalendarDays(CDayButton (&days)[31], const CalendarYearView& view, int month, int firstWeekday,
                        int count);
// The first-year search on any source: the current year (clamped), then back with a wrap from 2000 to
// 2037, each year tried once; -1 when none has recordings.
int FirstCalendarYearOf(int currentYear, const std::function<bool(int)>& hasRecordings);

class CSearchCalendarDlg : public CPanelPage {
public:
    explicit CSearchCalendarDlg(CRemotePanelDlg* panel);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    void OnListPick(int listId, int index) override;
    void OnMonthButton(int m);
    void OnDayButton(int d);
    void OnYearLabel();

    int Year() const { return m_nYear; }
    int Month() const { return m_nMonth; }
    int Day() const { return m_nDay; }
    const CalendarYearView& View() const { return m_view; }
    CDayButton& MonthButton(int m) { return m_btnMonth[m]; }
    CDayButton& DayButton(int d) { return m_btnDay[d]; }
    CSkinLabel& YearLabel() { return m_lblYear; }

protected:
    // The backup calendar: the same page in its own slot, asking for the day its way.
    CSearchCalendarDlg(CRemotePanelDlg* panel, PanelPage slot);
    // The day request of a marked day once the checks passed.
    virtual void AskDay(int year, int month, int day);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;

private:
    // Months of the shown year from the answer; the latest month with recordings, or -1.
    int UpdateMonthButtons();
    void LayoutDays(int firstWeekday, int days);
    void ShowYear();

    CSkinLabel m_lblCaption[9];  // 790-798
    CPopupLabel m_lblYear;       // 799
    CDayButton m_btnMonth[12];
    CDayButton m_btnDay[31];
    std::vector<BYTE> m_records;
    int m_nRecords = 0;
    CalendarYearView m_view;
    int m_nYear = 2000, m_nMonth = -1, m_nDay = 0, m_nYearEntry = 0;
    CBitmap m_bmpBack;
};
