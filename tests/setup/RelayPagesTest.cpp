// The relay sub-pages of families 8 and 10: one bit per box with the upper four bits kept, the event's
// byte per channel or once for the recorder, the durations and control modes of the four relays, and
// Prev back to Alarm Out; all reached by clicks from the Alarm Out page.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/SetupTestPage.h"
#include "setup/events/EventsSetupPages.h"
#include "setup/events/SetupEventOutPage.h"
#include "setup/events/SetupRelayBitsPage.h"
#include "setup/events/SetupRelaySelectPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Checks the relay pages at two levels: first the helpers that compute bits, ids, rectangles and
// cell texts, with no window, then the pages themselves inside a real dialog. RelayWindow holds
// the fake host, the record and the dialog, and its OpenFromRow walks from the Event category
// through Alarm Out to a sub-page. The window tests seed the record before the dialog exists, take
// a byte snapshot once the page is open, click, and compare with RelayDiff, so a stray write
// elsewhere in the record fails as surely as a wrong value.
TEST(RelayPagesLayout, BitsIdsAndShapes) {
    struct Bit {
        BYTE stored;
        int relay;
        bool on;
        BYTE want;
    } bits[] = {{0x00, 1, true, 0x01}, {0xF0, 3, true, 0xF4}, {0xFF, 3, false, 0xFB}, {0xF4, 3, false, 0xF0},
                {0xA5, 4, true, 0xAD}, {0x5A, 0, true, 0x5A}, {0x5A, 5, true, 0x5A}};
    // Relay n owns bit n-1: relay 3 on turns 0xF0 into 0xF0 | 0x04 = 0xF4, and off turns 0xFF into
    // 0xFB. Relays 0 and 5 are outside 1 to 4 and must give the byte back unchanged.
    for (const Bit& b : bits) EXPECT_EQ(RelayBitsWith(b.stored, b.relay, b.on), b.want) << int(b.stored);
    EXPECT_EQ(RelayBoxId(false, 1, 3), 496u);
    EXPECT_EQ(RelayBoxId(false, 3, 4), 505u);
    EXPECT_EQ(RelayBoxId(true, 0, 1), 610u);
    // The grid's ids are not one unbroken run of four per channel: counting on from 610 would give
    // 610 + 15 * 4 + 3 = 673 here, not 697.
    EXPECT_EQ(RelayBoxId(true, 15, 4), 697u);
    EXPECT_EQ(RelayBoxRect(false, 1, 2), CRect(182, 78, 197, 93));
    EXPECT_EQ(RelayBoxRect(true, 15, 1), CRect(100, 374, 115, 389));
    // The expected bands are the channel rows plus one, so 4 channels give 5 and a single row
    // gives 2. Row labels go with the per-channel events, and an event the page doesn't know still
    // gets one row but no title.
    struct Shape {
        bool grid;
        int event, channels;
        bool labels, titled;
        int bands;
    } shapes[] = {{false, 0, 4, true, true, 5},   {false, 3, 4, true, true, 5},
                  {false, 4, 1, false, true, 2},  {false, 5, 1, false, true, 2},
                  {false, 6, 1, false, false, 2}, {true, 1, 16, true, true, 17},
                  {true, 4, 1, false, true, 2},   {true, -1, 1, false, false, 2}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.grid << " " << s.event);
        const RelayBitsLayout l = ComputeRelayBitsLayout(s.grid, s.event);
        EXPECT_EQ(l.channels, s.channels);
        EXPECT_EQ(l.rowLabels, s.labels);
        EXPECT_EQ(l.eventText != 0, s.titled);
        EXPECT_EQ(l.bands, s.bands);
    }
    // Mode 6 prints the stored number as it is, even 7, while mode 8 turns the value into a name
    // and gives an empty text past its list. Mode 7 is neither, so its text is empty.
    EXPECT_EQ(RelaySelectCellText(6, 240), "240");
    EXPECT_EQ(RelaySelectCellText(6, 7), "7");
    EXPECT_EQ(RelaySelectCellText(8, 2), "On");
    EXPECT_EQ(RelaySelectCellText(8, 3), "");
    EXPECT_EQ(RelaySelectCellText(7, 2), "");
}

