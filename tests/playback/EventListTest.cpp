// The remote event list: rows from hand-made answer records, the texts, the page arithmetic, and the
// page over a fake connection in whole-answer and paged mode: filters, page controls, selection by
// click, Play's request bytes and origin, Single mode.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/ByteOrder.h"
#include "playback/EventListDlg.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Checks the remote event list on two levels: the helpers that build rows, texts and page numbers
// are called directly, and the page itself is driven by mouse clicks inside a real panel window.
// The host below stands in for the connection: it keeps each request and each origin value it is
// given, so a test can compare them afterwards. Nothing answers a request by itself, so in paged
// mode the test loads the records, ends the wait and sends the result message. The window helper
// must outlive every use of the page pointer and must itself end before the host.
struct EventListTestHost : IRemotePanelHost {
    PanelConnInfo info;
    PanelScreens screens;
    PlayOrigin origin;
    ConnSearchState::OriginAnswers answers;
    struct Sent {
        int code;
        std::vector<BYTE> payload;
    };
    std::vector<Sent> sent;
    DWORD words[2] = {0, 0};
    // The -1 values mark "never set", which differs from page 0, a valid first page.
    int originPage = -1, originLastPage = -1, dateFormat = 0;
    HWND pageWindow = nullptr;
    explicit EventListTestHost(int product) {
        info.present = true;
        info.family = MF_K7000;
        info.productNumber = product;
        info.major = 1;
        info.minor = 2;
        info.channels = 16;
    }
    PanelConnInfo ConnInfo() const override { return info; }
    PlayOrigin GetPlayOrigin() const override { return origin; }
    void ClearPlayOrigin() override { origin = {}; }
    ConnSearchState::OriginAnswers OriginAnswers() const override { return answers; }
    bool SendRequest(const IRemotePanel* panel, const PanelRequest& r, unsigned flags) override {
        sent.push_back({r.code, r.payload});
        // A request sent with this flag leaves the panel waiting until a test calls
        // SetWaiting(false). The panel arrives as const, hence the cast.
        if (flags & kPanelWait) const_cast<IRemotePanel*>(panel)->SetWaiting(true);
        return true;
    }
    bool OriginStaysOnClose() const override { return true; }
    void SetRemotePlayMask(DWORD) override {}
    void RegisterWindow(PostTarget t, HWND h) override {
        if (t == PostTarget::EventListPage) pageWindow = h;
    }
    void UnregisterWindow(HWND h) override {
        if (h == pageWindow) pageWindow = nullptr;
    }
    void ShowMessage(CWnd*, const CString&) override {}
    void PostErrorNotice(int) override {}
    PanelScreens PlayScreens() const override { return screens; }
    void SetPlayOrigin(const PlayOrigin& o, int page, int lastPage) override {
        origin = o;
        originPage = page;
        originLastPage = lastPage;
    }
    void SetEventWords(DWORD w0, DWORD w1) override {
        words[0] = w0;
        words[1] = w1;
    }
    void SetPlayEventIndex(int kind, int row) override {
        eventIndexKind = kind;
        eventIndexRow = row;
    }
    int eventIndexKind = -1, eventIndexRow = -1;
    int DateFormat() const override { return dateFormat; }
    bool ArchivePasswordMatches(const char*) const override { return false; }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>&) override {}
};

// A 24-byte event record as the recorder sends it.
void EventListRecord(std::vector<BYTE>& out, DWORD mask, BYTE kind, DWORD w0, DWORD start, DWORD end) {
    BYTE r[24] = {};
    bo::WriteBE32(r, mask);
    r[4] = kind;
    bo::WriteBE32(r + 8, w0);
    bo::WriteBE32(r + 12, ~w0);
    bo::WriteBE32(r + 16, start);
    bo::WriteBE32(r + 20, end);
    out.insert(out.end(), r, r + 24);
}

