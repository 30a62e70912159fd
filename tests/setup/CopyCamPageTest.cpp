// Copy Cam: the bytes a copy of each record type writes, against offsets written out by hand; the copies
// the record rules refuse, which write nothing; and the page in the setup window, reached by the record
// page's button, copying, refusing with a box and cancelling by clicks.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "platform/resources/ResourceStrings.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupTestPage.h"
#include "setup/record/RecordPage.h"
#include "setup/record/RecordPageRegistry.h"
#include "setup/schedule/AreaSchedulePages.h"
#include "setup/record/CopyCamPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// Copies the record's bytes so that a later state can be compared with it. The braces hold two
// pointers, which the vector takes as a range and not as two elements.
std::vector<BYTE> CopyCamBytes(const DbRecord& db) {
    return {db.Bytes(), db.Bytes() + db.Size()};
}

// Every byte of the per-camera arrays and of the preset block takes a value of its own (small, so no
// rule of family 8 without 1080P is near), the rest stays 0.
void CopyCamFill(DvrDB& db) {
    // These offsets are the first bytes of the resolution arrays, one byte per camera. The
    // remainder by 3 keeps the codes at 0, 1 and 2.
    const int resolutions[] = {4044, 4060, 4076, 4092, 4108, 4124, 11648, 11744};
    const int others[] = {656,  672,  688,  704,  720,  736,   752,   2352,  2368,
                          2552, 2568, 2584, 2616, 2632, 11664, 11680, 11760, 11776};
    for (int c = 0; c < 16; ++c) {
        for (const int s : resolutions) db.Bytes()[s + c] = static_cast<BYTE>(c % 3);
        // Gives 1 to 19. Sixteen neighbours in a cycle of 19 all differ, so within one array a
        // byte taken from the wrong camera is noticed; byte 723 holds 1 + 723 % 19 = 2.
        for (const int s : others) db.Bytes()[s + c] = static_cast<BYTE>(1 + (s + c) % 19);
    }
    // The preset block is 256 bytes long: two tables of 16 cameras by 4 bytes, at 6280 and 6344,
    // then one of 16 by 4 two-byte numbers at 6408.
    for (int i = 6280; i < 6536; ++i) db.Bytes()[i] = static_cast<BYTE>(0x20 + i % 200);
}

// One copy and its full effect. Offsets missing from the map are expected to keep their value, so
// the map must list each byte the copy changes.
struct CopyCamBytesCase {
    const char* name;
    // In order: record type, profile, whether the profile arrays are used, camera count, source
    // camera and a bit mask of targets. Cameras count from 0. The types in use are 0 Normal, 1
    // Alarm, 2 Motion, 3 Schedule, 4 Audio Event and 5 Duration.
    CopyCamRequest req;
    std::map<int, int> copies;  // byte offset -> the offset whose value it takes
};

// Builds the map for arrays with one byte per camera: in each array, byte `to` takes the value of
// byte `from`. Start 4060 from 2 to 5 gives 4065 <- 4062.
std::map<int, int> CopyCamRows(std::initializer_list<int> starts, int from, std::initializer_list<int> to) {
    std::map<int, int> m;
    for (const int s : starts)
        for (const int t : to) m[s + t] = s + from;
    return m;
}

