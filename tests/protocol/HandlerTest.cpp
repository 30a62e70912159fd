// Receive handlers fed byte strings through the payload source, with a fake host: what each leaves in
// the connection, what it asks of the host, and that the stream stays in step behind it.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "protocol/FakeHost.h"
#include "protocol/PayloadSource.h"

using namespace conntest;

namespace {

// Reads one header from the stream and runs its handler, as the receive loop does.
bool Step(CDvrConnection& c, BytePayload& in) {
    BYTE raw[ProtocolHeader::kSize];
    if (!in.Read(raw, sizeof raw)) return false;
    ProtocolHeader h = ProtocolHeader::FromWire(raw);
    return c.Dispatch(h, in);
}

std::vector<BYTE> Cat(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Conn {
    FakeHost host;
    CDvrConnection c{host, SiteLogin::Of("10.1.2.3", 9000, "admin", "pw", "Gate"), 4, nullptr};
};

}  // namespace

// REC_STATUS of 20 bytes: a channel mask (word 0) and one status byte per channel; a status under 6 on
// a masked channel means recording. Headers: code word (code x 128) in word 0, payload size in word 1.
TEST(Handler, RecStatusByChannelMask) {
    struct Case {
        std::vector<BYTE> payload;
        BYTE want;
    } cases[] = {
        // mask 0x0002, channel 1 status 3: recording
        {{0, 0, 0, 2, 9, 3, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 1},
        // mask 0x0001, channel 0 status 6, channel 1 status 3 but unmasked: not recording
        {{0, 0, 0, 1, 6, 3, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 0},
    };
    for (const auto& k : cases) {
        Conn t;
        t.c.m_bRecording = 1 - k.want;
        const std::vector<BYTE> stream =
            Cat({{0, 0, 0x80, 0x00, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0}, k.payload});
        BytePayload in(stream);
        ASSERT_TRUE(Step(t.c, in));
        EXPECT_EQ(t.c.m_bRecording, k.want);
        EXPECT_EQ(in.Left(), 0u);
    }
}

// EVENT_STATUS kind 3 carries the covert mask: the main window's alarm restore and the health check's
// note are posted with the connection's slot and generation.
TEST(Handler, EventStatusPostsWithSlotAndGeneration) {
    Conn t;
    const std::vector<BYTE> stream = {0, 0, 0x80, 0x80, 0, 0, 0, 12, 0,    0,    0, 0, 0, 0,
                                      0, 0, 0,    0,    0, 3, 0, 0,  0x12, 0x34, 0, 0, 0, 0};
    BytePayload in(stream);
    ASSERT_TRUE(Step(t.c, in));
    EXPECT_EQ(t.c.m_wCovertMask, 0x1234);
    EXPECT_EQ(t.c.m_nLastEventKind, 3);
    const auto posts = t.host.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].target, PostTarget::Main);
    EXPECT_EQ(posts[0].msg, WM_ALARM_RESTORE);
    EXPECT_EQ(posts[1].target, PostTarget::HealthCheck);
    EXPECT_EQ(posts[1].msg, WM_CONN_STATE_CHANGED);
    for (const auto& p : posts) {
        EXPECT_EQ(p.who.slot, 4);
        EXPECT_EQ(p.who.gen, t.c.m_nConnGen);
    }

    // With the health check closed its note is not posted at all.
    t.host.healthCheckOpen = false;
    const std::vector<BYTE> again = {0, 0, 0x80, 0x80, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0,    0,    0, 3, 0, 0,  0, 7, 0, 0, 0, 0};
    BytePayload in2(again);
    ASSERT_TRUE(Step(t.c, in2));
    EXPECT_EQ(t.host.Posts().size(), 3u);
}

// Event masks reach the screen showing the recorder: EVENT_STATUS kinds 0-2 mark all sixteen channels
// (the Single screen only while live video runs), each header of an older recorder the channel it names.
TEST(Handler, EventMasksMarkTheTilesOrChannelsOfTheRecorder) {
    struct Screens : ILiveScreenHost {
        int mode = 1;
        CMultiScreenDlg multi{0};
        CSingleScreenDlg single;
        int ScreenMode() const override { return mode; }
        IMultiScreen* MultiScreen(int screen) override { return screen == 1 ? &multi : nullptr; }
        ISingleScreen* SingleScreen() override { return &single; }
        int HeardScreen() const override { return 1; }
        void SetScreenSplitButton(int, int) override {}
    } screens;
    Conn t;
    t.c.Configure({1, 1, 16, 4, &screens});
    screens.single.AssignTile(4, 2);
    screens.single.AssignTile(4, 5);
    screens.single.AssignTile(3, 2);  // another recorder's channel 2
    auto eventStatus = [&](BYTE kind, BYTE hi, BYTE lo) {
        const std::vector<BYTE> stream = {0, 0, 0x80, 0x80, 0, 0,    0, 12, 0,  0,  0, 0, 0, 0,
                                          0, 0, 0,    0,    0, kind, 0, 0,  hi, lo, 0, 0, 0, 0};
        BytePayload in(stream);
        ASSERT_TRUE(Step(t.c, in));
    };
    auto events = [&] {
        return std::vector<int>{screens.single.Tile(0, 0).event, screens.single.Tile(0, 1).event,
                                screens.single.Tile(0, 2).event};
    };
    eventStatus(0, 0, 0x24);  // channels 2 and 5: live video is off
    EXPECT_EQ(events(), (std::vector<int>{0, 0, 0}));
    t.c.m_bLiveOn = 1;
    eventStatus(1, 0, 0x24);
    EXPECT_EQ(events(), (std::vector<int>{1, 1, 0}));
    eventStatus(2, 0, 0x04);
    EXPECT_EQ(events(), (std::vector<int>{1, 0, 0}));
    eventStatus(3, 0, 0x00);  // the covert mask: no event
    EXPECT_EQ(events(), (std::vector<int>{1, 0, 0}));

    // Multi mode: the recorder's screen.
    screens.mode = 0;
    t.c.m_nScreenIdx = 1;
    eventStatus(0, 0x80, 0x01);
    EXPECT_EQ(screens.multi.m_bChannelEvent[0], 1);
    EXPECT_EQ(screens.multi.m_bChannelEvent[15], 1);
    EXPECT_EQ(screens.multi.m_bChannelEvent[2], 0);
    // One channel at a time, as an older recorder's headers carry them.
    t.c.ShowEventMask(0x0000, 15);
    t.c.ShowEventMask(0x0004, 2);
    EXPECT_EQ(screens.multi.m_bChannelEvent[15], 0);
    EXPECT_EQ(screens.multi.m_bChannelEvent[2], 1);
    EXPECT_EQ(screens.multi.m_bChannelEvent[0], 1);
}

// A CAM_INFO_CHANGE of the wrong size is read past and changes nothing; the PLAY_ABSTIME_CHANGE behind
// it is read from its own first byte.
TEST(Handler, MalformedPayloadIsDrainedAndTheNextMessageStaysInStep) {
    Conn t;
    const std::vector<BYTE> stream = Cat({
        {0, 0, 0xB0, 0x00, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0},                   // CAM_INFO_CHANGE, 20
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE},  // not 16 bytes
        {0, 0, 0x20, 0x80, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0},                    // PLAY_ABSTIME_CHANGE, 8
        {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88},
    });
    BytePayload in(stream);
    ASSERT_TRUE(Step(t.c, in));
    for (int ch = 0; ch < kMaxChannels; ++ch) EXPECT_EQ(t.c.m_bCamConnected[ch], 1) << ch;
    EXPECT_TRUE(t.host.Posts().empty());
    ASSERT_TRUE(Step(t.c, in));
    const BYTE want[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    EXPECT_EQ(std::memcmp(t.c.m_PlayAbsTime, want, 8), 0);
    EXPECT_EQ(in.Left(), 0u);

    // A payload cut short by the end of the stream fails the handler, which ends the connection.
    const std::vector<BYTE> cut = {0, 0, 0xB0, 0x00, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
    BytePayload in2(cut);
    EXPECT_FALSE(Step(t.c, in2));
}

// REBOOT_NACK's result 1 and 2 reach the main window as an error notice of kind 6; a result of 2
// bytes is read with zeros behind it.
TEST(Handler, RebootNackResults) {
    struct Case {
        std::vector<BYTE> payload;
        int notices;
        LPARAM l;
    } cases[] = {
        {{0, 0, 0, 2}, 1, NoticeParam(4, 6, 1)},
        {{0, 0, 0, 1, 0xAA, 0xBB}, 1, NoticeParam(4, 6, 0)},
        {{0, 0}, 0, 0},  // result 0: traced only
        {{0, 0, 0, 9}, 0, 0},
    };
    for (const auto& k : cases) {
        Conn t;
        const std::vector<BYTE> stream =
            Cat({{0, 0, 0xAC, 0x00, 0, 0, 0, static_cast<BYTE>(k.payload.size()), 0, 0, 0, 0, 0, 0, 0, 0},
                 k.payload});
        BytePayload in(stream);
        ASSERT_TRUE(Step(t.c, in));
        EXPECT_EQ(in.Left(), 0u);
        const auto posts = t.host.Posts();
        ASSERT_EQ(static_cast<int>(posts.size()), k.notices);
        if (k.notices) {
            EXPECT_EQ(posts[0].msg, WM_ERROR_NOTICE);
            EXPECT_EQ(posts[0].l, k.l);
        }
    }
}

// Every code the recorder sends has a row of the handler table (RecvFn_Pending where its feature is
// not built yet); the table names no code the recorder does not send, and none twice.
TEST(Handler, TableCoversEveryReceivedCode) {
    std::set<int> received;
    for (const CommandInfo& c : CommandTable())
        if (c.dir == CmdDir::RecorderToPc) {
            received.insert(c.code);
            EXPECT_NE(CDvrConnection::HandlerFor(c.code), nullptr) << c.name;
        }
    int n = 0;
    const CDvrConnection::HandlerRow* rows = CDvrConnection::HandlerTable(&n);
    std::set<int> seen;
    int pending = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(received.count(rows[i].code)) << rows[i].code;
        EXPECT_TRUE(seen.insert(rows[i].code).second) << "two rows for " << rows[i].code;
        pending += rows[i].fn == &CDvrConnection::RecvFn_Pending;
    }
    EXPECT_EQ(seen, received);
    EXPECT_EQ(pending, 1);  // shrinks as features are built
    for (int code :
         {cmd::LIVE_CHANNEL_INFO, cmd::LIVE_DATA, cmd::LIVE_NACK, cmd::LIVE_STOP_NACK, cmd::PLAY_DATA})
        EXPECT_NE(CDvrConnection::HandlerFor(code), &CDvrConnection::RecvFn_Pending) << code;
    EXPECT_EQ(CDvrConnection::HandlerFor(cmd::LIVE_STOP_ACK), &CDvrConnection::RecvFn_Accept);
    // Configuration, relays, PTZ, log list and firmware answers.
    for (int code :
         {cmd::DB_INFO_ACK, cmd::DB_INFO_NACK, cmd::DB_UPDATE_ACK, cmd::DB_UPDATE_NACK, cmd::DB_UPDATABLE,
          cmd::SET_DB_UPDATABLE_ACK, cmd::SET_DB_UPDATABLE_NACK, cmd::PTZ_CHANNEL_ACK, cmd::LOG_LIST_ACK,
          cmd::LOG_LIST_NACK, cmd::FW_UPDATE_ACK, cmd::FW_UPDATE_NACK, cmd::FW_DATARX_ACK,
          cmd::FW_DATARX_NACK, cmd::FW_UPDATE_DONE_ACK, cmd::FW_UPDATE_DONE_NACK, cmd::FW_DATARX_FAIL})
        EXPECT_NE(CDvrConnection::HandlerFor(code), &CDvrConnection::RecvFn_Pending) << code;
    EXPECT_EQ(CDvrConnection::HandlerFor(cmd::LIVE_REQ), nullptr);  // only sent by the program
}

// The live exchange through the connection's handler table: channel information, one K7000 frame in
// two fragments, a refusal; each stream byte-for-byte as the recorder sends it.
TEST(Handler, LiveChannelInfoDataAndRefusal) {
    Conn t;
    t.c.m_nGeneration = 1;
    t.c.m_nModelFamily = MF_K7000;
    t.c.m_nChannelNum = 4;
    t.c.m_wChannelMask = 0x000F;
    t.c.LiveRequest(0);
    EXPECT_EQ(t.c.m_bLiveRequestPending.load(), 1);

    // LIVE_CHANNEL_INFO (17, code word 0x0880) with two of its four bytes: channel 0 covert.
    std::vector<BYTE> stream = {0, 0, 0x08, 0x80, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01};
    // LIVE_DATA (18, 0x0900): a 400-byte unit, size20 76 at 40-42 and 0-2, channel 1, key frame, in
    // fragments of 300 and 100 bytes, the last with bit 30 of word 1.
    std::vector<BYTE> unit(400, 0);
    unit[260] = 76;
    unit[260 + 4] = 30;
    unit[260 + 5] = 44;
    unit[260 + 36] = 1;
    unit[260 + 40] = 76;
    for (int i = 324; i < 400; ++i) unit[i] = BYTE(i);
    stream = Cat({stream, {0, 0, 0x09, 0x00, 0x00, 0x00, 0x01, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0}});
    stream.insert(stream.end(), unit.begin(), unit.begin() + 300);
    stream = Cat({stream, {0, 0, 0x09, 0x00, 0x40, 0x00, 0x00, 0x64, 0, 0, 0, 0, 0, 0, 0, 0}});
    stream.insert(stream.end(), unit.begin() + 300, unit.end());
    BytePayload in(stream);
    ASSERT_TRUE(Step(t.c, in));
    EXPECT_EQ(t.c.m_bLiveOn.load(), 1);
    EXPECT_EQ(t.c.m_wCovertMask.load(), 0x0001);
    EXPECT_EQ(t.c.m_bLiveRequestPending.load(), 0);
    ASSERT_TRUE(Step(t.c, in));
    ASSERT_TRUE(Step(t.c, in));
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(t.c.Counts(1).assembled, 1u);
    EXPECT_EQ(t.c.m_pVideoThread[1].load()->QueueCount(), 3);

    // LIVE_NACK (19, 0x0980) with result 2: the request is over and its objects gone.
    t.c.m_bLiveRequestPending = 1;
    const std::vector<BYTE> nack = {0, 0, 0x09, 0x80, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    BytePayload nackIn(nack);
    ASSERT_TRUE(Step(t.c, nackIn));
    EXPECT_EQ(t.c.m_bLiveRequestPending.load(), 0);
    EXPECT_EQ(t.c.m_pVideoThread[1].load(), nullptr);
    EXPECT_EQ(t.c.m_pAudioListen.load(), nullptr);
}
