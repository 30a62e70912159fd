// The backup pages' shared rules: the size text, the free-space and one-download decision, the file
// name check, the two markers' moves, and the event page's requests against hand-written bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "app/Notices.h"
#include "playback/BackupIntervalDlg.h"
#include "playback/BackupStart.h"
#include "playback/BackupTimeRangeDlg.h"
#include "playback/PanelRequests.h"
#include "records/CommandCodes.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

TEST(BackupStartRules, SizeTextAndDecision) {
    struct Row {
        DWORD kb;
        int freeMB;
        bool busy;
        const char* text;
        bool notice, show, calculate, backup;
        int required, limited, margin;
    };
    const Row rows[] = {
        {0, 1000, false, "0 KByte", false, true, true, false, 0, 0, 0},
        {1023, 1000, false, "1023 KByte", false, true, false, true, 0, 0, 0},
        {1024, 1000, false, "1 MByte", false, true, false, true, 0, 0, 0},
        {1024, 1000, true, "1 MByte", false, true, false, false, 0, 0, 0},
        {500u << 10, 600, false, "500 MByte", false, true, false, true, 0, 0, 0},
        {500u << 10, 599, false, "500 MByte", true, false, true, false, 500, 499, 99},
        {512, 50, false, "512 KByte", true, false, true, false, 0, -50, 50},
        {0xFFFFFFFFu, 0, false, "4194303 MByte", true, false, true, false, 4194303, -100, -4194303},
        {1u << 20, 0, false, "1024 MByte", true, false, true, false, 1024, -100, -1024},  // unreadable drive
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kb << " KB, " << r.freeMB << " MB");
        EXPECT_EQ(FormatBackupSize(r.kb).text, CString(r.text));
        EXPECT_EQ(FormatBackupSize(r.kb).unit, r.kb >= 1024 ? 1 : 0);
        const BackupSizeDecision d = DecideBackupSize(r.kb, r.freeMB, r.busy);
        EXPECT_EQ(d.capacityNotice, r.notice);
        EXPECT_EQ(d.showSize, r.show);
        EXPECT_EQ(d.calculate, r.calculate);
        EXPECT_EQ(d.backup, r.backup);
        if (r.notice) {
            EXPECT_EQ(d.requiredMB, r.required);
            EXPECT_EQ(d.limitedMB, r.limited);
            EXPECT_EQ(d.marginMB, r.margin);
        }
    }
}

