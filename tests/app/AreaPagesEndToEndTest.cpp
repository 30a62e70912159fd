// The motion area and record priority pages in the real setup window opened from the site menu,
// against an in-process recorder of families 1, 2, 3, 4, 8 and 10: the Motion page's Region button, real
// clicks on the grid, the tabs and Select all, the Priority list, then OK; family 3's Privacy Region
// and Audio Configuration from its Global page; the weekly table of families 2 and 3 from Schedule's Set,
// family 8's read-only profile table from the Record menu. The
// recorder keeps exactly the edited bytes at their image offsets; Cancel sends nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/SiteRegistry.h"
#include "app/ZelkomApp.h"
#include "platform/registry/Registry.h"
#include "platform/resources/ResourceStrings.h"
#include "protocol/DvrConnection.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/SetupListPopup.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenu.h"
#include "setup/record/RecordGlobalPage.h"
#include "setup/record/RecordPage.h"
#include "setup/record/RecordSchedulePages.h"
#include "setup/schedule/AudioConfigPage.h"
#include "setup/schedule/MotionAreaPage.h"
#include "setup/schedule/PrivacyRegionPage.h"
#include "setup/schedule/ScheduleTablePage.h"
#include "setup/schedule/RecordPriorityPage.h"
#include "ui/GridItem.h"
#include "ui/ScheduleGrid.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Finds the entry by its caption instead of a fixed id, so the menu may arrange its buttons
// differently per family. The helpers here return void because the ASSERT macros and FAIL leave
// only the function they stand in.
void AreaE2EMenu(CRemoteSetupDlg& d, int category, UINT caption) {
    CSkinButton* cat[4] = {&d.m_btnDisplay, &d.m_btnRecord, &d.m_btnSystem, &d.m_btnEvent};
    ztest::MouseClick(cat[category], CPoint(35, 30));
    CSetupMenu* m = d.Menu(category);
    ASSERT_TRUE(m);
    for (UINT id = IDC_SETUP_MENU_FIRST; id < IDC_SETUP_MENU_FIRST + kSetupMenuMaxButtons; ++id)
        if (CSkinTextButton* b = m->Button(id); b && b->GetCaption() == LoadResString(caption)) {
            ztest::MouseClick(b, CPoint(60, 17));
            return;
        }
    FAIL() << "no menu entry " << caption;
}

// Record > Motion > Region; camera 2's tab, a click on the grid's first cell, Select all on camera 0;
// Record > Priority: Motion for the 4th rank.
void AreaE2EEdit(CRemoteSetupDlg& d) {
    // Each step waits for its visible effect before the next click, since a click that lands while
    // the old page or tab is still current would edit the wrong thing.
    AreaE2EMenu(d, 1, IDS_MOTION);
    auto* motion = dynamic_cast<CSetupRecordPage*>(d.CurrentPage());
    ASSERT_TRUE(motion);
    ztest::MouseClick(&motion->RegionButton(), CPoint(20, 8));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupMotionAreaPage*>(d.CurrentPage()); }));
    auto* area = dynamic_cast<CSetupMotionAreaPage*>(d.CurrentPage());
    ztest::MouseClick(&area->m_tab[2], CPoint(20, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return area->CurrentCamera() == 2; }));
    // Turns on the first cell of camera 2. In the layout with 99 bytes per camera that is byte 768
    // + 2 * 99 = 966, which shows that the tab change reached the edited block.
    ztest::MouseClick(&area->m_canvas, CPoint(3, 3));
    ztest::MouseClick(&area->m_tab[0], CPoint(20, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return area->CurrentCamera() == 0; }));
    // Camera 0 is filled after camera 2 was touched, so the expected bytes also show that going
    // back to a tab loses nothing of the other camera.
    ztest::MouseClick(&area->m_btnSelectAll, CPoint(20, 10));
    ztest::Pump();
    AreaE2EMenu(d, 1, IDS_PRIORITY);
    auto* prio = dynamic_cast<CSetupRecordPriorityPage*>(d.CurrentPage());
    ASSERT_TRUE(prio);
    // Index 3 is the 4th rank. The list entry at index 2 stores the value 2, which the seeded
    // ranks hold in the first place, so the choice creates a duplicate that the page has to
    // resolve.
    ztest::MouseClick(&prio->m_value[3], CPoint(20, 7));
    ASSERT_TRUE(ztest::PumpUntil([&] { return d.m_pListPopup != nullptr; }));
    ztest::MouseClick(&d.m_pListPopup->m_label[2], CPoint(10, 6));
    ASSERT_TRUE(ztest::PumpUntil([&] { return d.m_pDB->Get(db::rec_priority, 3) == 2; }));
}

