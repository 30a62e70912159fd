// The date-time pages and the channel pages over a fake connection, by real clicks: the date parts
// open their popups in the date format's order, picks keep the start before the end and clamp the
// day, and Request, Next and Play send the bytes written out below by hand; the channel pages' On and
// Off edit the panel's mask by the checked rows.
#include <gtest/gtest.h>

#include "playback/BackupChannelDlg.h"
#include "playback/EventTimeDlg.h"
#include "playback/IntervalSearchDlg.h"
#include "playback/SearchChannelDlg.h"
#include "playback/SearchTimeDlg.h"
#include "playback/SliderPopupDlg.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Stands in for the connection behind the panel. The fields above the constructor are what the
// pages read, so a test sets them to choose a recorder, and every request is kept in `sent` for
// comparison with bytes. No answer is ever delivered, so a panel that starts waiting goes on
// waiting.
struct DateRangeTestHost : IRemotePanelHost {
    PanelConnInfo info;
    PanelScreens screens;
    PlayOrigin origin;
    int dateFormat = 0;
    struct Sent {
        int code;
        std::vector<BYTE> payload;
    };
    std::vector<Sent> sent;
    // The defaults are a present recorder with 16 channels, which is why most payloads below begin
    // with the mask 0x0000FFFF. The product number selects the model type: 4 gives type 3 and 2
    // gives type 2 in the tests below.
    explicit DateRangeTestHost(int productNumber = 1) {
        info.present = true;
        info.family = MF_K7000;
        info.productNumber = productNumber;
        info.channels = 16;
    }
    PanelConnInfo ConnInfo() const override { return info; }
    PlayOrigin GetPlayOrigin() const override { return origin; }
    void ClearPlayOrigin() override { origin = {}; }
    ConnSearchState::OriginAnswers OriginAnswers() const override { return {}; }
    bool SendRequest(const IRemotePanel* panel, const PanelRequest& r, unsigned flags) override {
        sent.push_back({r.code, r.payload});
        // Only requests sent with kPanelWait put the panel in its waiting state, so Waiting()
        // tells a test whether a page asked for an answer. The panel arrives as a const interface,
        // hence the cast.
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
    // The origin is kept so that the time search test can read back what Play stored; the two
    // numbers passed with it are ignored.
    void SetPlayOrigin(const PlayOrigin& o, int, int) override { origin = o; }
    void SetEventWords(DWORD, DWORD) override {}
    int DateFormat() const override { return dateFormat; }
    bool ArchivePasswordMatches(const char*) const override { return false; }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>&) override {}
};

// The destructor clears the registrations by this list, so it must name the same slots as the
// constructor registers. A slot left out would keep its factory for later tests.
constexpr PanelPage kDateRangeTestSlots[] = {PanelPage::SearchTime, PanelPage::IntervalSearch,
                                             PanelPage::EventTime, PanelPage::SearchChannel,
                                             PanelPage::BackupChannel};

// Registers the page factories, then creates a real panel window over the host. The panel is given
// the host's address, so tests declare the host first and it is destroyed last. What the panel
// takes from the recorder when it is built, such as the channel count behind its mask, must be set
// on the host before this object.
struct DateRangeTestWindow {
    explicit DateRangeTestWindow(DateRangeTestHost& host) : panel(0, &host) {
        RegisterPanelPage(PanelPage::SearchTime, &CSearchTimeDlg::Make);
        RegisterPanelPage(PanelPage::IntervalSearch, &CIntervalSearchDlg::Make);
        RegisterPanelPage(PanelPage::EventTime, &CEventTimeDlg::Make);
        RegisterPanelPage(PanelPage::SearchChannel, &CSearchChannelDlg::Make);
        RegisterPanelPage(PanelPage::BackupChannel, &CBackupChannelDlg::Make);
        // The panel is created without a parent, so it needs the popup style instead of that of a
        // child window.
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        // A constructor cannot use gtest's ASSERT macros, so the result is stored and each test
        // asserts `ok` before it touches a page.
        ok = panel.Create(IDD_REMOTE_PANEL, nullptr);
        if (ok) ztest::ShowAndWait(&panel);
    }
    // Runs also when an ASSERT leaves the test early, so neither the window nor the registrations
    // reach the next test. The window goes first, while its pages are still registered.
    ~DateRangeTestWindow() {
        if (panel.IsWindow()) panel.DestroyWindow();
        for (PanelPage s : kDateRangeTestSlots) RegisterPanelPage(s, nullptr);
    }
    template <class T>
    T* Page(PanelPage slot) const {
        // Null when the slot has no page open or holds one of another type, so tests check the
        // pointer before use.
        return dynamic_cast<T*>(panel.Page(slot));
    }
    CRemotePanelDlg panel;
    bool ok = false;
};

