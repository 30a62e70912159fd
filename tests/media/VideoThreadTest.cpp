// The decode object's queue discipline, buffers by family, loop choice and stop handshake, and the
// audio object's queue, driven through a fake main window.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "media/AudioListenThread.h"
#include "media/VideoThread.h"
#include "platform/sys/Clock.h"
#include "support/TestSupport.h"

namespace {

struct FakeVideoHost : IVideoThreadHost {
    int screenMode = 0;
    int generation = 1, family = 1;
    bool slotHasConnection = true;
    int screenSource = 1;
    int localGeneration = 1, localFamily = 1;
    std::mutex m;
    std::map<std::pair<int, int>, BYTE*> tiles;

    int ScreenMode() const override { return screenMode; }
    bool SlotSource(int, int* g, int* f) const override {
        if (!slotHasConnection) return false;
        *g = generation;
        *f = family;
        return true;
    }
    int ScreenSource(int) const override { return screenSource; }
    void LocalPlaySource(int* g, int* f) const override {
        *g = localGeneration;
        *f = localFamily;
    }
    void SetScreenTileBuffer(int screen, int channel, BYTE* buffer) override {
        std::lock_guard<std::mutex> lock(m);
        tiles[{screen, channel}] = buffer;
    }
    BYTE* Tile(int screen, int channel) {
        std::lock_guard<std::mutex> lock(m);
        return tiles[{screen, channel}];
    }
};

FrameBlockPtr Item(BYTE tag) {
    FrameBlockPtr b = CFrameBlock::Make(8);
    b->Data()[0] = tag;
    return b;
}

// The object's thread has ended (its loop finds no decoder in this host): only then is it quiet.
void WaitEnded(const CVideoThread& v) {
    while (v.m_nThreadID.load() != 0) Sleep(1);
}

TEST(FrameBlockTest, HoldsACopyWithAZeroByteBehindTheData) {
    const BYTE bytes[3] = {7, 8, 9};
    FrameBlockPtr b = CFrameBlock::Copy(bytes, 3);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Size(), 3u);
    EXPECT_EQ(b->Data()[2], 9);
    EXPECT_EQ(b->Data()[3], 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b->Data()) % alignof(std::max_align_t), 0u);
}

TEST(VideoThreadTest, TheOldestItemComesOutOnlyOnceANewerOneWaitsBehindIt) {
    FakeVideoHost host;
    CVideoThread v(&host, 3, 1, 2);
    WaitEnded(v);
    v.m_bStop = 0;  // its loop found no decoder and stopped; the skeleton is driven by hand
    EXPECT_EQ(v.QueueCount(), 2);
    EXPECT_EQ(v.QueueFrame(Item(1), nullptr), QueueResult::kQueued);
    EXPECT_EQ(v.QueueCount(), 3);
    EXPECT_EQ(v.TakeFrame(), nullptr);
    EXPECT_EQ(v.QueueFrame(Item(2), nullptr), QueueResult::kQueued);
    FrameBlockPtr first = v.TakeFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Data()[0], 1);
    EXPECT_EQ(v.QueueCount(), 3);
    v.DestroyWindow();
}

// The loops read the queue's count and any discard through the take: a count from after the take, or a
// discard left uncounted, would shift their 30-frame rule and their dropped count.
TEST(VideoThreadTest, TheTakeTellsTheCountItTookFromAndWhetherItDiscarded) {
    FakeVideoHost host;
    CVideoThread v(&host, 3, 1, 2);
    WaitEnded(v);
    v.m_bStop = 0;
    while (v.QueueCount() < 5) ASSERT_EQ(v.QueueFrameOlder(Item(7)), QueueResult::kQueued);
    int queued = 0;
    bool discarded = true;
    EXPECT_TRUE(v.TakeFrame(&queued, &discarded));
    EXPECT_EQ(queued, 5);
    EXPECT_FALSE(discarded);
    v.m_bDiscard = 1;
    EXPECT_EQ(v.TakeFrame(&queued, &discarded), nullptr);
    EXPECT_EQ(queued, 4);
    EXPECT_TRUE(discarded);
    EXPECT_EQ(v.QueueCount(), 3);
    v.DestroyWindow();
}

