// Record > Alarm from the site menu against an in-process recorder of families 1, 2 and 4: camera 1's
// "CIF" and camera 2's audio switched on by clicks; OK sends the record and the recorder keeps exactly
// the Alarm arrays' bytes that changed; Cancel sends nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenu.h"
#include "setup/record/RecordAlarmPages.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// The Alarm arrays, or with the sub-variant sensor profile 1's.
bool AlarmE2eInAlarmArrays(int off, bool sub) {
    if (sub)
        return (off >= 11972 && off < 11988) || (off >= 12036 && off < 12052) ||
               (off >= 12100 && off < 12116);
    return (off >= 4060 && off < 4076) || (off >= 688 && off < 720);
}

// The Record menu's Alarm entry, then camera 1's "CIF" and the audio of `audioRow` On.
void AlarmE2eEdit(CRemoteSetupDlg& d, int audioRow, bool sub) {
    ztest::MouseClick(&d.m_btnRecord, CPoint(35, 30));
    CSetupMenu* m = d.Menu(kCategoryRecord);
    CSkinTextButton* b = m ? m->Button(IDC_SETUP_MENU_FIRST + 2) : nullptr;
    ASSERT_TRUE(b && b->IsWindowVisible());
    ztest::MouseClick(b, CPoint(60, 17));
    auto* p = dynamic_cast<CSetupRecordPage*>(d.CurrentPage());
    ASSERT_TRUE(p);
    ASSERT_EQ(p->Spec().kind, RecordPageKind::Alarm);
    DbRecord& db = *d.m_pDB;
    // The sub-variant opens on "Set".
    if (sub) ztest::MouseClick(&p->TabButton(CSetupRecordPage::kTabResolution), CPoint(20, 8));
    ztest::MouseClick(&p->ResolutionButton(0, kResCif), CPoint(20, 8));
    ASSERT_EQ(sub ? db.Get(db::sensor_profile_resolution, 0, 0) : db.Get(db::alarm_resolution, 0), kResCif);
    ztest::MouseClick(&p->TabButton(CSetupRecordPage::kTabAudio), CPoint(20, 8));
    ASSERT_TRUE(p->AudioOn(audioRow).IsWindowEnabled());
    ztest::MouseClick(&p->AudioOn(audioRow), CPoint(20, 8));
    ASSERT_EQ(sub ? db.Get(db::sensor_profile_audio, 0, audioRow) : db.Get(db::alarm_audio, audioRow), 1);
}

TEST(RecordAlarmEndToEnd, AlarmArraysReachTheRecorderExactly) {
    const struct {
        const char* name;
        int family;
        BYTE major, minor;
        bool cancel;
        int hello14 = 0;
    } cases[] = {
        {"family 1", MF_K7000, 3, 14, false},       {"family 2", MF_P7000, 4, 8, false},
        {"family 3", MF_P6000, 4, 6, false},        {"family 4", MF_M7000, 3, 8, false},
        {"family 1 cancel", MF_K7000, 3, 14, true}, {"family 3 sub-variant", MF_P6000, 5, 0, false, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimLoginConfig login;
        login.subMajor = c.hello14;  // hello byte 14 (6: family 3's sub-variant)
        const bool sub = c.hello14 == 6;
        CSimRecorder rec(ztest::SetupSimConfig(c.family, 8), login);
        SimSetupConfig s = ztest::SetupRecord(c.major, c.minor);
        // Every camera at 4CIF and 5 fps without audio, alarm mode Normal.
        for (int k = 0; k < 16; ++k) {
            s.dbBytes.push_back({static_cast<std::size_t>(4060 + k), std::uint8_t{0}});
            s.dbBytes.push_back({static_cast<std::size_t>(688 + k), std::uint8_t{5}});
            s.dbBytes.push_back({static_cast<std::size_t>(704 + k), std::uint8_t{0}});
        }
        for (int k = 0; k < 4; ++k)
            s.dbBytes.push_back({static_cast<std::size_t>(4456 + k), std::uint8_t{0}});
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port), 0);
        bool driven = false;
        // Family 3 has one switch for the recorder, camera 1's byte; the sub-variant's camera 1 is
        // its audio input.
        const int audioRow = c.family == MF_P6000 ? 0 : 1;
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            AlarmE2eEdit(d, audioRow, sub);
            driven = true;
            ztest::MouseClick(c.cancel ? &d.m_btnCancel : &d.m_btnOK, CPoint(10, 10));
            drive.CloseModals();
        });
        drive.Open();
        if (c.cancel) {
            ASSERT_TRUE(ztest::PumpUntil([&] { return driven && !w.windows.RunningSetup(); }, 20000))
                << drive.Report();
            EXPECT_EQ(rec.Setup().UpdatesAccepted() + rec.Setup().UpdatesRefused(), 0);
            EXPECT_EQ(rec.Setup().Image(), imageBefore);
            continue;
        }
        const bool accepted = ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000);
        ASSERT_TRUE(accepted) << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
        ASSERT_TRUE(driven);
        const DvrDB& after = w.dlg.App().WorkingRecord();
        ASSERT_EQ(drive.RecordBefore().size(), after.Size());
        const std::set<int> working = drive.WorkingChanges();
        // Camera 1's resolution and rate and the audio switched on; family 2's group and family 3's
        // split take more cameras along.
        if (sub)
            EXPECT_TRUE(working.count(11972) && working.count(12036) && working.count(12100));
        else
            EXPECT_TRUE(working.count(4060) && working.count(688) && working.count(704 + audioRow));
        for (int off : working) EXPECT_TRUE(AlarmE2eInAlarmArrays(off, sub)) << off;
        if (c.family == MF_K7000 || c.family == MF_M7000) {
            EXPECT_EQ(working, (std::set<int>{688, 705, 4060}));
        }
        if (c.family == MF_P6000 && !sub) {
            for (int k = 0; k < 8; ++k) EXPECT_TRUE(working.count(4060 + k) && working.count(688 + k)) << k;
        }
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter), ztest::ImageOffsetsOf(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
    }
}

}  // namespace
