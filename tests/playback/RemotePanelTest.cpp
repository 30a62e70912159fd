// The remote panel: its model types and opening rules, the rights changes, the log helpers, and the
// window over a fake connection: menus, the work-page slots with test pages, requests and the
// "Data Searching..." wait, closing with and without the play origin. Pictures go to the build folder.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstring>
#include <string>

#include "platform/base/ByteOrder.h"
#include "platform/resources/ResourceStrings.h"
#include "playback/MenuPageDlg.h"
#include "playback/RemotePanelDlg.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// The getters hand out public fields that a test may change while the window is open, and the
// setters record or count what the panel does. A request is never answered from here, so a test
// that makes the panel wait must post the result message itself.
struct FakePanelHost : IRemotePanelHost {
    PanelConnInfo info;
    PlayOrigin origin;
    ConnSearchState::OriginAnswers answers;
    struct Sent {
        int code;
        std::vector<BYTE> payload;
        unsigned flags;
    };
    // Accepted requests in sending order. A refused one is not added, so an unchanged size proves
    // that nothing went out.
    std::vector<Sent> sent;
    std::vector<std::string> messages;
    bool staysOnClose = false, connected = true;
    DWORD playMask = 0;
    int registered = 0, unregistered = 0, cleared = 0;

    // The rights keep the defaults of PanelConnInfo. A test that needs other rights changes info
    // before it creates the window.
    FakePanelHost() {
        info.present = true;
        info.family = MF_K7000;
        info.productNumber = 1;
        info.major = 1;
        info.minor = 2;
        info.channels = 16;
    }
    PanelConnInfo ConnInfo() const override { return info; }
    PlayOrigin GetPlayOrigin() const override { return origin; }
    // The origin and its answers go together, so no answers outlive the play they belong to. The
    // counter tells a real clear from an origin that was empty all along.
    void ClearPlayOrigin() override {
        origin = PlayOrigin{};
        answers = {};
        ++cleared;
    }
    ConnSearchState::OriginAnswers OriginAnswers() const override { return answers; }
    // The flags act on the panel before this returns, so Waiting() can be checked right after a
    // click. The interface passes the panel as const; casting that away is allowed because the
    // tests create their panels as non-const objects.
    bool SendRequest(const IRemotePanel* panel, const PanelRequest& r, unsigned flags) override {
        // This comes before the recording and the flags: a refused request must neither appear in
        // sent nor put the panel into a wait that no answer would end.
        if (!connected) return false;
        sent.push_back({r.code, r.payload, flags});
        auto* p = const_cast<IRemotePanel*>(panel);
        if (flags & kPanelClearAnswer) p->SetAnswerFill(0);
        if (flags & kPanelWait) p->SetWaiting(true);
        return true;
    }
    bool OriginStaysOnClose() const override { return staysOnClose; }
    void SetRemotePlayMask(DWORD mask) override { playMask = mask; }
    void RegisterWindow(PostTarget, HWND) override { ++registered; }
    void UnregisterWindow(HWND) override { ++unregistered; }
    void ShowMessage(CWnd*, const CString& text) override { messages.emplace_back(text.c_str()); }
    void PostErrorNotice(int kind) override { notices.push_back(kind); }
    PanelScreens PlayScreens() const override { return {}; }
    void SetPlayOrigin(const PlayOrigin& o, int, int) override { origin = o; }
    void SetEventWords(DWORD, DWORD) override {}
    std::vector<int> notices;
    int DateFormat() const override { return 0; }
    // An exact comparison, case included. The typed text must be a terminated string, since strcmp
    // does not accept null.
    bool ArchivePasswordMatches(const char* typed) const override {
        return std::strcmp(typed, "arch1234") == 0;
    }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>&) override {}
};

