// The camera pages from the site menu against an in-process recorder of each newer family: a slider,
// an On/Off pair and a title are changed by clicks, OK sends the record, and the recorder keeps exactly
// those bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "protocol/DvrConnection.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/SetupListPopup.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupMenu.h"
#include "setup/display_system/SetupBasicPage.h"
#include "setup/display_system/SetupVideoStandard.h"
#include "setup/display_system/SetupCameraCovertPage.h"
#include "setup/display_system/SetupCameraNamePage.h"
#include "setup/display_system/SetupCameraSettingPage.h"
#include "sim/SimNotify.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "app/SiteTree.h"

namespace {

// Entry ids run upward from IDC_SETUP_MENU_FIRST in menu order; the callers use + 1 for covert and
// + 2 for names.
void CameraE2ePress(CRemoteSetupDlg& d, UINT entry) {
    CSetupMenu* m = d.Menu(kCategoryDisplay);
    ASSERT_TRUE(m && m->Button(entry));
    ztest::MouseClick(m->Button(entry), CPoint(60, 17));
}

// Edits one field on each camera page; false when a page was not where it should be.
void CameraE2eEdit(CRemoteSetupDlg& d, bool hasSetting) {
    // A reference to the dialog's own record, so each Get below sees the click just made.
    DbRecord& db = *d.m_pDB;
    // Without the setting page the hue step is skipped. With it, the window is expected to open on
    // that page, as no menu entry is pressed first.
    if (hasSetting) {
        auto* s = dynamic_cast<CSetupCameraSettingPage*>(d.CurrentPage());
        ASSERT_TRUE(s);
        const int before = db.Get(db::cam_hue, 0);
        // Clicks the half of the slider away from the stored value: a hue of 80 is clicked at 20,
        // a hue of 50 at 170. The value therefore changes whatever the record held.
        ztest::MouseClick(&s->m_slider[0], CPoint(before > 60 ? 20 : 170, 4));
        ASSERT_NE(db.Get(db::cam_hue, 0), before);
    }
    CameraE2ePress(d, IDC_SETUP_MENU_FIRST + 1);
    auto* c = dynamic_cast<CSetupCameraCovertPage*>(d.CurrentPage());
    ASSERT_TRUE(c);
    const bool on = db.Get(db::cam_covert, 1) == 1;
    // Presses the button opposite to the stored state of camera 1, so the byte is sure to change.
    ztest::MouseClick(on ? &c->m_btnOff[1] : &c->m_btnOn[1], CPoint(50, 8));
    CameraE2ePress(d, IDC_SETUP_MENU_FIRST + 2);
    auto* n = dynamic_cast<CSetupCameraNamePage*>(d.CurrentPage());
    ASSERT_TRUE(n);
    // The new title is picked to differ from the stored one; otherwise the title bytes would show
    // no change.
    n->m_edTitle[2].SetWindowText(db.GetText(db::cam_title, 2) == "Porch" ? "Yard" : "Porch");
}

// Three views are compared: the dialog's edits, the application's working record and the
// recorder's stored image. Each step changes a different camera, which gives every edit its own
// offsets.
TEST(CameraPagesEndToEnd, EditsReachTheRecorderExactly) {
    const struct {
        const char* name;
        int family;
        BYTE major, minor;
    } cases[] = {{"family 1", MF_K7000, 3, 14},  {"family 2", MF_P7000, 4, 8},
                 {"family 3", MF_P6000, 4, 6},   {"family 4", MF_M7000, 3, 8},
                 {"family 8", MF_VX3020N, 1, 0}, {"family 10", MF_TW7000, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSimRecorder rec(ztest::SetupSimConfig(c.family, 4), SimLoginConfig{});
        rec.Setup().SetConfig(ztest::SetupRecord(c.major, c.minor));
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        // The baseline is taken before anything connects, so the later comparison covers the whole
        // session.
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port), 0);
        // The lambda names drive inside drive's own initializer. That works because it runs from
        // Open, after construction is complete. If an assertion in the edit helper fails, control
        // still returns here and OK is still clicked, so the window does not stay open.
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            CameraE2eEdit(d, c.family != MF_VX3020N);
            ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
            drive.CloseModals();
        });
        drive.Open();
        const bool accepted = ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000);
        ASSERT_TRUE(accepted) << "refused " << rec.Setup().UpdatesRefused() << "; "
                              << drive.ReportWithBoxes();
        const DvrDB& after = w.dlg.App().WorkingRecord();
        // The sizes must agree before the two records are compared byte by byte.
        ASSERT_EQ(drive.RecordBefore().size(), after.Size());
        const std::set<int> working = drive.WorkingChanges();
        // Offset 73 is the covert byte of camera 1 and 8 the hue of camera 0. Titles take 32 bytes
        // each from 88, so camera 2 owns 88 + 64 = 152 up to 183.
        std::set<int> allowed{73};
        if (c.family != MF_VX3020N) allowed.insert(8);
        for (int i = 0; i < 32; ++i) allowed.insert(88 + 64 + i);
        for (int off : working) EXPECT_TRUE(allowed.count(off)) << "working byte " << off;
        EXPECT_TRUE(working.count(73));
        EXPECT_EQ(working.count(8), c.family != MF_VX3020N ? 1u : 0u);
        // Just the first title byte is required to change; how many of the others differ depends
        // on the old text.
        EXPECT_TRUE(working.count(88 + 64));
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        // Record offsets are translated to the family's image layout first. Equality then demands
        // that every edit arrived and that nothing else moved.
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter), ztest::ImageOffsetsOf(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
        if (c.family != MF_P6000) continue;
        // DB_INIT_REQ: refused, the kept record stays; accepted, the factory record comes back.
        const int slot = w.dlg.GetSlotOfTreeItem(w.dlg.SiteTree().GetSelectedItem());
        ASSERT_GE(slot, 0);
        // The count rises for refused commands too. Waiting for it ensures the image is read after
        // the recorder has answered; read earlier, the check for an unchanged record would prove
        // nothing.
        const std::size_t answered = rec.DeviceCommandCount();
        SimDeviceConfig refuse;
        refuse.dbInitNack = 97;
        rec.SetDevice(refuse);
        w.dlg.App().WithSlotConnection(slot, [](CDvrConnection& conn) { conn.DbInit(); });
        ASSERT_TRUE(ztest::PumpUntil([&] { return rec.DeviceCommandCount() == answered + 1; }));
        EXPECT_EQ(rec.Setup().Image(), imageAfter);
        rec.SetDevice(SimDeviceConfig{});
        w.dlg.App().WithSlotConnection(slot, [](CDvrConnection& conn) { conn.DbInit(); });
        ASSERT_TRUE(ztest::PumpUntil([&] { return rec.DeviceCommandCount() == answered + 2; }));
        // The factory record is the one set before connecting, so the reset undoes all three
        // edits.
        EXPECT_EQ(rec.Setup().Image(), imageBefore);
    }
}

