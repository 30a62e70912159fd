// Remote Setup from the site menu against an in-process recorder of each newer family: the setup
// window opens on the received record, a page declared from the pattern's table edits it by clicks,
// and OK sends it back; the recorder checks the CRC and keeps exactly the edited bytes. Cancel and a
// dropped connection send nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "protocol/DvrConnection.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupNumberPopup.h"
#include "setup/SetupSliderPopup.h"
#include "setup/SetupTestPage.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// The working bytes the test page's rows edit.
std::set<int> EditedFields() {
    std::set<int> s{600, 72, 57, 650, 651, 75};
    for (int i = 0; i < 32; ++i) s.insert(88 + 2 * 32 + i);
    return s;
}

struct Recorder {
    CSimRecorder rec;
    int port = 0;
    Recorder(int family, int product, BYTE major, BYTE minor, SimLoginConfig login = {})
        : rec(Config(family), Login(login, product)) {
        SimSetupConfig s;
        s.dbMajor = major;
        s.dbMinor = minor;
        rec.Setup().SetConfig(s);
        port = rec.Listen();
    }
    static SimConfig Config(int family) {
        SimConfig sc;
        sc.family = family;
        sc.user = "admin";
        sc.password = "pw";
        sc.channels = 4;
        return sc;
    }
    static SimLoginConfig Login(SimLoginConfig l, int product) {
        if (product >= 0) l.productNumber = product;
        return l;
    }
};

// Edits every row of the test page by clicks; the window is open and shows the test page.
void EditByClicks(CRemoteSetupDlg& d) {
    auto* p = dynamic_cast<CTestPage*>(d.CurrentPage());
    ASSERT_TRUE(p);
    const DbRecord& db = *d.m_pDB;
    const int choice = (db.Get(db::spot_mode) + 1) % 3;
    ztest::MouseClick(p->Cell(kRowChoice), CPoint(10, 8));
    ASSERT_TRUE(d.m_pListPopup);
    ztest::MouseClick(&d.m_pListPopup->m_label[choice], CPoint(5, 5));
    const int on = db.Get(db::cam_covert, 0) == 1 ? 0 : 1;
    ztest::MouseClick(p->Cell(kRowOnOff), CPoint(10, 8));
    ASSERT_TRUE(d.m_pListPopup);
    ztest::MouseClick(&d.m_pListPopup->m_label[on], CPoint(5, 5));
    ztest::MouseClick(p->Cell(kRowSlider), CPoint(10, 8));
    ASSERT_TRUE(d.m_pSliderPopup);
    const bool up = db.Get(db::cam_brightness, 1) < 100;
    ztest::MouseClick(up ? &d.m_pSliderPopup->m_plus : &d.m_pSliderPopup->m_minus, CPoint(5, 5));
    ztest::MouseClick(p, CPoint(380, 400));
    ztest::MouseClick(p->Cell(kRowNumber), CPoint(10, 8));
    ASSERT_TRUE(d.m_pNumberPopup);
    d.m_pNumberPopup->m_edit.SetWindowText(db.Get(db::post_alarm_duration) == 777 ? "778" : "777");
    ztest::MouseClick(p, CPoint(380, 400));
    p->TextEdit(kRowText)->SetWindowText(db.GetText(db::cam_title, 2) == "Porch" ? "Yard" : "Porch");
    ztest::MouseClick(p->CheckBox(kRowCheck), CPoint(7, 7));
}

struct FamilyCase {
    const char* name;
    int family, product;
    BYTE major, minor;
};

TEST(RemoteSetupEndToEnd, SiteMenuOpensEditsAndSendsEveryFamily) {
    const FamilyCase cases[] = {
        {"family 1 at 3.14", MF_K7000, -1, 3, 14}, {"family 1 at 2.6", MF_K7000, -1, 2, 6},
        {"family 2 at 4.8", MF_P7000, -1, 4, 8},   {"family 3 at 4.6", MF_P6000, -1, 4, 6},
        {"family 4 at 3.8", MF_M7000, -1, 3, 8},   {"family 8 at 1.0", MF_VX3020N, -1, 1, 0},
        {"family 10 at 0.0", MF_TW7000, -1, 0, 0},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r(c.family, c.product, c.major, c.minor);
        ASSERT_GT(r.port, 0);
        const std::vector<std::uint8_t> imageBefore = r.rec.Setup().Image();
        ztest::SetupMainWindow w;
        const int slot = w.Connect(r.port);
        ASSERT_GE(slot, 0);
        int family = 0;
        // The recorder's verdict comes as a notice box, modal like the window; it is closed once shown.
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            family = d.m_nFamily;
            EditByClicks(d);
            ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
            drive.CloseModals();
        });
        drive.OnOpen([&](CRemoteSetupDlg& d) {
            // Family 8's Display menu opens on Camera Covert.
            UseTestPage(d, nullptr, nullptr,
                        c.family == MF_VX3020N ? SetupSwitch::CameraCovert : SetupSwitch::CameraSetting);
            // The record's version as the recorder was told to keep it.
            EXPECT_EQ(d.m_nMajor, c.major);
            EXPECT_EQ(d.m_nMinor, c.minor);
        });
        drive.Open();
        ASSERT_TRUE(ztest::PumpUntil([&] { return r.rec.Setup().UpdatesAccepted() == 1; }, 20000))
            << "family " << family << " refused " << r.rec.Setup().UpdatesRefused() << "; " << drive.Report();
        EXPECT_EQ(family, c.family);
        EXPECT_EQ(r.rec.Setup().UpdatesRefused(), 0u);
        const std::set<int> working = drive.WorkingChanges();
        EXPECT_FALSE(working.empty());
        for (int off : working) EXPECT_TRUE(EditedFields().count(off)) << "working byte " << off;
        EXPECT_EQ(ztest::ChangedBytes(imageBefore, r.rec.Setup().Image()),
                  ztest::ImageOffsetsOf(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
        EXPECT_FALSE(w.windows.RunningSetup());
    }
}

// Cancel and a connection that drops while the window is open: the window ends, nothing is sent.
TEST(RemoteSetupEndToEnd, CancelAndDroppedConnectionSendNothing) {
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        Recorder r(MF_P6000, -1, 4, 7);
        const std::vector<std::uint8_t> imageBefore = r.rec.Setup().Image();
        ztest::SetupMainWindow w;
        ASSERT_GE(w.Connect(r.port), 0);
        bool ran = false;
        // A box about the dropped connection is closed once shown.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&w] {
            if (QWidget* m = QApplication::activeModalWidget(); m && !w.windows.RunningSetup()) m->close();
        });
        closer.start(50);
        ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
            ran = true;
            EditByClicks(d);
            if (how == 0)
                ztest::MouseClick(&d.m_btnCancel, CPoint(10, 10));
            else
                r.rec.Stop();
        });
        drive.OnOpen([](CRemoteSetupDlg& d) { UseTestPage(d); });
        drive.Open();
        ASSERT_TRUE(ztest::PumpUntil([&] { return ran && !w.windows.RunningSetup(); }, 20000))
            << drive.Report();
        ztest::Pump(200);
        EXPECT_EQ(r.rec.Setup().UpdatesAccepted(), 0u);
        EXPECT_EQ(r.rec.Setup().UpdatesRefused(), 0u);
        EXPECT_EQ(r.rec.Setup().Image(), imageBefore);
    }
}

}  // namespace
