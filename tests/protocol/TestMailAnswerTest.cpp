// The test mail's answers over byte strings written from the message tables: acceptance and refusals
// reach the main window with the slot, the generation and the code, in step whatever their length.
#include <gtest/gtest.h>

#include "protocol/ConnTestUtil.h"
#include "protocol/FakeHost.h"
#include "records/CommandCodes.h"

using namespace conntest;

namespace {

bool TestMailStep(CDvrConnection& c, BytePayload& in) {
    BYTE raw[ProtocolHeader::kSize];
    if (!in.Read(raw, sizeof raw)) return false;
    ProtocolHeader h = ProtocolHeader::FromWire(raw);
    return c.Dispatch(h, in);
}

struct TestMailConn {
    FakeHost host;
    CDvrConnection c{host, SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"), 6, nullptr};
};

TEST(TestMailAnswers, AcceptanceAndRefusalsGoToTheMainWindowInStep) {
    // Each answer is followed by REBOOT_NACK 344 (code word 0xAC00) with result 1, which must be read
    // from where the answer ends.
    const std::vector<BYTE> reboot = {0, 0, 0xAC, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    struct Case {
        const char* name;
        std::vector<BYTE> answer;
        LPARAM posted;
    } cases[] = {
        // SEND_TEST_MAIL_ACK 340: code word 0xAA00, no payload; then one with a stray payload.
        {"ack", {0, 0, 0xAA, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kTestMailAccepted},
        {"ack with payload",
         {0, 0, 0xAA, 0x00, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7},
         kTestMailAccepted},
        // SEND_TEST_MAIL_NACK 341: code word 0xAA80, the 32-bit result big-endian.
        {"nack 1", {0, 0, 0xAA, 0x80, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1},
        {"nack 7", {0, 0, 0xAA, 0x80, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 7},
        {"nack 0x01020304", {0, 0, 0xAA, 0x80, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, 0x01020304},
        {"nack long", {0, 0, 0xAA, 0x80, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 5, 5}, 9},
        // Short: the bytes there are, zeros behind.
        {"nack short", {0, 0, 0xAA, 0x80, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 0x00020000},
        {"nack empty", {0, 0, 0xAA, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestMailConn t;
        std::vector<BYTE> bytes = k.answer;
        bytes.insert(bytes.end(), reboot.begin(), reboot.end());
        BytePayload in(bytes);
        ASSERT_TRUE(TestMailStep(t.c, in));
        ASSERT_TRUE(TestMailStep(t.c, in));
        EXPECT_EQ(in.Left(), 0u);
        const auto posts = t.host.Posts(WM_TEST_MAIL_RESULT);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].target, PostTarget::Main);
        EXPECT_EQ(posts[0].w, TestMailResultWParam(6, t.c.m_nConnGen));
        EXPECT_EQ(posts[0].w & 0xFFFFFFFFu, 6u);
        EXPECT_EQ(posts[0].w >> 32, t.c.m_nConnGen);
        EXPECT_EQ(posts[0].l, k.posted);
        // The refusal no longer goes out as the main window's notice, which setup would drop.
        EXPECT_EQ(t.host.Posts(WM_ERROR_NOTICE).size(), 1u);  // the reboot refusal's
    }
}

}  // namespace
