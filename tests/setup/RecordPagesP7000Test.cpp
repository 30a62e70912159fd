// The family 2 record pages in the setup window, by clicks offscreen: the group layout and its
// refill, group shares on a drag, and with the link flag all-or-none checks and the recorder's limit.
#include <gtest/gtest.h>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/RecordFpsLimit.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupTestPage.h"
#include "setup/record/RecordPageRegistry.h"
#include "setup/record/RecordPagesP7000.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Drops a slider's thumb at `pos` as the mouse does: a click where its pixel mapping reads `pos`, or
// for the far end, which lies past the last pixel, a drag beyond it.
void RecordP7Drop(CSkinSlider& s, int pos) {
    for (int x = 0; x < 190; ++x)
        if (s.PixelToPos(x) == pos) {
            ztest::MouseClick(&s, CPoint(x, 4));
            return;
        }
    ztest::MousePress(&s, CPoint(180, 4));
    ztest::MouseMove(&s, CPoint(1000, 4));
    ztest::MouseRelease(&s, CPoint(1000, 4));
}

struct RecordP7Window {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    RecordP7Window(int product, int channels, bool linked, const std::function<void(DvrDB&)>& init) {
        db.Set(db::db_major, 4);
        db.Set(db::db_minor, 8);
        if (init) init(db);
        db.ToNetworkOrder();
        host.facts = Connected(product, channels);
        host.facts.hello14 = linked ? 1 : 0;
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterRecordPages(*dlg);
    }
    ~RecordP7Window() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    CSetupRecordPage* Open(SetupSwitch sw) {
        if (!dlg->IsWindow()) {
            if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
            ztest::ShowAndWait(dlg.get());
        }
        dlg->ShowPage(sw);
        return dynamic_cast<CSetupRecordPage*>(dlg->CurrentPage());
    }
    DbRecord& Rec() { return *dlg->m_pDB; }
};

void RecordP7Click(CWnd& w) {
    ztest::MouseClick(&w, CPoint(20, 8));
}

int RecordP7Top(CWnd& w) {
    RECT rc;
    w.GetWindowRect(&rc);
    CPoint p(rc.left, rc.top);
    w.GetParent()->ScreenToClient(&p);
    return p.y;
}

TEST(RecordPagesP7000, GroupsOfFourShareAResolutionAndABudget) {
    RecordP7Window w(2, 16, false, [](DvrDB& db) {
        for (int c = 0; c < 16; ++c) {
            db.Set(db::normal_resolution, c, kRes2Cif);
            db.Set(db::normal_fps, c, 0);
        }
        db.Set(db::normal_fps, 2, 15);
        db.Set(db::normal_fps, 3, 10);
    });
    CSetupRecordPage* p = w.Open(SetupSwitch::RecordNormal);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->CurrentTab(), CSetupRecordPage::kTabResolution);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(p->RowCheck(r).IsWindowVisible(), r % 4 == 0) << r;
        EXPECT_EQ(p->ResolutionButton(r, 0).IsWindowVisible(), r % 4 == 0) << r;
    }
    EXPECT_EQ(RecordP7Top(p->ResolutionButton(4, 0)), 29 + 23 * 4 + 35);
    EXPECT_EQ(RecordP7Top(p->RowCheck(4)), 30 + 23 * 4 + 35);
    EXPECT_FALSE(p->CopyCamButton().IsWindowVisible());
    // "2CIF" on row 5 gives cameras 5 to 8 (120 / 2) / 4 = 15 each.
    RecordP7Click(p->ResolutionButton(4, kResCif));
    for (int c = 4; c < 8; ++c) {
        EXPECT_EQ(w.Rec().Get(db::normal_resolution, c), kResCif);
        EXPECT_EQ(w.Rec().Get(db::normal_fps, c), 30);  // CIF: 120 / 4 = 30
    }
    EXPECT_EQ(w.Rec().Get(db::normal_resolution, 8), kRes2Cif);
    // On the Rate tab the rows stand one by one again: cameras 1 and 2 checked, 3 and 4 at 15 and 10.
    RecordP7Click(p->TabButton(CSetupRecordPage::kTabRate));
    EXPECT_EQ(RecordP7Top(p->RowCheck(4)), 30 + 23 * 4);
    for (int r : {0, 1}) ztest::MouseClick(&p->RowCheck(r), CPoint(7, 7));
    CSkinSlider& s = p->Slider(0);
    RecordP7Drop(s, 30);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::normal_fps, 0) == 17; }));
    EXPECT_EQ(w.Rec().Get(db::normal_fps, 1), 17);
    EXPECT_EQ(p->ValueText(1), "17 fps");
}

TEST(RecordPagesP7000, LinkedChecksAllOrNoneAndUncheckedRowsKeepTheLimit) {
    RecordP7Window w(2, 16, true, [](DvrDB& db) {
        for (int c = 0; c < 16; ++c) {
            db.Set(db::motion_resolution, c, kRes4Cif);
            db.Set(db::motion_fps, c, 8);  // 15 x 8 x 4: the budget is spent
        }
    });
    CSetupRecordPage* p = w.Open(SetupSwitch::RecordMotion);
    ASSERT_TRUE(p);
    for (int r = 0; r < 16; ++r) EXPECT_TRUE(p->RowCheck(r).IsWindowVisible());
    RecordP7Click(p->TabButton(CSetupRecordPage::kTabRate));
    ztest::MouseClick(&p->RowCheck(2), CPoint(7, 7));
    EXPECT_EQ(p->CheckedMask(), 0xFFFFu);
    ztest::MouseClick(&p->RowCheck(5), CPoint(7, 7));
    EXPECT_EQ(p->CheckedMask(), 0u);
    // Unchecked: the dragged camera keeps the smaller of the position and the recorder's limit.
    std::uint8_t res[16], fps[16];
    for (int c = 0; c < 16; ++c) {
        res[c] = w.Rec().Get(db::motion_resolution, c);
        fps[c] = w.Rec().Get(db::motion_fps, c);
    }
    const int limit = CalcRecordFpsLimit(res, fps, 0, 480, 16, 3);
    ASSERT_LT(limit, 30);
    CSkinSlider& s = p->Slider(3);
    RecordP7Drop(s, 30);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::motion_fps, 3) != 8; }));
    EXPECT_EQ(w.Rec().Get(db::motion_fps, 3), limit);
    // All checked with 4CIF among them: 30 / 4.
    RecordP7Click(p->SelectAllButton());
    RecordP7Drop(s, 20);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::motion_fps, 0) == 7; }));
    for (int c = 0; c < 16; ++c) EXPECT_EQ(w.Rec().Get(db::motion_fps, c), 7);
    // On the Audio tab rows are checked one by one.
    RecordP7Click(p->TabButton(CSetupRecordPage::kTabAudio));
    ztest::MouseClick(&p->RowCheck(2), CPoint(7, 7));
    EXPECT_EQ(p->CheckedMask(), 0x4u);
}

}  // namespace
