// The log list: the parse against hand-written answers, the System Message and firmware branches end
// to end with hostile counts, and the firmware answers of both generations.
#include "app/MainMessages.h"
#include "records/CommandCodes.h"
#include "protocol/SetupTestUtil.h"
#include "records/LogList.h"
#include "support/ByteFixture.h"

using namespace conntest;

namespace {

// A 32-byte record: kind byte, a word at 8, a half at 24, its sum at 31.
std::vector<std::uint8_t> Record32(std::uint8_t kind, std::uint32_t word, std::uint16_t half, bool goodSum) {
    // Multi-byte fields go in high byte first, as the recorder sends them: word 0x01020304 becomes
    // 01 02 03 04 at offsets 8-11. The parse test reads the same number back in host order, so a
    // parser that forgot to swap would fail it.
    auto r = ztest::Fixture(
        32,
        {{0, {kind}},
         {8,
          {std::uint8_t(word >> 24), std::uint8_t(word >> 16), std::uint8_t(word >> 8), std::uint8_t(word)}},
         {24, {std::uint8_t(half >> 8), std::uint8_t(half)}}});
    // The sum is kept modulo 256 over bytes 0 to 30, leaving out byte 31, which holds the sum
    // itself. For kind 3, word 7 and half 8 the bytes set above add up to 18.
    std::uint8_t sum = 0;
    for (int i = 0; i < 31; ++i) sum = std::uint8_t(sum + r[static_cast<std::size_t>(i)]);
    // The bad sum is the right one plus one. The cast wraps 255 to 0, so it differs from the right
    // sum for every record.
    r[31] = goodSum ? sum : std::uint8_t(sum + 1);
    return r;
}

// Count, size, records, the status block (version words 0x11..0x44 at 8-23) and the banner.
std::vector<std::uint8_t> Answer(std::uint32_t count, std::uint32_t size,
                                 const std::vector<std::vector<std::uint8_t>>& records, bool banner) {
    // Count and size fill just the lowest byte of their words, so a value past 255 would be cut. A
    // test that needs a larger one writes it over the finished answer with WriteBE32.
    std::vector<std::uint8_t> a =
        ztest::Fixture(8, {{0, {0, 0, 0, std::uint8_t(count)}}, {4, {0, 0, 0, std::uint8_t(size)}}});
    for (const auto& r : records) a.insert(a.end(), r.begin(), r.end());
    // With three 32-byte records this block starts at 8 + 96 = 104 and ends at 192. Its version
    // words at 8-23 therefore sit at 112-127 of the answer, which is where the firmware test looks
    // for them.
    const auto status = ztest::Fixture(
        88, {{0, {0, 0, 0, 9}}, {8, {0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 0x33, 0, 0, 0, 0x44}}});
    a.insert(a.end(), status.begin(), status.end());
    if (banner) {
        // The banner field is 48 bytes, filled with zeros first. The text is 38 characters and is
        // copied without its terminator, so the zeros behind it end the string. It brings a
        // three-record answer from 192 to 240 bytes.
        std::vector<std::uint8_t> b(48, 0);
        const char text[] = "VU-Boot 1.1.4 (Dec  6 2006 - 14:59:59)";
        std::memcpy(b.data(), text, sizeof text - 1);
        a.insert(a.end(), b.begin(), b.end());
    }
    return a;
}

std::uint32_t Host32(const BYTE* p) {
    // memcpy reads the word at any alignment. The result is in host order, so this suits fields
    // the parser has already converted, not raw bytes of an answer.
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

TEST(LogList, ParseFillsTheSlotsOfTheRecorderForm) {
    // r1 carries a wrong sum on purpose. The answer as a whole must still be accepted, with that
    // one record left out.
    const auto r0 = Record32(1, 0x01020304, 0x0A0B, true), r1 = Record32(2, 5, 6, false),
               r2 = Record32(3, 7, 8, true);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> answer;
        bool filled;
    } cases[] = {
        {"three records with the banner (240 bytes)", Answer(3, 32, {r0, r1, r2}, true), true},
        {"without the banner (192 bytes)", Answer(3, 32, {r0, r1, r2}, false), true},
        {"count that does not fit the length", Answer(5, 32, {r0, r1, r2}, true), false},
        {"record size past the answer", Answer(3, 200, {r0, r1, r2}, true), false},
        {"shorter than its head", {0, 0}, false},
    };
    // The length has to agree with the head: 8 + 3 * 32 + 88 is 192, or 240 with the banner. A
    // count of 5 would need 256 or 304, and a size of 200 needs 600 for the records alone, so both
    // are refused at 240 bytes.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new list for each case, so that a slot or flag left by an earlier answer cannot make a
        // later check pass.
        SystemMessageList list;
        EXPECT_EQ(ParseLogList(k.answer.data(), k.answer.size(), 0, list), k.filled);
        EXPECT_EQ(list.recordsFilled, k.filled);
        if (!k.filled) continue;
        EXPECT_EQ(list.count, 3);
        EXPECT_EQ(list.slots32[0][0], 1);
        EXPECT_EQ(Host32(list.slots32[0] + 8), 0x01020304u);
        std::uint16_t half;
        std::memcpy(&half, list.slots32[0] + 24, 2);
        EXPECT_EQ(half, 0x0A0B);
        // The record with the wrong sum leaves its slot zero, yet the count stays 3 and the third
        // record is still in slot 2. Slots follow the position in the answer and are not closed
        // up.
        EXPECT_EQ(std::vector<BYTE>(list.slots32[1], list.slots32[1] + 32), std::vector<BYTE>(32, 0));
        EXPECT_EQ(list.slots32[2][0], 3);
        EXPECT_EQ(Host32(list.status), 9u);
        EXPECT_EQ(Host32(list.status + 8), 0x11u);
    }
    // A count past the dialog's 1,024 slots fills nothing, even where the length fits it.
    std::vector<std::vector<std::uint8_t>> many(1025, Record32(1, 1, 1, true));
    // 1025 does not fit the single count byte that Answer writes, so 0 goes in first and the whole
    // word is written next. The length then agrees with the count, which leaves the slot limit as
    // the reason for the refusal.
    auto big = Answer(0, 32, many, true);
    bo::WriteBE32(big.data(), 1025);
    SystemMessageList list;
    EXPECT_FALSE(ParseLogList(big.data(), big.size(), 0, list));
}

