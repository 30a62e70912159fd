// The older generation's Record page on hand-written records of both forms: what the basic, mode and
// priority views show, and edits by real keys and clicks that land in exactly their bytes: the rate rule,
// a resolution change's refill, the motion-area editor, the alarm and weekly schedule dialogs (PREV takes
// their edits, Escape does not), and the page buttons' codes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "setup/OldSetupTestRun.h"
#include "setup/old/RemoteSetupAlarm.h"
#include "setup/old/RemoteSetupRecord.h"
#include "setup/old/RemoteSetupSchedule.h"
#include "support/UiTestSupport.h"

using namespace oldsetuptest;

namespace {

using OldRecRuns = std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>>;

// Long record: priorities Alarm, Motion, Schedule, Normal (big-endian u32), repeat on, watermark 7 (shows
// Off), post durations 1 and 12 (outside), audio entries 0, 2, 9, 4, sensitivities 0/1/2, camera 1's area
// row 0 = 0x81; every mode block at 360 wide with rate 6 and quality MID, except the Alarm quality of
// camera 2 (7, outside); schedule Monday 0x01000003 (a bit past hour 23); alarm masks at 940 and 944.
OldRecRuns OldRecLongRuns(std::uint8_t standard) {
    // Each run is an offset and the bytes laid there, multi-byte numbers high byte first. The
    // tests count diffs on the host-order copy instead, so the low byte of the Monday mask sits
    // last here but is byte 284 in a diff, and its bit 24 is in byte 287.
    OldRecRuns runs = {
        {0, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}},
        {20, {1, 7, 1, 12, 0, 2, 9, 4}},
        {44, {0x81}},
        {284, {0x01, 0x00, 0x00, 0x03}},
        {868, {standard}},
        {940, {0x00, 0x05, 0x00, 0x0A, 0x00, 0x30, 0x00, 0x40}},
        {948, {0x01, 0x00}},
    };
    std::vector<std::uint8_t> sens(16);
    // The sensitivities fill bytes 28 to 43, one per camera, right up to the motion areas at 44.
    // Camera 2 gets 1, which the motion case moves to 2.
    for (int c = 0; c < 16; ++c) sens[c] = static_cast<std::uint8_t>(c % 3);
    runs.push_back({28, sens});
    // A mode block is 36 bytes: four of resolution, sixteen rates from +4, sixteen qualities from
    // +20. The blocks stand in the order Alarm, Motion, Schedule, Normal, and the fourth ends at
    // 284, where the schedule starts.
    for (int m = 0; m < 4; ++m) {
        std::vector<std::uint8_t> block(36, 0);
        for (int c = 0; c < 16; ++c) {
            // Sixteen cameras at 6 make 96, below the 120 that this resolution allows with
            // standard 0. Showing a mode therefore cuts nothing, and the diffs hold only what a
            // test edits.
            block[4 + c] = 6;
            block[20 + c] = 1;
        }
        // Block 0 is Alarm, and index 21 is the second of the qualities that start at 20.
        if (m == 0) block[21] = 7;
        runs.push_back({static_cast<std::size_t>(140 + 36 * m), block});
    }
    return runs;
}
// The standard picks the line count of the resolutions, 0 giving 360x240. The resolution refill
// case passes 1 for PAL.
DvrDB2200 OldRecLongFixture(std::uint8_t standard = 0) {
    return OldPageRecord<DvrDB2200>(OldRecLongRuns(standard));
}
// Short record: flags 0xF1 (audio on, watermark off, high bits that stay), rates 20 at 360 wide, PAL.
DvrDB1280 OldRecShortFixture() {
    // Byte 20 is repeat (off), 21 the flags, 22 the Alarm post duration, and 276 the standard. No
    // priorities are written, so all four places read 0.
    OldRecRuns runs = {{20, {0, 0xF1, 2, 3}}, {276, {1}}};
    // The short form's blocks are 12 bytes: four of resolution, then four rates and four
    // qualities, for its four cameras.
    for (int m = 0; m < 4; ++m)
        runs.push_back({static_cast<std::size_t>(52 + 12 * m), {0, 0, 0, 0, 20, 20, 20, 20, 2, 2, 2, 2}});
    return OldPageRecord<DvrDB1280>(runs);
}

