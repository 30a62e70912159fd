/*
 * Runs client connections against a recorder simulated in the same process and checks how they log
 * in, get refused, lose the peer and close. ConnectSite only starts an attempt, so a test polls
 * the slot record, the connection's login state or the count of captured messages before it checks
 * results. No pump thread runs here: a captured WM_CONN_CLOSED reaches the main window only where
 * a test calls PumpConnClosed or OnConnClosed. The recorder is declared ahead of the fixture, so
 * the fixture goes first and disconnects while the recorder still exists.
 */
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/ConnTestUtil.h"
#include "protocol/Transport.h"

using namespace conntest;

namespace {

// One row of the login table: how the recorder is set up, what the client sends and what must come
// of it. The two want fields are read only when loggedIn is true, so refusal rows leave them at 0.
struct LoginCase {
    const char* what;
    int family;
    int generation;
    SimLoginConfig login;
    const char* user;
    const char* password;
    bool loggedIn;
    int wantFamily;
    int wantChannels;
    // Must be non-null in a refusal row, because HasEvent compares it with a std::string; login
    // rows leave it null and never read it.
    const char* refusalDetail;  // connection event detail of a refusal
};

// Changes only the product number and keeps the other login defaults, so that a table row can
// build its setting in place.
SimLoginConfig Product(int p) {
    SimLoginConfig l;
    l.productNumber = p;
    return l;
}

}  // namespace