// A work page of a slot: a plain page that counts how many were made.
int g_made[kPanelPages] = {};
// A factory is given the panel and the arguments but not its slot. With the slot as a template
// argument, each instantiation is a function of its own that knows which counter in g_made to
// raise.
template <PanelPage S>
CPanelPage* MakeTestPage(CRemotePanelDlg& panel, const PanelPageArgs&) {
    ++g_made[static_cast<int>(S)];
    return new CPanelPage(&panel, S);
}

// Registration is program-wide, so this object limits it to a scope. Declare it before the
// PanelWindow: the panel asks for its first page while it opens, and reverse destruction then
// closes the window before the factories go.
struct Registered {
    explicit Registered(std::initializer_list<std::pair<PanelPage, PanelPageFactory>> rows) {
        for (const auto& [slot, f] : rows) {
            RegisterPanelPage(slot, f);
            m_slots.push_back(slot);
        }
        // The counters are global too. Starting them at zero here keeps a test's expected counts
        // independent of the tests that ran before it.
        std::fill(std::begin(g_made), std::end(g_made), 0);
    }
    // The slot goes back to having no page, not to a factory registered earlier, so two of these
    // objects should not overlap on a slot.
    ~Registered() {
        for (PanelPage s : m_slots) RegisterPanelPage(s, nullptr);
    }
    std::vector<PanelPage> m_slots;
};

// Pumping first lets pending paint messages run, so the picture shows the current state. A null
// image fails the calling test without stopping it.
void Shot(CWnd* w, const char* name) {
    ztest::Pump(30);
    const QImage img = ztest::RenderWindow(w);
    EXPECT_FALSE(img.isNull());
    img.save(QString::fromStdString((ztest::BinaryDir() / name).string()), "PNG");
}

// SendMessage returns after the handler has run, so the effect can be checked on the next line
// without pumping. The message goes straight to the window, past the button, so a button's
// disabled state does not hold it back.
void Command(CWnd& w, UINT id) {
    w.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// The right and bottom edges are outside, as usual for a RECT: left 194 and right 197 scan the
// columns 194, 195 and 196. An empty rectangle yields false, and the colour must match exactly.
bool AnyPixelOf(const QImage& img, const RECT& rc, COLORREF colour) {
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (ztest::PixelAt(img, x, y) == colour) return true;
    return false;
}

// Holds a modeless panel open for one scope. The panel keeps using the host until it is destroyed,
// so the host must be declared first. Check ok before touching the panel's pages or buttons.
struct PanelWindow {
    explicit PanelWindow(FakePanelHost& host) : panel(0, &host) {
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        ok = panel.Create(IDD_REMOTE_PANEL, nullptr);
        if (ok) ztest::ShowAndWait(&panel);
    }
    ~PanelWindow() {
        // Creation may have failed, or the window may be gone already; then there is nothing to
        // destroy.
        if (panel.IsWindow()) panel.DestroyWindow();
    }
    CRemotePanelDlg panel;
    bool ok = false;
};

}  // namespace

// Each row is a product number and the model type expected for it. The last four rows show that 1
// is also the fallback: 0, 7 and 255 have no type of their own and get it.
TEST(RemotePanelModel, ProductTable) {
    const int table[][2] = {{2, 2},  {3, 2},  {4, 3},   {5, 4}, {8, 4}, {10, 8}, {11, 5},
                            {12, 7}, {20, 6}, {30, 10}, {0, 1}, {1, 1}, {7, 1},  {255, 1}};
    for (const auto& r : table) EXPECT_EQ(PanelModelType(r[0]), r[1]) << r[0];
    EXPECT_TRUE(PanelOlderFirmware(1, 0, 9));
    // With the next line this pins the limit for type 4: 1, 0 still counts as older and 1, 1 no
    // longer does.
    EXPECT_TRUE(PanelOlderFirmware(4, 1, 0));
    EXPECT_FALSE(PanelOlderFirmware(4, 1, 1));
    EXPECT_FALSE(PanelOlderFirmware(2, 0, 0)) << "only types 1 and 4 have the older rules";
}

