// A picture of every event, sensor and relay page class in the setup window, for people to look at
// (screens/events/ in the build folder).
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupPage.h"
#include "setup/SetupTestPage.h"
#include "setup/events/EventsSetupPages.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// One setup window on a fake recorder of the given product and version. The version goes into the
// record before the change to network order, and the pages are installed before the caller creates
// the window. host and db are declared before dlg and so are destroyed after it.
struct EventScreensWindow {
    FakeHost host;
    DvrDB db;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    EventScreensWindow(int product, BYTE major, BYTE minor) {
        db.Set(db::db_major, major);
        db.Set(db::db_minor, minor);
        db.ToNetworkOrder();
        host.facts = Connected(product, 8);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        InstallEventsSetupPages(*dlg);
    }
    // Also runs when an ASSERT leaves the loop early, so the window is closed in that case too.
    ~EventScreensWindow() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
};

TEST(EventPagesScreens, EveryPageClassIsPictured) {
    // The third and fourth columns are the record version: 3.24 and 3.23 for the same product
    // picture both sides of a layout change. The last column goes to ShowPage together with the
    // switch.
    const struct {
        const char* name;
        int product;
        BYTE major, minor;
        SetupSwitch sw;
        int arg;
    } pages[] = {
        {"email_registration", 4, 5, 0, SetupSwitch::EmailRegistration, 0},
        {"email_report_time_immediately", 4, 5, 0, SetupSwitch::EmailReportTime, 0},
        {"email_report_time_weekly", 4, 5, 0, SetupSwitch::EmailReportTime, 2},
        {"sensor_k7000", 1, 3, 24, SetupSwitch::Sensor, 0},
        {"sensor_k7000_old", 1, 3, 23, SetupSwitch::Sensor, 0},
        {"sensor_p7000", 2, 4, 8, SetupSwitch::Sensor, 0},
        {"sensor_p6000", 4, 4, 6, SetupSwitch::Sensor, 0},
        {"sensor_detail", 1, 3, 24, SetupSwitch::SensorDetail, 0},
        {"relay_select", 10, 1, 0, SetupSwitch::RelaySelect, 6},
        {"relay_map", 10, 1, 0, SetupSwitch::RelayMap, 1},
        {"relay_grid", 30, 1, 0, SetupSwitch::RelayGrid, 2},
        {"alarm_preset_k7000", 1, 3, 20, SetupSwitch::AlarmPreset, 0},
        {"alarm_preset_p6000", 4, 5, 0, SetupSwitch::AlarmPreset, 0},
        {"sensor_link", 4, 5, 0, SetupSwitch::SensorLink, 0},
    };
    const std::filesystem::path dir = ztest::BinaryDir() / "screens" / "events";
    std::filesystem::create_directories(dir);
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        // A new window for each row, so no state of one page shows in the next picture.
        EventScreensWindow w(p.product, p.major, p.minor);
        ASSERT_TRUE(w.dlg->Create(IDD_REMOTE_SETUP, nullptr));
        ztest::ShowAndWait(w.dlg.get());
        w.dlg->ShowPage(p.sw, p.arg);
        CSetupPage* page = w.dlg->CurrentPage();
        ASSERT_TRUE(page);
        // The page on show must be the one registered in the slot for this switch and family;
        // otherwise a picture could be saved under another page's name.
        EXPECT_EQ(page, w.dlg->Page(FindSetupPage(p.sw, w.dlg->m_nFamily)->slot));
        const QImage img = ztest::RenderWindow(w.dlg.get());
        ASSERT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(QString::fromStdString((dir / (std::string(p.name) + ".png")).string())));
    }
}

}  // namespace