TEST(Connection, LoginOfBothGenerationsAndRefusals) {
    SimLoginConfig shortOld;
    shortOld.olderShortForm = true;
    SimLoginConfig longOld;
    longOld.olderBodySize = 1000;  // longer than the record: read past
    // A channel word of 400 must still end as 16 channels, which the row for longOld checks
    // through wantChannels.
    longOld.olderChannelWord = 400;
    SimLoginConfig ch6;
    ch6.channelByte = 6;
    SimLoginConfig busy;
    // The busy row sends the right user and password, so its refusal can come only from this
    // setting.
    busy.forceRefusal = 2;
    const LoginCase cases[] = {
        {"family 1", 1, 1, {}, "admin", "pw", true, 1, 16, nullptr},
        {"family 2", 2, 1, {}, "admin", "pw", true, 2, 16, nullptr},
        {"family 3", 3, 1, {}, "admin", "pw", true, 3, 16, nullptr},
        {"family 4 product 8", 4, 1, Product(8), "admin", "pw", true, 4, 16, nullptr},
        {"family 5", 5, 1, {}, "admin", "pw", true, 5, 16, nullptr},
        {"family 6", 6, 1, {}, "admin", "pw", true, 6, 16, nullptr},
        {"family 7", 7, 1, {}, "admin", "pw", true, 7, 16, nullptr},
        {"product 10 is family 8", 8, 1, Product(10), "admin", "pw", true, 8, 16, nullptr},
        {"family 10", 10, 1, {}, "admin", "pw", true, 10, 16, nullptr},
        {"channel byte 6 gives 16", 3, 1, ch6, "admin", "pw", true, 3, 16, nullptr},
        {"product 7 unknown", 3, 1, Product(7), "admin", "pw", false, 0, 0, "Version mismatch..."},
        {"older long form", 1, 0, {}, "admin", "pw", true, 0, 16, nullptr},
        {"older short form", 1, 0, shortOld, "admin", "pw", true, 0, 16, nullptr},
        {"older over-long body, channel count clamped", 1, 0, longOld, "admin", "pw", true, 0, 16, nullptr},
        {"unknown user", 3, 1, {}, "nobody", "pw", false, 0, 0, "Invalid ID..."},
        {"wrong password", 3, 1, {}, "admin", "bad", false, 0, 0, "Password Mismatch..."},
        {"busy", 3, 1, busy, "admin", "pw", false, 0, 0, "System busy..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own recorder and window, so the event log and the message counts below
        // hold nothing from an earlier row.
        SimConfig sc;
        sc.family = c.family;
        sc.generation = c.generation;
        sc.user = "admin";
        sc.password = "pw";
        CSimRecorder rec(sc, c.login);
        const int port = rec.Listen();
        ASSERT_GT(port, 0);
        MainFixture f;
        int slot = -1;
        // The port is part of the host text as well, and the slot record must later give back the
        // whole text, port included.
        const std::string host = "127.0.0.1:" + std::to_string(port);
        ASSERT_EQ(f.dlg.App().Connections().ConnectSite(
                      SiteLogin::Of(host.c_str(), port, c.user, c.password, "site"), nullptr, &slot),
                  ConnectResult::Started);
        CDvrConnection* conn = f.dlg.App().SlotConnection(slot);
        ASSERT_NE(conn, nullptr);
        if (c.loggedIn) {
            // The checks after this wait do not poll, so the login fields and the "Connected"
            // event must be in place by the time the slot shows state 1.
            ASSERT_TRUE(WaitUntil([&] { return f.dlg.App().GetSlotRecord(slot).state == 1; }));
            EXPECT_EQ(conn->m_bLoggedIn, 1);
            EXPECT_EQ(conn->m_nGeneration, c.generation);
            EXPECT_EQ(conn->m_nModelFamily, c.wantFamily);
            EXPECT_EQ(conn->m_nChannelNum, c.wantChannels);
            EXPECT_TRUE(f.HasEvent("Connected", ""));
            const ConnSlotRecord r = f.dlg.App().GetSlotRecord(slot);
            EXPECT_EQ(r.state, 1);
            EXPECT_STREQ(r.login.host, host.c_str());
            // With the older generation the recording flag must already be set at login; the test
            // itself sends no REC_STATUS.
            if (c.generation == 0) {
                EXPECT_EQ(conn->m_bRecording, 1);
            }
            // The recorder saw the login fields as sent.
            auto hello = rec.Sim().WaitForMessage(cmd::HELLO);
            ASSERT_TRUE(hello);
            ASSERT_EQ(hello->payload.size(), 32u);
            // The user name stands at the start of the 32-byte payload and must end in a zero byte
            // there for this comparison to hold.
            EXPECT_STREQ(reinterpret_cast<const char*>(hello->payload.data()), "admin");
        } else {
            ASSERT_TRUE(WaitUntil([&] { return f.poster.Count(WM_CONN_CLOSED) >= 1; }));
            EXPECT_TRUE(f.HasEvent("Disconnected", c.refusalDetail));
            f.PumpConnClosed();
            EXPECT_EQ(f.dlg.App().SlotConnection(slot), nullptr);
            // A first connection that is refused is not reconnected, and is closed once.
            EXPECT_FALSE(f.dlg.App().Connections().HasAutoConnect(slot));
            // Take copies the captured list without emptying it, so this count still includes the
            // message just handled. A result of 1 shows that handling it posted no second close.
            EXPECT_EQ(f.poster.Count(WM_CONN_CLOSED), 1);
        }
    }
}

// The limit is 16 characters for both fields: 17 in either one is refused by the return value of
// ConnectSite itself, and exactly 16 in both starts a connection.
TEST(Connection, OverlongLoginFieldsAreRefusedBeforeConnecting) {
    MainFixture f;
    EXPECT_EQ(f.dlg.App().Connections().ConnectSite(
                  SiteLogin::Of("127.0.0.1:1", 1, "admin", "seventeen-chars!!", "s"), nullptr),
              ConnectResult::PasswordTooLong);
    EXPECT_EQ(f.dlg.App().Connections().ConnectSite(
                  SiteLogin::Of("127.0.0.1:1", 1, "seventeen-chars!!", "pw", "s"), nullptr),
              ConnectResult::UserTooLong);
    EXPECT_EQ(f.dlg.App().Connections().ConnectSite(
                  SiteLogin::Of("127.0.0.1:1", 1, "sixteen-chars!!!", "sixteen-chars!!!", "s"), nullptr),
              ConnectResult::Started);
    // The started attempt may still be running or may have failed already, so 0 and 1 are both
    // right. A higher count would mean that a refused call left a connection behind.
    EXPECT_EQ(f.dlg.App().Connections().LiveConnectionCount() <= 1, true);
}

TEST(Connection, ConnectRefusedReleasesTheSlot) {
    // A port nobody listens on: take one and close it again.
    int port = 0;
    {
        CDvrSim tmp;
        port = tmp.Listen();
    }
    MainFixture f;
    int slot = -1;
    ASSERT_EQ(f.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "s"),
                                                    nullptr, &slot),
              ConnectResult::Started);
    // Nothing is pumped here, so the slot must become empty without the main window handling a
    // WM_CONN_CLOSED.
    ASSERT_TRUE(WaitUntil([&] { return f.dlg.App().SlotConnection(slot) == nullptr; }));
    EXPECT_TRUE(f.HasEvent("Disconnected", "Connect refused!"));
    EXPECT_FALSE(f.dlg.App().Connections().HasAutoConnect(slot));
}