TEST(RemotePanelModel, OpeningTable) {
    using M = PanelMenu;
    // The five numbers after the menu are the expected enabled flags of Search, Backup, Log and
    // Info, then close. M::None with close 0 means the panel stays open without a menu.
    struct Case {
        const char* name;
        // The fields read: model type, older firmware, opened with a time, search right, backup
        // right, transfer running, origin set, origin from a log page. With older firmware the
        // rights do not count: that row has both false and still gets all four menus.
        PanelOpenState s;
        M menu;
        bool search, backup, log, info, close;
    } cases[] = {
        {"rights: both", {1, false, false, true, true, false, false, false}, M::Search, 1, 1, 1, 1, 0},
        {"rights: origin from log", {2, false, false, true, true, false, true, true}, M::Log, 1, 1, 1, 1, 0},
        {"rights: search, no backup",
         {3, false, false, true, false, false, false, false},
         M::Search,
         1,
         0,
         1,
         1,
         0},
        {"rights: transfer runs",
         {5, false, false, true, true, true, false, false},
         M::Search,
         1,
         0,
         1,
         1,
         0},
        {"backup only", {6, false, false, false, true, false, false, false}, M::Backup, 0, 1, 0, 0, 0},
        {"backup only, transfer runs",
         {6, false, false, false, true, true, false, false},
         M::None,
         0,
         1,
         0,
         0,
         1},
        {"with time", {1, false, true, true, true, false, false, false}, M::Backup, 1, 1, 1, 1, 0},
        {"with time, transfer runs",
         {1, false, true, true, true, true, false, false},
         M::None,
         1,
         1,
         1,
         1,
         0},
        {"older firmware", {1, true, false, false, false, false, false, false}, M::Search, 1, 1, 1, 1, 0},
        {"older firmware, transfer", {4, true, true, false, false, true, true, true}, M::Log, 1, 0, 1, 1, 0},
    };
    for (const Case& k : cases) {
        // The checks below print only values, so the trace is what tells which row failed.
        SCOPED_TRACE(k.name);
        const PanelOpening o = DecidePanelOpening(k.s);
        EXPECT_EQ(o.menu, k.menu);
        // The index order is Search, Backup, Log, Info, the same as for the panel's menu buttons.
        EXPECT_EQ(o.enabled[0], k.search);
        EXPECT_EQ(o.enabled[1], k.backup);
        EXPECT_EQ(o.enabled[2], k.log);
        EXPECT_EQ(o.enabled[3], k.info);
        EXPECT_EQ(o.close, k.close);
    }
}

// The first argument is the new right: 0 for both, 1 for backup only, 2 for search only. Then come
// whether a transfer runs and which menu is open. The last two concern the running play and lead
// to Log when it began on a log page.
TEST(RemotePanelModel, RightsChanges) {
    const bool backupOpen[4] = {false, true, false, false}, searchOpen[4] = {true, false, false, false};
    PanelRightsChange r = DecideRightsChange(2, false, backupOpen, true, true);
    EXPECT_EQ(r.menu, PanelMenu::Log) << "the play began on a log page";
    EXPECT_FALSE(r.enabled[1]);
    // Backup is open but no longer allowed, so the panel has to move; without a play from a log
    // page it goes to Search.
    r = DecideRightsChange(2, false, backupOpen, false, false);
    EXPECT_EQ(r.menu, PanelMenu::Search);
    // The open menu stays allowed. None therefore means no switch here, and just the button states
    // are set, with 1 for the open menu's button.
    r = DecideRightsChange(2, false, searchOpen, false, false);
    EXPECT_EQ(r.menu, PanelMenu::None);
    EXPECT_TRUE(r.setStates);
    EXPECT_EQ(r.state[0], 1);
    // Backup is all that is left and the running transfer blocks it, so no menu could be shown.
    // The opening table closes the panel for the same combination.
    r = DecideRightsChange(1, true, searchOpen, false, false);
    EXPECT_TRUE(r.close) << "backup only while a transfer runs";
    r = DecideRightsChange(1, false, searchOpen, false, false);
    EXPECT_EQ(r.menu, PanelMenu::Backup);
    EXPECT_FALSE(r.enabled[0] || r.enabled[2] || r.enabled[3]);
    // Regaining every right enables all four buttons but does not move the user: Backup stays the
    // marked one.
    r = DecideRightsChange(0, false, backupOpen, false, false);
    EXPECT_TRUE(r.enabled[0] && r.enabled[1] && r.enabled[2] && r.enabled[3]);
    EXPECT_EQ(r.state[1], 1);
    EXPECT_EQ(r.state[0], 0);
    // The first argument is enough by itself. Without it, the second needs the third as well.
    EXPECT_TRUE(OriginStaysOnClose(true, false, false));
    EXPECT_TRUE(OriginStaysOnClose(false, true, true));
    EXPECT_FALSE(OriginStaysOnClose(false, true, false));
}

