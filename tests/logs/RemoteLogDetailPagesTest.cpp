// The 256-byte log's detail page and region viewer in a panel over a fake connection, by clicks: the
// Operation page's Details opens the detail page of the record with its decoded rows; a motion change
// whose areas differ shows Region, which opens the viewer on the area after the change over the
// camera's picture; Before and After switch the cells; Prev goes back to the detail page, and its
// Prev to the list page with the record selected again. Records are written by hand in the recorder's
// order (six big-endian words, the blocks at 88 and 120).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "logs/RemoteLogDetailDlg.h"
#include "logs/RemoteLogListDlg.h"
#include "logs/RemoteLogRegionDlg.h"
#include "logs/RemoteLogScheduleDlg.h"
#include "platform/base/ByteOrder.h"
#include "protocol/ConnMessages.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Stands in for the connection: it hands out prepared data and keeps what the panel does
// (messages, picture grabs, the log cache) for the tests to look at. It has to outlive the panel,
// which holds a pointer to it, so each test declares the host before the window.
struct LogDetailPagesHost : IRemotePanelHost {
    PanelConnInfo info;
    // All zero unless a test sets bytes, which it does before it opens the page that is to read
    // them.
    std::vector<BYTE> hello = std::vector<BYTE>(480, 0);
    std::vector<CString> messages;
    std::vector<int> grabs;
    std::vector<std::vector<BYTE>> cache;
    explicit LogDetailPagesHost(int product, int family) {
        info.present = true;
        info.family = family;
        info.productNumber = product;
        info.major = 1;
        info.minor = 2;
        info.channels = 16;
        info.archiveLog = true;
    }
    PanelConnInfo ConnInfo() const override { return info; }
    PlayOrigin GetPlayOrigin() const override { return {}; }
    void ClearPlayOrigin() override {}
    ConnSearchState::OriginAnswers OriginAnswers() const override { return {}; }
    // The recorder's log answer, handed over as the connection does: into the buffer, then the result.
    std::vector<BYTE> logAnswer;
    // Null until LogDetailPagesWindow sets it, and SendRequest checks for that before it writes
    // into the panel.
    CRemotePanelDlg* panel = nullptr;
    int logRequests = 0;
    // Only the log request gets an answer. Any other request is reported as sent and nothing
    // follows it.
    bool SendRequest(const IRemotePanel*, const PanelRequest& r, unsigned) override {
        if (r.code == cmd::LOG_INFO_REQ && panel) {
            ++logRequests;
            // The bytes and the length are in place before the result message is posted, because
            // the handler reads them when it runs. Posting lets this call return to the panel
            // first, as with a real answer that arrives later. The answer must fit into the
            // panel's buffer.
            std::memcpy(panel->m_pAnswer.data(), logAnswer.data(), logAnswer.size());
            panel->m_nAnswerLen = static_cast<int>(logAnswer.size());
            ::PostMessage(panel->SafeHandle(), WM_LOG_INFO_RESULT, 0, 0);
        }
        return true;
    }
    bool OriginStaysOnClose() const override { return true; }
    void SetRemotePlayMask(DWORD) override {}
    void RegisterWindow(PostTarget, HWND) override {}
    void UnregisterWindow(HWND) override {}
    void ShowMessage(CWnd*, const CString& text) override { messages.push_back(text); }
    void PostErrorNotice(int) override {}
    PanelScreens PlayScreens() const override { return {}; }
    void SetPlayOrigin(const PlayOrigin&, int, int) override {}
    void SetEventWords(DWORD, DWORD) override {}
    int DateFormat() const override { return 0; }
    bool ArchivePasswordMatches(const char*) const override { return false; }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>&) override {}
    // The number passed in is ignored: there is one cache, and LogCache returns whatever was saved
    // last.
    void SaveLogCache(int, const std::vector<std::vector<BYTE>>& b) override { cache = b; }
    std::vector<std::vector<BYTE>> LogCache(int) const override { return cache; }
    PanelSystemInfo SystemInfo() const override {
        PanelSystemInfo s;
        s.present = true;
        s.hello = hello;
        return s;
    }
    // Reports the picture as received at once, without drawing one, so the viewer has nothing to
    // wait for. The channel is kept so that a test can check which camera was asked for.
    void GrabChannelPicture(IPictureHolder& holder, int channel) override {
        grabs.push_back(channel);
        holder.SetPictureReceived();
    }
};

