// The DST and NTP pages from the site menu against an in-process recorder: a rule and the NTP mode are
// changed by clicks, OK sends the record, and the recorder keeps exactly those bytes and the rule's other
// form; Cancel sends nothing. The recorder's daylight-saving presets reach the window.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/ZelkomApp.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Clock.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupCalendar.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/display_system/SetupDstSetupPage.h"
#include "setup/display_system/SetupNtpSetupPage.h"
#include "setup/display_system/SetupTimeQuery.h"
#include "sim/SimNotify.h"
#include "sim/SimRecorder.h"
#include "support/SetupEndToEnd.h"
#include "support/TestSupport.h"
#include "support/TimeProtocolStub.h"
#include "support/UiTestSupport.h"

namespace {

// The window's clock queries end with it.
struct DstNtpE2eMain : ztest::SetupMainWindow {
    ~DstNtpE2eMain() {
        Destroy();
        EXPECT_TRUE(ztest::PumpUntil([] { return SetupTimeQueriesRunning() == 0; }, 8000));
    }
};

void DstNtpE2ePress(CRemoteSetupDlg& d, UINT entry) {
    ztest::MouseClick(&d.m_btnSystem, CPoint(35, 30));
    CSetupMenu* m = d.Menu(kCategorySystem);
    ASSERT_TRUE(m && m->Button(entry));
    ztest::MouseClick(m->Button(entry), CPoint(60, 17));
}

void DstNtpE2ePick(CRemoteSetupDlg& d, CWnd* cell, int index) {
    ztest::MouseClick(cell, CPoint(20, 7));
    ASSERT_TRUE(d.m_pListPopup);
    ztest::MouseClick(&d.m_pListPopup->m_label[index], CPoint(5, 5));
}

constexpr std::uint32_t kDstNtpE2eClock = 2000000000u;  // 2033: never the PC's own clock

// User Define with the start month moved on, then the NTP mode switched.
void DstNtpE2eEdit(CRemoteSetupDlg& d, bool* presetsArrived) {
    DbRecord& db = *d.m_pDB;
    // The count word is kept in host order.
    *presetsArrived = d.m_facts.dstPresets[0] == 25 && d.m_facts.dstPresets[4] == 2;
    DstNtpE2ePress(d, IDC_SETUP_MENU_FIRST + 6);
    auto* dst = dynamic_cast<CSetupDstSetupPage*>(d.CurrentPage());
    ASSERT_TRUE(dst);
    // The page asked the recorder for its clock; the answer sets the running clock.
    ASSERT_TRUE(ztest::PumpUntil([&] { return dst->RunningClock() >= kDstNtpE2eClock; }, 5000));
    EXPECT_LT(dst->RunningClock(), kDstNtpE2eClock + 60);
    if (db.Get(db::dst_mode) != 1) DstNtpE2ePick(d, dst->ValueCell(0), 1);
    ASSERT_EQ(db.Get(db::dst_mode), 1);
    const int month = db.Get(db::dst_start, 0);
    DstNtpE2ePick(d, dst->ValueCell(1), month < 11 ? month + 1 : 0);
    DstNtpE2ePress(d, IDC_SETUP_MENU_FIRST + 7);
    auto* ntp = dynamic_cast<CSetupNtpSetupPage*>(d.CurrentPage());
    ASSERT_TRUE(ntp);
    ASSERT_TRUE(ntp->Flags().ntpLayout);
    DstNtpE2ePick(d, &ntp->Label(795), db.Get(db::ntp_mode) == 0 ? 1 : 0);
}

TEST(DstNtpPagesEndToEnd, EditsReachTheRecorderExactlyAndCancelSendsNothing) {
    const struct {
        const char* name;
        int family;
        BYTE major, minor;
    } cases[] = {{"family 1", MF_K7000, 3, 5},   {"family 2", MF_P7000, 4, 8},
                 {"family 3", MF_P6000, 4, 2},   {"family 4", MF_M7000, 3, 12},
                 {"family 8", MF_VX3020N, 3, 9}, {"family 10", MF_TW7000, 3, 11}};
    for (const auto& c : cases) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (ok ? " OK" : " Cancel"));
            CSimRecorder rec(ztest::SetupSimConfig(c.family, 4), SimLoginConfig{});
            rec.Setup().SetConfig(ztest::SetupRecord(c.major, c.minor));
            SimDeviceConfig dev;
            dev.dvrTime = kDstNtpE2eClock;
            dev.clockRuns = true;
            rec.SetDevice(dev);
            const int port = rec.Listen();
            ASSERT_GT(port, 0);
            const std::vector<std::uint8_t> imageBefore = rec.Setup().Image();
            // The NTP page asks a local stub, never the internet.
            ztest::TimeProtocolStub stub(ztest::TimeProtocolStub::Mode::Whole, 3777789000u);
            {
                CRegKey key;
                ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kTimeServerSettingsKey), ERROR_SUCCESS);
                const std::string local = "127.0.0.1:" + std::to_string(stub.Port());
                key.SetStringValue(kTimeServer1Value, local.c_str());
                key.SetStringValue(kTimeServer2Value, local.c_str());
            }
            DstNtpE2eMain w;
            ASSERT_GE(w.Connect(port), 0);
            bool presets = false, closed = false;
            ztest::SetupWindowDrive drive(w, [&](CRemoteSetupDlg& d) {
                DstNtpE2eEdit(d, &presets);
                ztest::MouseClick(ok ? &d.m_btnOK : &d.m_btnCancel, CPoint(10, 10));
                closed = true;
                drive.CloseModals();
            });
            drive.Open();
            if (!ok) {
                ASSERT_TRUE(ztest::PumpUntil([&] { return closed && !w.windows.RunningSetup(); }, 20000))
                    << drive.Report();
                // A later fetch would show it: nothing reached the recorder.
                ztest::Pump(0);
                EXPECT_EQ(rec.Setup().UpdatesAccepted(), 0u);
                EXPECT_EQ(rec.Setup().UpdatesRefused(), 0u);
                EXPECT_EQ(rec.Setup().Image(), imageBefore);
                EXPECT_TRUE(presets);
                continue;
            }
            ASSERT_TRUE(ztest::PumpUntil([&] { return rec.Setup().UpdatesAccepted() == 1; }, 20000))
                << "refused " << rec.Setup().UpdatesRefused() << "; " << drive.Report();
            EXPECT_TRUE(presets);
            const DvrDB& after = w.dlg.App().WorkingRecord();
            ASSERT_EQ(drive.RecordBefore().size(), after.Size());
            // Every field compared is a byte: the record's order does not matter.
            DvrDB was;
            std::copy(drive.RecordBefore().begin(), drive.RecordBefore().end(), was.Bytes());
            DvrDB now;
            std::copy(after.Bytes(), after.Bytes() + after.Size(), now.Bytes());
            const std::set<int> working = drive.WorkingChanges();
            // The mode, the start month, the NTP mode; the date form's day or the day form's week and
            // weekday, whichever the shown form derives; nothing else.
            const std::set<int> allowed{3204, 3206, 3207, 3208, 3209, 3213, 3214, 3215, 4141};
            for (int off : working) EXPECT_TRUE(allowed.count(off)) << "working byte " << off;
            EXPECT_TRUE(working.count(3206));
            EXPECT_TRUE(working.count(4141));
            EXPECT_EQ(now.Get(db::dst_mode), 1);
            EXPECT_EQ(now.Get(db::dst_start, 0), (was.Get(db::dst_start, 0) + 1) % 12);
            // The rule's two forms agree for this year.
            const std::time_t t = ClockTime();
            std::tm tm{};
            localtime_r(&t, &tm);
            const int y = tm.tm_year + 1900;
            if (now.Get(db::dst_rule_form) == 0) {
                EXPECT_EQ(now.Get(db::dst_start, 3) + 1,
                          SetupRuleToDay(y, now.Get(db::dst_start, 0), now.Get(db::dst_start, 1),
                                         now.Get(db::dst_start, 2)));
            } else {
                int wk = 0, wd = 0;
                ASSERT_TRUE(
                    SetupDayToRule(y, now.Get(db::dst_start, 0), now.Get(db::dst_start, 3), &wk, &wd));
                EXPECT_EQ(now.Get(db::dst_start, 1), wk);
                EXPECT_EQ(now.Get(db::dst_start, 2), wd);
            }
            const std::vector<std::uint8_t> imageAfter = rec.Setup().Image();
            EXPECT_EQ(ztest::ChangedBytes(imageBefore, imageAfter), ztest::ImageOffsetsOf(c.family, working));
            EXPECT_TRUE(w.boxes.empty());
        }
    }
}

}  // namespace
