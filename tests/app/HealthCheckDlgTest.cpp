// The health check window over a fake host: every site a row, rate threads started and status asked
// once per connection, rate and status messages filling every row of their connection and none of a
// connection that has been replaced, a refusal read as N/A, a burst of state changes making one
// rebuild that does not ask an unanswered connection again, Escape rebuilding, the size snapping back,
// and Close storing the time and stopping the rate threads; a steady stream of changes still rebuilding.
#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <string>

#include "app/HealthCheckDlg.h"
#include "protocol/ConnMessages.h"
#include "records/ModelFamily.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

struct HealthDlgHost : IHealthCheckHost {
    std::vector<HealthSite> sites = {
        {"A", "10.0.0.1", "Gate"}, {"A", "10.0.0.2", "Yard"}, {"B", "10.0.0.1", "Gate"}};
    std::vector<HealthConn> conns;
    std::vector<int> rateStarts, requests;
    int stops = 0;
    DWORD lastTime = 0, stored = 0;
    DWORD gen1 = 7;
    HWND registered = nullptr;
    HealthDlgHost() {
        HealthConn c;
        c.slot = 1, c.gen = 7, c.connected = true, c.siteKey = "10.0.0.1", c.family = MF_P6000;
        conns.push_back(c);
    }
    std::vector<HealthSite> Sites() const override { return sites; }
    std::vector<HealthConn> Connections() const override { return conns; }
    void ReadConnectionEvents(std::vector<ConnEventRecord>&) override {}
    int DateFormat() const override { return 0; }
    void StartRateThread(int slot) override { rateStarts.push_back(slot); }
    void RequestStatus(int slot, DWORD) override { requests.push_back(slot); }
    void StopRateThreads() override { ++stops; }
    bool ConnTexts(int slot, DWORD gen, HealthConnTexts* out) const override {
        if (slot != 1 || gen != gen1) return false;
        out->rate = " 1.50 Mbps";
        out->disks[2] = " 20 GByte";
        out->disks[3] = "35 (C)";
        out->disks[7] = "Good";
        out->records[0] = "CH01:Motion Recording";
        out->channels = 4;
        return true;
    }
    DWORD LastTime() const override { return lastTime; }
    void SetLastTime(DWORD t) override { stored = t; }
    void Register(HWND h) override { registered = h; }
    void Unregister(HWND h) override {
        if (registered == h) registered = nullptr;
    }
    RECT MonitorRect() const override { return {0, 0, 1920, 1080}; }
    std::vector<RECT> WorkAreas() const override { return {{0, 0, 1920, 1040}}; }
    DWORD Now() const override { return 1234567; }
    DWORD TickMs() const override { return 1000; }
};

