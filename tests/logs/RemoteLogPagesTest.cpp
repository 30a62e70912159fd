// The log pages in a remote panel over a fake connection: the All page loads a hand-made answer and
// lists it newest first, keeps the connection's copy and shows it again after a play without asking
// the recorder; the filtered pages read the table; a click on a motion row enables Play, which sends
// the record's channels and time and leaves the origin; rights hide rows; the short log's pages.
#include <gtest/gtest.h>

#include <cstring>

#include "logs/RemoteLogListDlg.h"
#include "logs/ShortLogDlg.h"
#include "platform/base/ByteOrder.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Drives the log pages against a fake host that keeps requests, messages, record copies and the
// play origin in plain fields, so a test can read afterwards what the panel did. A test builds a
// host, puts a panel window on it, copies an answer into the panel's buffer and then opens a page,
// which turns that buffer into rows. The answer has to be in place before the page opens. The host
// must outlive the window, because the panel works through a pointer to it; that also lets a
// second panel find the copy the first one left.
struct RemoteLogPagesHost : IRemotePanelHost {
    PanelConnInfo info;
    PanelScreens screens;
    PlayOrigin origin;
    struct Sent {
        int code;
        std::vector<BYTE> payload;
    };
    std::vector<Sent> sent;
    std::vector<std::vector<BYTE>> cache256, cache96;
    int saves = 0;
    std::vector<CString> messages;
    explicit RemoteLogPagesHost(int product) {
        info.present = true;
        info.family = MF_K7000;
        info.productNumber = product;
        info.major = 1;
        info.minor = 2;
        info.channels = 16;
        info.archiveLog = true;
    }
    PanelConnInfo ConnInfo() const override { return info; }
    PlayOrigin GetPlayOrigin() const override { return origin; }
    void ClearPlayOrigin() override { origin = {}; }
    ConnSearchState::OriginAnswers OriginAnswers() const override { return {}; }
    // No reply follows here, so a request sent with kPanelWait leaves the panel waiting. The
    // interface hands over a const panel, hence the cast before its waiting state can be set.
    bool SendRequest(const IRemotePanel* panel, const PanelRequest& r, unsigned flags) override {
        sent.push_back({r.code, r.payload});
        if (flags & kPanelWait) const_cast<IRemotePanel*>(panel)->SetWaiting(true);
        return true;
    }
    bool OriginStaysOnClose() const override { return true; }
    void SetRemotePlayMask(DWORD) override {}
    void RegisterWindow(PostTarget, HWND) override {}
    void UnregisterWindow(HWND) override {}
    void ShowMessage(CWnd*, const CString& text) override { messages.push_back(text); }
    void PostErrorNotice(int) override {}
    PanelScreens PlayScreens() const override { return screens; }
    void SetPlayOrigin(const PlayOrigin& o, int, int) override { origin = o; }
    void SetEventWords(DWORD, DWORD) override {}
    int DateFormat() const override { return 0; }
    bool ArchivePasswordMatches(const char*) const override { return false; }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>&) override {}
    void SaveLogCache(int size, const std::vector<std::vector<BYTE>>& b) override {
        (size == 96 ? cache96 : cache256) = b;
        ++saves;
    }
    // Only 96 selects the short log's copy; every other size reads the 256-byte one, matching the
    // choice SaveLogCache makes.
    std::vector<std::vector<BYTE>> LogCache(int size) const override {
        return size == 96 ? cache96 : cache256;
    }
    int Count(int code) const {
        int n = 0;
        for (const Sent& s : sent) n += s.code == code;
        return n;
    }
};

// A 256-byte record as the recorder sends it: six big-endian words, the short text at 24, the text at 152.
void RemoteLogPagesRecord(std::vector<BYTE>& out, std::uint32_t seq, std::uint32_t kind, std::uint32_t item,
                          std::uint32_t time, std::uint32_t channel, const char* text = "") {
    // Zeroed first, so the short text stays empty and the text at 152 is terminated although only
    // its strlen bytes are copied. The text has to stay under 104 bytes, the room left up to 256.
    BYTE r[256] = {};
    // The words land at offsets 0, 4, 8, 12, 16 and 20, which puts kind at 8, time at 16 and
    // channel at 20.
    const std::uint32_t w[6] = {seq, 256, kind, item, time, channel};
    for (int i = 0; i < 6; ++i) bo::WriteBE32(r + 4 * i, w[i]);
    std::memcpy(r + 152, text, std::strlen(text));
    out.insert(out.end(), r, r + 256);
}

