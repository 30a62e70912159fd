// The Sensor pages and their detail page: shapes by family, version and login, the choice buttons and
// value cells with the ticked-rows rule bounded by the rows shown, and the detail page's restores.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/SetupNumberPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/events/EventsSetupPages.h"
#include "setup/events/SetupSensorDetailPage.h"
#include "setup/events/SetupSensorPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// P6000 shows one bare row unless the sub-variant or extension flag is set, which gives four rows
// whatever the row count. The other kinds use the row count, held to 1-16. K7000 gains its cells
// at 3.24, so 3.23 and 3.24 differ only in that.
TEST(SensorPageLayout, ShapesByFamilyVersionAndLogin) {
    using K = SensorPageKind;
    struct Case {
        K kind;
        BYTE major, minor;
        int rowCount;
        BYTE sub, ext;
        int rows;
        bool checks, labels, cells;
        int xNone;
    } cases[] = {
        {K::P7000, 4, 0, 8, 0, 0, 8, true, true, false, 115},
        {K::P7000, 4, 0, 16, 0, 0, 16, true, true, false, 115},
        {K::P6000, 4, 6, 16, 0, 0, 1, false, false, false, 75},
        {K::P6000, 4, 6, 16, 1, 0, 4, true, true, false, 75},
        {K::P6000, 4, 6, 16, 0, 1, 4, true, true, false, 75},
        {K::P6000, 4, 6, 4, 0, 1, 4, true, true, false, 75},
        {K::K7000, 3, 23, 16, 0, 0, 16, true, true, false, 115},
        {K::K7000, 3, 24, 16, 0, 0, 16, true, true, true, 115},
        {K::K7000, 4, 0, 4, 0, 0, 4, true, true, true, 115},
        // A row count outside 1-16 never gives more rows than the record holds, nor none.
        {K::K7000, 3, 24, 0, 0, 0, 1, true, true, true, 115},
        {K::K7000, 3, 24, 99, 0, 0, 16, true, true, true, 115},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.kind) << " " << int(c.major) << "." << int(c.minor) << " rows " << c.rowCount
                     << " sub " << int(c.sub) << " ext " << int(c.ext));
        // The version is passed as a pair and compared part by part, so 4.0 counts as newer than
        // 3.24 and has cells too.
        const SensorPageLayout l =
            ComputeSensorPageLayout(c.kind, {c.major, c.minor}, c.rowCount, c.sub, c.ext);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.checks, c.checks);
        EXPECT_EQ(l.labels, c.labels);
        EXPECT_EQ(l.cells, c.cells);
        EXPECT_EQ(l.xNone, c.xNone);
    }
    // Values outside a list are handled differently by each function: types and settings give an
    // empty text, while an unknown timer mode falls back to "Acknowledge".
    EXPECT_EQ(SensorTypeText(0), "None");
    EXPECT_EQ(SensorTypeText(1), "N.C");
    EXPECT_EQ(SensorTypeText(2), "N.O");
    EXPECT_EQ(SensorTypeText(3), "");
    EXPECT_EQ(SensorSettingText(2), "Normal");
    EXPECT_EQ(SensorSettingText(200), "");
    EXPECT_EQ(SensorTimerModeText(0), "Acknowledge");
    EXPECT_EQ(SensorTimerModeText(1), "Time out");
    EXPECT_EQ(SensorTimerModeText(2), "Transparent");
    EXPECT_EQ(SensorTimerModeText(9), "Acknowledge");
    EXPECT_EQ(SensorTimeoutText(30), "30 s");
    // The time-out is printed as a signed number, so a field with all bits set reads -1.
    EXPECT_EQ(SensorTimeoutText(0xFFFFFFFFu), "-1 s");
}

