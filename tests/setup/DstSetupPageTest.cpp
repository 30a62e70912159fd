// The DST page: the calendar of the newer rule (day from week and weekday and back, the repeated interval
// before the end, the recorder's clock kept in range), the layout by mode and form, and real clicks: the
// two forms recompute each other, a month change keeps the day inside the month, fields outside their
// lists write nothing, and "1st End Time?" comes on a switch or OK at both bounds, never on Cancel.
#include <gtest/gtest.h>

#include <QTimer>
#include <ctime>
#include <filesystem>
#include <memory>

#include "platform/sys/Clock.h"
#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupCalendar.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/SetupSliderPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/display_system/DisplaySystemPages.h"
#include "setup/display_system/SetupDstSetupPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

TEST(DstCalendar, RuleToDayAndBack) {
    const struct {
        int year, month, week, weekday, day;
    } toDay[] = {
        {2026, 2, 0, 0, 1},   // 1 March 2026 is a Sunday
        {2026, 2, 4, 0, 29},  // last Sunday of March
        {2026, 2, 3, 6, 28},  // 4th Saturday: the 4th never passes 28
        {2026, 4, 4, 0, 31},  // May 2026 ends on a Sunday: "Last" is day 31
        {2026, 9, 4, 0, 25},  // last Sunday of October
        {2026, 10, 0, 0, 1},  // 1st Sunday of November
        {2024, 1, 4, 4, 29},  // leap February: last Thursday is the 29th
        {2026, 1, 4, 6, 28},  // February 2026 ends on a Saturday
        {2026, 12, 0, 0, 0},  // outside the lists: no day
        {2026, 2, 5, 0, 0},  {2026, 2, 0, 7, 0}, {2026, -1, 0, 0, 0},
    };
    for (const auto& c : toDay)
        EXPECT_EQ(SetupRuleToDay(c.year, c.month, c.week, c.weekday), c.day)
            << c.year << "-" << c.month << " w" << c.week << " d" << c.weekday;

    const struct {
        int year, month, dayIndex;
        bool ok;
        int week, weekday;
    } toRule[] = {
        {2026, 3, 6, true, 0, 2},    // 7 April: 1st Tuesday
        {2026, 3, 20, true, 2, 2},   // 21 April: 3rd
        {2026, 3, 24, true, 4, 6},   // 25 April of a 30-day month: no later Saturday, "Last"
        {2026, 3, 23, true, 4, 5},   // 24 April: the next Friday is in May, "Last"
        {2026, 3, 22, true, 3, 4},   // 23 April: a later Thursday exists, 4th
        {2026, 3, 29, true, 4, 4},   // 30 April
        {2026, 3, 30, false, 9, 9},  // 31 April does not exist: nothing written
        {2026, 12, 0, false, 9, 9}, {2026, 0, -1, false, 9, 9},
    };
    for (const auto& c : toRule) {
        int w = 9, wd = 9;
        EXPECT_EQ(SetupDayToRule(c.year, c.month, c.dayIndex, &w, &wd), c.ok) << c.month << "/" << c.dayIndex;
        EXPECT_EQ(w, c.week) << c.month << "/" << c.dayIndex;
        EXPECT_EQ(wd, c.weekday) << c.month << "/" << c.dayIndex;
    }
    // Every day of four years goes to a rule that names it again.
    for (int y = 2024; y <= 2027; ++y)
        for (int m = 0; m < 12; ++m)
            for (int d = 0; d < SetupMonthLength(y, m); ++d) {
                int w = 0, wd = 0;
                ASSERT_TRUE(SetupDayToRule(y, m, d, &w, &wd));
                ASSERT_EQ(SetupRuleToDay(y, m, w, wd), d + 1) << y << "-" << m << "-" << d + 1;
            }
}

