// The bitmap-digit clocks: codes, cells by hour form and date order, and what the painting shows.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>
#include <mutex>

#include <QImage>

#include "live/DigitalClockWnd.h"
#include "resources/ResourceIds.h"
#include "support/ClockPaint.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

std::tm Fields(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    return tm;
}

struct FakeHost : IClockHost {
    std::atomic<time_t> now{0};
    std::atomic<int> hour24{1}, dateFormat{0}, selected{1};
    std::atomic<int> invalidations{0};
    time_t ClockLocalSeconds() const override { return now; }
    int ClockHourSystem() const override { return hour24; }
    int ClockDateFormat() const override { return dateFormat; }
    int ClockSelectedScreen() const override { return selected; }
    void ClockInvalidate(const RECT&) override { ++invalidations; }
};

// Frames of the large time cells (hour tens .. second units, marker) and of the ten date cells.
std::vector<int> Frames(const std::vector<ClockCell>& cells, UINT strip) {
    std::vector<int> f;
    for (const auto& c : cells)
        if (c.strip == strip) f.push_back(c.frame);
    return f;
}

TEST(DigitalClockTest, HourFormsAndDateOrders) {
    constexpr int B = kClockBlank, AM = kClockAm, PM = kClockPm, C = 12;
    struct Case {
        int h, mi, s;
        bool hour24;
        int dateFormat;
        std::vector<int> time;  // large time frames in drawing order (marker last)
        std::vector<int> date;  // large date frames, dash 10
        int smallIndicator;
    } cases[] = {
        {0, 5, 9, false, 0, {1, 2, C, 0, 5, C, 0, 9, AM}, {2, 0, 1, 2, 10, 0, 4, 10, 1, 7}, 0},
        {9, 8, 7, false, 0, {B, 9, C, 0, 8, C, 0, 7, AM}, {2, 0, 1, 2, 10, 0, 4, 10, 1, 7}, 0},
        {11, 0, 0, false, 1, {1, 1, C, 0, 0, C, 0, 0, AM}, {0, 4, 10, 1, 7, 10, 2, 0, 1, 2}, 0},
        {12, 0, 0, false, 2, {1, 2, C, 0, 0, C, 0, 0, PM}, {1, 7, 10, 0, 4, 10, 2, 0, 1, 2}, 1},
        {13, 0, 0, false, 0, {B, 1, C, 0, 0, C, 0, 0, PM}, {2, 0, 1, 2, 10, 0, 4, 10, 1, 7}, 1},
        {21, 30, 0, false, 0, {B, 9, C, 3, 0, C, 0, 0, PM}, {2, 0, 1, 2, 10, 0, 4, 10, 1, 7}, 1},
        {23, 59, 59, false, 0, {1, 1, C, 5, 9, C, 5, 9, PM}, {2, 0, 1, 2, 10, 0, 4, 10, 1, 7}, 1},
        {23, 59, 59, true, 0, {2, 3, C, 5, 9, C, 5, 9, B}, {2, 0, 1, 2, 10, 0, 4, 10, 1, 7}, 2},
        {0, 5, 9, true, 2, {0, 0, C, 0, 5, C, 0, 9, B}, {1, 7, 10, 0, 4, 10, 2, 0, 1, 2}, 2},
        {8, 0, 0, true, 5, {0, 8, C, 0, 0, C, 0, 0, B}, {}, 2},  // an unknown order: no date
    };
    for (const auto& c : cases) {
        const ClockDigits d = ComputeClockDigits(Fields(2012, 4, 17, c.h, c.mi, c.s), c.hour24);
        const auto large = LargeClockCells(d, c.dateFormat, 1000);
        EXPECT_EQ(Frames(large, IDB_CLOCK_TIME_LARGE), c.time) << c.h << " " << c.hour24;
        EXPECT_EQ(Frames(large, IDB_CLOCK_DATE_LARGE), c.date) << c.dateFormat;
        const auto small = SmallClockCells(d, c.dateFormat, c.hour24, 700);
        ASSERT_EQ(Frames(small, IDB_CLOCK_AMPM_SMALL), std::vector<int>{c.smallIndicator});
        // Small time: blank is frame 11, the colon 10; the marker has its own strip.
        std::vector<int> smallTime(c.time.begin(), c.time.end() - 1);
        for (int& f : smallTime) f = f == B ? 11 : f == C ? 10 : f;
        EXPECT_EQ(Frames(small, IDB_CLOCK_TIME_SMALL), smallTime) << c.h;
        EXPECT_EQ(Frames(small, IDB_CLOCK_DATE_SMALL), c.date) << c.dateFormat;
    }
    // Positions: the large clock right-aligned, marker drawn last at a - 174; the small one bottom-aligned.
    const ClockDigits d = ComputeClockDigits(Fields(2012, 4, 17, 9, 8, 7), false);
    const auto large = LargeClockCells(d, 0, 1000);
    EXPECT_EQ(large.front().rc, CRect(847, 56, 864, 76));
    EXPECT_EQ(large[8].rc, CRect(826, 56, 843, 76));
    EXPECT_EQ(large[9].rc, CRect(895, 83, 903, 94));
    EXPECT_EQ(large.back().rc, CRect(967, 83, 975, 94));
    const auto small1 = SmallClockCells(d, 1, false, 700);
    EXPECT_EQ(small1.front().rc, CRect(472, 676, 490, 685));
    EXPECT_EQ(small1[3].rc, CRect(505, 676, 512, 685));   // the first colon
    EXPECT_EQ(small1[11].rc, CRect(566, 676, 573, 685));  // month first: the dash third
    EXPECT_EQ(small1.back().rc, CRect(612, 676, 619, 685));
    const auto small0 = SmallClockCells(d, 0, false, 700);
    EXPECT_EQ(small0[13].rc, CRect(580, 676, 587, 685));  // year first: the dash fifth
}