// Returns its own copy of the text, so a label's value taken before a pick can be compared with
// the label afterwards.
std::string DateRangeTestText(CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return t.c_str();
}

// Clicks a label of the page and returns the list popup it opened (null when none).
CListPopupDlg* DateRangeTestOpenList(CDateRangePage& page, UINT id) {
    CRect rc;
    page.Label(id).GetClientRect(&rc);
    ztest::MouseClick(&page.Label(id), rc.CenterPoint());
    // A slider popup also gives null here, because the cast accepts list popups only. An opened
    // list stays open, and the caller must pick from it or call ClosePopups.
    return dynamic_cast<CListPopupDlg*>(page.Panel()->Popup());
}

// Picks entry `index` of the label's list by clicking it.
::testing::AssertionResult DateRangeTestPick(CDateRangePage& page, UINT id, int index) {
    // Success means that the list opened, had the entry and closed on the click. It does not mean
    // that the page accepted the value: a refused pick also closes the list, so tests read the
    // label or the form afterwards.
    CListPopupDlg* list = DateRangeTestOpenList(page, id);
    if (!list) return ::testing::AssertionFailure() << "label " << id << " opened no list";
    // Checked before the click so that m_lbl is indexed only within the entries in use, for
    // example 0 to 27 for February 2013.
    if (index >= list->Layout().count)
        return ::testing::AssertionFailure() << "label " << id << " lists " << list->Layout().count;
    // The list must be on screen before the simulated click is sent to one of its labels.
    ztest::ShowAndWait(list);
    ztest::MouseClick(&list->m_lbl[index], CPoint(3, 3));
    if (page.Panel()->Popup()) return ::testing::AssertionFailure() << "the pick left the popup open";
    return ::testing::AssertionSuccess();
}

// Opens the time label's slider popup, moves the hour slider and closes the popup, which delivers.
::testing::AssertionResult DateRangeTestPickHour(CDateRangePage& page, UINT id, int hour) {
    CRect rc;
    page.Label(id).GetClientRect(&rc);
    ztest::MouseClick(&page.Label(id), rc.CenterPoint());
    auto* slider = dynamic_cast<CSliderPopupDlg*>(page.Panel()->Popup());
    if (!slider) return ::testing::AssertionFailure() << "label " << id << " opened no slider popup";
    // Slider 0 is the hour. The others are not touched, so an end of 23:59:59 moved to hour 0
    // becomes 00:59:59.
    slider->m_slider[0].SetPos(hour);
    // The message carries the same hour as the slider's new position. Nothing is taken over by the
    // page until the popups are closed below.
    slider->SendMessage(WM_SLIDER_MOVE, IDC_POPUP_SLIDER_FIRST, static_cast<LPARAM>(hour));
    page.Panel()->ClosePopups();
    // As with the list, success says only that the slider popup was found; a time the range rule
    // refuses still ends here.
    return ::testing::AssertionSuccess();
}

// The point is the centre in the control's own client coordinates, so it works for any button or
// check box wherever the page places it.
void DateRangeTestClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

// TimeRangePayload: mask, kind byte, 11 zero bytes, start, end (network order).
std::vector<BYTE> DateRangeTestPayload(std::initializer_list<BYTE> head, std::initializer_list<BYTE> times) {
    std::vector<BYTE> p(head);
    // Five head bytes are padded to 16, which makes the 11 zero bytes; two times of four bytes
    // then bring the payload to 24. The time search test passes only the start here and appends
    // the end itself.
    p.resize(16, 0);
    p.insert(p.end(), times);
    return p;
}

}  // namespace

