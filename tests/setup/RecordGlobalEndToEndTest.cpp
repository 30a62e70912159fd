// Record > Global from the site menu against an in-process recorder of each newer family: the quality,
// the HDD overwrite switch and the post duration are changed by clicks, OK sends the record and the
// recorder keeps exactly those bytes; Cancel sends nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/SetupListPopup.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenu.h"
#include "setup/SetupSliderPopup.h"
#include "setup/record/RecordGlobalPage.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// The quality label of each family's page.
UINT GlobalE2eQualityLabel(int family) {
    return family == MF_P7000 || family == MF_P6000 ? 801 : 797;
}
// Label numbers are reused between the pages: 801 is the quality on families 2 and 3 but the post
// duration on the others, so both helpers must follow the same split by family.
UINT GlobalE2ePostLabel(int family) {
    return family == MF_P7000 || family == MF_P6000 ? 800 : 801;
}

// A failed ASSERT returns from this function only. The caller still goes on to press OK or Cancel,
// so the setup window is closed even when an edit fails.
void GlobalE2eEdit(CRemoteSetupDlg& d, int family) {
    ztest::MouseClick(&d.m_btnRecord, CPoint(35, 30));
    CSetupMenu* m = d.Menu(kCategoryRecord);
    ASSERT_TRUE(m && m->Button(IDC_SETUP_MENU_FIRST));
    ztest::MouseClick(m->Button(IDC_SETUP_MENU_FIRST), CPoint(60, 17));
    auto* p = dynamic_cast<CSetupRecordGlobalPage*>(d.CurrentPage());
    ASSERT_TRUE(p);
    DbRecord& db = *d.m_pDB;
    if (d.m_nSubVariant) {
        // Family 3's sub-variant on a newer record: the event wording and the non-motion block.
        auto* p6 = dynamic_cast<CSetupRecordGlobalPage_P6000*>(p);
        ASSERT_TRUE(p6);
        EXPECT_EQ(p6->CaptionOf(kP6000Mode), "Event Mode");
        EXPECT_GE(p6->P6000Layout().blockRow, 0);
        EXPECT_TRUE(p6->P6000Layout().nonMotionCaption);
    }
    // Picks a quality that differs from the stored one, 2 when it is 1 and otherwise 1, so the
    // quality byte is sure to change. The list index is also the stored code.
    const int quality = db.Get(db::rec_quality) == 1 ? 2 : 1;
    ztest::MouseClick(p->ValueLabel(GlobalE2eQualityLabel(family)), CPoint(20, 7));
    ASSERT_TRUE(d.m_pListPopup);
    ztest::MouseClick(&d.m_pListPopup->m_label[quality], CPoint(5, 5));
    ASSERT_EQ(db.Get(db::rec_quality), quality);
    const bool on = db.Get(db::hdd_overwrite) == 1;
    ztest::MouseClick(on ? &p->OffButton(1) : &p->OnButton(1), CPoint(50, 8));
    ASSERT_EQ(db.Get(db::hdd_overwrite), on ? 0 : 1);
    const int post = db.Get(db::post_alarm_duration);
    ztest::MouseClick(p->ValueLabel(GlobalE2ePostLabel(family)), CPoint(20, 7));
    ASSERT_TRUE(d.m_pSliderPopup);
    // Steps towards the middle of the range so the step is not lost at an end: 20 becomes 21 and
    // 21 becomes 20.
    d.m_pSliderPopup->Step(post > 20 ? -1 : 1);
    d.ClosePopups();
    ASSERT_NE(db.Get(db::post_alarm_duration), post);
}

TEST(RecordGlobalEndToEnd, EditsReachTheRecorderExactly) {
    const struct {
        const char* name;
        int family;
        BYTE major, minor;
        bool cancel;
        // The default lets the other cases leave the field out; only the last one sets it, to 6.
        int hello14 = 0;
    } cases[] = {
        {"family 1", MF_K7000, 3, 14, false},       {"family 1 old", MF_K7000, 2, 9, false},
        {"family 2", MF_P7000, 4, 8, false},        {"family 3", MF_P6000, 4, 6, false},
        {"family 3 newer", MF_P6000, 5, 0, false},  {"family 4", MF_M7000, 3, 8, false},
        {"family 8", MF_VX3020N, 1, 0, false},      {"family 10", MF_TW7000, 0, 0, false},
        {"family 1 cancel", MF_K7000, 3, 14, true}, {"family 3 sub-variant", MF_P6000, 5, 0, false, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimLoginConfig login;
        login.subMajor = c.hello14;  // hello byte 14 (6: family 3's sub-variant)
        CSimRecorder rec(ztest::SetupSimConfig(c.family, 8), login);
        rec.Setup().SetConfig(ztest::SetupRecord(c.major, c.minor));
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        // Taken after the record is loaded and before any client connects, so later differences
        // come from the session alone.
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port), 0);
        bool driven = false;
        // The callback captures drive by reference inside drive's own initialiser, so it must not
        // run until the constructor has finished; Open is called afterwards.
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            EXPECT_EQ(d.m_nSubVariant != 0, c.hello14 == 6);
            GlobalE2eEdit(d, c.family);
            driven = true;
            ztest::MouseClick(c.cancel ? &d.m_btnCancel : &d.m_btnOK, CPoint(10, 10));
            drive.CloseModals();
        });
        drive.Open();
        if (c.cancel) {
            // Waiting for the window to be gone would succeed at once if it had not opened yet, so
            // the wait also needs driven.
            ASSERT_TRUE(ztest::PumpUntil([&] { return driven && !w.windows.RunningSetup(); }, 20000))
                << drive.Report();
            // Accepted and refused updates are added so that a record sent but turned down also
            // fails the Cancel case.
            EXPECT_EQ(rec.Setup().UpdatesAccepted() + rec.Setup().UpdatesRefused(), 0);
            EXPECT_EQ(rec.Setup().Image(), imageBefore);
            continue;
        }
        const bool accepted = ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000);
        ASSERT_TRUE(accepted) << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
        const DvrDB& after = w.dlg.App().WorkingRecord();
        // The loop below indexes both records by offset, so their sizes must match first.
        ASSERT_EQ(drive.RecordBefore().size(), after.Size());
        const std::set<int> working = drive.WorkingChanges();
        // Quality, overwrite and one or both bytes of the big-endian post duration.
        std::set<int> expected{646, 652};
        // The duration moves by one, and how many bytes change depends on the carry: 20 to 21
        // touches only 651, while 256 to 255 touches both. The check on 650 and 651 further down
        // makes sure at least one did.
        for (int off : {650, 651})
            if (drive.RecordBefore()[static_cast<std::size_t>(off)] != after.Bytes()[off])
                expected.insert(off);
        EXPECT_EQ(working, expected);
        EXPECT_TRUE(working.count(650) || working.count(651));
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        // Compares exact sets, with the working record's offsets translated to the family's own
        // image layout. A stray byte written on the recorder fails here as surely as a missing
        // one.
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter), ztest::ImageOffsetsOf(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
    }
}

}  // namespace
