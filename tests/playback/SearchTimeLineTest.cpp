// The remote panel's day time line over a fake connection: the calendar's day answer opens it for the
// picked day, its strips painted in the kind colours, a real click picks the second, a drag zooms and
// a right click zooms out, Play sends the second and leaves the origin, Prev brings the calendar back;
// no Play in Single mode.
#include <gtest/gtest.h>

#include "platform/base/ByteOrder.h"
#include "playback/CalendarMath.h"
#include "playback/SearchCalendarDlg.h"
#include "playback/SearchTimeLineDlg.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Stands in for the program around the remote panel: requests are logged in a list and the
// connection, screens and play origin are plain fields that a test sets beforehand. No recorder
// answers, so the tests play that part, loading hand-built 24-byte day records into the panel and
// then either sending the day result message or opening the page directly. Play is judged by what
// comes back to the host, one more logged request and a new origin. The host has to be declared
// before the window, because the panel works through a pointer to it.
struct TimeLineTestHost : IRemotePanelHost {
    PanelConnInfo info;
    PanelScreens screens;
    PlayOrigin origin;
    struct Sent {
        int code;
        std::vector<BYTE> payload;
    };
    std::vector<Sent> sent;
    TimeLineTestHost() {
        info.present = true;
        info.family = MF_K7000;
        info.productNumber = 1;  // model type 1
        info.channels = 16;
    }
    PanelConnInfo ConnInfo() const override { return info; }
    PlayOrigin GetPlayOrigin() const override { return origin; }
    void ClearPlayOrigin() override { origin = {}; }
    ConnSearchState::OriginAnswers OriginAnswers() const override { return {}; }
    bool SendRequest(const IRemotePanel* panel, const PanelRequest& r, unsigned flags) override {
        sent.push_back({r.code, r.payload});
        // The interface hands the panel over as const, hence the cast. No reply ever clears this
        // flag, so a test has to call SetWaiting(false) before it delivers an answer.
        if (flags & kPanelWait) const_cast<IRemotePanel*>(panel)->SetWaiting(true);
        return true;
    }
    bool OriginStaysOnClose() const override { return true; }
    void SetRemotePlayMask(DWORD) override {}
    void RegisterWindow(PostTarget, HWND) override {}
    void UnregisterWindow(HWND) override {}
    void ShowMessage(CWnd*, const CString&) override {}
    void PostErrorNotice(int) override {}
    PanelScreens PlayScreens() const override { return screens; }
    void SetPlayOrigin(const PlayOrigin& o, int, int) override { origin = o; }
    void SetEventWords(DWORD, DWORD) override {}
    int DateFormat() const override { return 0; }
    bool ArchivePasswordMatches(const char*) const override { return false; }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>&) override {}
};

// Appends one day record: big-endian channel mask at 0, kind bits at 4, start at 16 and end at 20
// in seconds, with the other bytes zero. Times are cut to 32 bits.
void TimeLineTestRecord(std::vector<BYTE>& out, DWORD mask, BYTE kinds, long long start, long long end) {
    BYTE r[24] = {};
    bo::WriteBE32(r, mask);
    r[4] = kinds;
    bo::WriteBE32(r + 16, static_cast<DWORD>(start));
    bo::WriteBE32(r + 20, static_cast<DWORD>(end));
    out.insert(out.end(), r, r + 24);
}

// Owns the page registrations as well as the panel. The pages are registered before Create, and
// the destructor destroys the window before it takes them away. Tests check ok first, since a
// failed Create leaves no window to work on.
struct TimeLineTestWindow {
    explicit TimeLineTestWindow(TimeLineTestHost& host) : panel(0, &host) {
        RegisterPanelPage(PanelPage::SearchCalendar, &CSearchCalendarDlg::Make);
        RegisterPanelPage(PanelPage::SearchTimeLine, &CSearchTimeLineDlg::Make);
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        ok = panel.Create(IDD_REMOTE_PANEL, nullptr);
        if (ok) ztest::ShowAndWait(&panel);
    }
    ~TimeLineTestWindow() {
        if (panel.IsWindow()) panel.DestroyWindow();
        RegisterPanelPage(PanelPage::SearchCalendar, nullptr);
        RegisterPanelPage(PanelPage::SearchTimeLine, nullptr);
    }
    // Null while the time line is not the page in place, so the tests also use it to see whether
    // the page has opened or gone.
    CSearchTimeLineDlg* Page() const {
        return dynamic_cast<CSearchTimeLineDlg*>(panel.Page(PanelPage::SearchTimeLine));
    }
    CRemotePanelDlg panel;
    bool ok = false;
};

const long long kTimeLineTestDay = 1362441600;  // 2013-03-05 00:00:00

