// The local search window's calendar: the days of one year on which the model's downloaded sets hold
// recordings, read from the sets themselves; a marked day hands that day's recordings to the time line.
#pragma once

#include <functional>
#include <vector>

#include "backup/LocalPage.h"
#include "playback/SearchCalendarDlg.h"

inline constexpr UINT IDD_LOCAL_CALENDAR = 135;

// One recording interval of a day: the whole segment's (or range record's) times.
struct LocalDayEntry {
    DWORD channels = 0;  // bits 0-15 the channel mask; P6000 16-31 kind-change bits; N2150 the channel
    BYTE kind = 0;
    DWORD start = 0, end = 0;
    bool operator==(const LocalDayEntry&) const = default;
};

// What the sets say of one year.
struct LocalYearIndex {
    int year = 0;  // 0: no segment touches the year
    BYTE kinds[12][31] = {};
    std::vector<LocalDayEntry> lists[12][31];
    // Months with any kind, days with kinds 0-5 (6 and 7 enable a month only).
    CalendarYearView View() const;
};

// The segments of every set of the model read once; each year is indexed from them.
struct LocalCalendarSource {
    struct Segment {
        LocalSegment seg;
        std::vector<LocalDayEntry> ranges;  // N2150: the file's range records
    };
    std::vector<Segment> segments;
    int model = 1;
};
LocalCalendarSource ReadLocalCalendarSource(const std::filesystem::path& saveRoot, int localModelIndex);
LocalYearIndex BuildLocalYearIndex(const LocalCalendarSource& source, int year);

class CLocalCalendarDlg : public CLocalPage {
public:
    explicit CLocalCalendarDlg(CLocalSearchDlg* owner) : CLocalPage(owner, IDD_LOCAL_CALENDAR) {}
    void OnMonthButton(int m);
    void OnDayButton(int d);
    int Year() const { return m_nYear; }
    int Month() const { return m_nMonth; }
    const LocalYearIndex& Index() const { return m_index; }
    CDayButton& MonthButton(int m) { return m_btnMonth[m]; }
    CDayButton& DayButton(int d) { return m_btnDay[d]; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    int UpdateMonthButtons();
    void Layout();

    CSkinLabel m_lblCaption[9];
    CPopupLabel m_lblYear;
    CDayButton m_btnMonth[12];
    CDayButton m_btnDay[31];
    LocalCalendarSource m_source;
    LocalYearIndex m_index;
    CalendarYearView m_view;
    int m_nYear = 2000, m_nMonth = 0;
    CBitmap m_bmpCalendar;
};