// An operation record of one item (kind bit 2) with its blocks.
void LogDetailPagesRecord(std::vector<BYTE>& out, std::uint32_t seq, int item, std::uint32_t camera,
                          const std::vector<std::pair<int, std::vector<BYTE>>>& pokes) {
    // Starts from zeros, so a byte that no poke sets reads as 0 on both the before and the after
    // side.
    BYTE r[256] = {};
    // The item is stored as a bit, not as a number: item 17 becomes 0x00020000. The sixth word is
    // the camera counted from 1, or 0 for a change that belongs to no camera.
    const std::uint32_t w[6] = {seq, 256, 0x04, 1u << item, 1000 + seq, camera};
    for (int i = 0; i < 6; ++i) bo::WriteBE32(r + 4 * i, w[i]);
    // Offsets count from the start of the record, and a poke has to end within its 256 bytes.
    // Pokes are applied after the words, in the order given, so a later one wins where they
    // overlap.
    for (const auto& [at, bytes] : pokes) std::memcpy(r + at, bytes.data(), bytes.size());
    out.insert(out.end(), r, r + 256);
}

// The slots the window clears when it goes. ScheduleDetail is among them although the constructor
// does not register it, because the schedule test registers that page itself.
constexpr PanelPage kLogDetailPagesSlots[] = {PanelPage::LogAll, PanelPage::LogOperation,
                                              PanelPage::SetupDetail, PanelPage::RegionDetail,
                                              PanelPage::ScheduleDetail};

struct LogDetailPagesWindow {
    // Links host and panel both ways and registers the page factories before the panel is created.
    // If Create fails, ok stays false, so each test checks it before using the panel.
    explicit LogDetailPagesWindow(LogDetailPagesHost& host) : panel(0, &host) {
        host.panel = &panel;
        RegisterPanelPage(PanelPage::LogAll, &CRemoteLogListDlg::Make<LogPageKind::All>);
        RegisterPanelPage(PanelPage::LogOperation, &CRemoteLogListDlg::Make<LogPageKind::Operation>);
        RegisterPanelPage(PanelPage::SetupDetail, &CRemoteLogDetailDlg::Make);
        RegisterPanelPage(PanelPage::RegionDetail, &CRemoteLogRegionDlg::Make);
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        ok = panel.Create(IDD_REMOTE_PANEL, nullptr);
        if (ok) ztest::ShowAndWait(&panel);
    }
    // The registrations are global, so they are taken back here to keep one test's pages out of
    // the next. The panel is destroyed first, while its pages are still registered.
    ~LogDetailPagesWindow() {
        if (panel.IsWindow()) panel.DestroyWindow();
        for (PanelPage s : kLogDetailPagesSlots) RegisterPanelPage(s, nullptr);
    }
    // Puts an answer into the panel directly, without a request, for tests that open the pages
    // themselves with OpenPage.
    void Answer(const std::vector<BYTE>& a) {
        std::memcpy(panel.m_pAnswer.data(), a.data(), a.size());
        panel.m_nAnswerLen = static_cast<int>(a.size());
    }
    // Pumps messages until the slot holds a page of type T. The cast gives null both for an empty
    // slot and for a page of another class, and null is also the result when the wait runs out, so
    // callers check it before use.
    template <class T>
    T* Wait(PanelPage slot) {
        T* page = nullptr;
        ztest::PumpUntil([&] { return (page = dynamic_cast<T*>(panel.Page(slot))) != nullptr; });
        return page;
    }
    CRemotePanelDlg panel;
    bool ok = false;
};

// Clicks 40 pixels in from the left edge at half the row's height. A failed ASSERT leaves this
// helper only, and the test itself goes on, so callers check the effect of the click as well.
void LogDetailPagesClickRow(CSkinListCtrl& list, int item) {
    RECT rc{};
    ASSERT_TRUE(list.GetItemRect(item, &rc, LVIR_BOUNDS));
    ztest::MouseClick(&list, CPoint(rc.left + 40, (rc.top + rc.bottom) / 2));
}
void LogDetailPagesClick(CWnd& w) {
    ASSERT_TRUE(w.IsWindowVisible());
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

// Skips the first two rows, which hold the log entry itself and a blank line, and returns columns
// 1 and 2 of the decoded rows below them.
std::vector<std::pair<CString, CString>> LogDetailPagesRows(CSkinListCtrl& list) {
    std::vector<std::pair<CString, CString>> rows;
    for (int i = 2; i < list.GetItemCount(); ++i)
        rows.emplace_back(list.GetItemText(i, 1), list.GetItemText(i, 2));
    return rows;
}

}  // namespace