// One arrow key moves a list one entry from what it shows, so the stored value decides where a
// pick lands. Watermark 7 shows as Off, the second entry, and Up from there gives On.
void OldRecPick(CComboBox& cb, Qt::Key key) {
    cb.SetFocus();
    ztest::KeyClick(&cb, key);
}

// The caret goes to the end first so that Backspace removes the old digits. Four presses are more
// than a rate here needs, and those left over find an empty field. The rate rule is not applied
// until the focus leaves the field.
void OldRecRetype(CEdit& e, const char* text) {
    e.SetFocus();
    ztest::KeyClick(&e, Qt::Key_End);
    for (int i = 0; i < 4; ++i) ztest::KeyClick(&e, Qt::Key_Backspace);
    ztest::TypeText(&e, text);
}

TEST(OldRecordPage, ModeButtonsAndLayoutTables) {
    // Buttons run Normal, Alarm, Motion, Schedule while the record's blocks run Alarm, Motion,
    // Schedule, Normal. The round trip over all four also proves that no two buttons share a mode.
    for (int b = 0; b < 4; ++b) EXPECT_EQ(OldRecordButtonOfMode(OldRecordModeOfButton(b)), b);
    EXPECT_EQ(OldRecordModeOfButton(0), kOldModeNormal);
    EXPECT_EQ(OldRecordViewHeight(kOldRecBasic), 386);
    EXPECT_EQ(OldRecordViewHeight(kOldRecGroup), 789);
    EXPECT_EQ(OldRecordViewHeight(kOldRecPriority), 293);
    // Motion rows place their rate field further left than the other rows, 154 against 255 for
    // Normal, and carry an area SET button.
    const OldRecordRowPlace motion = OldRecordModeRow(kOldModeMotion, 2);
    EXPECT_EQ(motion.rate, CRect(154, 245, 250, 267));
    EXPECT_EQ(motion.areaSet, CRect(465, 243, 554, 267));
    EXPECT_TRUE(motion.motion);
    const OldRecordRowPlace normal = OldRecordModeRow(kOldModeNormal, 15);
    EXPECT_EQ(normal.rate, CRect(255, 660, 351, 682));
    EXPECT_FALSE(normal.motion);
    // The flag decides only whether the Alarm mode has its SET button; the post duration list is
    // placed either way. Normal has neither a duration nor a dialog.
    EXPECT_TRUE(OldRecordModeExtras(kOldModeAlarm, true).aSet);
    EXPECT_FALSE(OldRecordModeExtras(kOldModeAlarm, false).aSet);
    EXPECT_EQ(OldRecordModeExtras(kOldModeAlarm, false).durationRect, CRect(356, 701, 425, 723));
    EXPECT_TRUE(OldRecordModeExtras(kOldModeSchedule, true).sSet);
    EXPECT_FALSE(OldRecordModeExtras(kOldModeNormal, true).duration);
    // Row 5, column 7 is the last cell of the grid, which has six rows of eight, each cell 20 by
    // 20.
    EXPECT_EQ(OldRecordAreaCellRect(5, 7), CRect(360, 298, 380, 318));
}