// Opens the panel on the event list with the given records already loaded. If the window cannot be
// created, ok stays false and page stays null, so tests check ok before they touch page.
struct EventListWindow {
    EventListWindow(EventListTestHost& host, const std::vector<BYTE>& records) : panel(0, &host) {
        RegisterPanelPage(PanelPage::SearchEventList, &CEventListDlg::Make);
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        ok = panel.Create(IDD_REMOTE_PANEL, nullptr);
        if (!ok) return;
        ztest::ShowAndWait(&panel);
        // The records and their count go in before OpenPage, because the page builds its first
        // list while opening. The count is bytes / 24, so an empty vector gives 0 rows.
        panel.SetDayRecords24(records.data(), static_cast<int>(records.size() / 24));
        panel.SetDayCount(static_cast<int>(records.size() / 24));
        panel.OpenPage(PanelPage::SearchEventList);
        page = dynamic_cast<CEventListDlg*>(panel.Page(PanelPage::SearchEventList));
        ztest::Pump(10);
    }
    ~EventListWindow() {
        if (panel.IsWindow()) panel.DestroyWindow();
        // Page registration is global to the program, so it is taken back here; otherwise the
        // factory would still be in place for later tests.
        RegisterPanelPage(PanelPage::SearchEventList, nullptr);
    }
    CRemotePanelDlg panel;
    CEventListDlg* page = nullptr;
    bool ok = false;
};

void EventListClickRow(CEventListDlg& page, int item) {
    RECT rc{};
    // A failed ASSERT leaves only this helper, not the calling test, so callers still wait for the
    // selection themselves.
    ASSERT_TRUE(page.List().GetItemRect(item, &rc, LVIR_BOUNDS));
    ztest::MouseClick(&page.List(), CPoint(rc.left + 40, (rc.top + rc.bottom) / 2));
}
void EventListClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

}  // namespace

TEST(EventListModel, RowsTextsAndPages) {
    std::vector<BYTE> recs;
    EventListRecord(recs, 0x5, 2, 0x11, 100, 200);
    EventListRecord(recs, 0x1, 3, 0x22, 110, 210);  // a kind no filter lists
    EventListRecord(recs, 0x2, 4, 0x33, 120, 220);
    EventListRecord(recs, 0x4, 7, 0x44, 130, 230);
    EventListRecord(recs, 0x8, 2, 0x55, 140, 240);
    const EventRows r = BuildEventRows(1, recs.data(), 5);
    ASSERT_EQ(r.rows.size(), 5u);
    // An ordinal is the row's place among rows of its own filter: the kind 2 records get 0 and 1,
    // kinds 4 and 7 share one sequence and also get 0 and 1, and kind 3 gets -1 because no filter
    // shows it.
    const int ordinals[5] = {0, -1, 0, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.rows[i].ordinal, ordinals[i]) << i;
    EXPECT_EQ(r.counts[0], 0);
    EXPECT_EQ(r.counts[1], 2);
    EXPECT_EQ(r.counts[2], 2) << "kinds 4 and 7 count together";
    EXPECT_EQ(r.rows[0].channels, 5u);
    EXPECT_EQ(r.rows[4].start, 140u);
    EXPECT_EQ(r.rows[0].words[0], 0x11u);
    EXPECT_EQ(r.rows[0].words[1], ~0x11u);
    // Model type 6: 12-byte records, a channel number.
    const BYTE six[12] = {3, 1, 0, 0, 0, 0, 0, 9, 0, 0, 0, 10};
    const EventRows r6 = BuildEventRows(6, six, 1);
    ASSERT_EQ(r6.rows.size(), 1u);
    // The first byte, 3, comes back unchanged as a channel number; it is not turned into a bit
    // mask as in the 24-byte form.
    EXPECT_EQ(r6.rows[0].channels, 3u);
    EXPECT_EQ(r6.rows[0].end, 10u);
    // A negative count gives no rows, even though the pointer is valid.
    EXPECT_TRUE(BuildEventRows(1, recs.data(), -3).rows.empty());

    const long long t = 1709629623;  // 2024-03-05 09:07:03
    EXPECT_STREQ(FormatEventTime(t, 0).c_str(), "2024-03-05 09:07:03");
    EXPECT_STREQ(FormatEventTime(t, 1).c_str(), "03-05-2024 09:07:03");
    EXPECT_STREQ(FormatEventTime(t, 2).c_str(), "05-03-2024 09:07:03");
    // Only formats 0 to 2 give a text here; 3 gives an empty one.
    EXPECT_TRUE(FormatEventTime(t, 3).IsEmpty());
    // A negative time is shown as the epoch itself, not as five seconds before it.
    EXPECT_STREQ(FormatEventTime(-5, 0).c_str(), "1970-01-01 00:00:00");
    // Type 6 passes a channel number counted from 0, so 0 reads "01" with no trailing space. The
    // mask form on the next line writes two digits and a space per set bit: 0x5 has bits 0 and 2,
    // giving "01 03 ".
    EXPECT_STREQ(EventChannelText(6, 0).c_str(), "01");
    EXPECT_STREQ(EventChannelText(1, 0x5).c_str(), "01 03 ");
    // 16 channels at 3 characters each make 48; the upper 16 bits of the mask add nothing.
    EXPECT_EQ(EventChannelText(1, 0xFFFFFFFF).GetLength(), 48) << "16 channels only";

    struct PageRow {
        const char* text;
        int last, page;
    };
    // The field counts pages from 1 while the result and the last page count from 0. With last 2,
    // the texts "1" to "3" are valid and "3" gives 2. Everything else gives -1, including the
    // number too large for 32 bits.
    const PageRow pages[] = {{"", 2, -1},  {"0", 2, -1},  {"1", 2, 0},   {"3", 2, 2},
                             {"4", 2, -1}, {"-1", 2, -1}, {"x1", 2, -1}, {"99999999999", 2, -1}};
    for (const PageRow& p : pages)
        EXPECT_EQ(EventPageFromField(p.text, p.last), p.page) << "'" << p.text << "'";
    // Stepping wraps at both ends: back from page 0 lands on the last page, forward from the last
    // page on 0.
    EXPECT_EQ(StepEventPage(0, 2, -1), 2);
    EXPECT_EQ(StepEventPage(2, 2, 1), 0);
    EXPECT_EQ(StepEventPage(1, 2, 1), 2);

    // Single mode refuses Play even with the other two flags set.
    EXPECT_FALSE(EventPlayAvailable({true, true, true, 0}, true)) << "Single mode";
    EXPECT_FALSE(EventPlayAvailable({false, false, false, 0}, true)) << "all 16 screens busy";
    EXPECT_TRUE(EventPlayAvailable({false, true, false, 0}, true)) << "the connection plays already";
    EXPECT_TRUE(EventPlayAvailable({false, false, true, 0}, true));
    // The same screens as the line before, but the second argument alone turns the answer to no.
    EXPECT_FALSE(EventPlayAvailable({false, false, true, 0}, false));
    // The third filter asks for kind 7 on model type 5 and kind 4 on type 1; EventKindIndex brings
    // kind 7 back to the same index 2.
    EXPECT_EQ(EventFilterKind(5, 2), 7);
    EXPECT_EQ(EventFilterKind(1, 2), 4);
    EXPECT_EQ(EventKindIndex(7), 2);
    EXPECT_EQ(EventKindIndex(2), 1);
    EXPECT_EQ(EventKindIndex(1), 0);
}