TEST(RemoteLogDetailPages, DetailsRegionAndPrevOnAK7000) {
    LogDetailPagesHost host(1, MF_K7000);  // model type 1
    LogDetailPagesWindow w(host);
    ASSERT_TRUE(w.ok);
    // The area starts at byte 93 before and at byte 124 after, lowest bit first. Before, byte 93
    // is 0x01, which is cell 0. After, byte 124 is 0x01, again cell 0, and byte 125 is 0x08, bit 3
    // of the second byte, so cell 8 + 3 = 11. The sensitivity is the byte just ahead of each area:
    // 0 at 92 and 1 at 123, shown as High and Medium.
    std::vector<BYTE> a;
    // 1: camera 3's motion page, areas differ (cell 0 before, cells 0 and 11 after).
    LogDetailPagesRecord(a, 1, 17, 3, {{88, {2, 0, 0, 0, 0, 0x01}}, {120, {0, 0, 0, 1, 0x01, 0x08}}});
    // 2: a priority change; 3: a camera name.
    LogDetailPagesRecord(a, 2, 16, 0, {{88, {0, 1, 2, 3, 4}}, {120, {1, 0, 2, 3, 4}}});
    LogDetailPagesRecord(a, 3, 13, 5, {{88, {'a'}}, {120, {'b'}}});
    w.Answer(a);
    w.panel.OpenPage(PanelPage::LogAll);
    ASSERT_NE(w.Wait<CRemoteLogListDlg>(PanelPage::LogAll), nullptr);
    w.panel.OpenPage(PanelPage::LogOperation);
    auto* ops = w.Wait<CRemoteLogListDlg>(PanelPage::LogOperation);
    ASSERT_NE(ops, nullptr);
    // All three records are of the operation kind, so this page lists each of them.
    ASSERT_EQ(ops->List().GetItemCount(), 3);

    // The oldest row (record 0, the motion change) is the last.
    LogDetailPagesClickRow(ops->List(), 2);
    // Details becomes usable once the click on the row has been handled, so the test waits for
    // that before it clicks the button.
    ASSERT_TRUE(ztest::PumpUntil([&] { return ops->DetailsButton().IsWindowEnabled(); }));
    LogDetailPagesClick(ops->DetailsButton());
    auto* detail = w.Wait<CRemoteLogDetailDlg>(PanelPage::SetupDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_STREQ(detail->ClassName(), "CRemoteLogDetailDlg_K7000");
    // Opening the detail page removes the list page, so ops no longer points to a live page from
    // here on.
    EXPECT_EQ(w.panel.Page(PanelPage::LogOperation), nullptr);
    CSkinListCtrl& list = detail->List();
    ASSERT_GE(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), "00001");
    EXPECT_EQ(list.GetItemText(0, 2), " Cam03 Rec");
    EXPECT_EQ(list.GetItemText(1, 1), "");
    const std::vector<std::pair<CString, CString>> rows = LogDetailPagesRows(list);
    const std::vector<std::pair<CString, CString>> want = {{" Motion", ""},
                                                           {" Sensitivity", " High --> Medium"}};
    EXPECT_EQ(rows, want);
    ASSERT_TRUE(detail->RegionButton().IsWindowVisible());

    LogDetailPagesClick(detail->RegionButton());
    auto* region = w.Wait<CRemoteLogRegionDlg>(PanelPage::RegionDetail);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(w.panel.Page(PanelPage::SetupDetail), nullptr);
    // Area 1 is the one after the change and area 0 the one before it. The viewer opens on area 1.
    EXPECT_EQ(region->ShownArea(), 1);
    // The record counts cameras from 1 and the viewer counts channels from 0, so camera 3 is
    // channel 2.
    EXPECT_EQ(region->Channel(), 2);
    ASSERT_FALSE(host.grabs.empty());
    EXPECT_EQ(host.grabs.back(), 2);
    // This model type has a grid of 11 x 9 cells.
    EXPECT_EQ(region->Canvas().Model().Cells().size(), 99u);
    // Lists the indexes of the cells set in the area now shown. It captures the region pointer by
    // reference, so it may only be called while the viewer is open.
    auto marked = [&] {
        std::vector<int> m;
        const auto& cells = region->Cells(region->ShownArea());
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (cells[i]) m.push_back(static_cast<int>(i));
        return m;
    };
    EXPECT_EQ(marked(), (std::vector<int>{0, 11}));
    LogDetailPagesClick(region->BeforeButton());
    ASSERT_TRUE(ztest::PumpUntil([&] { return region->ShownArea() == 0; }));
    EXPECT_EQ(marked(), (std::vector<int>{0}));
    LogDetailPagesClick(region->AfterButton());
    ASSERT_TRUE(ztest::PumpUntil([&] { return region->ShownArea() == 1; }));
    // Switching adds no cells.
    EXPECT_EQ(region->Canvas().Model().Cells().size(), 99u);

    LogDetailPagesClick(region->PrevButton());
    // Going back creates the page anew, so the pointer has to be fetched again and the earlier one
    // must not be used.
    detail = w.Wait<CRemoteLogDetailDlg>(PanelPage::SetupDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->RegionButton().IsWindowVisible());
    LogDetailPagesClick(detail->PrevButton());
    ops = w.Wait<CRemoteLogListDlg>(PanelPage::LogOperation);
    ASSERT_NE(ops, nullptr);
    // The selection is kept as the entry's sequence number, 1 here, and not as its record index,
    // which is 0.
    EXPECT_EQ(w.panel.m_nSelectedLog, 1);
    EXPECT_EQ(ops->List().GetItemState(2, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));

    // The priority change: all five rows, no Region.
    LogDetailPagesClickRow(ops->List(), 1);
    // Details is already enabled by the entry that Prev selected again, so its state alone does
    // not show that the click was handled. Waiting for SelRecord as well keeps the test from
    // opening the motion change a second time.
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return ops->SelRecord() == 1 && ops->DetailsButton().IsWindowEnabled(); }));
    LogDetailPagesClick(ops->DetailsButton());
    // Waits for the record index too, so that a detail page of another record would not be
    // accepted.
    ASSERT_TRUE(ztest::PumpUntil([&] {
        auto* d = dynamic_cast<CRemoteLogDetailDlg*>(w.panel.Page(PanelPage::SetupDetail));
        return d && d->Record() == 1;
    }));
    detail = dynamic_cast<CRemoteLogDetailDlg*>(w.panel.Page(PanelPage::SetupDetail));
    // The entry, the blank line and one row for each of the five priorities.
    EXPECT_EQ(detail->List().GetItemCount(), 7);
    // The first priority went from 0 to 1, and these are the texts of those two values.
    EXPECT_EQ(detail->List().GetItemText(2, 2), "  Normal (TL)  ->   Alarm");
    EXPECT_FALSE(detail->RegionButton().IsWindowVisible());
}