TEST(RemotePanelHelpers, FormatsAndExtendedLog) {
    // A time before the epoch is shown as the epoch instead of a date in 1969.
    EXPECT_EQ(std::string(FormatLogTime(-5, 0).c_str()), "1970-01-01 00:00:00");
    // The order argument is 0 for year first, 1 for month first and 2 for day first. 5 March has
    // different day and month numbers, so a swap of the two shows; 22028 seconds after midnight
    // make 06:07:08.
    EXPECT_EQ(std::string(FormatLogTime(1709618828, 2).c_str()), "05-03-2024 06:07:08");
    EXPECT_EQ(std::string(FormatLogTime(1709618828, 1).c_str()), "03-05-2024 06:07:08");
    EXPECT_EQ(std::string(FormatHourMinute(1709618828).c_str()), "06:07");
    const BYTE zero[4] = {0, 0, 0, 0}, ip[4] = {10, 0, 0, 1};
    // An address of four zeros counts as none and gives no text; any digits otherwise follow a
    // leading space.
    EXPECT_EQ(std::string(FormatIpAddress(zero).c_str()), "");
    EXPECT_EQ(std::string(FormatIpAddress(ip).c_str()), " 10.0.0.1");
    // Bit n stands for channel n + 1: 0x8005 has the bits 0, 2 and 15 set, giving 1, 3 and 16.
    // Each number carries a trailing space, the last one too.
    EXPECT_EQ(std::string(FormatChannelList(0x8005).c_str()), "1 3 16 ");
    EXPECT_EQ(std::string(FormatChannelList(0).c_str()), "");
    // The index counts from zero and is shown from one; a negative index means no entry and gives
    // no text.
    EXPECT_EQ(std::string(FormatIndex(-1).c_str()), "");
    EXPECT_EQ(std::string(FormatIndex(0).c_str()), " 1");
    EXPECT_EQ(ClassifyLogDetailText("New LOG Detail"), 2);
    EXPECT_EQ(ClassifyLogDetailText(""), 0);
    EXPECT_EQ(ClassifyLogDetailText("x"), 1);

    // One record of 608 bytes more than the parser accepts: 5001 go in and 5000 come out, so a
    // huge answer is cut at that limit.
    std::vector<BYTE> buf(608 * 5001, 0);
    // The second record starts at byte 608, so its word 28 lies at byte 636 of the buffer.
    bo::WriteBE32(buf.data() + 608 + 28, 0x01020304);
    EXPECT_EQ(ParseExtendedLogRecords(buf.data(), static_cast<int>(buf.size())).size(), 5000u);
    // 1000 bytes hold one whole record and 392 bytes of the next. The incomplete tail is dropped,
    // not padded.
    const auto one = ParseExtendedLogRecords(buf.data(), 1000);
    ASSERT_EQ(one.size(), 1u);
    const auto two = ParseExtendedLogRecords(buf.data(), 1216);
    ASSERT_EQ(two.size(), 2u);
    std::uint32_t host;
    // Copied bytewise because the record is a plain byte vector. Reading the written value back in
    // host order proves that the parser already swapped the word, so callers must not swap it
    // again.
    std::memcpy(&host, two[1].data() + 28, 4);
    EXPECT_EQ(host, 0x01020304u) << "word 28 in host order";
}

