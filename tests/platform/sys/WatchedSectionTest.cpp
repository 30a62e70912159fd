#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/sys/CriticalSection.h"

namespace {

// Every hold and wait is noted while the limit is 0; the watch is the process's, so each test starts
// it afresh and puts the limit back.
struct WatchAtZero {
    double was = LockWatch::LimitS();
    WatchAtZero() {
        LockWatch::SetLimitS(0);
        LockWatch::Reset();
    }
    ~WatchAtZero() {
        LockWatch::SetLimitS(was);
        LockWatch::Reset();
    }
};

std::string Here(int line) {
    return "tests/platform/sys/WatchedSectionTest.cpp:" + std::to_string(line) + " ";
}

TEST(WatchedSection, HoldsAreNamedByTheOutermostGuardAndWaitsByBothSides) {
    WatchAtZero watch;
    CWatchedSection ws;
    int outerLine = 0;
    {
        outerLine = __LINE__ + 1;
        CCsGuard outer(ws);
        CWatchedSection::Site now;
        double held = -1;
        ASSERT_TRUE(ws.CurrentHold(&now, &held));
        EXPECT_EQ(LockWatch::SiteText(now).rfind(Here(outerLine), 0), 0u) << LockWatch::SiteText(now);
        EXPECT_GE(held, 0);
        // The lock is recursive: an inner guard is part of the outer hold, not a hold of its own.
        CCsGuard inner(ws);
    }
    CWatchedSection::Site none;
    double held = 0;
    EXPECT_FALSE(ws.CurrentHold(&none, &held));
    auto entries = LockWatch::Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].wait);
    EXPECT_EQ(entries[0].count, 1);
    EXPECT_EQ(entries[0].where.rfind(Here(outerLine), 0), 0u) << entries[0].where;
    EXPECT_NE(entries[0].where.find("TestBody"), std::string::npos) << entries[0].where;

    // Another thread holds it while this one asks: the wait names this place and the holder's. The
    // holder lets go once this thread is on its way in, so a few rounds may pass before one waits.
    LockWatch::Reset();
    int holderLine = 0, waiterLine = 0;
    bool waited = false;
    for (int round = 0; round < 10000 && !waited; ++round) {
        std::atomic<bool> holding{false}, coming{false};
        std::thread holder([&] {
            holderLine = __LINE__ + 1;
            CCsGuard g(ws);
            holding = true;
            while (!coming) std::this_thread::yield();
            std::this_thread::yield();
        });
        while (!holding) std::this_thread::yield();
        coming = true;
        {
            waiterLine = __LINE__ + 1;
            CCsGuard g(ws);
        }
        holder.join();
        for (const LockWatch::Entry& e : LockWatch::Entries()) waited |= e.wait;
    }
    ASSERT_TRUE(waited);
    bool found = false;
    for (const LockWatch::Entry& e : LockWatch::Entries()) {
        if (!e.wait) continue;
        found = true;
        EXPECT_EQ(e.where.rfind(Here(waiterLine), 0), 0u) << e.where;
        EXPECT_EQ(e.holder.rfind(Here(holderLine), 0), 0u) << e.holder;
    }
    EXPECT_TRUE(found);
    EXPECT_GT(LockWatch::LongestHoldS(), 0);
}

TEST(WatchedSection, NothingUnderTheLimitIsNoted) {
    LockWatch::Reset();
    const double was = LockWatch::LimitS();
    LockWatch::SetLimitS(3600);
    CWatchedSection ws;
    { CCsGuard g(ws); }
    ASSERT_TRUE(ws.TryLock());
    ws.Unlock();
    EXPECT_TRUE(LockWatch::Entries().empty());
    LockWatch::SetLimitS(was);
}

// A reader comes no further once a writer waits, though another reader holds the lock: new readers
// that keep overlapping would otherwise keep the writer out for ever.
TEST(WriterFirstLock, AWaitingWriterHoldsBackNewReaders) {
    CWriterFirstLock l;
    l.lock_shared();
    std::atomic<bool> wrote{false};
    auto writer = std::async(std::launch::async, [&] {
        l.lock();
        wrote = true;
        l.unlock();
    });
    // Until the writer waits, a second reader gets in beside the first.
    bool heldBack = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!heldBack && std::chrono::steady_clock::now() < limit) {
        if (l.try_lock_shared())
            l.unlock_shared();
        else
            heldBack = true;
        std::this_thread::yield();
    }
    EXPECT_TRUE(heldBack);
    EXPECT_FALSE(wrote);
    l.unlock_shared();
    writer.wait();
    EXPECT_TRUE(wrote);
    // Free again, readers come in.
    ASSERT_TRUE(l.try_lock_shared());
    l.unlock_shared();
}

}  // namespace