struct AreaE2ECase {
    const char* name;
    int family;
    bool pal;
    std::map<int, int> edits;  // working record offset -> value
};

// Expected bytes for families with one byte per cell. Rows are 11 bytes apart whatever the visible
// width: 8 x 8 cells fill 768 to 775, then 779 to 786, up to 852. With row8 set, cols and rows are
// ignored and all 99 bytes, 768 to 866, are expected, for NTSC as well. The entries 2652 and 2655
// are the priority edit: Motion (2) moves to the 4th rank and the first, which held it, falls to
// No Recording (6).
std::map<int, int> AreaE2EBlockEdits(int cols, int rows, bool row8) {
    std::map<int, int> m = {{768 + 99 * 2, 1}, {2652, 6}, {2655, 2}};
    for (int r = 0; r < (row8 ? 9 : rows); ++r)
        for (int c = 0; c < (row8 ? 11 : cols); ++c) m[768 + 11 * r + c] = 1;
    return m;
}

TEST(AreaPagesEndToEnd, EditsReachTheRecorderAndCancelSendsNothing) {
    // Family 10 packs its cells as bits, 24 bytes per camera: Select all gives 24 times 0xFF, and
    // the first cell of camera 2 is the lowest bit of byte 768 + 2 * 24 = 816.
    std::map<int, int> tw = {{768 + 48, 0x01}, {2652, 6}, {2655, 2}};
    for (int i = 0; i < 24; ++i) tw[768 + i] = 0xFF;
    const AreaE2ECase cases[] = {
        {"family 1, NTSC", MF_K7000, false, AreaE2EBlockEdits(11, 8, true)},
        {"family 1, PAL", MF_K7000, true, AreaE2EBlockEdits(11, 9, true)},
        {"family 2", MF_P7000, false, AreaE2EBlockEdits(8, 8, false)},
        {"family 3", MF_P6000, false, AreaE2EBlockEdits(10, 8, false)},
        {"family 4", MF_M7000, false, AreaE2EBlockEdits(11, 8, true)},
        {"family 8", MF_VX3020N, false, AreaE2EBlockEdits(11, 9, true)},
        {"family 10", MF_TW7000, false, tw},
    };
    // Each case runs twice with a fresh recorder and main window, so the Cancel run and the OK run
    // share no state.
    for (const AreaE2ECase& c : cases)
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (cancel ? ", Cancel" : ", OK"));
            CSimRecorder rec(ztest::SetupSimConfig(c.family, 16), SimLoginConfig{});
            SimSetupConfig s;
            s.dbMajor = 3;
            // Byte 2 of the record selects the video standard, 1 for PAL.
            s.dbBytes.push_back({2, static_cast<std::uint8_t>(c.pal ? 1 : 0)});
            // No motion cell on anywhere, so every click shows in the bytes.
            for (std::size_t off = 768; off < 768 + 16 * 99; ++off) s.dbBytes.push_back({off, 0});
            // Every camera enabled, so no page opened on the way zeroes a rate.
            for (std::size_t cam = 0; cam < 16; ++cam) s.dbBytes.push_back({11564 + cam, 1});
            // Ranks Motion, Alarm, Schedule, Normal (TL), No Recording.
            const int ranks[] = {2, 1, 3, 0, 6};
            for (int r = 0; r < 5; ++r) s.dbBytes.push_back({2652u + r, static_cast<std::uint8_t>(ranks[r])});
            // The configuration has to be in place before the image is copied and before the
            // program connects, as both the comparison and the setup window start from it.
            rec.Setup().SetConfig(s);
            const int port = rec.Listen();
            ASSERT_GT(port, 0);
            const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
            ztest::SetupMainWindow w;
            ASSERT_GE(w.Connect(port, "Area"), 0);
            bool edited = false, closed = false;
            // The callback names drive, the object being constructed. That works because it is
            // captured by reference and used only when the callback runs, after construction.
            ztest::SetupWindowDrive drive(
                w,
                [&](CRemoteSetupDlg& d) {
                    AreaE2EEdit(d);
                    edited = true;
                    // The cast gives both branches of the conditional one pointer type.
                    ztest::MouseClick(cancel ? static_cast<CWnd*>(&d.m_btnCancel) : &d.m_btnOK,
                                      CPoint(10, 10));
                    closed = true;
                    drive.CloseModals();
                },
                30000);
            drive.Open();
            // Both conditions are needed: closed alone only says that the button was clicked, and
            // a null RunningSetup alone would also hold before the window has opened.
            ASSERT_TRUE(ztest::PumpUntil([&] { return closed && !w.windows.RunningSetup(); }, 40000))
                << drive.Report();
            ASSERT_TRUE(edited);
            if (cancel) {
                // Nothing signals that an update was not sent, so the events run on for a while to
                // let a stray one arrive before the count is checked.
                ztest::Pump(200);
                EXPECT_EQ(rec.Setup().UpdatesAccepted(), 0);
                EXPECT_EQ(rec.Setup().Image(), imageBefore);
                continue;
            }
            ASSERT_TRUE(ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 40000))
                << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
            const DvrDB& after = w.dlg.App().WorkingRecord();
            std::set<int> expected;
            for (const auto& [off, value] : c.edits) {
                EXPECT_EQ(after.Bytes()[off], value) << "working byte " << off;
                // An edit counts as a change only where the record held another value before, so a
                // byte that already had the wanted value is not demanded from the comparison
                // below.
                if (drive.RecordBefore()[static_cast<std::size_t>(off)] != value) expected.insert(off);
            }
            const std::set<int> working = drive.WorkingChanges();
            // Equality of the sets works both ways: a missing edit fails, and so does a byte that
            // changed without being edited.
            EXPECT_EQ(working, expected);
            // The recorder's image may keep a byte at another offset than the working record, so
            // the changed offsets are translated for the family before they are compared.
            EXPECT_EQ(ztest::ChangedBytes(imageBefore, rec.Setup().Image()),
                      ztest::ImageOffsetsOf(c.family, working));
            EXPECT_TRUE(w.boxes.empty());
        }
}

