// Remote play's speed levels, frame grants, pacing on the program's clock and resynchronisation.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sys/Clock.h"
#include "records/ModelFamily.h"
#include "protocol/PlayPacing.h"

namespace {

TEST(PlayPacingTest, SpeedCodesSetTheLevelOfTheFamily) {
    struct Case {
        int family;
        bool v12;
        int playMode, code, current, level;
    };
    const Case cases[] = {
        {MF_K7000, false, 3, 11, 0, 1}, {MF_K7000, false, 3, 13, 1, 3}, {MF_K7000, false, 3, 4, 0, -6},
        {MF_K7000, false, 3, 9, 0, -1}, {MF_K7000, false, 3, 16, 0, 6}, {MF_K7000, false, 3, 10, 2, 0},
        {MF_P7000, false, 3, 5, 2, 0},  {MF_P7000, false, 3, 6, 0, -4}, {MF_P7000, false, 3, 14, 0, 4},
        {MF_P7000, false, 3, 15, 4, 0}, {MF_P6000, true, 7, 15, 0, 5},  {MF_P6000, false, 3, 12, 0, 2},
        {MF_P6000, false, 3, 13, 1, 0}, {MF_P6000, false, 7, 12, 1, 1},  // below 1.2: only play mode 3
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaySpeedLevel(c.family, c.v12, c.playMode, c.code, c.current), c.level)
            << c.family << " code " << c.code;
}

TEST(PlayPacingTest, GrantsFollowTheCountedFrames) {
    struct Case {
        int family, level, counted, grant;
    };
    const Case cases[] = {{MF_K7000, 1, 47, 0}, {MF_K7000, 1, 48, 48}, {MF_P7000, 3, 48, 48},
                          {MF_N2150, 1, 23, 0}, {MF_N2150, 1, 24, 24}, {MF_N2150, 2, 0, 0},
                          {MF_N2150, 2, 1, 1},  {MF_N2150, -2, 5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PlayGrantDue(c.family, c.level, c.counted), c.grant) << c.family << " " << c.counted;
}

TEST(PlayPacingTest, TheDueDelayDividesTheDistanceByTheLevel) {
    struct Case {
        int level;
        std::int64_t d, previous, delay;
    };
    const Case cases[] = {{1, 2500, 0, 2500},   {2, 2500, 0, 1250}, {3, 1000, 0, 250},  {4, 1600, 0, 100},
                          {5, 6400, 0, 100},    {6, 25600, 0, 100}, {-2, -800, 0, 800}, {-3, -1000, 0, 250},
                          {-6, -25600, 0, 100}, {-1, 900, 77, 77},  {0, 900, 55, 55},   {-3, 1000, 0, -250}};
    for (const Case& c : cases) EXPECT_EQ(PlayDueDelay(c.level, c.d, c.previous), c.delay) << c.level;
}

// Paces on a thread of its own while the test moves the stopped clock 1 ms whenever the pacer sleeps,
// so the virtual time it waits is exact.
std::int64_t Paced(PlayClock& c, int level, std::int64_t frameMs, bool lateReanchor) {
    std::atomic<bool> done{false};
    std::int64_t waited = -1;
    std::thread pacer([&] {
        waited = PacePlayFrame(c, level, frameMs, lateReanchor, [] { return true; });
        done = true;
    });
    while (!done)
        if (CClock::WaitForBlockedWaiters(1, 20)) CClock::Advance(1);
    pacer.join();
    return waited;
}

TEST(PlayPacingTest, FramesAreHeldUntilDueAndReanchoredWhenLateOrStalled) {
    CClockOverride manual(ClockMode::Manual);
    PlayClock c;
    AnchorPlayClock(c, 1000000);
    EXPECT_EQ(c.baseTime, 1000000 - 100);
    // 2,500 ms after the anchor's recording time: released 2,500 ms after the anchor tick.
    const std::int64_t anchorTick = c.baseTick;
    EXPECT_EQ(Paced(c, 1, c.baseTime + 2500, true), 2500);
    EXPECT_EQ(CClock::NowMs() - anchorTick, 2500);
    // Twice the speed: half the distance.
    EXPECT_EQ(Paced(c, 2, c.baseTime + 6000, true), 500);

    // A frame 1,200 ms late is let through at once and becomes the anchor.
    c.baseTick = CClock::NowMs() - 3700;
    EXPECT_EQ(Paced(c, 1, c.baseTime + 2500, true), 0);
    EXPECT_EQ(c.baseTime, c.frameTime);
    EXPECT_EQ(c.baseTick, CClock::NowMs());

    // Without the late re-anchor (families 2 and 3) the anchor stays.
    const std::int64_t base = c.baseTime;
    c.baseTick = CClock::NowMs() - 3700;
    EXPECT_EQ(Paced(c, 1, base + 2500, false), 0);
    EXPECT_EQ(c.baseTime, base);

    // Waiting more than 3 s for one frame gives up and re-anchors on it.
    AnchorPlayClock(c, 5000000);
    EXPECT_EQ(Paced(c, 1, c.baseTime + 10000, true), 3001);
    EXPECT_EQ(c.baseTime, 5000000 - 100 + 10000);

    // A level change, a hold or a stop ends the wait at once.
    AnchorPlayClock(c, 7000000);
    EXPECT_EQ(PacePlayFrame(c, 1, c.baseTime + 10000, true, [] { return false; }), 0);
}

TEST(PlayPacingTest, ResynchronisationDropsUntilTheStreamIsBackWhereItWas) {
    struct Case {
        int resync, playMode;
        std::int64_t t, tLast;
        ResyncAction action;
        bool firstFrame;
    };
    using A = ResyncAction;
    const Case cases[] = {
        {0, 7, 900, 1000, A::kDrop, false},            // after a step forward, older frames go
        {0, 7, 1000, 1000, A::kResumeForward, false},  // the first not older ends it
        {0, 7, 1100, 1000, A::kResumeForward, true},  {0, 3, 1100, 1000, A::kResume, true},
        {0, 1, 1100, 1000, A::kRegrant, false},       {0, 1, 1000, 1000, A::kResumeBackward, false},
        {0, 2, 1100, 1000, A::kDrop, false},          {0, 2, 900, 1000, A::kResume, false},
        {1, 7, 1000, 1000, A::kResumeForward, true},  {1, 7, 900, 1000, A::kRegrant, false},
        {1, 3, 900, 1000, A::kDrop, false},           {2, 1, 1000, 1000, A::kResumeBackward, true},
        {2, 1, 1100, 1000, A::kRegrant, false},       {2, 2, 900, 1000, A::kResume, true},
    };
    for (const Case& c : cases) {
        const ResyncResult r = PlayResyncStep(c.resync, c.playMode, c.t, c.tLast);
        EXPECT_EQ(r.action, c.action) << c.resync << " mode " << c.playMode << " t " << c.t;
        EXPECT_EQ(r.firstFrame, c.firstFrame) << c.resync << " mode " << c.playMode << " t " << c.t;
    }
}

}  // namespace