TEST(Connection, LateConnClosedLeavesANewerConnectionAlone) {
    SimConfig sc;
    // Only the password is set, so the login as admin relies on the default user name of
    // SimConfig.
    sc.password = "pw";
    CSimRecorder rec(sc);
    const int port = rec.Listen();
    MainFixture f;
    int slot = -1;
    ASSERT_EQ(f.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "s"),
                                                    nullptr, &slot),
              ConnectResult::Started);
    CDvrConnection* first = f.dlg.App().SlotConnection(slot);
    ASSERT_TRUE(WaitUntil([&] { return first->m_nLoginState == 2; }));
    // Read while the first connection is still in its slot. Afterwards this number is all the test
    // uses to name that connection.
    const DWORD oldGen = first->m_nConnGen;
    f.dlg.App().DisconnectSlot(slot, nullptr);
    ASSERT_EQ(f.dlg.App().SlotConnection(slot), nullptr);
    ASSERT_EQ(f.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "s"),
                                                    nullptr, &slot),
              ConnectResult::Started);
    CDvrConnection* second = f.dlg.App().SlotConnection(slot);
    ASSERT_TRUE(WaitUntil([&] { return second->m_nLoginState == 2; }));
    f.PumpConnClosed();  // the first connection's message arrives late
    // Sends the old generation straight to the slot now in use, so the case is covered whatever
    // the pump above found to handle. OnConnClosed must compare generations: going by the slot
    // alone, it would close the second connection.
    f.dlg.OnConnClosed(static_cast<WPARAM>(slot), static_cast<LPARAM>(oldGen));
    EXPECT_EQ(f.dlg.App().SlotConnection(slot), second);
    EXPECT_EQ(second->m_bLoggedIn, 1);
}

TEST(Connection, DisconnectFromManyThreadsClosesOnce) {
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
    ASSERT_TRUE(WaitUntil([&] { return c->m_nLoginState == 2; }));
    // Counts log entries of kind 3 and item 1 for admin, the form in which a logout is expected.
    const auto logouts = [&] {
        int n = 0;
        for (const SimLogEntry& e : rec.Store().Log()) n += e.kind == 3 && e.item == 1 && e.user == "admin";
        return n;
    };
    // Only the growth over this count is checked, so entries already in the log do no harm.
    const int logoutsBefore = logouts();
    std::vector<std::thread> ts;
    // Four threads race to close the same slot. One of them may do the work, and the others must
    // find nothing left to send.
    for (int i = 0; i < 4; ++i) ts.emplace_back([&] { f.dlg.App().DisconnectSlot(slot, nullptr); });
    for (auto& t : ts) t.join();
    EXPECT_EQ(f.dlg.App().SlotConnection(slot), nullptr);
    // One goodbye on the wire, one logout.
    ASSERT_TRUE(rec.Sim().WaitForMessage(cmd::BYE48));
    std::size_t byes = 0;
    for (const auto& m : rec.Sim().Messages()) byes += m.Command() == cmd::BYE48;
    EXPECT_EQ(byes, 1u);
    // The recorder's log keeps the logout as a remote entry of the account.
    EXPECT_TRUE(WaitUntil([&] { return logouts() == logoutsBefore + 1; }));
}