TEST(OldRecordPage, BasicViewShowsTheFormsLists) {
    const DvrDB2200 r2200 = OldRecLongFixture();
    const DvrDB1280 r1280 = OldRecShortFixture();
    // Kind 1 reads the long record and kind 0 the short one. Both are handed to the page each
    // time, so the closing checks can also show that the unused one was left alone.
    for (int kind : {1, 0}) {
        SCOPED_TRACE(kind);
        OldPageRun run(kOldPageRecord, kind, 9, r2200, r1280);
        run.Run<CRemoteSetupRecord>([&](CRemoteSetupRecord& p) {
            EXPECT_EQ(p.View(), kOldRecBasic);
            // Page buttons are indexed by page code less one, so index 1 is this page's own
            // button, which is disabled.
            EXPECT_FALSE(p.m_btnPage[1].IsWindowEnabled());
            EXPECT_TRUE(p.m_btnPage[2].IsButtonEnabled());
            CString first;
            p.m_cbAudio[0].GetLBText(0, first);
            CString res;
            p.m_cbResolution.GetLBText(0, res);
            // The two forms order the audio list differently: Off, On in the long one and On, Off
            // in the short one. An index means nothing without the form.
            if (kind == 1) {
                EXPECT_EQ(first, "Off");
                EXPECT_EQ(res, "360x240");
                // Entries 0, 2, 9, 4: Off, On, none (9 - 2), On.
                EXPECT_EQ(p.m_cbAudio[0].GetCurSel(), 0);
                // An entry that is on holds its own channel's number, 2 in the second place and 4
                // in the fourth. The 9 in the third place fits neither Off nor On, so nothing is
                // selected.
                EXPECT_EQ(p.m_cbAudio[1].GetCurSel(), 1);
                EXPECT_EQ(p.m_cbAudio[2].GetCurSel(), -1);
                EXPECT_EQ(p.m_cbAudio[3].GetCurSel(), 1);
                EXPECT_EQ(p.m_cbWatermark.GetCurSel(), 1);
                EXPECT_TRUE(p.m_cbAudio[3].IsWindowVisible());
            } else {
                EXPECT_EQ(first, "On");
                // The 288 lines come from the standard byte at 276; the long fixture's 0 at 868
                // gives 240.
                EXPECT_EQ(res, "360x288");
                EXPECT_EQ(p.m_cbAudio[0].GetCurSel(), 0);
                EXPECT_FALSE(p.m_cbAudio[1].IsWindowVisible());
            }
            // Repeat lists On first, so a stored 1 selects entry 0 and a stored 0 selects entry 1.
            EXPECT_EQ(p.m_cbRepeat.GetCurSel(), kind == 1 ? 0 : 1);
            EXPECT_EQ(p.m_cbResolution.GetCurSel(), 0);
            ztest::MouseClick(&p.m_btnView[kOldRecPriority], CPoint(10, 10));
            EXPECT_EQ(p.View(), kOldRecPriority);
            EXPECT_FALSE(p.m_cbRepeat.IsWindowVisible());
            // The long record holds Normal (3) in fourth place. The short one has 0 there.
            EXPECT_EQ(p.m_cbPriority[3].GetCurSel(), kind == 1 ? 3 : 0);
            ztest::MouseClick(&p.m_btnClose, CPoint(10, 10));
        });
        EXPECT_EQ(run.page->NextPage(), kOldSetupClosed);
        // Values outside their lists, such as watermark 7 and audio entry 9, must survive being
        // shown, and changing the view must not write either.
        EXPECT_TRUE(OldPageDiff(run.page->m_db2200, r2200).empty());
        EXPECT_TRUE(OldPageDiff(run.page->m_db1280, r1280).empty());
    }
}