// Runs each record type on a filled record and compares the whole record afterwards, so a copy
// that misses an array and one that spills into a neighbour both fail. The expected offsets are
// written by hand and not taken from the field table, which keeps a mistake there from hiding
// itself.
TEST(CopyCam, EachTypeCopiesItsArraysAndNothingElse) {
    std::map<int, int> alarm = CopyCamRows({4060, 688, 704}, 2, {5});
    for (int k = 0; k < 4; ++k) {  // row 5's preset links take row 2's, both bytes of each number
        // Four bytes per camera put row 5 at 5 * 4 = 20 and row 2 at 2 * 4 = 8. In the table at
        // 6408 a camera takes eight bytes, hence 40 and 16.
        alarm[6280 + 20 + k] = 6280 + 8 + k;
        alarm[6344 + 20 + k] = 6344 + 8 + k;
        alarm[6408 + 40 + 2 * k] = 6408 + 16 + 2 * k;
        alarm[6408 + 40 + 2 * k + 1] = 6408 + 16 + 2 * k + 1;
    }
    // In the first case camera 3 is source and also ticked as a target; it adds nothing to the
    // map. Its resolution at 4076 + 3 = 4079 goes to 4077 and 4084. For Normal, profile 2 lies 2 *
    // 48 = 96 bytes after profile 0, so 11648 becomes 11744.
    const CopyCamBytesCase cases[] = {
        {"Motion 3 -> 1, 8",
         {2, 0, false, 16, 3, (1u << 1) | (1u << 8) | (1u << 3)},
         {{4077, 4079},
          {4084, 4079},
          {721, 723},
          {728, 723},
          {737, 739},
          {744, 739},
          {753, 755},
          {760, 755}}},
        {"Alarm 2 -> 5 with its preset links", {1, 0, false, 16, 2, 1u << 5}, alarm},
        {"Normal (TL), plain arrays", {0, 2, false, 16, 3, 1u << 0}, CopyCamRows({4044, 656, 672}, 3, {0})},
        {"Normal (TL), profile 2", {0, 2, true, 16, 3, 1u << 0}, CopyCamRows({11744, 11760, 11776}, 3, {0})},
        {"Schedule", {3, 0, false, 16, 15, 1u << 14}, CopyCamRows({4092, 2352, 2368}, 15, {14})},
        {"Audio Event",
         {4, 0, false, 16, 0, 0xFFFFu},
         CopyCamRows({4108, 2552, 2568, 2584}, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
        {"Duration", {5, 0, false, 16, 1, 1u << 0}, CopyCamRows({4124, 2616, 2632}, 1, {0})},
        {"4 cameras: targets past them are never written",
         {2, 0, false, 4, 3, (1u << 1) | (1u << 8)},
         CopyCamRows({4076, 720, 736, 752}, 3, {1})},
    };
    // The enable flag is off, so these cases need no camera states in the record and test the
    // copying alone.
    const CopyCamRules rules{MF_VX3020N, 0, 6, 3, false};
    for (const CopyCamBytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        DvrDB db;
        CopyCamFill(db);
        const std::vector<BYTE> before = CopyCamBytes(db);
        EXPECT_EQ(CopyCamApply(db, c.req, rules), CopyCamOutcome::Copied);
        for (std::size_t i = 0; i < before.size(); ++i) {
            const auto it = c.copies.find(static_cast<int>(i));
            // Expected values come from the snapshot taken before the copy, so they do not depend
            // on the order in which targets were written.
            const BYTE want = it == c.copies.end() ? before[i] : before[static_cast<std::size_t>(it->second)];
            ASSERT_EQ(db.Bytes()[i], want) << "byte " << i;
        }
    }
    // Only the source ticked, or nothing: no target, nothing written.
    for (const unsigned targets : {1u << 3, 0u}) {
        DvrDB db;
        CopyCamFill(db);
        const std::vector<BYTE> before = CopyCamBytes(db);
        // Having no target is an outcome of its own, separate from Copied and from the refusals. A
        // tick on the source alone counts as none.
        EXPECT_EQ(CopyCamApply(db, {2, 0, false, 16, 3, targets}, rules), CopyCamOutcome::NoTarget);
        EXPECT_EQ(CopyCamBytes(db), before);
    }
}

// Families 1 and 4, NTSC: 16 cameras at CIF and 15 fps (240 units) with camera 3 at 4CIF and 30 fps;
// copying it to one camera makes 450 units, to two 555.
void CopyCamBudgetRecord(DvrDB& db, int resolution, int rate) {
    // The two numbers are offsets of the arrays to fill, which lets one helper serve Normal and
    // Motion. A 4CIF frame counts as four CIF frames, so the record starts at 15 * 15 + 4 * 30 =
    // 345. Each copy of camera 3 swaps 15 units for 120 and adds 105: 450 after one, 555 after
    // two.
    for (int c = 0; c < 16; ++c) {
        db.Bytes()[resolution + c] = kResCif;
        db.Bytes()[rate + c] = 15;
    }
    db.Bytes()[resolution + 3] = kRes4Cif;
    db.Bytes()[rate + 3] = 30;
}

// One attempt under given rules. `init` prepares a fresh record for each case, so no case sees
// what another one wrote.
struct CopyCamRefusalCase {
    const char* name;
    CopyCamRules rules;
    CopyCamRequest req;
    std::function<void(DvrDB&)> init;
    CopyCamOutcome want;
};

// Puts each rule next to a case that just escapes it, by changing one thing: the model, the video
// standard, the alarm mode, the flag, the rate or the target. That shows which condition the
// refusal hangs on.
TEST(CopyCam, ACopyThatBreaksARecordRuleIsRefusedAndWritesNothing) {
    // Bits count cameras from 0, while the case names count from 1: bit 8 is the ninth camera, the
    // disabled one in the enable cases.
    constexpr unsigned k1 = 1u << 1, k1And8 = (1u << 1) | (1u << 8), k0 = 1u << 0;
    const CopyCamRules fam4{MF_M7000, 0, 5, 3, false};
    CopyCamRules fam4Half = fam4;
    // With subModel 1 the limit falls from 480 to 240, so the copy that makes 450 turns from
    // allowed to refused.
    fam4Half.subModel = 1;
    CopyCamRules fam4Enable = fam4;
    fam4Enable.camEnable = true;
    const CopyCamRules fam8{MF_VX3020N, 0, 6, 3, true}, fam10{MF_TW7000, 0, 6, 3, true};
    auto normal = [](DvrDB& db) { CopyCamBudgetRecord(db, 4044, 656); };
    auto motion = [](int mode) {
        // The mode is captured by value because the returned function runs after motion() has
        // returned; a reference would then point at a dead parameter.
        return [mode](DvrDB& db) {
            CopyCamBudgetRecord(db, 4076, 720);
            db.Set(db::alarm_mode, static_cast<std::uint32_t>(mode));
        };
    };
    // Camera 9 disabled; camera 4 records at `rate` (its rate array at `off`), its resolution and
    // sensitivity differ from the others'.
    auto enabled = [](int off, int rate) {
        return [off, rate](DvrDB& db) {
            for (int c = 0; c < 16; ++c) db.Set(db::cam_enable, c, 1);
            db.Set(db::cam_enable, 8, 0);
            db.Bytes()[off + 3] = static_cast<BYTE>(rate);
            // These differences matter when the rate is 0: the copy must still change some byte,
            // or the check below that a successful copy altered the record would fail.
            db.Set(db::motion_resolution, 3, kRes2Cif);
            db.Set(db::motion_sensitivity, 3, 2);
            db.Set(db::record_profile_resolution, 1, 3, kRes2Cif);
        };
    };
    auto at1080 = [](int rate) {
        return [rate](DvrDB& db) {
            // All cameras are enabled, so the enable rule, which is switched on for these
            // families, cannot be what refuses the copy.
            for (int c = 0; c < 16; ++c) db.Set(db::cam_enable, c, 1);
            db.Bytes()[11648 + 3] = kRes1080P;
            db.Bytes()[11664 + 3] = static_cast<BYTE>(rate);
        };
    };
    const CopyCamRefusalCase cases[] = {
        {"budget: 555 of 480", fam4, {0, 0, false, 16, 3, k1And8}, normal, CopyCamOutcome::BudgetRule},
        {"budget: 450 of 480", fam4, {0, 0, false, 16, 3, k1}, normal, CopyCamOutcome::Copied},
        {"budget: 450 of the half models' 240",
         fam4Half,
         {0, 0, false, 16, 3, k1},
         normal,
         CopyCamOutcome::BudgetRule},
        {"budget: 450 of PAL's 400",
         fam4,
         {0, 0, false, 16, 3, k1},
         [&](DvrDB& db) {
             normal(db);
             // The 450 units fit the 480 used above but not PAL's 400, so the video standard alone
             // decides this case.
             db.Set(db::video_standard, 1);
         },
         CopyCamOutcome::BudgetRule},
        {"budget: 4 cameras count alone", fam4, {0, 0, false, 4, 3, k1}, normal, CopyCamOutcome::Copied},
        {"budget: a copy that lowers an over-budget record",
         fam4,
         {0, 0, false, 16, 0, 1u << 3},
         [&](DvrDB& db) {
             normal(db);
             // Twelve cameras at 4 * 15 = 60 units bring the record to 720 + 45 + 120 = 885.
             // Copying camera 0 onto camera 3 leaves 780, still above 480, yet it is accepted
             // because the total goes down.
             for (int c = 4; c < 16; ++c) db.Bytes()[4044 + c] = kRes4Cif;  // far above 480
         },
         CopyCamOutcome::Copied},
        {"budget: Motion in Normal alarm mode is not held",
         fam4,
         {2, 0, false, 16, 3, k1And8},
         motion(0),
         CopyCamOutcome::Copied},
        {"budget: Motion in Exclusive alarm mode",
         fam4,
         {2, 0, false, 16, 3, k1And8},
         motion(1),
         CopyCamOutcome::BudgetRule},
        {"enable: a disabled target would record",
         fam4Enable,
         {2, 0, false, 16, 3, k1And8},
         enabled(720, 10),
         CopyCamOutcome::EnableRule},
        {"enable: without the flag",
         fam4,
         {2, 0, false, 16, 3, k1And8},
         enabled(720, 10),
         CopyCamOutcome::Copied},
        {"enable: a silent source leaves it off",
         fam4Enable,
         {2, 0, false, 16, 3, k1And8},
         enabled(720, 0),
         CopyCamOutcome::Copied},
        {"enable: family 8's profiles",
         fam8,
         {0, 1, true, 16, 3, k1And8},
         enabled(11664 + 48, 10),
         CopyCamOutcome::EnableRule},
        {"1080P: 25 fps onto camera 1",
         fam8,
         {0, 0, true, 16, 3, k0 | k1},
         at1080(25),
         CopyCamOutcome::Camera1At1080PRule},
        {"1080P: 25 fps onto camera 2", fam8, {0, 0, true, 16, 3, k1}, at1080(25), CopyCamOutcome::Copied},
        {"1080P: 20 fps onto camera 1", fam8, {0, 0, true, 16, 3, k0}, at1080(20), CopyCamOutcome::Copied},
        {"1080P: family 10 has no such cap",
         fam10,
         {0, 0, true, 16, 3, k0},
         at1080(25),
         CopyCamOutcome::Copied},
    };
    for (const CopyCamRefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        DvrDB db;
        db.Set(db::db_major, 3);
        c.init(db);
        const std::vector<BYTE> before = CopyCamBytes(db);
        const CopyCamOutcome got = CopyCamApply(db, c.req, c.rules);
        EXPECT_EQ(got, c.want);
        if (got != CopyCamOutcome::Copied) {
            // A refusal covers the whole request: with one good and one bad target, the good one
            // must not be written either.
            EXPECT_EQ(CopyCamBytes(db), before);
        } else {
            // Guards the cases themselves. If source and targets were equal to begin with, Copied
            // would prove nothing.
            EXPECT_NE(CopyCamBytes(db), before);
        }
    }
    EXPECT_EQ(CopyCamRefusalText(CopyCamOutcome::EnableRule), UINT(IDS_COPY_CAM_ENABLE_RULE));
    EXPECT_EQ(CopyCamRefusalText(CopyCamOutcome::BudgetRule), UINT(IDS_COPY_CAM_BUDGET_RULE));
    EXPECT_EQ(CopyCamRefusalText(CopyCamOutcome::Camera1At1080PRule), UINT(IDS_COPY_CAM_1080P_RULE));
    // Copied has no text to show, so it maps to 0 and not to a string id.
    EXPECT_EQ(CopyCamRefusalText(CopyCamOutcome::Copied), 0u);
}

// The setup window with the record pages and Copy Cam, driven by clicks. Message boxes are
// collected in `boxes` instead of being shown, since a modal box would hold up the test.
struct CopyCamWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    std::vector<CString> boxes;
    CopyCamWindow(int product, int channels, const std::function<void(DvrDB&)>& init) {
        db.Set(db::db_major, 3);
        db.Set(db::db_minor, 2);
        // The caller's values go in before the switch to network order, so `init` can set fields
        // of more than one byte without minding their order.
        init(db);
        db.ToNetworkOrder();
        host.facts = Connected(product, channels);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        RegisterRecordPages(*dlg);
        RegisterAreaSchedulePages(*dlg);
        // The function keeps a pointer to this object, so the object must stay in place as long as
        // the dialog may show a box.
        dlg->m_showBox = [this](const CString& l) { boxes.push_back(l); };
    }
    ~CopyCamWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    // Opens the record page of `sw` and its Copy Cam by a click on the button.
    CSetupCopyCamPage* OpenFrom(SetupSwitch sw) {
        // Returns null if the window cannot be created, another page comes up, or the Copy Cam
        // button is hidden. A wait that runs out needs no check of its own, because the last cast
        // then gives null as well.
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return nullptr;
        ztest::ShowAndWait(dlg.get());
        dlg->ShowPage(sw);
        auto* page = dynamic_cast<CSetupRecordPage*>(dlg->CurrentPage());
        if (!page || !page->CopyCamButton().IsWindowVisible()) return nullptr;
        ztest::MouseClick(&page->CopyCamButton(), CPoint(20, 8));
        ztest::PumpUntil([&] { return dynamic_cast<CSetupCopyCamPage*>(dlg->CurrentPage()) != nullptr; });
        return dynamic_cast<CSetupCopyCamPage*>(dlg->CurrentPage());
    }
    // Reads the record through the dialog, so it shows what the page has written and needs dlg to
    // be alive.
    std::vector<BYTE> Bytes() const { return CopyCamBytes(*dlg->m_pDB); }
};

// Clicks that pick camera `source` and tick `targets`.
void CopyCamPick(CSetupCopyCamPage& p, int source, std::initializer_list<int> targets) {
    // Picks the source first, then flips one box per target; it expects the boxes to start clear.
    // Both arguments count cameras from 0.
    ztest::MouseClick(&p.m_source[static_cast<std::size_t>(source)], CPoint(7, 7));
    for (const int t : targets) ztest::MouseClick(&p.m_target[static_cast<std::size_t>(t)], CPoint(7, 7));
    ztest::PumpUntil([&] { return p.Source() == source; });
}

// Follows a copy from the Motion page and back. Camera 3 gets its own value in each of the four
// Motion arrays, so each of them has to be copied for the final comparison to hold.
TEST(CopyCamPage, CopyWritesTheTargetsAndReturnsToTheRecordPage) {
    CopyCamWindow w(5, 4, [](DvrDB& db) {
        db.Set(db::motion_resolution, 3, kRes2Cif);
        db.Set(db::motion_fps, 3, 7);
        db.Set(db::motion_audio, 3, 1);
        db.Set(db::motion_sensitivity, 3, 2);
    });
    CSetupCopyCamPage* p = w.OpenFrom(SetupSwitch::RecordMotion);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Type(), 2);
    EXPECT_EQ(p->Channels(), 4);
    EXPECT_TRUE(p->m_source[3].IsWindowVisible());
    // Rows past the connection's four cameras are hidden. The checks ask for visibility, not for
    // the window's existence as in the camera pages' tests.
    EXPECT_FALSE(p->m_source[4].IsWindowVisible());
    EXPECT_FALSE(p->m_target[4].IsWindowVisible());
    EXPECT_FALSE(p->m_sourceLabel[4].IsWindowVisible());
    EXPECT_EQ(p->Source(), 0);  // the first radio, no box ticked
    EXPECT_EQ(p->TargetMask(), 0u);
    CString label;
    p->m_targetLabel[2].GetWindowText(label);
    EXPECT_EQ(label, "CH03");
    CopyCamPick(*p, 3, {1});
    EXPECT_EQ(p->m_source[0].GetCheck(), BST_UNCHECKED);
    const std::vector<BYTE> before = w.Bytes();
    ztest::MouseClick(&p->m_btnCopy, CPoint(20, 10));
    // The return to the record page follows a finished copy, so the record is read after that page
    // has appeared.
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupRecordPage*>(w.dlg->CurrentPage()); }));
    EXPECT_EQ(dynamic_cast<CSetupRecordPage*>(w.dlg->CurrentPage())->Spec().kind, RecordPageKind::Motion);
    std::vector<BYTE> want = before;
    // One byte in each of the four arrays moves from camera 3 to camera 1, for example 4079 to
    // 4077; the rest must equal the snapshot.
    for (const int off : {4076, 720, 736, 752}) want[static_cast<std::size_t>(off + 1)] = before[off + 3u];
    EXPECT_EQ(w.Bytes(), want);
    EXPECT_TRUE(w.boxes.empty());
}

