// The families 1 and 4 record pages in the setup window, driven by clicks offscreen: the budget caps a
// drag, checked rows share a change, a 0 rate turns audio off, the Audio tab's clearing, camera enable,
// sensitivity, the older records' Rate-only opening and the family's buttons.
#include <gtest/gtest.h>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupTestPage.h"
#include "setup/record/CopyCamPage.h"
#include "setup/record/RecordPageRegistry.h"
#include "setup/record/RecordPagesK7000.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Drops a slider's thumb at `pos` as the mouse does: a click where its pixel mapping reads `pos`, or
// for the far end, which lies past the last pixel, a drag beyond it.
void RecordK7000Drop(CSkinSlider& s, int pos) {
    for (int x = 0; x < 190; ++x)
        if (s.PixelToPos(x) == pos) {
            ztest::MouseClick(&s, CPoint(x, 4));
            return;
        }
    ztest::MousePress(&s, CPoint(180, 4));
    ztest::MouseMove(&s, CPoint(1000, 4));
    ztest::MouseRelease(&s, CPoint(1000, 4));
}

struct RecordK7000Window {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    // `init` edits the record in host order before it goes to the window in network order.
    RecordK7000Window(int product, int channels, BYTE major, BYTE minor,
                      const std::function<void(DvrDB&)>& init) {
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        if (init) init(db);
        db.ToNetworkOrder();
        host.facts = Connected(product, channels);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterRecordPages(*dlg);
    }
    ~RecordK7000Window() {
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

void RecordK7000All(DvrDB& db, const DbU8& res, std::uint8_t code, const DbU8& fps, std::uint8_t rate) {
    for (int c = 0; c < 16; ++c) {
        db.Set(res, c, code);
        db.Set(fps, c, rate);
    }
}

// A drag of row r's slider to `pos`, handled once the page stored something for it or `done` holds.
void RecordK7000Drag(CSetupRecordPage& p, int r, int pos) {
    CSkinSlider& s = p.Slider(r);
    RecordK7000Drop(s, pos);
    ztest::Pump();
}

void RecordK7000Click(CWnd& w) {
    ztest::MouseClick(&w, CPoint(20, 8));
}

TEST(RecordPagesK7000, NormalDragIsCappedAndCheckedRowsShareIt) {
    // NTSC, 16 cameras at 2CIF and 15 fps: camera 1 to 30 gives (480 - 450) / 2 = 15.
    RecordK7000Window w(0, 16, 3, 0, [](DvrDB& db) {
        RecordK7000All(db, db::normal_resolution, kRes2Cif, db::normal_fps, 15);
        for (int c = 0; c < 16; ++c) db.Set(db::normal_audio, c, 1);
    });
    CSetupRecordPage* p = w.Open(SetupSwitch::RecordNormal);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->CurrentTab(), CSetupRecordPage::kTabResolution);
    RecordK7000Click(p->TabButton(CSetupRecordPage::kTabRate));
    ASSERT_EQ(p->CurrentTab(), CSetupRecordPage::kTabRate);
    // A drop past what the budget leaves stores the cap.
    RecordK7000Drag(*p, 0, 30);
    ASSERT_TRUE(ztest::PumpUntil([&] { return p->ValueText(0) == "15 fps"; }));
    EXPECT_EQ(w.Rec().Get(db::normal_fps, 0), 15);
    EXPECT_EQ(p->Slider(0).m_nPos, 15);
    // Three rows checked; the unchecked row 5 moves alone.
    for (int r : {1, 2, 3}) ztest::MouseClick(&p->RowCheck(r), CPoint(7, 7));
    ASSERT_TRUE(ztest::PumpUntil([&] { return p->CheckedMask() == 0xEu; }));
    RecordK7000Drag(*p, 5, 3);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::normal_fps, 5) == 3; }));
    for (int r : {1, 2, 3}) EXPECT_EQ(w.Rec().Get(db::normal_fps, r), 15);
    // A checked row to 0: all three stop recording, their audio goes off and its switches with it.
    RecordK7000Drag(*p, 2, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::normal_fps, 1) == 0; }));
    for (int r : {1, 2, 3}) {
        EXPECT_EQ(w.Rec().Get(db::normal_fps, r), 0);
        EXPECT_EQ(w.Rec().Get(db::normal_audio, r), 0);
        EXPECT_FALSE(p->AudioOn(r).IsButtonEnabled());
    }
    EXPECT_EQ(w.Rec().Get(db::normal_audio, 0), 1);
    // A tab switch clears the checks.
    RecordK7000Click(p->TabButton(CSetupRecordPage::kTabAudio));
    EXPECT_EQ(p->CheckedMask(), 0u);
    // Family 1 has no Copy Cam.
    EXPECT_FALSE(p->CopyCamButton().IsWindowVisible());
}

