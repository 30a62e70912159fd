// Live frame reassembly fed byte strings: units written by hand from the layout tables (packet header,
// stream frame header at 260, P7000 length word and headers, P6000 header and audio part), in fragments
// through the payload source, into decode and audio objects taken by the consumer contract.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "media/AudioListenThread.h"
#include "media/VideoThread.h"
#include "platform/sys/Clock.h"
#include "protocol/FakeVideoHost.h"
#include "records/FrameQueueItem.h"
#include "protocol/LiveStream.h"
#include "protocol/LiveUnits.h"
#include "records/ModelFamily.h"

namespace {

using Bytes = std::vector<BYTE>;

using liveunits::AudioUnit;
using liveunits::PutBE32;
using liveunits::PutLE16;
using liveunits::PutLE32;

// A newer-generation video unit of families 1 and 4-8, 10: packet header 0-63, frame header 260-323
// (size in bytes 0-2 and, for families 1 and 4, 40-42), frame data from 324.
Bytes StreamVideoUnit(int channel, int kind, DWORD size20, std::size_t dataBytes, bool sizeAt40) {
    // Builds a unit whose declared size and real data length are set separately, so tests can make
    // them disagree. A kind of 0 is taken as a key frame by the tests below and 1 as a frame that
    // needs an earlier one.
    Bytes u(324 + dataBytes, 0);
    const std::size_t f = 260;
    PutLE16(u, f + 0, size20 & 0xFFFF);
    // The low four bits hold bits 16-19 of the size and the top two bits the kind. For size 1000
    // (0x3E8) bytes 0 and 1 are E8 03, and this byte is 0x00 for kind 0 or 0x40 for kind 1.
    u[f + 2] = BYTE(((size20 >> 16) & 0xF) | (kind << 6));
    u[f + 3] = 0x40;  // frame flag
    // Both dimensions are in steps of 16: 30 * 16 = 480 here and 44 * 16 = 704 in the next byte.
    u[f + 4] = 30;    // 480 lines
    u[f + 5] = 44;    // 704 pixels
    PutLE32(u, f + 20, 1700000000);
    u[f + 36] = BYTE(channel);
    // Without this the second size field stays zero, whatever size20 says.
    if (sizeAt40) {
        PutLE16(u, f + 40, size20 & 0xFFFF);
        u[f + 42] = BYTE((size20 >> 16) & 0xF);
    }
    for (std::size_t i = 0; i < dataBytes; ++i) u[324 + i] = BYTE(i * 7 + channel);
    return u;
}

// Mode and heard screen are plain fields so a test can switch between the multi and single
// dialogs, or move the sound to another screen, while the stream is running.
struct Screens : ILiveScreenHost {
    int mode = 0;
    int heard = 1;
    CMultiScreenDlg multi{0};
    // The callback reports 16 channels as present, whichever number it is asked about.
    CSingleScreenDlg single{[](int, WORD* m) {
        *m = 0xFFFF;
        return true;
    }};
    int ScreenMode() const override { return mode; }
    IMultiScreen* MultiScreen(int screen) override { return screen == 1 ? &multi : nullptr; }
    ISingleScreen* SingleScreen() override { return &single; }
    int HeardScreen() const override { return heard; }
    void SetScreenSplitButton(int, int) override {}
};

using streamtest::FakeVideoHost;

class LiveStreamTest : public testing::Test {
protected:
    // Loops call this again after TearDown, so it puts back the flags and counters that a former
    // round may have changed. Audio stays off until a test asks for it.
    void SetUp() override {
        buffer.assign(kLiveUnitBufSize, 0);
        stream.SetBuffer(buffer.data());
        stream.m_nScreenIdx = 1;
        stream.ResetCounts();
        stream.m_nAudioMask = 0;
        stream.m_bLiveFrozen = 0;
        stream.m_bAudioFlag = 0;
        screens.multi.SetChannelMask(0xFFFF, false);
    }
    void TearDown() override {
        stream.StopVideoThreads(StopDrain::kNone);
        stream.StopAudioThread();
    }
    // Switches live on by hand instead of through LiveRequest. Decode objects exist just for the
    // first `channels` channels, so a unit for a higher one has nowhere to go. Calling it twice
    // without TearDown between would overwrite the pointers to the first objects.
    void Use(int generation, int family, int channels = 16) {
        stream.Configure({generation, family, channels, 7, &screens});
        stream.m_bLiveOn = 1;
        for (int c = 0; c < channels; ++c) stream.m_pVideoThread[c] = new CVideoThread(&host, 7, 1, c);
        for (auto& s : stream.m_bSkipToKey) s = 1;
    }
    // Needs Use first only by custom; it is kept apart so that video tests run with no audio
    // object at all.
    void WithAudio() { stream.m_pAudioListen = new CAudioListenThread(&host, 7, 1, 0); }
    // Sends the unit in fragments of at most `step` bytes; the last carries LastFragment.
    bool Send(const Bytes& unit, int step = 4000, int channelInHeader = 0) {
        // The `at == 0` part lets an empty unit through once, as a single zero-length last
        // fragment, and the break on n == 0 then ends the loop. A 37-byte unit with step 20 goes
        // out as 20 and 17 bytes, and the second one carries the flag.
        for (std::size_t at = 0; at < unit.size() || at == 0;) {
            const int n = int(std::min<std::size_t>(step, unit.size() - at));
            ProtocolHeader h = ProtocolHeader::Make(18, n);
            h.SetCamID(channelInHeader);
            h.SetLastFragment(at + n >= unit.size());
            BytePayload in(unit.data() + at, n);
            // A false result means the payload could not be read, so the rest of the unit is not
            // sent.
            if (!stream.RecvFn_LiveData(h, in)) return false;
            at += n;
            if (n == 0) break;
        }
        return true;
    }
    // Everything queued for a channel, taken out as a consumer does (count 4, index 2) plus the newest.
    std::vector<FrameBlockPtr> Drain(int channel) {
        std::vector<FrameBlockPtr> out;
        CDecodeQueue* v = stream.m_pVideoThread[channel];
        // One lock covers the whole emptying, so the blocks returned are a single consistent state
        // of the queue.
        CCsGuard lock(v->m_csQueue);
        while (FrameBlockPtr b = v->m_pQueue->TakeOldest()) out.push_back(std::move(b));
        return out;
    }
    std::vector<FrameBlockPtr> DrainAudio() {
        std::vector<FrameBlockPtr> out;
        CCsGuard lock(stream.m_pAudioListen.load()->m_csQueue);
        while (FrameBlockPtr b = stream.m_pAudioListen.load()->m_pQueue->TakeOldest())
            out.push_back(std::move(b));
        return out;
    }
    // Drops are counted by channel and by reason. Units whose channel cannot be told are found
    // under CLiveStream::kNoChannel.
    DWORD Dropped(int channel, LiveDrop why) const {
        return stream.Counts(channel).dropped[static_cast<int>(why)];
    }

