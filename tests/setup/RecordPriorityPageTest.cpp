// The record priority page: the lists each rank offers by family, a code picked again elsewhere
// turning its old rank into No Recording, and the page's cells and list in the setup window.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/schedule/AreaSchedulePages.h"
#include "setup/schedule/RecordPriorityPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

using RecordPriorityRanks = std::array<BYTE, kRecordPriorityRanks>;

TEST(RecordPriority, ListsByFamilyAndRank) {
    EXPECT_EQ(RecordPriorityCodes(MF_K7000, 0), (std::vector<BYTE>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(RecordPriorityCodes(MF_K7000, 4), (std::vector<BYTE>{0, 1, 2, 3, 4, 6}));
    EXPECT_EQ(RecordPriorityCodes(MF_P6000, 0), (std::vector<BYTE>{0, 1, 2, 3, 5, 6}));
    EXPECT_EQ(RecordPriorityCodes(MF_P6000, 1), (std::vector<BYTE>{0, 1, 2, 3, 6}));
    EXPECT_TRUE(RecordPriorityCodes(MF_K7000, 5).empty());
    EXPECT_EQ(RecordPriorityName(0), "Normal (TL)");
    EXPECT_EQ(RecordPriorityName(5), "Duration");
    EXPECT_EQ(RecordPriorityName(6), "No Recording");
    EXPECT_EQ(RecordPriorityName(7), "");
    EXPECT_EQ(RecordPriorityName(255), "");
}

TEST(RecordPriority, PicksMoveACodeAndKeepNoRecording) {
    struct Case {
        int family;
        RecordPriorityRanks before;
        int rank, row;
        RecordPriorityRanks after;
    };
    const Case cases[] = {
        {MF_K7000, {2, 1, 3, 0, 6}, 3, 2, {6, 1, 3, 2, 6}},  // Motion for the 4th rank
        {MF_K7000, {2, 1, 3, 0, 6}, 1, 5, {2, 6, 3, 0, 6}},  // No Recording twice stays
        {MF_P6000, {2, 1, 3, 0, 6}, 0, 4, {5, 1, 3, 0, 6}},  // fifth row on rank 1: Duration
        {MF_P6000, {2, 1, 3, 0, 5}, 1, 4, {2, 6, 3, 0, 5}},  // and on rank 2: No Recording
        {MF_P6000, {9, 4, 3, 0, 6}, 0, 0, {0, 4, 3, 6, 6}},  // an unnamed code and Audio Event kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "family " << c.family << " rank " << c.rank << " row " << c.row);
        RecordPriorityRanks r = c.before;
        EXPECT_TRUE(ApplyRecordPriorityPick(r, c.family, c.rank, c.row));
        EXPECT_EQ(r, c.after);
    }
    RecordPriorityRanks r = {2, 1, 3, 0, 6};
    EXPECT_FALSE(ApplyRecordPriorityPick(r, MF_P6000, 1, 5));
    EXPECT_FALSE(ApplyRecordPriorityPick(r, MF_P6000, 1, -1));
    EXPECT_FALSE(ApplyRecordPriorityPick(r, MF_P6000, 5, 0));
    EXPECT_EQ(r, (RecordPriorityRanks{2, 1, 3, 0, 6}));
}

TEST(RecordPriorityPage, CellsOpenTheirListsAndPicksReachTheRecord) {
    for (const int product : {4, 5}) {  // families 3 and 4
        SCOPED_TRACE(product);
        FakeHost host;
        host.facts = Connected(product);
        DvrDB db;
        db.Set(db::db_major, 3);
        const BYTE stored[] = {2, 1, 4, 0, 9};
        for (int r = 0; r < 5; ++r) db.Set(db::rec_priority, r, stored[r]);
        db.ToNetworkOrder();
        CRemoteSetupDlg dlg(nullptr, &host, db, 0, 250);
        RegisterAreaSchedulePages(dlg);
        ASSERT_TRUE(dlg.Create(IDD_REMOTE_SETUP, nullptr));
        ztest::ShowAndWait(&dlg);
        dlg.ShowPage(SetupSwitch::RecordPriority);
        auto* p = dynamic_cast<CSetupRecordPriorityPage*>(dlg.CurrentPage());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->ValueText(0), "Motion");
        EXPECT_EQ(p->ValueText(2), "Audio Event");  // shown on family 3 too until a pick
        EXPECT_EQ(p->ValueText(4), "");
        // The empty cell still opens its list.
        ztest::MouseClick(&p->m_value[4], CPoint(20, 7));
        ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pListPopup != nullptr; }));
        // Motion (row 2) for the 5th rank: the 1st rank becomes No Recording.
        ztest::MouseClick(&dlg.m_pListPopup->m_label[2], CPoint(10, 6));
        ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pDB->Get(db::rec_priority, 4) == 2; }));
        EXPECT_EQ(dlg.m_pDB->Get(db::rec_priority, 0), 6);
        EXPECT_EQ(dlg.m_pDB->Get(db::rec_priority, 4), 2);
        EXPECT_EQ(dlg.m_pDB->Get(db::rec_priority, 2), 4);
        EXPECT_EQ(p->ValueText(0), "No Recording");
        EXPECT_EQ(p->ValueText(4), "Motion");
        dlg.DestroyWindow();
    }
}

}  // namespace