// On the frozen clock a starved consumer's bounded wait never times out: only a queued frame or a
// stop can end it. A 10 ms poll in its place would never return here.
TEST(VideoThreadTest, AStarvedConsumerSleepsUntilAFrameOrAStopWakesIt) {
    FakeVideoHost host;
    CVideoThread v(&host, 3, 1, 2);
    WaitEnded(v);
    v.m_bStop = 0;
    CClockOverride manual(ClockMode::Manual);
    ASSERT_EQ(v.QueueFrame(Item(1), nullptr), QueueResult::kQueued);  // the held-back frame
    for (int round = 0; round < 2; ++round) {
        std::atomic<bool> returned{false};
        std::thread consumer([&] {
            EXPECT_EQ(v.TakeFrame(), nullptr);
            returned = true;
        });
        ASSERT_TRUE(CClock::WaitForBlockedWaiters(1));
        EXPECT_FALSE(returned.load());
        if (round == 0)
            EXPECT_EQ(v.QueueFrame(Item(2), nullptr), QueueResult::kQueued);
        else
            v.RequestStop();
        consumer.join();
        EXPECT_TRUE(returned.load());
        if (round == 0) {
            FrameBlockPtr first = v.TakeFrame();  // now one frame waits behind it
            ASSERT_TRUE(first);
            EXPECT_EQ(first->Data()[0], 1);
        }
    }
    v.DestroyWindow();
}

TEST(VideoThreadTest, ProducersStopAtTheLimitAndWhileDiscarding) {
    FakeVideoHost host;
    CCriticalSection frameLock;
    CVideoThread v(&host, 0, 1, 0);
    WaitEnded(v);
    v.m_bStop = 0;
    for (int i = 0; i < kFrameQueueLimit - 2; ++i)
        ASSERT_EQ(v.QueueFrame(Item(BYTE(i)), &frameLock), QueueResult::kQueued) << i;
    EXPECT_EQ(v.QueueFrame(Item(99), &frameLock), QueueResult::kFull);
    EXPECT_EQ(v.QueueCount(), kFrameQueueLimit);

    // The older producers have no discard test and a wide cap, but a cap.
    for (int i = 0; i < kOlderFrameQueueLimit - kFrameQueueLimit; ++i)
        ASSERT_EQ(v.QueueFrameOlder(Item(1)), QueueResult::kQueued) << i;
    EXPECT_EQ(v.QueueFrameOlder(Item(1)), QueueResult::kFull);

    v.m_bDiscard = 1;
    EXPECT_EQ(v.QueueFrame(Item(1), &frameLock), QueueResult::kDiscarded);
    // A newer-generation consumer frees what it takes while the flag is set.
    EXPECT_EQ(v.TakeFrame(), nullptr);
    EXPECT_EQ(v.QueueCount(), kOlderFrameQueueLimit - 1);
    v.DestroyWindow();
    EXPECT_EQ(v.QueueCount(), 0);
    EXPECT_EQ(v.QueueFrame(Item(1), nullptr), QueueResult::kDiscarded);
    v.m_bDiscard = 0;
    EXPECT_EQ(v.QueueFrame(Item(1), nullptr), QueueResult::kNoQueue);
}

TEST(VideoThreadTest, StoppingWithAFullQueueEndsOnceTheThreadHasEnded) {
    FakeVideoHost host;
    auto* v = new CVideoThread(&host, 0, 1, 5);
    for (int i = 0; i < 18; ++i) v->QueueFrame(Item(1), nullptr);
    // Nothing takes items out: the drain wait would never see 3 entries.
    std::promise<void> done;
    std::future<void> stopped = done.get_future();
    std::thread stopper([&] {
        StopVideoThread(v, StopDrain::kDiscardAndWait, 1);
        done.set_value();
    });
    if (stopped.wait_for(std::chrono::milliseconds(ztest::TimeLimit(10000))) != std::future_status::ready) {
        ADD_FAILURE() << "the stop waits for a queue that an ended thread never drains";
        std::_Exit(1);  // the stopper can never be joined
    }
    stopper.join();
    EXPECT_EQ(v, nullptr);
}