    // Stands before the stream so that the memory the stream points into outlives it.
    Bytes buffer;
    CLiveStream stream;
    Screens screens;
    FakeVideoHost host;
};

// The unit is 324 + 1000 = 1324 bytes, so steps of 300 give four full fragments and one of 124.
// The queued header must be that of the last fragment, and the fill count must be back at 0, ready
// for the next unit.
TEST_F(LiveStreamTest, MainFamiliesQueueTheFrameBehindItsInfoAndHeader) {
    struct Case {
        int family;
        bool sizeAt40, prefixed;
    };
    const Case cases[] = {{MF_K7000, true, false}, {MF_VX3020N, false, false}, {MF_S7000, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        // A full restart for each family: the old decode objects go before Use makes new ones, and
        // the counts return to zero so that one assembled unit is expected each time.
        TearDown();
        SetUp();
        Use(1, c.family);
        const Bytes unit = StreamVideoUnit(2, 0, 1000, 1000, c.sizeAt40);
        ASSERT_TRUE(Send(unit, 300));
        auto items = Drain(2);
        ASSERT_EQ(items.size(), 1u);
        // MF_S7000 blocks have a length prefix in front of the info; the other two families begin
        // with the info itself. Reading with the wrong layout would shift every field.
        const FrameItemLayout layout = c.prefixed ? FrameItemLayout::kS7000 : FrameItemLayout::kMain;
        FrameItemView view;
        ASSERT_TRUE(ReadFrameItem(layout, *items[0], &view));
        EXPECT_EQ(view.parts.info.dataLength, 1000u);
        EXPECT_EQ(view.parts.info.size20, 1000u);
        EXPECT_EQ(view.parts.info.width, 704);
        EXPECT_EQ(view.parts.info.height, 480);
        EXPECT_EQ(view.parts.header.CamID(), 2);
        EXPECT_TRUE(view.parts.header.LastFragment());
        if (c.prefixed) {
            EXPECT_EQ(view.parts.prefix.dataLength, 1000u);
        }
        // Must hold before the memcmp, which reads a fixed 1000 bytes.
        ASSERT_EQ(view.size, 1000u);
        EXPECT_EQ(0, std::memcmp(view.data, unit.data() + 324, 1000));
        EXPECT_EQ(stream.Counts(2).assembled, 1u);
        EXPECT_EQ(stream.m_nAssembled, 0);
    }
}

// Every unit has kind 0, so waiting for a key frame cannot be the reason for a drop. For MF_K7000
// data may exceed the declared size by 64 bytes but not by 100, and may not fall short even by
// one. An empty frame passes for MF_VX3020N and fails for MF_K7000.
TEST_F(LiveStreamTest, SizeCheckDropsAndTheChannelWaitsForAKeyFrame) {
    struct Case {
        const char* what;
        int family;
        DWORD size20;
        std::size_t data;
        bool queued;
    };
    const Case cases[] = {
        {"family 1, 100 bytes over", MF_K7000, 1000, 1100, false},
        {"family 1, 64 over", MF_K7000, 1000, 1064, true},
        {"family 1, size above the data", MF_K7000, 1001, 1000, false},
        {"family 8, empty frame", MF_VX3020N, 0, 0, true},
        {"family 1, empty frame", MF_K7000, 0, 0, false},
        {"family 7 as 8", MF_VX3020, 10, 20, true},
        {"family 6 as 1", MF_N2150, 10, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Use(1, c.family);
        // The size at 40 is written for MF_K7000 alone, so the MF_N2150 unit declares 10 in the
        // first field and 0 in the second.
        ASSERT_TRUE(Send(StreamVideoUnit(1, 0, c.size20, c.data, c.family == MF_K7000)));
        EXPECT_EQ(Drain(1).size(), c.queued ? 1u : 0u);
        EXPECT_EQ(Dropped(1, LiveDrop::kSizeCheck), c.queued ? 0u : 1u);
        // A queued key frame ends the channel's wait, while a drop for size leaves it waiting, so
        // later frames that build on the lost one are not decoded.
        EXPECT_EQ(stream.m_bSkipToKey[1].load(), c.queued ? 0 : 1);
    }
}

// Follows one channel through waiting, streaming, full and recovered. The order of the sends
// matters, because each expectation rests on the queue level and skip flag left by the step
// before.
TEST_F(LiveStreamTest, AFullQueueDropsUntilAKeyFrameFindsRoom) {
    Use(1, MF_K7000, 4);
    ASSERT_TRUE(Send(StreamVideoUnit(0, 1, 100, 100, true)));  // not a key frame: waits
    EXPECT_EQ(Dropped(0, LiveDrop::kWaitKey), 1u);
    // One key frame and 17 others. QueueCount reads two more than the frames put in, being 2 for
    // an empty queue, so 18 frames show as 20, the level at which the queue refuses more.
    for (int i = 0; i < 18; ++i) ASSERT_TRUE(Send(StreamVideoUnit(0, i ? 1 : 0, 100, 100, true)));
    EXPECT_EQ(stream.m_pVideoThread[0].load()->QueueCount(), 20);
    ASSERT_TRUE(Send(StreamVideoUnit(0, 0, 100, 100, true)));  // a key frame, but no room
    // Even a refused key frame puts the channel back to waiting, since the frames after it would
    // depend on a picture that was lost.
    EXPECT_EQ(stream.m_bSkipToKey[0].load(), 1);
    EXPECT_EQ(Dropped(0, LiveDrop::kQueueFull), 1u);
    {
        CCsGuard lock(stream.m_pVideoThread[0].load()->m_csQueue);
        // The block taken is thrown away at once, which brings the count from 20 to 19 and makes
        // room for exactly one frame.
        stream.m_pVideoThread[0].load()->m_pQueue->TakeOldest();
    }
    ASSERT_TRUE(Send(StreamVideoUnit(0, 1, 100, 100, true)));  // room, but no key frame
    // Room alone is not enough: the second kWaitKey count comes from this frame, the first from
    // the very first unit of the test.
    EXPECT_EQ(Dropped(0, LiveDrop::kWaitKey), 2u);
    ASSERT_TRUE(Send(StreamVideoUnit(0, 0, 100, 100, true)));
    EXPECT_EQ(stream.m_pVideoThread[0].load()->QueueCount(), 20);
    EXPECT_EQ(stream.m_bSkipToKey[0].load(), 0);

    // Channels beyond the recorder's and frozen live drop as well, without touching the queue.
    ASSERT_TRUE(Send(StreamVideoUnit(5, 0, 100, 100, true)));
    // Channel 5 has no decode object because Use was given 4 channels.
    EXPECT_EQ(Dropped(5, LiveDrop::kNoDecoder), 1u);
    stream.m_bLiveFrozen = 1;
    ASSERT_TRUE(Send(StreamVideoUnit(1, 0, 100, 100, true)));
    EXPECT_EQ(Dropped(1, LiveDrop::kFrozen), 1u);
    stream.m_pVideoThread[2].load()->m_bDiscard = 1;
    // Live is unfrozen again so that the discard mark is the one reason left for dropping the next
    // unit.
    stream.m_bLiveFrozen = 0;
    ASSERT_TRUE(Send(StreamVideoUnit(2, 0, 100, 100, true)));
    EXPECT_EQ(Dropped(2, LiveDrop::kDiscarded), 1u);
    // The text numbers channels from one, so ch01 is channel 0. It queued 18 frames at first and
    // one after the room was made, which gives 19.
    EXPECT_NE(stream.CountsText().Find("ch01 queued 19"), -1);
}

// The 424-byte unit arrives in nine fragments. Each must be read and reported as handled, because
// a false result would end the connection, yet nothing may gather in the buffer. A count of 2 is
// an empty queue.
TEST_F(LiveStreamTest, FragmentsWhileLiveIsOffAreDropped) {
    Use(1, MF_K7000, 4);
    stream.m_bLiveOn = 0;
    ASSERT_TRUE(Send(StreamVideoUnit(0, 0, 100, 100, true), 50));
    EXPECT_EQ(stream.m_nAssembled, 0);
    EXPECT_EQ(stream.m_pVideoThread[0].load()->QueueCount(), 2);
}

// A unit too large for the buffer still has to be consumed to its last fragment; stopping early
// would leave its remaining bytes to be taken for the next header. It costs one count for the
// unit, under no channel, as no frame header was evaluated.
TEST_F(LiveStreamTest, AUnitPastTheBufferIsReadToItsEndAndDropped) {
    Use(1, MF_K7000, 4);
    Bytes big(kLiveUnitBufSize + 10, 0);
    Bytes after = StreamVideoUnit(0, 0, 100, 100, true);
    ASSERT_TRUE(Send(big, 65535));
    EXPECT_EQ(Dropped(CLiveStream::kNoChannel, LiveDrop::kOversize), 1u);
    EXPECT_EQ(stream.m_nAssembled, 0);
    // The stream is still in step: the next unit is whole.
    ASSERT_TRUE(Send(after));
    EXPECT_EQ(Drain(0).size(), 1u);
    // A payload that cannot be read is the one thing that ends the connection.
    ProtocolHeader h = ProtocolHeader::Make(18, 100);
    BytePayload shortPayload(after.data(), 10);
    EXPECT_FALSE(stream.RecvFn_LiveData(h, shortPayload));
}

// Neither the live switch nor the freeze stops this generation's units. The channel comes from the
// packet header, here 9, since the unit's content is passed on unread: 37 equal bytes are no valid
// frame, and still they are queued.
TEST_F(LiveStreamTest, OlderUnitsGoWholeToTheHeaderChannelEvenWhenFrozen) {
    Use(0, 0, 16);
    stream.m_bLiveOn = 0;
    stream.m_bLiveFrozen = 1;
    stream.m_nLiveSeq = 4;
    Bytes unit(37, 0x5A);
    ASSERT_TRUE(Send(unit, 20, 9));
    auto items = Drain(9);
    ASSERT_EQ(items.size(), 1u);
    FrameItemView view;
    ASSERT_TRUE(ReadFrameItem(FrameItemLayout::kOlder, *items[0], &view));
    EXPECT_EQ(view.parts.prefix.dataLength, 37u);
    EXPECT_EQ(view.parts.prefix.liveSeq, 4u);
    EXPECT_EQ(view.parts.header.CamID(), 9);
    EXPECT_EQ(view.size, 37u);
    // Last byte of the unit, from the second fragment, which shows that both pieces were joined.
    EXPECT_EQ(view.data[36], 0x5A);
}

// Mask 0x5 names channels 0 and 2, and the unit holds blocks for those two alone, packed in order.
// Channel 2 is therefore found as the second block, by counting the mask bits below it, not at
// index 2. The mask position and block size differ by family.
TEST_F(LiveStreamTest, AudioBlockOfTheFocusedChannelReachesTheAudioObject) {
    struct Case {
        int family, maskAt, block;
        bool network;
    };
    const Case cases[] = {{MF_K7000, 36, 48, true},
                          {MF_VX3020N, 36, 80, false},
                          {MF_TW7000, 36, 168, false},
                          {MF_S7000, 40, 48, true},
                          {MF_VX3020, 40, 80, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        TearDown();
        SetUp();
        Use(1, c.family, 4);
        WithAudio();
        screens.multi.SetFocusChannel(2);
        ASSERT_TRUE(Send(AudioUnit(0x5, c.maskAt, c.block, c.network)));
        auto blocks = DrainAudio();
        ASSERT_EQ(blocks.size(), 1u);
        ASSERT_EQ(blocks[0]->Size(), std::size_t(c.block));
        // The first byte of a block is its channel number plus one, so 3 stands for channel 2.
        EXPECT_EQ(blocks[0]->Data()[0], 3);  // channel 2's block, the second one
        EXPECT_EQ(stream.m_nAudioMask.load(), 0x5u);
        EXPECT_EQ(stream.Counts(2).audio, 1u);
    }
    // Another screen is heard: nothing is queued.
    screens.heard = 2;
    ASSERT_TRUE(Send(AudioUnit(0x5, 40, 80, false)));
    EXPECT_TRUE(DrainAudio().empty());
}

// The 7 in AssignTile is the same number Use gives to Configure, which ties the tiles to this
// stream. Both assigned channels, 0 and 2, have a block in the unit, so the choice depends on the
// tile and not on what was sent.
TEST_F(LiveStreamTest, AudioInSingleModeFollowsTheFocusTile) {
    screens.mode = 1;
    screens.single.SetCurrentGroup(0);
    screens.single.AssignTile(7, 0);
    screens.single.AssignTile(7, 2);
    Use(1, MF_K7000, 4);
    WithAudio();
    // No focus yet: the walk stops on the first visible tile streaming a channel, tile 0 (channel 0).
    ASSERT_TRUE(Send(AudioUnit(0x5, 36, 48, true)));
    EXPECT_EQ(screens.single.FocusTile(), 0);
    auto blocks = DrainAudio();
    ASSERT_EQ(blocks.size(), 1u);
    // Block bytes start at channel plus one, so 1 is channel 0.
    EXPECT_EQ(blocks[0]->Data()[0], 1);
}

// Family 2: N, the packet header from byte 4 (video magic at unit byte 20), the video header at 196.
Bytes P7000VideoUnit(int channel, bool key, DWORD n, std::size_t total) {
    Bytes u(total, 0);
    PutBE32(u, 0, n);
    PutBE32(u, 4 + 16, 0x20061123);
    PutBE32(u, 196, 1);
    PutBE32(u, 196 + 4, 8u << 8);  // 8 words
    // The channel starts at bit 5, and bit 11 is set when the frame is not a key frame. Channel 3
    // gives 0x61 as a key frame and 0x861 otherwise.
    const DWORD w2 = (1u << 0) | (DWORD(channel) << 5) | (key ? 0 : 1u << 11);
    PutBE32(u, 196 + 8, w2);
    // Bytes are filled by their position in the unit, so a value read back tells which offset it
    // came from.
    for (std::size_t i = 216; i < total; ++i) u[i] = BYTE(i);
    return u;
}

TEST_F(LiveStreamTest, P7000FramesAreCheckedAgainstTheirLengthWord) {
    Use(1, MF_P7000, 4);
    ASSERT_TRUE(Send(P7000VideoUnit(3, true, 400, 404)));
    auto items = Drain(3);
    ASSERT_EQ(items.size(), 1u);
    FrameItemView view;
    ASSERT_TRUE(ReadFrameItem(FrameItemLayout::kP7000, *items[0], &view));
    // The frame runs from the video header at 196 to the end of the unit: 404 - 196 = 208.
    EXPECT_EQ(view.parts.prefix.dataLength, 208u);
    EXPECT_EQ(view.parts.p7000.channel, 3);
    EXPECT_EQ(view.parts.p7000.width, 704);
    EXPECT_EQ(view.size, 208u);
    // Header word 0 is 1 in big-endian order, so its first byte is 0.
    EXPECT_EQ(view.data[0], 0);  // the frame begins with its own header
    EXPECT_EQ(view.data[207], BYTE(403));

    // N = 500 would need 504 bytes where 404 arrived. The channel can still be read from the
    // header, so the drop is booked to channel 3.
    ASSERT_TRUE(Send(P7000VideoUnit(3, true, 500, 404)));  // N points past the unit
    EXPECT_EQ(Dropped(3, LiveDrop::kBadLength), 1u);
    ASSERT_TRUE(Send(P7000VideoUnit(3, false, 400, 404)));
    // A key frame was queued earlier, so this wait comes from the bad unit: losing it set the
    // channel back to waiting.
    EXPECT_EQ(Dropped(3, LiveDrop::kWaitKey), 1u);
}

// Family 3: the header (marker 511), video, and an audio part at 1,576 + video size.
Bytes P6000Unit(int channel, DWORD videoSize, DWORD audioLength, WORD audioWord, bool several, int key) {
    const std::size_t audioEnd = 1576 + videoSize + audioLength / 4;
    // Without audio the unit ends right behind the video, so 600 bytes of video make 640. With
    // audio the end of the audio part decides, and the gap between stays zero.
    Bytes u(std::max<std::size_t>(40 + videoSize, audioLength ? audioEnd : 0), 0);
    PutLE32(u, 0, 511);
    PutLE32(u, 8, DWORD(channel) | (DWORD(channel) << 4) | (1u << 8));
    PutLE32(u, 12, 1700000001);
    // Video size and audio length share one word: the size has the low 20 bits and the length the
    // 12 above. A size of 1 << 20 or more would spill into the length, and a length of 4096 or
    // more would lose its top bits.
    PutLE32(u, 20, videoSize | (audioLength << 20));
    PutLE32(u, 24, audioWord | (5u << 16));
    PutLE32(u, 28, DWORD(key) | (several ? 1u << 18 : 0));
    for (DWORD i = 0; i < videoSize; ++i) u[40 + i] = BYTE(i + 1);
    // The fill value carries the channel, so audio of channel 1 is recognised as 0xC1.
    if (audioLength) std::memset(u.data() + 1576 + videoSize, 0xC0 + channel, audioLength / 4);
    return u;
}

// The unit carries audio and an audio object exists, so the empty audio queue in the first half is
// due to the clear flag. The same unit is sent again once the flag is set and the single screen
// shows channel 1.
TEST_F(LiveStreamTest, P6000QueuesHeaderAndVideoAndRoutesItsAudioPart) {
    Use(1, MF_P6000, 4);
    WithAudio();
    ASSERT_TRUE(Send(P6000Unit(1, 600, 2048, 1, false, 1)));  // audio flag clear in the last header
    auto items = Drain(1);
    ASSERT_EQ(items.size(), 1u);
    FrameItemView view;
    ASSERT_TRUE(ReadFrameItem(FrameItemLayout::kP6000, *items[0], &view));
    // The block keeps the 40-byte unit header in front of the 600 video bytes, while the audio
    // part is left out.
    EXPECT_EQ(view.size, 640u);
    EXPECT_EQ(view.parts.info.videoSize, 600u);
    EXPECT_EQ(view.parts.info.dataLength, 640u);
    EXPECT_EQ(view.parts.info.height, 480);
    // First video byte, right behind the 40 header bytes; the builder fills video from 1 upwards.
    EXPECT_EQ(view.data[40], 1);
    EXPECT_TRUE(DrainAudio().empty());

    // With the flag, one-channel audio goes to the Single screen's focus tile when it shows the channel.
    stream.m_bAudioFlag = 1;
    screens.mode = 1;
    screens.single.SetCurrentGroup(0);
    screens.single.AssignTile(7, 1);
    ASSERT_TRUE(Send(P6000Unit(1, 600, 2048, 1, false, 1)));
    auto blocks = DrainAudio();
    ASSERT_EQ(blocks.size(), 1u);
    // 2048 / 4 = 512, the real length of the audio part.
    EXPECT_EQ(blocks[0]->Size(), 512u);
    EXPECT_EQ(blocks[0]->Data()[0], 0xC1);

    // A video size past the unit, an audio part past it, and a missing marker are dropped.
    Bytes bad = P6000Unit(1, 600, 0, 0, false, 1);
    // Replaces the size word: 5000 bytes of video are declared in a unit of 640 bytes, and the
    // audio length remains 0.
    PutLE32(bad, 20, 5000);
    ASSERT_TRUE(Send(bad));
    EXPECT_EQ(Dropped(1, LiveDrop::kBadLength), 1u);
    Bytes cut = P6000Unit(1, 600, 2048, 1, false, 1);
    // Leaves 10 of the 512 audio bytes, so the video is whole and the audio part alone runs past
    // the end.
    cut.resize(1576 + 600 + 10);
    ASSERT_TRUE(Send(cut));
    EXPECT_EQ(Dropped(1, LiveDrop::kBadLength), 2u);
    Bytes unmarked = P6000Unit(1, 600, 0, 0, false, 1);
    // 511 is stored as FF 01, so clearing the first byte leaves 256. With no marker the header's
    // channel is not believed, and the drop is counted under no channel.
    unmarked[0] = 0;
    ASSERT_TRUE(Send(unmarked));
    EXPECT_EQ(Dropped(CLiveStream::kNoChannel, LiveDrop::kBadMarker), 1u);
}

}  // namespace

namespace {

// Stands in for the connection: what the stream sends is kept byte for byte, and what it asks is
// answered from fields a test can set. The remembered mask and screen begin at 0xEEEE and -1,
// values the tests do not expect, so a call that passes zeros can be told from no call.
struct FakeLink : ILiveLink {
    std::vector<Bytes> sent;  // each message as it goes on the wire
    bool playPending = false, audioOut = true, mayViewCovert = false, lost = false;
    WORD covertSettings = 0;
    WORD rememberedMask = 0xEEEE;
    int rememberedScreen = -1, healthPosts = 0, playMaskClears = 0, ptzCloses = 0;
    std::vector<int> notices;
    FakeVideoHost video;

    bool SendToRecorder(ProtocolHeader& h, const void* payload, int length) override {
        // The message is the 16-byte header followed by the payload, if there is one.
        Bytes wire(16 + length);
        h.ToWire(wire.data());
        if (length) std::memcpy(wire.data() + 16, payload, length);
        sent.push_back(wire);
        return true;
    }
    bool PlayRequestPending() const override { return playPending; }
    bool HasAudioOut() const override { return audioOut; }
    bool MayViewCovert() const override { return mayViewCovert; }
    // Bit c of the mask is the setting of channel c, so 0x4 turns on channel 2.
    bool CovertSetting(int c) const override { return (covertSettings >> c) & 1; }
    bool SlotLost() const override { return lost; }
    void RememberLive(WORD mask, int screen) override {
        rememberedMask = mask;
        rememberedScreen = screen;
    }
    void ClearPlayMasks() override { ++playMaskClears; }
    void ClosePtzWindow() override { ++ptzCloses; }
    void PostHealthCheckState() override { ++healthPosts; }
    void PostErrorNotice(int kind) override { notices.push_back(kind); }
    IVideoThreadHost* VideoHost() override { return &video; }
    bool RemotePlayOn() const override { return false; }
    bool SendCommandToRecorder(int, const void*, int) override { return false; }
    bool ProductV12() const override { return true; }
    bool StopRecvAsked() const override { return false; }
    void MarkPlayChannelSeen(int) override {}
};

// Keeps each split button change in order, so a test can look at the last one.
struct SplitButtons : Screens {
    std::vector<std::pair<int, int>> buttons;
    void SetScreenSplitButton(int screen, int button) override { buttons.push_back({screen, button}); }
};

// Here the stream makes its decode and audio objects itself in LiveRequest, in contrast to the
// fixture above, which puts them in by hand. Tests go through request, answer, data and stop in
// that order, and the pending flag left by an unanswered request blocks the next one.
class LiveControlTest : public testing::Test {
protected:
    void SetUp() override {
        buffer.assign(kLiveUnitBufSize, 0);
        stream.SetBuffer(buffer.data());
        stream.SetLink(&link);
    }
    void TearDown() override {
        stream.StopVideoThreads(StopDrain::kNone);
        stream.StopAudioThread();
    }
    void Use(int generation, int family, int channels) {
        stream.Configure({generation, family, channels, 7, &screens});
    }
    // Sends the unit as a single fragment that is also the last, since joining pieces is not the
    // matter here.
    bool Send(const Bytes& unit) {
        ProtocolHeader h = ProtocolHeader::Make(18, int(unit.size()));
        h.SetLastFragment(true);
        BytePayload in(unit);
        return stream.RecvFn_LiveData(h, in);
    }
    // Counts the channels that have a decode object, to show that a request makes one per recorder
    // channel and a stop leaves none.
    int DecodeObjects() const {
        int n = 0;
        for (auto& v : stream.m_pVideoThread) n += v.load() != nullptr;
        return n;
    }

    Bytes buffer;
    CLiveStream stream;
    FakeLink link;
    SplitButtons screens;
};

TEST_F(LiveControlTest, ANewerRequestSetsTheSplitMakesTheObjectsAndSendsTheMask) {
    Use(1, MF_S7000, 8);
    stream.m_wChannelMask = 0x00FF;
    stream.LiveRequest(1);
    // LIVE_REQ: code 16 (code word 0x0800), 4 payload bytes, the mask big-endian.
    const Bytes request = {0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x04, 0,    0,
                           0,    0,    0,    0,    0,    0,    0x00, 0x00, 0x00, 0xFF};
    ASSERT_EQ(link.sent.size(), 1u);
    // The code sits seven bits up in its word: 16 << 7 = 0x0800. The last four bytes are mask
    // 0x00FF.
    EXPECT_EQ(link.sent[0], request);
    EXPECT_EQ(DecodeObjects(), 8);
    EXPECT_NE(stream.m_pAudioListen.load(), nullptr);
    EXPECT_EQ(stream.m_bLiveRequestPending.load(), 1);
    EXPECT_EQ(screens.multi.Source(), 1);
    // Starts at -1 so that a call that sets nothing is noticed.
    int mode = -1;
    screens.multi.GetSplitState(&mode, nullptr);
    // Eight channels lead to split mode 5 with eight tiles, and to button 4 on screen 1.
    EXPECT_EQ(mode, 5);
    EXPECT_EQ(screens.multi.View().m_nPagesPerSplit[0], 8);
    ASSERT_FALSE(screens.buttons.empty());
    EXPECT_EQ(screens.buttons.back(), std::make_pair(1, 4));
    // Objects are new, so each channel must begin with a key frame.
    for (auto& skip : stream.m_bSkipToKey) EXPECT_EQ(skip.load(), 1);

    // A second request before the answer is ignored.
    stream.LiveRequest(1);
    EXPECT_EQ(link.sent.size(), 1u);
}

TEST_F(LiveControlTest, RequestsWaitForAPlayRequestAndTheOlderOneCarriesTheMaskInWord2) {
    Use(1, MF_K7000, 4);
    link.playPending = true;
    stream.LiveRequest(1);
    // While a play request is pending nothing may be sent or created, so this early return comes
    // before any object is made.
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(DecodeObjects(), 0);

    Use(0, 0, 16);
    link.playPending = false;
    stream.m_wChannelMask = 0x1234;
    // Screen 2 has no dialog in this host, so the request must also go out when MultiScreen
    // returns null.
    stream.LiveRequest(2);
    // LIVE_REQ of the older generation: code 23 (0x0B80), no payload, word 2 = the mask.
    const Bytes request = {0x00, 0x00, 0x0B, 0x80, 0, 0, 0, 0, 0x00, 0x00, 0x12, 0x34, 0, 0, 0, 0};
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0], request);
    // No audio object is made for the older generation, while the decode objects are made as
    // usual.
    EXPECT_EQ(stream.m_pAudioListen.load(), nullptr);
    EXPECT_EQ(DecodeObjects(), 16);
}

// The payload is two big-endian words, covert mask then present mask. Without the right, 0xF loses
// bit 2 and becomes 0xB. It is the link's own setting that hides a channel: channel 0 is covert in
// the payload and stays visible. Missing bytes count as zero.
TEST_F(LiveControlTest, ChannelInfoMarksCovertChannelsAndHidesThemWithoutTheRight) {
    struct Case {
        const char* what;
        Bytes payload;
        bool right;
        WORD covert, present;
    };
    const Case cases[] = {
        {"channels 0-3, channel 0 covert, setting of 2 on", {0x00, 0x01, 0x00, 0x0F}, false, 0x1, 0xB},
        {"the same with the covert-view right", {0x00, 0x01, 0x00, 0x0F}, true, 0x1, 0xF},
        {"two bytes: the rest reads as 0", {0x00, 0x01}, true, 0x1, 0x0},
        {"no payload", {}, true, 0x0, 0x0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        Use(1, MF_K7000, 4);
        link.covertSettings = 0x4;
        link.mayViewCovert = c.right;
        // Undoes the mask left by the former case, so the value checked below comes from this
        // ChannelInfo.
        screens.multi.SetChannelMask(0xFFFF, false);
        stream.LiveRequest(1);
        // Stream and link are shared by all the cases, so these two counters are compared with
        // their values just before the call.
        const int seq = stream.m_nLiveSeq;
        const int posts = link.healthPosts;
        stream.ChannelInfo(c.payload.data(), int(c.payload.size()));
        EXPECT_EQ(stream.m_wCovertMask.load(), c.covert);
        EXPECT_EQ(screens.multi.GetChannelMask(), c.present);
        // The answer ends the request and turns live on, which is also what lets the next round
        // send a new request.
        EXPECT_EQ(stream.m_bLiveRequestPending.load(), 0);
        EXPECT_EQ(stream.m_bLiveOn.load(), 1);
        EXPECT_EQ(stream.m_nLiveSeq.load(), seq + 1);
        EXPECT_EQ(link.healthPosts, posts + 1);
    }
}

// Goes through a full session twice. With a lost connection the mask and screen are handed to the
// link, so the view could be restored; with an ordinary stop zeros are handed over, which clears
// what the first round had stored.
TEST_F(LiveControlTest, StopRemembersTheViewOnlyForALostConnectionAndLeavesNoObject) {
    for (bool lost : {true, false}) {
        SCOPED_TRACE(lost);
        Use(1, MF_K7000, 4);
        link.lost = lost;
        link.sent.clear();
        stream.m_wChannelMask = 0x000F;
        stream.LiveRequest(1);
        // The temporary vector lives until the end of this statement, so its pointer is good for
        // the call.
        stream.ChannelInfo(Bytes{0, 0, 0, 0xF}.data(), 4);
        // Leaves a frame in channel 0's queue, so the stop has to deal with an object that still
        // holds data.
        ASSERT_TRUE(Send(StreamVideoUnit(0, 0, 100, 100, true)));
        stream.LiveStop();
        EXPECT_EQ(link.rememberedMask, lost ? 0x000F : 0);
        EXPECT_EQ(link.rememberedScreen, lost ? 1 : 0);
        // LIVE_STOP: code 20 (0x0A00), header only.
        const Bytes stop = {0x00, 0x00, 0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The request and the stop; sent was cleared at the start of the round.
        ASSERT_EQ(link.sent.size(), 2u);
        EXPECT_EQ(link.sent[1], stop);
        EXPECT_EQ(DecodeObjects(), 0);
        EXPECT_EQ(stream.m_pAudioListen.load(), nullptr);
        EXPECT_EQ(stream.m_bLiveOn.load(), 0);
        EXPECT_EQ(stream.m_nScreenIdx.load(), 0);
        EXPECT_EQ(stream.m_wChannelMask.load(), 0);
        EXPECT_EQ(screens.multi.Source(), 0);
        int mode = -1;
        screens.multi.GetSplitState(&mode, nullptr);
        // After the stop the screen shows split mode 14 and button 8 with no source.
        EXPECT_EQ(mode, 14);
        EXPECT_EQ(screens.buttons.back(), std::make_pair(1, 8));
        // Live data after the stop finds nothing to feed.
        ASSERT_TRUE(Send(StreamVideoUnit(0, 0, 100, 100, true)));
        stream.m_bLiveRequestPending = 0;
    }
}

// Result 2 ends the request silently and result 1 also posts notice 5. In both cases the objects
// made by the request must go and the pending flag must fall, or the next LiveRequest would be
// ignored and sent would stay at 1.
TEST_F(LiveControlTest, ARefusedRequestEndsItSoTheNextOneGoesOut) {
    struct Case {
        int result;
        std::size_t notices;
    };
    for (const Case c : {Case{2, 0}, Case{1, 1}}) {
        SCOPED_TRACE(c.result);
        link.notices.clear();
        link.sent.clear();
        Use(1, MF_K7000, 4);
        stream.LiveRequest(1);
        ASSERT_NE(stream.m_pAudioListen.load(), nullptr);
        stream.LiveNack(c.result);
        EXPECT_EQ(link.notices.size(), c.notices);
        if (c.notices) {
            EXPECT_EQ(link.notices[0], 5);
        }
        EXPECT_EQ(stream.m_pAudioListen.load(), nullptr);
        EXPECT_EQ(stream.m_bLiveRequestPending.load(), 0);
        EXPECT_EQ(DecodeObjects(), 0);
        stream.LiveRequest(1);
        EXPECT_EQ(link.sent.size(), 2u);
        TearDown();
        // The second request got no answer, so its flag is cleared by hand; TearDown removes the
        // objects but not the flag.
        stream.m_bLiveRequestPending = 0;
    }
    // The older generation does nothing more on a refusal.
    Use(0, 0, 4);
    link.notices.clear();
    stream.LiveRequest(1);
    stream.LiveNack(1);
    EXPECT_TRUE(link.notices.empty());
    // The request stays pending, unlike in the newer generation, where the refusal clears it.
    EXPECT_EQ(stream.m_bLiveRequestPending.load(), 1);
}

}  // namespace