// Each edit by keys or clicks, then SAVE & EXIT: the record copy differs in exactly the bytes it names.
TEST(OldRecordPage, EditsLandInExactlyTheirBytes) {
    struct Case {
        const char* what;
        int kind;
        std::uint8_t standard;
        std::function<void(CRemoteSetupRecord&)> edit;
        // Offsets into the record copy in host order. A changed number lists only those of its
        // bytes that really differ, so a small change to a wide field is one offset, its lowest.
        std::set<int> changed;
    };
    // The mode buttons belong to the group view, so a case calls this before picking a mode. The
    // cases hold both helpers by reference, so the helpers must be declared first and outlive the
    // table.
    auto group = [](CRemoteSetupRecord& p) { ztest::MouseClick(&p.m_btnView[kOldRecGroup], CPoint(10, 10)); };
    auto mode = [](CRemoteSetupRecord& p, int button) {
        ztest::MouseClick(&p.m_btnMode[button], CPoint(10, 10));
    };
    const Case cases[] = {
        // Normal mode: camera 1 typed 31 while 15 others hold 6 (90): cut to 30.
        {"rate cut",
         1,
         0,
         [&](CRemoteSetupRecord& p) {
             group(p);
             EXPECT_EQ(p.RecMode(), kOldModeNormal);
             OldRecRetype(p.m_edRate[0], "31");
             // Leaving the field applies the rule: 120 less the 90 of the other fifteen cameras
             // leaves 30, and both the text and the stored rate take it.
             p.m_edRate[1].SetFocus();
             CString t;
             p.m_edRate[0].GetWindowText(t);
             EXPECT_EQ(t, "30");
             EXPECT_EQ(p.Rate(0), 30);
         },
         {140 + 36 * 3 + 4}},
        // Resolution 720 on a PAL 16-camera recorder: Alarm and Motion 4, 4, 3 x 14; Schedule, Normal 1.
        {"resolution refill", 1, 1,
         [&](CRemoteSetupRecord& p) { OldRecPick(p.m_cbResolution, Qt::Key_Down); },
         [] {
             // Each block changes in 17 bytes: the low byte of its resolution, 0 to 1, and all
             // sixteen rates, since none of 4, 3 and 1 equals the fixture's 6. The qualities stay.
             std::set<int> s;
             for (int m = 0; m < 4; ++m) {
                 s.insert(140 + 36 * m);
                 for (int c = 0; c < 16; ++c) s.insert(140 + 36 * m + 4 + c);
             }
             return s;
         }()},
        // The stored resolution chosen again: only the resolution bytes are rewritten (no change here).
        {"same resolution", 1, 0,
         [&](CRemoteSetupRecord& p) {
             // The two keys are two resolution changes. The resolution ends at 0 again and so
             // shows no difference, but the rates do not return to 6, which puts all 64 of them in
             // the expected set.
             OldRecPick(p.m_cbResolution, Qt::Key_Down);
             OldRecPick(p.m_cbResolution, Qt::Key_Up);
         },
         [] {
             std::set<int> s;
             for (int m = 0; m < 4; ++m)
                 for (int c = 0; c < 16; ++c) s.insert(140 + 36 * m + 4 + c);
             return s;
         }()},
        // Motion: camera 2's sensitivity MID -> LOW, quality of camera 3 in the Motion block.
        {"motion lists",
         1,
         0,
         [&](CRemoteSetupRecord& p) {
             group(p);
             mode(p, 2);
             EXPECT_TRUE(p.m_cbSens[0].IsWindowVisible());
             // Down takes camera 2 from 1 to 2 at byte 28 + 1. The quality pick goes from 1 to 0
             // in the second block, at 140 + 36 + 20 + 2 = 198.
             OldRecPick(p.m_cbSens[1], Qt::Key_Down);
             OldRecPick(p.m_cbQuality[2], Qt::Key_Up);
         },
         {29, 140 + 36 + 20 + 2}},
        // Area of camera 1: Select All (0xFF in its six rows), then row 2 column 3 cleared.
        {"area",
         1,
         0,
         [&](CRemoteSetupRecord& p) {
             group(p);
             mode(p, 2);
             ztest::MouseClick(&p.m_btnAreaSet[0], CPoint(10, 10));
             EXPECT_EQ(p.AreaCamera(), 0);
             // Bit n of a row's byte is column n, so 0x81 checks columns 0 and 7 only.
             EXPECT_EQ(p.m_chkCell[0][0].GetCheck(), BST_CHECKED);
             EXPECT_EQ(p.m_chkCell[0][7].GetCheck(), BST_CHECKED);
             EXPECT_EQ(p.m_chkCell[0][1].GetCheck(), BST_UNCHECKED);
             EXPECT_TRUE(p.m_btnSelectAll.IsWindowVisible());
             ztest::MouseClick(&p.m_btnSelectAll, CPoint(10, 10));
             // Select All gives way to Clear All once every cell is set, and one cleared cell
             // brings it back.
             EXPECT_TRUE(p.m_btnClearAll.IsWindowVisible());
             ztest::MouseClick(&p.m_chkCell[2][3], CPoint(7, 7));
             EXPECT_TRUE(p.m_btnSelectAll.IsWindowVisible());
             // Camera 1 has no camera before it, so the editor stays where it is.
             ztest::MouseClick(&p.m_btnPrevCh, CPoint(10, 10));
             EXPECT_EQ(p.AreaCamera(), 0);
             ztest::MouseClick(&p.m_btnAreaPrev, CPoint(10, 10));
             EXPECT_EQ(p.RecMode(), kOldModeMotion);
         },
         {44, 45, 46, 47, 48, 49}},
        // Priority: 1st Alarm -> Motion.
        {"priority",
         1,
         0,
         [&](CRemoteSetupRecord& p) {
             ztest::MouseClick(&p.m_btnView[kOldRecPriority], CPoint(10, 10));
             // The second place already holds Motion, yet only byte 0 changes: a place is stored
             // as picked, duplicates included, and the others are not swapped.
             OldRecPick(p.m_cbPriority[0], Qt::Key_Down);
         },
         {0}},
        // Basic: audio 1 on (entry 1), watermark on (7 -> 1), repeat off.
        {"basic",
         1,
         0,
         [&](CRemoteSetupRecord& p) {
             // Off to On stores the channel number 1 in the first audio entry, byte 24.
             OldRecPick(p.m_cbAudio[0], Qt::Key_Down);
             OldRecPick(p.m_cbWatermark, Qt::Key_Up);
             OldRecPick(p.m_cbRepeat, Qt::Key_Down);
         },
         {20, 21, 24}},
        // Short form: audio off and watermark on in byte 21 (high bits stay), post duration of Alarm.
        {"short basic",
         0,
         1,
         [&](CRemoteSetupRecord& p) {
             // Audio is bit 0 of the flags and watermark bit 1, so 0xF1 becomes 0xF1 - 1 + 2 =
             // 0xF2 with the high four bits kept.
             OldRecPick(p.m_cbAudio[0], Qt::Key_Down);
             OldRecPick(p.m_cbWatermark, Qt::Key_Up);
             group(p);
             mode(p, 1);
             // The short form has no alarm dialog to open, and rate rows past its four cameras are
             // disabled.
             EXPECT_FALSE(p.m_btnASet.IsWindowVisible());
             EXPECT_FALSE(p.m_edRate[4].IsWindowEnabled());
             OldRecPick(p.m_cbDuration, Qt::Key_Down);
         },
         {21, 22}},
    };
    const DvrDB1280 r1280 = OldRecShortFixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DvrDB2200 r2200 = OldRecLongFixture(c.standard);
        OldPageRun run(kOldPageRecord, c.kind, 9, r2200, r1280);
        run.Run<CRemoteSetupRecord>([&](CRemoteSetupRecord& p) {
            c.edit(p);
            ztest::MouseClick(&p.m_btnSave, CPoint(10, 10));
        });
        ASSERT_EQ(run.page->NextPage(), kOldPageSave);
        const bool lng = c.kind != 0;
        const DbRecord& after = lng ? static_cast<const DbRecord&>(run.page->m_db2200) : run.page->m_db1280;
        const DbRecord& before = lng ? static_cast<const DbRecord&>(r2200) : r1280;
        EXPECT_EQ(OldPageDiff(after, before), c.changed);
        // The record of the form not in use must come back unchanged.
        EXPECT_TRUE(OldPageDiff(lng ? static_cast<const DbRecord&>(run.page->m_db1280) : run.page->m_db2200,
                                lng ? static_cast<const DbRecord&>(r1280) : r2200)
                        .empty());
        // The diff tells which bytes changed but not to what, so these cases also check values.
        // Cameras 2 and 3 lie on either side of the step from 4 to 3.
        if (std::string(c.what) == "resolution refill") {
            const auto& d = run.page->m_db2200;
            EXPECT_EQ(d.Get(db2200::mode_fps, kOldModeAlarm, 1), 4);
            EXPECT_EQ(d.Get(db2200::mode_fps, kOldModeMotion, 2), 3);
            EXPECT_EQ(d.Get(db2200::mode_fps, kOldModeNormal, 0), 1);
            EXPECT_EQ(d.Get(db2200::mode_resolution, kOldModeSchedule), 1);
        }
        if (std::string(c.what) == "area") {
            EXPECT_EQ(run.page->m_db2200.Get(db2200::motion_area, 0, 2), 0xF7);
        }
        if (std::string(c.what) == "short basic") {
            EXPECT_EQ(run.page->m_db1280.Get(db1280::record_flags), 0xF2);
        }
    }
}