TEST(EventListPage, WholeAnswerFilterSelectAndPlay) {
    EventListTestHost host(4);  // model type 3, firmware 1.2: whole answer, no Prev
    std::vector<BYTE> recs;
    EventListRecord(recs, 0x5, 2, 0x11223344, 1709629623, 1709629683);
    EventListRecord(recs, 0x1, 4, 0x55, 1709629700, 1709629760);
    EventListRecord(recs, 0x3, 2, 0x66, 1709629800, 1709629860);
    EventListWindow w(host, recs);
    ASSERT_TRUE(w.ok);
    ASSERT_NE(w.page, nullptr);
    CEventListDlg& page = *w.page;
    // No Alarm rows: the page opens on Motion.
    EXPECT_EQ(page.KindFilter(), 2);
    ASSERT_EQ(page.List().GetItemCount(), 2);
    EXPECT_STREQ(page.List().GetItemText(0, 0).c_str(), "2024-03-05 09:07:03");
    EXPECT_STREQ(page.List().GetItemText(0, 2).c_str(), "01 03 ");
    ztest::KeepShot(&page, "search/eventlist.png");
    EXPECT_FALSE(page.PageField().IsWindowVisible());
    // The origin's row (0 when no play set it) comes selected.
    EXPECT_EQ(page.SelectedRow(), 0);
    EXPECT_TRUE(page.PlayButton().IsButtonEnabled());
    EventListClick(page.FilterButton(2));
    EXPECT_FALSE(page.PlayButton().IsButtonEnabled()) << "a new list has no selection";
    EXPECT_EQ(page.KindFilter(), 4);
    EXPECT_EQ(page.List().GetItemCount(), 1);
    EventListClick(page.FilterButton(0));
    EXPECT_EQ(page.List().GetItemCount(), 0);
    EventListClick(page.FilterButton(1));
    EXPECT_TRUE(host.sent.empty()) << "whole-answer filters ask nothing";

    // The selection of row 1 with a screen free: Play sends the event and leaves the origin.
    EventListClickRow(page, 1);
    // The click reaches the list through the event loop, so the selection is awaited rather than
    // read at once.
    ASSERT_TRUE(ztest::PumpUntil([&] { return page.SelectedRow() == 1; }));
    EXPECT_TRUE(page.PlayButton().IsButtonEnabled());
    // This mask, not the record's own mask 0x3, must show up in the request and in the origin.
    w.panel.m_dwChannelMask = 0x0000FFFF;
    EventListClick(page.PlayButton());
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].code, cmd::PLAY_ON_REQ);
    // Bytes 0 to 3 are the panel's channel mask, 8 to 15 the two event words 0x66 and its
    // complement, 16 to 19 the start (0x65E6E168 is 1709629800) and 20 to 23 the end (0x65E6E1A4
    // is 1709629860).
    const std::vector<BYTE> play = {0x00, 0x00, 0xFF, 0xFF, 0x04, 0,    0,    0,    0x00, 0x00, 0x00, 0x66,
                                    0xFF, 0xFF, 0xFF, 0x99, 0x65, 0xE6, 0xE1, 0x68, 0x65, 0xE6, 0xE1, 0xA4};
    EXPECT_EQ(host.sent[0].payload, play);
    EXPECT_EQ(host.origin.active, 1);
    EXPECT_EQ(host.origin.originPage, PlayOrigin::kEventList);
    // The origin stores the filter index, 1 for Motion, while SetPlayEventIndex below receives the
    // kind value 2. The two numberings must not be mixed.
    EXPECT_EQ(host.origin.eventKind, 1);
    // Row 1 counts within the Motion list; the same event is record 2 of the whole answer.
    EXPECT_EQ(host.origin.row, 1);
    EXPECT_EQ(host.origin.start, 1709629800u);
    EXPECT_EQ(host.origin.mask, 0xFFFFu);
    EXPECT_EQ(host.words[0], 0x66u);
    EXPECT_EQ(host.words[1], ~0x66u);
    // The screen the play lands on keeps the list's kind and row for the event jumps.
    EXPECT_EQ(host.eventIndexKind, 2);
    EXPECT_EQ(host.eventIndexRow, 1);
}