TEST(DstCalendar, EndOverlapClampAndWallClock) {
    const std::int64_t end = SetupWallSeconds(2026, 9, 25, 3, 0, 0);
    const struct {
        std::int64_t now;
        bool in;
    } overlap[] = {
        {end, true}, {end - 3600, true}, {end - 1800, true}, {end + 1, false}, {end - 3601, false}};
    for (const auto& c : overlap) EXPECT_EQ(SetupIsInEndOverlap(c.now, end, 3600), c.in) << end - c.now;
    EXPECT_FALSE(SetupIsInEndOverlap(end - 1, end, 0));
    EXPECT_TRUE(SetupIsInEndOverlap(end, end, 0));

    const struct {
        std::uint32_t v;
        long bound;
        std::int64_t want;
    } clamp[] = {
        {0x80000000u, 3600, 3600},          // top bit set: raised to the bound
        {0x80000000u, -18000, -18000},      // a zone west of UTC
        {100, 3600, 3600},                  // below the PC's offset
        {2114380800u, 0, 2114380800},       // 1 January 2037 stays
        {2114380801u, 0, 2114380800},       // one second above it comes down
        {0xFFFFFFFFu, -18000, 2114380800},  // -1 is above a negative bound, but far past 2037
        {1236262020u, 3600, 1236262020},    // an ordinary time passes
    };
    for (const auto& c : clamp) EXPECT_EQ(SetupClampDvrTime(c.v, c.bound), c.want) << c.v << " " << c.bound;

    EXPECT_EQ(SetupWallSeconds(1970, 0, 1, 0, 0, 0), 0);
    EXPECT_EQ(SetupWallSeconds(2009, 2, 5, 14, 7, 0), 1236262020);
    EXPECT_EQ(SetupWallSeconds(2037, 0, 1, 0, 0, 0), 2114380800);
    for (std::int64_t t : {std::int64_t{0}, std::int64_t{1236262020}, std::int64_t{951782400 + 86399},
                           std::int64_t{-1}, std::int64_t{2114380799}}) {
        const SetupWallFields f = SetupWallFieldsOf(t);
        EXPECT_EQ(SetupWallSeconds(f.year, f.month, f.day, f.hour, f.minute, f.second), t) << t;
    }
    const SetupWallFields leap = SetupWallFieldsOf(951782400);  // 29 February 2000
    EXPECT_EQ(leap.year, 2000);
    EXPECT_EQ(leap.month, 1);
    EXPECT_EQ(leap.day, 29);
}

TEST(DstLayout, ModesAndForms) {
    for (int mode : {0, 2, 26, 27, 200}) {
        const SetupDstLayout l = ComputeSetupDstLayout(mode, 0);
        EXPECT_FALSE(l.buttons) << mode;
        EXPECT_TRUE(l.shown[0]);
        for (int i = 1; i < 10; ++i) EXPECT_FALSE(l.shown[static_cast<std::size_t>(i)]) << mode << " " << i;
    }
    const SetupDstLayout day = ComputeSetupDstLayout(1, 0), date = ComputeSetupDstLayout(1, 1);
    EXPECT_TRUE(day.buttons && date.buttons);
    for (int i = 1; i < 10; ++i) EXPECT_TRUE(day.shown[static_cast<std::size_t>(i)]) << i;
    EXPECT_FALSE(date.shown[3]);
    EXPECT_FALSE(date.shown[7]);
    EXPECT_EQ(day.cell[1], CRect(100, 54, 195, 68));
    EXPECT_EQ(day.cell[7], CRect(300, 100, 390, 114));
    EXPECT_EQ(date.cell[1], CRect(150, 54, 250, 68));
    EXPECT_EQ(date.cell[6], CRect(270, 100, 370, 114));
    EXPECT_EQ(date.cell[9], CRect(188, 146, 308, 160));
}