// Rates received past the budget are cut as the mode shows them, camera 1 first.
TEST(OldRecordPage, ReceivedRatesPastTheBudgetAreCutOnDisplay) {
    OldRecRuns runs = OldRecLongRuns(0);
    std::vector<std::uint8_t> block(36, 0);
    for (int c = 0; c < 16; ++c) block[4 + c] = 10;  // 160 > 120
    // This lies over the Normal block already in the runs, so it has to come after it.
    runs.push_back({140 + 36 * 3, block});
    const DvrDB2200 r2200 = OldPageRecord<DvrDB2200>(runs);
    OldPageRun run(kOldPageRecord, 1, 9, r2200, DvrDB1280{});
    run.Run<CRemoteSetupRecord>([&](CRemoteSetupRecord& p) {
        // Opening the group view shows Normal, and that alone cuts the rates; nothing is typed.
        ztest::MouseClick(&p.m_btnView[kOldRecGroup], CPoint(10, 10));
        ztest::MouseClick(&p.m_btnSave, CPoint(10, 10));
    });
    const auto& d = run.page->m_db2200;
    int sum = 0;
    // The total is 40 over, which takes four whole rates of 10. Camera 4 still sees 120 in the
    // others and gets 0, while camera 5 sees 110 and keeps its 10.
    for (int c = 0; c < 16; ++c) sum += d.Get(db2200::mode_fps, kOldModeNormal, c);
    EXPECT_EQ(sum, 120);
    // Camera 1 first: while the others still hold 150 nothing is left (0, not a wrapped byte), until
    // camera 5, where the remaining eleven leave it its 10.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(d.Get(db2200::mode_fps, kOldModeNormal, c), c < 4 ? 0 : 10) << c;
}