struct HealthDlgUtc {
    HealthDlgUtc() {
        if (const char* tz = std::getenv("TZ")) saved = tz, had = true;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~HealthDlgUtc() {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string saved;
    bool had = false;
};

}  // namespace

TEST(HealthCheckDlg, RowsFillFromTheirOwnConnectionAndABurstRebuildsOnce) {
    HealthDlgUtc utc;
    HealthDlgHost host;
    bool gone = false;
    auto* dlg = new CHealthCheckDlg(nullptr, host, [&] { gone = true; });
    ASSERT_TRUE(dlg->Create());
    ztest::ShowAndWait(dlg);
    EXPECT_EQ(host.registered, dlg->m_hWnd);
    ASSERT_EQ(dlg->m_list.GetItemCount(), 3);
    EXPECT_EQ(dlg->m_list.GetItemText(0, 0), " Connected");
    EXPECT_EQ(dlg->m_list.GetItemText(1, 0), " Disconnected");
    EXPECT_EQ(dlg->m_list.GetItemText(2, 1), " B");
    EXPECT_EQ(dlg->m_list.GetItemText(2, 5), " Checking...");
    // One connection: one rate thread and one request for its two rows.
    EXPECT_EQ(host.rateStarts, std::vector<int>{1});
    EXPECT_EQ(host.requests, std::vector<int>{1});
    CString status;
    dlg->m_lblStatus.GetWindowText(status);
    EXPECT_EQ(status, "The last running time : Never");

    dlg->PostMessage(WM_TRANSFER_RATE, 1, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg->m_list.GetItemText(2, 5) == "  1.50 Mbps"; }));
    EXPECT_EQ(dlg->m_list.GetItemText(0, 5), "  1.50 Mbps");
    EXPECT_EQ(dlg->m_list.GetItemText(1, 5), " N/A");

    // A burst of state changes while the request is unanswered: one rebuild, no second request.
    const int before = dlg->Rebuilds();
    for (int i = 0; i < 20; ++i) dlg->PostMessage(WM_CONN_STATE_CHANGED, 0, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg->Rebuilds() == before + 1; }));
    ztest::Pump(300);
    EXPECT_EQ(dlg->Rebuilds(), before + 1);
    EXPECT_EQ(host.requests.size(), 1u);

    // The answer fills both rows of the new table.
    dlg->PostMessage(WM_STATUS_INFO_UPDATED, 1, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg->m_list.GetItemText(2, 7) == " HDD1:35 (C)"; }));
    EXPECT_EQ(dlg->m_list.GetItemText(0, 6), " Free space: 20 GByte");
    EXPECT_EQ(dlg->m_list.GetItemText(0, 8), " HDD1:Good");
    EXPECT_EQ(dlg->m_list.GetItemText(0, 11), " CH01:Motion Recording");

    // The slot now holds another connection: its messages change nothing.
    host.gen1 = 8;
    dlg->PostMessage(WM_STATUS_INFO_UPDATED, 1, 1);
    ztest::Pump(50);
    EXPECT_EQ(dlg->m_list.GetItemText(0, 7), " HDD1:35 (C)");
    // Its own refusal reads N/A.
    host.gen1 = 7;
    dlg->PostMessage(WM_STATUS_INFO_UPDATED, 1, 1);
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg->m_list.GetItemText(0, 7) == " N/A"; }));
    EXPECT_EQ(dlg->m_list.GetItemText(2, 6), " N/A");

    // Escape rebuilds (and asks the answered connection again).
    const int beforeEscape = dlg->Rebuilds();
    ztest::KeyClick(dlg, Qt::Key_Escape);
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg->Rebuilds() == beforeEscape + 1; }));
    EXPECT_TRUE(dlg->IsWindow());
    EXPECT_EQ(host.requests.size(), 2u);

    // Too small snaps back.
    dlg->MoveWindow(10, 10, 300, 200);
    dlg->SendMessage(WM_EXITSIZEMOVE, 0, 0);
    CRect rc;
    dlg->GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 800);
    EXPECT_EQ(rc.Height(), 500);

    dlg->CloseWindow();
    ASSERT_TRUE(ztest::PumpUntil([&] { return gone; }));
    EXPECT_EQ(host.stored, 1234567u);
    EXPECT_EQ(host.stops, 1);
    EXPECT_EQ(host.registered, nullptr);
}

// A recorder whose state never settles (a camera flapping) must not hold the table back: the
// rebuilds come while the changes go on.
TEST(HealthCheckDlg, SteadyStreamOfChangesStillRebuilds) {
    HealthDlgHost host;
    bool gone = false;
    auto* dlg = new CHealthCheckDlg(nullptr, host, [&] { gone = true; });
    ASSERT_TRUE(dlg->Create());
    ztest::ShowAndWait(dlg);
    const int before = dlg->Rebuilds();
    QTimer flap;
    flap.setInterval(40);
    QObject::connect(&flap, &QTimer::timeout, [&] { dlg->PostMessage(WM_CONN_STATE_CHANGED, 1, 0); });
    flap.start();
    EXPECT_TRUE(ztest::PumpUntil([&] { return dlg->Rebuilds() >= before + 3; }, 15000)) << dlg->Rebuilds();
    flap.stop();
    dlg->CloseWindow();
    ASSERT_TRUE(ztest::PumpUntil([&] { return gone; }));
}
