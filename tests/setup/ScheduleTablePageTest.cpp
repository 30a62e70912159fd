// The weekly schedule table pages: each variant's grid mode, limit and buttons, the limits written on
// opening, a drag over days and hours, Select all and Unselect all, family 3's four brushes storing
// 0-3, and the read-only profile table.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupTestPage.h"
#include "setup/schedule/AreaSchedulePages.h"
#include "setup/schedule/ScheduleTablePage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Offset of the table's first byte in the record. The table is one byte per hour, 24 bytes per day
// starting on Sunday, so Monday 10:00 is 2384 + 24 + 10 = 2418.
constexpr int kScheduleTableBase = 2384;

TEST(ScheduleTableSetup, ModesLimitsAndButtonsByVariant) {
    using V = ScheduleTableVariant;
    using A = ScheduleTableAction;
    // Inputs first, then the expected setup. a0-a3 and s0-s3 are the action and visibility of
    // buttons 0-3, and an action counts only when its button is expected to be shown.
    struct Case {
        V v;
        bool profiles;
        BYTE hello14;
        int mode, limit;
        bool readOnly, brushes;
        A a0, a1, a2, a3;
        bool s0, s1, s2, s3;
    };
    // Byte 14 changes the expected result only for P6000, where 3 or 4 gives the four brushes with
    // limit 3. Profiles turn K7000 into a read-only table with limit 8, leaving only button 2.
    const Case cases[] = {
        {V::P7000, false, 0, 0, 1, false, false, A::SelectAll, A::UnselectAll, A::Prev, A::None, 1, 1, 1, 0},
        {V::K7000, false, 3, 0, 1, false, false, A::SelectAll, A::UnselectAll, A::Prev, A::None, 1, 1, 1, 0},
        {V::K7000, true, 0, 1, 8, true, false, A::SelectAll, A::UnselectAll, A::Prev, A::None, 0, 0, 1, 0},
        {V::P6000, false, 3, 1, 3, false, true, A::Brush, A::Brush, A::Brush, A::Brush, 1, 1, 1, 1},
        {V::P6000, false, 4, 1, 3, false, true, A::Brush, A::Brush, A::Brush, A::Brush, 1, 1, 1, 1},
        // Any other byte 14: on/off, never the brush mode without a brush.
        {V::P6000, false, 1, 0, 1, false, false, A::SelectAll, A::UnselectAll, A::None, A::Prev, 1, 1, 0, 1},
        {V::P6000, false, 0, 0, 1, false, false, A::SelectAll, A::UnselectAll, A::None, A::Prev, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.v) << " profiles " << c.profiles << " byte 14 " << int(c.hello14));
        const ScheduleTableSetup s = ComputeScheduleTableSetup(c.v, c.profiles, c.hello14);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.limit, c.limit);
        EXPECT_EQ(s.readOnly, c.readOnly);
        EXPECT_EQ(s.brushes, c.brushes);
        const A actions[4] = {c.a0, c.a1, c.a2, c.a3};
        const bool shown[4] = {c.s0, c.s1, c.s2, c.s3};
        for (int j = 0; j < 4; ++j) {
            // A hidden button's action is left unchecked, so the SelectAll and UnselectAll in the
            // K7000 profile row are just fillers.
            if (!shown[j]) {
                EXPECT_FALSE(s.buttons[static_cast<std::size_t>(j)].shown) << j;
                continue;
            }
            EXPECT_TRUE(s.buttons[static_cast<std::size_t>(j)].shown) << j;
            EXPECT_EQ(s.buttons[static_cast<std::size_t>(j)].action, actions[j]) << j;
            // In brush mode a button's index is also the value it paints, which the brush page
            // test below relies on when it clicks m_button[brush].
            if (s.brushes) {
                EXPECT_EQ(s.buttons[static_cast<std::size_t>(j)].brush, j);
            }
        }
    }
    // The last argument is byte 14 again: the same button 3 reads "Alarm+Motion" for 3 and
    // "Motion+Continue" for 4. With profiles, K7000's button 2 keeps its Prev action but is
    // captioned "Set".
    const ScheduleTableSetup p3 = ComputeScheduleTableSetup(V::P6000, false, 3);
    EXPECT_EQ(ScheduleTableCaption(V::P6000, p3, 0, 3), "Continue");
    EXPECT_EQ(ScheduleTableCaption(V::P6000, p3, 3, 3), "Alarm+Motion");
    EXPECT_EQ(ScheduleTableCaption(V::P6000, ComputeScheduleTableSetup(V::P6000, false, 4), 3, 4),
              "Motion+Continue");
    EXPECT_EQ(ScheduleTableCaption(V::K7000, ComputeScheduleTableSetup(V::K7000, true, 0), 2, 0), "Set");
}