// The short log takes its page kind as a run-time argument, so each slot needs a small function of
// its own to register; CRemoteLogListDlg has the kind as a template argument and registers its
// Make directly.
CPanelPage* RemoteLogPagesShort(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return CShortLogDlg::Make(panel, LogPageKind::All);
}
CPanelPage* RemoteLogPagesShortPower(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return CShortLogDlg::Make(panel, LogPageKind::Power);
}

// Registers the page factories before it creates the panel and takes them back after the window is
// destroyed. The caller must check ok first, since a failed Create leaves no window to work with.
struct RemoteLogPagesWindow {
    RemoteLogPagesWindow(RemoteLogPagesHost& host, bool shortLog = false) : panel(0, &host) {
        // The detail views stay out of these pages' tests, whatever another test registered.
        for (PanelPage s : {PanelPage::SetupDetail, PanelPage::ScheduleDetail}) RegisterPanelPage(s, nullptr);
        if (shortLog) {
            RegisterPanelPage(PanelPage::LogAll, &RemoteLogPagesShort);
            RegisterPanelPage(PanelPage::LogPower, &RemoteLogPagesShortPower);
        } else {
            RegisterPanelPage(PanelPage::LogAll, &CRemoteLogListDlg::Make<LogPageKind::All>);
            RegisterPanelPage(PanelPage::LogPower, &CRemoteLogListDlg::Make<LogPageKind::Power>);
            RegisterPanelPage(PanelPage::LogEvent, &CRemoteLogListDlg::Make<LogPageKind::Event>);
            RegisterPanelPage(PanelPage::LogOperation, &CRemoteLogListDlg::Make<LogPageKind::Operation>);
        }
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        // Created modeless, so control comes back to the test, which pumps the messages itself.
        ok = panel.Create(IDD_REMOTE_PANEL, nullptr);
        if (ok) ztest::ShowAndWait(&panel);
    }
    // The registrations belong to no single panel. Two of these windows must not overlap, or the
    // first to go would remove the pages of the other.
    ~RemoteLogPagesWindow() {
        if (panel.IsWindow()) panel.DestroyWindow();
        for (PanelPage s :
             {PanelPage::LogAll, PanelPage::LogPower, PanelPage::LogEvent, PanelPage::LogOperation})
            RegisterPanelPage(s, nullptr);
    }
    // Stands in for a received answer: the bytes go in first and the length last. The buffer is
    // not resized, so it must already have room for the whole answer.
    void Answer(const std::vector<BYTE>& a) {
        std::memcpy(panel.m_pAnswer.data(), a.data(), a.size());
        panel.m_nAnswerLen = static_cast<int>(a.size());
    }
    // Returns null when the slot holds no page or one of another type, so callers assert on it.
    // Opening a page takes the former one away; a pointer from an earlier call must not be used
    // after the next.
    template <class T>
    T* Open(PanelPage slot) {
        panel.OpenPage(slot);
        ztest::Pump(10);
        return dynamic_cast<T*>(panel.Page(slot));
    }
    CRemotePanelDlg panel;
    bool ok = false;
};

// Clicks 40 pixels in from the row's left edge at half its height. A failed ASSERT leaves only
// this helper, and the calling test runs on.
void RemoteLogPagesClickRow(CSkinListCtrl& list, int item) {
    RECT rc{};
    ASSERT_TRUE(list.GetItemRect(item, &rc, LVIR_BOUNDS));
    ztest::MouseClick(&list, CPoint(rc.left + 40, (rc.top + rc.bottom) / 2));
}
void RemoteLogPagesClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