// Builds the record, the fake host and the dialog for the sensor pages. As the dialog is declared
// last it is destroyed first, before the host it points to.
struct SensorWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    SensorWindow(int product, BYTE major, BYTE minor, int channels,
                 const std::function<void(DvrDB&)>& fill = {}, BYTE hello14 = 0, BYTE hello17 = 0) {
        // The version goes in before fill runs, so a test's fill can still change it. The byte
        // order is switched once, after the last Set.
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        if (fill) fill(db);
        db.ToNetworkOrder();
        host.facts = Connected(product, channels);
        host.facts.hello14 = hello14;
        host.facts.hello17 = hello17;
        // The two flags are derived here from the hello bytes. The sub-variant needs both product
        // 4 and byte 14 equal to 6, so a 6 on another product gives 0; the extension flag is the
        // bit of value 4 in byte 17.
        host.facts.subVariant = product == 4 && hello14 == 6 ? 1 : 0;
        host.facts.extFlag = (hello17 & 4) ? 1 : 0;
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        InstallEventsSetupPages(*dlg);
    }
    ~SensorWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // Reaches the page the way a user does, through the System button and the menu entry with
    // index 2. The result is null if the window, the menu or the entry is absent, or if another
    // page class comes up.
    CSetupSensorPage* Open() {
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
        ztest::ShowAndWait(dlg.get());
        ztest::MouseClick(&dlg->m_btnSystem, CPoint(35, 30));
        CSetupMenu* m = dlg->Menu(kCategorySystem);
        if (!m || !m->Button(IDC_SETUP_MENU_FIRST + 2)) return nullptr;
        ztest::MouseClick(m->Button(IDC_SETUP_MENU_FIRST + 2), CPoint(60, 17));
        return dynamic_cast<CSetupSensorPage*>(dlg->CurrentPage());
    }
    // Gives the record held by the dialog, which is the one the pages edit; the checks read it and
    // not the db member.
    DbRecord& Rec() { return *dlg->m_pDB; }
    std::vector<BYTE> Bytes() { return {Rec().Bytes(), Rec().Bytes() + Rec().Size()}; }
};

// The offsets where two copies of the record differ.
std::vector<int> SensorDiff(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    std::vector<int> out;
    // Walks only the common length, so a difference in size would go unreported. Offsets come out
    // ascending, which lets tests compare against a plain sorted list.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) out.push_back(static_cast<int>(i));
    return out;
}

// At version 3.10 the K7000 pages still have choice buttons instead of cells, so Choice can be
// used to probe the rows of all five products.
TEST(SensorPages, EachFamilyGetsItsClassAndRows) {
    struct Case {
        int product;
        SensorPageKind kind;
        int channels;
        bool firstRowButtons;
    } cases[] = {{1, SensorPageKind::K7000, 8, true},
                 {2, SensorPageKind::P7000, 8, true},
                 {4, SensorPageKind::P6000, 16, true},
                 {5, SensorPageKind::K7000, 4, true},
                 {10, SensorPageKind::K7000, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        SensorWindow w(c.product, 3, 10, c.channels);
        CSetupSensorPage* p = w.Open();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Kind(), c.kind);
        // Both hello bytes are 0 here, so product 4 has neither flag and shows a single row
        // despite its 16 channels.
        const int rows = c.kind == SensorPageKind::P6000 ? 1 : c.channels;
        EXPECT_EQ(p->RowCount(), rows);
        // The last row has its button and the next one gives null, which together pin the row
        // count exactly.
        EXPECT_TRUE(p->Choice(rows - 1, 0));
        EXPECT_FALSE(p->Choice(rows, 0));
        // The single P6000 row has no label, so Label would give nothing to read there.
        if (c.kind != SensorPageKind::P6000) {
            CString text;
            p->Label(rows - 1)->GetWindowText(text);
            char want[16];
            // Labels count from 1 while rows count from 0: with 8 channels, row 7 reads
            // "Sensor08".
            std::snprintf(want, sizeof want, "Sensor%02d", rows);
            EXPECT_EQ(text, want);
        }
    }
}

TEST(SensorPages, FourSensorsStopSelectAllAndTickedRowsAtTheFourth) {
    SensorWindow w(4, 4, 6, 16, {}, 6);  // the family-3 sub-variant
    CSetupSensorPage* p = w.Open();
    ASSERT_TRUE(p);
    // The recorder reports 16 channels, but the sub-variant holds the page to four rows. The
    // checks that follow make sure this bound also applies to ticks and writes.
    ASSERT_EQ(p->RowCount(), 4);
    EXPECT_TRUE(p->RowCheck(3));
    EXPECT_FALSE(p->RowCheck(4));
    const std::vector<BYTE> before = w.Bytes();
    ztest::MouseClick(w.dlg->CurrentPage()->GetDlgItem(IDC_SETUP_SELECT_ALL), CPoint(10, 10));
    // One bit per row, so four ticked rows give binary 1111 and no hidden row gets a bit.
    EXPECT_EQ(p->RowCheckMask(), 0xFu);
    // "N.O" on a ticked row: the four shown rows, ascending; the hidden rows' bytes untouched.
    ztest::MouseClick(p->Choice(1, 2), CPoint(10, 8));
    EXPECT_EQ(SensorDiff(before, w.Bytes()), (std::vector<int>{3088, 3089, 3090, 3091}));
    // A choice button's index is the value it stores, so button 2 writes 2. The three buttons of a
    // row exclude each other, and all four rows must be redrawn, not just the clicked one.
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(w.Rec().Get(db::sensor_type, r), 2);
        EXPECT_EQ(p->Choice(r, 2)->m_nState, 1);
        EXPECT_EQ(p->Choice(r, 0)->m_nState, 0);
    }
    // Unticked, a row takes the value alone.
    ztest::MouseClick(w.dlg->CurrentPage()->GetDlgItem(IDC_SETUP_UNSELECT_ALL), CPoint(10, 10));
    ztest::MouseClick(p->Choice(2, 1), CPoint(10, 8));
    EXPECT_EQ(w.Rec().Get(db::sensor_type, 2), 1);
    EXPECT_EQ(w.Rec().Get(db::sensor_type, 1), 2);
}