TEST(OldRecordPage, AlarmAndScheduleDialogsHandBackOnPrevOnly) {
    const DvrDB1280 r1280 = OldRecShortFixture();
    struct Case {
        const char* what;
        int kind, version, button;  // mode button: 1 ALARM, 3 SCHEDULE
        std::function<void(COldSetupDialog&)> edit;
        std::set<int> changed;
    };
    const Case cases[] = {
        // Version 5: masks at 940; channel 1 of alarm 2 ticked (0x000A -> 0x000B, host order).
        {"alarm v5",
         1,
         5,
         1,
         [](COldSetupDialog& d) {
             auto& a = static_cast<CRemoteSetupAlarm&>(d);
             // The first index is the alarm and the second the channel. Mask 0x0005 has bits 0 and
             // 2, so channels 1 and 3 are ticked.
             EXPECT_EQ(a.m_chk[0][0].GetCheck(), BST_CHECKED);
             EXPECT_EQ(a.m_chk[0][2].GetCheck(), BST_CHECKED);
             ztest::MouseClick(&a.m_chk[1][0], CPoint(7, 7));
         },
         {942}},
        // Version 2: masks at 944; model kind 3 leaves rows 9-16 disabled and bits 8..15 as they came.
        {"alarm v2 kind 3",
         3,
         2,
         1,
         [](COldSetupDialog& d) {
             auto& a = static_cast<CRemoteSetupAlarm&>(d);
             EXPECT_FALSE(a.m_chk[0][8].IsWindowEnabled());
             EXPECT_EQ(a.m_chk[0][4].GetCheck(), BST_CHECKED);  // 0x0030 at 944
             // Unticking channel 5 turns 0x0030 into 0x0020, a change in the low byte alone.
             ztest::MouseClick(&a.m_chk[0][4], CPoint(7, 7));
         },
         {944}},
        // Monday 10:00 ticked; bit 24 stays.
        {"schedule",
         1,
         9,
         3,
         [](COldSetupDialog& d) {
             auto& s = static_cast<CRemoteSetupSchedule&>(d);
             // A column is an hour and its bit number: 0x03 ticks hours 0 and 1, and hour 10 is
             // bit 2 of the second byte, 284 + 1.
             EXPECT_EQ(s.m_chkCell[0][0].GetCheck(), BST_CHECKED);
             EXPECT_TRUE(s.m_btnSelectAll.IsWindowVisible());
             ztest::MouseClick(&s.m_chkCell[0][10], CPoint(7, 7));
         },
         {285}},
        // Select All: every day 0xFFFFFF; Monday loses bit 24.
        {"schedule all", 1, 9, 3,
         [](COldSetupDialog& d) {
             auto& s = static_cast<CRemoteSetupSchedule&>(d);
             ztest::MouseClick(&s.m_btnSelectAll, CPoint(10, 10));
             EXPECT_TRUE(s.m_btnClearAll.IsWindowVisible());
             EXPECT_EQ(s.Mask(0), 0xFFFFFFu);
         },
         [] {
             // Three bytes of each day become 0xFF. Byte 287 is Monday's fourth, where Select All
             // writes the whole mask and so drops bit 24, which a single click leaves alone.
             std::set<int> c;
             for (int d = 0; d < 7; ++d)
                 for (int b = 0; b < 3; ++b) c.insert(284 + 4 * d + b);
             c.insert(287);
             return c;
         }()},
    };
    for (const Case& c : cases)
        for (bool prev : {true, false}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(prev ? "PREV" : "Escape");
            const DvrDB2200 r2200 = OldRecLongFixture();
            OldPageRun run(kOldPageRecord, c.kind, c.version, r2200, r1280);
            // Without this flag an Escape run would pass even if the dialog never opened, because
            // it expects no change at all.
            bool edited = false;
            // This has to be in place before the page runs, since the dialog is driven from inside
            // the click on its SET button.
            run.driveSub = [&](COldSetupDialog& d) {
                c.edit(d);
                edited = true;
                // The base dialog type is all that is handed over, so the PREV button is found
                // through the actual class.
                CStripButton* btn = nullptr;
                if (auto* a = dynamic_cast<CRemoteSetupAlarm*>(&d)) btn = &a->m_btnPrev;
                if (auto* s = dynamic_cast<CRemoteSetupSchedule*>(&d)) btn = &s->m_btnPrev;
                ASSERT_TRUE(btn);
                if (prev)
                    ztest::MouseClick(btn, CPoint(10, 10));
                else
                    ztest::KeyClick(btn, Qt::Key_Escape);
            };
            run.Run<CRemoteSetupRecord>([&](CRemoteSetupRecord& p) {
                ztest::MouseClick(&p.m_btnView[kOldRecGroup], CPoint(10, 10));
                ztest::MouseClick(&p.m_btnMode[c.button], CPoint(10, 10));
                ztest::MouseClick(c.button == 1 ? &p.m_btnASet : &p.m_btnSSet, CPoint(10, 10));
                ztest::MouseClick(&p.m_btnSave, CPoint(10, 10));
            });
            ASSERT_TRUE(edited);
            ASSERT_EQ(run.page->NextPage(), kOldPageSave);
            // The empty set for Escape also shows that opening the mode and saving the page change
            // no byte on their own.
            EXPECT_EQ(OldPageDiff(run.page->m_db2200, r2200), prev ? c.changed : std::set<int>{});
        }
}

