/*
 * Checks the skinned slider's conversion between positions and pixels, the messages its parent
 * gets during a mouse drag, and the painted track. The geometry test needs no window; the others
 * put a 190-pixel slider with control id 77 on a host dialog, which records the slider's messages
 * in order of arrival.
 */
#include <gtest/gtest.h>

#include "support/UiTestSupport.h"
#include "platform/resources/ResourceStrings.h"
#include "ui/SkinSlider.h"
#include "resources/ResourceIds.h"

using namespace ztest;

namespace {

class Host : public CDialog {
public:
    std::vector<std::pair<UINT, int>> posted;  // message, position
    Host() {
        Create(100);
        MoveWindow(40, 40, 400, 120);
        ShowAndWait(this);
    }

protected:
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        // The range test relies on the move message being numbered between down and up; the id
        // check keeps out messages from other senders.
        if (m >= WM_SLIDER_DOWN && m <= WM_SLIDER_UP && w == 77) posted.push_back({m, static_cast<int>(l)});
        return CDialog::WindowProc(m, w, l);
    }
};

}  // namespace

TEST(SkinSlider, PositionPixelGeometryAndClamping) {
    CSkinSlider s;
    s.SetGeometry(190, 7);  // travel 183, thumb centre 3 pixels in
    s.SetRange(0, 100, FALSE);
    // Both directions drop the fraction: position 50 gives 50 * 183 / 100 = 91, plus 3 is pixel
    // 94.
    const std::pair<int, int> toPixel[] = {{0, 3}, {50, 94}, {100, 186}, {1, 4}};
    for (auto [pos, px] : toPixel) EXPECT_EQ(s.PosToPixel(pos), px) << pos;
    // The way back can lose a step: pixel 94 gives 91 * 100 / 183 = 49, not the 50 it came from.
    const std::pair<int, int> toPos[] = {{3, 0}, {94, 49}, {186, 100}, {100, 53}};
    for (auto [px, pos] : toPos) EXPECT_EQ(s.PixelToPos(px), pos) << px;
    const std::pair<int, int> clamp[] = {{150, 100}, {-5, 0}, {42, 42}};
    for (auto [in, out] : clamp) {
        s.SetPos(in);
        EXPECT_EQ(s.m_nPos, out) << in;
    }
}

TEST(SkinSlider, PressDragAndReleasePostInOrder) {
    using Posts = std::vector<std::pair<UINT, int>>;
    struct Case {
        int start, press, drag;
        Posts expect;
    };
    // A press on the thumb must not recompute the position, or pressing at 94 would report 49
    // instead of 50. In the second case the grip is 96 - 94 = 2, so dragging to 106 puts the
    // centre at 104 and gives 101 * 100 / 183 = 55; without the grip it would be 56.
    const Case cases[] = {
        // far from the thumb: the centre jumps to the press point, the move comes before the down
        {0,
         100,
         500,
         {{WM_SLIDER_MOVE, 53}, {WM_SLIDER_DOWN, 53}, {WM_SLIDER_MOVE, 100}, {WM_SLIDER_UP, 100}}},
        // on the thumb, 2 pixels right of its centre: the grip point is kept
        {50, 96, 106, {{WM_SLIDER_DOWN, 50}, {WM_SLIDER_MOVE, 55}, {WM_SLIDER_UP, 55}}},
        // beyond the left end
        {50, 94, -300, {{WM_SLIDER_DOWN, 50}, {WM_SLIDER_MOVE, 0}, {WM_SLIDER_UP, 0}}},
    };
    for (const Case& c : cases) {
        Host host;
        CSkinSlider s;
        s.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 30), &host, 77);
        ASSERT_TRUE(s.SetChannelBitmap(1695, 1696, FALSE, 0xFF000000, 0, 0));
        ASSERT_TRUE(s.SetThumbBitmap(20243, 20242, TRUE, 0xFF000000, 0, 0));
        s.SetRange(0, 100, FALSE);
        s.SetPos(c.start);
        MousePress(&s, CPoint(c.press, 4));
        MouseMove(&s, CPoint(c.drag, 4));
        MouseRelease(&s, CPoint(c.drag, 4));
        // Posted messages reach the host only when the queue runs, so this must come before the
        // comparison.
        Pump(30);
        EXPECT_EQ(host.posted, c.expect) << c.start << " " << c.press;
    }
}

TEST(SkinSlider, FilledTrackEndsAtTheThumbCentre) {
    Host host;
    CSkinSlider s;
    s.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 30), &host, 77);
    ASSERT_TRUE(s.SetChannelBitmap(1695, 1696, FALSE, 0xFF000000, 0, 0));
    s.SetRange(0, 100, FALSE);
    s.SetPos(50);  // no thumb: centre at 95 of 190
    Pump(20);
    const QImage img = RenderWindow(&s);
    const QImage track = ResLoadBitmap(IDB_SETUP_SLIDER), fill = ResLoadBitmap(IDB_SETUP_SLIDER_FILL);
    // Column 20 lies left of the centre at 95 and must show the fill picture; column 150 lies
    // right of it and must show the bare track.
    EXPECT_EQ(PixelAt(img, 20, 4), PixelAt(fill, 20, 4));
    EXPECT_EQ(PixelAt(img, 150, 4), PixelAt(track, 150, 4));
}