// Oldest first, so a record's table index is its number minus one. With all four listed, row n
// shows index 3 - n: row 1 is index 2, listed as 00003.
std::vector<BYTE> RemoteLogPagesAnswer() {
    std::vector<BYTE> a;
    RemoteLogPagesRecord(a, 1, 0x01, 0x01, 1000, 0, "first");  // power on
    RemoteLogPagesRecord(a, 2, 0x10, 0x02, 2000, 0x5);         // motion on 1 and 3
    // The item is a single bit that SelItem later reports by position, 13. The last word is a
    // plain camera number here, shown as Cam04, while the motion row's 0x5 is a mask with bits 0
    // and 2 set.
    RemoteLogPagesRecord(a, 3, 0x04, 1u << 13, 3000, 4);       // camera 4's name
    RemoteLogPagesRecord(a, 4, 0x10, 0x08, 4000, 0x1);         // video loss
    return a;
}

}  // namespace

TEST(RemoteLogPages, AllPageListsTheAnswerAndShowsTheCopyAgainAfterPlay) {
    RemoteLogPagesHost host(1);  // model type 1
    {
        RemoteLogPagesWindow w(host);
        ASSERT_TRUE(w.ok);
        w.Answer(RemoteLogPagesAnswer());
        auto* all = w.Open<CRemoteLogListDlg>(PanelPage::LogAll);
        ASSERT_NE(all, nullptr);
        // Opening the page uses the answer up: the length drops to 0 and the rows live on in the
        // panel's table.
        EXPECT_EQ(w.panel.m_nAnswerLen.load(), 0);
        ASSERT_EQ(host.cache256.size(), 4u);
        // Administrator of a restricting recorder: all four, newest first.
        CSkinListCtrl& list = all->List();
        ASSERT_EQ(list.GetItemCount(), 4);
        const char* seqs[] = {"00004", "00003", "00002", "00001"};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetItemText(i, 0), seqs[i]);
        EXPECT_EQ(list.GetItemText(1, 2), " Cam04 Name");
        EXPECT_EQ(list.GetItemText(2, 4), "01 03 ");
        EXPECT_EQ(list.GetItemText(3, 3), "first");
        EXPECT_FALSE(all->PlayButton().IsWindowEnabled());
        EXPECT_TRUE(all->DetailsButton().IsWindowVisible());

        // The camera-name row enables Details; the motion row Play; the video-loss row disables Play.
        RemoteLogPagesClickRow(list, 1);
        // SelRecord gives the index in the table, not the list row: row 1 is record 2.
        ASSERT_TRUE(ztest::PumpUntil([&] { return all->SelRecord() == 2; }));
        EXPECT_TRUE(all->DetailsButton().IsWindowEnabled());
        EXPECT_EQ(all->SelItem(), 13);
        // Coming straight after the camera-name row, this also shows that a new selection switches
        // Details off again, not just that it starts disabled.
        RemoteLogPagesClickRow(list, 0);
        ASSERT_TRUE(ztest::PumpUntil([&] { return all->SelRecord() == 3; }));
        EXPECT_FALSE(all->PlayButton().IsWindowEnabled());
        EXPECT_FALSE(all->DetailsButton().IsWindowEnabled());
        RemoteLogPagesClickRow(list, 2);
        ASSERT_TRUE(ztest::PumpUntil([&] { return all->SelRecord() == 1; }));
        ASSERT_TRUE(all->PlayButton().IsWindowEnabled());

        RemoteLogPagesClick(all->PlayButton());
        ASSERT_TRUE(ztest::PumpUntil([&] { return host.Count(cmd::PLAY_ON_REQ) == 1; }));
        // Refers into host.sent, so it is good only until that vector grows or is cleared.
        const std::vector<BYTE>& p = host.sent.back().payload;
        ASSERT_EQ(p.size(), 24u);
        // The record's channel word goes out unchanged as the first big-endian word, and its time
        // follows at offset 16.
        EXPECT_EQ(bo::ReadBE32(p.data()), 0x5u);
        EXPECT_EQ(p[4], 0);
        EXPECT_EQ(bo::ReadBE32(p.data() + 16), 2000u);
        EXPECT_EQ(bo::ReadBE32(p.data() + 20), 0u);
        EXPECT_EQ(host.origin.active, 1);
        EXPECT_EQ(host.origin.fromLog, 1);
        EXPECT_EQ(host.origin.logPage, 0);
        EXPECT_EQ(host.origin.start, 2000u);
    }
    // A panel opened later: the All entry opens the page from the copy and asks nothing, even though
    // the recorder's answer buffer now holds something else.
    host.sent.clear();
    RemoteLogPagesWindow w(host);
    ASSERT_TRUE(w.ok);
    std::vector<BYTE> other;
    // Were the buffer read, the list would hold a single row numbered 00077 instead of four
    // starting at 00004.
    RemoteLogPagesRecord(other, 77, 0x01, 0x01, 1, 0);
    w.Answer(other);
    w.panel.ShowLogPage(0);
    ztest::Pump(10);
    auto* again = dynamic_cast<CRemoteLogListDlg*>(w.panel.Page(PanelPage::LogAll));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(host.Count(cmd::LOG_INFO_REQ), 0);
    ASSERT_EQ(again->List().GetItemCount(), 4);
    EXPECT_EQ(again->List().GetItemText(0, 0), "00004");
}

