// The family 3 record pages in the setup window, by clicks offscreen: one row of resolution buttons
// with the preset split, the grouped CIF drag, and the Audio tab by sub-variant.
#include <gtest/gtest.h>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupTestPage.h"
#include "setup/record/RecordPageRegistry.h"
#include "setup/record/RecordPagesP6000.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Drops a slider's thumb at `pos` as the mouse does: a click where its pixel mapping reads `pos`, or
// for the far end, which lies past the last pixel, a drag beyond it.
void RecordP6Drop(CSkinSlider& s, int pos) {
    for (int x = 0; x < 190; ++x)
        if (s.PixelToPos(x) == pos) {
            ztest::MouseClick(&s, CPoint(x, 4));
            return;
        }
    ztest::MousePress(&s, CPoint(180, 4));
    ztest::MouseMove(&s, CPoint(1000, 4));
    ztest::MouseRelease(&s, CPoint(1000, 4));
}

struct RecordP6Window {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    RecordP6Window(int channels, BYTE board, BYTE subVariant, BYTE extFlag,
                   const std::function<void(DvrDB&)>& init) {
        db.Set(db::db_major, 4);
        db.Set(db::db_minor, 7);
        if (init) init(db);
        db.ToNetworkOrder();
        host.facts = Connected(4, channels);
        host.facts.hello14 = subVariant ? 6 : 0;
        host.facts.hello15 = board;
        host.facts.subVariant = subVariant;
        host.facts.extFlag = extFlag;
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterRecordPages(*dlg);
    }
    ~RecordP6Window() {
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

void RecordP6Click(CWnd& w) {
    ztest::MouseClick(&w, CPoint(20, 8));
}

TEST(RecordPagesP6000, OneResolutionRowSplitsTheBudgetAndCifMovesInGroups) {
    // Board variant 0, doubled budget, 16 cameras.
    RecordP6Window w(16, 0, 0, 1, [](DvrDB& db) {
        for (int c = 0; c < 16; ++c) db.Set(db::motion_audio, c, 1);
    });
    CSetupRecordPage* p = w.Open(SetupSwitch::RecordMotion);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->CurrentTab(), CSetupRecordPage::kTabResolution);
    EXPECT_TRUE(p->ResolutionButton(0, 0).IsWindowVisible());
    EXPECT_FALSE(p->ResolutionButton(1, 0).IsWindowVisible());
    EXPECT_FALSE(p->RowCheck(0).IsWindowVisible());
    EXPECT_FALSE(p->SelectAllButton().IsWindowVisible());
    // 2CIF: 240 / 2 = 120 over 16: cameras 1-8 get 8, 9-16 get 7.
    RecordP6Click(p->ResolutionButton(0, kRes2Cif));
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(w.Rec().Get(db::motion_resolution, c), kRes2Cif);
        EXPECT_EQ(w.Rec().Get(db::motion_fps, c), c < 8 ? 8 : 7) << c;
    }
    // CIF, the others at 15: camera 6 moves cameras 5-8 to (240 - 180) / 4.
    RecordP6Click(p->ResolutionButton(0, kResCif));
    for (int c = 0; c < 16; ++c) w.Rec().Set(db::motion_fps, c, c >= 4 && c < 8 ? 10 : 15);
    RecordP6Click(p->TabButton(CSetupRecordPage::kTabRate));
    EXPECT_FALSE(p->RowCheck(5).IsWindowVisible());
    EXPECT_FALSE(p->SelectAllButton().IsWindowVisible());
    CSkinSlider& s = p->Slider(5);
    RecordP6Drop(s, 30);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return w.Rec().Get(db::motion_fps, 4) == 15 && p->Slider(4).m_nPos == 15; }));
    for (int c = 4; c < 8; ++c) EXPECT_EQ(w.Rec().Get(db::motion_fps, c), 15);
    // Without the sub-variant the Audio tab has one switch; the others' audio stays as it was.
    RecordP6Click(p->TabButton(CSetupRecordPage::kTabAudio));
    EXPECT_TRUE(p->AudioOn(0).IsWindowVisible());
    EXPECT_FALSE(p->AudioOn(1).IsWindowVisible());
    EXPECT_FALSE(p->RowCheck(0).IsWindowVisible());
    RecordP6Click(p->AudioOff(0));
    EXPECT_EQ(w.Rec().Get(db::motion_audio, 0), 0);
    EXPECT_EQ(w.Rec().Get(db::motion_audio, 1), 1);
}

