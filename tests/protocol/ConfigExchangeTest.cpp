// The configuration record's exchange end to end against the simulated recorder: fetch in fragments,
// edit, send back and the recorder's checks; refusals both ways; hostile answers; relays; reboot; the
// web setup page of the families without a record exchange.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/MainMessages.h"
#include "platform/base/Crc32.h"
#include "records/CommandCodes.h"
#include "protocol/SetupTestUtil.h"
#include "records/DbImageLayout.h"
#include "support/ByteFixture.h"

using namespace conntest;

namespace {

// Posted once a fetched record is ready to be shown; its WPARAM is the connection's slot.
constexpr UINT kOpenSetup = WM_OPEN_REMOTE_SETUP;

// Puts the CRC-32 of the image in front of it as four big-endian bytes, the form a record has on
// the wire. The payload is therefore 4 bytes longer than the image.
std::vector<std::uint8_t> Sealed(std::vector<std::uint8_t> image) {
    std::vector<std::uint8_t> p(4);
    bo::WriteBE32(p.data(), Crc32(0, image.data(), image.size()));
    p.insert(p.end(), image.begin(), image.end());
    return p;
}

// Image offset of DvrDB offset `at` in the family's map.
std::size_t ImageOffsetOf(int family, std::size_t at) {
    // Each block covers the half-open range from b.db to b.db + b.length. A block with db 100,
    // length 10 and image 40 would map offset 103 to 43. An offset in no block yields SIZE_MAX,
    // which callers must check before indexing.
    for (const DbBlock& b : DbBlockMap(*DbImageLayoutForFamily(family)))
        if (at >= b.db && at < std::size_t(b.db) + b.length) return b.image + (at - b.db);
    return SIZE_MAX;
}

// Cuts the payload into pieces of step bytes, the last one shorter if need be: 70,000 bytes by
// 35,000 give two pieces. An empty payload gives none, and step must not be 0 or the loop would
// not advance.
std::vector<std::vector<std::uint8_t>> Split(const std::vector<std::uint8_t>& p, std::size_t step) {
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t off = 0; off < p.size(); off += step)
        out.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(off),
                         p.begin() + static_cast<std::ptrdiff_t>(std::min(p.size(), off + step)));
    return out;
}

int CountCommand(CDvrSim& sim, int code) {
    int n = 0;
    for (const auto& m : sim.Messages()) n += m.Command() == code;
    return n;
}

}  // namespace

// Runs a full round trip per family, with fragment sizes from 7 to 65,000 bytes and images longer
// than the map in some rows. Comparing the recorder's image before and after shows that bytes the
// program has no mapping for come back untouched.
TEST(ConfigExchange, FetchEditSendKeepsTheEditAndEveryByteTheProgramDoesNotMap) {
    struct Case {
        int family;
        int fragment;
        std::size_t imageLength;  // 0: the mapped length
    } cases[] = {
        {MF_K7000, 4000, 0},    {MF_K7000, 65000, 65000}, {MF_P7000, 1000, 0},   {MF_P6000, 7, 0},
        {MF_P6000, 3000, 9000}, {MF_M7000, 4000, 0},      {MF_VX3020N, 4096, 0}, {MF_TW7000, 512, 12000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "family " << k.family << " fragment " << k.fragment << " length " << k.imageLength);
        SimSetupConfig sc;
        sc.fragmentSize = k.fragment;
        sc.imageLength = k.imageLength;
        SetupLogged t(k.family, 1, {}, sc);
        ASSERT_TRUE(t.ok);
        const std::vector<std::uint8_t> before = t.rec.Setup().Image();
        // The flag is checked right after the call, with no wait, so the request itself must raise
        // it and not the recorder's answer.
        t.c->RequestDbInfo();
        EXPECT_TRUE(t.c->m_bRemoteSetupOpen);
        ASSERT_TRUE(t.WaitPost(kOpenSetup, static_cast<WPARAM>(t.slot)));
        // The receive buffer keeps the CRC in front of the image, hence the extra 4.
        EXPECT_EQ(t.c->m_DbRecvBuf.Length(), before.size() + 4);
        EXPECT_EQ(t.f.dlg.App().WorkingRecord().GetText(db::cam_title, 0), CString("CAMERA01"));

        // The setup window edits one title; OK sends the record back.
        t.windows.editSetup = [](DvrDB& db) { db.SetText(db::cam_title, 0, "EDITED"); };
        // The test dispatches the posted message itself. The editSetup hook changes the working
        // record during that call, and the record then goes back to the recorder.
        t.f.dlg.Messages().Dispatch(kOpenSetup, static_cast<WPARAM>(t.slot), 0, nullptr);
        // The recorder counts the update before the client has handled its answer. Sync comes next
        // so that the flag and the notices are read after that answer.
        ASSERT_TRUE(WaitUntil([&] { return t.rec.Setup().UpdatesAccepted() == 1; }));
        ASSERT_TRUE(t.Sync());
        EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
        const auto n = t.Notices();
        ASSERT_FALSE(n.empty());
        EXPECT_EQ(n.back(), (std::array<int, 3>{1, 10, 0}));

        const std::vector<std::uint8_t> after = t.rec.Setup().Image();
        ASSERT_EQ(after.size(), before.size());
        // The title sits at a different image offset in each family's layout, so its DvrDB offset
        // is translated first. The check against SIZE_MAX keeps the read below inside the image.
        const std::size_t title =
            ImageOffsetOf(k.family, static_cast<std::size_t>(db::cam_title.f.Offset(0, 0)));
        ASSERT_NE(title, SIZE_MAX);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data() + title), 6), "EDITED");
        // "CAMERA01" and "EDITED" differ in all of their first six characters, and clearing the
        // trailing "01" changes two more, which gives the limit of 8. A higher count would mean
        // that bytes outside the title were rewritten.
        std::size_t changed = 0;
        for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
        EXPECT_LE(changed, 8u);  // the title's bytes only

        // The next fetch returns the edit.
        t.c->RequestDbInfo();
        // The 2 waits for a second open message, since the one from the first fetch is still
        // counted.
        ASSERT_TRUE(t.WaitPost(kOpenSetup, static_cast<WPARAM>(t.slot), 2));
        EXPECT_EQ(t.f.dlg.App().WorkingRecord().GetText(db::cam_title, 0), CString("EDITED"));
    }
}