// Labels 796 to 798 are the start's date parts in the order of the date format and 799 its time;
// 800 to 803 are the same for the end. With format 0 the order is year, month, day.
TEST(DateRangePages, IntervalSearchPicksTheRangeAndRequestsIt) {
    DateRangeTestHost host;
    DateRangeTestWindow w(host);
    ASSERT_TRUE(w.ok);
    // Marked active beforehand so that the check after Request can see it being cleared.
    host.origin.active = 1;
    w.panel.ShowIntervalSearch();
    auto* page = w.Page<CIntervalSearchDlg>(PanelPage::IntervalSearch);
    ASSERT_NE(page, nullptr);
    const CalendarFields today = DateRangeToday();
    CString year;
    year.Format("%04d.", today.year);
    EXPECT_EQ(DateRangeTestText(page->Label(796)), year.c_str()) << "format 0: the year first";
    EXPECT_EQ(DateRangeTestText(page->Label(800)), year.c_str());
    EXPECT_EQ(DateRangeTestText(page->Label(799)), "00 : 00 : 00");
    EXPECT_EQ(DateRangeTestText(page->Label(803)), "23 : 59 : 59") << "today's whole day";
    EXPECT_EQ(DateRangeTestText(page->Label(790)), "Start");
    EXPECT_EQ(page->Button().GetCaption(), "Request");

    // The year list: 38 entries in four columns, 210 wide; the month list one column.
    CListPopupDlg* list = DateRangeTestOpenList(*page, 796);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Layout().count, 38);
    EXPECT_EQ(list->Layout().window.Width(), 210);
    // Closes the list without a pick, so the next click starts from a page with no popup and an
    // unchanged date.
    w.panel.ClosePopups();
    // Entries are zero-based and the years begin at 2000, so 13, 2 and 4 give 2013, March and the
    // 5th. The start goes first: moving it back into 2013 keeps it before today's end.
    ASSERT_TRUE(DateRangeTestPick(*page, 796, 13));
    ASSERT_TRUE(DateRangeTestPick(*page, 797, 2));
    ASSERT_TRUE(DateRangeTestPick(*page, 798, 4));
    // The end from its day up, so that no step puts it before the start.
    ASSERT_TRUE(DateRangeTestPick(*page, 802, 5));
    ASSERT_TRUE(DateRangeTestPick(*page, 801, 2));
    // The year comes last because the 6th of March is already set. Had it come first, a test run
    // in January would ask for an end in January 2013, before the start of 5 March, and be
    // refused.
    ASSERT_TRUE(DateRangeTestPick(*page, 800, 13));
    EXPECT_EQ(DateRangeTestText(page->Label(796)), "2013.");
    EXPECT_EQ(DateRangeTestText(page->Label(797)), "03.");
    EXPECT_EQ(DateRangeTestText(page->Label(802)), "06.");

    DateRangeTestClick(page->Button());
    ASSERT_EQ(host.sent.size(), 1u);
    // The start bytes 0x51353580 are 1362441600, midnight of 5 March counted as UTC. The end is
    // 172799 seconds later, two days less one second, so the last second of the 6th is included.
    EXPECT_EQ(host.sent[0].code, 332);
    // 16 channels, all six kinds, 2013-03-05 00:00:00 to 2013-03-06 23:59:59.
    EXPECT_EQ(host.sent[0].payload, DateRangeTestPayload({0x00, 0x00, 0xFF, 0xFF, 0x3F},
                                                         {0x51, 0x35, 0x35, 0x80, 0x51, 0x37, 0xD8, 0x7F}));
    // The fake host set this from the request's kPanelWait flag. As no answer comes, it still
    // holds for the clicks below.
    EXPECT_TRUE(w.panel.Waiting());
    EXPECT_FALSE(host.origin.active) << "a new search forgets the last play's origin";
    // While the answer is awaited the fields open nothing; Request may go again.
    EXPECT_EQ(DateRangeTestOpenList(*page, 796), nullptr);
    DateRangeTestClick(page->Button());
    EXPECT_EQ(host.sent.size(), 2u);
}