int DstThisYear() {
    const std::time_t now = ClockTime();
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

// The record as the connection leaves it, with a user-defined rule by date.
struct DstWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    explicit DstWindow(int mode = 1, int form = 1) {
        host.facts = Connected(0);
        db.Set(db::db_major, 3);
        db.Set(db::db_minor, 2);
        db.Set(db::dst_mode, static_cast<BYTE>(mode));
        db.Set(db::dst_rule_form, static_cast<BYTE>(form));
        const BYTE start[6] = {2, 4, 0, 30, 2, 0}, end[6] = {9, 4, 0, 24, 3, 0};
        for (int i = 0; i < 6; ++i) {
            db.Set(db::dst_start, i, start[i]);
            db.Set(db::dst_end, i, end[i]);
        }
        db.Set(db::dst_offset_hours, 1);
        db.Set(db::dst_offset_minutes, 0);
        db.Set(db::dst_end_overlap, 7);
        db.ToNetworkOrder();
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        InstallDisplaySystemPages(*dlg);
    }
    ~DstWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    void Press(int category, UINT id) {
        CSetupMenu* m = dlg->Menu(category);
        ASSERT_TRUE(m && m->Button(id));
        ztest::MouseClick(m->Button(id), CPoint(60, 17));
    }
    // Opens the page as a user does: System, then "DST Setup".
    CSetupDstSetupPage* Open() {
        ztest::MouseClick(&dlg->m_btnSystem, CPoint(35, 30));
        Press(kCategorySystem, IDC_SETUP_MENU_FIRST + 6);
        return Page();
    }
    CSetupDstSetupPage* Page() { return dynamic_cast<CSetupDstSetupPage*>(dlg->CurrentPage()); }
    void Pick(int cell, int index) {
        CSetupDstSetupPage* p = Page();
        ASSERT_TRUE(p);
        ztest::MouseClick(p->ValueCell(cell), CPoint(20, 7));
        ASSERT_TRUE(dlg->m_pListPopup) << "cell " << cell;
        ztest::MouseClick(&dlg->m_pListPopup->m_label[index], CPoint(5, 5));
    }
    BYTE Start(int i) const { return db.Get(db::dst_start, i); }
    BYTE End(int i) const { return db.Get(db::dst_end, i); }
};

std::string DstCellText(CWnd* w) {
    CString s;
    w->GetWindowText(s);
    return s.c_str();
}

TEST(DstPage, FormsRecomputeEachOtherByClicks) {
    DstWindow w;
    ASSERT_TRUE(w.dlg->Create(IDD_REMOTE_SETUP, nullptr));
    ztest::ShowAndWait(w.dlg.get());
    CSetupDstSetupPage* p = w.Open();
    ASSERT_TRUE(p);
    EXPECT_EQ(w.host.timeRequests, 1);
    const int y = DstThisYear();
    // Date form: 31 March; the week and weekday follow for this year.
    EXPECT_FALSE(p->DayRuleShown());
    EXPECT_EQ(DstCellText(p->ValueCell(0)), "User Define");
    EXPECT_EQ(DstCellText(p->ValueCell(1)), "MAR");
    EXPECT_EQ(DstCellText(p->ValueCell(2)), "31");
    EXPECT_FALSE(p->ValueCell(3)->IsWindowVisible());
    int wk = 0, wd = 0;
    ASSERT_TRUE(SetupDayToRule(y, 2, 30, &wk, &wd));
    EXPECT_EQ(w.Start(1), wk);
    EXPECT_EQ(w.Start(2), wd);
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    ztest::RenderWindow(w.dlg.get()).save(QString::fromStdString((dir / "setup_dst_date.png").string()));
    // APR keeps the day inside the month; FEB by the year's length.
    w.Pick(1, 3);
    EXPECT_EQ(w.Start(3), 29);
    EXPECT_EQ(DstCellText(p->ValueCell(2)), "30");
    w.Pick(1, 1);
    EXPECT_EQ(w.Start(3), SetupMonthLength(y, 1) - 1);
    EXPECT_EQ(DstCellText(p->ValueCell(2)), std::to_string(SetupMonthLength(y, 1)));
    // The day list has the month's days, four columns.
    ztest::MouseClick(p->ValueCell(2), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[6], CPoint(5, 5));
    EXPECT_EQ(w.Start(3), 6);
    EXPECT_EQ(w.Start(1), 0);  // day 7: the 1st week
    // Day form: week and weekday shown, the date follows.
    ztest::MouseClick(&p->DayButton(), CPoint(20, 8));
    EXPECT_TRUE(p->DayRuleShown());
    EXPECT_EQ(w.db.Get(db::dst_rule_form), 0);
    EXPECT_TRUE(p->ValueCell(3)->IsWindowVisible());
    EXPECT_EQ(DstCellText(p->ValueCell(2)), "1st");
    w.Pick(2, 4);  // Last
    w.Pick(3, 0);  // Sunday
    EXPECT_EQ(w.Start(3) + 1, SetupRuleToDay(y, 1, 4, 0));
    EXPECT_EQ(DstCellText(p->ValueCell(2)), "Last");
    EXPECT_EQ(DstCellText(p->ValueCell(3)), "Sunday");
    ztest::RenderWindow(w.dlg.get()).save(QString::fromStdString((dir / "setup_dst_day.png").string()));
    // The hour and minute picker sets the offset.
    ztest::MouseClick(p->ValueCell(9), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pSliderPopup);
    w.dlg->ClosePopups();
    EXPECT_EQ(DstCellText(p->ValueCell(9)), "01 : 00");
    // Off hides the rule; its fields stay.
    const BYTE startMonth = w.Start(0);
    w.Pick(0, 0);
    EXPECT_EQ(w.db.Get(db::dst_mode), 0);
    EXPECT_FALSE(p->DayButton().IsWindowVisible());
    for (int i = 1; i < 10; ++i) EXPECT_FALSE(p->ValueCell(i)->IsWindowVisible()) << i;
    EXPECT_EQ(w.Start(0), startMonth);
    // A hidden cell opens nothing.
    ztest::MouseClick(p->ValueCell(1), CPoint(20, 7));
    EXPECT_FALSE(w.dlg->m_pListPopup);
    ztest::RenderWindow(w.dlg.get()).save(QString::fromStdString((dir / "setup_dst_off.png").string()));
    // "User Define" again shows the form the record names.
    w.Pick(0, 1);
    EXPECT_TRUE(p->DayRuleShown());
    EXPECT_TRUE(p->ValueCell(9)->IsWindowVisible());
}