// Has the recorder refuse either the fetch or the update, and compares the whole list of notices.
// Whatever the code, the operation must end, or no further configuration request could start.
TEST(ConfigExchange, RefusalsPostTheirNoticeAndEndTheOperation) {
    struct Case {
        const char* name;
        SimSetupConfig sc;
        bool send;  // the refusal answers DB_UPDATE_REQ
        std::vector<std::array<int, 3>> notices;
    };
    auto infoNack = [](int code) {
        SimSetupConfig s;
        s.dbInfoNack = code;
        return s;
    };
    auto updateNack = [](int code) {
        SimSetupConfig s;
        s.dbUpdateNack = code;
        return s;
    };
    SimSetupConfig badCrc;
    badCrc.badInfoCrc = true;
    // Different codes may share a notice, as update 1 and 97 do. Info 99 and update 77 expect an
    // empty list: the operation ends without telling the user anything.
    const Case cases[] = {
        {"info 1", infoNack(1), false, {{1, 6, 0}}},
        {"info 2", infoNack(2), false, {{1, 6, 1}}},
        {"info 83", infoNack(83), false, {{1, 4, 0}}},
        {"info 86", infoNack(86), false, {{1, 6, 3}}},
        {"info 99", infoNack(99), false, {}},
        {"bad CRC", badCrc, false, {{1, 9, 0}}},
        {"update 1", updateNack(1), true, {{1, 7, 0}}},
        {"update 97", updateNack(97), true, {{1, 7, 0}}},
        {"update 512", updateNack(512), true, {{1, 7, 1}}},
        {"update 51", updateNack(51), true, {{1, 7, 2}}},
        {"update 77", updateNack(77), true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetupLogged t(MF_K7000, 1, {}, k.sc);
        ASSERT_TRUE(t.ok);
        t.c->RequestDbInfo();
        // An update can be refused only after a successful fetch, so these rows first wait for the
        // open message and dispatch it. That is also why they expect one open post and the info
        // rows none.
        if (k.send) {
            ASSERT_TRUE(t.WaitPost(kOpenSetup, static_cast<WPARAM>(t.slot)));
            t.f.dlg.Messages().Dispatch(kOpenSetup, static_cast<WPARAM>(t.slot), 0, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return t.rec.Setup().UpdatesRefused() == 1; }));
        }
        ASSERT_TRUE(WaitUntil([&] { return !t.c->m_bRemoteSetupOpen; }));
        ASSERT_TRUE(t.Sync());
        EXPECT_EQ(t.Notices(), k.notices);
        EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
        EXPECT_EQ(t.CountPosts(kOpenSetup, static_cast<WPARAM>(t.slot)), k.send ? 1 : 0);
        // Only notices of kind 7 lead to a resend. The test for an empty list must come first, as
        // the update 77 row has no element 0.
        if (k.send && !k.notices.empty() && k.notices[0][1] == 7) {
            // "Retry again?" OK sends the same record again.
            t.rec.Setup().SetConfig({});
            // The default configuration set just before no longer refuses, so this resend is
            // accepted without another fetch.
            t.f.dlg.SetupNoticeAction(NoticeAction::SendDbUpdate, t.slot, t.c->m_nConnGen);
            EXPECT_TRUE(WaitUntil([&] { return t.rec.Setup().UpdatesAccepted() == 1; }));
        }
    }
}