TEST(LogList, FirmwareViewChecksCountAndSizeBeforeReading) {
    const auto r = Record32(1, 1, 1, true);
    const auto withBanner = Answer(3, 32, {r, r, r}, true);
    LogListFirmware fw;
    ASSERT_TRUE(ReadLogListFirmware(withBanner.data(), withBanner.size(), fw));
    // The versions are the answer's own bytes 112 to 127, unswapped, while the parsed list above
    // gives its status words in host order.
    EXPECT_EQ(std::vector<BYTE>(fw.versions, fw.versions + 16),
              std::vector<BYTE>(withBanner.begin() + 112, withBanner.begin() + 128));
    EXPECT_TRUE(fw.hasBanner);
    EXPECT_EQ(std::string(fw.banner, 7), "VU-Boot");
    const auto noBanner = Answer(3, 32, {r, r, r}, false);
    // The same fw is used again after an answer with a banner, so the second read has to put
    // hasBanner back to false itself.
    ASSERT_TRUE(ReadLogListFirmware(noBanner.data(), noBanner.size(), fw));
    EXPECT_FALSE(fw.hasBanner);
    // Hostile words: the product passes the answer or wraps 32 bits.
    auto hostile = withBanner;
    // 0x10000 * 0x10000 is 2^32, which is 0 in 32 bits and would pass as an answer without
    // records. The pair of 0xFFFFFFFF below wraps to 1. A length check has to multiply in a wider
    // type or bound the factors first.
    bo::WriteBE32(hostile.data(), 0x10000);
    bo::WriteBE32(hostile.data() + 4, 0x10000);
    EXPECT_FALSE(ReadLogListFirmware(hostile.data(), hostile.size(), fw));
    bo::WriteBE32(hostile.data(), 0xFFFFFFFF);
    bo::WriteBE32(hostile.data() + 4, 0xFFFFFFFF);
    EXPECT_FALSE(ReadLogListFirmware(hostile.data(), hostile.size(), fw));
}

