// What a bitmap-digit clock paints, for the clock tests of the live screens and of the main window.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <cstddef>
#include <vector>

#include "live/DigitalClockWnd.h"

namespace ztest {

// The clock's painting on a black w x h bitmap.
inline QImage RenderClock(CDigitalClockWnd& clock, int w, int h) {
    CBitmap target;
    target.CreateCompatibleBitmap(nullptr, w, h);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&target);
    clock.Paint(&dc);
    dc.SelectObject(old);
    dc.DeleteDC();
    return *target.Image();
}

// Each cell shows its strip's frame where no later cell overlaps it.
inline void ExpectClockCellsShown(const QImage& shot, const std::vector<ClockCell>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const ClockCell& c = cells[i];
        int right = c.rc.right;
        for (std::size_t j = i + 1; j < cells.size(); ++j)
            if (cells[j].rc.top == c.rc.top && cells[j].rc.left > c.rc.left && cells[j].rc.left < right)
                right = cells[j].rc.left;
        CBitmap strip;
        ASSERT_TRUE(strip.LoadBitmap(c.strip));
        const int w = right - c.rc.left;
        const QImage frame = strip.Image()->copy(c.frame * c.rc.Width(), 0, w, c.rc.Height());
        EXPECT_EQ(shot.copy(c.rc.left, c.rc.top, w, c.rc.Height()).convertToFormat(frame.format()), frame)
            << "cell " << i << " at " << c.rc.left << "," << c.rc.top;
    }
}

inline bool AllBlack(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0) return false;
    return true;
}

}  // namespace ztest