// A factory byte set by the test reaches the image the recorder sends; the rest stays as it was.
TEST(ConfigExchange, AFactoryByteOfTheWorkingRecordReachesTheImage) {
    SetupLogged t(MF_P6000);
    ASSERT_TRUE(t.ok);
    const std::vector<std::uint8_t> before = t.rec.Setup().Image();
    SimSetupConfig s;
    s.dbBytes = {{2, 1}};  // PAL
    t.rec.Setup().SetConfig(s);
    const std::vector<std::uint8_t> after = t.rec.Setup().Image();
    ASSERT_EQ(after.size(), before.size());
    // Exactly one difference shows two things: the byte lies in a mapped part of the image, and
    // setting it disturbed nothing else.
    int changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    EXPECT_EQ(changed, 1);
}

TEST(ConfigExchange, TheRecorderRefusesARecordWithABadCrc) {
    SetupLogged t(MF_P6000);
    ASSERT_TRUE(t.ok);
    // The record is sealed correctly and then one bit of the stored CRC is flipped. The image
    // itself stays valid, so the checksum is the only reason for a refusal.
    std::vector<std::uint8_t> p = Sealed(t.rec.Setup().Image());
    p[0] ^= 1;
    ProtocolHeader h = ProtocolHeader::Make(cmd::DB_UPDATE_REQ, static_cast<int>(p.size()));
    // Writing straight to the socket bypasses the client's own sending path, which would compute a
    // matching CRC.
    ASSERT_TRUE(SendPacket(t.c->m_hSocket, h, p.data(), static_cast<int>(p.size())));
    ASSERT_TRUE(WaitUntil([&] { return t.rec.Setup().UpdatesRefused() == 1; }));
    ASSERT_TRUE(t.Sync());
    EXPECT_EQ(t.rec.Setup().UpdatesAccepted(), 0u);
}

// Feeds hand-made DB_INFO_ACK payloads to a logged-in client. Each requested one must end in the
// same notice, with no setup window opened and the operation closed. Sync after the last fragment
// also shows that the connection still works.
TEST(ConfigExchange, HostileAnswersAreRefusedAndTheConnectionGoesOn) {
    // The shortest image this family accepts; the "short of its map" row is one byte below it and
    // has a valid CRC, so length alone decides.
    const std::size_t mapped = DbMappedLength(DbLayout::ImageK7000);
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> fragments;
        bool requested;
        std::vector<std::array<int, 3>> notices;
    };
    const std::vector<std::uint8_t> good = Sealed(std::vector<std::uint8_t>(mapped, 0));
    std::vector<std::vector<std::uint8_t>> huge(3, std::vector<std::uint8_t>(40000, 0));  // 120,000 bytes
    // The too long row holds 69,996 image bytes plus 4 of CRC. Its 70,000 bytes arrive in two
    // fragments and exceed the 65,535 that a 16-bit size can state. The row shorter than its CRC
    // has 3 bytes where 4 are needed.
    const Case cases[] = {
        {"past the receive buffer", huge, true, {{1, 6, 3}}},
        {"too long for DB_UPDATE_REQ",
         Split(Sealed(std::vector<std::uint8_t>(69996, 7)), 35000),
         true,
         {{1, 6, 3}}},
        {"short of its map", {Sealed(std::vector<std::uint8_t>(mapped - 1, 0))}, true, {{1, 6, 3}}},
        {"shorter than its CRC", {{1, 2, 3}}, true, {{1, 6, 3}}},
        {"not asked for", {good}, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetupLogged t(MF_K7000);
        ASSERT_TRUE(t.ok);
        t.rec.Sim().SetHandler(cmd::DB_INFO_REQ, nullptr);  // only the answers below come
        if (k.requested) t.c->RequestDbInfo();
        ASSERT_TRUE(t.Sync());
        // Posts made up to here are dropped, so the notices checked below come from the fragments
        // alone.
        t.ClearPosts();
        // Only the last fragment carries the end mark: three fragments are sent with false, false,
        // true.
        for (std::size_t i = 0; i < k.fragments.size(); ++i)
            ASSERT_TRUE(t.Send(cmd::DB_INFO_ACK, k.fragments[i], i + 1 == k.fragments.size()));
        ASSERT_TRUE(t.Sync());
        EXPECT_EQ(t.Notices(), k.notices);
        EXPECT_EQ(t.CountPosts(kOpenSetup, static_cast<WPARAM>(t.slot)), 0);
        EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
    }
}

