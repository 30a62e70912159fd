// The older generation's remote setup end to end: both record forms at every version length, the
// pages stepped, the record returned as received but for the edit; refusals and retries.
#include <zlib.h>

#include "app/MainMessages.h"
#include "records/CommandCodes.h"
#include "protocol/SetupTestUtil.h"
#include "support/ByteFixture.h"

using namespace conntest;

namespace {

// Runs every WM_REMOTE_SETUP_PAGE posted for the slot, in order, as the main window does, until none
// is left; the page codes shown, in order. Only the first page waits for the recorder's answer: each
// later one is posted while the page before it is answered, so none is left once a dispatch posts none.
std::vector<int> RunPages(SetupLogged& t) {
    std::vector<int> shown;
    std::size_t next = 0;
    for (int guard = 0; guard < 20; ++guard) {
        const auto posted = [&] {
            std::size_t n = 0;
            for (const auto& p : t.f.poster.Take()) n += p.msg == WM_REMOTE_SETUP_PAGE;
            return n > next;
        };
        if (next == 0 ? !WaitUntil(posted) : !posted()) break;
        std::vector<Posted> pages;
        for (const auto& p : t.f.poster.Take())
            if (p.msg == WM_REMOTE_SETUP_PAGE) pages.push_back(p);
        const Posted p = pages[next++];
        shown.push_back(static_cast<int>(p.l));
        t.f.dlg.Messages().Dispatch(WM_REMOTE_SETUP_PAGE, p.w, p.l, nullptr);
    }
    return shown;
}

}  // namespace

TEST(OldSetup, EveryFormAndVersionComesBackAsReceivedButForTheEdit) {
    struct Case {
        int subType;
        std::size_t length;
        int version;
    } cases[] = {
        {0, 1048, 1}, {0, 1052, 2}, {0, 1072, 3}, {0, 1088, 4}, {2, 1108, 5}, {0, 1140, 6},
        {0, 1144, 7}, {0, 1276, 8}, {0, 1280, 9}, {1, 1744, 2}, {3, 1752, 3}, {1, 1816, 4},
        {1, 1836, 5}, {3, 1964, 6}, {1, 1968, 7}, {1, 2196, 8}, {3, 2200, 9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "sub-type " << k.subType << " length " << k.length);
        SimSetupConfig sc;
        sc.oldSubType = k.subType;
        sc.oldImageLength = k.length;
        SetupLogged t(MF_K7000, 0, {}, sc);
        ASSERT_TRUE(t.ok);
        const std::vector<std::uint8_t> before = t.rec.Setup().OldImage();
        t.windows.pageAnswers = {2, 3, 4, 0};
        // The Record page edits the repeat-recording byte (record and image offset 20 in every version).
        t.windows.editPage = [](const OldSetupPageArgs& a, DbRecord& r2200, DbRecord& r1280) {
            if (a.page == 2) (a.subType == 1 || a.subType == 3 ? r2200 : r1280).Bytes()[20] = 0x77;
        };
        t.c->StartRemoteSetup();
        EXPECT_TRUE(t.c->m_bRemoteSetupOpen);
        EXPECT_EQ(RunPages(t), (std::vector<int>{1, 2, 3, 4, 0}));
        EXPECT_EQ(t.c->m_nDBVersion, k.version);
        EXPECT_TRUE(t.windows.Called("page 1 version " + std::to_string(k.version)));
        ASSERT_TRUE(WaitUntil([&] { return t.rec.Setup().UpdatesAccepted() == 1; }));
        ASSERT_TRUE(t.Sync());
        EXPECT_EQ(t.Notices(), (std::vector<std::array<int, 3>>{{0, 2, 0}}));  // "OSD updating success."
        EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
        std::vector<std::uint8_t> expect = before;
        expect[20] = 0x77;
        if (k.length == 1048) {
            // Version 1 has no room for record bytes 300-339: the image is the record's runs only.
            EXPECT_EQ(t.rec.Setup().OldImage(), expect);
        } else {
            EXPECT_EQ(t.rec.Setup().OldImage(), expect);
        }
        // The DB_UPDATE_REQ: code word 115 x 128, size n + 4, then zlib's CRC-32 of the image.
        const auto m = t.rec.Sim().WaitForMessage(cmd::DB_UPDATE_REQ);
        ASSERT_TRUE(m);
        std::uint8_t head[16];
        m->header.ToWire(head);
        const std::uint32_t n4 = static_cast<std::uint32_t>(k.length + 4);
        EXPECT_EQ(
            std::vector<std::uint8_t>(head, head + 8),
            ztest::Fixture(
                8, {{0, {0x00, 0x00, 0x39, 0x80}},
                    {4, {0x00, 0x00, static_cast<std::uint8_t>(n4 >> 8), static_cast<std::uint8_t>(n4)}}}));
        const uLong crc = crc32(0L, expect.data(), static_cast<uInt>(expect.size()));
        EXPECT_EQ(bo::ReadBE32(m->payload.data()), static_cast<std::uint32_t>(crc));
    }
}

