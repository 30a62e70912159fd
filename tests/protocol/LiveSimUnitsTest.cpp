// The reassembly against the simulated recorder's own unit writer: every family's video units and the
// older generation's, cut into fragments as the recorder sends them, come out of the decode objects'
// queues with the frame bytes, channel, key mark and picture size the recorder wrote; audio units give
// the heard channel's block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "live/MultiScreenDlg.h"
#include "media/AudioListenThread.h"
#include "media/VideoThread.h"
#include "records/FrameQueueItem.h"
#include "protocol/LiveStream.h"
#include "records/ModelFamily.h"
#include "sim/SimLiveUnits.h"

namespace {

// Screen 1 is the one screen that has a dialog. It matches the m_nScreenIdx of 1 set in Start and
// the heard screen, so audio is looked up in this dialog's focus channel. Mode 0 keeps the null
// SingleScreen out of play.
struct Screens : ILiveScreenHost {
    CMultiScreenDlg multi{0};
    int ScreenMode() const override { return 0; }
    IMultiScreen* MultiScreen(int screen) override { return screen == 1 ? &multi : nullptr; }
    ISingleScreen* SingleScreen() override { return nullptr; }
    int HeardScreen() const override { return 1; }
    void SetScreenSplitButton(int, int) override {}
};

struct NoHost : IVideoThreadHost {
    int ScreenMode() const override { return 0; }
    bool SlotSource(int, int*, int*) const override { return false; }
    int ScreenSource(int) const override { return 0; }
    void LocalPlaySource(int*, int*) const override {}
    void SetScreenTileBuffer(int, int, BYTE*) override {}
};

class LiveSimUnitsTest : public testing::Test {
protected:
    // Leaves the stream as if live were already running, without a request. The thread objects are
    // created with plain new and stored over the old pointers, so TearDown has to run before each
    // further Start. The 3 and screen 1 given to the objects repeat what Configure and
    // m_nScreenIdx hold.
    void Start(int generation, int family) {
        buffer.assign(kLiveUnitBufSize, 0);
        // The stream gets a raw pointer, so this has to follow the assign, which may move the
        // storage.
        stream.SetBuffer(buffer.data());
        stream.Configure({generation, family, 16, 3, &screens});
        stream.m_nScreenIdx = 1;
        stream.m_bLiveOn = 1;
        stream.m_bAudioFlag = 1;
        stream.m_nAudioMask = 0;
        // Counters restart for each family; otherwise the audio count of 1 expected below would
        // grow with every round.
        stream.ResetCounts();
        // Each channel begins as waiting for a key frame, which is what holds back the middle
        // frame of the video test.
        for (auto& skip : stream.m_bSkipToKey) skip = 1;
        for (int c = 0; c < 16; ++c) stream.m_pVideoThread[c] = new CVideoThread(&host, 3, 1, c);
        stream.m_pAudioListen = new CAudioListenThread(&host, 3, 1, 0);
        screens.multi.SetChannelMask(0xFFFF, false);
    }
    // Also called by hand at the top of each loop round, so it has to cope with a stream that has
    // no thread objects yet.
    void TearDown() override {
        stream.StopVideoThreads(StopDrain::kNone);
        stream.StopAudioThread();
    }
    // The 77 goes into the fragment headers and is looked for again as Word3 of the queued block.
    // A failed ASSERT here leaves Feed but not the calling test, which then goes on to find an
    // empty queue.
    void Feed(const std::vector<std::uint8_t>& unit, int channel, int step) {
        for (const SimFragment& f : FragmentUnit(18, unit.size(), step, channel, 77, true)) {
            BytePayload in(unit.data() + f.offset, f.size);
            ASSERT_TRUE(stream.RecvFn_LiveData(f.header, in));
        }
    }
    // Returns null when nothing is queued, which the caller uses to tell a dropped frame from a
    // queued one. The queue lock is held while the block is taken out.
    FrameBlockPtr TakeOne(int channel) {
        CDecodeQueue* v = stream.m_pVideoThread[channel];
        CCsGuard lock(v->m_csQueue);
        return v->m_pQueue->TakeOldest();
    }