// Product 4 with neither flag set has one row without tick box, label or Select all. The stored
// type 7 is outside the list of three.
TEST(SensorPages, OneSensorHasButtonsAlone) {
    SensorWindow w(4, 4, 6, 16, [](DvrDB& db) { db.Set(db::sensor_type, 0, 7); });
    CSetupSensorPage* p = w.Open();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->RowCount(), 1);
    EXPECT_FALSE(p->RowCheck(0));
    EXPECT_FALSE(p->Label(0));
    EXPECT_FALSE(p->GetDlgItem(IDC_SETUP_SELECT_ALL));
    // A type outside the three latches no button and is kept until a click.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p->Choice(0, k)->m_nState, 0);
    // Opening the page must not correct the odd value, unlike the schedule table, which writes its
    // limits on opening.
    EXPECT_EQ(w.Rec().Get(db::sensor_type, 0), 7);
    const std::vector<BYTE> before = w.Bytes();
    ztest::MouseClick(p->Choice(0, 0), CPoint(10, 8));
    // Sensor types lie at 3088 plus the row, so row 0 alone is written although the record has 16
    // of them.
    EXPECT_EQ(SensorDiff(before, w.Bytes()), (std::vector<int>{3088}));
    EXPECT_EQ(w.Rec().Get(db::sensor_type, 0), 0);
}

// At 3.24 product 1 gets cells that open lists instead of choice buttons. Row 5 starts with a type
// and a setting outside their lists, so both of its cells are blank.
TEST(SensorPages, NewerRecordCellsTakeTickedRowsAndEtcOpensTheDetail) {
    SensorWindow w(1, 3, 24, 8, [](DvrDB& db) {
        db.Set(db::sensor_type, 5, 9);
        db.Set(db::sensor_mode_2, 5, 3);
    });
    CSetupSensorPage* p = w.Open();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->TypeCell(7) && p->EtcButton());
    // With 8 channels the cells end at row 7, and the cells replace the choice buttons completely.
    EXPECT_FALSE(p->TypeCell(8));
    EXPECT_FALSE(p->Choice(0, 0));
    CString text;
    p->TypeCell(5)->GetWindowText(text);
    EXPECT_EQ(text, "");
    p->SettingCell(5)->GetWindowText(text);
    EXPECT_EQ(text, "");
    // An empty cell still opens its list; rows 1 and 6 ticked, then "N.O" on row 6 and "Normal" on 1.
    const std::vector<BYTE> before = w.Bytes();
    ztest::MouseClick(p->RowCheck(1), CPoint(7, 7));
    ztest::MouseClick(p->RowCheck(6), CPoint(7, 7));
    ztest::MouseClick(p->TypeCell(5), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    // Closing the list without picking an entry must leave the odd 9 in place.
    w.dlg->ClosePopups();
    EXPECT_EQ(w.Rec().Get(db::sensor_type, 5), 9);
    ztest::MouseClick(p->TypeCell(6), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    // The list entry's index is the stored value. Row 6 is ticked, so the 2 goes to both ticked
    // rows, 1 and 6, and not to unticked row 5.
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[2], CPoint(5, 5));
    ztest::MouseClick(p->SettingCell(1), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[2], CPoint(5, 5));
    // Types are at 3088 plus the row, giving 3089 and 3094; settings are at 11628 plus the row,
    // giving 11629 and 11634. Each pick wrote both ticked rows.
    EXPECT_EQ(SensorDiff(before, w.Bytes()), (std::vector<int>{3089, 3094, 11629, 11634}));
    EXPECT_EQ(w.Rec().Get(db::sensor_type, 1), 2);
    EXPECT_EQ(w.Rec().Get(db::sensor_mode_2, 6), 2);
    p->TypeCell(1)->GetWindowText(text);
    EXPECT_EQ(text, "N.O");
    // Items past the rows shown change nothing.
    p->OnListPopupResult(9, 1);
    p->OnListPopupResult(16 + 12, 1);
    EXPECT_EQ(SensorDiff(before, w.Bytes()).size(), 4u);
    ztest::MouseClick(p->EtcButton(), CPoint(10, 10));
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return dynamic_cast<CSetupSensorDetailPage*>(w.dlg->CurrentPage()); }));
}