// On model type 1 the bits 0x01 give kind 0 and 0x24 gives kind 5. The spans, 06:00-07:00 and
// 12:00-14:00, lie apart so that a zoom at noon keeps only the second.
std::vector<BYTE> TimeLineTestDayRecords() {
    std::vector<BYTE> recs;
    TimeLineTestRecord(recs, 0x1, 0x01, kTimeLineTestDay + 21600, kTimeLineTestDay + 25200);  // CH01 06-07
    TimeLineTestRecord(recs, 0x2, 0x24, kTimeLineTestDay + 43200, kTimeLineTestDay + 50400);  // CH02 Duration
    return recs;
}

}  // namespace

TEST(SearchTimeLinePage, FromTheCalendarToPlay) {
    TimeLineTestHost host;
    TimeLineTestWindow w(host);
    ASSERT_TRUE(w.ok);
    // One year record: a four-byte year, then 12 months of 31 day bytes, 4 + 372 = 376.
    std::vector<BYTE> month(376, 0);
    bo::WriteBE32(month.data(), 2013);
    // Month and day count from zero, so 2 and 4 mark the 5th of March, the day that DayButton(4)
    // picks below.
    month[4 + 2 * 31 + 4] = 1;
    w.panel.SetMonthRecords(month.data(), 1);
    w.panel.OpenPage(PanelPage::SearchCalendar);
    auto* cal = dynamic_cast<CSearchCalendarDlg*>(w.panel.Page(PanelPage::SearchCalendar));
    ASSERT_NE(cal, nullptr);
    CRect rc;
    cal->DayButton(4).GetClientRect(&rc);
    ztest::MouseClick(&cal->DayButton(4), rc.CenterPoint());
    ASSERT_EQ(host.sent.size(), 1u);
    // The day answer opens the day.
    const std::vector<BYTE> recs = TimeLineTestDayRecords();
    // Records, count and the cleared wait flag must all be in place before the message, which
    // tells the panel that the answer is complete.
    w.panel.SetDayRecords24(recs.data(), 2);
    w.panel.SetDayCount(2);
    w.panel.SetWaiting(false);
    w.panel.SendMessage(WM_PLAY_DAY_RESULT, 0, 0);
    // The page change is waited for, not taken as done when SendMessage returns.
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Page() != nullptr; }));
    CSearchTimeLineDlg& tl = *w.Page();
    EXPECT_EQ(w.panel.Page(PanelPage::SearchCalendar), nullptr);
    ASSERT_EQ(tl.Strips().size(), 2u);
    // The whole day lies on 288 pixels from x = 113, 300 seconds each: 21600 / 300 = 72 gives 185,
    // and 25200 / 300 = 84 gives 197.
    EXPECT_EQ(tl.Strips()[0].rect, CRect(185, 76, 197, 84));
    EXPECT_EQ(tl.Strips()[1].kind, 5);
    const char* hours[4] = {"0", "6", "12", "18"};
    for (int k = 0; k < 4; ++k) {
        CString t;
        tl.HourLabel(k).GetWindowText(t);
        EXPECT_STREQ(t.c_str(), hours[k]);
    }
    ztest::Pump(20);
    QImage img = ztest::RenderWindow(&tl);
    EXPECT_EQ(ztest::PixelAt(img, 190, 80), TimeLineKindColour(1, 0));
    EXPECT_EQ(ztest::PixelAt(img, 270, 98), TimeLineKindColour(1, 5));
    // Same row as the first strip but past its right edge at 197, so the bar itself shows here.
    // The strips at 190 and 270 keep their colours although they too lie after the cursor.
    EXPECT_EQ(ztest::PixelAt(img, 300, 80), kTimeLineAfterCursor) << "the bar after the cursor is dark";

    // A click picks 06:00:00; the bar left of the cursor shows the page again.
    ztest::MouseClick(&tl, CPoint(185, 200));
    // (185 - 113) * 300 = 21600.
    EXPECT_EQ(tl.Selected(), 21600);
    CString text;
    tl.TimeLabel().GetWindowText(text);
    EXPECT_STREQ(text.c_str(), "06 : 00 : 00");
    ztest::Pump(20);
    img = ztest::RenderWindow(&tl);
    EXPECT_EQ(ztest::PixelAt(img, 185, 200), kTimeLineCursorColour);
    EXPECT_NE(ztest::PixelAt(img, 150, 200), kTimeLineAfterCursor);
    img.save(QString::fromStdString((ztest::BinaryDir() / "search_timeline.png").string()), "PNG");

    // A drag from 257 to 259 zooms to 43,200 .. 43,800; a right click zooms out again.
    ztest::MousePress(&tl, CPoint(257, 200));
    ztest::MouseMove(&tl, CPoint(258, 200));
    ztest::MouseRelease(&tl, CPoint(259, 200));
    // 257 and 259 are 144 and 146 pixels into the bar, so 43200 and 43800. 600 seconds over 288
    // pixels round down to 2 per pixel.
    EXPECT_TRUE(tl.View() == (TimeLineView{43200, 43800, 2}));
    tl.HourLabel(1).GetWindowText(text);
    // Labels stand 72 pixels apart, now 144 seconds, so the second reads 12:02:24, written without
    // leading zeros.
    EXPECT_STREQ(text.c_str(), "12:2:24");
    ASSERT_EQ(tl.Strips().size(), 1u);
    // 12:00-14:00 covers the whole view, so its strip is cut to the bar's width; the morning
    // record falls outside.
    EXPECT_EQ(tl.Strips()[0].rect, CRect(113, 94, 402, 102));
    ztest::MouseClick(&tl, CPoint(200, 200), Qt::RightButton);
    // The span doubles from 600 to 1200 seconds around its middle, 43500, and the scale doubles
    // with it.
    EXPECT_TRUE(tl.View() == (TimeLineView{42900, 44100, 4}));

    // Play from 06:00:00 on the panel's channels.
    tl.SetSelected(21600);
    w.panel.m_dwChannelMask = 0x0003;
    tl.OnPlay();
    // The first request was the calendar's, for the day.
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].code, cmd::PLAY_ON_REQ);
    // Big-endian mask 3 at offset 0 and the start at offset 16: 0x513589E0 is 1362463200, the day
    // plus 21600. The other bytes stay zero.
    const std::vector<BYTE> want = {0, 0, 0, 3, 0,    0,    0,    0,    0, 0, 0, 0,
                                    0, 0, 0, 0, 0x51, 0x35, 0x89, 0xE0, 0, 0, 0, 0};
    EXPECT_EQ(host.sent[1].payload, want);
    EXPECT_EQ(host.origin.active, 1);
    EXPECT_EQ(host.origin.originPage, PlayOrigin::kDayTimeLine);
    EXPECT_EQ(host.origin.start, static_cast<DWORD>(kTimeLineTestDay + 21600));
    EXPECT_EQ(host.origin.mask, 3u);
}

