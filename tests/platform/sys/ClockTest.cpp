#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sys/Clock.h"
#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono;

std::int64_t RealMs(steady_clock::time_point since) {
    return duration_cast<milliseconds>(steady_clock::now() - since).count();
}

TEST(Clock, ModeChangesKeepTimeMonotonicAndManualTimeStandsStill) {
    const std::int64_t t0 = CClock::NowMs();
    CClockOverride manual(ClockMode::Manual);
    const DWORD ticks = GetTickCount();
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(GetTickCount(), ticks);
    CClock::Advance(180000);
    EXPECT_EQ(GetTickCount() - ticks, 180000u);
    LARGE_INTEGER f, c;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    ASSERT_TRUE(QueryPerformanceCounter(&c));
    EXPECT_EQ(f.QuadPart, 1000000000);
    EXPECT_GE(c.QuadPart / 1000000, t0 + 180000);
    CClock::SetReal();
    EXPECT_GE(CClock::NowMs(), t0 + 180000);  // never back to the real monotonic value
}

TEST(Clock, ScaledModeRunsFaster) {
    CClockOverride fast(ClockMode::Scaled, 1000.0);
    const auto real0 = steady_clock::now();
    const std::int64_t v0 = CClock::NowMs();
    Sleep(60000);  // the hello watchdog's minute
    EXPECT_GE(CClock::NowMs() - v0, 60000);
    EXPECT_LT(RealMs(real0), 2000);
}

TEST(Clock, ManualSleeperWakesOnlyWhenItsTimeHasCome) {
    CClockOverride manual(ClockMode::Manual);
    std::atomic<bool> woke{false};
    std::thread t([&] {
        Sleep(10000);
        woke = true;
    });
    ASSERT_TRUE(CClock::WaitForBlockedWaiters(1));
    CClock::Advance(9999);
    ASSERT_TRUE(CClock::WaitForBlockedWaiters(1));
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_FALSE(woke);
    CClock::Advance(1);
    t.join();
    EXPECT_TRUE(woke);
}

// A loop that counts sleeps (the watchdog's 1,200 x 50 ms) sees exactly the virtual time that passed,
// even when the clock jumps far ahead at once.
TEST(Clock, CountedSleepsFollowAJumpExactly) {
    CClockOverride manual(ClockMode::Manual);
    std::atomic<int> ticks{0};
    std::atomic<BYTE> stop{0};
    std::atomic<DWORD> id{0};
    ASSERT_TRUE(BeginThread(
        [&] {
            while (!stop && ticks < 1200) {
                Sleep(50);
                ++ticks;
            }
            id = 0;
        },
        &id));
    ASSERT_TRUE(CClock::WaitForBlockedWaiters(1));
    CClock::Advance(59900);
    ASSERT_TRUE(CClock::WaitForBlockedWaiters(1));
    EXPECT_EQ(ticks, 1198);
    CClock::Advance(100);
    EXPECT_TRUE(ztest::WaitUntil([&] { return id == 0; }));  // it ends by itself at tick 1,200
    EXPECT_EQ(ticks, 1200);
}

TEST(Clock, ScaledCountedSleepsDoNotDriftWithScheduling) {
    // A low factor keeps a loaded machine's late last wake-up (up to 200 ms real) inside the bound, while
    // a clock that restarted every sleep would drift by each wake-up's lateness (the timer slack alone is
    // 50 us) ten thousand times over.
    CClockOverride fast(ClockMode::Scaled, 10.0);
    const std::int64_t v0 = CClock::NowMs();
    for (int i = 0; i < 10000; ++i) Sleep(1);  // 10 s of polling
    const std::int64_t elapsed = CClock::NowMs() - v0;
    EXPECT_GE(elapsed, 10000);
    EXPECT_LT(elapsed, 10000 + 2000);  // only the last wake-up may be late
}