// Record > Global > Privacy Region: a band over camera 1's grid; Prev; Audio Configuration: CH 5 for
// the first input.
void AreaE2EPrivacyAudio(CRemoteSetupDlg& d) {
    AreaE2EMenu(d, 1, IDS_GLOBAL);
    auto* global = dynamic_cast<CSetupRecordGlobalPage_P6000*>(d.CurrentPage());
    ASSERT_TRUE(global);
    ASSERT_TRUE(global->m_btnPrivacy.IsWindow());
    ztest::MouseClick(&global->m_btnPrivacy, CPoint(50, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupPrivacyRegionPage*>(d.CurrentPage()); }));
    auto* privacy = dynamic_cast<CSetupPrivacyRegionPage*>(d.CurrentPage());
    // The band from (40, 40) to (120, 80) has to end up as left 10, right 29, top 10, bottom 19.
    // These fit 4 pixels per unit with the far edge included: 120 / 4 - 1 = 29 and 80 / 4 - 1 =
    // 19.
    ztest::MousePress(&privacy->m_canvas, CPoint(40, 40));
    ztest::MouseMove(&privacy->m_canvas, CPoint(120, 80));
    ztest::MouseRelease(&privacy->m_canvas, CPoint(120, 80));
    // The right edge is still 0 in the seeded record, so 29 shows that the finished drag was
    // stored before Prev leaves the page.
    ASSERT_TRUE(ztest::PumpUntil([&] { return d.m_pDB->Get(db::privacy_right, 0) == 29; }));
    ztest::MouseClick(&privacy->m_btnPrev, CPoint(20, 10));
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return dynamic_cast<CSetupRecordGlobalPage_P6000*>(d.CurrentPage()); }));
    // Fetched again because another page was shown in between and the earlier pointer need not be
    // the page now on display.
    global = dynamic_cast<CSetupRecordGlobalPage_P6000*>(d.CurrentPage());
    ASSERT_TRUE(global->m_btnAudioConfig.IsWindow());
    ztest::MouseClick(&global->m_btnAudioConfig, CPoint(50, 10));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupAudioConfigPage*>(d.CurrentPage()); }));
    auto* audio = dynamic_cast<CSetupAudioConfigPage*>(d.CurrentPage());
    ztest::MouseClick(&audio->m_camera[0], CPoint(20, 7));
    ASSERT_TRUE(ztest::PumpUntil([&] { return d.m_pListPopup != nullptr; }));
    ztest::MouseClick(&d.m_pListPopup->m_label[1], CPoint(10, 6));  // CH 5
    // Cameras are stored from 0, so CH 5 is 4.
    ASSERT_TRUE(ztest::PumpUntil([&] { return d.m_pDB->Get(db::audio_input_camera, 0) == 4; }));
}

