// The health check's status request: sent to the slot's connection of the right generation after the
// slot lock is released, and dropped at once (no asker queued) when the recorder has stopped reading
// and the socket is full; a slot holding another connection, or none, is not asked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "app/ConnectionTable.h"
#include "app/HealthCheckDlg.h"
#include "app/HealthCheckRequest.h"
#include "app/SiteRegistry.h"
#include "protocol/DvrConnection.h"
#include "protocol/FakeHost.h"
#include "protocol/SocketPair.h"
#include "protocol/ConnMessages.h"
#include "records/ModelFamily.h"
#include "support/UiTestSupport.h"

namespace {

struct HealthRequestFixture {
    conntest::FakeHost host;
    CSiteRegistry sites;
    CConnectionTable table{host, sites};
    SocketPair sp;
    CDvrConnection c{host, SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"), 6, nullptr};
    HealthRequestFixture() {
        c.m_nModelFamily = MF_P6000;
        c.m_bLoggedIn = 1;
        c.m_hSocket = sp.client;
        CCsGuard g(table.m_csSlots);
        table.m_pConn[6] = &c;
    }
    ~HealthRequestFixture() {
        {
            CCsGuard g(table.m_csSlots);
            table.m_pConn[6] = nullptr;
        }
        c.m_hSocket = INVALID_SOCKET;  // the pair closes its own ends
    }
    std::size_t Askers() {
        CCsGuard g(c.m_csState);
        return c.m_StatusAskers.size();
    }
};

}  // namespace

TEST(HealthCheckRequest, SentOutsideTheSlotLockAndDroppedWhenTheSocketIsFull) {
    HealthRequestFixture f;
    // Another generation, an empty slot and one out of range are not asked.
    EXPECT_EQ(SendHealthStatusRequest(f.table, 6, f.c.m_nConnGen + 1), HealthRequestResult::Gone);
    EXPECT_EQ(SendHealthStatusRequest(f.table, 7, 0), HealthRequestResult::Gone);
    EXPECT_EQ(SendHealthStatusRequest(f.table, 100, 0), HealthRequestResult::Gone);
    EXPECT_EQ(f.Askers(), 0u);

    // STATUS_INFO_REQ (326): code word 326 x 128 = 0xA300, nothing else.
    ASSERT_EQ(SendHealthStatusRequest(f.table, 6, f.c.m_nConnGen), HealthRequestResult::Sent);
    const BYTE expected[16] = {0x00, 0x00, 0xA3, 0x00};
    BYTE got[16] = {};
    int have = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (have < 16 && std::chrono::steady_clock::now() < until) {
        const int n = SockRecv(f.sp.peer, got + have, 16 - have);
        if (n > 0) have += n;
    }
    ASSERT_EQ(have, 16);
    EXPECT_EQ(0, std::memcmp(got, expected, 16));
    EXPECT_EQ(f.Askers(), 1u);

    // The recorder stops reading and the socket fills: the request is dropped at once, no asker is
    // queued for an answer that cannot come.
    std::vector<BYTE> chunk(65536, 0x33);
    while (SockSend(f.sp.client, chunk.data(), static_cast<int>(chunk.size())) > 0) {
    }
    EXPECT_EQ(SendHealthStatusRequest(f.table, 6, 0), HealthRequestResult::WouldWait);
    EXPECT_EQ(f.Askers(), 1u);
}

namespace {

struct HealthResendHost : IHealthCheckHost {
    std::vector<int> requests;
    std::vector<HealthSite> Sites() const override { return {{"A", "10.0.0.1", "Gate"}}; }
    std::vector<HealthConn> Connections() const override {
        HealthConn c;
        c.slot = 2, c.gen = 9, c.connected = true, c.siteKey = "10.0.0.1";
        return {c};
    }
    void ReadConnectionEvents(std::vector<ConnEventRecord>&) override {}
    int DateFormat() const override { return 0; }
    void StartRateThread(int) override {}
    void RequestStatus(int slot, DWORD gen) override {
        if (gen == 9) requests.push_back(slot);
    }
    void StopRateThreads() override {}
    bool ConnTexts(int slot, DWORD gen, HealthConnTexts* out) const override {
        if (slot != 2 || gen != 9) return false;
        out->disks[2] = " 5 GByte";
        return true;
    }
    DWORD LastTime() const override { return 0; }
    void SetLastTime(DWORD) override {}
    void Register(HWND) override {}
    void Unregister(HWND) override {}
    RECT MonitorRect() const override { return {0, 0, 1920, 1080}; }
    std::vector<RECT> WorkAreas() const override { return {{0, 0, 1920, 1040}}; }
    DWORD Now() const override { return 1000; }
    DWORD TickMs() const override { return 1000; }
};

}  // namespace

// A dropped request is asked again a moment later; once answered, a late drop notice asks nothing.
TEST(HealthCheckRequest, DroppedRequestIsAskedAgain) {
    HealthResendHost host;
    bool gone = false;
    auto* dlg = new CHealthCheckDlg(nullptr, host, [&] { gone = true; });
    ASSERT_TRUE(dlg->Create());
    ztest::ShowAndWait(dlg);
    ASSERT_EQ(host.requests, std::vector<int>{2});
    dlg->PostMessage(WM_STATUS_INFO_UPDATED, 2, kHealthRequestDropped);
    ASSERT_TRUE(ztest::PumpUntil([&] { return host.requests.size() == 2; }, 5000));
    EXPECT_EQ(dlg->m_list.GetItemText(0, 6), " Checking...");
    dlg->PostMessage(WM_STATUS_INFO_UPDATED, 2, 0);
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg->m_list.GetItemText(0, 6) == " Free space: 5 GByte"; }));
    dlg->PostMessage(WM_STATUS_INFO_UPDATED, 2, kHealthRequestDropped);
    ztest::Pump(1500);
    EXPECT_EQ(host.requests.size(), 2u);
    dlg->CloseWindow();
    ASSERT_TRUE(ztest::PumpUntil([&] { return gone; }));
}