TEST(RemoteLogPages, FilteredPagesReadTheTableAndRightsHideRows) {
    RemoteLogPagesHost host(4);  // model type 3
    // Set before the window is built, because ConnInfo hands out a copy of info.
    host.info.userIndex = 1;     // not the administrator
    RemoteLogPagesWindow w(host);
    ASSERT_TRUE(w.ok);
    w.Answer(RemoteLogPagesAnswer());
    auto* all = w.Open<CRemoteLogListDlg>(PanelPage::LogAll);
    ASSERT_NE(all, nullptr);
    // Rule A hides the camera change from another user.
    ASSERT_EQ(all->List().GetItemCount(), 3);
    // With 00003 hidden the list runs 00004, 00002, 00001, so row 1 moves on to the motion record.
    EXPECT_EQ(all->List().GetItemText(1, 0), "00002");

    auto* power = w.Open<CRemoteLogListDlg>(PanelPage::LogPower);
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(w.panel.Page(PanelPage::LogAll), nullptr);
    ASSERT_EQ(power->List().GetItemCount(), 1);
    EXPECT_EQ(power->List().GetItemText(0, 2), " Power on");
    EXPECT_FALSE(power->PlayButton().IsWindowVisible());
    EXPECT_FALSE(power->DetailsButton().IsWindowVisible());

    auto* events = w.Open<CRemoteLogListDlg>(PanelPage::LogEvent);
    ASSERT_NE(events, nullptr);
    // Records 4 and 2 share kind 0x10; the newer one, the video loss, comes first.
    ASSERT_EQ(events->List().GetItemCount(), 2);
    EXPECT_EQ(events->List().GetItemText(0, 2), " Video loss");
    EXPECT_TRUE(events->PlayButton().IsWindowVisible());

    auto* ops = w.Open<CRemoteLogListDlg>(PanelPage::LogOperation);
    ASSERT_NE(ops, nullptr);
    // The camera change is the only record this page would list, and this user may not see it. The
    // administrator in the next test gets that one row.
    EXPECT_EQ(ops->List().GetItemCount(), 0);

    // Single screen mode: no Play on the Event page.
    host.screens.singleMode = true;
    // Opened anew so that the page is built under the changed mode; the earlier events pointer
    // went stale when another page took its place.
    events = w.Open<CRemoteLogListDlg>(PanelPage::LogEvent);
    ASSERT_NE(events, nullptr);
    EXPECT_FALSE(events->PlayButton().IsWindowVisible());
}

