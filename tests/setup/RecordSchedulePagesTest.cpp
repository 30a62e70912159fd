// The Record > Schedule pages of every family: the record frame on the Schedule arrays with the
// family's rule, "Set" opening the weekly table, and the faults of the older pages mended (family 8's
// 1080P cap per row, family 2's one-camera groups capped to the slider's range).
#include <gtest/gtest.h>

#include <functional>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/record/RecordPageRegistry.h"
#include "setup/record/RecordRules.h"
#include "setup/record/RecordSchedulePages.h"
#include "setup/schedule/AreaSchedulePages.h"
#include "setup/schedule/ScheduleTablePage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// The family-3 preset for every budget, camera count, resolution and standard: runs of (count, rate).
TEST(RecordScheduleRules, P6000PresetWholeTable) {
    using Runs = std::vector<std::pair<int, int>>;
    // One expected result: the camera count n and the resolution code go in, with ext choosing the
    // larger budget. A run is a number of cameras followed by the rate they share, in camera
    // order, so the counts in each list must add up to n.
    struct Row {
        bool ext;
        int n, code;
        Runs ntsc, pal;
    };
    // Each row can be checked by hand: a list adds up to the budget, and cameras that get one
    // frame more come first. Without ext the NTSC totals are 30, 60 and 120 for 4CIF, 2CIF and
    // CIF, as in 14 x 2 + 2 x 1 = 30, and the PAL totals are 25, 50 and 100. With ext they double,
    // except for 4 cameras at CIF, which already stand at 30 or 25 each.
    const Row rows[] = {
        {false, 4, kRes4Cif, {{2, 8}, {2, 7}}, {{1, 7}, {3, 6}}},
        {false, 4, kRes2Cif, {{4, 15}}, {{2, 13}, {2, 12}}},
        {false, 4, kResCif, {{4, 30}}, {{4, 25}}},
        {false, 8, kRes4Cif, {{6, 4}, {2, 3}}, {{1, 4}, {7, 3}}},
        {false, 8, kRes2Cif, {{4, 8}, {4, 7}}, {{2, 7}, {6, 6}}},
        {false, 8, kResCif, {{8, 15}}, {{4, 13}, {4, 12}}},
        {false, 16, kRes4Cif, {{14, 2}, {2, 1}}, {{9, 2}, {7, 1}}},
        {false, 16, kRes2Cif, {{12, 4}, {4, 3}}, {{2, 4}, {14, 3}}},
        {false, 16, kResCif, {{8, 8}, {8, 7}}, {{4, 7}, {12, 6}}},
        {true, 4, kRes4Cif, {{4, 15}}, {{2, 13}, {2, 12}}},
        {true, 4, kRes2Cif, {{4, 30}}, {{4, 25}}},
        {true, 4, kResCif, {{4, 30}}, {{4, 25}}},
        {true, 8, kRes4Cif, {{4, 8}, {4, 7}}, {{2, 7}, {6, 6}}},
        {true, 8, kRes2Cif, {{8, 15}}, {{4, 13}, {4, 12}}},
        {true, 8, kResCif, {{8, 30}}, {{8, 25}}},
        {true, 16, kRes4Cif, {{12, 4}, {4, 3}}, {{2, 4}, {14, 3}}},
        {true, 16, kRes2Cif, {{8, 8}, {8, 7}}, {{4, 7}, {12, 6}}},
        {true, 16, kResCif, {{16, 15}}, {{8, 13}, {8, 12}}},
    };
    // Unrolls the runs into one byte per camera, so the comparison covers the order of the rates
    // and the length of the result as well as the total.
    auto expand = [](const Runs& runs) {
        std::vector<std::uint8_t> v;
        for (auto [n, r] : runs) v.insert(v.end(), static_cast<std::size_t>(n), static_cast<std::uint8_t>(r));
        return v;
    };
    for (const Row& r : rows) {
        // The third argument picks the standard: false here for NTSC, true below for PAL.
        EXPECT_EQ(P6000PresetSplit(r.code, r.n, false, r.ext), expand(r.ntsc))
            << r.ext << " " << r.n << " " << r.code;
        EXPECT_EQ(P6000PresetSplit(r.code, r.n, true, r.ext), expand(r.pal))
            << r.ext << " " << r.n << " " << r.code;
    }
}

// Puts a slider on a position through mouse input alone. It asks the slider which pixel means pos
// and clicks the first match, so it doesn't depend on the track's scale.
void RecordScheduleDrop(CSkinSlider& s, int pos) {
    for (int x = 0; x < 190; ++x)
        if (s.PixelToPos(x) == pos) {
            ztest::MouseClick(&s, CPoint(x, 4));
            return;
        }
    // No pixel in 0..189 gave the position: press inside the track and drag far past its right
    // end. This suits only the top position, so a test should not ask for a middle value that no
    // pixel reaches.
    ztest::MousePress(&s, CPoint(180, 4));
    ztest::MouseMove(&s, CPoint(1000, 4));
    ztest::MouseRelease(&s, CPoint(1000, 4));
}