struct RelayWindow {
    FakeHost host;
    DvrDB db;
    // Declared last so that it is destroyed first, before the host whose address the dialog was
    // given.
    std::unique_ptr<CRemoteSetupDlg> dlg;
    // The order matters: fill writes its values in host order, so it has to run before
    // ToNetworkOrder, and the page factories are installed before OpenAlarmOut creates the window.
    RelayWindow(int product, const std::function<void(DvrDB&)>& fill = {}) {
        db.Set(db::db_major, 1);
        if (fill) fill(db);
        db.ToNetworkOrder();
        host.facts = Connected(product, 4);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        InstallEventsSetupPages(*dlg);
    }
    ~RelayWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // Creates the window on the first call and reuses it afterwards, so a test can call this again
    // from a sub-page to get back to Alarm Out. A failed step returns null, which the callers pass
    // on to their ASSERT_TRUE.
    CSetupEventOutPage* OpenAlarmOut() {
        if (!dlg->IsWindow()) {
            if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
            ztest::ShowAndWait(dlg.get());
        }
        ztest::MouseClick(&dlg->m_btnEvent, CPoint(35, 30));
        CSetupMenu* m = dlg->Menu(kCategoryEvent);
        if (!m || !m->Button(IDC_SETUP_MENU_FIRST + 3)) return nullptr;
        ztest::MouseClick(m->Button(IDC_SETUP_MENU_FIRST + 3), CPoint(60, 17));
        return dynamic_cast<CSetupEventOutPage*>(dlg->CurrentPage());
    }
    // Clicks the "Set" cell of an Alarm Out row and waits for the sub-page.
    template <class P>
    P* OpenFromRow(int row) {
        CSetupEventOutPage* a = OpenAlarmOut();
        if (!a || !a->ValueCell(row)) return nullptr;
        ztest::MouseClick(a->ValueCell(row), CPoint(20, 7));
        // The result of the wait is not looked at, because the cast below gives null if the page
        // never came.
        ztest::PumpUntil([this] { return dynamic_cast<P*>(dlg->CurrentPage()) != nullptr; });
        return dynamic_cast<P*>(dlg->CurrentPage());
    }
    DbRecord& Rec() { return *dlg->m_pDB; }
    // Returns a copy, so a snapshot keeps the old bytes while later clicks edit the record.
    std::vector<BYTE> Bytes() { return {Rec().Bytes(), Rec().Bytes() + Rec().Size()}; }
};

// Lists the differing offsets in ascending order. Only the common length is compared, which is
// enough for two snapshots of the same record.
std::vector<int> RelayDiff(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    std::vector<int> out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) out.push_back(static_cast<int>(i));
    return out;
}

TEST(RelayPages, MapBoxChangesItsOwnBitOnly) {
    RelayWindow w(10, [](DvrDB& db) {
        db.Set(db::relay_event_map, 1, 1, BYTE{0xF0});
        db.Set(db::relay_event_map, 1, 2, BYTE{0x05});
    });
    auto* p = w.OpenFromRow<CSetupRelayMapPage>(1);  // Alarm
    ASSERT_TRUE(p);
    ASSERT_EQ(w.dlg->m_nFamily, MF_VX3020N);
    EXPECT_EQ(p->Event(), 1);
    // Channel 2 was seeded with 0x05, bits 0 and 2, so relays 1 and 3 are checked. Channel 1 holds
    // 0xF0, whose kept upper bits check no box.
    EXPECT_EQ(p->Box(2, 1)->GetCheck(), BST_CHECKED);
    EXPECT_EQ(p->Box(2, 3)->GetCheck(), BST_CHECKED);
    EXPECT_EQ(p->Box(1, 1)->GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(p->Box(4, 1));
    const std::vector<BYTE> before = w.Bytes();
    ztest::MouseClick(p->Box(1, 3), CPoint(7, 7));
    EXPECT_EQ(w.Rec().Get(db::relay_event_map, 1, 1), 0xF4);
    // The map holds 16 bytes per event, also for a four-channel recorder: event 1, channel 1 is
    // 12176 + 1 * 16 + 1 = 12193.
    EXPECT_EQ(RelayDiff(before, w.Bytes()), (std::vector<int>{12193}));
    ztest::MouseClick(p->Box(1, 3), CPoint(7, 7));
    EXPECT_EQ(w.Rec().Get(db::relay_event_map, 1, 1), 0xF0);
    // A third click leaves the bit set again, so the reopened page has something to show.
    ztest::MouseClick(p->Box(1, 3), CPoint(7, 7));
    // Prev shows Alarm Out again; the map page opens anew with the box checked.
    ztest::MouseClick(p->PrevButton(), CPoint(10, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupEventOutPage*>(w.dlg->CurrentPage()); }));
    // The page is fetched again because the earlier pointer belongs to the page that Prev left.
    p = w.OpenFromRow<CSetupRelayMapPage>(1);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Box(1, 3)->GetCheck(), BST_CHECKED);
}