TEST(SearchTimeLinePage, PrevSingleModeAndTheRememberedStart) {
    TimeLineTestHost host;
    host.screens.singleMode = true;
    host.origin.active = 1;
    host.origin.originPage = PlayOrigin::kDayTimeLine;
    // 3723 seconds is 01:02:03. The origin is filled in before the page opens, since the page
    // takes its first selection from it.
    host.origin.start = static_cast<DWORD>(kTimeLineTestDay + 3723);
    TimeLineTestWindow w(host);
    ASSERT_TRUE(w.ok);
    const std::vector<BYTE> recs = TimeLineTestDayRecords();
    w.panel.SetDayRecords24(recs.data(), 2);
    w.panel.SetDayCount(2);
    // Month and day count from zero here too: the 5th of March, the same day as the records and
    // the origin.
    w.panel.ShowSearchTimeLine(2013, 2, 4);
    ASSERT_NE(w.Page(), nullptr);
    EXPECT_EQ(w.Page()->Selected(), 3723);
    EXPECT_FALSE(w.Page()->PlayButton().IsWindowVisible());
    CRect rc;
    CWnd* prev = w.Page()->GetDlgItem(IDC_TIMELINE_PREV);
    ASSERT_NE(prev, nullptr);
    prev->GetClientRect(&rc);
    ztest::MouseClick(prev, rc.CenterPoint());
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.panel.Page(PanelPage::SearchCalendar) != nullptr; }));
    EXPECT_EQ(w.Page(), nullptr);
}

TEST(SearchTimeLinePage, AllScreensBusy) {
    TimeLineTestHost host;
    // With no idle screen Play stays visible but disabled, unlike Single mode, which hides it.
    host.screens.anyIdle = false;
    TimeLineTestWindow w(host);
    ASSERT_TRUE(w.ok);
    w.panel.ShowSearchTimeLine(2013, 2, 4);
    ASSERT_NE(w.Page(), nullptr);
    EXPECT_TRUE(w.Page()->PlayButton().IsWindowVisible());
    EXPECT_FALSE(w.Page()->PlayButton().IsButtonEnabled());
    host.screens.connPlaying = true;
    // Leaving for the calendar and coming back makes the page open again with the changed screen
    // state.
    w.panel.ShowOnly(PanelPage::SearchCalendar);
    w.panel.ShowSearchTimeLine(2013, 2, 4);
    ASSERT_NE(w.Page(), nullptr);
    EXPECT_TRUE(w.Page()->PlayButton().IsButtonEnabled()) << "the recorder plays already";
}