// Record > Schedule > Set; family 2: a drag from Sunday 0:00 to Tuesday 3:00; family 3 with login
// byte 14 = 3: the third brush on Wednesday 5:00.
void AreaE2EScheduleTable(CRemoteSetupDlg& d, bool brushes) {
    // The Schedule page is the same class as the Motion page, and its RegionButton is the one that
    // opens the weekly table here.
    AreaE2EMenu(d, 1, IDS_SCHEDULE);
    auto* page = dynamic_cast<CSetupRecordPage*>(d.CurrentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->RegionButton().IsWindowVisible());
    ztest::MouseClick(&page->RegionButton(), CPoint(20, 8));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupScheduleTablePage*>(d.CurrentPage()); }));
    auto* table = dynamic_cast<CSetupScheduleTablePage*>(d.CurrentPage());
    // The brush has to be current before the grid is clicked, or the cell would get the value of
    // the brush chosen before.
    if (brushes) {
        ztest::MouseClick(&table->m_button[2], CPoint(20, 10));
        ASSERT_TRUE(ztest::PumpUntil([&] { return table->Brush() == 2; }));
        ztest::MouseClick(&table->m_grid, CPoint(160, 80));
    } else {
        ztest::MousePress(&table->m_grid, CPoint(5, 3));
        // The move to a point inside the range comes before the release, so the grid sees a drag
        // and not just a press and a release at two places.
        ztest::MouseMove(&table->m_grid, CPoint(60, 30));
        ztest::MouseRelease(&table->m_grid, CPoint(125, 50));
    }
    ztest::Pump();
}

// The hello14 value goes into the simulated login as subMajor; 3 also makes the test pick a brush
// instead of dragging.
struct AreaE2EScheduleCase {
    const char* name;
    int family;
    int hello14;
    std::map<int, int> edits;
};

TEST(AreaPagesEndToEnd, ScheduleTableEditsReachTheRecorder) {
    // The table has 24 bytes per day from 2384 on, Sunday first. The drag covers 3 days of 4
    // hours, 12 bytes: 2384 to 2387, 2408 to 2411 and 2432 to 2435.
    std::map<int, int> drag;
    for (int day = 0; day < 3; ++day)
        for (int hour = 0; hour < 4; ++hour) drag[2384 + 24 * day + hour] = 1;
    // Wednesday is day 3, so its 5:00 cell is byte 2384 + 72 + 5 = 2461, and the third brush,
    // index 2, writes 2.
    const AreaE2EScheduleCase cases[] = {
        {"family 2", MF_P7000, 0, drag},
        {"family 3, byte 14 = 3", MF_P6000, 3, {{2384 + 24 * 3 + 5, 2}}},
    };
    for (const AreaE2EScheduleCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimLoginConfig login;
        login.subMajor = c.hello14;
        CSimRecorder rec(ztest::SetupSimConfig(c.family, 16), login);
        SimSetupConfig s;
        s.dbMajor = 3;
        // All 7 * 24 = 168 cells start at 0, so each painted cell shows up as a change.
        for (std::size_t off = 2384; off < 2552; ++off) s.dbBytes.push_back({off, 0});
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port, "Area"), 0);
        ztest::SetupWindowDrive drive(
            w,
            [&](CRemoteSetupDlg& d) {
                AreaE2EScheduleTable(d, c.hello14 == 3);
                ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
                drive.CloseModals();
            },
            30000);
        drive.Open();
        // The wait is for the accepted update and not for the window to close, because the
        // recorder's image is compared next.
        ASSERT_TRUE(ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 40000))
            << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
        const DvrDB& after = w.dlg.App().WorkingRecord();
        std::set<int> expected;
        for (const auto& [off, value] : c.edits) {
            EXPECT_EQ(after.Bytes()[off], value) << "working byte " << off;
            if (drive.RecordBefore()[static_cast<std::size_t>(off)] != value) expected.insert(off);
        }
        const std::set<int> working = drive.WorkingChanges();
        EXPECT_EQ(working, expected);
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, rec.Setup().Image()),
                  ztest::ImageOffsetsOf(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
    }
}

