// The older generation's "Time set" dialog and interval list, run modally and used by clicks: prefills
// below 1970-01-02, the pickers' wall-clock moments (no zone shift), a reversed range accepted as it
// stands, the list's rows, the slider's range and Start's second per mode, and Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "playback/CalendarMath.h"
#include "playback/IntervalListDlg.h"
#include "playback/TimeRangeChDlg.h"
#include "playback/TimeRangeDlg.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

std::int32_t TimeSetAt(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<std::int32_t>(CalendarSeconds({y, mo, d, h, mi, s}));
}

void TimeSetClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
    ztest::Pump(10);
}

RecordingListEntry TimeSetEntry(std::int32_t start, std::int32_t end) {
    RecordingListEntry e;
    e.start = start;
    e.end = end;
    return e;
}

// Under screens/local/: the render offscreen, the screen under Xvfb (SearchShots runs these again there).
void TimeSetShot(CWnd& w, const char* name) {
    ztest::KeepShot(&w, std::string("local/") + name);
}

template <class T>
CWnd* TimeSetModalOf() {
    return dynamic_cast<T*>(CWnd::FromWidget(QApplication::activeModalWidget()));
}

}  // namespace

TEST(TimeSetDialogs, MomentsAndRowTexts) {
    const std::int32_t day = TimeSetAt(2020, 4, 4, 13, 0, 0);
    const std::int32_t clock = TimeSetAt(1970, 0, 1, 10, 11, 12);
    EXPECT_EQ(TimeSetMoment(day, clock), TimeSetAt(2020, 4, 4, 10, 11, 12))
        << "date of one, time of the other";
    EXPECT_EQ(TimeSetMoment(-5000, clock), TimeSetAt(1970, 0, 0, 10, 11, 12))
        << "before 1970 counts as 1970-01-01";
    EXPECT_EQ(TimeSetMoment(TimeSetAt(2037, 11, 30, 0, 0, 0), 86399), 0x7FE8177F);
    // A daylight-saving night in most zones keeps all its hours.
    EXPECT_EQ(
        TimeSetMoment(TimeSetAt(2021, 2, 27, 0, 0, 0), 2 * 3600 + 30 * 60) - TimeSetAt(2021, 2, 27, 0, 0, 0),
        9000);

    const RecordingListEntry e =
        TimeSetEntry(TimeSetAt(2009, 1, 27, 23, 59, 58), TimeSetAt(2009, 1, 28, 0, 0, 3));
    const char* want[5] = {"        3", "2009", "2", "28", "23:59:58 - 00:00:03"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(IntervalListRowText(e, 3, c), CString(want[c])) << c;
    EXPECT_EQ(IntervalListRowText(TimeSetEntry(-7, -1), 1, 4), CString("00:00:00 - 00:00:00"));
}

// Prefills under 1970-01-02 show as that moment; the pickers' fields are the moments' own; OK takes
// them as set, a start after the end included.
TEST(TimeSetDialogs, TimeRangeByClicks) {
    const std::int32_t from = TimeSetAt(2015, 6, 3, 8, 30, 0), later = TimeSetAt(2015, 6, 2, 7, 0, 0);
    CTimeRangeDlg dlg(nullptr, from, -100);
    std::int64_t shown[4] = {};
    ztest::ModalDriver driver(TimeSetModalOf<CTimeRangeDlg>, [&](CWnd&) {
        shown[0] = dlg.m_dtFromDate.GetTime();
        shown[1] = dlg.m_dtFromTime.GetTime();
        shown[2] = dlg.m_dtToDate.GetTime();
        shown[3] = dlg.m_dtToTime.GetTime();
        TimeSetShot(dlg, "time_set.png");
        dlg.m_dtToDate.SetTime(later);  // as the user sets the to-date and time
        dlg.m_dtToTime.SetTime(later);
        TimeSetClick(dlg.m_btnOk);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK) << driver.Report();
    EXPECT_EQ(shown[0], from);
    EXPECT_EQ(shown[1], from);
    EXPECT_EQ(shown[2], 86400) << "a prefill below 1970-01-02";
    EXPECT_EQ(shown[3], 86400);
    EXPECT_EQ(dlg.Start(), from);
    EXPECT_EQ(dlg.End(), later) << "a start after the end is kept; the caller finds nothing";

    CTimeRangeDlg cancelled(nullptr, from, from + 60);
    ztest::ModalDriver second(TimeSetModalOf<CTimeRangeDlg>,
                              [&](CWnd&) { TimeSetClick(cancelled.m_btnCancel); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL) << second.Report();
}

// Local play: a row's click shows its span, the slider picks the second, Start takes start + p.
TEST(TimeSetDialogs, IntervalListLocalPlayByClicks) {
    const std::int32_t a = TimeSetAt(2011, 0, 0, 10, 0, 0);
    CIntervalListDlg dlg(nullptr, IntervalListMode::LocalPlay,
                         {TimeSetEntry(a, a + 10), TimeSetEntry(a + 3600, a + 3700)});
    bool startDisabled = false;
    int rows = 0;
    CString left, right, moving;
    ztest::ModalDriver driver(TimeSetModalOf<CIntervalListDlg>, [&](CWnd&) {
        startDisabled = !dlg.m_btnStart.IsWindowEnabled();
        rows = dlg.m_list.GetItemCount();
        CRect rc;
        dlg.m_list.GetItemRect(1, &rc, LVIR_BOUNDS);
        ztest::MouseClick(&dlg.m_list, CPoint(rc.left + 30, (rc.top + rc.bottom) / 2));
        ztest::Pump(10);
        TimeSetShot(dlg, "interval_list.png");
        dlg.m_lblLeft.GetWindowText(left);
        dlg.m_lblRight.GetWindowText(right);
        dlg.m_slider.SetPos(30);
        dlg.OnSliderMove(30);
        dlg.m_lblCentre.GetWindowText(moving);
        TimeSetClick(dlg.m_btnStart);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK) << driver.Report();
    EXPECT_TRUE(startDisabled) << "until a row is clicked";
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(left, CString("11:00:00"));
    EXPECT_EQ(right, CString("11:01:40"));
    EXPECT_EQ(moving, CString("11:00:30"));
    EXPECT_EQ(dlg.Selected(), 1);
    EXPECT_EQ(dlg.Range().sliderMax, 98);
    EXPECT_EQ(dlg.ChosenTime(), a + 3630);
}

// Download start and end: a 10-second entry gives the slider 0-8, start + 1 at 0 and end - 2 at 8; the
// end list starts at the start's entry, numbered 1, based on the chosen start, at its maximum end - 1.
TEST(TimeSetDialogs, IntervalListDownloadModes) {
    const std::int32_t a = 50000;
    const std::vector<RecordingListEntry> entries = {TimeSetEntry(a, a + 10), TimeSetEntry(a + 100, a + 200)};
    struct Case {
        int pos;
        std::int32_t chosen;
    } cases[] = {{0, a + 1}, {8, a + 8}, {5, a + 5}};
    for (const Case& c : cases) {
        CIntervalListDlg dlg(nullptr, IntervalListMode::DownloadStart, entries);
        ztest::ModalDriver driver(TimeSetModalOf<CIntervalListDlg>, [&](CWnd&) {
            dlg.OnRowClick(0);
            dlg.m_slider.SetPos(c.pos);
            TimeSetClick(dlg.m_btnStart);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK) << driver.Report();
        EXPECT_EQ(dlg.Range().sliderMax, 8);
        EXPECT_EQ(dlg.ChosenTime(), c.chosen) << c.pos;
        EXPECT_EQ(dlg.StartRow(), 0);
        EXPECT_EQ(dlg.DownloadStart(), c.chosen);
    }
    CIntervalListDlg end(nullptr, IntervalListMode::DownloadEnd, entries, 1, a + 150);
    CString number;
    ztest::ModalDriver driver(TimeSetModalOf<CIntervalListDlg>, [&](CWnd&) {
        number = end.m_list.GetItemText(0, 0);
        end.OnRowClick(0);
        TimeSetClick(end.m_btnStart);
    });
    ASSERT_EQ(end.DoModal(), IDOK) << driver.Report();
    EXPECT_EQ(number, CString("        1"));
    EXPECT_EQ(end.Range().base, a + 150);
    EXPECT_EQ(end.ChosenTime(), a + 199) << "the slider starts at its maximum";
    EXPECT_EQ(end.StartRow(), 0);

    CIntervalListDlg cancelled(nullptr, IntervalListMode::DownloadEnd, entries, 1, a + 150);
    ztest::ModalDriver third(TimeSetModalOf<CIntervalListDlg>, [&](CWnd&) {
        cancelled.OnRowClick(5);  // past the list: nothing changes
        TimeSetClick(cancelled.m_btnCancel);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL) << third.Report();
    EXPECT_EQ(cancelled.StartRow(), 0);
    EXPECT_EQ(cancelled.Selected(), -1);
}

// The download form: by the recorder's code the first 16, 8 or 4 boxes can change and start checked;
// a click clears one; OK gives the checked channels and the moments.
TEST(TimeSetDialogs, ChannelFormByClicks) {
    EXPECT_EQ(TimeSetChannelsOf(1), 0xFFFF);
    EXPECT_EQ(TimeSetChannelsOf(3), 0x00FF);
    EXPECT_EQ(TimeSetChannelsOf(0), 0x000F);
    EXPECT_EQ(TimeSetChannelsOf(7), 0x000F);
    const std::int32_t from = TimeSetAt(2012, 2, 1, 9, 0, 0);
    CTimeRangeChDlg dlg(nullptr, from, from + 3600, 3);
    int enabled = 0, checked = 0;
    ztest::ModalDriver driver(TimeSetModalOf<CTimeRangeChDlg>, [&](CWnd&) {
        for (CSkinCheckButton& b : dlg.m_chkChannel) {
            enabled += b.IsWindowEnabled() ? 1 : 0;
            checked += b.GetCheck() == BST_CHECKED ? 1 : 0;
        }
        TimeSetShot(dlg, "time_set_channels.png");
        TimeSetClick(dlg.m_chkChannel[2]);
        TimeSetClick(dlg.m_chkChannel[12]);  // disabled: stays as it is
        TimeSetClick(dlg.m_btnOk);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK) << driver.Report();
    EXPECT_EQ(enabled, 8);
    EXPECT_EQ(checked, 8);
    EXPECT_EQ(dlg.ChannelMask(), 0x00FB);
    EXPECT_EQ(dlg.Start(), from);
    EXPECT_EQ(dlg.End(), from + 3600);
}