// With the day first, label 796 is the day, 797 the month and 798 the year, and the end's 800 to
// 802 follow the same order.
TEST(DateRangePages, DayFirstFormatClampsAndRefuses) {
    DateRangeTestHost host;
    host.dateFormat = 2;  // day, month, year
    DateRangeTestWindow w(host);
    ASSERT_TRUE(w.ok);
    w.panel.ShowIntervalSearch();
    auto* page = w.Page<CIntervalSearchDlg>(PanelPage::IntervalSearch);
    ASSERT_NE(page, nullptr);
    // Year and month are set before the day list is opened, since its length depends on them:
    // January makes the 31st available whatever today's month is.
    ASSERT_TRUE(DateRangeTestPick(*page, 798, 13));  // 2013
    ASSERT_TRUE(DateRangeTestPick(*page, 797, 0));   // January
    CListPopupDlg* days = DateRangeTestOpenList(*page, 796);
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->Layout().count, 31) << "the days of the start's month";
    EXPECT_EQ(days->Layout().window.Width(), 180);
    w.panel.ClosePopups();
    ASSERT_TRUE(DateRangeTestPick(*page, 796, 30));  // the 31st
    // February: the range test sees 3 March, which passes; the day becomes the 28th.
    ASSERT_TRUE(DateRangeTestPick(*page, 797, 1));
    EXPECT_EQ(DateRangeTestText(page->Label(797)), "02.");
    EXPECT_EQ(DateRangeTestText(page->Label(796)), "28.");
    // The form counts days from 0, so 27 is the 28th shown on the label.
    EXPECT_EQ(page->Form().start.day, 27);
    // An end year before the start is refused; its label keeps the year held.
    const std::string endYear = DateRangeTestText(page->Label(802));
    // Entry 12 is 2012, which lies before the start of 28 February 2013 in any month. The pick
    // helper still succeeds, because the list closes on a refused entry too.
    ASSERT_TRUE(DateRangeTestPick(*page, 802, 12));
    EXPECT_EQ(DateRangeTestText(page->Label(802)), endYear);
    EXPECT_GE(page->Form().end.year, 2013);
    // The end on the start's day, 00:59:59: a start at 01:00:00 would pass it and is refused.
    ASSERT_TRUE(DateRangeTestPick(*page, 800, 27));
    ASSERT_TRUE(DateRangeTestPick(*page, 801, 1));
    // Day and month were set first, while the end was still in today's year, so only this last
    // step brings it down to the start's day. 28 February 2013 23:59:59 is still after the start
    // at 00:00:00 and is accepted.
    ASSERT_TRUE(DateRangeTestPick(*page, 802, 13));
    ASSERT_TRUE(DateRangeTestPickHour(*page, 803, 0));
    EXPECT_EQ(DateRangeTestText(page->Label(803)), "00 : 59 : 59");
    // The start would become 01:00:00, one second past the end of 00:59:59, so the label and the
    // form keep 00:00:00.
    ASSERT_TRUE(DateRangeTestPickHour(*page, 799, 1));
    EXPECT_EQ(DateRangeTestText(page->Label(799)), "00 : 00 : 00");
    EXPECT_EQ(page->Form().start.hour, 0);
}