// A refusal must leave the user on the page with the choices still standing, and Cancel must leave
// the record as it was.
TEST(CopyCamPage, ARefusedCopyShowsItsRuleAndStays_CancelCopiesNothing) {
    // Family 8, Normal (TL) profile 1: camera 4 at 1080P and 25 fps onto camera 1.
    CopyCamWindow w(10, 16, [](DvrDB& db) {
        for (int c = 0; c < 16; ++c) db.Set(db::cam_enable, c, 1);
        db.Set(db::record_profile_resolution, 1, 3, kRes1080P);
        db.Set(db::record_profile_fps, 1, 3, 25);
    });
    ASSERT_TRUE(w.dlg->Create(IDD_REMOTE_SETUP, nullptr));
    ztest::ShowAndWait(w.dlg.get());
    // Opens the page directly, for record type 0, Normal, and profile 1, instead of going through
    // the record page's button.
    w.dlg->ShowPage(SetupSwitch::CopyCam, 0, 1);
    auto* p = dynamic_cast<CSetupCopyCamPage*>(w.dlg->CurrentPage());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Profile(), 1);
    // Only camera 0 breaks the rule. Camera 5 could take the copy by itself, so the unchanged
    // bytes below show that nothing is copied in part.
    CopyCamPick(*p, 3, {0, 5});
    const std::vector<BYTE> before = w.Bytes();
    ztest::MouseClick(&p->m_btnCopy, CPoint(20, 10));
    // The page is expected to stay, so there is no change to wait for; a short run of messages
    // gives an unwanted page switch the chance to happen.
    ztest::Pump(20);
    EXPECT_EQ(p->LastOutcome(), CopyCamOutcome::Camera1At1080PRule);
    // Comparing the whole list also fails if the box appears twice or another one comes with it.
    EXPECT_EQ(w.boxes, std::vector<CString>{LoadResString(IDS_COPY_CAM_1080P_RULE)});
    EXPECT_EQ(w.dlg->CurrentPage(), p);
    EXPECT_EQ(w.Bytes(), before);
    ztest::MouseClick(&p->m_btnCancel, CPoint(20, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupRecordPage*>(w.dlg->CurrentPage()); }));
    auto* back = dynamic_cast<CSetupRecordPage*>(w.dlg->CurrentPage());
    EXPECT_EQ(back->Spec().kind, RecordPageKind::Normal);
    EXPECT_EQ(back->Profile(), 0);  // Cancel comes back at the first profile
    EXPECT_EQ(w.Bytes(), before);
}

}  // namespace