TEST(OldRecordPage, PageButtonsHandOnTheirCodes) {
    const DvrDB2200 r2200 = OldRecLongFixture();
    // Record is left out because its own button is disabled here. The repeat edit proves that the
    // changed copy goes along with the code.
    for (int code : {kOldPageDisplay, kOldPageSystem, kOldPageEvent}) {
        SCOPED_TRACE(code);
        OldPageRun run(kOldPageRecord, 1, 9, r2200, DvrDB1280{});
        run.Run<CRemoteSetupRecord>([&](CRemoteSetupRecord& p) {
            OldRecPick(p.m_cbRepeat, Qt::Key_Down);
            ztest::MouseClick(&p.m_btnPage[code - 1], CPoint(10, 10));
        });
        EXPECT_EQ(run.page->NextPage(), code);
        EXPECT_EQ(OldPageDiff(run.page->m_db2200, r2200), std::set<int>{20});
    }
    OldPageRun esc(kOldPageRecord, 1, 9, r2200, DvrDB1280{});
    esc.Run<CRemoteSetupRecord>([&](CRemoteSetupRecord& p) {
        OldRecPick(p.m_cbRepeat, Qt::Key_Down);
        // Escape closes the page even while a list has the focus.
        ztest::KeyClick(&p.m_cbRepeat, Qt::Key_Escape);
    });
    EXPECT_EQ(esc.page->NextPage(), kOldSetupClosed);
}

}  // namespace