    // Declared before the stream so that it is destroyed after it. The host is destroyed before
    // the stream, so TearDown has to stop the objects holding its address first.
    std::vector<BYTE> buffer;
    CLiveStream stream;
    Screens screens;
    NoHost host;
};

// Sends three pictures of 700, 4701 and 8702 bytes per family, so with 1500-byte steps a unit
// spans from one fragment to several. Each goes to its own channel, 5 to 7, so the key frame on
// channel 5 cannot end the wait of channel 6.
TEST_F(LiveSimUnitsTest, EveryFamilysVideoUnitComesOutAsTheRecorderWroteIt) {
    struct Case {
        int generation, family;
        int width, height;
    };
    const Case cases[] = {
        {0, 0, 352, 240},         {1, MF_K7000, 704, 480},   {1, MF_P7000, 352, 240},
        {1, MF_P6000, 704, 480},  {1, MF_M7000, 704, 576},   {1, MF_S7000, 704, 480},
        {1, MF_N2150, 352, 288},  {1, MF_VX3020, 1280, 720}, {1, MF_VX3020N, 704, 480},
        {1, MF_TW7000, 960, 576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "generation " << c.generation << " family " << c.family);
        TearDown();
        Start(c.generation, c.family);
        FrameItemLayout layout;
        ASSERT_TRUE(FrameItemLayoutFor(c.generation, c.family, &layout));
        for (int n = 0; n < 3; ++n) {
            std::vector<std::uint8_t> picture(700 + 4001 * n);
            // The pattern depends on position and frame number, so data copied from a wrong offset
            // or an earlier picture shows up in the memcmp.
            for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = std::uint8_t(i * 13 + n);
            StreamFrame f;
            f.data = picture.data();
            f.size = picture.size();
            f.key = n != 1;
            f.width = c.width;
            f.height = c.height;
            f.number = n;
            f.timeSeconds = 1700000000 + n;
            f.timeMilliseconds = 40 * n;
            const int channel = 5 + n;
            SimUnitLayout where;
            const auto unit = BuildLiveVideoUnit(c.generation, c.family, channel, f, nullptr, &where);
            Feed(unit, channel, 1500);
            FrameBlockPtr item = TakeOne(channel);
            if (n == 1) {  // not a key frame: the channel still waits for one (the older one queues it)
                EXPECT_EQ(item != nullptr, c.generation == 0);
                continue;
            }
            ASSERT_TRUE(item) << n;
            FrameItemView view;
            ASSERT_TRUE(ReadFrameItem(layout, *item, &view));
            // Has to stop the test on a mismatch, because the memcmp below reads dataLength bytes
            // from the view.
            ASSERT_EQ(view.size, where.dataLength);
            EXPECT_EQ(0, std::memcmp(view.data, unit.data() + where.dataAt, where.dataLength));
            EXPECT_EQ(view.parts.header.CamID(), channel);
            EXPECT_EQ(view.parts.header.Word3(), 77u);
            switch (layout) {
                case FrameItemLayout::kOlder:
                    // An older block carries the complete unit, so its prefix counts the unit's
                    // own headers as well as the picture.
                    EXPECT_EQ(view.parts.prefix.dataLength, unit.size());
                    break;
                case FrameItemLayout::kP7000:
                    EXPECT_EQ(view.parts.p7000.channel, channel);
                    // Frame 1 has left the loop body by now, so the frames checked here are the
                    // two key frames.
                    EXPECT_EQ(view.parts.p7000.keyFrame, 1);
                    EXPECT_EQ(view.parts.p7000.width, c.width);
                    EXPECT_EQ(view.parts.p7000.height, c.height);
                    break;
                default:
                    EXPECT_EQ(view.parts.info.channel, channel);
                    EXPECT_EQ(view.parts.info.width, c.width);
                    EXPECT_EQ(view.parts.info.height, c.height);
                    EXPECT_EQ(view.parts.info.timeSeconds, f.timeSeconds);
                    EXPECT_EQ(view.parts.info.dataLength, where.dataLength);
            }
        }
    }
}

TEST_F(LiveSimUnitsTest, AnAudioUnitGivesTheHeardChannelsBlock) {
    for (int family : {MF_K7000, MF_M7000, MF_S7000, MF_N2150, MF_VX3020, MF_VX3020N, MF_TW7000, MF_P7000}) {
        SCOPED_TRACE(family);
        TearDown();
        Start(1, family);
        std::vector<std::vector<std::uint8_t>> tones;
        std::vector<SimAudioBlock> blocks;
        const std::vector<int> channels =
            family == MF_P7000 ? std::vector<int>{4} : std::vector<int>{1, 4, 9};
        // Each channel's tone is one repeated byte, 0x30 plus the channel, so the 0x34 checked
        // below can come from channel 4 alone.
        for (int c : channels) tones.push_back(std::vector<std::uint8_t>(200, std::uint8_t(0x30 + c)));
        for (std::size_t i = 0; i < channels.size(); ++i) blocks.push_back({channels[i], tones[i]});
        // Channel 4 sits between 1 and 9 in the three-channel units, so taking simply the first or
        // the last block would fail.
        screens.multi.SetFocusChannel(4);
        if (family == MF_P7000) screens.multi.SetSplitModePage(0, 4);  // family 2 is heard in one tile
        const auto unit = BuildLiveAudioUnit(family, blocks);
        ASSERT_FALSE(unit.empty());
        Feed(unit, 0, 1000);
        FrameBlockPtr got;
        {
            CCsGuard lock(stream.m_pAudioListen.load()->m_csQueue);
            got = stream.m_pAudioListen.load()->m_pQueue->TakeOldest();
        }
        ASSERT_TRUE(got);
        const std::size_t skip = family == MF_P7000 ? 16 : 0;  // family 2: behind its frame header
        // Guards the index below: the block must reach past the skipped bytes.
        ASSERT_GT(got->Size(), skip);
        EXPECT_EQ(got->Data()[skip], 0x34);
        EXPECT_EQ(stream.Counts(4).audio, 1u);
    }
}

}  // namespace