// Buttons are 35 high and start every 40 pixels from 1. A hidden button keeps its entry in the
// list but gives up its place: without button 4, button 5 moves from 201 to 161, while its index
// stays 5.
TEST(RemotePanelMenus, ButtonLayout) {
    auto log = ComputeMenuButtons(PanelMenu::Log, 6, true);
    ASSERT_EQ(log.size(), 7u);
    EXPECT_FALSE(log[4].shown) << "no Client for type 6";
    EXPECT_EQ(log[5].rect, CRect(2, 161, 172, 196));
    EXPECT_EQ(log[6].rect, CRect(2, 201, 172, 236));
    EXPECT_TRUE(log[6].shown);
    log = ComputeMenuButtons(PanelMenu::Log, 1, false);
    EXPECT_FALSE(log[6].shown) << "no archive log offered";
    EXPECT_EQ(log[5].rect, CRect(2, 201, 172, 236));
    const auto search = ComputeMenuButtons(PanelMenu::Search, 1, false);
    ASSERT_EQ(search.size(), 4u);
    EXPECT_EQ(search[2].rect, CRect(2, 81, 172, 116));
    // The last Search button does not follow the 40 pixel step, which would put it at 121; it has
    // a fixed place lower down.
    EXPECT_EQ(search[3].rect, CRect(2, 395, 172, 430));
    EXPECT_EQ(ComputeMenuButtons(PanelMenu::Info, 1, false).size(), 2u);
    EXPECT_TRUE(ArchiveNeedsPassword(true, 0, MF_P6000));
    EXPECT_FALSE(ArchiveNeedsPassword(true, 1, MF_P6000)) << "not for another user";
    EXPECT_FALSE(ArchiveNeedsPassword(true, 0, MF_S7000));
}

// An opener whose slot has no page says so and sends nothing; with a page the slot shows it, and
// ShowOnly keeps one page.
TEST(RemotePanelWindow, SlotsAndShowOnly) {
    // The host outlives both windows. The inner block ends the first window, which has no pages at
    // all, before the factories for the second one are registered.
    FakePanelHost host;
    {
        PanelWindow w(host);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(host.registered, 1);
        EXPECT_FALSE(w.panel.m_btnOk.IsWindowVisible()) << "OK is made hidden and never shown";
        EXPECT_TRUE(w.panel.m_btnCancel.IsWindowVisible());
        ASSERT_NE(w.panel.MenuPage(PanelMenu::Search), nullptr) << "the Search menu opens first";
        // Opening the Search menu also opens its first page. That slot has no factory here, so
        // exactly this one message appears before any click.
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], "Date/Time is not available yet.");
        EXPECT_TRUE(host.sent.empty());
        // Calendar would ask the month: without a calendar page nothing is asked.
        w.panel.MenuPage(PanelMenu::Search)->Click(2);
        EXPECT_TRUE(host.sent.empty());
        EXPECT_EQ(host.messages.back(), "Calendar is not available yet.");
        EXPECT_FALSE(w.panel.Waiting());
        Shot(&w.panel, "remotepanel_search.png");
    }
    Registered pages({{PanelPage::SearchTime, &MakeTestPage<PanelPage::SearchTime>},
                      {PanelPage::SearchChannel, &MakeTestPage<PanelPage::SearchChannel>}});
    // Drops the messages of the first window, so that an empty list below speaks for the second
    // one alone.
    host.messages.clear();
    PanelWindow w(host);
    ASSERT_TRUE(w.ok);
    CPanelPage* time = w.panel.Page(PanelPage::SearchTime);
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(host.messages.empty());
    CRect rc;
    time->GetWindowRect(&rc);
    // GetWindowRect gives screen coordinates; converting them makes the expected place independent
    // of where the window stands.
    w.panel.ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(197, 83, 600, 500));
    w.panel.MenuPage(PanelMenu::Search)->Click(3);
    ztest::Pump(10);
    EXPECT_EQ(w.panel.Page(PanelPage::SearchTime), nullptr) << "ShowOnly destroyed it";
    EXPECT_NE(w.panel.Page(PanelPage::SearchChannel), nullptr);
    w.panel.MenuPage(PanelMenu::Search)->Click(0);
    // The first was made when the menu opened, the second by this click: a page that was left is
    // not kept for reuse.
    EXPECT_EQ(g_made[static_cast<int>(PanelPage::SearchTime)], 2) << "made afresh";
    EXPECT_EQ(w.panel.Page(PanelPage::SearchChannel), nullptr);
}