TEST(Connection, CloseDuringConnectWaitsForTheConnectThread) {
    // 10.255.255.1 is not routed in the test environment: connect() hangs until called off.
    MainFixture f;
    int slot = -1;
    ASSERT_EQ(f.dlg.App().Connections().ConnectSite(SiteLogin::Of("10.255.255.1", 9, "admin", "pw", "s"),
                                                    nullptr, &slot),
              ConnectResult::Started);
    CDvrConnection* c = f.dlg.App().SlotConnection(slot);
    // The slot is filled as soon as ConnectSite returns, although no connection has been made yet.
    // That is what lets a disconnect reach an attempt still in progress.
    ASSERT_NE(c, nullptr);
    // Gives the connect thread time to get into connect(), so that the close meets it there.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    f.dlg.App().DisconnectSlot(slot, nullptr);  // must not free the object under the connect thread
    EXPECT_EQ(f.dlg.App().SlotConnection(slot), nullptr);
}

TEST(Connection, UnknownAndEmptyCodesAreDrainedAndDataBeforeCloseIsHandled) {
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
    ASSERT_TRUE(WaitUntil([&] { return c->m_nLoginState == 2; }));
    const int conn = rec.Sim().Connections().at(0);
    BYTE junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Each message up to REC_STATUS must be drained by exactly its payload size. One byte too many
    // or too few would shift the stream, and the next header would be read from the wrong place.
    ProtocolHeader zero;  // code word 0
    zero.SetPayloadSize(8);
    rec.Sim().Send(conn, zero, junk, 8);
    rec.Sim().Send(conn, ProtocolHeader::Make(6, 8), junk, 8);               // empty entry
    rec.Sim().Send(conn, ProtocolHeader::Make(354, 8), junk, 8);             // past the table
    rec.Sim().Send(conn, ProtocolHeader::Make(cmd::LIVE_NACK, 4), junk, 4);  // a later feature: drained
    // REC_STATUS then the close at once: the status still arrives.
    BYTE rs[16] = {};
    bo::WriteBE32(rs + 4, 9);  // not recording
    // Shows that the flag starts at 0, so the 1 found after the close must come from the
    // REC_STATUS message.
    ASSERT_EQ(c->m_bRecording, 0);
    bo::WriteBE32(rs + 4, 1);
    rec.Sim().Send(conn, ProtocolHeader::Make(cmd::REC_STATUS, 16), rs, 16);
    rec.Sim().CloseWhenFlushed(conn);
    ASSERT_TRUE(WaitUntil([&] { return f.poster.Count(WM_CONN_CLOSED) == 1; }));
    EXPECT_EQ(c->m_bRecording, 1);
    EXPECT_TRUE(f.HasEvent("Disconnected", "FD_CLOSE"));
    EXPECT_FALSE(f.HasEvent("Disconnected", "Receive Error"));
    EXPECT_EQ(f.dlg.App().GetSlotRecord(slot).state, 2);  // lost: a reconnect follows
}

// A recorder that goes inside a header: a loss reported as the peer's close, whichever read saw the
// first bytes, never as a receive delay.
TEST(Connection, PeerClosingInsideAHeaderIsAClose) {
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
    ASSERT_TRUE(WaitUntil([&] { return c->m_nLoginState == 2; }));
    const int conn = rec.Sim().Connections().at(0);
    // Too few bytes for a header, so the receiving side holds an unfinished one when the close
    // arrives.
    const BYTE part[5] = {0, 0, 0x10, 0, 0};
    rec.Sim().SendRaw(conn, part, sizeof part);
    rec.Sim().CloseWhenFlushed(conn);
    ASSERT_TRUE(WaitUntil([&] { return f.poster.Count(WM_CONN_CLOSED) == 1; }));
    EXPECT_TRUE(f.HasEvent("Disconnected", "FD_CLOSE"));
    EXPECT_FALSE(f.HasEvent("Disconnected", "Receive Delay"));
    // A loss in the middle of a header leaves the slot in the same state 2 as a close between
    // messages.
    EXPECT_EQ(f.dlg.App().GetSlotRecord(slot).state, 2);
}