TEST(BackupStartRules, FileNames) {
    const std::string longest(kBackupNameLimit - kBackupNameSuffix, 'a');
    struct Row {
        std::string name;
        bool ok;
    };
    const Row rows[] = {
        {"", true},
        {"Lobby", true},
        {"cam 1 (east)", true},
        {longest, true},
        {longest + "a", false},
        {".", false},
        {"..", false},
        {"...", true},
        {"a/b", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {"a\tb", false},
        {"a\x7f", false},
        {"\x1b[31m", false},
        {"caf\xc3\xa9", true},
    };
    for (const Row& r : rows) EXPECT_EQ(BackupFileNameAcceptable(r.name), r.ok) << r.name;
}

TEST(BackupStartRules, MarkersMoveOnlyWithinTheirRange) {
    const TimeLineView day;  // 300 s a pixel
    BackupMarks m;
    m.at[0] = 3600;
    m.at[1] = 7200;
    const int xs = TimeLineX(day, 3600), xe = TimeLineX(day, 7200);
    // Clicks: the start may not pass the end, nor the end the start.
    EXPECT_EQ(BackupMarkClick(day, m, xs - 2), 3000);
    EXPECT_EQ(BackupMarkClick(day, m, xe + 1), -1);
    m.selected = 1;
    EXPECT_EQ(BackupMarkClick(day, m, xs - 1), -1);
    EXPECT_EQ(BackupMarkClick(day, m, kTimeLineRight - 1),
              std::min(TimeLinePick(day, kTimeLineRight - 1), 86399));
    // Arrows: one pixel's worth; the end stops at the day's last second, the start at the end.
    EXPECT_EQ(BackupMarkArrow(day, m, false), 6900);
    m.at[1] = 86399 - 100;
    EXPECT_EQ(BackupMarkArrow(day, m, true), -1);
    m.selected = 0;
    m.at[1] = 3600 + 300;
    EXPECT_EQ(BackupMarkArrow(day, m, true), 3900);
    m.at[1] = 3600;
    EXPECT_EQ(BackupMarkArrow(day, m, true), -1) << "Right at the end marker's time";
    m.at[0] = 100;
    EXPECT_EQ(BackupMarkArrow(day, m, false), -1);
    // The popup: the same time or a crossing one changes nothing.
    m.at[0] = 3600, m.at[1] = 7200;
    EXPECT_EQ(BackupMarkPicked(m, 3600), -1);
    EXPECT_EQ(BackupMarkPicked(m, 7201), -1);
    EXPECT_EQ(BackupMarkPicked(m, 7200), 7200);
    m.selected = 1;
    EXPECT_EQ(BackupMarkPicked(m, 3599), -1);
    EXPECT_EQ(BackupMarkPicked(m, 86399), 86399);
    // A range wholly left of a zoomed view draws no highlight.
    const TimeLineView late{43200, 43200 + 288 * 10, 10};
    EXPECT_TRUE(BackupRangeRect(late, m).IsRectEmpty());
    EXPECT_EQ(BackupRangeRect(day, m), CRect(xs, kTimeLineTop, xe + 1, kTimeLineBottom));
}

TEST(BackupStartRules, PresetRangeIsSplitAsWallClockFields) {
    // 2024-03-31 02:30:00 counted as UTC: no daylight-saving hour is skipped.
    const CDateRangeForm f = BackupIntervalDefaults(true, 1711852200u, 1711852200u + 3600, {});
    EXPECT_EQ(f.start.year, 2024);
    EXPECT_EQ(f.start.month, 2);
    EXPECT_EQ(f.start.day, 30);
    EXPECT_EQ(f.start.hour, 2);
    EXPECT_EQ(f.start.minute, 30);
    EXPECT_EQ(f.end.hour, 3);
    EXPECT_EQ(f.StartSeconds(), 1711852200u);
    const CDateRangeForm today = BackupIntervalDefaults(false, 0, 0, {2026, 11, 16, 9, 8, 7});
    EXPECT_EQ(today.start.hour + today.start.minute + today.start.second, 0);
    EXPECT_EQ(today.end.hour * 3600 + today.end.minute * 60 + today.end.second, 86399);
}

TEST(BackupStartRules, EventRequestsAgainstHandBytes) {
    // A Motion event (kind 2) of five minutes on channels 1 and 3.
    const DWORD start = 0x65A7B4A0, end = start + 300;
    const std::vector<BYTE> size3 = {0x00, 0x00, 0x00, 0x05, 0x04, 0,    0,    0,    0,    0,    0,    0,
                                     0,    0,    0,    0,    0x65, 0xA7, 0xB4, 0xA0, 0x65, 0xA7, 0xB5, 0xCC};
    EXPECT_EQ(BackupEventSizeReq(3, 0x5, 2, start, end).payload, size3);
    EXPECT_EQ(BackupEventSizeReq(3, 0x5, 2, start, end).code, cmd::TRANS_ON_REQ);
    // Model type 5: one minute from the start, whatever the end; the download carries kind byte 0.
    const std::vector<BYTE> data5 = {0x00, 0x00, 0x00, 0x05, 0x00, 0,    0,    0,    0,    0,    0,    0,
                                     0,    0,    0,    0,    0x65, 0xA7, 0xB4, 0xA0, 0x65, 0xA7, 0xB4, 0xDC};
    EXPECT_EQ(BackupEventDataReq(5, 0x5, start, end).payload, data5);
    EXPECT_EQ(BackupEventDataReq(5, 0x5, start, end).code, cmd::TRANS_DATA_REQ);
    EXPECT_EQ(BackupEventSizeReq(7, 0x5, 7, start, end).payload[4], 0x80);
    EXPECT_EQ(BackupEventSizeReq(7, 0x5, 7, start, end).payload[23], 0xDC);
}

// The main window's box for a capacity notice: both volumes when the page left them, else the
// page's margin (while the recorder is connected).
TEST(BackupStartRules, CapacityNoticeShowsTheVolumesOrTheMargin) {
    const ProgramVersion v{};
    NoticeConn conn;
    conn.connected = true;
    conn.backupRequiredKB = 500 << 10;
    conn.backupLimitKB = 499 << 10;
    NoticeContent box = DescribeNotice(true, 13, 0, conn, v);
    ASSERT_EQ(box.nLines, 3);
    EXPECT_EQ(box.line[1], CString("Required Volume :    0.5 GByte"));
    EXPECT_EQ(box.line[2], CString("Limited Volume :    0.5 GByte"));
    EXPECT_TRUE(box.resetBackupSizes);
    conn.backupRequiredKB = 0;
    conn.capacityMarginMB = 50;
    box = DescribeNotice(true, 13, 0, conn, v);
    ASSERT_EQ(box.nLines, 2);
    EXPECT_EQ(box.line[1], CString("50 MByte"));
    conn.connected = false;
    EXPECT_EQ(DescribeNotice(true, 13, 0, conn, v).nLines, 1);
}

// The size answer, from the receive thread, reaches the open backup page on the user-interface
// thread; with none open it is dropped, and a page gone before the hand-over gets nothing.
TEST(BackupStartRules, SizeAnswerReachesTheOpenPageOrIsDropped) {
    CRemotePanelDlg panel(0, nullptr);
    panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(panel.Create(IDD_REMOTE_PANEL, nullptr));
    ztest::ShowAndWait(&panel);
    RegisterPanelPage(PanelPage::BackupInterval, &CBackupIntervalDlg::Make);
    EXPECT_FALSE(panel.OnTransferSize(1024)) << "no backup page open";
    ASSERT_TRUE(panel.OpenPage(PanelPage::BackupInterval));
    auto* page = dynamic_cast<CBackupIntervalDlg*>(panel.Page(PanelPage::BackupInterval));
    ASSERT_NE(page, nullptr);
    bool taken = false;
    std::thread receive([&] { taken = panel.OnTransferSize(0xFFFFFFFFu); });
    receive.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(page->Start().SizeKB(), 0u) << "not on the receive thread";
    ASSERT_TRUE(ztest::PumpUntil([&] { return page->Start().SizeKB() == 0xFFFFFFFFu; }));
    EXPECT_EQ(page->Start().SizeShown(), 4194303);
    // Taken while the page was open, handed over after it went: nothing reaches a page.
    EXPECT_TRUE(panel.OnTransferSize(7));
    panel.ShowOnly(PanelPage::BackupChannel);
    ztest::Pump(20);
    EXPECT_EQ(panel.Page(PanelPage::BackupInterval), nullptr);
    EXPECT_FALSE(panel.OnTransferSize(8));
    panel.DestroyWindow();
    RegisterPanelPage(PanelPage::BackupInterval, nullptr);
}