TEST(RecordPagesK7000, AudioTabClearsSilentCamerasAndOnSkipsThem) {
    RecordK7000Window w(0, 8, 3, 0, [](DvrDB& db) {
        RecordK7000All(db, db::motion_resolution, kResCif, db::motion_fps, 5);
        db.Set(db::motion_fps, 2, 0);
        db.Set(db::motion_audio, 2, 1);  // as received: audio on a camera that does not record
    });
    CSetupRecordPage* p = w.Open(SetupSwitch::RecordMotion);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->RowCount(), 8);
    EXPECT_FALSE(p->RowCheck(8).IsWindowVisible());
    EXPECT_EQ(w.Rec().Get(db::motion_audio, 2), 1);  // nothing is rewritten before the Audio tab
    RecordK7000Click(p->TabButton(CSetupRecordPage::kTabAudio));
    EXPECT_EQ(w.Rec().Get(db::motion_audio, 2), 0);
    EXPECT_FALSE(p->AudioOn(2).IsButtonEnabled());
    EXPECT_FALSE(p->RowCheck(2).IsWindowEnabled());
    // Select all leaves the silent row out; On on a checked row reaches the others but not row 3.
    RecordK7000Click(p->SelectAllButton());
    EXPECT_EQ(p->CheckedMask(), 0xFBu);
    RecordK7000Click(p->AudioOn(0));
    for (int r = 0; r < 8; ++r) EXPECT_EQ(w.Rec().Get(db::motion_audio, r), r == 2 ? 0 : 1) << r;
    EXPECT_EQ(w.Rec().Get(db::motion_audio, 8), 0);  // past the camera count
    // Off on an unchecked row reaches that row alone.
    RecordK7000Click(p->UnselectAllButton());
    ztest::MouseClick(&p->RowCheck(4), CPoint(7, 7));
    RecordK7000Click(p->AudioOff(6));
    EXPECT_EQ(w.Rec().Get(db::motion_audio, 6), 0);
    EXPECT_EQ(w.Rec().Get(db::motion_audio, 4), 1);
}

TEST(RecordPagesK7000, CameraEnableZeroesDisabledCamerasOnTheRateTab) {
    // Family 1 above 3.13 honours camera enable.
    RecordK7000Window w(0, 4, 3, 14, [](DvrDB& db) {
        RecordK7000All(db, db::normal_resolution, kResCif, db::normal_fps, 10);
        for (int c = 0; c < 16; ++c) db.Set(db::cam_enable, c, c == 2 ? 0 : 1);
    });
    CSetupRecordPage* p = w.Open(SetupSwitch::RecordNormal);
    ASSERT_TRUE(p);
    EXPECT_EQ(w.Rec().Get(db::normal_fps, 2), 10);
    RecordK7000Click(p->TabButton(CSetupRecordPage::kTabRate));
    EXPECT_EQ(w.Rec().Get(db::normal_fps, 2), 0);
    EXPECT_FALSE(p->Slider(2).IsWindowEnabled());
    EXPECT_EQ(p->ValueText(2), "0 fps");
    RecordK7000Click(p->SelectAllButton());
    EXPECT_EQ(p->CheckedMask(), 0xBu);
}

