// The serial pages from the site menu against an in-process recorder with the serial port and its PTZ
// tables: the role, a camera's ID and protocol, a limit and the keyboard's ID are changed by clicks
// through the pages' own keys, OK sends the record, and the recorder keeps exactly those bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "devices/ptz/SetupPtzControllerPage.h"
#include "devices/ptz/SetupPtzLimitPage.h"
#include "devices/ptz/SetupPtzSetupPage.h"
#include "devices/ptz/SetupSerialSetupPage.h"
#include "protocol/DvrConnection.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/SiteSupport.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

template <class T>
T* PtzE2ePage(CRemoteSetupDlg& d) {
    T* p = nullptr;
    ztest::PumpUntil([&] { return (p = dynamic_cast<T*>(d.CurrentPage())) != nullptr; });
    return p;
}

void PtzE2ePick(CRemoteSetupDlg& d, CWnd& cell, int choice) {
    ztest::MouseClick(&cell, CPoint(20, 7));
    ASSERT_TRUE(d.m_pListPopup);
    ztest::MouseClick(&d.m_pListPopup->m_label[choice], CPoint(5, 5));
}

// The edits; each changes its field from what the recorder sent.
void PtzE2eEdit(CRemoteSetupDlg& d, bool extended) {
    DbRecord& db = *d.m_pDB;
    EXPECT_EQ(d.m_facts.sysEtcInfoExValid, extended ? 1 : 0);
    ztest::MouseClick(&d.m_btnSystem, CPoint(35, 30));
    CSetupMenu* m = d.Menu(kCategorySystem);
    ASSERT_TRUE(m && m->Button(IDC_SETUP_MENU_FIRST + 10));
    ztest::MouseClick(m->Button(IDC_SETUP_MENU_FIRST + 10), CPoint(60, 17));
    auto* serial = PtzE2ePage<CSetupSerialSetupPage>(d);
    ASSERT_TRUE(serial);
    const int role = db.Get(db::rs485_role);
    ASSERT_LE(role, 1);
    PtzE2ePick(d, serial->m_lblRole, 1 - role);
    ztest::MouseClick(&serial->m_btnTelemetry, CPoint(10, 10));

    auto* setup = PtzE2ePage<CSetupPtzSetupPage>(d);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->Rows(), 8);
    PtzE2ePick(d, setup->m_value[0], db.Get(db::ptz_id, 0) == 3 ? 4 : 3);
    ztest::MouseClick(&setup->m_btnTab[kPtzTabProtocol], CPoint(50, 12));
    // Pelco-P, Pelco-D, (none), MSC-6000, Vitek, by the recorder's names or the built-in ones of their
    // codes: the fourth entry is index 4.
    const int protocol = db.Get(db::ptz_protocol, 1) == 4 ? 0 : 3;
    PtzE2ePick(d, setup->m_value[1], protocol);
    EXPECT_EQ(db.Get(db::ptz_protocol, 1), protocol == 3 ? 4 : 0);
    ztest::MouseClick(&setup->m_btnNext, CPoint(10, 10));

    auto* limit = PtzE2ePage<CSetupPtzLimitPage>(d);
    ASSERT_TRUE(limit);
    const bool high = db.Get(db::ptz_limit, 0, 0) >= 5;
    ztest::MouseClick(&limit->m_slider[0], CPoint(high ? 0 : 189, 4));
    if (high)
        EXPECT_EQ(db.Get(db::ptz_limit, 0, 0), 0);
    else
        EXPECT_GE(db.Get(db::ptz_limit, 0, 0), 7);
    ztest::MouseClick(&limit->m_btnUp, CPoint(10, 10));

    serial = PtzE2ePage<CSetupSerialSetupPage>(d);
    ASSERT_TRUE(serial);
    ztest::MouseClick(&serial->m_btnKeyboard, CPoint(10, 10));
    auto* ctl = PtzE2ePage<CSetupPtzControllerPage>(d);
    ASSERT_TRUE(ctl);
    PtzE2ePick(d, ctl->m_value[0], db.Get(db::ptz_ctrl_id, 0) == 255 ? 6 : 7);
}

TEST(PtzSetupPagesEndToEnd, SerialPagesEditsReachTheRecorderExactly) {
    for (int family : {MF_P6000, MF_K7000}) {
        SCOPED_TRACE(family);
        SimLoginConfig login;
        login.subMajor = 5;  // the serial port: login answer bytes 14 and 15 are 5 and 2
        login.subMinor = 2;
        CSimRecorder rec(ztest::SetupSimConfig(family, 8), login);
        SimSetupConfig s = ztest::SetupRecord(family == MF_P6000 ? 4 : 3, family == MF_P6000 ? 6 : 14);
        // The newer family sends both tables, the other SYS_ETC_INFO alone.
        const bool extended = family == MF_P6000;
        s.ptzTables = extended ? 2 : 1;
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_TRUE(ztest::RegisterLocalSite("Setup", port));
        w.Create();
        const int slot = ztest::ConnectLocalSite(w.dlg, "Setup", port);
        ASSERT_GE(slot, 0);
        // The tables come right after the login.
        ASSERT_TRUE(ztest::PumpUntil([&] {
            bool has = false;
            w.dlg.App().WithSlotConnection(slot, [&](CDvrConnection& c) {
                CCsGuard g(c.m_csState);
                has = extended ? c.m_bSysEtcInfoEx == 1 : c.m_SysEtcInfo[64] == 1;
            });
            return has;
        }));
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            PtzE2eEdit(d, extended);
            ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
            drive.CloseModals();
        });
        drive.Open();
        ASSERT_TRUE(ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000))
            << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
        const DvrDB& after = w.dlg.App().WorkingRecord();
        ASSERT_EQ(drive.RecordBefore().size(), after.Size());
        const std::set<int> working = drive.WorkingChanges();
        const std::set<int> allowed{6750, 3108, 3125, 3141, 4320, 4321, 3156};
        for (int off : working) EXPECT_TRUE(allowed.count(off)) << "working byte " << off;
        for (int off : {6750, 3108, 3125, 3156}) EXPECT_TRUE(working.count(off)) << "unchanged " << off;
        EXPECT_TRUE(working.count(4320) || working.count(4321));
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter), ztest::ImageOffsetsOf(family, working));
        EXPECT_TRUE(w.boxes.empty());
    }
}

}  // namespace
