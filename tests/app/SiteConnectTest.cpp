#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>

#include "app/SiteRegistry.h"
#include "protocol/ConnTestUtil.h"
#include "protocol/DvrConnection.h"

using namespace conntest;

namespace {

void RegisterSite(const char* group, const std::string& key, int port, const char* id, const char* password,
                  const char* name) {
    SiteValues v;
    v.port.Format("%d", port);
    v.id = id;
    v.password = password;
    v.name = name;
    ASSERT_TRUE(WriteSiteValues(group, key.c_str(), v));
    CString path;
    path.Format("%s\\%s\\%s", kGroupIpKey, group, key.c_str());
    CRegKey site;
    ASSERT_EQ(site.Open(HKEY_CURRENT_USER, path), ERROR_SUCCESS);
    ASSERT_EQ(site.SetDWORDValue("IsRegistered", 1), ERROR_SUCCESS);
}

}  // namespace

// A site is connected by the text the tree shows, with its login values from the registry.
TEST(SiteConnect, RegisteredSiteLogsInWithItsStoredValues) {
    SimConfig sc;
    sc.user = "op";
    sc.password = "sixteen-chars!!!";  // the whole login field: must not be shortened
    CSimRecorder rec(sc);
    const int port = rec.Listen();
    ASSERT_GT(port, 0);
    const std::string key = "127.0.0.1:" + std::to_string(port);
    // Same description in two groups: the clicked group's site is the one connected.
    RegisterSite("North", "127.0.0.1:1", 1, "op", "x", "Gate");
    RegisterSite("South", key, port, "op", "sixteen-chars!!!", "Gate");
    MainFixture f;
    f.dlg.App().Sites().LoadSiteTree();

    int slot = -1;
    EXPECT_EQ(f.dlg.App().Connections().ConnectSite("South", "nowhere", nullptr, &slot),
              ConnectResult::NoSuchSite);
    ASSERT_EQ(f.dlg.App().Connections().ConnectSite("South", "Gate", nullptr, &slot), ConnectResult::Started);
    ASSERT_TRUE(WaitUntil([&] { return f.dlg.App().GetSlotRecord(slot).state == 1; }));
    const ConnSlotRecord r = f.dlg.App().GetSlotRecord(slot);
    EXPECT_STREQ(r.login.host, key.c_str());
    EXPECT_EQ(r.login.port, port);
    EXPECT_STREQ(r.login.name, "Gate");

    // The same recorder by its key in another letter case, or by its key text: no second connection.
    std::string upper = key;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(f.dlg.App().Connections().ConnectSite("South", key.c_str(), nullptr),
              ConnectResult::AlreadyConnected);
    EXPECT_EQ(
        f.dlg.App().Connections().ConnectSite(SiteLogin::Of(upper.c_str(), port, "op", "pw", "x"), nullptr),
        ConnectResult::AlreadyConnected);
    EXPECT_EQ(f.dlg.App().Connections().LiveConnectionCount(), 1);
}

TEST(SiteConnect, StoredPasswordTooLongForTheLoginIsRefused) {
    RegisterSite("G", "127.0.0.1:7", 7, "op", "seventeen-chars!!", "Long");
    MainFixture f;
    f.dlg.App().Sites().LoadSiteTree();
    EXPECT_EQ(f.dlg.App().Connections().ConnectSite("G", "Long", nullptr), ConnectResult::PasswordTooLong);
    EXPECT_EQ(f.dlg.App().Connections().LiveConnectionCount(), 0);
}

TEST(SiteConnect, TableQueriesSeeOnlyLoggedInConnections) {
    SimConfig sc;
    sc.password = "pw";
    CSimRecorder rec(sc);
    const int port = rec.Listen();
    MainFixture f;
    int slot = -1;
    ASSERT_EQ(f.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "s"),
                                                    nullptr, &slot),
              ConnectResult::Started);
    CDvrConnection* c = f.dlg.App().SlotConnection(slot);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return c->m_bLoggedIn == 1; }));
    EXPECT_FALSE(f.dlg.App().Connections().IsRemoteSetupActive());
    EXPECT_FALSE(f.dlg.App().Connections().IsLiveRequestPending());
    EXPECT_FALSE(f.dlg.App().Connections().IsRemotePlayActive());
    c->m_bRemoteSetupOpen = 1;
    c->m_bLiveRequestPending = 1;
    c->m_bPlayRequestPending = 1;
    EXPECT_TRUE(f.dlg.App().Connections().IsRemoteSetupActive());
    EXPECT_TRUE(f.dlg.App().Connections().IsLiveRequestPending());
    EXPECT_TRUE(f.dlg.App().Connections().IsRemotePlayActive());
    c->m_bLoggedIn = 0;  // a connection that is not logged in does not hold commands back
    EXPECT_FALSE(f.dlg.App().Connections().IsRemoteSetupActive());
    c->m_bLoggedIn = 1;
}

// A connection's thread is made outside the slot lock, which other windows and threads take meanwhile;
// a close asked for before that thread exists waits for it instead of freeing the object under its start.
TEST(SiteConnect, AConnectionStartsOutsideTheSlotLockAndACloseMeanwhileWaitsForIt) {
    SimConfig sc;
    sc.password = "pw";
    CSimRecorder rec(sc);
    const int port = rec.Listen();
    MainFixture f;
    CConnectionTable& table = f.dlg.App().Connections();
    std::atomic<int> starting{-1};
    std::atomic<bool> release{false};
    table.m_onStarting = [&](int slot) {
        starting = slot;
        while (!release) std::this_thread::yield();
    };
    int slot = -1;
    std::thread connecting([&] {
        EXPECT_EQ(table.ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "s"), nullptr, &slot),
                  ConnectResult::Started);
    });
    ASSERT_TRUE(WaitUntil([&] { return starting.load() >= 0; }));
    const int placed = starting.load();
    // Held in its start: the lock is free, the slot is taken and marked as starting.
    ASSERT_TRUE(table.m_csSlots.TryLock());
    table.m_csSlots.Unlock();
    EXPECT_EQ(table.LiveConnectionCount(), 1);
    EXPECT_TRUE(table.IsStarting(placed));
    CDvrConnection* c = table.SlotConnection(placed);
    ASSERT_NE(c, nullptr);
    std::atomic<bool> closed{false};
    std::thread closing([&] {
        table.DisconnectSlot(placed, nullptr, 0);
        closed = true;
    });
    // However far the close got, it has not claimed the connection under its start.
    EXPECT_FALSE(c->m_bCloseClaimed.load());
    EXPECT_FALSE(closed.load());
    release = true;
    connecting.join();
    closing.join();
    EXPECT_EQ(slot, placed);
    EXPECT_FALSE(table.IsStarting(placed));
    EXPECT_EQ(table.SlotConnection(placed), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return table.RunningWorkers() == 0; }));
    table.m_onStarting = nullptr;
}