TEST(RemoteLogDetailPages, P6000LabelsFromTheHelloAnswerAndIndexesChecked) {
    LogDetailPagesHost host(4, MF_P6000);  // model type 3
    host.hello[14] = 6;                    // the sub-variant
    host.hello[17] = 1;                    // pre-event
    LogDetailPagesWindow w(host);
    ASSERT_TRUE(w.ok);
    std::vector<BYTE> a;
    // The value is the second byte of each block: 4 at byte 89 and 5 at byte 121 give the text 4
    // --> 5.
    LogDetailPagesRecord(a, 9, 14, 0, {{89, {4}}, {121, {5}}});
    w.Answer(a);
    w.panel.OpenPage(PanelPage::LogAll);
    ASSERT_NE(w.Wait<CRemoteLogListDlg>(PanelPage::LogAll), nullptr);
    // Opens the detail page by its arguments, with no row clicked, so the test can choose the
    // record index freely.
    PanelPageArgs args;
    args.record = 0;
    args.option = 14;
    w.panel.OpenPage(PanelPage::SetupDetail, args);
    auto* detail = w.Wait<CRemoteLogDetailDlg>(PanelPage::SetupDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_STREQ(detail->ClassName(), "CRemoteLogDetailDlg_P6000");
    const std::vector<std::pair<CString, CString>> want = {{"Post Event Duration", " 4 --> 5"}};
    EXPECT_EQ(LogDetailPagesRows(detail->List()), want);

    // A record index past the table: an empty list, and Prev leaves the selection alone.
    w.panel.m_nSelectedLog = -1;
    // The table holds a single record, so index 5 lies past its end.
    args.record = 5;
    w.panel.ShowOnly(PanelPage::LogAll);
    w.panel.OpenPage(PanelPage::SetupDetail, args);
    detail = w.Wait<CRemoteLogDetailDlg>(PanelPage::SetupDetail);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->List().GetItemCount(), 0);
    LogDetailPagesClick(detail->PrevButton());
    ASSERT_NE(w.Wait<CRemoteLogListDlg>(PanelPage::LogAll), nullptr);
    EXPECT_EQ(w.panel.m_nSelectedLog, -1);
    // The region viewer of a bad index shows empty grids on model type 3's 10 x 8 cells.
    w.panel.OpenPage(PanelPage::RegionDetail, args);
    auto* region = w.Wait<CRemoteLogRegionDlg>(PanelPage::RegionDetail);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->Canvas().Model().Cells().size(), 80u);
    // With no record to take a camera from, the channel falls back to 0.
    EXPECT_EQ(region->Channel(), 0);
}

