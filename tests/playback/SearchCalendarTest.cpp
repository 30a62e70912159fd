// The remote panel's calendar: which year, months and days the month answer enables (hand-made
// records and the simulator's store), the grid's places, and the page over a fake connection: real
// clicks on days, months and the year label, the day request's bytes, and "No data!" for an empty answer.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include "platform/base/ByteOrder.h"
#include "playback/SearchCalendarDlg.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "sim/SimStore.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Accepts every request and never reports a play origin. It does not answer either: a wait begun
// by a click lasts until the test ends it.
struct SearchCalendarTestHost : IRemotePanelHost {
    PanelConnInfo info;
    struct Sent {
        int code;
        std::vector<BYTE> payload;
        unsigned flags;
    };
    std::vector<Sent> sent;
    std::vector<int> notices;
    int cleared = 0;
    SearchCalendarTestHost() {
        info.present = true;
        info.family = MF_P6000;
        info.productNumber = 4;
        info.channels = 4;
    }
    PanelConnInfo ConnInfo() const override { return info; }
    PlayOrigin GetPlayOrigin() const override { return {}; }
    // Just a count, as there is no origin to drop; it shows whether a click got as far as starting
    // a new search.
    void ClearPlayOrigin() override { ++cleared; }
    ConnSearchState::OriginAnswers OriginAnswers() const override { return {}; }
    bool SendRequest(const IRemotePanel* panel, const PanelRequest& r, unsigned flags) override {
        sent.push_back({r.code, r.payload, flags});
        // Applied at once, so the test sees the panel waiting as soon as the click has been
        // handled.
        if (flags & kPanelWait) const_cast<IRemotePanel*>(panel)->SetWaiting(true);
        return true;
    }
    bool OriginStaysOnClose() const override { return false; }
    void SetRemotePlayMask(DWORD) override {}
    void RegisterWindow(PostTarget, HWND) override {}
    void UnregisterWindow(HWND) override {}
    void ShowMessage(CWnd*, const CString&) override {}
    void PostErrorNotice(int kind) override { notices.push_back(kind); }
    PanelScreens PlayScreens() const override { return {}; }
    void SetPlayOrigin(const PlayOrigin&, int, int) override {}
    void SetEventWords(DWORD, DWORD) override {}
    int DateFormat() const override { return 0; }
    bool ArchivePasswordMatches(const char*) const override { return false; }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>&) override {}
};

// A month record: the year, then the listed (month index, day index) bytes set.
std::vector<BYTE> SearchCalendarRecord(int year, std::initializer_list<std::pair<int, int>> days) {
    // 4 bytes for the year and 12 months of 31 bytes make 376. Short months have the full 31 bytes
    // too, so a record can carry marks for days that do not exist.
    std::vector<BYTE> r(376, 0);
    // Big-endian, as in the month answer: 2013 becomes 00 00 07 DD.
    bo::WriteBE32(r.data(), static_cast<std::uint32_t>(year));
    // Both indexes count from zero. 5 March is (2, 4) and lands at 4 + 62 + 4 = 70; the last valid
    // pair, (11, 30), is byte 375.
    for (const auto& [m, d] : days) r[4 + m * 31 + d] = 1;
    return r;
}
// The records follow each other without gaps, so record i starts at i * 376.
std::vector<BYTE> SearchCalendarJoin(std::initializer_list<std::vector<BYTE>> rs) {
    std::vector<BYTE> out;
    for (const auto& r : rs) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Opens the calendar on given records, without a request. The host must outlive it, and the
// factory is registered here and removed again in the destructor, because the registration is
// shared by the whole program.
struct SearchCalendarWindow {
    explicit SearchCalendarWindow(SearchCalendarTestHost& host, const std::vector<BYTE>& records)
        : panel(0, &host) {
        RegisterPanelPage(PanelPage::SearchCalendar, &CSearchCalendarDlg::Make);
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        ok = panel.Create(IDD_REMOTE_PANEL, nullptr);
        if (!ok) return;
        ztest::ShowAndWait(&panel);
        // The records must be in place before OpenPage, as the page picks its year and month from
        // them when it opens.
        panel.SetMonthRecords(records.data(), static_cast<int>(records.size() / 376));
        panel.OpenPage(PanelPage::SearchCalendar);
        // Null if the slot is empty or holds another type, so tests check it first. The page
        // belongs to the panel, and the pointer is good only while that page is open.
        page = dynamic_cast<CSearchCalendarDlg*>(panel.Page(PanelPage::SearchCalendar));
        ztest::Pump(10);
    }
    ~SearchCalendarWindow() {
        if (panel.IsWindow()) panel.DestroyWindow();
        RegisterPanelPage(PanelPage::SearchCalendar, nullptr);
    }
    CRemotePanelDlg panel;
    CSearchCalendarDlg* page = nullptr;
    bool ok = false;
};

// Goes through the mouse path and not through a handler call, so disabled and hidden buttons get
// their chance to refuse the click.
void SearchCalendarClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

}  // namespace