TEST(ConfigExchange, ARecordTooLongToBeSentBackOpensNothing) {
    // 65,532 image bytes: DB_UPDATE_REQ's 16-bit size could not carry it back, so it is refused as it comes.
    SimSetupConfig sc;
    // With the 4 CRC bytes this makes 65,536, one more than a 16-bit size can hold, so it is the
    // smallest image that must be refused.
    sc.imageLength = 65532;
    sc.fragmentSize = 30000;
    SetupLogged t(MF_K7000, 1, {}, sc);
    ASSERT_TRUE(t.ok);
    t.c->RequestDbInfo();
    ASSERT_TRUE(WaitUntil([&] { return !t.c->m_bRemoteSetupOpen; }));
    ASSERT_TRUE(t.Sync());
    EXPECT_EQ(t.Notices(), (std::vector<std::array<int, 3>>{{1, 6, 3}}));
    EXPECT_EQ(t.CountPosts(kOpenSetup, static_cast<WPARAM>(t.slot)), 0);
    EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
}

// Holds one recorder's operation open and tries to start others, from a second connection and from
// the same one. The rule spans connections: while one has the setup open, no other may fetch a
// record or a log list.
TEST(ConfigExchange, OneConfigurationOperationAtATime) {
    SetupLogged t(MF_K7000);
    ASSERT_TRUE(t.ok);
    int slot2 = -1, conn2 = 0;
    CDvrConnection* c2 = nullptr;
    ASSERT_TRUE(t.Connect(&slot2, &c2, &conn2, "127.0.0.1:second"));
    t.c->RequestDbInfo();
    // The open message is awaited but not dispatched yet, which keeps the first operation pending
    // through the requests below.
    ASSERT_TRUE(t.WaitPost(kOpenSetup, static_cast<WPARAM>(t.slot)));
    // Messages before this index include the first, legitimate DB_INFO_REQ, so the loop below
    // starts after them.
    const std::size_t before = t.rec.Sim().MessageCount();
    c2->RequestDbInfo();
    c2->RequestLogList();
    c2->OpenFirmwareUpgrade();
    t.c->RequestDbInfo();
    ASSERT_TRUE(t.Sync());
    const auto all = t.rec.Sim().Messages();
    for (std::size_t i = before; i < all.size(); ++i) {
        EXPECT_NE(all[i].Command(), cmd::DB_INFO_REQ);
        EXPECT_NE(all[i].Command(), cmd::LOG_LIST_REQ);
    }
    EXPECT_FALSE(c2->m_bRemoteSetupOpen);
    // The setup window cancelled: the operation ends and the other recorder may start one.
    t.windows.setupOk = false;
    t.f.dlg.Messages().Dispatch(kOpenSetup, static_cast<WPARAM>(t.slot), 0, nullptr);
    // Cancelling sends no record, so there is no answer to wait for and the flag must be down when
    // Dispatch returns.
    EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
    c2->RequestDbInfo();
    EXPECT_TRUE(c2->m_bRemoteSetupOpen);
}