TEST(OldSetup, UnknownLengthsAndBadCrcAreRefused) {
    struct Case {
        const char* name;
        int subType;
        std::size_t length;
        bool badCrc;
        std::array<int, 3> notice;
    } cases[] = {
        {"short form, 1100 bytes", 0, 1100, false, {1, 6, 3}},
        {"long form, 1280 bytes", 1, 1280, false, {1, 6, 3}},
        {"bad CRC", 0, 1280, true, {0, 17, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SimSetupConfig sc;
        sc.oldSubType = k.subType;
        sc.oldImageLength = k.length;
        sc.badInfoCrc = k.badCrc;
        SetupLogged t(MF_K7000, 0, {}, sc);
        ASSERT_TRUE(t.ok);
        t.c->StartRemoteSetup();
        ASSERT_TRUE(WaitUntil([&] { return !t.c->m_bRemoteSetupOpen; }));
        ASSERT_TRUE(t.Sync());
        EXPECT_EQ(t.Notices(), (std::vector<std::array<int, 3>>{k.notice}));
        EXPECT_EQ(t.CountPosts(WM_REMOTE_SETUP_PAGE, static_cast<WPARAM>(t.slot)), 0);
        EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
        EXPECT_FALSE(t.c->m_bDbRequested);
        if (k.badCrc) {
            // "Retry again?" asks for the record again.
            t.rec.Setup().SetConfig({});
            t.f.dlg.SetupNoticeAction(NoticeAction::RequestOldSetupRecord, t.slot, t.c->m_nConnGen);
            EXPECT_EQ(RunPages(t), (std::vector<int>{1}));
        }
    }
}

TEST(OldSetup, RefusedSavesOfferAResendAndAClosedPageEndsTheOperation) {
    struct Case {
        int nack;
        std::vector<std::array<int, 3>> notices;
    } cases[] = {{512, {{0, 3, 0}}}, {513, {{0, 4, 0}}}, {514, {{0, 5, 0}}}, {600, {}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nack);
        SimSetupConfig sc;
        sc.dbUpdateNack = k.nack;
        SetupLogged t(MF_K7000, 0, {}, sc);
        ASSERT_TRUE(t.ok);
        t.windows.pageAnswers = {0};
        t.c->StartRemoteSetup();
        EXPECT_EQ(RunPages(t), (std::vector<int>{1, 0}));
        ASSERT_TRUE(WaitUntil([&] { return t.rec.Setup().UpdatesRefused() == 1; }));
        ASSERT_TRUE(t.Sync());
        EXPECT_EQ(t.Notices(), k.notices);
        EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
        if (k.notices.empty()) continue;
        t.rec.Setup().SetConfig({});
        t.f.dlg.SetupNoticeAction(NoticeAction::ResendOldSetupRecord, t.slot, t.c->m_nConnGen);
        EXPECT_TRUE(WaitUntil([&] { return t.rec.Setup().UpdatesAccepted() == 1; }));
    }
    SetupLogged t(MF_K7000, 0);
    ASSERT_TRUE(t.ok);
    t.windows.pageAnswers = {3};  // Display, then System, which is closed
    t.c->StartRemoteSetup();
    EXPECT_EQ(RunPages(t), (std::vector<int>{1, 3}));
    EXPECT_FALSE(t.c->m_bRemoteSetupOpen);
    EXPECT_EQ(t.rec.Sim().WaitForMessage(cmd::DB_UPDATE_REQ, 100), std::nullopt);
    // Other page codes do nothing.
    t.c->OnRemoteSetupCommand(9);
    EXPECT_FALSE(t.windows.Called("page 9 version 9"));
}
