// The dvrsim program end to end: a registered site connected through the site tree's path logs in,
// keeps its session alive, sees the recorder's pushes, and comes back after the recorder process dies.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/SiteRegistry.h"
#include "platform/sys/Clock.h"
#include "protocol/ConnTestUtil.h"

using namespace conntest;

namespace {

// One dvrsim process; killed when the object goes.
class DvrsimProcess {
public:
    bool Start(int port, const std::string& log) {
        const std::string exe = (ztest::BinaryDir() / "bin" / "dvrsim").string();
        int out[2];
        if (pipe(out) != 0) return false;
        m_pid = fork();
        if (m_pid < 0) return false;
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const std::string p = std::to_string(port);
            execl(exe.c_str(), exe.c_str(), "--port", p.c_str(), "--user", "op", "--password", "secret",
                  "--log", log.c_str(), "--push-every", "1", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char line[64] = {};
        std::size_t n = 0;
        while (n < sizeof line - 1) {
            const ssize_t r = read(out[0], line + n, 1);
            if (r <= 0 || line[n] == '\n') break;
            ++n;
        }
        close(out[0]);
        return std::sscanf(line, "port %d", &m_port) == 1;
    }
    void Kill() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    ~DvrsimProcess() { Kill(); }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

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
    const std::filesystem::path exe = ztest::BinaryDir() / "bin" / "dvrsim";
    ASSERT_TRUE(std::filesystem::exists(exe)) << exe << " is not built";
    ztest::TempDir tmp;
    const std::string log = (tmp.path() / "sim.log").string();
    DvrsimProcess sim;
    ASSERT_TRUE(sim.Start(0, log));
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
    f.dlg.LoadSiteTree();
    int slot = -1;
    ASSERT_EQ(f.dlg.ConnectSite("Depot", "Yard", nullptr, &slot), ConnectResult::Started);
    auto loggedIn = [&] {
        const CDvrConnection* c = f.dlg.SlotConnection(slot);
        return c && c->m_bLoggedIn && f.dlg.GetSlotRecord(slot).state == 1;
    };
    ASSERT_TRUE(WaitUntil(loggedIn, 10000));
    EXPECT_TRUE(f.HasEvent("Connected", ""));

    // Keep-alives reach the recorder (one at login, then every 10 s of the clock), and the pushed
    // recording state flips the connection's.
    ASSERT_TRUE(WaitUntil([&] { return CountOf(ReadAll(log), "KEEP_ALIVE") >= 3; }, 10000)) << ReadAll(log);
    CDvrConnection* c = f.dlg.SlotConnection(slot);
    ASSERT_NE(c, nullptr);
    const BYTE first = c->m_bRecording;
    ASSERT_TRUE(WaitUntil([&] { return c->m_bRecording != first; }, 5000));
    EXPECT_EQ(f.poster.Count(WM_CONN_CLOSED), 0);

    // The recorder process dies: the slot is lost and reconnected once the recorder is back.
    sim.Kill();
    ASSERT_TRUE(
        WaitUntil([&] { return f.dlg.GetSlotRecord(slot).state == 2 || f.dlg.HasAutoConnect(slot); }, 10000));
    DvrsimProcess again;
    ASSERT_TRUE(again.Start(port, log));
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int s = 0; s < kMaxConnections; ++s) {
                const CDvrConnection* n = f.dlg.SlotConnection(s);
                if (n && n->m_bLoggedIn && std::string(n->m_szHost) == key) return true;
            }
            return false;
        },
        20000));
    EXPECT_EQ(f.dlg.LiveConnectionCount(), 1);
    EXPECT_GE(CountOf(ReadAll(log), "HELLO code"), 1u);
}