// Family 8 keeps record profiles: Record > Schedule opens the weekly table itself, read-only, with
// only "Set". Opening lowers the three bytes above profile 8 (Monday 10:00 at 9, Wednesday 0:00 at 12,
// Saturday 23:00 at 255) to 8; drags with any brush the grid holds change nothing. With "Set" and OK
// the recorder's image changes in exactly those three bytes, which the first block of families 1, 4, 8
// and 10 keeps at the record's own offsets; Cancel sends nothing, and the window opened again gets the
// recorder's table as it was, not the first window's lowered copy.
constexpr int kProfileTableOffset = 2384;
// Maps a cell index to its seeded byte. Index 34 is day 1, hour 10 (byte 2418), 72 is day 3, hour
// 0 (2456) and 167 the last cell (2551). The other cells get i % 9, which stays within 0 to 8 and
// differs between neighbours.
BYTE AreaE2EProfileSeed(int i) {
    switch (kProfileTableOffset + i) {
        case 2418:
            return 9;
        case 2456:
            return 12;
        case 2551:
            return 255;
        default:
            return static_cast<BYTE>(i % 9);
    }
}

// Record > Schedule: the table's cells show the seeded profiles (those above 8 as 8); drags over
// Sunday 0:00 to Tuesday 3:00 and Thursday to Saturday 12:00-20:00 with brushes 0, 5 and 8; "Set" to the
// Schedule page.
void AreaE2EProfileTable(CRemoteSetupDlg& d) {
    AreaE2EMenu(d, 1, IDS_SCHEDULE);
    // Waits for the base class, then the cast below insists on the read-only variant, so opening
    // the wrong table fails at once instead of running into the timeout.
    ASSERT_TRUE(ztest::PumpUntil([&] { return dynamic_cast<CSetupScheduleTablePage*>(d.CurrentPage()); }));
    auto* table = dynamic_cast<CSetupScheduleTablePage_K7000*>(d.CurrentPage());
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->m_grid.m_bReadOnly);
    EXPECT_FALSE(table->m_button[0].IsWindowVisible());
    EXPECT_FALSE(table->m_button[1].IsWindowVisible());
    ASSERT_TRUE(table->m_button[2].IsWindowVisible());
    EXPECT_EQ(table->m_button[2].GetCaption(), "Set");
    ASSERT_EQ(table->m_grid.Cells().size(), 168u);
    for (const CGridItem& cell : table->m_grid.Cells()) {
        // The index is worked out from the cell's rectangle, so the check does not depend on the
        // order in which the grid keeps its cells.
        const int i = CScheduleGrid::CellIndex(cell.m_rect);
        ASSERT_GE(i, 0);
        EXPECT_EQ(cell.m_nValue, std::min<int>(AreaE2EProfileSeed(i), 8)) << "cell " << i;
    }
    // Copied after the page has opened, so the three lowered bytes are already in it and only
    // changes by the mouse can make a difference.
    const std::vector<BYTE> shown(d.m_pDB->Bytes(), d.m_pDB->Bytes() + d.m_pDB->Size());
    for (const int brush : {0, 5, 8}) {
        // The brush is set directly on the grid, as the page shows no brush buttons. Brush 0 would
        // leave Sunday 0:00 alone, which is seeded 0, but would change Sunday 1:00, seeded 1, so
        // every brush would leave a trace if painting worked.
        table->m_grid.m_nPaintValue = brush;
        ztest::MousePress(&table->m_grid, CPoint(5, 3));
        ztest::MouseMove(&table->m_grid, CPoint(60, 30));
        ztest::MouseRelease(&table->m_grid, CPoint(125, 50));
        // This drag runs from the lower right to the upper left, so the reverse direction is tried
        // as well.
        ztest::MousePress(&table->m_grid, CPoint(345, 300));
        ztest::MouseMove(&table->m_grid, CPoint(260, 250));
        ztest::MouseRelease(&table->m_grid, CPoint(210, 185));
        ztest::MouseClick(&table->m_grid, CPoint(160, 80));
        ztest::Pump();
    }
    EXPECT_EQ(std::vector<BYTE>(d.m_pDB->Bytes(), d.m_pDB->Bytes() + d.m_pDB->Size()), shown);
    ztest::MouseClick(&table->m_button[2], CPoint(40, 10));
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return dynamic_cast<CSetupRecordSchedulePage_VX3020N*>(d.CurrentPage()) != nullptr; }));
}