// The client sends the opposite of the state last reported: 1 is answered with 2, and 2 with 1.
// Once the recorder accepts, the stored state follows. The second half has the recorder refuse and
// checks the retry path.
TEST(ConfigExchange, RelaysFollowTheReportedStateAndRefusalsRetry) {
    struct Case {
        int family;
        int item;  // -1: the family-4 switch
        std::uint8_t reported, sent;
    } cases[] = {
        {MF_M7000, -1, 1, 2},
        {MF_VX3020N, 0, 1, 2},
        {MF_VX3020N, 1, 2, 1},
        {MF_TW7000, 3, 1, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "family " << k.family << " item " << k.item);
        SimSetupConfig sc;
        // One state for each of the four items: item 1 starts at 2 and item 3 at 1. The family-4
        // switch reads the first entry, which is why at becomes 0 for item -1.
        sc.relays = {1, 2, 0, 1};
        SetupLogged t(k.family, 1, {}, sc);
        ASSERT_TRUE(t.ok);
        const int at = k.item < 0 ? 0 : k.item;
        // The block the recorder pushes after login (a sync message could overtake it).
        ASSERT_TRUE(WaitUntil([&] {
            return (k.item < 0 ? t.c->m_nDbUpdatableState.load() : t.c->m_nDbUpdatableStateEx[at].load()) !=
                   0;
        }));
        if (k.item < 0)
            EXPECT_EQ(t.c->m_nDbUpdatableState, k.reported);
        else
            EXPECT_EQ(t.c->m_nDbUpdatableStateEx[at], k.reported);
        if (k.item < 0)
            t.c->SetDbUpdatable();
        else
            t.c->SetDbUpdatableItem(k.item);
        const auto m = t.rec.Sim().WaitForMessage(cmd::SET_DB_UPDATABLE);
        ASSERT_TRUE(m);
        // The whole block goes back and not just the changed byte, so the client must have kept
        // the one it received.
        ASSERT_EQ(m->payload.size(), 8176u);
        EXPECT_EQ(m->payload[static_cast<std::size_t>(at)], k.sent);
        EXPECT_EQ(m->payload[100], 100);  // the rest of the block as the recorder sent it
        ASSERT_TRUE(WaitUntil([&] {
            return (k.item < 0 ? t.c->m_nDbUpdatableState.load() : t.c->m_nDbUpdatableStateEx[at].load()) ==
                   k.sent;
        }));
        ASSERT_TRUE(t.Sync());
        EXPECT_FALSE(t.c->m_bRemoteSetupOpen);

        // Refused: kind 21 with its detail; "Retry again?" sends the switch again.
        SimSetupConfig refuse = sc;
        refuse.relays = {k.sent, k.sent == 1 ? std::uint8_t(2) : std::uint8_t(1), 0, 1};
        refuse.relayNack = 512;
        // Earlier posts are cleared so that the front notice below is the refusal.
        t.ClearPosts();
        t.rec.Setup().SetConfig(refuse);
        // SetupNoticeAction has no parameter for the item, so the retry relies on this remembered
        // one. It must be set before the call.
        t.f.dlg.m_nLastRelayItem = k.item < 0 ? 0 : k.item;
        t.f.dlg.SetupNoticeAction(NoticeAction::RetryRelay, t.slot, t.c->m_nConnGen);
        // Two messages in total: the accepted switch above and this retry.
        ASSERT_TRUE(WaitUntil([&] { return CountCommand(t.rec.Sim(), cmd::SET_DB_UPDATABLE) == 2; }));
        ASSERT_TRUE(WaitUntil([&] { return !t.Notices().empty(); }));
        EXPECT_EQ(t.Notices().front(), (std::array<int, 3>{1, 21, 1}));
        EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
    }
}

// State 0 marks an item with no control, so switching it must send nothing and must not start an
// operation.
TEST(ConfigExchange, ARelayWithoutAControlSendsNothing) {
    SimSetupConfig sc;
    sc.relays = {0, 0, 0, 0};
    SetupLogged t(MF_VX3020N, 1, {}, sc);
    ASSERT_TRUE(t.ok);
    ASSERT_TRUE(t.Sync());
    t.c->SetDbUpdatableItem(2);
    // Item 7 lies beyond the four states reported, and must be ignored in the same way.
    t.c->SetDbUpdatableItem(7);
    ASSERT_TRUE(t.Sync());
    EXPECT_EQ(t.rec.Sim().WaitForMessage(cmd::SET_DB_UPDATABLE, 100), std::nullopt);
    EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
    // A block of another length is dropped.
    ASSERT_TRUE(t.Send(cmd::DB_UPDATABLE, std::vector<std::uint8_t>(100, 1)));
    ASSERT_TRUE(t.Sync());
    // The block is filled with 1, so a state still at 0 shows that it was not taken. It has 100
    // bytes instead of the 8,176 a valid one has.
    EXPECT_EQ(t.c->m_nDbUpdatableStateEx[0], 0);
}

TEST(ConfigExchange, RebootRequestAsksTheMainWindow) {
    SetupLogged t(MF_P7000);
    ASSERT_TRUE(t.ok);
    // The notice is read without waiting, so RequestReboot must post it before returning.
    t.c->RequestReboot();
    EXPECT_EQ(t.Notices(), (std::vector<std::array<int, 3>>{{1, 20, 0}}));
}

