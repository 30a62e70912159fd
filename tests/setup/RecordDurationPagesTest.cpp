// The Record > Duration pages: the record frame on the Duration arrays, whose Rate tab switches video
// and whose fourth tab sets the days; the days rules, the video-off audio clearing, camera enable and
// family 3's CIF groups.
#include <gtest/gtest.h>

#include <functional>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/record/RecordDurationPages.h"
#include "setup/record/RecordPageRegistry.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Families other than 3 round down to a multiple of five and family 3 rounds to the nearest ten,
// so 14 gives 10 in both while 15 gives 15 and 20. The range is held to 5..90, and family 3 still
// keeps 5 for positions up to 5, with 6 already giving 10.
TEST(RecordDurationRules, DaysRoundByFamily) {
    // position, families 1/2/4/8/10, family 3
    const int cases[][3] = {{0, 5, 5},    {4, 5, 5},    {5, 5, 5},    {6, 5, 10},   {9, 5, 10},
                            {10, 10, 10}, {11, 10, 10}, {14, 10, 10}, {15, 15, 20}, {24, 20, 20},
                            {25, 25, 30}, {84, 80, 80}, {85, 85, 90}, {89, 85, 90}, {90, 90, 90},
                            {-3, 5, 5},   {200, 90, 90}};
    for (const auto& c : cases) {
        EXPECT_EQ(DurationDays(c[0], false), c[1]) << c[0];
        EXPECT_EQ(DurationDays(c[0], true), c[2]) << c[0];
    }
}

// Clicks the first pixel in 0..189 that the slider maps to pos. When no pixel maps to it, the
// fallback drags far past the right edge and ignores pos, so callers should pass a position the
// track can show unless they want the far end.
void RecordDurationDrop(CSkinSlider& s, int pos) {
    for (int x = 0; x < 190; ++x)
        if (s.PixelToPos(x) == pos) {
            ztest::MouseClick(&s, CPoint(x, 4));
            return;
        }
    ztest::MousePress(&s, CPoint(180, 4));
    ztest::MouseMove(&s, CPoint(1000, 4));
    ztest::MouseRelease(&s, CPoint(1000, 4));
}

// The dialog is given the address of host, so host is declared before dlg and is destroyed after
// it.
struct RecordDurationWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    RecordDurationWindow(int product, int channels, BYTE major, BYTE minor,
                         const std::function<void(DvrDB&)>& init,
                         const std::function<void(SetupFacts&)>& facts = {}) {
        // Fields are set as plain values first and the whole record is converted once by
        // ToNetworkOrder, so anything a test wants in the record must be written in init, before
        // that call.
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        // Tests may pass {} for either hook. Calling an empty std::function throws, hence the
        // checks here and on facts.
        if (init) init(db);
        db.ToNetworkOrder();
        host.facts = Connected(product, channels);
        // Runs after Connected has filled the facts, so a test can override a single one, such as
        // hello15.
        if (facts) facts(host.facts);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterRecordPages(*dlg);
    }
    // The window goes while host and db still exist, because members are destroyed only after this
    // body has run.
    ~RecordDurationWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // Creates the window on the first call and only switches the page on later ones. The result is
    // null when creation fails or the current page is of another class, so each test asserts it
    // before use.
    CSetupRecordPage* Open() {
        if (!dlg->IsWindow()) {
            if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
            ztest::ShowAndWait(dlg.get());
        }
        dlg->ShowPage(SetupSwitch::RecordDuration);
        return dynamic_cast<CSetupRecordPage*>(dlg->CurrentPage());
    }
    // Reads the dialog's working record. The fixture's own db is no substitute, as it is left in
    // network order and does not receive the edits.
    DbRecord& Rec() { return *dlg->m_pDB; }
};

void RecordDurationClick(CWnd& w) {
    ztest::MouseClick(&w, CPoint(20, 8));
}

void RecordDurationTab(CSetupRecordPage& p, int tab) {
    ztest::MouseClick(&p.TabButton(tab), CPoint(20, 8));
}

