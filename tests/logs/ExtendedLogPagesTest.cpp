// The extended log's pages in a remote panel over a fake model-type-6 connection with the extended-log
// flag: the Log menu asks LOG_DETAIL_INFO_REQ, the answer opens the All page, the filtered pages read
// the same table, Details opens the detail page of the clicked record and Prev brings the list back
// with that record selected, also far down the list.
#include <gtest/gtest.h>

#include <cstring>

#include "logs/RemoteLogDetailExDlg.h"
#include "logs/RemoteLogListExDlg.h"
#include "platform/base/ByteOrder.h"
#include "protocol/ConnMessages.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Stands in for the connection: it answers the panel with fixed values and records the requests,
// messages and saved records. It never produces an answer itself, so a test must put one into the
// panel's buffer and post the message.
struct ExLogPagesHost : IRemotePanelHost {
    PanelConnInfo info;
    std::vector<int> sent;
    std::vector<CString> messages;
    // Stays at -1 until the panel saves a log, which tells "never saved" from a save of no
    // records.
    int saved = -1;
    ExLogPagesHost() {
        info.present = true;
        info.family = MF_N2150;
        info.productNumber = 20;  // model type 6
        info.major = 1;
        info.minor = 2;
        info.channels = 16;
        info.extendedLog = true;
    }
    PanelConnInfo ConnInfo() const override { return info; }
    PlayOrigin GetPlayOrigin() const override { return {}; }
    void ClearPlayOrigin() override {}
    ConnSearchState::OriginAnswers OriginAnswers() const override { return {}; }
    bool SendRequest(const IRemotePanel* panel, const PanelRequest& r, unsigned flags) override {
        sent.push_back(r.code);
        // A request sent with kPanelWait puts the panel into its waiting state, which lasts until
        // the answer is handled. The interface passes the panel as const, hence the cast.
        if (flags & kPanelWait) const_cast<IRemotePanel*>(panel)->SetWaiting(true);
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
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>& r) override {
        saved = static_cast<int>(r.size());
    }
};

// The order must match the factories in the constructor below, because the two arrays are paired
// by index. The destructor walks the same list to clear the slots.
constexpr PanelPage kExLogPagesSlots[] = {
    PanelPage::ExLogAll,   PanelPage::ExLogPower,   PanelPage::ExLogRecord,  PanelPage::ExLogOperation,
    PanelPage::ExLogEvent, PanelPage::ExLogArchive, PanelPage::ExSetupDetail};

// The factories are registered before the panel is created, as the panel opens its pages through
// them. The registry is outside this object, so the destructor clears it for the next test, but
// only after the panel is destroyed. The host must outlive this object.
struct ExLogPagesWindow {
    explicit ExLogPagesWindow(ExLogPagesHost& host) : panel(0, &host) {
        const PanelPageFactory makes[] = {
            &CRemoteLogListDlg_N2150Ex::Make<0>, &CRemoteLogListDlg_N2150Ex::Make<1>,
            &CRemoteLogListDlg_N2150Ex::Make<2>, &CRemoteLogListDlg_N2150Ex::Make<3>,
            &CRemoteLogListDlg_N2150Ex::Make<4>, &CRemoteLogListDlg_N2150Ex::Make<5>,
            &CRemoteLogDetailDlg_N2150Ex::Make};
        for (int i = 0; i < 7; ++i) RegisterPanelPage(kExLogPagesSlots[i], makes[i]);
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        ok = panel.Create(IDD_REMOTE_PANEL, nullptr);
        if (ok) ztest::ShowAndWait(&panel);
    }
    ~ExLogPagesWindow() {
        if (panel.IsWindow()) panel.DestroyWindow();
        for (PanelPage s : kExLogPagesSlots) RegisterPanelPage(s, nullptr);
    }
    // Pumps messages until the slot holds a page of type T, since pages open from posted messages.
    // Returns null if that does not happen in time.
    template <class T>
    T* Page(PanelPage slot) {
        T* p = nullptr;
        ztest::PumpUntil([&] { return (p = dynamic_cast<T*>(panel.Page(slot))) != nullptr; });
        return p;
    }
    CRemotePanelDlg panel;
    bool ok = false;
};