TEST(EventListPage, PlayWithoutSelectionSendsNothing) {
    EventListTestHost host(4);
    host.screens.anyIdle = false;  // all 16 screens busy
    // Without this the page would select row 0 on opening, and the check for no selection would
    // fail.
    host.origin.row = -1;
    std::vector<BYTE> recs;
    EventListRecord(recs, 0x1, 1, 1, 100, 200);
    EventListWindow w(host, recs);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.page->SelectedRow(), -1);
    EventListClickRow(*w.page, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.page->SelectedRow() == 0; }));
    EXPECT_FALSE(w.page->PlayButton().IsButtonEnabled()) << "no screen free";
    w.page->OnFilter(1);  // Motion: no rows, no selection
    // Called directly instead of through the disabled button, so that the handler itself is shown
    // to send nothing. By now there is neither a free screen nor a selected row.
    w.page->OnPlay();
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.origin.active, 0) << "nothing sent, nothing marked";
    EXPECT_EQ(host.eventIndexKind, -1);
}

TEST(EventListPage, SingleModeHasNoPlay) {
    EventListTestHost host(4);
    host.screens.singleMode = true;
    std::vector<BYTE> recs;
    EventListRecord(recs, 0x1, 1, 1, 100, 200);
    EventListWindow w(host, recs);
    ASSERT_TRUE(w.ok);
    // Single mode hides the button rather than disabling it, and selecting a row must not bring it
    // back.
    EXPECT_FALSE(w.page->PlayButton().IsWindowVisible());
    EventListClickRow(*w.page, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.page->SelectedRow() == 0; }));
    EXPECT_FALSE(w.page->PlayButton().IsWindowVisible());
}