// Starts with mode 1 in both panes, so the time-out and the key switch sensor are in use, and
// remembers 30 and 2 as the values to come back to.
TEST(SensorDetailPage, TimerAndKeySwitchRestoreWhatTheyHeldOnOpening) {
    SensorWindow w(1, 3, 24, 8, [](DvrDB& db) {
        db.Set(db::sensor_release_mode, 1);
        db.Set(db::sensor_timeout, 30);
        db.Set(db::key_switch_mode, 1);
        db.Set(db::key_switch_sensor, 2);
    });
    ASSERT_TRUE(w.Open());
    w.dlg->ShowPage(SetupSwitch::SensorDetail);
    auto* d = dynamic_cast<CSetupSensorDetailPage*>(w.dlg->CurrentPage());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Pane(), 0);
    EXPECT_TRUE(d->SecondRowShown());
    CString text;
    d->Value(1)->GetWindowText(text);
    EXPECT_EQ(text, "30 s");
    // A new time-out through the number picker, then Acknowledge: the time-out of the opening is back.
    ztest::MouseClick(d->Value(1), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pNumberPopup);
    w.dlg->ClosePopups();
    // The result is handed to the page directly, as the picker was closed without one. Item 0 is
    // the time-out.
    d->OnNumberPopupResult(0, 120);
    EXPECT_EQ(w.Rec().Get(db::sensor_timeout), 120u);
    // 1000 and 0 are both refused rather than cut to a limit, so the 120 stays.
    d->OnNumberPopupResult(0, 1000);
    d->OnNumberPopupResult(0, 0);
    EXPECT_EQ(w.Rec().Get(db::sensor_timeout), 120u);
    ztest::MouseClick(d->Value(0), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    // Entry 0 is "Acknowledge", which has no time-out: the edited 120 is dropped, the 30 returns
    // and the second row disappears.
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[0], CPoint(5, 5));
    EXPECT_EQ(w.Rec().Get(db::sensor_release_mode), 0);
    EXPECT_EQ(w.Rec().Get(db::sensor_timeout), 30u);
    EXPECT_FALSE(d->SecondRowShown());
    EXPECT_FALSE(d->Value(1)->IsWindowVisible());
    // Key switch: the sensor list has one entry per input; Off restores the sensor of the opening.
    ztest::MouseClick(d->Tab(1), CPoint(20, 10));
    EXPECT_EQ(d->Pane(), 1);
    d->Value(1)->GetWindowText(text);
    // The stored sensor counts from 0 but is shown counting from 1, so 2 reads "3".
    EXPECT_EQ(text, "3");
    ztest::MouseClick(d->Value(1), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    EXPECT_EQ(w.dlg->m_pListPopup->Layout().count, 8);
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[6], CPoint(5, 5));
    EXPECT_EQ(w.Rec().Get(db::key_switch_sensor), 6);
    // Eight inputs give values 0-7, so 8 is the first one refused and the 6 just picked is kept.
    d->OnListPopupResult(kSensorDetailSensorItem, 8);  // past the inputs
    EXPECT_EQ(w.Rec().Get(db::key_switch_sensor), 6);
    // Mode 0 discards the 6 and brings back 2, the sensor held when the page opened.
    d->OnListPopupResult(kSensorDetailModeItem, 0);
    EXPECT_EQ(w.Rec().Get(db::key_switch_mode), 0);
    EXPECT_EQ(w.Rec().Get(db::key_switch_sensor), 2);
    ztest::MouseClick(d->PrevButton(), CPoint(10, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupSensorPage*>(w.dlg->CurrentPage()); }));
}

TEST(SensorDetailPage, KeySwitchListWithoutRecorderHasSixteenEntries) {
    SensorWindow w(1, 3, 24, 8, [](DvrDB& db) { db.Set(db::key_switch_mode, 1); });
    // The dialog keeps a pointer to this host, so a change made after it was built still reaches
    // it. It is made before Open, so the pages are created without a connection.
    w.host.facts.connected = false;
    ASSERT_TRUE(w.Open());
    w.dlg->ShowPage(SetupSwitch::SensorDetail);
    auto* d = dynamic_cast<CSetupSensorDetailPage*>(w.dlg->CurrentPage());
    ASSERT_TRUE(d);
    d->ShowPane(1);
    ztest::MouseClick(d->Value(1), CPoint(20, 7));
    ASSERT_TRUE(w.dlg->m_pListPopup);
    // The host's facts still come from 8 channels, so 16 shows that this count is ignored without
    // a connection.
    EXPECT_EQ(w.dlg->m_pListPopup->Layout().count, 16);
}

}  // namespace
