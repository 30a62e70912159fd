#include <dirent.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Clock.h"
#include "protocol/AutoConnect.h"
#include "records/CommandCodes.h"
#include "protocol/ConnTestUtil.h"

using namespace conntest;

namespace {

// ThreadSanitizer runs every thread several times slower; a quarter of the slots still crowds the
// close sequence, the reconnect objects and the recorder's loop.
#if defined(__SANITIZE_THREAD__)
constexpr int kSlots = 25;
#else
constexpr int kSlots = kMaxConnections;
#endif

int CountEntries(const char* dir) {
    DIR* d = ::opendir(dir);
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
    return n;
}

struct Counts {
    int threads, fds, connections, reconnectors;
    bool operator==(const Counts&) const = default;
};

Counts Now() {
    // The descriptor list counts the one that reads it.
    return {CountEntries("/proc/self/task"), CountEntries("/proc/self/fd") - 1,
            CDvrConnection::LiveInstances(), CAutoConnectThread::LiveInstances()};
}

std::string Show(const Counts& c) {
    return std::to_string(c.threads) + " threads, " + std::to_string(c.fds) + " descriptors, " +
           std::to_string(c.connections) + " connections, " + std::to_string(c.reconnectors) +
           " reconnectors";
}

}  // namespace

TEST(Load, HundredSlotsLogInKeepAliveReconnectAfterTheRecordersRestartAndLeaveNothing) {
    // A sanitizer's runtime starts a helper thread of its own with the first thread a process creates;
    // it is there before the count, when this test runs first.
    std::thread([] {}).join();
    const Counts before = Now();
    Counts up{};
    {
        CClockOverride manual(ClockMode::Manual);
        SimConfig sc;
        sc.password = "pw";
        CSimRecorder rec(sc);
        std::vector<int> ports;
        for (int i = 0; i < kSlots; ++i) ports.push_back(rec.Listen());
        ASSERT_EQ(std::count(ports.begin(), ports.end(), -1), 0);

        MainFixture f;
        ConnClosedPump pump(f.poster, f.dlg);
        std::vector<int> slotOf(kSlots, -1);
        for (int i = 0; i < kSlots; ++i) {
            const std::string host = "127.0.0.1:" + std::to_string(ports[i]);
            ASSERT_EQ(f.dlg.App().Connections().ConnectSite(
                          SiteLogin::Of(host.c_str(), ports[i], "admin", "pw", "site"), nullptr, &slotOf[i]),
                      ConnectResult::Started);
        }
        auto loggedSlots = [&] {
            int n = 0;
            for (int s : slotOf)
                n += f.dlg.App().GetSlotRecord(s).state == 1 && f.dlg.App().SlotConnection(s) != nullptr;
            return n;
        };
        auto allIn = [&] {
            return loggedSlots() == kSlots && rec.LoggedInCount() == static_cast<std::size_t>(kSlots);
        };
        ASSERT_TRUE(CClock::AdvanceUntil(allIn, 5, 30000)) << loggedSlots() << " slots logged in";
        EXPECT_EQ(f.dlg.App().Connections().LiveConnectionCount(), kSlots);
        EXPECT_EQ(CDvrConnection::LiveInstances(), before.connections + kSlots);
        up = Now();

        // Keep-alives every 10 s of the drivable clock on every connection.
        const auto t0 = CClock::NowMs();
        auto keptAlive = [&] {
            for (int conn : rec.LoggedInConnections())
                if (rec.KeepAliveCount(conn) < 3) return false;
            return true;
        };
        auto received = [&] {
            std::size_t sent = 0, got = 0;
            for (int s : slotOf) sent += f.dlg.App().SlotConnection(s)->m_nKeepAlivesSent;
            for (int conn : rec.LoggedInConnections()) got += rec.KeepAliveCount(conn);
            return sent == got;
        };
        ASSERT_TRUE(StepUntil(keptAlive, 100, kSlots, nullptr, received));
        EXPECT_LE(CClock::NowMs() - t0, 20500);  // the first at login, then at 10 s and 20 s

        // Every recorder goes: listening ports and connections closed; then back on the same ports.
        rec.Stop();
        const auto killedAt = CClock::NowMs();
        for (int p : ports) ASSERT_EQ(rec.Listen(p), p);
        rec.Sim().ClearMessages();

        // Each loss is closed once through the window's WM_CONN_CLOSED and handed to a reconnect
        // object; no attempt comes before the reconnect delay, then every slot is back.
        ASSERT_TRUE(CClock::AdvanceUntil(allIn, 100, 40000)) << loggedSlots() << " slots back";
        EXPECT_EQ(pump.Handled(), kSlots);
        // The lost connections are gone; one reconnect object per slot remains until the shut-down.
        EXPECT_EQ(CDvrConnection::LiveInstances(), before.connections + kSlots);
        EXPECT_EQ(CAutoConnectThread::LiveInstances(), before.reconnectors + kSlots);
        std::int64_t firstHello = LLONG_MAX;
        for (const auto& m : rec.Sim().Messages())
            if (m.Command() == cmd::HELLO) firstHello = std::min<std::int64_t>(firstHello, m.atMs);
        EXPECT_GE(firstHello - killedAt, 10000);
        // The reconnect objects see the login at their next check and end.
        auto reconnectorsDone = [&] {
            for (int s : slotOf) {
                CCsGuard g(f.dlg.App().Connections().m_csAutoConnect);
                const CAutoConnectThread* a = f.dlg.App().Connections().m_pAutoConnect[s];
                if (a && a->m_nThreadID != 0) return false;
            }
            return true;
        };
        ASSERT_TRUE(CClock::AdvanceUntil(reconnectorsDone, 100, 30000));

        CClock::SetScaled(1000);
        pump.Stop();
        f.dlg.App().Connections().DisconnectAll();
        EXPECT_EQ(f.dlg.App().Connections().LiveConnectionCount(), 0);
        EXPECT_EQ(f.dlg.App().Connections().RunningWorkers(), 0);
        EXPECT_EQ(CDvrConnection::LiveInstances(), 0);
        EXPECT_EQ(CAutoConnectThread::LiveInstances(), 0);
        EXPECT_TRUE(rec.Sim().WaitForMessage(cmd::BYE48));
    }
    // Threads that have returned leave the task list a moment later.
    EXPECT_TRUE(WaitUntil([&] { return Now() == before; }, 5000))
        << "before: " << Show(before) << "; after: " << Show(Now());
    std::printf("%d slots; before: %s; logged in: %s; after: %s\n", kSlots, Show(before).c_str(),
                Show(up).c_str(), Show(Now()).c_str());
}