// An answer of `n` records as the recorder sends them: every tenth a "new log detail" motion change of
// channel 2, the others power on and off; one event at the end and a trailing part record.
std::vector<BYTE> ExLogPagesAnswer(int n) {
    // Records are 608 bytes each. The extra 100 bytes are too few for another record, so 200
    // records make 121700 bytes and must still be read as 200.
    std::vector<BYTE> a(static_cast<std::size_t>(608) * n + 100, 0);
    for (int i = 0; i < n; ++i) {
        BYTE* r = a.data() + static_cast<std::size_t>(608) * i;
        // The event rule wins over the every-tenth rule. With 200 records the changes are 9, 19
        // and so on up to 189, while 199 is the event; with 30 they are just 9 and 19.
        const bool event = i == n - 1, change = i % 10 == 9 && !event;
        bo::WriteBE32(r, event ? 3 : change ? 2 : 0);
        bo::WriteBE32(r + 4, 1000u + static_cast<std::uint32_t>(i));
        // The sub-code depends on the type in the first word: 19 is the motion change, 2 the
        // motion event, and 0 or 1 the power entries, where 0 lists as " Power off".
        bo::WriteBE32(r + 8, event ? 2 : change ? 19 : static_cast<std::uint32_t>(i % 2));
        // An event carries a zero-based channel here, so 5 is listed as " 6". The other records
        // hold all ones.
        bo::WriteBE32(r + 12, event ? 5u : 0xFFFFFFFFu);
        std::memcpy(r + 20, "admin", 5);
        // The text at byte 32 is what makes Details available. Byte 512 is a one-based channel,
        // listed as " 2", and byte 312 set against the zero at byte 112 reads as " Off -> On".
        if (change) {
            std::memcpy(r + 32, "new log detail", 14);
            r[512] = 2;
            r[312] = 1;
        }
    }
    return a;
}

// A failed ASSERT leaves only this helper, so callers check the effect of the click themselves.
void ExLogPagesClickRow(CSkinListCtrl& list, int item) {
    list.EnsureVisible(item, FALSE);
    ztest::Pump(5);
    RECT rc{};
    ASSERT_TRUE(list.GetItemRect(item, &rc, LVIR_BOUNDS));
    ztest::MouseClick(&list, CPoint(rc.left + 30, (rc.top + rc.bottom) / 2));
}

void ExLogPagesClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

// Starting at -1 makes the search include row 0.
int ExLogPagesSelected(CSkinListCtrl& list) {
    return list.GetNextItem(-1, LVNI_SELECTED);
}

}  // namespace

TEST(ExtendedLogPages, AnswerOpensAllDetailsAndPrevReselectsFarDown) {
    ExLogPagesHost host;
    ExLogPagesWindow w(host);
    ASSERT_TRUE(w.ok);
    w.panel.RequestExtendedLog();
    ASSERT_EQ(host.sent, std::vector<int>{cmd::LOG_DETAIL_INFO_REQ});
    EXPECT_TRUE(w.panel.Waiting());

    const std::vector<BYTE> answer = ExLogPagesAnswer(200);
    // The bytes and their length must both be in place before the message is posted, since the
    // panel reads them when it handles it.
    std::memcpy(w.panel.m_pAnswer.data(), answer.data(), answer.size());
    w.panel.m_nAnswerLen = static_cast<int>(answer.size());
    w.panel.PostMessage(WM_LOG_INFO_RESULT);
    auto* all = w.Page<CRemoteLogListDlg_N2150Ex>(PanelPage::ExLogAll);
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(w.panel.Waiting());
    // Handling the answer ends the wait and sets the length back to 0.
    EXPECT_EQ(w.panel.m_nAnswerLen.load(), 0);
    EXPECT_EQ(host.saved, 200);
    CSkinListCtrl& list = all->List();
    ASSERT_EQ(list.GetItemCount(), 200);
    // Rows follow the record order while the numbers count down: row r shows 200 - r, so record 0
    // is "00200" and the event in row 199 would be 1.
    EXPECT_EQ(list.GetItemText(0, 0), "00200");
    EXPECT_EQ(list.GetItemText(0, 2), " Power off");
    EXPECT_EQ(list.GetItemText(9, 2), " Config Motion Menu");
    EXPECT_EQ(list.GetItemText(9, 5), " 2");
    EXPECT_EQ(list.GetItemText(199, 5), " 6");
    // Row 0 comes selected; its record has no detail text.
    EXPECT_EQ(ExLogPagesSelected(list), 0);
    EXPECT_FALSE(all->DetailsButton().IsWindowEnabled());
    ztest::KeepShot(&w.panel, "health/extended-log-all.png");

    // A change far down the list.
    ExLogPagesClickRow(list, 189);
    ASSERT_TRUE(ztest::PumpUntil([&] { return all->SelRecord() == 189; }));
    EXPECT_EQ(all->DetailOption(), 1);
    ASSERT_TRUE(all->DetailsButton().IsWindowEnabled());
    ExLogPagesClick(all->DetailsButton());
    auto* detail = w.Page<CRemoteLogDetailDlg_N2150Ex>(PanelPage::ExSetupDetail);
    ASSERT_NE(detail, nullptr);
    // The panel holds one of these pages at a time: opening the detail page removes the list, so
    // `all` is stale from here on.
    EXPECT_EQ(w.panel.Page(PanelPage::ExLogAll), nullptr);
    EXPECT_EQ(detail->Record(), 189);
    ASSERT_EQ(detail->List().GetItemCount(), 8);
    EXPECT_EQ(detail->List().GetItemText(0, 1), " Config Motion Menu");
    EXPECT_EQ(detail->List().GetItemText(2, 1), " admin");
    EXPECT_EQ(detail->List().GetItemText(4, 1), " 2");
    EXPECT_EQ(detail->List().GetItemText(6, 1), " Off -> On");
    EXPECT_TRUE(detail->RegionButton().IsWindowVisible());
    ztest::KeepShot(&w.panel, "health/extended-log-detail.png");

    ExLogPagesClick(detail->PrevButton());
    all = w.Page<CRemoteLogListDlg_N2150Ex>(PanelPage::ExLogAll);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(w.panel.Page(PanelPage::ExSetupDetail), nullptr);
    EXPECT_EQ(ExLogPagesSelected(all->List()), 189);
    EXPECT_EQ(all->SelRecord(), 189);
    // The index to select again is used once and then reset to -1, so that a list opened later
    // does not pick up an old selection.
    EXPECT_EQ(w.panel.m_nReselectIndex, -1);
    // Selecting the row is not enough; the new list must also have scrolled down to it.
    EXPECT_GT(all->List().GetTopIndex(), 100);
    EXPECT_TRUE(all->DetailsButton().IsWindowEnabled());
}

