// Record > Schedule and Record > Duration from the site menu against an in-process recorder of each
// newer family: camera 1's Schedule rate dragged to 0 (with record profiles, on the page the weekly
// table's "Set" opens), camera 2's Duration video switched on and the
// days set by clicks; OK sends the record and the recorder keeps exactly those bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "records/RecordFpsLimit.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenu.h"
#include "setup/record/RecordDurationPages.h"
#include "setup/record/RecordSchedulePages.h"
#include "setup/schedule/ScheduleTablePage.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Drives the setup window with simulated mouse input against a recorder running in the same
// process, then checks what that recorder has stored. Each test configures the recorder, connects
// a main window and hands its edits over as a callback, which works on the setup dialog once the
// drive is opened and ends by clicking OK. The callback edits the dialog's own record, and the
// results are read from the main window's working record and the recorder's image. The image has
// to be copied before the drive opens, since the final checks compare exact sets of changed
// offsets.
void ModesE2eDrop(CSkinSlider& s, int pos) {
    for (int x = 0; x < 190; ++x)
        if (s.PixelToPos(x) == pos) {
            ztest::MouseClick(&s, CPoint(x, 4));
            return;
        }
    // No pixel read `pos`, as happens for a far end lying past the last one, so the thumb is
    // pulled well beyond the right edge. Any other value without a pixel also ends up here, so
    // callers should pass positions the slider can show.
    ztest::MousePress(&s, CPoint(180, 4));
    ztest::MouseMove(&s, CPoint(1000, 4));
    ztest::MouseRelease(&s, CPoint(1000, 4));
}

// Returns null in two cases: the entry is missing or hidden, which also records a failure, or the
// page that opened is not a CSetupRecordPage. The second is no error in itself; ModesE2eEdit
// expects it when record profiles are on.
CSetupRecordPage* ModesE2eOpen(CRemoteSetupDlg& d, int entry) {
    ztest::MouseClick(&d.m_btnRecord, CPoint(35, 30));
    CSetupMenu* m = d.Menu(kCategoryRecord);
    CSkinTextButton* b = m ? m->Button(IDC_SETUP_MENU_FIRST + static_cast<UINT>(entry)) : nullptr;
    if (!b || !b->IsWindowVisible()) {
        ADD_FAILURE() << "no visible entry " << entry << " " << (b != nullptr);
        return nullptr;
    }
    ztest::MouseClick(b, CPoint(60, 17));
    return dynamic_cast<CSetupRecordPage*>(d.CurrentPage());
}

// Makes one edit per field: schedule rate, duration video, duration days. A failed ASSERT leaves
// only this function, so the calling lambda still clicks OK and the window can close.
void ModesE2eEdit(CRemoteSetupDlg& d) {
    DbRecord& db = *d.m_pDB;
    CSetupRecordPage* s = ModesE2eOpen(d, 4);
    if (d.m_bProfiles) {
        // With record profiles the entry opens the weekly table itself, read-only; its "Set" goes on
        // to the Schedule page.
        ASSERT_FALSE(s);
        auto* table = dynamic_cast<CSetupScheduleTablePage*>(d.CurrentPage());
        ASSERT_TRUE(table);
        ASSERT_TRUE(table->m_button[2].IsWindowVisible());
        ztest::MouseClick(&table->m_button[2], CPoint(40, 10));
        s = dynamic_cast<CSetupRecordSchedulePage_VX3020N*>(d.CurrentPage());
    }
    ASSERT_TRUE(s);
    ztest::MouseClick(&s->TabButton(CSetupRecordPage::kTabRate), CPoint(20, 8));
    ModesE2eDrop(s->Slider(0), 0);
    // The stored value is awaited, not read at once, because the slider's change may arrive
    // through the message queue. The next page is opened only after it is in the record.
    ASSERT_TRUE(ztest::PumpUntil([&] { return db.Get(db::schedule_fps, 0) == 0; }));
    CSetupRecordPage* p = ModesE2eOpen(d, 6);
    ASSERT_TRUE(p);
    ztest::MouseClick(&p->TabButton(CSetupRecordPage::kTabRate), CPoint(20, 8));
    // On the Duration page the Rate tab uses the audio On button as its video switch; index 1 is
    // camera 2, as the check on duration_video shows.
    ztest::MouseClick(&p->AudioOn(1), CPoint(20, 8));
    ASSERT_EQ(db.Get(db::duration_video, 1), 1);
    ztest::MouseClick(&p->TabButton(CSetupRecordPage::kTabSensitivity), CPoint(20, 8));
    // The Sensitivity tab's first slider holds the days here, and its position is stored as it
    // stands: 50 gives 50 days.
    ModesE2eDrop(p->Slider(0), 50);
    ASSERT_TRUE(ztest::PumpUntil([&] { return db.Get(db::duration_days) == 50; }));
}