TEST(SearchCalendarModel, YearsMonthsAndDays) {
    // 30 February is no day: a month with bytes only past its end has no recordings.
    const auto recs = SearchCalendarJoin({SearchCalendarRecord(1999, {{5, 1}}),
                                          SearchCalendarRecord(2011, {{1, 29}, {1, 30}, {3, 4}}),
                                          SearchCalendarRecord(2013, {{2, 4}, {2, 30}, {0, 0}})});
    // Points into recs, which therefore must not be changed or go away while the views are
    // computed.
    const BYTE* p = recs.data();
    CalendarYearView v = CalendarYearOf(p, 3, 2011);
    EXPECT_TRUE(v.found);
    EXPECT_FALSE(v.month[1]);
    EXPECT_TRUE(v.month[3]);
    // 2011 has marks for 30 and 31 February, which are dropped, and for 5 April, so April is the
    // latest month.
    EXPECT_EQ(v.latestMonth, 3);
    v = CalendarYearOf(p, 3, 2013);
    // The highest month counts, not the order of the marks: January was listed last in this
    // record.
    EXPECT_EQ(v.latestMonth, 2);
    EXPECT_TRUE(v.day[2][4]);
    EXPECT_TRUE(v.day[2][30]);
    EXPECT_TRUE(v.day[0][0]);
    EXPECT_FALSE(v.day[2][5]);
    EXPECT_FALSE(CalendarYearOf(p, 3, 2012).found);
    EXPECT_FALSE(CalendarYearOf(p, 2, 2013).found) << "only `count` records are read";

    // The search steps down from the current year to 2000, then goes on from 2037. From 2026 it
    // reaches 2013; from 2012 it stops at 2011 and never looks at the later 2013.
    struct Row {
        int current, first;
    };
    const Row rows[] = {
        {2026, 2013}, {2013, 2013}, {2012, 2011},
        {2037, 2013}, {2050, 2013},  // a clock past the range starts at its end
        {1990, 2013},                // before it: 2000, then the wrap to 2037 and down
    };
    for (const Row& r : rows) EXPECT_EQ(FirstCalendarYear(p, 3, r.current), r.first) << r.current;
    // Recordings only after the current year: found by the wrap.
    EXPECT_EQ(FirstCalendarYear(p + 2 * 376, 1, 2005), 2013);
    // With a count of 1 just the record of 1999 is read, and the search never visits a year before
    // 2000.
    EXPECT_EQ(FirstCalendarYear(p, 1, 2026), -1) << "1999 lies outside the calendar";
    // A null pointer is fine as long as the count is 0: no record is read.
    EXPECT_EQ(FirstCalendarYear(nullptr, 0, 2026), -1);

    // A 31-day month beginning on a Saturday takes six rows.
    EXPECT_EQ(CalendarDayRect(6, 30), CRect(4 + 57 * 1, 257, 4 + 57 * 1 + 52, 282));
    // The arguments are the weekday of the 1st, Sunday being 0, and the day index. Their sum gives
    // the cell: 6 + 30 = 36 is row 5, column 1. Columns are 57 apart and rows 30, so that cell
    // starts at 61, 257.
    EXPECT_EQ(CalendarDayRect(0, 0), CRect(4, 107, 56, 132));
    EXPECT_EQ(CalendarMonthRect(7), CRect(94 + 51, 51, 94 + 51 + 49, 70));
}