TEST(LogList, SystemMessageDialogGetsTheRecordsAfterTheLastFragment) {
    struct Case {
        int subType, fragment;
        bool banner;
    } cases[] = {{0, 1000, true}, {0, 50, false}, {1, 17, true}, {3, 10000, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "sub-type " << k.subType << " fragment " << k.fragment);
        SimSetupConfig sc;
        sc.oldSubType = k.subType;
        sc.logFragmentSize = k.fragment;
        sc.banner = k.banner ? "VU-Boot 1.1.4 (Dec  6 2006 - 14:59:59)" : "";
        SetupLogged t(MF_P7000, 1, {}, sc);
        ASSERT_TRUE(t.ok);
        t.c->RequestLogList();
        ASSERT_TRUE(t.WaitPost(WM_SHOW_SYSTEM_MESSAGE, static_cast<WPARAM>(t.slot)));
        // One post for the whole answer, whatever the fragment size: a post per fragment would
        // open the dialog on a partly received list.
        EXPECT_EQ(t.CountPosts(WM_SHOW_SYSTEM_MESSAGE, static_cast<WPARAM>(t.slot)), 1);
        EXPECT_FALSE(t.c->m_bSystemMessageRequest);
        // The poster only records messages, so the test hands this one to the main window's
        // dispatcher itself; the window is shown from there.
        t.f.dlg.Messages().Dispatch(WM_SHOW_SYSTEM_MESSAGE, static_cast<WPARAM>(t.slot), 0, nullptr);
        ASSERT_TRUE(t.windows.shown);
        const SystemMessageList& l = *t.windows.shown;
        EXPECT_EQ(l.count, 3);
        EXPECT_TRUE(l.recordsFilled);
        // Sub-types 1 and 3 answer with 36-byte records, which go into a slot table of their own.
        // Reading slots32 for them would look at the wrong table.
        const bool isLong = k.subType == 1 || k.subType == 3;
        EXPECT_EQ(l.recordSize, isLong ? 36 : 32);
        const BYTE* rec2 = isLong ? l.slots36[2] : l.slots32[2];
        EXPECT_EQ(rec2[0], 3);
        EXPECT_EQ(Host32(rec2 + 8), 1700000002u);
        EXPECT_EQ(Host32(l.status + 8), 0x10u);
    }
}