// A requesting opener sends its request, the panel shows "Data Searching..." and ignores menu clicks
// until the answer's message opens the page.
TEST(RemotePanelWindow, WaitingForAnAnswer) {
    // The time page of Search is left out on purpose of this list, as the test needs only the
    // slots it visits: the calendar, and for Backup its first page and its calendar.
    Registered pages({{PanelPage::SearchCalendar, &MakeTestPage<PanelPage::SearchCalendar>},
                      {PanelPage::BackupInterval, &MakeTestPage<PanelPage::BackupInterval>},
                      {PanelPage::BackupCalendar, &MakeTestPage<PanelPage::BackupCalendar>}});
    FakePanelHost host;
    PanelWindow w(host);
    ASSERT_TRUE(w.ok);
    w.panel.MenuPage(PanelMenu::Search)->Click(2);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].code, cmd::PLAY_INFO_MONTH_REQ);
    EXPECT_TRUE(host.sent[0].payload.empty());
    EXPECT_EQ(host.sent[0].flags, kPanelClearAnswer | kPanelWait);
    EXPECT_TRUE(w.panel.Waiting());
    const QImage waiting = ztest::RenderWindow(&w.panel);
    EXPECT_TRUE(AnyPixelOf(waiting, kPanelWaitRect, kPanelWaitColour)) << "Data Searching... is drawn";
    Shot(&w.panel, "remotepanel_waiting.png");

    // The Backup menu and the search menu's buttons do nothing meanwhile.
    Command(w.panel, IDC_PANEL_SEARCH + 1);
    // Ignored, not postponed: the same command has to be given again after the wait to open
    // Backup.
    EXPECT_EQ(w.panel.MenuPage(PanelMenu::Backup), nullptr);
    w.panel.MenuPage(PanelMenu::Search)->Click(2);
    EXPECT_EQ(host.sent.size(), 1u);

    // Posted, so that it arrives through the message loop like a real answer; PumpUntil then runs
    // the loop until the page exists.
    w.panel.PostMessage(WM_PLAY_MONTH_RESULT);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.panel.Page(PanelPage::SearchCalendar) != nullptr; }));
    EXPECT_FALSE(w.panel.Waiting());
    const QImage after = ztest::RenderWindow(&w.panel);
    // The page begins at x 197, so these three columns still show the panel's own surface, and
    // nothing the page draws can be taken for the wait text.
    EXPECT_FALSE(AnyPixelOf(after, CRect(194, 78, 197, 501), kPanelWaitColour));
    // The menu buttons have consecutive ids, so + 1 is Backup.
    Command(w.panel, IDC_PANEL_SEARCH + 1);
    EXPECT_NE(w.panel.MenuPage(PanelMenu::Backup), nullptr);
    EXPECT_EQ(w.panel.MenuPage(PanelMenu::Search), nullptr);
    EXPECT_EQ(w.panel.Page(PanelPage::SearchCalendar), nullptr);
    EXPECT_NE(w.panel.Page(PanelPage::BackupInterval), nullptr);
    // One clear in total also shows that the click ignored during the wait did not touch the
    // origin.
    EXPECT_EQ(host.cleared, 1) << "the Backup menu drops the origin";

    // A gone connection: nothing is sent and the panel does not wait.
    host.connected = false;
    const std::size_t before = host.sent.size();
    w.panel.MenuPage(PanelMenu::Backup)->Click(2);
    EXPECT_EQ(host.sent.size(), before);
    EXPECT_FALSE(w.panel.Waiting());
}