TEST(SearchCalendarModel, EqualsTheStoresRecordedDays) {
    // Several seeds give different recordings, so agreement does not hang on one lucky layout.
    for (std::uint32_t seed : {1u, 7u, 23u}) {
        SimStoreConfig c;
        c.family = 3;
        c.channels = 4;
        c.days = 40;
        c.seed = seed;
        c.now = 1362441600;  // 2013-03-05
        CSimStore store(c);
        std::set<std::pair<int, int>> recorded;  // (month index, day index) of 2013
        for (const SimSpan& s : store.Spans(c.now))
            for (std::uint32_t t = s.start - s.start % 86400; t < s.end; t += 86400) {
                // The walk starts at midnight of the span's first day, so a span from 23:50 to
                // 00:10 marks both days. The end is exclusive: a span ending exactly at midnight
                // does not mark the next day.
                const std::time_t tt = t;
                std::tm tm{};
                gmtime_r(&tt, &tm);
                // tm_mon already counts from zero but tm_mday from one, hence the - 1 to match the
                // record's indexes.
                if (tm.tm_year + 1900 == 2013) recorded.insert({tm.tm_mon, tm.tm_mday - 1});
            }
        const std::vector<std::uint8_t> answer = store.MonthAnswer(c.now);
        const int count = static_cast<int>(answer.size() / 376);
        ASSERT_EQ(FirstCalendarYear(answer.data(), count, 2026), 2013);
        const CalendarYearView v = CalendarYearOf(answer.data(), count, 2013);
        // All 372 cells are compared, so a day marked without a recording fails just like a
        // missing one.
        for (int m = 0; m < 12; ++m)
            for (int d = 0; d < 31; ++d)
                EXPECT_EQ(v.day[m][d], recorded.count({m, d}) == 1) << seed << ": " << m << "/" << d;
    }
}

