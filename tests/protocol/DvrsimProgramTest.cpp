// The dvrsim program end to end: a registered site connected through the site tree's path logs in,
// keeps its session alive, sees the recorder's pushes, and comes back after the recorder process dies.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/SiteRegistry.h"
#include "platform/sys/Clock.h"
#include "protocol/ConnTestUtil.h"
#include "support/DvrsimProcess.h"

using namespace conntest;
using ztest::DvrsimProcess;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::size_t CountOf(const std::string& text, const char* what) {
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

}  // namespace

TEST(DvrsimProgram, SiteLogsInStaysUpSeesPushesAndReconnectsAfterTheRecorderDies) {
    ztest::TempDir tmp;
    const std::string log = (tmp.path() / "sim.log").string();
    auto args = [&](int port) {
        return std::vector<std::string>{
            "--port", std::to_string(port), "--user", "op", "--password", "secret", "--log",
            log,      "--push-every",       "1"};
    };
    DvrsimProcess sim;
    ASSERT_TRUE(sim.Start(args(0))) << "dvrsim is not built or printed no port";
    const int port = sim.Port();

    const std::string key = "127.0.0.1:" + std::to_string(port);
    SiteValues v;
    v.port.Format("%d", port);
    v.id = "op";
    v.password = "secret";
    v.name = "Yard";
    ASSERT_TRUE(WriteSiteValues("Depot", key.c_str(), v));
    {
        CString path;
        path.Format("%s\\Depot\\%s", kGroupIpKey, key.c_str());
        CRegKey site;
        ASSERT_EQ(site.Open(HKEY_CURRENT_USER, path), ERROR_SUCCESS);
        ASSERT_EQ(site.SetDWORDValue("IsRegistered", 1), ERROR_SUCCESS);
    }

    // Ten seconds of the connection's clock pass in half a second.
    CClockOverride fast(ClockMode::Scaled, 20.0);
    MainFixture f;
    ConnClosedPump pump(f.poster, f.dlg);
    f.dlg.App().Sites().LoadSiteTree();
    int slot = -1;
    ASSERT_EQ(f.dlg.App().Connections().ConnectSite("Depot", "Yard", nullptr, &slot), ConnectResult::Started);
    auto loggedIn = [&] {
        const CDvrConnection* c = f.dlg.App().SlotConnection(slot);
        return c && c->m_bLoggedIn && f.dlg.App().GetSlotRecord(slot).state == 1;
    };
    ASSERT_TRUE(WaitUntil(loggedIn, 10000));
    EXPECT_TRUE(f.HasEvent("Connected", ""));

    // Keep-alives reach the recorder (one at login, then every 10 s of the clock), and the pushed
    // recording state flips the connection's.
    ASSERT_TRUE(WaitUntil([&] { return CountOf(ReadAll(log), "KEEP_ALIVE") >= 3; }, 10000)) << ReadAll(log);
    CDvrConnection* c = f.dlg.App().SlotConnection(slot);
    ASSERT_NE(c, nullptr);
    const BYTE first = c->m_bRecording;
    ASSERT_TRUE(WaitUntil([&] { return c->m_bRecording != first; }, 5000));
    EXPECT_EQ(f.poster.Count(WM_CONN_CLOSED), 0);

    // The recorder process dies: the slot is lost and reconnected once the recorder is back.
    sim.Kill();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return f.dlg.App().GetSlotRecord(slot).state == 2 ||
                   f.dlg.App().Connections().HasAutoConnect(slot);
        },
        10000));
    DvrsimProcess again;
    ASSERT_TRUE(again.Start(args(port)));
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int s = 0; s < kMaxConnections; ++s) {
                const CDvrConnection* n = f.dlg.App().SlotConnection(s);
                if (n && n->m_bLoggedIn && std::string(n->m_site.host) == key) return true;
            }
            return false;
        },
        20000));
    EXPECT_EQ(f.dlg.App().Connections().LiveConnectionCount(), 1);
    EXPECT_GE(CountOf(ReadAll(log), "HELLO code"), 1u);
}