TEST(LogList, FirmwareCheckOfAnOlderRecorderAndHostileCounts) {
    struct Case {
        const char* name;
        // The words are 64 bits wide so that -1, which leaves the simulator's own value in place,
        // stays distinct from 0xFFFFFFFF, which is sent as a real count or size.
        std::int64_t countWord, sizeWord;
        bool banner, opened;
    } cases[] = {
        {"with the banner", -1, -1, true, true},
        {"without", -1, -1, false, true},
        {"count too large", 1000, -1, true, false},
        {"size product wraps", 0x40000000, 16, true, false},
        {"both huge", 0xFFFFFFFF, 0xFFFFFFFF, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SimSetupConfig sc;
        sc.logCountWord = k.countWord;
        sc.logSizeWord = k.sizeWord;
        sc.versionWords = {0x44E0E000, 0x44E0E001, 0x44E0E002, 0x44E0E003};
        sc.banner = k.banner ? "VU-Boot 1.1.4 (Dec  6 2006 - 14:59:59)" : "";
        SetupLogged t(MF_K7000, 0, {}, sc);
        ASSERT_TRUE(t.ok);
        t.c->OpenFirmwareUpgrade();
        EXPECT_FALSE(t.c->m_bSystemMessageRequest);
        // The refused cases expect no post at all, so there is no message to wait for; the
        // connection has to settle before the posts are counted.
        ASSERT_TRUE(t.Settle());
        EXPECT_EQ(t.CountPosts(WM_FW_CHECK, static_cast<WPARAM>(t.slot)), k.opened ? 1 : 0);
        EXPECT_EQ(t.windows.Called("old fw create " + std::to_string(t.slot)), k.opened);
        if (!k.opened) continue;
        EXPECT_EQ(t.windows.versions,
                  ztest::Fixture(16, {{0,
                                       {0x44, 0xE0, 0xE0, 0x00, 0x44, 0xE0, 0xE0, 0x01, 0x44, 0xE0, 0xE0,
                                        0x02, 0x44, 0xE0, 0xE0, 0x03}}}));
        EXPECT_EQ(t.windows.Called("old fw banner"), k.banner);
        if (k.banner) {
            EXPECT_EQ(t.windows.banner, "VU-Boot 1.1.4 (Dec  6 2006 - 14:59:59)");
        }
        EXPECT_TRUE(t.c->TakeFwUpgradeDlg());
    }
}

TEST(LogList, NewerFirmwareDialogNeedsTheRight) {
    for (bool right : {true, false}) {
        SCOPED_TRACE(right);
        SetupLogged t(MF_M7000);
        ASSERT_TRUE(t.ok);
        // Row 1 is cleared for every user, so the outcome does not depend on which column the
        // logged-in account has.
        if (!right) t.c->m_Rights[1].fill(0);
        t.windows.scanResult = 2;
        t.c->OpenFirmwareUpgrade();
        if (right) {
            EXPECT_EQ(t.Notices(), (std::vector<std::array<int, 3>>{{1, 11, 0}}));
            EXPECT_TRUE(t.windows.Called("new fw create alpha 250"));
            EXPECT_TRUE(t.windows.Called("new fw slot " + std::to_string(t.slot)));
            EXPECT_TRUE(t.c->TakeFwUpgradeExDlg());
        } else {
            EXPECT_EQ(t.Notices(), (std::vector<std::array<int, 3>>{{1, 15, 0}}));
            EXPECT_FALSE(t.windows.Called("new fw create alpha 250"));
        }
    }
    // The same connection type with a scan result of 0 instead of 2: the notice keeps its number
    // 11 but carries 1 in its last place.
    SetupLogged t(MF_M7000);
    ASSERT_TRUE(t.ok);
    t.windows.scanResult = 0;
    t.c->OpenFirmwareUpgrade();
    EXPECT_EQ(t.Notices(), (std::vector<std::array<int, 3>>{{1, 11, 1}}));
}

TEST(LogList, FirmwareAnswersReachTheDialogOfTheGeneration) {
    struct Case {
        int code;
        std::vector<std::uint8_t> payload;
        UINT older, newer;  // 0: nothing posted
        WPARAM w;
    } cases[] = {
        {cmd::FW_UPDATE_ACK, {}, WM_FW_START, WM_FW_UPDATE_ACK, 0},
        {cmd::FW_UPDATE_NACK, {0, 0, 0, 17}, WM_FW_UPDATE_NACK, WM_FW_UPDATE_NACK, 17},
        {cmd::FW_UPDATE_NACK, {}, WM_FW_UPDATE_NACK, WM_FW_UPDATE_NACK, static_cast<WPARAM>(-100)},
        {cmd::FW_DATARX_ACK, {1, 2, 3}, WM_FW_WRITING, 0, 0},
        {cmd::FW_DATARX_NACK, {0, 0, 0, 5}, WM_FW_IMAGE_NACK, 0, 0},
        {cmd::FW_UPDATE_DONE_ACK, {}, WM_FW_IMAGE_DONE, 0, 0},
        {cmd::FW_UPDATE_DONE_NACK, {0, 0, 0, 5}, WM_FW_IMAGE_DONE_NACK, 0, 0},
        {cmd::FW_DATARX_FAIL, {0, 0, 0, 5}, WM_FW_IMAGE_FAIL, 0, 0},
    };
    for (int generation : {0, 1}) {
        SetupLogged t(MF_K7000, generation);
        ASSERT_TRUE(t.ok);
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "generation " << generation << " code " << k.code);
            // Posts of the previous code are dropped here, because the size check below counts
            // every firmware post it finds.
            t.ClearPosts();
            ASSERT_TRUE(t.Send(k.code, k.payload));
            ASSERT_TRUE(t.Sync());  // each answer is followed by a message still handled
            const UINT want = generation == 0 ? k.older : k.newer;
            std::vector<Posted> fw;
            for (const auto& p : t.f.poster.Take())
                if (p.target == PostTarget::FwUpgrade) fw.push_back(p);
            // A zero in the table means the generation must stay silent: for generation 1 the
            // image transfer answers post nothing. A refusal with an empty payload still posts,
            // with -100 standing in for the missing reason.
            ASSERT_EQ(fw.size(), want ? 1u : 0u);
            if (want) {
                EXPECT_EQ(fw[0].msg, want);
                EXPECT_EQ(fw[0].w, k.w);
            }
        }
    }
}