// Builds a recorder record, a fake host and the setup dialog around them. The dialog is declared
// last, so it is destroyed first, while the host it points to still exists.
struct ScheduleTableWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    ScheduleTableWindow(int product, BYTE hello14, const std::function<void(DvrDB&)>& init) {
        // Set before init runs, so a test can override the version. ToNetworkOrder must come after
        // every Set, just before the dialog receives the record.
        db.Set(db::db_major, 3);
        if (init) init(db);
        db.ToNetworkOrder();
        host.facts = Connected(product);
        // Must follow the assignment of Connected(product), which replaces the whole facts
        // structure and would wipe an earlier byte 14.
        host.facts.hello14 = hello14;
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterAreaSchedulePages(*dlg);
    }
    // The window exists only if Open got through Create, hence the IsWindow check. It has to go
    // here, before the members are torn down.
    ~ScheduleTableWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // Returns null when the dialog can't be created or when the page reached is of another class,
    // so each test asserts the result before using it.
    CSetupScheduleTablePage* Open() {
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
        ztest::ShowAndWait(dlg.get());
        dlg->ShowPage(SetupSwitch::ScheduleTable);
        return dynamic_cast<CSetupScheduleTablePage*>(dlg->CurrentPage());
    }
    // Reads the dialog's own record, where the page's edits show up. Nothing checks the range: d
    // must be 0-6 and h 0-23.
    BYTE At(int d, int h) const { return dlg->m_pDB->Bytes()[kScheduleTableBase + 24 * d + h]; }
    // Copies the whole record, not just the table, so a comparison also catches stray writes
    // elsewhere.
    std::vector<BYTE> Bytes() const {
        return {dlg->m_pDB->Bytes(), dlg->m_pDB->Bytes() + dlg->m_pDB->Size()};
    }
};

void ScheduleTableClick(CWnd& w, CPoint p = CPoint(20, 10)) {
    ztest::MouseClick(&w, p);
    ztest::Pump();
}

// Product 2 gives the on/off table with limit 1, so the stored 2 on Monday is cut to 1 while the
// page opens, before any click.
TEST(ScheduleTablePage, Family2LimitsOnOpeningDragsAndSelects) {
    ScheduleTableWindow w(2, 0, [](DvrDB& db) {
        db.Set(db::schedule_table, 1, 10, BYTE{2});  // Monday 10:00, byte 2418
        db.Set(db::schedule_table, 2, 1, BYTE{1});
    });
    CSetupScheduleTablePage* p = w.Open();
    ASSERT_TRUE(p);
    ASSERT_TRUE(dynamic_cast<CSetupScheduleTablePage_P7000*>(p));
    EXPECT_EQ(w.dlg->m_pDB->Bytes()[2418], 1);  // written as the table opens
    // Taken after opening, so the byte cut to the limit is not counted among the changes made by
    // the drag.
    const std::vector<BYTE> before = w.Bytes();
    // Sunday 0:00 to Tuesday 3:00: those 3 x 4 cells on, whatever they were.
    ztest::MousePress(&p->m_grid, CPoint(5, 3));
    // Days run across and hours down: the press lands in column 0, row 0 and the release at (125,
    // 50) in column 2, row 3.
    ztest::MouseMove(&p->m_grid, CPoint(60, 30));
    ztest::MouseRelease(&p->m_grid, CPoint(125, 50));
    ztest::Pump();
    int changed = 0;
    const std::vector<BYTE> after = w.Bytes();
    for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    // The drag sets cells instead of toggling them. Of its 12 cells one already held 1, so 11
    // bytes differ, and a total of 11 also rules out writes outside the rectangle.
    EXPECT_EQ(changed, 11);  // Tuesday 1:00 was on
    for (int d = 0; d < 3; ++d)
        for (int h = 0; h < 4; ++h) EXPECT_EQ(w.At(d, h), 1) << d << " " << h;
    EXPECT_EQ(w.At(3, 0), 0);
    EXPECT_EQ(w.At(0, 4), 0);
    // A click on a single cell inverts it, unlike the drag above that left an already set cell on.
    ScheduleTableClick(p->m_grid, CPoint(60, 17));  // Monday 1:00 toggles off
    EXPECT_EQ(w.At(1, 1), 0);
    ScheduleTableClick(p->m_button[0]);
    // 168 is 7 days of 24 hours, the whole table.
    for (int i = 0; i < 168; ++i) EXPECT_EQ(w.dlg->m_pDB->Bytes()[kScheduleTableBase + i], 1) << i;
    ScheduleTableClick(p->m_button[1]);
    for (int i = 0; i < 168; ++i) EXPECT_EQ(w.dlg->m_pDB->Bytes()[kScheduleTableBase + i], 0) << i;
    // The first byte after the table, 2384 + 168 = 2552, must survive both fills.
    EXPECT_EQ(w.dlg->m_pDB->Bytes()[kScheduleTableBase + 168], before[kScheduleTableBase + 168]);
}