TEST(DstPage, FieldsOutsideTheirListsShowEmptyAndWriteNothing) {
    for (int form : {0, 1}) {
        SCOPED_TRACE(form);
        DstWindow w(1, form);
        w.db.ToHostOrder();
        w.db.Set(db::dst_start, 0, 14);  // no such month
        w.db.Set(db::dst_start, 1, 9);   // no such week
        w.db.Set(db::dst_start, 3, 77);  // no such day
        w.db.Set(db::dst_end, 4, 30);    // no such hour
        w.db.ToNetworkOrder();
        ASSERT_TRUE(w.dlg->Create(IDD_REMOTE_SETUP, nullptr));
        CSetupDstSetupPage* p = w.Open();
        ASSERT_TRUE(p);
        EXPECT_EQ(DstCellText(p->ValueCell(1)), "");
        EXPECT_EQ(DstCellText(p->ValueCell(2)), "");
        EXPECT_EQ(DstCellText(p->ValueCell(8)), "");
        EXPECT_EQ(w.Start(0), 14);
        EXPECT_EQ(w.Start(1), 9);
        EXPECT_EQ(w.Start(3), 77);
        // The day list of a month outside its list has no entries and opens nothing.
        if (form == 1) {
            ztest::MouseClick(p->ValueCell(2), CPoint(20, 7));
            EXPECT_FALSE(w.dlg->m_pListPopup);
        }
        // Picking a month makes the rule whole again.
        w.Pick(1, 5);
        EXPECT_EQ(w.Start(0), 5);
        EXPECT_NE(DstCellText(p->ValueCell(1)), "");
    }
}

// Leaving after a change, with the recorder's clock at, inside or just outside the repeated interval.
struct DstManualClock {
    DstManualClock() { CClock::SetManual(); }
    ~DstManualClock() { CClock::SetReal(); }
};