// Covers the kinds byte, the fifth of the payload: the visible boxes edit their own bits, while
// the bit of a hidden box is still sent.
TEST(DateRangePages, EventTimeSendsTheCheckedKinds) {
    DateRangeTestHost host(4);  // model type 3
    host.info.family = MF_P6000;
    // Version 1.5 is above the 1.4 limit, so the range page opens. The host must have it before
    // the event search is shown, because that call chooses the page.
    host.info.major = 1, host.info.minor = 5;
    DateRangeTestWindow w(host);
    ASSERT_TRUE(w.ok);
    w.panel.ShowEventSearch(false);
    auto* page = w.Page<CEventTimeDlg>(PanelPage::EventTime);
    ASSERT_NE(page, nullptr) << "firmware above 1.4 asks by range";
    // Opening the page sends nothing; the request waits for Next.
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(page->Button().GetCaption(), "Next");
    EXPECT_EQ(DateRangeTestText(page->Label(800)), "2037.");
    EXPECT_EQ(DateRangeTestText(page->Label(802)), "31.");
    EXPECT_TRUE(page->KindBox(0).IsWindowVisible());
    EXPECT_FALSE(page->KindBox(2).IsWindowVisible()) << "no Audio row for these recorders";
    // 7 is bits 0, 1 and 2. Box 2 is not visible, yet its bit is part of the mask from the start.
    EXPECT_EQ(page->KindMask(), 7);
    ASSERT_TRUE(DateRangeTestPick(*page, 796, 13));
    ASSERT_TRUE(DateRangeTestPick(*page, 797, 2));
    ASSERT_TRUE(DateRangeTestPick(*page, 798, 4));
    DateRangeTestClick(page->KindBox(0));
    // The two clicks uncheck the visible boxes: 7 becomes 6, then 4.
    DateRangeTestClick(page->KindBox(1));
    EXPECT_EQ(page->KindMask(), 4) << "the hidden Audio bit stays";
    DateRangeTestClick(page->Button());
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].code, 335);
    // 2013-03-05 00:00:00 to 2037-12-31 23:59:59, Audio only.
    EXPECT_EQ(host.sent[0].payload, DateRangeTestPayload({0x00, 0x00, 0xFF, 0xFF, 0x04},
                                                         {0x51, 0x35, 0x35, 0x80, 0x7F, 0xE8, 0x17, 0x7F}));
    EXPECT_TRUE(w.panel.Waiting());
    // The arguments are the mask, the box and its new state. Clearing box 0 takes 7 to 6 and
    // setting it takes 6 back to 7; only boxes 0 to 2 have a bit here.
    EXPECT_EQ(EventTimeKindMask(7, 0, false), 6);
    EXPECT_EQ(EventTimeKindMask(6, 0, true), 7);
    EXPECT_EQ(EventTimeKindMask(6, 3, false), 6) << "no fourth box";
}

// Runs the same picks through both forms of the page. Without productV11 there is one moment, in
// labels 792 to 795; with it there is a start in 796 to 799 and an end from 800 on.
TEST(DateRangePages, TimeSearchPlaysOneMomentOrARange) {
    for (const bool v11 : {false, true}) {
        SCOPED_TRACE(v11 ? "start and end" : "one moment");
        // Host and window are made anew in each pass, so `sent` and the origin start empty and the
        // page is built for the current flag.
        DateRangeTestHost host(2);  // model type 2
        host.info.family = MF_P7000;
        host.info.productV11 = v11;
        DateRangeTestWindow w(host);
        ASSERT_TRUE(w.ok);
        w.panel.ShowSearchTime();
        auto* page = w.Page<CSearchTimeDlg>(PanelPage::SearchTime);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->OneMoment(), !v11);
        EXPECT_EQ(page->Button().GetCaption(), "Play");
        EXPECT_TRUE(page->Button().IsButtonEnabled());
        // Both forms keep their three date parts on consecutive labels with the time after them,
        // so the steps below need only the first label's number.
        const UINT firstPart = v11 ? 796 : 792, time = v11 ? 799 : 795;
        EXPECT_EQ(DateRangeTestText(page->Label(790)), v11 ? "Start" : "Date");
        EXPECT_EQ(page->Label(800).IsWindowVisible(), v11);
        if (v11) {
            EXPECT_EQ(DateRangeTestText(page->Label(800)), "2037.");
        }
        ASSERT_TRUE(DateRangeTestPick(*page, firstPart, 13));
        ASSERT_TRUE(DateRangeTestPick(*page, firstPart + 1, 2));
        ASSERT_TRUE(DateRangeTestPick(*page, firstPart + 2, 4));
        ASSERT_TRUE(DateRangeTestPickHour(*page, time, 6));
        EXPECT_EQ(DateRangeTestText(page->Label(time)), "06 : 00 : 00");
        DateRangeTestClick(page->Button());
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].code, 51);
        // From 2013-03-05 06:00:00; the one-moment form plays to no end.
        const std::vector<BYTE> end =
            v11 ? std::vector<BYTE>{0x7F, 0xE8, 0x17, 0x7F} : std::vector<BYTE>(4, 0);
        // The start 0x513589E0 is midnight of 5 March plus 21600 seconds for the six hours. The
        // end is appended below, four zero bytes for the one-moment form, so both payloads are 24
        // bytes long.
        std::vector<BYTE> want =
            DateRangeTestPayload({0x00, 0x00, 0xFF, 0xFF, 0x3F}, {0x51, 0x35, 0x89, 0xE0});
        want.insert(want.end(), end.begin(), end.end());
        EXPECT_EQ(host.sent[0].payload, want);
        // Unlike Request and Next, Play does not put the panel in its waiting state.
        EXPECT_FALSE(w.panel.Waiting());
        // Play also leaves its origin with the host: the page it came from, the start as seconds
        // (1362463200, the same value as in the payload) and the mask of all 16 channels.
        EXPECT_EQ(host.origin.active, 1);
        EXPECT_EQ(host.origin.originPage, PlayOrigin::kTimeSearch);
        EXPECT_EQ(host.origin.start, 1362463200u);
        EXPECT_EQ(host.origin.mask, 0xFFFFu);
    }
}