TEST(RemoteLogDetailPages, ScheduleViewerSwitchesAndPrevReselects) {
    LogDetailPagesHost host(4, MF_P6000);  // model type 3
    LogDetailPagesWindow w(host);
    // Registered after the window is built. The window's destructor clears this slot together with
    // the others.
    RegisterPanelPage(PanelPage::ScheduleDetail, &CRemoteLogScheduleDlg::Make);
    ASSERT_TRUE(w.ok);
    std::vector<BYTE> a;
    // Schedule (item 15): before bit 7 (Sunday 1:00), after bit 0 and a bit of Saturday 23:00.
    LogDetailPagesRecord(a, 5, 15, 0, {{88, {0x80}}, {120, {0x01}}, {140, {0x80}}});
    LogDetailPagesRecord(a, 6, 13, 1, {});
    // Here the answer goes through the host, since ShowLogPage sends a request and the test counts
    // those requests.
    host.logAnswer = a;
    w.panel.ShowLogPage(0);
    auto* all = w.Wait<CRemoteLogListDlg>(PanelPage::LogAll);
    EXPECT_EQ(host.logRequests, 1);
    ASSERT_NE(all, nullptr);
    // Newest first: entry 6 is row 0 and the schedule change, entry 5, is row 1.
    ASSERT_EQ(all->List().GetItemCount(), 2);
    LogDetailPagesClickRow(all->List(), 1);
    ASSERT_TRUE(ztest::PumpUntil([&] { return all->DetailsButton().IsWindowEnabled(); }));
    LogDetailPagesClick(all->DetailsButton());
    auto* s = w.Wait<CRemoteLogScheduleDlg>(PanelPage::ScheduleDetail);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->ClassName(), "CRemoteLogScheduleDlg_P6000");
    EXPECT_TRUE(s->ShowingAfter());
    EXPECT_EQ(s->Grid().Cells().size(), 168u);
    // Turns the cells that are on into pairs of day and hour. A cell is 50 pixels wide and 15
    // high, so the left edge gives the day and the top edge the hour. Sorting makes the result
    // independent of the order in which the grid keeps its cells.
    auto on = [&] {
        std::vector<std::pair<int, int>> cells;
        for (const CGridItem& c : s->Grid().Cells())
            if (c.m_nValue) cells.emplace_back(c.m_rect.left / 50, c.m_rect.top / 15);
        std::sort(cells.begin(), cells.end());
        return cells;
    };
    // A bit's number is hour x 7 + day. Byte 140 is byte 20 of the after block, and its bit 7 is
    // bit 167 = 23 x 7 + 6, so day 6 at hour 23. On the before side bit 7 = 1 x 7 + 0 is day 0 at
    // hour 1.
    EXPECT_EQ(on(), (std::vector<std::pair<int, int>>{{0, 0}, {6, 23}}));
    LogDetailPagesClick(s->BeforeButton());
    ASSERT_TRUE(ztest::PumpUntil([&] { return !s->ShowingAfter(); }));
    EXPECT_EQ(on(), (std::vector<std::pair<int, int>>{{0, 1}}));
    // The read-only grid ignores a click.
    ztest::MouseClick(&s->Grid(), CPoint(25, 7));
    // The click was aimed at the middle of cell (0, 0), which is off in the before table. Pumping
    // gives it time to take effect, so an unchanged grid means that it was ignored.
    ztest::Pump(5);
    EXPECT_EQ(on(), (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(s->GridTable()[0], 0);

    LogDetailPagesClick(s->PrevButton());
    all = w.Wait<CRemoteLogListDlg>(PanelPage::LogAll);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(w.panel.Page(PanelPage::ScheduleDetail), nullptr);
    // Asked again: the fresh answer's entry of that sequence number is selected.
    EXPECT_EQ(host.logRequests, 2);
    // This is the sequence number again. The schedule change is record 0 of the answer, so an
    // index would read 0 here.
    EXPECT_EQ(w.panel.m_nSelectedLog, 5);
    ASSERT_EQ(all->List().GetItemCount(), 2);
    EXPECT_EQ(all->List().GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
}