// The video standard from the System menu's Basic page: the recorder keeps the standard and exactly the
// rates and resolutions the family's rule derives.
TEST(CameraPagesEndToEnd, BasicVideoStandardEveryFamily) {
    const struct {
        const char* name;
        int family;
        BYTE major, minor;
    } cases[] = {{"family 1", MF_K7000, 3, 14}, {"family 1 old", MF_K7000, 1, 9},
                 {"family 2", MF_P7000, 4, 8},  {"family 3", MF_P6000, 4, 6},
                 {"family 4", MF_M7000, 3, 8},  {"family 8", MF_VX3020N, 1, 0},
                 {"family 10", MF_TW7000, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSimRecorder rec(ztest::SetupSimConfig(c.family, 8), SimLoginConfig{});
        rec.Setup().SetConfig(ztest::SetupRecord(c.major, c.minor));
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(port), 0);
        // Declared outside the lambda because the comparison happens after the setup window has
        // closed.
        std::set<int> derived;
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            ztest::MouseClick(&d.m_btnSystem, CPoint(35, 30));
            auto* p = dynamic_cast<CSetupBasicPage*>(d.CurrentPage());
            ASSERT_TRUE(p);
            // The other standard is chosen because picking the current one rewrites nothing.
            const int standard = d.m_pDB->Get(db::video_standard) ? 0 : 1;
            // What the rule will write, worked out on a copy of the record.
            DvrDB copy;
            std::memcpy(copy.Bytes(), d.m_pDB->Bytes(), copy.Size());
            // These fields must mirror what the page passes to the rule. If the rule gains an
            // input, it has to be filled in here as well, or the expected bytes will drift from
            // the real ones.
            VideoStandardInput in;
            in.standard = standard;
            in.channels = d.m_facts.channelNum;
            in.subModel = d.m_nSubModel;
            in.resolution = copy.Get(db::pre_alarm_resolution);
            in.nonAlarmFps = copy.Get(db::pre_alarm_fps);
            in.midFps = d.m_nPalMidFps;
            in.major = d.m_nMajor;
            in.minor = d.m_nMinor;
            in.extFlag = d.m_bExtFlag != 0;
            in.subVariant = d.m_nSubVariant != 0;
            in.profiles = d.m_bProfiles != 0;
            in.family = d.m_nFamily;
            // The snapshot comes before the standard is set, so offset 2 counts among the derived
            // changes along with the rates.
            const std::vector<BYTE> was(copy.Bytes(), copy.Bytes() + copy.Size());
            copy.Set(db::video_standard, static_cast<std::uint8_t>(standard));
            ApplyByteWrites(copy, VideoStandardWrites(SetupGroupOf(d.m_nFamily), in));
            derived = ztest::ChangedBytes(was.data(), copy.Bytes(), copy.Size());
            ztest::MouseClick(p->ValueCell(kBasicVideo), CPoint(20, 7));
            ASSERT_TRUE(d.m_pListPopup);
            // The list order matches the stored value, 0 for NTSC and 1 for PAL, so the standard
            // serves as the index.
            ztest::MouseClick(&d.m_pListPopup->m_label[standard], CPoint(5, 5));
            ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
            drive.CloseModals();
        });
        drive.Open();
        const bool accepted = ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000);
        ASSERT_TRUE(accepted) << "refused " << rec.Setup().UpdatesRefused() << "; "
                              << drive.ReportWithBoxes();
        const std::set<int> working = drive.WorkingChanges();
        EXPECT_TRUE(working.count(2));
        // The page's result must equal the rule's result on the copy, which catches both a skipped
        // write and an extra one.
        EXPECT_EQ(working, derived);
        if (c.family == MF_VX3020N) {
            EXPECT_EQ(working, std::set<int>{2});
        }
        if (c.family == MF_P6000) {
            // Equality alone would also hold if the rule wrote nothing beyond the standard, so
            // this asks for at least one derived byte on P6000.
            EXPECT_TRUE(working.count(647));
        }
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter), ztest::ImageOffsetsOf(c.family, working));
    }
}

}  // namespace