TEST(SearchCalendarPage, ClicksAndTheDayRequest) {
    SearchCalendarTestHost host;
    const auto recs = SearchCalendarJoin(
        {SearchCalendarRecord(2011, {{3, 4}}), SearchCalendarRecord(2013, {{0, 9}, {2, 4}, {2, 30}})});
    SearchCalendarWindow w(host, recs);
    ASSERT_TRUE(w.ok);
    ASSERT_NE(w.page, nullptr);
    CSearchCalendarDlg& cal = *w.page;
    // The latest year and month with recordings; March 2013 begins on a Friday.
    EXPECT_EQ(cal.Year(), 2013);
    EXPECT_EQ(cal.Month(), 2);
    CString year;
    cal.YearLabel().GetWindowText(year);
    EXPECT_STREQ(year.c_str(), "2013");
    for (int m = 0; m < 12; ++m) {
        const bool has = m == 0 || m == 2;
        EXPECT_EQ(cal.MonthButton(m).IsButtonEnabled() != FALSE, has) << m;
        // State 1 is the chosen month, 0 one that can be chosen and 3 one without recordings.
        EXPECT_EQ(cal.MonthButton(m).m_nState, m == 2 ? 1 : has ? 0 : 3) << m;
    }
    // March has 31 days, so every button shows; only the 5th and the 31st can be picked.
    for (int d = 0; d < 31; ++d) {
        EXPECT_TRUE(cal.DayButton(d).IsWindowVisible()) << d;
        EXPECT_EQ(cal.DayButton(d).m_bSelectable, d == 4 || d == 30 ? 1 : 0) << d;
    }
    CRect rc;
    cal.DayButton(0).GetWindowRect(&rc);
    cal.ScreenToClient(&rc);
    // Column 5 is Friday, the weekday of 1 March 2013.
    EXPECT_EQ(rc, CalendarDayRect(5, 0));

    // A day without recordings asks nothing; a marked one sends the day, then waits.
    SearchCalendarClick(cal.DayButton(5));
    EXPECT_TRUE(host.sent.empty());
    SearchCalendarClick(cal.DayButton(30));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].code, cmd::PLAY_INFO_DAY_REQ);
    // The year is big-endian, 0x07DD for 2013. Month and day count from one here, 3 and 0x1F for
    // 31, while the panel's picks checked below count from zero: 2 and 30.
    const std::vector<BYTE> day31March2013 = {0x00, 0x00, 0x07, 0xDD, 0x03, 0x1F, 0x00, 0x00};
    EXPECT_EQ(host.sent[0].payload, day31March2013);
    EXPECT_EQ(host.cleared, 1);
    EXPECT_TRUE(w.panel.Waiting());
    EXPECT_EQ(w.panel.m_nPickDay, 30);
    EXPECT_EQ(w.panel.m_nPickMonth, 2);
    // While the answer is awaited, days, months and the year are left alone.
    SearchCalendarClick(cal.DayButton(4));
    SearchCalendarClick(cal.MonthButton(0));
    SearchCalendarClick(cal.YearLabel());
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(cal.Month(), 2);
    EXPECT_EQ(w.panel.Popup(), nullptr);
    // No answer will come from the host, and until the wait ends the clicks below would be ignored
    // like those above.
    w.panel.ClearWaiting();

    // January: its 10th marked, the grid from Tuesday.
    SearchCalendarClick(cal.MonthButton(0));
    EXPECT_EQ(cal.Month(), 0);
    EXPECT_EQ(cal.MonthButton(0).m_nState, 1);
    EXPECT_EQ(cal.MonthButton(2).m_nState, 0);
    EXPECT_EQ(cal.DayButton(9).m_bSelectable, 1);
    cal.DayButton(0).GetWindowRect(&rc);
    cal.ScreenToClient(&rc);
    // 1 January 2013 was a Tuesday, column 2.
    EXPECT_EQ(rc, CalendarDayRect(2, 0));

    // The year list: 38 years in four columns; a year without recordings leaves every month off.
    SearchCalendarClick(cal.YearLabel());
    // The list is opened through the message loop, so it has to be pumped for.
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.panel.Popup() != nullptr; }));
    // The pick is the entry's index counted from 2000, so 12 stands for 2012.
    w.panel.OnListPopupPick(&cal, 0, 2012 - 2000);
    EXPECT_EQ(cal.Year(), 2012);
    // No record exists for 2012, so there is no latest month to jump to and the month shown before
    // stays.
    EXPECT_EQ(cal.Month(), 0);
    for (int m = 0; m < 12; ++m) EXPECT_FALSE(cal.MonthButton(m).IsButtonEnabled()) << m;
    for (int d = 0; d < 31; ++d) EXPECT_EQ(cal.DayButton(d).m_bSelectable, 0) << d;
    SearchCalendarClick(cal.MonthButton(3));
    EXPECT_EQ(cal.Month(), 0);
    w.panel.OnListPopupPick(&cal, 0, 2011 - 2000);
    // 2011 has recordings only in April, so the page leaves January, which is off in that year,
    // for the latest month that has some.
    EXPECT_EQ(cal.Month(), 3);
    EXPECT_TRUE(cal.MonthButton(3).IsButtonEnabled());
    EXPECT_EQ(cal.DayButton(4).m_bSelectable, 1);
    EXPECT_FALSE(cal.DayButton(30).IsWindowVisible()) << "April has 30 days";

    const QImage img = ztest::RenderWindow(&w.panel);
    img.save(QString::fromStdString((ztest::BinaryDir() / "search_calendar.png").string()), "PNG");
    // Choosing the empty year 2012 raised no notice either: that is kept for an answer without a
    // single usable year.
    EXPECT_TRUE(host.notices.empty());
}

TEST(SearchCalendarPage, NoRecordingsSaysNoData) {
    SearchCalendarTestHost host;
    // The answer is not empty, but 1999 lies before the calendar's first year, so it counts as
    // having no recordings.
    SearchCalendarWindow w(host, SearchCalendarJoin({SearchCalendarRecord(1999, {{0, 0}})}));
    ASSERT_TRUE(w.ok);
    ASSERT_NE(w.page, nullptr);
    // Exactly one notice, raised by opening the page, without a click.
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], 4);
    for (int m = 0; m < 12; ++m) EXPECT_FALSE(w.page->MonthButton(m).IsButtonEnabled());
    // Without a year there is no month to lay out, so the days are hidden and not merely
    // unselectable.
    for (int d = 0; d < 31; ++d) EXPECT_FALSE(w.page->DayButton(d).IsWindowVisible());
    SearchCalendarClick(w.page->DayButton(0));
    EXPECT_TRUE(host.sent.empty());
}
