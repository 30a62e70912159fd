/*
 * Shows which months and days of a year have recordings and opens the time line of a chosen day.
 * The files are read into m_source when the page opens; BuildLocalYearIndex derives a year's day
 * lists and kind bits from that memory, and View reduces them to what the buttons need. A month
 * click only lays out the days again from m_view, while a day click hands that day's list to the
 * owner. Months and days count from 0 throughout.
 */
#include "backup/LocalCalendarDlg.h"

#include <algorithm>

#include "platform/sys/Clock.h"
#include "playback/CalendarMath.h"
#include "resources/ResourceIds.h"

namespace {

void LocalCalendarEntries(const BackupModel& m, const LocalSegment& g, std::vector<LocalDayEntry>& day) {
    const DWORD mask = g.videoMask;
    if (m.hasAud) {
        // K7000 group: per channel when the segment names which channels carry its kind.
        if (g.word52 == 0) {
            day.push_back({mask, g.kind50, g.start, g.end});
            return;
        }
        // With mask 0x5, word52 0x4 and kind50 3, channel 0 is entered with kind 0 and channel 2
        // with kind 3.
        for (int c = 0; c < 16; ++c)
            if (mask & (1u << c))
                day.push_back(
                    {1u << c, static_cast<BYTE>((g.word52 >> c) & 1 ? g.kind50 : 0), g.start, g.end});
    } else if (m.kindBytes) {
        for (int c = 0; c < 16; ++c)
            if (mask & (1u << c)) day.push_back({1u << c, g.kinds[c], g.start, g.end});
    } else if (m.hasVih) {
        // The entry's upper 16 bits carry a second channel mask: changeMask with kind50, or its
        // complement with kind60 when kind50 is 0. A changeMask of 0x0003 thus puts 0x0003 or
        // 0xFFFC there.
        const DWORD x = g.changeMask;
        if (x == 0)
            day.push_back({mask, g.kind50, g.start, g.end});
        else if (g.kind50 != 0)
            day.push_back({mask | (x << 16), g.kind50, g.start, g.end});
        else
            day.push_back({mask | ((~x & 0xFFFFu) << 16), g.kind60, g.start, g.end});
    } else {
        day.push_back({mask, g.kind50, g.start, g.end});
    }
}

}  // namespace

CalendarYearView LocalYearIndex::View() const {
    CalendarYearView v;
    // BuildLocalYearIndex sets the year only when a segment touches it, so 0 means there is
    // nothing to show.
    if (year == 0) return v;
    for (int m = 0; m < 12; ++m) {
        int days = 0;
        GetDaysInMonth(year, m, &days);
        for (int j = 0; j < days; ++j) {
            // A month counts with any kind bit, a day only with kinds 0 to 5: a day whose sole bit
            // is 0x40 marks its month but not itself.
            v.month[m] = v.month[m] || kinds[m][j] != 0;
            v.day[m][j] = (kinds[m][j] & 0x3F) != 0;
        }
        if (v.month[m]) v.latestMonth = m;
    }
    v.found = v.latestMonth >= 0;
    return v;
}

LocalCalendarSource ReadLocalCalendarSource(const std::filesystem::path& saveRoot, int localModelIndex) {
    LocalCalendarSource src;
    src.model = localModelIndex;
    const BackupModel& m = LocalModel(localModelIndex);
    // One pass over each set's index: segments and, for N2150, the range area read once.
    for (const LocalScannedSet& s :
         ScanAndReadLocalSets(LocalFolder(saveRoot, localModelIndex), m, true, true)) {
        if (!s.read) continue;
        std::vector<LocalDayEntry> ranges;
        ranges.reserve(s.ranges.size());
        for (const LocalRangeRecord& r : s.ranges) ranges.push_back({r.channel, r.kind, r.start, r.end});
        for (const LocalSegment& g : s.data.segments) src.segments.push_back({g, ranges});
    }
    return src;
}

LocalYearIndex BuildLocalYearIndex(const LocalCalendarSource& source, int year) {
    LocalYearIndex x;
    const BackupModel& m = LocalModel(source.model);
    for (const LocalCalendarSource::Segment& s : source.segments) {
        // Wall-clock seconds split as fields; the readers left out times from 2^31 on.
        const CalendarFields a = CalendarFieldsOf(s.seg.start), b = CalendarFieldsOf(s.seg.end);
        if (a.year > year || b.year < year) continue;
        x.year = year;
        // Clips the segment to the year: one from 30 December 2023 to 2 January 2024 gives month
        // 0, days 0 to 1 for 2024, and month 11, days 29 to 30 for 2023.
        const int fromM = a.year == year ? a.month : 0, fromD = a.year == year ? a.day : 0;
        const int toM = b.year == year ? b.month : 11, toD = b.year == year ? b.day : 30;
        for (int mo = fromM; mo <= toM; ++mo) {
            int days = 0;
            GetDaysInMonth(year, mo, &days);
            // Only the first month starts at fromD and only the last ends at toD; those between
            // are covered whole.
            const int first = mo == fromM ? fromD : 0, last = mo == toM ? std::min(toD, days - 1) : days - 1;
            for (int d = first; d <= last; ++d) {
                std::vector<LocalDayEntry>& day = x.lists[mo][d];
                // For these models a day takes its entries and kind bits from the set's ranges,
                // and the segment only says which days are touched.
                if (m.rangeArea) {
                    for (const LocalDayEntry& e : s.ranges) {
                        if (e.kind < 8) x.kinds[mo][d] |= static_cast<BYTE>(1u << e.kind);
                        day.push_back(e);
                    }
                    continue;
                }
                // Kinds gather as bits of one byte, kind 3 as 0x08; a kind of 8 or more sets no
                // bit, but its entry is still listed.
                if (s.seg.kind50 < 8) x.kinds[mo][d] |= static_cast<BYTE>(1u << s.seg.kind50);
                LocalCalendarEntries(m, s.seg, day);
            }
        }
    }
    return x;
}