// Product 4 with byte 14 equal to 3 opens in brush mode, where the limit is 3: the stored 7
// becomes 3 on opening and the 2 is kept.
TEST(ScheduleTablePage, Family3BrushesStoreTheirValues) {
    ScheduleTableWindow w(4, 3, [](DvrDB& db) {
        db.Set(db::schedule_table, 0, 0, BYTE{7});
        db.Set(db::schedule_table, 0, 1, BYTE{2});
    });
    CSetupScheduleTablePage* p = w.Open();
    ASSERT_TRUE(p);
    ASSERT_TRUE(dynamic_cast<CSetupScheduleTablePage_P6000*>(p));
    EXPECT_EQ(w.At(0, 0), 3);  // limited to 3
    EXPECT_EQ(w.At(0, 1), 2);  // a stored 2 stays 2
    EXPECT_EQ(p->Brush(), 0);
    EXPECT_EQ(p->m_button[0].m_nState, 1);
    EXPECT_EQ(p->m_button[0].GetCaption(), "Continue");
    // Counting down makes the first click change the brush, which starts at 0. It also means brush
    // 0 is tried on cells still holding 1 from the pass before, so storing 0 is a visible change.
    for (int brush = 3; brush >= 0; --brush) {
        SCOPED_TRACE(brush);
        ScheduleTableClick(p->m_button[static_cast<std::size_t>(brush)]);
        ASSERT_EQ(p->Brush(), brush);
        ScheduleTableClick(p->m_grid, CPoint(160, 80));  // Wednesday 5:00
        EXPECT_EQ(w.At(3, 5), brush);
        // This drag runs from Thursday 13:00 to Friday 14:00, and the two checks below read its
        // opposite corners.
        ztest::MousePress(&p->m_grid, CPoint(210, 200));
        ztest::MouseMove(&p->m_grid, CPoint(240, 210));
        ztest::MouseRelease(&p->m_grid, CPoint(260, 220));
        ztest::Pump();
        EXPECT_EQ(w.At(4, 13), brush);
        EXPECT_EQ(w.At(5, 14), brush);
    }
}

// Byte 14 equal to 1 gives family 3 the on/off table with limit 1. The stored 2 is cut to 1 on
// opening, and two clicks on Sunday 1:00 then take it to 0 and back to 1.
TEST(ScheduleTablePage, Family3OtherByte14RunsOnOff) {
    ScheduleTableWindow w(4, 1, [](DvrDB& db) { db.Set(db::schedule_table, 0, 1, BYTE{2}); });
    CSetupScheduleTablePage* p = w.Open();
    ASSERT_TRUE(p);
    EXPECT_EQ(w.At(0, 1), 1);
    EXPECT_FALSE(p->m_button[2].IsWindowVisible());
    ScheduleTableClick(p->m_grid, CPoint(10, 17));
    EXPECT_EQ(w.At(0, 1), 0);
    ScheduleTableClick(p->m_grid, CPoint(10, 17));
    EXPECT_EQ(w.At(0, 1), 1);
}

// Product 10 has profiles, so cells may hold up to 8: the stored 12 is cut to 8 and the 5 stays.
TEST(ScheduleTablePage, ProfileTableIsReadOnlyAndOffersSet) {
    ScheduleTableWindow w(10, 0, [](DvrDB& db) {
        db.Set(db::schedule_table, 0, 0, BYTE{12});
        db.Set(db::schedule_table, 0, 1, BYTE{5});
    });
    CSetupScheduleTablePage* p = w.Open();
    ASSERT_TRUE(p);
    ASSERT_TRUE(dynamic_cast<CSetupScheduleTablePage_K7000*>(p));
    EXPECT_EQ(w.At(0, 0), 8);
    EXPECT_EQ(w.At(0, 1), 5);
    EXPECT_FALSE(p->m_button[0].IsWindowVisible());
    EXPECT_FALSE(p->m_button[1].IsWindowVisible());
    EXPECT_EQ(p->m_button[2].GetCaption(), "Set");
    // Read-only applies to clicks, not to the limit written on opening, so the snapshot is taken
    // afterwards and the whole record must then stay identical.
    const std::vector<BYTE> before = w.Bytes();
    ScheduleTableClick(p->m_grid, CPoint(10, 17));
    EXPECT_EQ(w.Bytes(), before);
}

}  // namespace