// One remote setup dialog over a prepared record. The dialog holds a pointer to host, so dlg is
// declared after it and is destroyed first.
struct RecordScheduleWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    // The order matters: init fills the record in host byte order and can override the major
    // version, then the whole record is turned to network order. Changes by facts come after the
    // defaults of Connected, and everything is in place before the dialog is built.
    RecordScheduleWindow(int product, int channels, BYTE major, const std::function<void(DvrDB&)>& init,
                         const std::function<void(SetupFacts&)>& facts = {}) {
        db.Set(db::db_major, major);
        if (init) init(db);
        db.ToNetworkOrder();
        host.facts = Connected(product, channels);
        if (facts) facts(host.facts);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterRecordPages(*dlg);
        RegisterAreaSchedulePages(*dlg);
    }
    // Runs before the members are destroyed, so the window closes while the dialog object and its
    // host still exist.
    ~RecordScheduleWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // Creates the window on the first call only, later calls just switch the page. Returns null if
    // creation fails or the current page is not a record page, hence the asserts in the tests.
    CSetupRecordPage* Open() {
        if (!dlg->IsWindow()) {
            if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
            ztest::ShowAndWait(dlg.get());
        }
        dlg->ShowPage(SetupSwitch::RecordSchedule);
        return dynamic_cast<CSetupRecordPage*>(dlg->CurrentPage());
    }
    // Checks read the record through the dialog, where the pages make their changes, and not
    // through the db member.
    DbRecord& Rec() { return *dlg->m_pDB; }
};

void RecordScheduleClick(CWnd& w) {
    ztest::MouseClick(&w, CPoint(20, 8));
}

TEST(RecordSchedulePages, K7000CapsSnapsAndSetOpensTheTable) {
    // The 15 other cameras use up 15 x 7 x 4 = 420 of the budget, 4 being the weight of a 4CIF
    // frame.
    RecordScheduleWindow w(0, 16, 3, [](DvrDB& db) {
        for (int c = 1; c < 16; ++c) {
            db.Set(db::schedule_resolution, c, std::uint8_t{kRes4Cif});
            db.Set(db::schedule_fps, c, std::uint8_t{7});
        }
        // Audio starts on, otherwise the later check that rate 0 turns it off would prove nothing.
        db.Set(db::schedule_audio, 0, std::uint8_t{1});
    });
    CSetupRecordPage* p = w.Open();
    ASSERT_TRUE(dynamic_cast<CSetupRecordSchedulePage_K7000*>(p));
    EXPECT_EQ(p->CurrentTab(), CSetupRecordPage::kTabResolution);
    EXPECT_FALSE(p->CopyCamButton().IsWindowVisible());  // family 1
    EXPECT_TRUE(p->RegionButton().IsWindowVisible());
    // Used 420: camera 1 at 4CIF takes (480 - 420) / 4 = 15.
    ztest::MouseClick(&p->TabButton(CSetupRecordPage::kTabRate), CPoint(20, 8));
    RecordScheduleDrop(p->Slider(0), 30);
    // The new rate may reach the record only after more messages are handled, so the check pumps
    // them until it does.
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::schedule_fps, 0) == 15; }));
    // Dropped at 7 under a higher cap: the step below, 5.
    RecordScheduleDrop(p->Slider(0), 7);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::schedule_fps, 0) == 5; }));
    // To 0: audio goes off.
    RecordScheduleDrop(p->Slider(0), 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::schedule_fps, 0) == 0; }));
    EXPECT_EQ(w.Rec().Get(db::schedule_audio, 0), 0);
    // "4CIF" on camera 1 with the 15 others at 4CIF and 7: 15 again (the pick resets the rate).
    ztest::MouseClick(&p->TabButton(CSetupRecordPage::kTabResolution), CPoint(20, 8));
    RecordScheduleClick(p->ResolutionButton(0, kRes4Cif));
    EXPECT_EQ(w.Rec().Get(db::schedule_fps, 0), 15);
    // Nothing of the other modes moved.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(w.Rec().Get(db::normal_fps, c), 0);
    ztest::MouseClick(&p->RegionButton(), CPoint(20, 8));
    // Asks the dialog for its current page, since p still points to the page shown before the
    // click.
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return dynamic_cast<CSetupScheduleTablePage_K7000*>(w.dlg->CurrentPage()); }));
}

