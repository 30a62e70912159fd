// The families 8 and 10 record pages in the setup window, by clicks offscreen: the resolution lists,
// the resets a pick gives, family 8's 1080P caps row by row, the profiles, and stored values outside
// the lists or the range kept until the user changes them.
#include <gtest/gtest.h>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/record/RecordPageRegistry.h"
#include "setup/record/RecordPagesVX3020N.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Drops a slider's thumb at `pos` as the mouse does: a click where its pixel mapping reads `pos`, or
// for the far end, which lies past the last pixel, a drag beyond it.
void RecordVXDrop(CSkinSlider& s, int pos) {
    for (int x = 0; x < 190; ++x)
        if (s.PixelToPos(x) == pos) {
            ztest::MouseClick(&s, CPoint(x, 4));
            return;
        }
    ztest::MousePress(&s, CPoint(180, 4));
    ztest::MouseMove(&s, CPoint(1000, 4));
    ztest::MouseRelease(&s, CPoint(1000, 4));
}

struct RecordVXWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    RecordVXWindow(int product, BYTE major, const std::function<void(DvrDB&)>& init) {
        db.Set(db::db_major, major);
        if (init) init(db);
        db.ToNetworkOrder();
        host.facts = Connected(product, 16);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterRecordPages(*dlg);
    }
    ~RecordVXWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    CSetupRecordPage* Open(SetupSwitch sw, int profile = 0) {
        if (!dlg->IsWindow()) {
            if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
            ztest::ShowAndWait(dlg.get());
        }
        dlg->ShowPage(sw, profile);
        return dynamic_cast<CSetupRecordPage*>(dlg->CurrentPage());
    }
    DbRecord& Rec() { return *dlg->m_pDB; }
    // Opens row r's list and picks entry `index`; the number of entries the list offered.
    std::size_t Pick(CSetupRecordPage& p, int r, int index) {
        ztest::MouseClick(&p.ResolutionCell(r), CPoint(20, 7));
        if (!dlg->m_pListPopup) return 0;
        std::size_t n = 0;
        for (CSetupCell& l : dlg->m_pListPopup->m_label)
            if (l.IsWindow() && l.IsWindowVisible()) ++n;
        ztest::MouseClick(&dlg->m_pListPopup->m_label[index], CPoint(5, 5));
        return n;
    }
};

CString RecordVXText(CWnd& w) {
    CString s;
    w.GetWindowText(s);
    return s;
}

TEST(RecordPagesVX3020N, Family8PicksResetAndCapRowByRowOnTheProfile) {
    RecordVXWindow w(10, 1, [](DvrDB& db) {
        for (int c = 0; c < 16; ++c) {
            db.Set(db::record_profile_resolution, 0, c, kResCif);
            db.Set(db::record_profile_fps, 0, c, 10);
        }
        db.Set(db::record_profile_resolution, 0, 5, 9);  // a code without a name
    });
    CSetupRecordPage* p = w.Open(SetupSwitch::RecordNormal);
    ASSERT_TRUE(p);
    // The Normal (TL) page opens on Resolution below version 2 too.
    EXPECT_EQ(p->CurrentTab(), CSetupRecordPage::kTabResolution);
    EXPECT_EQ(RecordVXText(p->ResolutionCell(0)), "CIF");
    EXPECT_EQ(RecordVXText(p->ResolutionCell(5)), "");
    EXPECT_EQ(w.Pick(*p, 0, 4), 5u);  // D1, 2CIF, CIF, 720P, 1080P
    EXPECT_EQ(w.Rec().Get(db::record_profile_resolution, 0, 0), kRes1080P);
    EXPECT_EQ(w.Rec().Get(db::record_profile_fps, 0, 0), 20);
    EXPECT_EQ(RecordVXText(p->ResolutionCell(0)), "1080P");
    EXPECT_EQ(w.Pick(*p, 2, 4), 5u);
    EXPECT_EQ(w.Rec().Get(db::record_profile_fps, 0, 2), 25);
    // The unnamed code still opens its list and stays until a pick.
    EXPECT_EQ(w.Rec().Get(db::record_profile_resolution, 0, 5), 9);
    EXPECT_EQ(w.Pick(*p, 5, 3), 5u);
    EXPECT_EQ(w.Rec().Get(db::record_profile_resolution, 0, 5), kRes720P);
    EXPECT_EQ(w.Rec().Get(db::record_profile_fps, 0, 5), 30);
    // Cameras 2 and 3 checked, camera 3 at 1080P: camera 2 to 30 gives 30 and 25.
    ztest::MouseClick(&p->TabButton(CSetupRecordPage::kTabRate), CPoint(20, 8));
    for (int r : {1, 2}) ztest::MouseClick(&p->RowCheck(r), CPoint(7, 7));
    CSkinSlider& s = p->Slider(1);
    RecordVXDrop(s, 30);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::record_profile_fps, 0, 1) == 30; }));
    EXPECT_EQ(w.Rec().Get(db::record_profile_fps, 0, 2), 25);
    EXPECT_EQ(p->ValueText(2), "25 fps");
    // Camera 1 at 1080P alone: 20, its thumb at 20.
    CSkinSlider& s0 = p->Slider(0);
    RecordVXDrop(s0, 28);
    ASSERT_TRUE(ztest::PumpUntil([&] { return p->ValueText(0) == "20 fps"; }));
    EXPECT_EQ(s0.m_nPos, 20);
    // Nothing outside profile 0 changed.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(w.Rec().Get(db::record_profile_fps, 1, c), 0);
    EXPECT_EQ(w.Rec().Get(db::normal_fps, 0), 0);
}

TEST(RecordPagesVX3020N, Family10ListsPalResetAndClampedRates) {
    RecordVXWindow w(30, 1, [](DvrDB& db) {
        db.Set(db::video_standard, 1);
        for (int c = 0; c < 16; ++c) {
            db.Set(db::motion_fps, c, 30);
            db.Set(db::cam_enable, c, 1);
        }
    });
    CSetupRecordPage* p = w.Open(SetupSwitch::RecordMotion);
    ASSERT_TRUE(p);
    // Below version 2 the Motion page opens on Rate; PAL shows 30 as 25 and keeps it.
    EXPECT_EQ(p->CurrentTab(), CSetupRecordPage::kTabRate);
    EXPECT_EQ(p->ValueText(3), "25 fps");
    EXPECT_EQ(w.Rec().Get(db::motion_fps, 3), 30);
    w.dlg->m_nMajor = 2;  // as a newer record opens it
    p = w.Open(SetupSwitch::RecordAudioEvent);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->CurrentTab(), CSetupRecordPage::kTabResolution);
    EXPECT_EQ(w.Pick(*p, 0, 3), 4u);  // D1, 2CIF, CIF, 960H
    EXPECT_EQ(w.Rec().Get(db::audio_event_resolution, 0), kRes960H);
    EXPECT_EQ(w.Rec().Get(db::audio_event_fps, 0), 25);
    EXPECT_EQ(RecordVXText(p->ResolutionCell(0)), "960H");
}

}  // namespace