// What Paint draws: every cell is its strip's frame; nothing for a playback clock of another screen.
QImage Render(CDigitalClockWnd& clock) {
    return ztest::RenderClock(clock, 1024, 720);
}

using ztest::AllBlack;
using ztest::ExpectClockCellsShown;

TEST(DigitalClockTest, PaintShowsTheCellsAndPlaybackClocksOnlyForTheirScreen) {
    FakeHost host;
    host.now = 1334653687;  // 2012-04-17 09:08:07
    host.hour24 = 0;
    host.dateFormat = 2;
    {
        CDigitalClockWnd pc(&host, 1000, 720, FALSE, 0);
        ASSERT_TRUE(ztest::PumpUntil([&] { return host.invalidations > 0; }, 5000));
        pc.Tick();
        const QImage shot = Render(pc);
        const ClockDigits d = ComputeClockDigits(Fields(2012, 4, 17, 9, 8, 7), false);
        ExpectClockCellsShown(shot, LargeClockCells(d, 2, 1000));
        EXPECT_FALSE(AllBlack(shot.copy(LargeClockArea(1000).left, 56, 149, 38)));
        // The time moves on: a repaint is asked for.
        const int before = host.invalidations;
        host.now = host.now + 1;
        ASSERT_TRUE(ztest::PumpUntil([&] { return host.invalidations > before; }, 5000));
        pc.DestroyWindow();
    }
    {
        host.selected = 2;
        CDigitalClockWnd play(&host, 1000, 700, TRUE, 6);
        play.m_nClockTime = -5;  // shown as 1970-01-01 00:00:00
        play.Tick();
        QImage shot = Render(play);
        const CRect area = SmallClockArea(700);
        EXPECT_TRUE(AllBlack(shot.copy(area.left, area.top, area.Width(), area.Height())));
        host.selected = 6;  // view 1, panel 2
        play.Tick();
        shot = Render(play);
        const ClockDigits d = ComputeClockDigits(Fields(1970, 1, 1, 0, 0, 0), false);
        ExpectClockCellsShown(shot, SmallClockCells(d, 2, false, 700));
        EXPECT_FALSE(AllBlack(shot.copy(area.left, area.top, area.Width(), area.Height())));
        play.DestroyWindow();
    }
}

// A tick of the clock's own thread that read the selection before it changed must not store what it saw
// after a later tick's: the clock would stay shown for a screen no longer selected.
TEST(DigitalClockTest, ATickThatReadTheSelectionBeforeItChangedDoesNotOutlastTheNext) {
    struct HeldHost : FakeHost {
        mutable std::mutex m;
        mutable std::condition_variable cv;
        std::thread::id clockThread;  // set once the first tick showed the clock
        mutable bool holding = false, released = false;
        int ClockSelectedScreen() const override {
            const int seen = selected;
            std::unique_lock<std::mutex> lock(m);
            if (clockThread == std::this_thread::get_id() && !released) {
                holding = true;
                cv.notify_all();
                cv.wait(lock, [this] { return released; });
            }
            return seen;
        }
        void ClockInvalidate(const RECT&) override {
            std::lock_guard<std::mutex> lock(m);
            if (clockThread == std::thread::id()) clockThread = std::this_thread::get_id();
            ++invalidations;
        }
    } host;
    host.selected = 6;
    CDigitalClockWnd play(&host, 1000, 700, TRUE, 6);
    // The clock's thread showed it, then holds in its next tick with "selected" read.
    ASSERT_TRUE(ztest::PumpUntil([&] { return host.invalidations > 0; }, 5000));
    {
        std::unique_lock<std::mutex> lock(host.m);
        ASSERT_TRUE(host.cv.wait_for(lock, std::chrono::milliseconds(ztest::TimeLimit(20000)),
                                     [&] { return host.holding; }));
    }
    // Another panel is chosen and a tick made meanwhile; the held one goes on once that tick is done,
    // or has had its chance: it waits for the held one where ticks take their turns.
    host.selected = 3;
    std::promise<void> done;
    std::thread other([&] {
        play.Tick();
        done.set_value();
    });
    done.get_future().wait_for(std::chrono::milliseconds(ztest::TimeLimit(500)));
    {
        std::lock_guard<std::mutex> lock(host.m);
        host.released = true;
    }
    host.cv.notify_all();
    other.join();
    // The stop lets the held tick end and starts no other.
    play.DestroyWindow();
    const CRect area = SmallClockArea(700);
    const QImage shot = Render(play);
    EXPECT_TRUE(AllBlack(shot.copy(area.left, area.top, area.Width(), area.Height())));
}

}  // namespace