TEST(RecordSchedulePages, K7000OlderRecordsOpenOnRateAndFamily4HasCopyCam) {
    // With this older major version a frame counts once, whatever the resolution: 15 x 7 = 105.
    RecordScheduleWindow w(5, 16, 1, [](DvrDB& db) {
        for (int c = 1; c < 16; ++c) db.Set(db::schedule_fps, c, std::uint8_t{7});
    });
    CSetupRecordPage* p = w.Open();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->CurrentTab(), CSetupRecordPage::kTabRate);
    EXPECT_TRUE(p->CopyCamButton().IsWindowVisible());
    // The plain budget 120 less 105: 15, and 14 snaps to 10.
    RecordScheduleDrop(p->Slider(0), 30);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::schedule_fps, 0) == 15; }));
    // 14 lies below the cap of 15, so the result of 10 comes from the snapping alone.
    RecordScheduleDrop(p->Slider(0), 14);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::schedule_fps, 0) == 10; }));
}

TEST(RecordSchedulePages, VX3020NEachRowTakesItsOwnCap) {
    RecordScheduleWindow w(10, 16, 2, [](DvrDB& db) {
        db.Set(db::schedule_resolution, 0, std::uint8_t{kRes1080P});
        db.Set(db::schedule_resolution, 2, std::uint8_t{kRes720P});
        db.Set(db::schedule_resolution, 4, std::uint8_t{kRes720P});
    });
    CSetupRecordPage* p = w.Open();
    ASSERT_TRUE(dynamic_cast<CSetupRecordSchedulePage_VX3020N*>(p));
    EXPECT_TRUE(p->CopyCamButton().IsWindowVisible());
    ztest::MouseClick(&p->TabButton(CSetupRecordPage::kTabRate), CPoint(20, 8));
    // Ticked rows move together: one drop on camera 3's slider must write all three.
    for (int r : {0, 2, 4}) ztest::MouseClick(&p->RowCheck(r), CPoint(7, 7));
    // Camera 1 at 1080P keeps 20; cameras 3 and 5 are not lowered by it.
    RecordScheduleDrop(p->Slider(2), 30);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::schedule_fps, 2) == 30; }));
    // No new wait here: the other ticked rows must already be written once camera 3 is.
    EXPECT_EQ(w.Rec().Get(db::schedule_fps, 0), 20);
    EXPECT_EQ(w.Rec().Get(db::schedule_fps, 4), 30);
    // A pick of 1080P for camera 2 resets it to 25.
    ztest::MouseClick(&p->TabButton(CSetupRecordPage::kTabResolution), CPoint(20, 8));
    p->OpenResolutionList(1);
    // The next line goes through this pointer, so a list that failed to open has to stop the test.
    ASSERT_TRUE(w.dlg->m_pListPopup);
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[4], CPoint(5, 5));
    EXPECT_EQ(w.Rec().Get(db::schedule_resolution, 1), kRes1080P);
    EXPECT_EQ(w.Rec().Get(db::schedule_fps, 1), 25);
}

TEST(RecordSchedulePages, P6000SplitsTheBudget) {
    RecordScheduleWindow w(4, 16, 4, {});
    CSetupRecordPage* p = w.Open();
    ASSERT_TRUE(dynamic_cast<CSetupRecordSchedulePage_P6000*>(p));
    EXPECT_FALSE(p->CopyCamButton().IsWindowVisible());
    // One pick on camera 1 sets every camera. CIF shares 120 among 16: 7 each with 8 left over, so
    // the first eight get 8, as in the table above.
    RecordScheduleClick(p->ResolutionButton(0, kResCif));
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(w.Rec().Get(db::schedule_resolution, c), kResCif);
        EXPECT_EQ(w.Rec().Get(db::schedule_fps, c), c < 8 ? 8 : 7) << c;
    }
}

TEST(RecordSchedulePages, P7000OneCameraGroupsStayInTheSliderRange) {
    for (const bool pal : {false, true}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        // The standard has to be in the record before the dialog is built, so each pass makes a
        // new window.
        RecordScheduleWindow w(2, 4, 4, [&](DvrDB& db) { db.Set(db::video_standard, std::uint8_t{pal}); });
        CSetupRecordPage* p = w.Open();
        ASSERT_TRUE(dynamic_cast<CSetupRecordSchedulePage_P7000*>(p));
        // (120 / 1) / 1 would be 120: the field holds 0..30 (PAL 25).
        RecordScheduleClick(p->ResolutionButton(0, kResCif));
        EXPECT_EQ(w.Rec().Get(db::schedule_fps, 0), pal ? 25 : 30);
        RecordScheduleClick(p->ResolutionButton(1, kRes2Cif));
        EXPECT_EQ(w.Rec().Get(db::schedule_fps, 1), pal ? 25 : 30);
        RecordScheduleClick(p->ResolutionButton(2, kRes4Cif));
        EXPECT_EQ(w.Rec().Get(db::schedule_fps, 2), pal ? 25 : 30);
        // Camera 4 was never picked, so its 0 shows that the three picks stayed within their own
        // groups.
        EXPECT_EQ(w.Rec().Get(db::schedule_fps, 3), 0);
    }
}

}  // namespace