// First checks the rule on its own, then that the page applies it to its button. Outside Single
// mode Play is always shown; it is disabled only when the recorder is connected, plays nothing and
// no screen is idle.
TEST(DateRangePages, TimeSearchPlayByScreens) {
    const struct {
        bool single, connected, playing, idle;
        bool shown, enabled;
    } rows[] = {
        {true, true, false, true, false, false},   // Single mode: no Play
        {false, true, false, false, true, false},  // every screen busy, nothing of this recorder
        {false, true, false, true, true, true},   {false, true, true, false, true, true},  // it plays already
        {false, false, false, false, true, true},
    };
    for (const auto& r : rows) {
        PanelScreens s;
        s.singleMode = r.single, s.connPlaying = r.playing, s.anyIdle = r.idle;
        const TimeSearchPlayState st = TimeSearchPlayStateOf(s, r.connected);
        EXPECT_EQ(st.shown, r.shown);
        EXPECT_EQ(st.enabled, r.enabled);
    }
    DateRangeTestHost host(2);
    // Set before the page is opened, so the button must already be hidden when the page appears.
    host.screens.singleMode = true;
    DateRangeTestWindow w(host);
    ASSERT_TRUE(w.ok);
    w.panel.ShowSearchTime();
    auto* page = w.Page<CSearchTimeDlg>(PanelPage::SearchTime);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->Button().IsWindowVisible());
}

// The arguments are the panel's mask, the checked rows, the clicked row, On or Off, and the number
// of rows. A click on a checked row acts on all checked rows, and a click on an unchecked one on
// that row alone.
TEST(ChannelPages, OnAndOffFollowTheCheckedRows) {
    const struct {
        DWORD mask, checked;
        int row;
        bool on;
        int rows;
        DWORD want;
    } rows[] = {
        {0xFFFF, 0x0000, 2, false, 16, 0xFFFB},  // an unchecked row alone
        {0xFFFF, 0x0013, 1, false, 16, 0xFFEC},  // a checked row: every checked row
        {0x0000, 0x0006, 6, true, 16, 0x0040},   // an unchecked row ignores the others
        {0x0000, 0x0006, 2, true, 16, 0x0006},
        {0x000F, 0x00F3, 1, false, 4, 0x000C},  // rows past the recorder's channels stay
        {0x000F, 0x0000, 5, false, 4, 0x000F},
        {0x000F, 0x0000, -1, false, 4, 0x000F},
    };
    // In the second row, 0x0013 checks rows 0, 1 and 4, and Off on row 1 clears all three: 0xFFFF
    // becomes 0xFFEC. With four rows, the checks 0x00F3 count as 0x3, so 0x000F becomes 0x000C.
    // Clicked rows 5 and -1 lie outside those four and change nothing.
    for (const auto& r : rows)
        EXPECT_EQ(ChannelMaskAfter(r.mask, r.checked, r.row, r.on, r.rows), r.want)
            << r.mask << " " << r.checked << " " << r.row;
    PanelConnInfo c;
    EXPECT_EQ(ChannelPageRows(c), 16) << "no connection";
    c.present = true;
    // More channels than the page has rows: 40 is cut to 16.
    c.channels = 40;
    EXPECT_EQ(ChannelPageRows(c), 16);
    c.channels = 4;
    EXPECT_EQ(ChannelPageRows(c), 4);
}