TEST(RelayPages, GridAndTheRecorderWideEvents) {
    RelayWindow w(30, [](DvrDB& db) {
        db.Set(db::relay_event_map, 3, 15, BYTE{0x70});
        db.Set(db::relay_power_loss, BYTE{0xC2});
    });
    auto* g = w.OpenFromRow<CSetupRelayGridPage>(3);  // Audio
    ASSERT_TRUE(g);
    ASSERT_EQ(w.dlg->m_nFamily, MF_TW7000);
    ASSERT_TRUE(g->Box(15, 4));
    EXPECT_EQ(g->Box(15, 4)->GetDlgCtrlID(), 697);
    const std::vector<BYTE> before = w.Bytes();
    ztest::MouseClick(g->Box(15, 4), CPoint(7, 7));
    // Event 3, channel 15 is the last byte of the map, 12176 + 3 * 16 + 15 = 12239, directly
    // before the power loss byte.
    EXPECT_EQ(RelayDiff(before, w.Bytes()), (std::vector<int>{12239}));
    EXPECT_EQ(w.Rec().Get(db::relay_event_map, 3, 15), 0x78);
    // Power Loss: one row of four boxes over byte 12240.
    auto* pl = w.OpenFromRow<CSetupRelayGridPage>(4);
    ASSERT_TRUE(pl);
    EXPECT_TRUE(pl->Box(0, 4));
    EXPECT_FALSE(pl->Box(1, 1));
    EXPECT_EQ(pl->Box(0, 2)->GetCheck(), BST_CHECKED);
    const std::vector<BYTE> before2 = w.Bytes();
    ztest::MouseClick(pl->Box(0, 1), CPoint(7, 7));
    ztest::MouseClick(pl->Box(0, 2), CPoint(7, 7));
    EXPECT_EQ(RelayDiff(before2, w.Bytes()), (std::vector<int>{12240}));
    // Box 1 sets 0x01 and box 2 clears 0x02, so 0xC2 becomes 0xC3 and then 0xC1, with the upper
    // 0xC0 kept.
    EXPECT_EQ(w.Rec().Get(db::relay_power_loss), 0xC1);
    // An unknown event: no title, and its boxes change nothing.
    w.dlg->ShowPage(SetupSwitch::AlarmOut);
    // The event is passed directly instead of through a row. Alarm Out is shown in between because
    // a switch to a page that already exists keeps it, which would leave the Power Loss grid in
    // place.
    w.dlg->ShowPage(SetupSwitch::RelayGrid, 7);
    auto* u = dynamic_cast<CSetupRelayGridPage*>(w.dlg->CurrentPage());
    ASSERT_TRUE(u);
    const std::vector<BYTE> before3 = w.Bytes();
    ztest::MouseClick(u->Box(0, 1), CPoint(7, 7));
    EXPECT_TRUE(RelayDiff(before3, w.Bytes()).empty());
}

TEST(RelayPages, SelectPageDurationsAndControls) {
    RelayWindow w(10, [](DvrDB& db) {
        db.Set(db::relay_duration, 0, BYTE{7});
        db.Set(db::relay_mode, 1, BYTE{9});
    });
    auto* d = w.OpenFromRow<CSetupRelaySelectPage>(6);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Mode(), 6);
    CString text;
    d->Title()->GetWindowText(text);
    EXPECT_EQ(text, "Alarm Out - Duration");
    d->Cell(1)->GetWindowText(text);
    EXPECT_EQ(text, "7");
    std::vector<BYTE> before = w.Bytes();
    // Durations are stored as the value picked and not as its index: entry 0 stores 5 and entry 9
    // stores 240. Cell 1 stands for relay index 0.
    for (int pick : {0, 9}) {
        ztest::MouseClick(d->Cell(1), CPoint(20, 7));
        ASSERT_TRUE(w.dlg->m_pListPopup);
        ztest::MouseClick(&w.dlg->m_pListPopup->m_label[pick], CPoint(5, 5));
        EXPECT_EQ(w.Rec().Get(db::relay_duration, 0), pick == 0 ? 5 : 240);
    }
    // Both picks wrote the same byte, so a single offset differs from the snapshot taken before
    // the loop.
    EXPECT_EQ(RelayDiff(before, w.Bytes()), (std::vector<int>{12242}));
    d->Cell(1)->GetWindowText(text);
    EXPECT_EQ(text, "240");
    // Relay Control: relay 3 "On" writes 2 at 12248 and nothing else; a mode past the list shows empty
    // and still opens the list.
    auto* c = w.OpenFromRow<CSetupRelaySelectPage>(8);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Mode(), 8);
    c->Cell(2)->GetWindowText(text);
    EXPECT_EQ(text, "");
    ztest::MouseClick(c->Cell(2), CPoint(20, 7));
    EXPECT_TRUE(w.dlg->m_pListPopup);
    w.dlg->ClosePopups();
    // Taken again after the list was closed without a pick, so the duration edits don't show up in
    // the next comparison.
    before = w.Bytes();
    ztest::MouseClick(c->Cell(3), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    // Here the index itself is stored, so entry 2 writes 2. Cell 3 is relay index 2.
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[2], CPoint(5, 5));
    EXPECT_EQ(RelayDiff(before, w.Bytes()), (std::vector<int>{12248}));
    EXPECT_EQ(w.Rec().Get(db::relay_mode, 2), 2);
    // Results of other items, or past the list, change nothing.
    c->OnListPopupResult(4, 1);
    c->OnListPopupResult(11, 1);
    c->OnListPopupResult(7, 3);
    // The snapshot is still the one from before the "On" pick, so 12248 is expected to differ and
    // no other offset may join it.
    EXPECT_EQ(RelayDiff(before, w.Bytes()), (std::vector<int>{12248}));
    ztest::MouseClick(c->PrevButton(), CPoint(10, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupEventOutPage*>(w.dlg->CurrentPage()); }));
}

}  // namespace