TEST(RecordModesEndToEnd, ScheduleAndDurationReachTheRecorderExactly) {
    const struct {
        const char* name;
        int family;
        BYTE major, minor;
    } cases[] = {{"family 1", MF_K7000, 3, 14},   {"family 2", MF_P7000, 4, 8},
                 {"family 3", MF_P6000, 4, 6},    {"family 4", MF_M7000, 3, 8},
                 {"family 8", MF_VX3020N, 1, 0},  {"family 10", MF_TW7000, 0, 0},
                 {"family 1 old", MF_K7000, 1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSimRecorder rec(ztest::SetupSimConfig(c.family, 8), SimLoginConfig{});
        rec.Setup().SetConfig(ztest::SetupRecord(c.major, c.minor));
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port), 0);
        // The lambda refers to `drive` inside its own initialiser, so it must not run before the
        // constructor has finished.
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            ModesE2eEdit(d);
            ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
            drive.CloseModals();
        });
        drive.Open();
        // Messages are pumped while waiting, and the count must be exactly one: a single OK sends
        // the record once.
        const bool accepted = ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000);
        ASSERT_TRUE(accepted) << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
        const DvrDB& after = w.dlg.App().WorkingRecord();
        ASSERT_EQ(drive.RecordBefore().size(), after.Size());
        const std::set<int> working = drive.WorkingChanges();
        // One byte per edit: 2352 is camera 1's schedule rate, 2616 + 1 camera 2's duration video
        // and 2648 the days. A set comparison fails on a missing change as well as on an extra
        // one.
        const std::set<int> expected{2352, 2616 + 1, 2648};
        EXPECT_EQ(working, expected);
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        // The working offsets are translated to the family's own image layout first, so the same
        // three edits can be checked for each family.
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter), ztest::ImageOffsetsOf(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
    }
}

// Family 2 linked: an unchecked camera dragged past what the recorder can still record keeps the
// limit worked out on the record as the recorder keeps it, and no other byte moves.
TEST(RecordModesEndToEnd, LinkedP7000DragStopsAtTheRecorderLimit) {
    for (const int drag : {30, 3}) {
        SCOPED_TRACE(drag);
        SimLoginConfig login;
        login.subMajor = 1;  // hello byte 14: linked
        CSimRecorder rec(ztest::SetupSimConfig(MF_P7000, 8), login);
        SimSetupConfig s = ztest::SetupRecord(4, 8);
        for (int c = 0; c < 16; ++c) {
            s.dbBytes.push_back(
                {static_cast<std::size_t>(4092 + c), static_cast<std::uint8_t>(c < 4 ? 0 : 1)});
            // Cameras 2 to 8 record at 20, together 140, while camera 1 and indexes 8 to 15 start
            // at 0. Camera 1's zero matters below: the wait after the drag looks for a rate other
            // than 0.
            s.dbBytes.push_back(
                {static_cast<std::size_t>(2352 + c), static_cast<std::uint8_t>(c == 0 || c >= 8 ? 0 : 20)});
        }
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port), 0);
        // Stays -1 if the callback never gets to the calculation, which the check for a limit
        // above 0 then catches.
        int limit = -1;
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            DbRecord& db = *d.m_pDB;
            std::uint8_t res[16], fps[16];
            for (int c = 0; c < 16; ++c) {
                res[c] = db.Get(db::schedule_resolution, c);
                fps[c] = db.Get(db::schedule_fps, c);
            }
            // Worked out before the drag, because the drag writes schedule_fps of camera 1, one of
            // the inputs copied above.
            limit = CalcRecordFpsLimit(res, fps, 0, 480, 8, 0);
            CSetupRecordPage* p = ModesE2eOpen(d, 4);
            ASSERT_TRUE(p);
            ztest::MouseClick(&p->TabButton(CSetupRecordPage::kTabRate), CPoint(20, 8));
            ModesE2eDrop(p->Slider(0), drag);
            // EXPECT keeps going on failure; an ASSERT would leave the lambda before OK is clicked
            // and the modals are closed.
            EXPECT_TRUE(ztest::PumpUntil([&] { return db.Get(db::schedule_fps, 0) != 0; }))
                << "limit " << limit << " linked " << int(d.m_facts.hello14) << " sub " << d.m_nSubModel;
            ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
            drive.CloseModals();
        });
        drive.Open();
        const bool accepted = ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000);
        ASSERT_TRUE(accepted) << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
        ASSERT_GT(limit, 0);
        ASSERT_LT(limit, 30);  // the record leaves less than the slider's top
        const DvrDB& after = w.dlg.App().WorkingRecord();
        // With a limit between 1 and 29, the drag to 30 must store the limit itself, while the
        // drag to 3 stores 3 unless the limit is lower still.
        EXPECT_EQ(after.Get(db::schedule_fps, 0), std::min(drag, limit));
        EXPECT_EQ(drive.WorkingChanges(), std::set<int>{2352});
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter),
                  ztest::ImageOffsetsOf(MF_P7000, std::set<int>{2352}));
    }
}

}  // namespace