TEST(AreaPagesEndToEnd, Family8ProfileTableSendsOnlyItsLimits) {
    // Image offset -> the byte the recorder keeps after OK.
    const std::map<int, int> sent = {{2418, 8}, {2456, 8}, {2551, 8}};
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "OK");
        SimConfig sc;
        sc.family = MF_VX3020N;
        sc.user = "admin";
        sc.password = "pw";
        sc.channels = 16;
        CSimRecorder rec(sc, SimLoginConfig{});
        SimSetupConfig s;
        s.dbMajor = 1;
        for (int i = 0; i < 168; ++i)
            s.dbBytes.push_back({static_cast<std::size_t>(kProfileTableOffset + i), AreaE2EProfileSeed(i)});
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        // Makes sure that the seeds are in the image at these very offsets and above the limit;
        // otherwise the test could pass without anything being lowered.
        for (const auto& [off, value] : sent) ASSERT_GT(imageBefore[static_cast<std::size_t>(off)], value);
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port, "Area"), 0);
        std::vector<std::vector<BYTE>> recordsBefore;
        QTimer closer;
        // Closes whichever modal widget is active, the setup window included, so the timer may
        // start only after OK or Cancel has been clicked.
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        // Copies the record as each window receives it, before the table page lowers anything. The
        // vector therefore has one entry per opened window.
        w.windows.m_onRemoteSetup = [&](CRemoteSetupDlg& d) {
            recordsBefore.emplace_back(d.m_pDB->Bytes(), d.m_pDB->Bytes() + d.m_pDB->Size());
        };
        // Cancel's window is opened twice: the second only looks at the table.
        for (int round = 0; round < (cancel ? 2 : 1); ++round) {
            SCOPED_TRACE(round);
            bool closed = false;
            // Built anew for every round, since each opened window needs its own run of the
            // callback.
            ztest::ModalDriver driver([&]() -> CWnd* { return w.windows.RunningSetup(); },
                                      [&](CWnd& wnd) {
                                          auto& d = static_cast<CRemoteSetupDlg&>(wnd);
                                          AreaE2EProfileTable(d);
                                          ztest::MouseClick(
                                              cancel ? static_cast<CWnd*>(&d.m_btnCancel) : &d.m_btnOK,
                                              CPoint(10, 10));
                                          closed = true;
                                          closer.start(50);
                                      },
                                      WM_SETUP_CLOSE, 30000);
            w.dlg.OnSiteMenuCommand(22023);
            ASSERT_TRUE(ztest::PumpUntil([&] { return closed && !w.windows.RunningSetup(); }, 40000))
                << driver.Report();
            closer.stop();
        }
        if (cancel) {
            ztest::Pump(200);
            EXPECT_EQ(rec.Setup().UpdatesAccepted(), 0);
            EXPECT_EQ(rec.Setup().Image(), imageBefore);
            // The first window lowered byte 2418 to 8 in its own record before it was cancelled. A
            // 9 in the second copy shows that this did not carry over.
            ASSERT_EQ(recordsBefore.size(), 2u);
            EXPECT_EQ(recordsBefore[1], recordsBefore[0]);
            EXPECT_EQ(recordsBefore[1][2418], 9);
            continue;
        }
        // The accepted update's notice box may open before the pump sees the count: it is closed too.
        closer.start(50);
        ASSERT_TRUE(ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 40000))
            << "refused " << rec.Setup().UpdatesRefused();
        closer.stop();
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        std::set<int> expected;
        for (const auto& [off, value] : sent) {
            expected.insert(off);
            EXPECT_EQ(imageAfter[static_cast<std::size_t>(off)], value) << "image byte " << off;
        }
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter), expected);
        ASSERT_EQ(recordsBefore.size(), 1u);
        const DvrDB& after = w.dlg.App().WorkingRecord();
        // The working record is compared at the same offsets as the image, with no translation,
        // because this family keeps these bytes in the same place in both.
        EXPECT_EQ(ztest::ChangedBytes(recordsBefore[0],
                              std::vector<std::uint8_t>(after.Bytes(), after.Bytes() + after.Size())),
                  expected);
        EXPECT_TRUE(w.boxes.empty());
    }
}