// The channel mask belongs to the panel and the check marks to the page. So edits made on one
// channel page show on the other, while the checks are lost when the page changes.
TEST(ChannelPages, RowsByTheRecorderAndOneMaskForBothMenus) {
    DateRangeTestHost host;
    host.info.channels = 4;
    DateRangeTestWindow w(host);
    ASSERT_TRUE(w.ok);
    // Four channels give the mask 0xF as soon as the panel exists, before any channel page is
    // opened.
    EXPECT_EQ(w.panel.m_dwChannelMask, 0xFu);
    w.panel.ShowSearchChannel();
    auto* page = w.Page<CSearchChannelDlg>(PanelPage::SearchChannel);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->OnButton(3).IsWindowVisible());
    EXPECT_FALSE(page->OnButton(4).IsWindowVisible()) << "four channels, four rows";
    // State 1 marks the button that matches the mask: On for a channel in it, Off for one left
    // out.
    EXPECT_EQ(page->OnButton(0).m_nState, 1);
    EXPECT_EQ(page->OffButton(0).m_nState, 0);
    // No row is checked yet, so only bit 2 goes: 0xF becomes 0xB.
    DateRangeTestClick(page->OffButton(2));
    EXPECT_EQ(w.panel.m_dwChannelMask, 0xBu);
    EXPECT_EQ(page->OffButton(2).m_nState, 1);
    DateRangeTestClick(page->CheckBox(0));
    DateRangeTestClick(page->CheckBox(1));
    EXPECT_EQ(page->CheckedMask(), 0x3u);
    // Row 1 is checked, so rows 0 and 1 both go: 0xB without 0x3 leaves 0x8.
    DateRangeTestClick(page->OffButton(1));
    EXPECT_EQ(w.panel.m_dwChannelMask, 0x8u);
    DateRangeTestClick(page->SelectAllButton());
    EXPECT_EQ(page->CheckedMask(), 0xFu);
    // With all four rows checked, a click on any row's button sets or clears the whole mask, as
    // this and the next two clicks show.
    DateRangeTestClick(page->OnButton(2));
    EXPECT_EQ(w.panel.m_dwChannelMask, 0xFu);
    DateRangeTestClick(page->OffButton(3));
    EXPECT_EQ(w.panel.m_dwChannelMask, 0x0u);
    DateRangeTestClick(page->OnButton(0));
    EXPECT_EQ(w.panel.m_dwChannelMask, 0xFu);
    w.panel.ShowBackupChannel();
    EXPECT_EQ(w.panel.Page(PanelPage::SearchChannel), nullptr);
    auto* backup = w.Page<CBackupChannelDlg>(PanelPage::BackupChannel);
    ASSERT_NE(backup, nullptr);
    // Clears bit 1 alone, giving 0xD. Had the four checks of the search page carried over, the
    // whole mask would have become 0.
    DateRangeTestClick(backup->OffButton(1));
    EXPECT_EQ(w.panel.m_dwChannelMask, 0xDu);
    EXPECT_EQ(backup->CheckedMask(), 0u) << "the boxes start unchecked on each page";
    w.panel.ShowSearchChannel();
    // The earlier search page is gone, so the pointer must be fetched again. The new page takes
    // its button states from the panel's mask, including the change made on the backup page.
    page = w.Page<CSearchChannelDlg>(PanelPage::SearchChannel);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->OnButton(1).m_nState, 0);
    EXPECT_EQ(page->OffButton(1).m_nState, 1);
    EXPECT_EQ(page->OnButton(2).m_nState, 1);
}