BOOL CLocalCalendarDlg::OnInitDialog() {
    CLocalPage::OnInitDialog();
    m_bmpCalendar.LoadBitmap(IDB_CALENDAR_BG);
    CreateCalendarGrid(this, m_lblCaption, m_lblYear, m_btnMonth, m_btnDay);
    ILocalSearchHost* host = Owner()->Host();
    if (host) m_source = ReadLocalCalendarSource(host->SaveRoot(), host->ModelIndex());
    SYSTEMTIME now{};
    GetLocalTime(&now);
    m_nYear = std::clamp(static_cast<int>(now.wYear), kCalendarFirstYear, kCalendarLastYear);
    m_lblYear.SetText(CalendarYearText(m_nYear - kCalendarFirstYear));
    // The years are tried on m_source in memory, so the search reads no files.
    const int first =
        FirstCalendarYearOf(now.wYear, [&](int y) { return BuildLocalYearIndex(m_source, y).View().found; });
    if (first < 0) {
        if (host) host->NoticeNoData();
        return TRUE;
    }
    m_nYear = first;
    m_lblYear.SetText(CalendarYearText(m_nYear - kCalendarFirstYear));
    // The year must be set before this call, and Layout must come after it, since it draws from
    // the m_view filled here.
    m_nMonth = UpdateMonthButtons();
    m_btnMonth[m_nMonth].SetState(1);
    Layout();
    return TRUE;
}

int CLocalCalendarDlg::UpdateMonthButtons() {
    m_index = BuildLocalYearIndex(m_source, m_nYear);
    m_view = m_index.View();
    ApplyCalendarMonths(m_btnMonth, m_view);
    return m_view.found ? m_view.latestMonth : -1;
}

void CLocalCalendarDlg::Layout() {
    int wd = 0, days = 0;
    GetMonthLayout(m_nYear, m_nMonth, &wd, &days);
    LayoutCalendarDays(m_btnDay, m_view, m_nMonth, wd, days);
}

void CLocalCalendarDlg::OnMonthButton(int m) {
    if (m < 0 || m > 11 || m == m_nMonth || !m_btnMonth[m].m_bSelectable) return;
    for (int i = 0; i < 12; ++i) {
        CDayButton& b = m_btnMonth[i];
        // State 1 is the chosen month, 0 another that can be chosen, 3 one that cannot.
        b.m_nState = i == m ? 1 : b.m_bSelectable ? 0 : 3;
        b.Invalidate();
    }
    m_nMonth = m;
    Layout();
}

void CLocalCalendarDlg::OnDayButton(int d) {
    Owner()->ClosePopups();
    if (d < 0 || d > 30 || !m_btnDay[d].m_bSelectable) return;
    std::vector<LocalDayEntry> entries = std::move(m_index.lists[m_nMonth][d]);
    // A moved-from vector has no promised content, so the slot is emptied outright; the entries
    // now go to the time line.
    m_index.lists[m_nMonth][d].clear();
    Owner()->ShowTimeLinePage(m_nYear, m_nMonth, d, std::move(entries));
}

BOOL CLocalCalendarDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // The ids run on without gaps, so the distance from the first one is the month, and below the
    // day.
    if (id >= IDC_CALENDAR_MONTH_FIRST && id < IDC_CALENDAR_MONTH_FIRST + 12) {
        OnMonthButton(static_cast<int>(id - IDC_CALENDAR_MONTH_FIRST));
        return TRUE;
    }
    if (id >= IDC_CALENDAR_DAY_FIRST && id < IDC_CALENDAR_DAY_FIRST + 31) {
        OnDayButton(static_cast<int>(id - IDC_CALENDAR_DAY_FIRST));
        return TRUE;
    }
    return CLocalPage::OnCommand(wParam, lParam);
}

BOOL CLocalCalendarDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpCalendar, 0, 0, kLocalPageW, kLocalPageH, TRUE, 0);
    // TRUE tells Windows the background is done, so it does not erase over the bitmap.
    return TRUE;
}
