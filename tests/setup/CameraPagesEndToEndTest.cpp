// The camera pages from the site menu against an in-process recorder of each newer family: a slider,
// an On/Off pair and a title are changed by clicks, OK sends the record, and the recorder keeps exactly
// those bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/SiteRegistry.h"
#include "app/ZelkomApp.h"
#include "platform/registry/Registry.h"
#include "platform/sys/StandInScreenSaver.h"
#include "protocol/DvrConnection.h"
#include "records/DbImageLayout.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/display_system/SetupBasicPage.h"
#include "setup/display_system/SetupVideoStandard.h"
#include "setup/display_system/SetupCameraCovertPage.h"
#include "setup/display_system/SetupCameraNamePage.h"
#include "setup/display_system/SetupCameraSettingPage.h"
#include "sim/SimNotify.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/SiteSupport.h"
#include "support/UiTestSupport.h"

namespace {

struct CameraE2eMain {
    ztest::TempDir dir;
    ztest::ScopedEnv home{"HOME", dir.path().c_str()};
    CCmsDlg dlg;
    CMainDeviceWindows windows{dlg};
    std::vector<CString> boxes;
    void Create() {
        dlg.m_showBox = [this](const CString& l) { boxes.push_back(l); };
        dlg.m_askPassword = [](CString& out) {
            out = "pw";
            return true;
        };
        dlg.App().SetDeviceWindows(&windows);
        ASSERT_TRUE(dlg.Create(103));
    }
    ~CameraE2eMain() {
        if (dlg.IsWindow()) dlg.DestroyWindow();
        dlg.App().SetDeviceWindows(nullptr);
    }
};

int CameraE2eConnect(CameraE2eMain& w, int port) {
    if (!ztest::RegisterLocalSite("Setup", port)) return -1;
    w.Create();
    return ztest::ConnectLocalSite(w.dlg, "Setup", port);
}

// What a failed wait prints: how the window was driven and the boxes the main window showed.
std::string CameraE2eReport(const CameraE2eMain& w, const ztest::ModalDriver& driver) {
    std::string out = driver.Report();
    for (const CString& b : w.boxes) out += std::string("; box \"") + b.c_str() + "\"";
    return out;
}

std::set<int> CameraE2eDiff(const BYTE* a, const BYTE* b, std::size_t n) {
    std::set<int> out;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) out.insert(static_cast<int>(i));
    return out;
}

std::set<int> CameraE2eImageOffsets(int family, const std::set<int>& working) {
    std::set<int> out;
    for (const DbBlock& b : DbBlockMap(*DbImageLayoutForFamily(family)))
        for (int off : working)
            if (off >= b.db && off < b.db + b.length) out.insert(b.image + off - b.db);
    return out;
}

void CameraE2ePress(CRemoteSetupDlg& d, UINT entry) {
    CSetupMenu* m = d.Menu(kCategoryDisplay);
    ASSERT_TRUE(m && m->Button(entry));
    ztest::MouseClick(m->Button(entry), CPoint(60, 17));
}