TEST(DstPage, EndTimeQuestionOnSwitchAndOkAtBothBoundsNeverOnCancel) {
    DstManualClock manual;
    const int y = DstThisYear();
    // The end rule of DstWindow: 25 October 03:00, offset 1:00 (Date form).
    const std::int64_t end = SetupWallSeconds(y, 9, 25, 3, 0, 0);
    enum How { kSwitch, kOk, kCancel };
    const struct {
        const char* name;
        std::int64_t clock;
        How how;
        bool asks;
        int answer;  // 1 OK, 0 Cancel in the question
    } cases[] = {
        {"switch at the end", end, kSwitch, true, 1},
        {"switch one offset before", end - 3600, kSwitch, true, 0},
        {"switch a second after", end + 1, kSwitch, false, 0},
        {"switch a second before the interval", end - 3601, kSwitch, false, 0},
        {"OK at the end", end, kOk, true, 0},
        {"OK one offset before", end - 3600, kOk, true, 1},
        {"OK a second after", end + 1, kOk, false, 0},
        {"Cancel inside", end - 60, kCancel, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DstWindow w;
        bool acted = false;
        auto run = [&] {
            CSetupDstSetupPage* p = w.Open();
            ASSERT_TRUE(p);
            w.dlg->SendMessage(WM_SETUP_DVR_TIME, static_cast<WPARAM>(c.clock), 0);
            ASSERT_EQ(p->RunningClock(), c.clock);
            w.Pick(5, 9);  // the same end month: still a change
            ASSERT_TRUE(p->Modified());
            ztest::ModalDriver driver(
                [] { return CSetupDstSetupPage::RunningQuestion(); },
                [&](CWnd& box) {
                    auto& q = static_cast<CSetupDstConfirmPopup&>(box);
                    EXPECT_EQ(DstCellText(&q.m_lblText), "1st End Time?");
                    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
                    std::filesystem::create_directories(dir);
                    ztest::RenderWindow(&q).save(
                        QString::fromStdString((dir / "setup_dst_question.png").string()));
                    ztest::MouseClick(c.answer ? &q.m_btnOK : &q.m_btnCancel, CPoint(20, 10));
                });
            if (c.how == kSwitch) w.Press(kCategorySystem, IDC_SETUP_MENU_FIRST + 7);
            if (c.how == kOk) ztest::MouseClick(&w.dlg->m_btnOK, CPoint(10, 10));
            if (c.how == kCancel) ztest::MouseClick(&w.dlg->m_btnCancel, CPoint(10, 10));
            acted = driver.Acted();
            EXPECT_EQ(acted, c.asks) << driver.Report();
        };
        if (c.how == kSwitch) {
            ASSERT_TRUE(w.dlg->Create(IDD_REMOTE_SETUP, nullptr));
            ztest::ShowAndWait(w.dlg.get());
            run();
            EXPECT_FALSE(w.Page());
        } else {
            QTimer::singleShot(0, run);
            EXPECT_EQ(w.dlg->DoModal(), c.how == kOk ? IDOK : IDCANCEL);
            if (c.how == kOk) w.db.ToHostOrder();
        }
        EXPECT_EQ(w.db.Get(db::dst_end_overlap), c.asks ? c.answer : 7);
    }
}

TEST(DstPage, RecorderTimeZeroIsIgnoredAndTheClockRunsOnTheTick) {
    DstManualClock manual;
    DstWindow w;
    ASSERT_TRUE(w.dlg->Create(IDD_REMOTE_SETUP, nullptr));
    CSetupDstSetupPage* p = w.Open();
    ASSERT_TRUE(p);
    w.dlg->SendMessage(WM_SETUP_DVR_TIME, 1236262020, 0);
    EXPECT_EQ(p->RunningClock(), 1236262020);
    w.dlg->SendMessage(WM_SETUP_DVR_TIME, 0, 0);
    EXPECT_EQ(p->RunningClock(), 1236262020);
    CClock::Advance(2500);
    EXPECT_EQ(p->RunningClock(), 1236262022);
    w.dlg->SendMessage(WM_SETUP_DVR_TIME, 2114380801u, 0);
    EXPECT_EQ(p->RunningClock(), 2114380800);
}

}  // namespace