TEST(Clock, WallTimeFollowsVirtualTime) {
    CClockOverride manual(ClockMode::Manual);
    CClock::SetWallMs(1700000000000LL);  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(ClockTime(), 1700000000);
    CClock::Advance(61500);
    SYSTEMTIME st{};
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, 2023);
    EXPECT_EQ(st.wMonth, 11);
    EXPECT_EQ(st.wDay, 14);
    EXPECT_EQ(st.wHour, 22);
    EXPECT_EQ(st.wMinute, 14);
    EXPECT_EQ(st.wSecond, 21);
    EXPECT_EQ(st.wMilliseconds, 500);
    CClock::SetWallMs(
        std::chrono::duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

TEST(Event, ManualAndAutoReset) {
    CEvent manual(FALSE, TRUE), automatic(FALSE, FALSE);
    EXPECT_EQ(manual.Wait(0), WAIT_TIMEOUT);
    manual.SetEvent();
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);  // stays set
    manual.ResetEvent();
    EXPECT_EQ(manual.Wait(0), WAIT_TIMEOUT);

    automatic.SetEvent();
    EXPECT_EQ(WaitForSingleObject(&automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(&automatic, 0), WAIT_TIMEOUT);  // cleared by the wait

    CEvent* both[2] = {&manual, &automatic};
    automatic.SetEvent();
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_FAILED);
}

TEST(Event, TimeoutIsMeasuredOnTheClockAndASetWakesAWaiter) {
    CClockOverride manual(ClockMode::Manual);
    CEvent ev(FALSE, TRUE);
    std::atomic<DWORD> result{1234};
    std::thread t([&] { result = ev.Wait(10000); });
    ASSERT_TRUE(CClock::WaitForBlockedWaiters(1));
    CClock::Advance(9000);
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(result, 1234u);
    CClock::Advance(1000);
    t.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);

    std::thread t2([&] { result = ev.Wait(INFINITE); });
    std::this_thread::sleep_for(milliseconds(20));
    ev.SetEvent();
    t2.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
    CEvent ev(FALSE, FALSE);
    std::atomic<int> released{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 3; ++i)
        ts.emplace_back([&] {
            if (ev.Wait(INFINITE) == WAIT_OBJECT_0) ++released;
        });
    for (int i = 1; i <= 3; ++i) {
        ev.SetEvent();
        ztest::WaitUntil([&] { return released >= i; });
        std::this_thread::sleep_for(milliseconds(10));
        EXPECT_EQ(released, i);
    }
    for (auto& t : ts) t.join();
}

TEST(Clock, AdvanceUntilWindsDownPollingThreads) {
    CClockOverride manual(ClockMode::Manual);
    std::atomic<BYTE> stop{0};
    std::atomic<DWORD> id{0};
    ASSERT_TRUE(BeginThread(
        [&] {
            while (stop != 1) Sleep(500);  // the close sequence's longest step
            id = 0;
        },
        &id));
    ASSERT_TRUE(CClock::WaitForBlockedWaiters(1));
    stop = 1;
    const std::int64_t t0 = CClock::NowMs();
    EXPECT_TRUE(CClock::AdvanceUntil([&] { return id == 0; }, 100));
    EXPECT_LE(CClock::NowMs() - t0, 1000);
}

// A sleep chain does not outlive a mode change: a thread that slept long ago in one test sleeps its
// full time in the next.
TEST(Clock, ModeChangeStartsSleepsAfresh) {
    {
        CClockOverride fast(ClockMode::Scaled, 1000.0);
        Sleep(10);
    }
    CClockOverride manual(ClockMode::Manual);
    CClock::Advance(60000);
    std::atomic<bool> done{false};
    std::thread waker([&] {
        // A chain carried over would end the sleep at once: the sleeper never blocks.
        CClock::WaitForBlockedWaiters(1, ztest::TimeLimit(2000));
        EXPECT_FALSE(done);
        CClock::Advance(50);
    });
    Sleep(50);
    done = true;
    waker.join();
}

TEST(Thread, StopProtocolWaitsUntilTheThreadClearedItsId) {
    CClockOverride fast(ClockMode::Scaled, 1000.0);
    std::atomic<BYTE> stop{1};
    std::atomic<DWORD> id{0};
    std::atomic<bool> cleanedUp{false};
    std::atomic<DWORD> seenId{0};
    ASSERT_TRUE(BeginThread(
        [&] {
            seenId = GetCurrentThreadId();
            stop = 0;
            while (stop != 1) Sleep(50);
            Sleep(500);  // work after the stop request, before the id is cleared
            cleanedUp = true;
            id = 0;
        },
        &id));
    EXPECT_NE(id.load(), 0u);
    while (seenId == 0) std::this_thread::sleep_for(milliseconds(1));
    EXPECT_EQ(seenId.load(), id.load());
    while (stop != 0) std::this_thread::sleep_for(milliseconds(1));
    StopThreadAndWait(stop, id, 10);
    EXPECT_TRUE(cleanedUp);
    EXPECT_EQ(id.load(), 0u);
}

}  // namespace