// The record starts with camera index 2 disabled but its video and audio on, and with 200 days,
// which is beyond the 90 the page can show. Both let the test tell what opening a tab writes from
// what a click writes.
TEST(RecordDurationPages, K7000VideoAudioAndDays) {
    RecordDurationWindow w(0, 16, 3, 14, [](DvrDB& db) {
        for (int c = 0; c < 16; ++c) {
            db.Set(db::cam_enable, c, static_cast<std::uint8_t>(c == 2 ? 0 : 1));
            db.Set(db::duration_video, c, std::uint8_t{1});
            db.Set(db::duration_audio, c, std::uint8_t{1});
        }
        db.Set(db::duration_days, std::uint8_t{200});
    });
    CSetupRecordPage* p = w.Open();
    ASSERT_TRUE(dynamic_cast<CSetupRecordDurationPage_K7000*>(p));
    EXPECT_EQ(p->CurrentTab(), CSetupRecordPage::kTabResolution);
    EXPECT_TRUE(p->CopyCamButton().IsWindowVisible());  // family 1 too
    // A resolution pick writes its code and nothing else.
    RecordDurationClick(p->ResolutionButton(0, kResCif));
    EXPECT_EQ(w.Rec().Get(db::duration_resolution, 0), kResCif);
    EXPECT_EQ(w.Rec().Get(db::duration_video, 0), 1);
    // Video: the disabled camera 3 is switched off and left out of Select all.
    RecordDurationTab(*p, CSetupRecordPage::kTabRate);
    // Nothing was clicked in this row: opening the tab alone writes the 0 for a disabled camera.
    EXPECT_EQ(w.Rec().Get(db::duration_video, 2), 0);
    EXPECT_FALSE(p->Slider(0).IsWindowVisible());
    EXPECT_TRUE(p->AudioOn(0).IsWindowVisible());
    ztest::MouseClick(&p->SelectAllButton(), CPoint(20, 8));
    // Bit c stands for camera index c, so leaving out index 2 clears bit value 4 and the mask is
    // 0xFFFB.
    EXPECT_EQ(p->CheckedMask(), 0xFFFFu & ~4u);
    ztest::MouseClick(&p->UnselectAllButton(), CPoint(20, 8));
    // Video off on camera 1 alone keeps its audio until the Audio tab opens.
    RecordDurationClick(p->AudioOff(0));
    EXPECT_EQ(w.Rec().Get(db::duration_video, 0), 0);
    EXPECT_EQ(w.Rec().Get(db::duration_video, 1), 1);
    EXPECT_EQ(w.Rec().Get(db::duration_audio, 0), 1);
    RecordDurationTab(*p, CSetupRecordPage::kTabAudio);
    EXPECT_EQ(w.Rec().Get(db::duration_audio, 0), 0);
    EXPECT_EQ(w.Rec().Get(db::duration_audio, 2), 0);
    EXPECT_EQ(w.Rec().Get(db::duration_audio, 1), 1);
    // Select all and On: the video-off rows keep audio off.
    ztest::MouseClick(&p->SelectAllButton(), CPoint(20, 8));
    // Off comes first so that the 1s checked below must have been written by the On click and are
    // not left over from the start values.
    RecordDurationClick(p->AudioOff(1));
    RecordDurationClick(p->AudioOn(1));
    for (int c = 0; c < 16; ++c) EXPECT_EQ(w.Rec().Get(db::duration_audio, c), c == 0 || c == 2 ? 0 : 1) << c;
    // Days: shown at 90 and kept until a move; then multiples of five.
    RecordDurationTab(*p, CSetupRecordPage::kTabSensitivity);
    EXPECT_EQ(p->ValueText(0), "90 days");
    EXPECT_FALSE(p->Slider(1).IsWindowVisible());
    EXPECT_FALSE(p->RowCheck(0).IsWindowVisible());
    EXPECT_FALSE(p->SelectAllButton().IsWindowVisible());
    EXPECT_EQ(w.Rec().Get(db::duration_days), 200);
    // Position 7 rounds down to 5, and 87 further down becomes 85. The record is polled while
    // messages are pumped, so the test does not depend on the write happening inside the mouse
    // call.
    RecordDurationDrop(p->Slider(0), 7);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::duration_days) == 5; }));
    RecordDurationDrop(p->Slider(0), 87);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::duration_days) == 85; }));
    EXPECT_EQ(p->ValueText(0), "85 days");
}

// At version 1.0 the Resolution tab is disabled, so the page opens on the Rate tab instead. Video
// is on for all sixteen cameras, which means the zeros expected from camera index 4 up come from
// the four audio rows and not from the video-off rule.
TEST(RecordDurationPages, K7000HalfBudgetAudioRowsAndOlderRecords) {
    RecordDurationWindow w(1, 16, 1, 0, [](DvrDB& db) {
        for (int c = 0; c < 16; ++c) db.Set(db::duration_video, c, std::uint8_t{1});
    });
    CSetupRecordPage* p = w.Open();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->CurrentTab(), CSetupRecordPage::kTabRate);
    EXPECT_FALSE(p->TabButton(CSetupRecordPage::kTabResolution).IsWindowEnabled());
    RecordDurationTab(*p, CSetupRecordPage::kTabAudio);
    EXPECT_TRUE(p->AudioOn(3).IsWindowVisible());
    EXPECT_FALSE(p->AudioOn(4).IsWindowVisible());
    ztest::MouseClick(&p->SelectAllButton(), CPoint(20, 8));
    RecordDurationClick(p->AudioOn(0));
    for (int c = 0; c < 16; ++c) EXPECT_EQ(w.Rec().Get(db::duration_audio, c), c < 4 ? 1 : 0) << c;
}