TEST(RecordPagesP6000, SubVariantAudioOnlyOnWiredCameras) {
    RecordP6Window w(8, 1, 1, 0, [](DvrDB& db) {
        for (int c = 0; c < 16; ++c) {
            db.Set(db::normal_resolution, c, kResCif);
            db.Set(db::normal_fps, c, 5);
            db.Set(db::normal_audio, c, 1);
            db.Set(db::cam_enable, c, 1);
        }
        for (int i = 0; i < 4; ++i) db.Bytes()[12164 + i] = static_cast<BYTE>(i);
    });
    CSetupRecordPage* p = w.Open(SetupSwitch::RecordNormal);
    ASSERT_TRUE(p);
    RecordP6Click(p->TabButton(CSetupRecordPage::kTabAudio));
    // Camera 5 has no sound input: its audio is cleared and its switches are off.
    EXPECT_EQ(w.Rec().Get(db::normal_audio, 4), 0);
    EXPECT_FALSE(p->AudioOn(4).IsButtonEnabled());
    EXPECT_EQ(w.Rec().Get(db::normal_audio, 3), 1);
    EXPECT_TRUE(p->RowCheck(4).IsWindowEnabled());
    // Checked rows 1 and 5: Off then On on row 1 leaves camera 5 off.
    for (int r : {0, 4}) ztest::MouseClick(&p->RowCheck(r), CPoint(7, 7));
    RecordP6Click(p->AudioOff(0));
    RecordP6Click(p->AudioOn(0));
    EXPECT_EQ(w.Rec().Get(db::normal_audio, 0), 1);
    EXPECT_EQ(w.Rec().Get(db::normal_audio, 4), 0);
    // Board variant 1: the checked-row rule, not groups; (120 - 7 x 5) / 1 = 85 leaves the position.
    RecordP6Click(p->TabButton(CSetupRecordPage::kTabRate));
    EXPECT_TRUE(p->RowCheck(2).IsWindowVisible());
    CSkinSlider& s = p->Slider(2);
    RecordP6Drop(s, 25);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::normal_fps, 2) == 25; }));
    EXPECT_EQ(w.Rec().Get(db::normal_fps, 3), 5);
}

TEST(RecordPagesP6000, ContinueLinkCountsTheLargerRateAndSwitchesTheView) {
    RecordP6Window w(8, 1, 0, 0, [](DvrDB& db) {
        for (int c = 0; c < 8; ++c) {
            db.Set(db::motion_resolution, c, kResCif);
            db.Set(db::motion_fps, c, 15);
            db.Set(db::motion_audio, c, 1);
            db.Set(db::audio_event_fps, c, c ? 20 : 0);
        }
    });
    w.host.facts.hello14 = 4;
    auto* p = dynamic_cast<CSetupRecordMotionPage_P6000*>(w.Open(SetupSwitch::RecordMotion));
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->ContinueLink());
    EXPECT_EQ(p->TabButton(CSetupRecordPage::kTabRate).GetCaption(), " Rate");
    RecordP6Click(p->TabButton(CSetupRecordPage::kTabRate));
    EXPECT_EQ(p->TabButton(CSetupRecordPage::kTabRate).GetCaption(), "Motion Rate");
    EXPECT_EQ(p->RegionButton().GetCaption(), "Continue Rate");
    // The others count their Continue 20: 140 used, nothing left for camera 1.
    RecordP6Drop(p->Slider(0), 30);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::motion_fps, 0) == 0; }));
    EXPECT_EQ(w.Rec().Get(db::motion_audio, 0), 0);
    // 482 shows the Continue rates; a drag there writes the Continue array.
    RecordP6Click(p->RegionButton());
    ASSERT_TRUE(ztest::PumpUntil([&] { return p->RateView() == 1; }));
    EXPECT_EQ(p->TabButton(CSetupRecordPage::kTabRate).GetCaption(), "Continue Rate");
    EXPECT_EQ(p->ValueText(1), "20 fps");
    RecordP6Drop(p->Slider(1), 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::audio_event_fps, 1) == 0; }));
    EXPECT_EQ(w.Rec().Get(db::motion_fps, 1), 15);
    // Another tab shows the Motion rate again; a resolution pick presets both rates.
    RecordP6Click(p->TabButton(CSetupRecordPage::kTabResolution));
    EXPECT_EQ(p->RateView(), 0);
    EXPECT_EQ(p->RegionButton().GetCaption(), " Region");
    RecordP6Click(p->ResolutionButton(0, kRes2Cif));
    const std::vector<std::uint8_t> split = P6000PresetSplit(kRes2Cif, 8, false, false);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(w.Rec().Get(db::motion_fps, c), split[static_cast<std::size_t>(c)]);
        EXPECT_EQ(w.Rec().Get(db::audio_event_fps, c), split[static_cast<std::size_t>(c)]);
    }
}

}  // namespace