TEST(VideoThreadTest, BuffersFollowTheFamilyOfTheView) {
    struct Case {
        int screenMode, screenSource, generation, family;
        bool slotHasConnection;
        std::size_t picture, frame;
        VideoLoop loop;
    };
    const Case cases[] = {
        {0, 1, 1, 1, true, 1310720, 1299456, VideoLoop::kK7000Multi},
        {0, 2, 1, 2, true, 1310720, 0, VideoLoop::kP7000Multi},
        {0, 1, 1, 7, true, 6422528, 6371328, VideoLoop::kVX3020Multi},
        {0, 1, 1, 10, true, 1703936, 1686528, VideoLoop::kTW7000Multi},
        {0, 1, 0, 5, true, 1310720, 0, VideoLoop::kMpeg4Multi},        // older: family 0
        {0, 3, 1, 9, true, 1310720, 1299456, VideoLoop::kP6000Multi},  // local play of family 9
        {0, 0, 1, 1, true, 0, 0, VideoLoop::kNone},                    // a free screen
        {1, 1, 1, 6, true, 1310720, 1299456, VideoLoop::kS7000N2150Single},
        {1, 1, 1, 8, false, 0, 0, VideoLoop::kNone},  // Single without a connection
        {1, 1, 1, 9, true, 1310720, 0, VideoLoop::kNone},
    };
    for (const Case& c : cases) {
        FakeVideoHost host;
        host.screenMode = c.screenMode;
        host.screenSource = c.screenSource;
        host.generation = c.generation;
        host.family = c.family;
        host.localFamily = c.family;
        host.slotHasConnection = c.slotHasConnection;
        CVideoThread v(&host, 4, 2, 3);
        WaitEnded(v);
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.screenMode << " source " << c.screenSource << " family " << c.family);
        EXPECT_EQ(PictureBufferSize(v.Source().family), c.picture);
        EXPECT_EQ(FrameBufferSize(v.Source()), c.frame);
        EXPECT_EQ(v.m_pAssemblyBuf != nullptr, c.frame != 0);
        EXPECT_EQ(v.m_pRgbBuf != nullptr, c.frame != 0);
        EXPECT_EQ(PickVideoLoop(v.Source()), c.loop);
        const bool multiPicture = c.screenMode == 0 && c.picture != 0;
        EXPECT_EQ(host.Tile(2, 3) != nullptr, multiPicture);
        EXPECT_EQ(v.m_pPicture != nullptr, c.screenMode == 1 && c.picture != 0);
        v.DestroyWindow();
        EXPECT_EQ(host.Tile(2, 3), nullptr);
    }
}

// Live video makes a decoder per channel under the slot lock: a buffer zeroed there costs every thread
// that needs the lock the time to write sixteen pictures' worth of memory.
TEST(VideoThreadTest, TheAssemblyBufferReadsZeroAndTakesNoMemoryUntilWritten) {
    FakeVideoHost host;
    host.family = 7;  // the largest pictures
    CVideoThread v(&host, 4, 2, 3);
    WaitEnded(v);
    const std::size_t n = FrameBufferSize(v.Source());
    ASSERT_GT(n, 0u);
    ASSERT_NE(v.m_pAssemblyBuf, nullptr);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(v.m_pAssemblyBuf.get()) & ~(page - 1);
    const std::size_t pages =
        (reinterpret_cast<std::uintptr_t>(v.m_pAssemblyBuf.get()) + n - first + page - 1) / page;
    std::vector<unsigned char> in(pages);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(first), pages * page, in.data()), 0);
    std::size_t resident = 0;
    for (unsigned char b : in) resident += b & 1;
    EXPECT_LT(resident, pages / 10) << resident << " of " << pages << " pages";
    EXPECT_EQ(v.m_pAssemblyBuf[0], 0);
    EXPECT_EQ(v.m_pAssemblyBuf[n / 2], 0);
    EXPECT_EQ(v.m_pAssemblyBuf[n - 1], 0);
    v.DestroyWindow();
}

TEST(VideoThreadTest, ANullHostGivesNoFamily) {
    CVideoThread* v = new CVideoThread(nullptr, 0, 1, 0);
    EXPECT_FALSE(v->HasFamily());
    v->QueueFrame(Item(1), nullptr);
    StopVideoThread(v, StopDrain::kNone);
}

TEST(AudioListenThreadTest, PushesQueueBehindTheSentinelsUpToTheCap) {
    FakeVideoHost host;
    host.family = 11;  // no audio loop: the thread ends at once and leaves the queue to the test
    auto* a = new CAudioListenThread(&host, 2, 1, 0);
    while (a->m_nThreadID.load() != 0) Sleep(1);
    EXPECT_EQ(a->m_bStop.load(), 1);
    EXPECT_EQ(a->QueueCount(), 2);
    EXPECT_EQ(a->Push(Item(1)), QueueResult::kQueued);
    EXPECT_EQ(a->TakePacket(), nullptr);
    EXPECT_EQ(a->Push(Item(2)), QueueResult::kQueued);
    FrameBlockPtr p = a->TakePacket();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Data()[0], 1);
    while (a->QueueCount() < kAudioQueueLimit) a->Push(Item(3));
    EXPECT_EQ(a->Push(Item(4)), QueueResult::kFull);
    StopAudioListenThread(a);
    EXPECT_EQ(a, nullptr);
}

}  // namespace