TEST(AreaPagesEndToEnd, Family3PrivacyAndAudioConfigurationReachTheRecorder) {
    // LEFT 10, RIGHT 29, TOP 10, BOTTOM 19 for camera 1; the first audio input on CH 5.
    const std::map<int, int> edits = {{4528, 10}, {4544, 29}, {4560, 10}, {4576, 19}, {12164, 4}};
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "OK");
        SimLoginConfig login;
        login.subMajor = 6;  // the sub-variant with audio inputs
        CSimRecorder rec(ztest::SetupSimConfig(MF_P6000, 16), login);
        SimSetupConfig s;
        s.dbMajor = 5;  // the newer Global page, which shows both buttons
        s.dbBytes.push_back({2, 1});
        // Clears all four edge arrays, 64 bytes. None of the expected edges is 0, so each of them
        // has to appear as a change.
        for (std::size_t off = 4528; off < 4592; ++off) s.dbBytes.push_back({off, 0});
        // Input 0 starts on camera 0, so choosing CH 5 really alters the byte.
        for (std::size_t a = 0; a < 4; ++a) s.dbBytes.push_back({12164 + a, static_cast<std::uint8_t>(a)});
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port, "Area"), 0);
        bool closed = false;
        ztest::SetupWindowDrive drive(
            w,
            [&](CRemoteSetupDlg& d) {
                AreaE2EPrivacyAudio(d);
                ztest::MouseClick(cancel ? static_cast<CWnd*>(&d.m_btnCancel) : &d.m_btnOK, CPoint(10, 10));
                closed = true;
                drive.CloseModals();
            },
            30000);
        drive.Open();
        ASSERT_TRUE(ztest::PumpUntil([&] { return closed && !w.windows.RunningSetup(); }, 40000))
            << drive.Report();
        if (cancel) {
            ztest::Pump(200);
            EXPECT_EQ(rec.Setup().UpdatesAccepted(), 0);
            EXPECT_EQ(rec.Setup().Image(), imageBefore);
            continue;
        }
        ASSERT_TRUE(ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 40000))
            << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
        const DvrDB& after = w.dlg.App().WorkingRecord();
        std::set<int> expected;
        for (const auto& [off, value] : edits) {
            EXPECT_EQ(after.Bytes()[off], value) << "working byte " << off;
            if (drive.RecordBefore()[static_cast<std::size_t>(off)] != value) expected.insert(off);
        }
        const std::set<int> working = drive.WorkingChanges();
        // Also shows that going back through Prev kept the privacy edit: its four bytes and the
        // audio byte must both be in the single update.
        EXPECT_EQ(working, expected);
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, rec.Setup().Image()),
                  ztest::ImageOffsetsOf(MF_P6000, working));
        EXPECT_TRUE(w.boxes.empty());
    }
}

}  // namespace