TEST(RemoteLogPages, OperationDetailsReplaceThePage) {
    RemoteLogPagesHost host(1);
    RemoteLogPagesWindow w(host);
    ASSERT_TRUE(w.ok);
    w.Answer(RemoteLogPagesAnswer());
    // The All page has to come first, as it loads the answer into the table that Operation then
    // filters.
    ASSERT_NE(w.Open<CRemoteLogListDlg>(PanelPage::LogAll), nullptr);
    auto* ops = w.Open<CRemoteLogListDlg>(PanelPage::LogOperation);
    ASSERT_NE(ops, nullptr);
    ASSERT_EQ(ops->List().GetItemCount(), 1);
    EXPECT_TRUE(ops->DetailsButton().IsWindowVisible());
    EXPECT_FALSE(ops->PlayButton().IsWindowVisible());
    EXPECT_FALSE(ops->DetailsButton().IsWindowEnabled());
    RemoteLogPagesClickRow(ops->List(), 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return ops->DetailsButton().IsWindowEnabled(); }));
    EXPECT_EQ(ops->SelItem(), 13);
    host.messages.clear();  // the panel's own first page
    RemoteLogPagesClick(ops->DetailsButton());
    // The setup-change detail view takes the page's place (here: the notice that it is not there).
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.panel.Page(PanelPage::LogOperation) == nullptr; }));
    ASSERT_TRUE(ztest::PumpUntil([&] { return host.messages.size() == 1; }));
}

TEST(RemoteLogPages, ShortLogPagesListAndDetail) {
    RemoteLogPagesHost host(20);  // model type 6
    RemoteLogPagesWindow w(host, true);
    ASSERT_TRUE(w.ok);
    // Ten bytes more than three records: 298 / 96 gives 3, and the remainder must produce neither
    // a row nor a cached block.
    std::vector<BYTE> a(3 * 96 + 10, 0);
    const std::int32_t types[3] = {0, 7, 2};
    for (int i = 0; i < 3; ++i) {
        BYTE* r = a.data() + i * 96;
        bo::WriteBE32(r, static_cast<std::uint32_t>(types[i]));
        bo::WriteBE32(r + 8, i == 2 ? 12u : 1u);
        // Counted from zero: 15 is listed as ch16 in the detail.
        bo::WriteBE32(r + 12, 15);
        // The last byte tells the records apart, 200 for the first and 202 for the third.
        const BYTE ip[4] = {192, 168, 1, static_cast<BYTE>(200 + i)};
        std::memcpy(r + 16, ip, 4);
        std::memcpy(r + 20, "oper", 4);
    }
    w.Answer(a);
    auto* all = w.Open<CShortLogDlg>(PanelPage::LogAll);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->List().GetItemCount(), 3);
    // Rows keep the answer's order and only the numbers count down. Row 0 is the record at offset
    // 0, shown as 00003, which the 200 in its detail confirms.
    EXPECT_EQ(all->List().GetItemText(0, 0), "00003");
    EXPECT_EQ(all->List().GetItemText(0, 2), " POWER ON");
    EXPECT_EQ(all->List().GetItemText(1, 2), "");
    EXPECT_EQ(all->List().GetItemText(2, 2), "OPERATION...UNKNOWN");
    ASSERT_EQ(host.cache96.size(), 3u);
    // Row 0 is selected at once and shows its detail.
    ASSERT_TRUE(ztest::PumpUntil([&] { return all->Detail().GetItemCount() == 4; }));
    EXPECT_EQ(all->Detail().GetItemText(2, 0), " Operator : oper");
    EXPECT_EQ(all->Detail().GetItemText(2, 1), " ch16");
    EXPECT_EQ(all->Detail().GetItemText(3, 0), " Remote IP : 192:168:1:200");
    // The detail already has four lines from row 0, so the wait has to be on the changed text and
    // not on the count.
    RemoteLogPagesClickRow(all->List(), 2);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return all->Detail().GetItemText(3, 0) == " Remote IP : 192:168:1:202"; }));

    auto* power = w.Open<CShortLogDlg>(PanelPage::LogPower);
    ASSERT_NE(power, nullptr);
    // The number comes from the record's place in the whole log, so the filtered page still says
    // 00003 for its single row.
    ASSERT_EQ(power->List().GetItemCount(), 1);
    EXPECT_EQ(power->List().GetItemText(0, 0), "00003");
}
