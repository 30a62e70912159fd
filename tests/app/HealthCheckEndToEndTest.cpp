// The health check window of the real main window over a simulated recorder: the top bar opens it, the
// connected site's row fills in from the recorder's status answer and its rate measurement, a
// registered site without a connection reads Disconnected, and the time stored at close is shown when
// the window opens again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ConnectedWindow.h"
#include "app/CmsDlg.h"
#include "app/HealthCheckDlg.h"
#include "app/SiteRegistry.h"
#include "app/ZelkomApp.h"
#include "platform/registry/Registry.h"
#include "records/ModelFamily.h"

namespace {

void HealthE2eRegister(const char* group, const std::string& key, int port) {
    SiteValues v;
    v.port.Format("%d", port);
    v.id = "admin";
    v.password = "pw";
    ASSERT_TRUE(WriteSiteValues(group, key.c_str(), v));
    CRegKey k;
    ASSERT_EQ(k.Open(HKEY_CURRENT_USER, (std::string(kGroupIpKey) + "\\" + group + "\\" + key).c_str()),
              ERROR_SUCCESS);
    k.SetDWORDValue("IsRegistered", 1);
}

}  // namespace

TEST(HealthCheckEndToEnd, ConnectedRowFillsFromTheRecorder) {
    apptest::ConnectedWindow w(MF_P6000, 4);
    ASSERT_TRUE(w.Connect());
    const std::string key = w.c->m_site.host;
    HealthE2eRegister("Lab", key, w.c->m_site.port);
    HealthE2eRegister("Lab", "10.9.9.9:9000", 9000);
    w.dlg.App().Sites().LoadSiteTree();

    w.Click(IDC_TOP_HEALTH);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.m_pHealthCheck != nullptr; }));
    CHealthCheckDlg* dlg = w.dlg.m_pHealthCheck;
    ASSERT_EQ(dlg->m_list.GetItemCount(), 2);
    int on = -1, off = -1;
    for (int r = 0; r < 2; ++r) (dlg->m_list.GetItemText(r, 2) == (" " + key).c_str() ? on : off) = r;
    ASSERT_GE(on, 0);
    ASSERT_GE(off, 0);
    EXPECT_EQ(dlg->m_list.GetItemText(on, 0), " Connected");
    EXPECT_EQ(dlg->m_list.GetItemText(off, 0), " Disconnected");
    EXPECT_EQ(dlg->m_list.GetItemText(off, 6), " N/A");
    // The recorder's status answer, then its first rate measurement.
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return std::string(dlg->m_list.GetItemText(on, 6).c_str()).rfind(" Free space:", 0) == 0; },
        15000));
    EXPECT_EQ(dlg->m_list.GetItemText(on, 7), " HDD1:35 (C)");
    ASSERT_TRUE(ztest::PumpUntil(
        [&] { return std::string(dlg->m_list.GetItemText(on, 5).c_str()).find("Mbps") != std::string::npos; },
        15000));

    ztest::KeepShot(dlg, "health/healthcheck-dvrsim.png");
    dlg->CloseWindow();
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.m_pHealthCheck == nullptr; }));
    w.Click(IDC_TOP_HEALTH);
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.m_pHealthCheck != nullptr; }));
    CString status;
    w.dlg.m_pHealthCheck->m_lblStatus.GetWindowText(status);
    EXPECT_EQ(std::string(status.c_str()).find("1970"), std::string::npos) << status.c_str();
    w.dlg.CloseHealthCheck();
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.m_pHealthCheck == nullptr; }));
}