TEST(RecordPagesK7000, SensitivityDropStoresTheLevelWhereItLands) {
    RecordK7000Window w(5, 16, 3, 8, [](DvrDB& db) {
        for (int c = 0; c < 16; ++c) db.Set(db::audio_event_sensitivity, c, c == 1 ? 7 : 2);
    });
    CSetupRecordPage* p = w.Open(SetupSwitch::RecordAudioEvent);
    ASSERT_TRUE(p);
    RecordK7000Click(p->TabButton(CSetupRecordPage::kTabSensitivity));
    EXPECT_EQ(p->Slider(0).m_nPos, 1);
    EXPECT_EQ(p->ValueText(0), "Low");
    EXPECT_EQ(p->ValueText(1), "");  // an unknown code shows nothing and stays
    EXPECT_EQ(w.Rec().Get(db::audio_event_sensitivity, 1), 7);
    const struct {
        int pos;
        std::uint8_t code;
        const char* text;
    } drops[] = {{2, 1, "Medium"}, {3, 0, "High"}, {0, 2, "Low"}, {1, 2, "Low"}};
    for (const auto& d : drops) {
        RecordK7000Drag(*p, 0, d.pos);
        ASSERT_TRUE(ztest::PumpUntil([&] { return p->ValueText(0) == d.text; })) << d.pos;
        EXPECT_EQ(w.Rec().Get(db::audio_event_sensitivity, 0), d.code) << d.pos;
    }
    // Family 4 shows Copy Cam; it opens the Copy Cam page.
    ASSERT_TRUE(p->CopyCamButton().IsWindowVisible());
    RecordK7000Click(p->CopyCamButton());
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupCopyCamPage*>(w.dlg->CurrentPage()); }));
    EXPECT_EQ(w.dlg->CurrentPage()->Slot(), FindSetupPage(SetupSwitch::CopyCam, MF_M7000)->slot);
    EXPECT_EQ(dynamic_cast<CSetupCopyCamPage*>(w.dlg->CurrentPage())->Type(), 4);  // Audio Event
}

TEST(RecordPagesK7000, ResolutionPickRefillsByAlarmMode) {
    // Motion, alarm mode Normal: CIF sets the full rate although the others use the whole budget.
    for (const std::uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        RecordK7000Window w(0, 16, 3, 2, [mode](DvrDB& db) {
            RecordK7000All(db, db::motion_resolution, kRes4Cif, db::motion_fps, 10);
            db.Set(db::alarm_mode, mode);
        });
        CSetupRecordPage* p = w.Open(SetupSwitch::RecordMotion);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->RegionButton().IsWindowVisible());
        RecordK7000Click(p->ResolutionButton(0, kResCif));
        EXPECT_EQ(w.Rec().Get(db::motion_resolution, 0), kResCif);
        EXPECT_EQ(p->ResolutionButton(0, kResCif).m_nState, 1);
        EXPECT_EQ(w.Rec().Get(db::motion_fps, 0), mode == 0 ? 30 : 0);  // 15 x 40 units already used
        EXPECT_EQ(w.Rec().Get(db::motion_fps, 1), 10);
    }
}

TEST(RecordPagesK7000, OlderRecordsOpenOnRateWithThePlainBudget) {
    // 1.5, global resolution 2CIF: 240 plain frames; 15 others at 15 leave 15.
    RecordK7000Window w(1, 8, 1, 5, [](DvrDB& db) {
        db.Set(db::pre_alarm_resolution, kRes2Cif);
        RecordK7000All(db, db::normal_resolution, kRes4Cif, db::normal_fps, 15);
    });
    CSetupRecordPage* p = w.Open(SetupSwitch::RecordNormal);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->CurrentTab(), CSetupRecordPage::kTabRate);
    EXPECT_FALSE(p->TabButton(CSetupRecordPage::kTabResolution).IsButtonEnabled());
    RecordK7000Click(p->TabButton(CSetupRecordPage::kTabResolution));
    EXPECT_EQ(p->CurrentTab(), CSetupRecordPage::kTabRate);
    // Sub-model 1 (product 1), 8 cameras: plain budget 120, the 7 others use 105: 30 gives 15.
    RecordK7000Drag(*p, 0, 30);
    ASSERT_TRUE(ztest::PumpUntil([&] { return p->ValueText(0) == "15 fps"; }));
    EXPECT_EQ(w.Rec().Get(db::normal_fps, 0), 15);
    // Its Audio tab has the first four rows.
    EXPECT_EQ(p->AudioRowCount(), 4);
    RecordK7000Click(p->TabButton(CSetupRecordPage::kTabAudio));
    EXPECT_TRUE(p->AudioOn(3).IsWindowVisible());
    EXPECT_FALSE(p->AudioOn(4).IsWindowVisible());
    EXPECT_FALSE(p->RowCheck(4).IsWindowVisible());
}

}  // namespace