// With hello15 at 0 the cameras work in groups of four. A CIF pick in row 0 reaches all sixteen
// cameras, and the single video flag at index 5 spreads to its whole group, 4 to 7.
TEST(RecordDurationPages, P6000CifGroupsAndDaysInTens) {
    RecordDurationWindow w(
        4, 16, 4, 6, [](DvrDB& db) { db.Set(db::duration_video, 5, std::uint8_t{1}); },
        [](SetupFacts& f) { f.hello15 = 0; });
    CSetupRecordPage* p = w.Open();
    ASSERT_TRUE(dynamic_cast<CSetupRecordDurationPage_P6000*>(p));
    RecordDurationClick(p->ResolutionButton(0, kResCif));
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(w.Rec().Get(db::duration_resolution, c), kResCif);
        EXPECT_EQ(w.Rec().Get(db::duration_video, c), c >= 4 && c < 8 ? 1 : 0) << c;
    }
    RecordDurationTab(*p, CSetupRecordPage::kTabRate);
    EXPECT_FALSE(p->RowCheck(0).IsWindowVisible());
    // Row 6 belongs to the group 4 to 7, the only one with video on, so one Off click leaves all
    // sixteen flags at 0.
    RecordDurationClick(p->AudioOff(6));
    for (int c = 0; c < 16; ++c) EXPECT_EQ(w.Rec().Get(db::duration_video, c), 0) << c;
    RecordDurationTab(*p, CSetupRecordPage::kTabSensitivity);
    // Positions 14 and 15 lie on either side of the rounding step: family 3 stores 10 for the
    // first and 20 for the second.
    RecordDurationDrop(p->Slider(0), 14);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::duration_days) == 10; }));
    RecordDurationDrop(p->Slider(0), 15);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.Rec().Get(db::duration_days) == 20; }));
}

// The same record and pick as the test before, but with hello15 at 1: the flag at index 5 stays
// alone instead of filling 4 to 7.
TEST(RecordDurationPages, P6000WithoutTheGroupRuleKeepsVideo) {
    RecordDurationWindow w(
        4, 16, 4, 6, [](DvrDB& db) { db.Set(db::duration_video, 5, std::uint8_t{1}); },
        [](SetupFacts& f) { f.hello15 = 1; });
    CSetupRecordPage* p = w.Open();
    ASSERT_TRUE(p);
    RecordDurationClick(p->ResolutionButton(0, kResCif));
    for (int c = 0; c < 16; ++c) EXPECT_EQ(w.Rec().Get(db::duration_video, c), c == 5 ? 1 : 0) << c;
}

TEST(RecordDurationPages, P7000GroupsAndVX3020NList) {
    {
        RecordDurationWindow w(3, 8, 4, 8, {});
        CSetupRecordPage* p = w.Open();
        ASSERT_TRUE(dynamic_cast<CSetupRecordDurationPage_P7000*>(p));
        RecordDurationClick(p->ResolutionButton(0, kRes2Cif));
        // One pick in row 0 sets the group 0 to 3 and leaves 4 to 7 at 0. Video was off everywhere
        // and must stay so.
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(w.Rec().Get(db::duration_resolution, c), c < 4 ? kRes2Cif : 0) << c;
        for (int c = 0; c < 16; ++c) EXPECT_EQ(w.Rec().Get(db::duration_video, c), 0);
        RecordDurationTab(*p, CSetupRecordPage::kTabAudio);
        EXPECT_TRUE(p->AudioOn(3).IsWindowVisible());
        EXPECT_FALSE(p->AudioOn(4).IsWindowVisible());
    }
    {
        RecordDurationWindow w(30, 16, 2, 0, {});
        CSetupRecordPage* p = w.Open();
        ASSERT_TRUE(dynamic_cast<CSetupRecordDurationPage_VX3020N*>(p));
        EXPECT_TRUE(p->CopyCamButton().IsWindowVisible());
        p->OpenResolutionList(2);
        ASSERT_TRUE(w.dlg->m_pListPopup);
        // The fourth entry of this model's list is 960H. The pick is made for camera index 2 and
        // must not turn on its video.
        ztest::MouseClick(&w.dlg->m_pListPopup->m_label[3], CPoint(5, 5));
        EXPECT_EQ(w.Rec().Get(db::duration_resolution, 2), kRes960H);
        EXPECT_EQ(w.Rec().Get(db::duration_video, 2), 0);
    }
}

}  // namespace