TEST(ExtendedLogPages, FilteredPagesAndAPlainDetail) {
    ExLogPagesHost host;
    ExLogPagesWindow w(host);
    ASSERT_TRUE(w.ok);
    const std::vector<BYTE> answer = ExLogPagesAnswer(30);
    std::memcpy(w.panel.m_pAnswer.data(), answer.data(), answer.size());
    w.panel.m_nAnswerLen = static_cast<int>(answer.size());
    // No request was sent here. The panel takes the posted answer all the same and opens the All
    // page.
    w.panel.PostMessage(WM_LOG_INFO_RESULT);
    ASSERT_NE(w.Page<CRemoteLogListDlg_N2150Ex>(PanelPage::ExLogAll), nullptr);

    // The answer holds only power entries, changes and one event, so this filter leaves an empty
    // list, and with no row selected Details stays disabled.
    w.panel.ShowExtendedLogPage(2);  // Record: none
    auto* rec = w.Page<CRemoteLogListDlg_N2150Ex>(PanelPage::ExLogRecord);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->List().GetItemCount(), 0);
    EXPECT_FALSE(rec->DetailsButton().IsWindowEnabled());

    w.panel.ShowExtendedLogPage(3);  // Operation: the two changes, numbered as on the All page
    auto* ops = w.Page<CRemoteLogListDlg_N2150Ex>(PanelPage::ExLogOperation);
    ASSERT_NE(ops, nullptr);
    ASSERT_EQ(ops->List().GetItemCount(), 2);
    // A filtered page keeps the numbers of the full table: record 9 of 30 shows 30 - 9 = 21.
    // RowRecords maps each row back to its table index.
    EXPECT_EQ(ops->List().GetItemText(0, 0), "00021");
    EXPECT_EQ(ops->RowRecords(), (std::vector<int>{9, 19}));

    // These numbers are not those of the Make templates: the Event page is Make<4> but is opened
    // with 5. Its one row is record 29, numbered 30 - 29 = 1.
    w.panel.ShowExtendedLogPage(5);  // Event: the last record, kind 2 "Video Motion"
    auto* ev = w.Page<CRemoteLogListDlg_N2150Ex>(PanelPage::ExLogEvent);
    ASSERT_NE(ev, nullptr);
    ASSERT_EQ(ev->List().GetItemCount(), 1);
    EXPECT_EQ(ev->List().GetItemText(0, 0), "00001");
    EXPECT_EQ(ev->List().GetItemText(0, 2), " Video Motion");
    EXPECT_EQ(ev->List().GetItemText(0, 5), " 6");

    // Records without a text cannot open a detail page; a client entry does nothing.
    host.messages.clear();  // the panel's own first page
    w.panel.ShowExtendedLogPage(4);
    // Pending messages get a chance to run first, otherwise a page change or message still queued
    // would go unnoticed.
    ztest::Pump(5);
    EXPECT_NE(w.panel.Page(PanelPage::ExLogEvent), nullptr);
    EXPECT_TRUE(host.messages.empty());
}