TEST(EventListPage, PagedModeAsksForItsPages) {
    EventListTestHost host(11);  // model type 5
    EventListWindow w(host, {});
    ASSERT_TRUE(w.ok);
    CEventListDlg& page = *w.page;
    // Opening asks for page 0 of Motion.
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].code, cmd::EVENT_INFO_REQ_BYPG);
    // Two big-endian numbers: the kind value 2, then the page counted from 0.
    EXPECT_EQ(host.sent[0].payload, (std::vector<BYTE>{0, 0, 0, 2, 0, 0, 0, 0}));
    EXPECT_TRUE(w.panel.Waiting());
    EventListClick(page.FilterButton(0));
    EXPECT_EQ(host.sent.size(), 1u) << "a filter while waiting does nothing";
    EXPECT_EQ(host.pageWindow, page.SafeHandle());

    // The answer: page 0 of three.
    std::vector<BYTE> recs;
    EventListRecord(recs, 0x1, 2, 7, 100, 200);
    EventListRecord(recs, 0x2, 2, 8, 300, 400);
    // The result message carries only the page and the last page, so the rows must already be in
    // the panel when it is sent. The wait ends as well, because clicks made while waiting are
    // ignored.
    w.panel.SetDayRecords24(recs.data(), 2);
    w.panel.SetDayCount(2);
    w.panel.SetWaiting(false);
    page.SendMessage(WM_EVENT_PAGE_RESULT, 0, 2);
    EXPECT_EQ(page.List().GetItemCount(), 2);
    // The paged list has two columns, with the channels in column 1; in the whole-answer list they
    // are in column 2.
    EXPECT_EQ(page.List().GetColumnCount(), 2);
    EXPECT_STREQ(page.List().GetItemText(1, 1).c_str(), "02 ");
    ASSERT_TRUE(page.PageField().IsWindowVisible());
    CString text;
    page.PageField().GetWindowText(text);
    EXPECT_STREQ(text.c_str(), "1");
    page.PageCount().GetWindowText(text);
    EXPECT_STREQ(text.c_str(), "/  3");
    // Back from page 1 of 3 wraps to 3, and forward wraps to 1 again. Only the field changes; a
    // page is requested when OK is clicked.
    EventListClick(*page.GetDlgItem(IDC_EVENT_PAGE_BACK));
    page.PageField().GetWindowText(text);
    EXPECT_STREQ(text.c_str(), "3");
    EventListClick(*page.GetDlgItem(IDC_EVENT_PAGE_FORWARD));
    page.PageField().GetWindowText(text);
    EXPECT_STREQ(text.c_str(), "1");
    EXPECT_EQ(host.sent.size(), 1u) << "stepping sends nothing";
    EventListClick(page.FilterButton(1));
    EXPECT_EQ(host.sent.size(), 1u) << "the current kind's filter sends nothing";

    // An empty or out-of-range field sends nothing and shows the current page again.
    page.PageField().SetWindowText("");
    EventListClick(*page.GetDlgItem(IDC_EVENT_OK));
    EXPECT_EQ(host.sent.size(), 1u);
    page.PageField().GetWindowText(text);
    EXPECT_STREQ(text.c_str(), "1");
    // With three pages, 4 is the first number out of range.
    page.PageField().SetWindowText("4");
    EventListClick(*page.GetDlgItem(IDC_EVENT_OK));
    EXPECT_EQ(host.sent.size(), 1u);
    page.PageField().SetWindowText("3");
    EventListClick(*page.GetDlgItem(IDC_EVENT_OK));
    ASSERT_EQ(host.sent.size(), 2u);
    // The typed 3 goes out as page 2, with the kind unchanged.
    EXPECT_EQ(host.sent[1].payload, (std::vector<BYTE>{0, 0, 0, 2, 0, 0, 0, 2}));
    w.panel.SetWaiting(false);
    // The panel still holds the two records from the first answer, so row 0 is there to click, now
    // as part of page 2.
    page.SendMessage(WM_EVENT_PAGE_RESULT, 2, 2);

    // Play of model type 5: PLAY_ON_REQ_EX to the end of time; the origin keeps the page.
    EventListClickRow(page, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return page.SelectedRow() == 0; }));
    w.panel.m_dwChannelMask = 1;
    EventListClick(page.PlayButton());
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[2].code, cmd::PLAY_ON_REQ_EX);
    const std::vector<BYTE>& p = host.sent[2].payload;
    ASSERT_EQ(p.size(), 24u);
    EXPECT_EQ(p[4], 0x04);
    // The end field holds this fixed value instead of the record's own end, 200.
    EXPECT_EQ(bo::ReadBE32(p.data() + 20), 0x7FE8177Fu);
    // Both values count from 0, as in the result message: page 2 with last page 2 is the third of
    // three.
    EXPECT_EQ(host.originPage, 2);
    EXPECT_EQ(host.originLastPage, 2);
}