// Who the panel opens for: backup only disables the others and opens Backup; a rights change moves it.
TEST(RemotePanelWindow, RightsAndMenus) {
    FakePanelHost host;
    // Set before the window exists, because the choice of the first menu depends on the rights at
    // opening.
    host.info.search = false;
    PanelWindow w(host);
    ASSERT_TRUE(w.ok);
    EXPECT_NE(w.panel.MenuPage(PanelMenu::Backup), nullptr);
    EXPECT_FALSE(w.panel.m_btnMenu[0].IsButtonEnabled());
    EXPECT_TRUE(w.panel.m_btnMenu[1].IsButtonEnabled());
    host.info.search = true;
    host.info.backup = false;
    // The host's rights are changed first so that they agree with the message, whose 2 means
    // search only as in DecideRightsChange.
    w.panel.PostMessage(WM_RIGHT_CHANGED, 2);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.panel.MenuPage(PanelMenu::Search) != nullptr; }));
    EXPECT_TRUE(w.panel.m_btnMenu[0].IsButtonEnabled());
    EXPECT_FALSE(w.panel.m_btnMenu[1].IsButtonEnabled());
    EXPECT_EQ(w.panel.MenuPage(PanelMenu::Backup), nullptr);
}

// Close keeps the origin only while its play is on screen; Cancel also sends CAPA_CAL_CANCEL; WM_CLOSE
// leaves it; the channel mask stays with the connection.
TEST(RemotePanelWindow, ClosingAndTheOrigin) {
    struct Case {
        UINT how;  // a button, or 0 for WM_CLOSE
        bool stays;
        bool originAfter, cancelSent;
    } cases[] = {{IDC_PANEL_CLOSE, false, false, false},
                 {IDC_PANEL_CLOSE, true, true, false},
                 {IDC_PANEL_CANCEL, false, false, true},
                 {0, false, true, false}};
    // A new host for each way of closing keeps the counts and the sent list of one case out of the
    // next.
    for (const Case& k : cases) {
        FakePanelHost host;
        host.origin.active = 1;
        host.origin.fromLog = 1;
        // Bits 0 and 2, so channels 1 and 3. The panel takes them over in its constructor, before
        // there is a window.
        host.origin.mask = 0x5;
        host.staysOnClose = k.stays;
        CRemotePanelDlg panel(3, &host);
        EXPECT_EQ(panel.m_dwChannelMask, 0x5u) << "the origin's channels";
        // RunModal blocks until the panel closes, so the checks and the closing must be queued
        // beforehand and run inside its loop. The captured references stay valid because RunModal
        // returns within the same pass.
        QTimer::singleShot(0, [&] {
            ztest::Pump(10);
            // The origin came from a log page: the Log menu opened.
            EXPECT_NE(panel.MenuPage(PanelMenu::Log), nullptr);
            if (k.how)
                Command(panel, k.how);
            else
                panel.Close();
        });
        // Every way of closing ends with the same result, so a caller cannot tell from it what
        // became of the origin.
        EXPECT_EQ(panel.RunModal(), IDCANCEL);
        EXPECT_EQ(host.origin.active != 0, k.originAfter) << k.how;
        // The empty check must come first, since back() on an empty vector is undefined.
        const bool cancel = !host.sent.empty() && host.sent.back().code == cmd::CAPA_CAL_CANCEL;
        EXPECT_EQ(cancel, k.cancelSent);
        EXPECT_EQ(host.unregistered, 1);
        EXPECT_EQ(host.playMask, 0x5u) << "the panel's channels stay with the connection";
    }
}