// Edits one field on each camera page; false when a page was not where it should be.
void CameraE2eEdit(CRemoteSetupDlg& d, bool hasSetting) {
    DbRecord& db = *d.m_pDB;
    if (hasSetting) {
        auto* s = dynamic_cast<CSetupCameraSettingPage*>(d.CurrentPage());
        ASSERT_TRUE(s);
        const int before = db.Get(db::cam_hue, 0);
        ztest::MouseClick(&s->m_slider[0], CPoint(before > 60 ? 20 : 170, 4));
        ASSERT_NE(db.Get(db::cam_hue, 0), before);
    }
    CameraE2ePress(d, IDC_SETUP_MENU_FIRST + 1);
    auto* c = dynamic_cast<CSetupCameraCovertPage*>(d.CurrentPage());
    ASSERT_TRUE(c);
    const bool on = db.Get(db::cam_covert, 1) == 1;
    ztest::MouseClick(on ? &c->m_btnOff[1] : &c->m_btnOn[1], CPoint(50, 8));
    CameraE2ePress(d, IDC_SETUP_MENU_FIRST + 2);
    auto* n = dynamic_cast<CSetupCameraNamePage*>(d.CurrentPage());
    ASSERT_TRUE(n);
    n->m_edTitle[2].SetWindowText(db.GetText(db::cam_title, 2) == "Porch" ? "Yard" : "Porch");
}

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
        SimConfig sc;
        sc.family = c.family;
        sc.user = "admin";
        sc.password = "pw";
        sc.channels = 4;
        CSimRecorder rec(sc, SimLoginConfig{});
        SimSetupConfig s;
        s.dbMajor = c.major;
        s.dbMinor = c.minor;
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        CameraE2eMain w;
        ASSERT_GE(CameraE2eConnect(w, port), 0);
        std::vector<BYTE> recordBefore;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        w.windows.m_onRemoteSetup = [&](CRemoteSetupDlg& d) {
            recordBefore.assign(d.m_pDB->Bytes(), d.m_pDB->Bytes() + d.m_pDB->Size());
        };
        ztest::ModalDriver driver([&]() -> CWnd* { return w.windows.RunningSetup(); },
                                  [&](CWnd& wnd) {
                                      auto& d = static_cast<CRemoteSetupDlg&>(wnd);
                                      CameraE2eEdit(d, c.family != MF_VX3020N);
                                      ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
                                      closer.start(50);
                                  },
                                  WM_SETUP_CLOSE);
        w.dlg.OnSiteMenuCommand(22023);
        const bool accepted = ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000);
        ASSERT_TRUE(accepted) << "refused " << rec.Setup().UpdatesRefused() << "; "
                              << CameraE2eReport(w, driver);
        const DvrDB& after = w.dlg.App().WorkingRecord();
        ASSERT_EQ(recordBefore.size(), after.Size());
        const std::set<int> working = CameraE2eDiff(recordBefore.data(), after.Bytes(), after.Size());
        std::set<int> allowed{73};
        if (c.family != MF_VX3020N) allowed.insert(8);
        for (int i = 0; i < 32; ++i) allowed.insert(88 + 64 + i);
        for (int off : working) EXPECT_TRUE(allowed.count(off)) << "working byte " << off;
        EXPECT_TRUE(working.count(73));
        EXPECT_EQ(working.count(8), c.family != MF_VX3020N ? 1u : 0u);
        EXPECT_TRUE(working.count(88 + 64));
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        EXPECT_EQ(CameraE2eDiff(imageBefore.data(), imageAfter.data(), imageAfter.size()),
                  CameraE2eImageOffsets(c.family, working));
        EXPECT_TRUE(w.boxes.empty());
        if (c.family != MF_P6000) continue;
        // DB_INIT_REQ: refused, the kept record stays; accepted, the factory record comes back.
        const int slot = w.dlg.GetSlotOfTreeItem(w.dlg.m_siteTree.GetSelectedItem());
        ASSERT_GE(slot, 0);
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
        SimConfig sc;
        sc.family = c.family;
        sc.user = "admin";
        sc.password = "pw";
        sc.channels = 8;
        CSimRecorder rec(sc, SimLoginConfig{});
        SimSetupConfig s;
        s.dbMajor = c.major;
        s.dbMinor = c.minor;
        rec.Setup().SetConfig(s);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
        CameraE2eMain w;
        ASSERT_GE(CameraE2eConnect(w, port), 0);
        std::vector<BYTE> recordBefore;
        std::set<int> derived;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        w.windows.m_onRemoteSetup = [&](CRemoteSetupDlg& d) {
            recordBefore.assign(d.m_pDB->Bytes(), d.m_pDB->Bytes() + d.m_pDB->Size());
        };
        ztest::ModalDriver driver([&]() -> CWnd* { return w.windows.RunningSetup(); },
                                  [&](CWnd& wnd) {
                                      auto& d = static_cast<CRemoteSetupDlg&>(wnd);
                                      ztest::MouseClick(&d.m_btnSystem, CPoint(35, 30));
                                      auto* p = dynamic_cast<CSetupBasicPage*>(d.CurrentPage());
                                      ASSERT_TRUE(p);
                                      const int standard = d.m_pDB->Get(db::video_standard) ? 0 : 1;
                                      // What the rule will write, worked out on a copy of the record.
                                      DvrDB copy;
                                      std::memcpy(copy.Bytes(), d.m_pDB->Bytes(), copy.Size());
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
                                      const std::vector<BYTE> was(copy.Bytes(), copy.Bytes() + copy.Size());
                                      copy.Set(db::video_standard, static_cast<std::uint8_t>(standard));
                                      ApplyByteWrites(copy,
                                                      VideoStandardWrites(SetupGroupOf(d.m_nFamily), in));
                                      derived = CameraE2eDiff(was.data(), copy.Bytes(), copy.Size());
                                      ztest::MouseClick(p->ValueCell(kBasicVideo), CPoint(20, 7));
                                      ASSERT_TRUE(d.m_pListPopup);
                                      ztest::MouseClick(&d.m_pListPopup->m_label[standard], CPoint(5, 5));
                                      ztest::MouseClick(&d.m_btnOK, CPoint(10, 10));
                                      closer.start(50);
                                  },
                                  WM_SETUP_CLOSE);
        w.dlg.OnSiteMenuCommand(22023);
        const bool accepted = ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000);
        ASSERT_TRUE(accepted) << "refused " << rec.Setup().UpdatesRefused() << "; "
                              << CameraE2eReport(w, driver);
        const DvrDB& after = w.dlg.App().WorkingRecord();
        const std::set<int> working = CameraE2eDiff(recordBefore.data(), after.Bytes(), after.Size());
        EXPECT_TRUE(working.count(2));
        EXPECT_EQ(working, derived);
        if (c.family == MF_VX3020N) {
            EXPECT_EQ(working, std::set<int>{2});
        }
        if (c.family == MF_P6000) {
            EXPECT_TRUE(working.count(647));
        }
        const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
        EXPECT_EQ(CameraE2eDiff(imageBefore.data(), imageAfter.data(), imageAfter.size()),
                  CameraE2eImageOffsets(c.family, working));
    }
}

}  // namespace