TEST(ConfigExchange, WebSetupGivesTheBrowserOneUrlArgument) {
#if defined(__SANITIZE_THREAD__)
    // The cases rewrite a running connection's site host, which the program never does and its
    // threads read unlocked; the release and ASan runs cover this test.
    GTEST_SKIP() << "rewrites a live connection's site";
#endif
    struct Case {
        int family;
        const char* site;
        const char* url;  // null: "Remote Setup Error!!!"
    } cases[] = {
        {MF_S7000, "10.1.2.3:4", "http://10.1.2.3:80/webdb/webdb.cgi?key=0123456789abcdef"},
        {MF_N2150, "dvr-7.example:9000:x", "http://dvr-7.example:80/webdb/webdb.cgi?key=0123456789abcdef"},
        {MF_VX3020, "a b;rm -rf /:1", nullptr},
        {MF_VX3020, ":1", nullptr},
        {MF_VX3020, "-x.example:1", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.site);
        SetupLogged t(k.family);
        ASSERT_TRUE(t.ok);
        {
            CCsGuard g(t.c->m_csState);
            std::snprintf(t.c->m_site.host, sizeof t.c->m_site.host, "%s", k.site);
        }
        t.c->RequestDbInfo();
        if (k.url)
            EXPECT_EQ(t.windows.Calls(), (std::vector<std::string>{std::string("browser ") + k.url}));
        else
            EXPECT_EQ(t.windows.Calls(), (std::vector<std::string>{"Remote Setup Error!!!"}));
        EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
        // These families have no record exchange, so the request must not reach the recorder at
        // all.
        EXPECT_EQ(t.rec.Sim().WaitForMessage(cmd::DB_INFO_REQ, 50), std::nullopt);
    }
    // Without device windows the main window shows the box, later, from its own loop.
    SetupLogged t(MF_VX3020);
    ASSERT_TRUE(t.ok);
    t.f.dlg.App().SetDeviceWindows(nullptr);
    {
        CCsGuard g(t.c->m_csState);
        std::snprintf(t.c->m_site.host, sizeof t.c->m_site.host, "%s", "a b;c:1");
    }
    // Empties the poster, so that the count below covers this request only.
    t.f.poster.Take();
    t.c->RequestDbInfo();
    const auto posts = t.f.poster.Take();
    EXPECT_EQ(std::count_if(posts.begin(), posts.end(),
                            [](const auto& p) { return p.msg == WM_REMOTE_SETUP_ERROR; }),
              1);
}

// Starts a real script as the browser, to check what the child process receives and that it does
// not outlive the connection.
TEST(ConfigExchange, WebSetupLauncherGetsTheUrlAsOneArgumentAndEndsWithTheConnection) {
    ztest::TempDir dir;
    const std::string script = (dir.path() / "browser.sh").string();
    const std::string out = (dir.path() / "args").string();
    {
        std::ofstream s(script);
        // The script writes its argument count and first argument without a newline, so the text
        // can be compared exactly. With exec, sleep takes over the shell's pid, so the process the
        // client started is the one that stays alive.
        s << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out << "'\nexec sleep 30\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    SimLoginConfig login;
    // This port appears in the URL, while the port 1 in the site text below does not.
    login.webPort = 8080;
    SetupLogged t(MF_S7000, 1, login);
    ASSERT_TRUE(t.ok);
    t.windows.launchWith = script;
    {
        CCsGuard g(t.c->m_csState);
        std::snprintf(t.c->m_site.host, sizeof t.c->m_site.host, "127.0.0.1:1");
    }
    t.c->OpenWebSetup();
    // The shell creates the file before printf fills it, so the wait is for a first byte and not
    // just for the file to exist.
    ASSERT_TRUE(WaitUntil([&] {
        std::ifstream in(out);
        return in.good() && in.peek() != EOF;
    }));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1|http://127.0.0.1:8080/webdb/webdb.cgi?key=0123456789abcdef");
    EXPECT_TRUE(t.c->WebSetupRunning());
    // Read before the disconnect, because the check afterwards needs the pid of a process that is
    // gone by then.
    const pid_t pid = t.c->m_hWebSetupProcess.Pid();
    t.f.dlg.App().Connections().DisconnectAll();
    // Signal 0 delivers nothing and only tests whether the pid exists. A child that had ended but
    // was not yet waited for would still be found.
    EXPECT_NE(::kill(pid, 0), 0);  // ended and reaped
}
