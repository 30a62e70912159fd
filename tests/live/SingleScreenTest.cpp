// The Single screen window's model: pages, fill order, page search, focus, Arrange, the one-tile view,
// rectangles, mouse, full screen, snapshots, whose picture a position holds, and the locking under
// many decode threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "live/SingleScreenDlg.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/VideoSurface.h"

namespace {

using Mask = std::uint64_t;

Mask Range(int first, int last) {
    Mask m = 0;
    for (int t = first; t <= last; ++t) m |= Mask{1} << t;
    return m;
}

Mask Visible(const CSingleScreenDlg& s) {
    Mask v = 0;
    v = s.Groups().Visible();
    return v;
}

int Mode(const CSingleScreenDlg& s) {
    int m = -1;
    m = s.Groups().SplitMode();
    return m;
}

// Fills group 0 with `n` pairs, slot i / 16, channel i % 16.
void Fill(CSingleScreenDlg& s, int n) {
    for (int i = 0; i < n; ++i) s.AssignTile(i / 16, i % 16);
}

struct Owner : ISingleScreenOwner {
    int ptzSlot = -1, ptzChannel = -1;
    bool older = true;
    std::vector<std::pair<int, bool>> moves;  // channel, pan/zoom mode cleared
    std::vector<int> splitButtons, groupButtons, singleSplits;
    std::vector<SingleSnapshot> shots;
    std::map<int, WORD> live;
    // The recorder in slot 0 with its PTZ control window open (the marker's condition).
    SinglePtzState ptzWindow{false, 1, true, 0};
    bool PtzState(int slot, SinglePtzState* out) const override {
        if (slot != 0) return false;
        *out = ptzWindow;
        return true;
    }
    int PtzFollowSlot() const override { return ptzSlot; }
    int PtzChannel(int) const override { return ptzChannel; }
    bool MovePtzChannel(int, int channel, bool clear) override {
        ptzChannel = channel;
        moves.push_back({channel, clear});
        return older;
    }
    void ShowSplitButtons(int mode) override { splitButtons.push_back(mode); }
    void ShowGroupButtons(int group) override { groupButtons.push_back(group); }
    void SetSingleSplit(int mode) override { singleSplits.push_back(mode); }
    // The decode objects' pictures by pair; a pair without one has no live decode object.
    std::map<std::pair<int, int>, BYTE> decoded;
    bool tableFull = false;
    bool audioOut = false;
    bool HasAudioOut() const override { return audioOut; }
    bool CopyLivePicture(int slot, int channel, std::size_t bytes, std::vector<BYTE>* out) override {
        auto it = decoded.find({slot, channel});
        if (it == decoded.end()) return false;
        out->assign(bytes, it->second);
        return true;
    }
    bool StartSnapshot(SingleSnapshot&& shot, const char*) override {
        if (tableFull) return false;
        shots.push_back(std::move(shot));
        return true;
    }
    CSingleScreenDlg::LiveMaskOf Masks() {
        return [this](int slot, WORD* m) {
            auto it = live.find(slot);
            if (it == live.end()) return false;
            *m = it->second;
            return true;
        };
    }
};

TEST(SingleWindowTest, PagesOfEverySplitAndTheirLastPages) {
    struct Case {
        int mode, turns;  // turns: the mode chosen again, page hold clear
        int page;
        Mask visible;
    };
    const Case cases[] = {
        {0, 5, 5, Range(5, 5)},   {0, 64, 0, Range(0, 0)},  {1, 15, 15, Range(60, 63)},
        {2, 7, 7, Range(56, 63)}, {3, 7, 7, Range(63, 63)}, {3, 8, 0, Range(0, 8)},
        {4, 3, 3, Range(48, 63)}, {5, 2, 2, Range(50, 63)}, {6, 1, 1, Range(36, 63)},
        {7, 1, 1, Range(49, 63)}, {8, 1, 0, Range(0, 63)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " turns " << c.turns);
        CSingleScreenDlg s;
        s.SetCurrentGroup(0);
        Fill(s, 64);
        s.SetGroupPageHold(FALSE);
        EXPECT_TRUE(s.SetSplitMode(c.mode));
        for (int i = 0; i < c.turns; ++i) s.SetSplitMode(c.mode);
        EXPECT_EQ(s.Groups().PageOf(0), c.page);
        EXPECT_EQ(Visible(s), c.visible);
    }
    EXPECT_EQ(single::PagesOf(3), 8);
    EXPECT_EQ(single::PagesOf(7), 2);
}

TEST(SingleWindowTest, PageTurnsOnlyWithoutHoldAndWithAssignedTilesAndSkipsEmptyPages) {
    CSingleScreenDlg s;
    s.SetCurrentGroup(0);
    EXPECT_TRUE(s.Groups().PageHeldOf(0));
    EXPECT_FALSE(s.SetSplitMode(1));  // nothing assigned: the empty page shown
    s.SetGroupPageHold(FALSE);
    EXPECT_FALSE(s.SetSplitMode(1));
    EXPECT_EQ(s.Groups().PageOf(0), 0);

    // Only tiles 5 and 40 assigned: split 4 skips pages 2-9; split 9 goes from page 0 to page 4.
    Fill(s, 41);
    for (int i = 0; i < 41; ++i)
        if (i != 5 && i != 40) s.ReleaseTile(i / 16, i % 16);
    s.SetGroupPageHold(TRUE);
    EXPECT_TRUE(s.SetSplitMode(1));
    EXPECT_EQ(s.Groups().PageOf(0), 1);
    s.SetGroupPageHold(FALSE);
    EXPECT_TRUE(s.SetSplitMode(1));
    EXPECT_EQ(s.Groups().PageOf(0), 10);
    EXPECT_TRUE(s.SetSplitMode(1));  // wraps to page 0 and moves on to page 1
    EXPECT_EQ(s.Groups().PageOf(0), 1);
    EXPECT_TRUE(s.SetSplitMode(3));
    EXPECT_EQ(s.Groups().PageOf(0), 0);
    EXPECT_TRUE(s.SetSplitMode(3));
    EXPECT_EQ(s.Groups().PageOf(0), 4);
    EXPECT_EQ(Visible(s), Range(36, 44));
}

TEST(SingleWindowTest, FillOrderOverTheGroupsAndAFullWindow) {
    CSingleScreenDlg s;
    for (int i = 0; i < 80; ++i) s.AssignTile(i / 16, i % 16);
    Mask a0 = 0, a1 = 0, a2 = 0;
    a0 = s.Groups().AssignedOf(0);
    a1 = s.Groups().AssignedOf(1);
    a2 = s.Groups().AssignedOf(2);
    EXPECT_EQ(a0, ~Mask{0});
    EXPECT_EQ(a1, Range(0, 15));
    EXPECT_EQ(a2, 0u);
    int g = -1;
    EXPECT_EQ(s.FindTileAnyGroup(4, 3, &g), 3);
    EXPECT_EQ(g, 1);

    // A pair decoded again only sets its picture bit, in its own group.
    s.UpdateAllPictureMasks();
    EXPECT_EQ(s.Groups().PictureOf(1), 0u);
    s.AssignTile(4, 3);
    EXPECT_EQ(s.Groups().PictureOf(1), Mask{1} << 3);
    a1 = s.Groups().AssignedOf(1);
    EXPECT_EQ(a1, Range(0, 15));

    // Pairs beyond 256 tiles and pairs outside the tables get nothing and change nothing.
    for (int i = 80; i < 256; ++i) s.AssignTile(i / 16, i % 16);
    const auto before = s.Records();
    for (auto [slot, ch] : {std::pair{16, 0}, {-1, 0}, {100, 0}, {3, 16}, {3, -1}}) s.AssignTile(slot, ch);
    EXPECT_EQ(s.FindTileAnyGroup(16, 0, nullptr), -1);
    const auto after = s.Records();
    for (std::size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k].slot, before[k].slot);
    s.ReleaseTile(100, 0);
    s.SetTileEvent(3, 0xFFFF, 16);
    EXPECT_EQ(s.GetTileState(64), -1);
    EXPECT_EQ(s.GetTileState(-1), -1);
}

TEST(SingleWindowTest, EventsReachThePairInEveryGroupAndReleaseKeepsTimeAndFamily) {
    CSingleScreenDlg s;
    s.SetCurrentGroup(0);
    Fill(s, 66);  // slot 4 channels 0 and 1 in group 1
    s.SetTileEvents(4, 0x0002);
    EXPECT_EQ(s.Tile(1, 0).event, 0);
    EXPECT_EQ(s.Tile(1, 1).event, 1);
    s.SetTileEvent(4, 0x10000, 1);  // only the low 16 bits count
    EXPECT_EQ(s.Tile(1, 1).event, 0);

    s.SetTileInfo(3, 704, 480, 1234, 5, 6371328);
    s.ReleaseTile(0, 3);
    const SingleTileInfo t = s.Tile(0, 3);
    EXPECT_EQ(t.slot, -1);
    EXPECT_EQ(t.width, 360);
    EXPECT_EQ(t.height, 240);
    EXPECT_EQ(t.bufferSize, 1299456);
    EXPECT_EQ(t.pictureTime, 1234);
    EXPECT_EQ(t.family, 5);
}

TEST(SingleWindowTest, FocusWalksTheRingFromTheOldFocusToAShownStreamingTile) {
    Owner o;
    o.live[0] = 0x00F0;  // slot 0 streams channels 4-7
    CSingleScreenDlg s(o.Masks(), &o);
    s.SetCurrentGroup(0);
    Fill(s, 16);
    s.SetSplitMode(1);  // tiles 0-3 shown, none streaming
    s.SetFocusTile(2);
    s.AdvanceFocusToVisible();
    EXPECT_EQ(s.FocusTile(), -1);
    s.SetGroupPageHold(FALSE);
    s.SetSplitMode(1);  // tiles 4-7
    s.SetFocusTile(6);
    s.AdvanceFocusToVisible();
    EXPECT_EQ(s.FocusTile(), 6);
    o.live[0] = 0x0030;
    s.AdvanceFocusToVisible();  // 6, 7 not streaming; ring wraps to 4
    EXPECT_EQ(s.FocusTile(), 4);
    EXPECT_EQ(s.GetTileState(4), 2);
    EXPECT_EQ(s.GetTileState(5), 1);
    EXPECT_EQ(s.GetTileState(6), 0);
    EXPECT_EQ(s.GetFocusChannel(0x0010, 0), 4);
    EXPECT_EQ(s.GetFocusIndex(0x0031, 0), 1);
    EXPECT_EQ(s.GetFocusIndex(0x0031, 1), -1);
    s.SetFocusTile(64);  // refused
    EXPECT_EQ(s.FocusTile(), 4);
}

TEST(SingleWindowTest, ArrangeSortsAllRecordsAndFocusMarkersSurfacesAndBuffersFollow) {
    CSingleScreenDlg s;
    s.SetCurrentGroup(0);
    s.AssignTile(5, 2);
    s.AssignTile(9, 9);
    s.AssignTile(1, 7);
    s.AssignTile(5, 0);
    s.ReleaseTile(9, 9);  // {slot 5 ch 2, free, slot 1 ch 7, slot 5 ch 0}
    s.SetFocusTile(3);
    s.SetTilePtzState(3, 1);
    BYTE buffer[4] = {};
    s.SetTileBuffer(3, buffer);
    s.Tiles().PrepareSurface(3, VideoFormat::I420, 32, 16);
    CVideoSurface* surface = s.Tiles().Surface(3);
    // A pair in group 1 with a lower slot moves to the front of group 0.
    for (int i = 0; i < 61; ++i) s.AssignTile(10 + i / 16, i % 16);
    s.AssignTile(0, 4);
    EXPECT_EQ(s.FindTileAnyGroup(0, 4, nullptr), 0);  // group 1, tile 0

    s.ArrangeChannels();
    const SingleTileInfo first = s.Tile(0, 0), second = s.Tile(0, 1), third = s.Tile(0, 2),
                         fourth = s.Tile(0, 3);
    EXPECT_EQ(first.slot, 0);
    EXPECT_EQ(first.channel, 4);
    EXPECT_EQ(second.slot, 1);
    EXPECT_EQ(second.channel, 7);
    EXPECT_EQ(third.slot, 5);
    EXPECT_EQ(third.channel, 0);
    EXPECT_EQ(fourth.slot, 5);
    EXPECT_EQ(fourth.channel, 2);
    EXPECT_EQ(s.Tile(1, 0).slot, 13);  // the last of the 64 sorted into group 1
    EXPECT_EQ(s.Tile(1, 1).slot, -1);
    EXPECT_EQ(s.FocusTile(), 2);
    EXPECT_EQ(s.TilePtzState(2), 1);
    EXPECT_EQ(s.Tiles().Surface(2), surface);
    EXPECT_EQ(s.FindTile(5, 0), 2);
    EXPECT_EQ(s.GetTileBuffer(2), buffer);
    Mask a0 = 0, a1 = 0;
    a0 = s.Groups().AssignedOf(0);
    a1 = s.Groups().AssignedOf(1);
    EXPECT_EQ(a0, ~Mask{0});
    EXPECT_EQ(a1, Mask{1});
}

TEST(SingleWindowTest, OneTileToggleMarkedUnmarkedAndShowTileAloneRefusal) {
    Owner o;
    CSingleScreenDlg s({}, &o);
    s.SetCurrentGroup(0);
    Fill(s, 20);
    s.SetSplitMode(4);
    EXPECT_FALSE(s.ShowTileAlone(30));  // not assigned
    EXPECT_FALSE(s.ShowTileAlone(-1));
    EXPECT_EQ(Mode(s), 4);

    // A double click on tile 9 shows it alone and marks the toggle; the next goes back.
    s.SetLastClickedTile(9);
    s.ToggleChannelFull(FALSE);
    EXPECT_EQ(Mode(s), 0);
    EXPECT_EQ(Visible(s), Mask{1} << 9);
    EXPECT_EQ(s.Groups().PageOf(0), 9);
    EXPECT_TRUE(s.OneTileToggled());
    EXPECT_FALSE(s.Groups().PageHeldOf(0));
    EXPECT_EQ(o.splitButtons, std::vector<int>{0});
    s.ToggleChannelFull(FALSE);
    EXPECT_EQ(Mode(s), 4);
    EXPECT_EQ(Visible(s), Range(0, 15));
    EXPECT_FALSE(s.OneTileToggled());
    EXPECT_EQ(o.splitButtons.back(), 4);

    // Unmarked: the one-tile view is opened again instead of going back.
    s.SetLastClickedTile(12);
    s.ToggleChannelFull(TRUE);
    EXPECT_FALSE(s.OneTileToggled());
    s.SetLastClickedTile(13);
    s.ToggleChannelFull(TRUE);
    EXPECT_EQ(Visible(s), Mask{1} << 13);

    // No clicked tile and no marked view: only the page hold is cleared.
    s.SetGroupPageHold(TRUE);
    s.SetLastClickedTile(-1);
    s.ToggleChannelFull(FALSE);
    EXPECT_EQ(Visible(s), Mask{1} << 13);
    EXPECT_FALSE(s.Groups().PageHeldOf(0));
}

TEST(SingleWindowTest, TileRectanglesOfEverySplit) {
    struct Case {
        int w, h, border, mode, tile;
        RECT rc;
    };
    const Case cases[] = {
        {800, 600, 1, 0, 17, {1, 1, 799, 599}},          {1001, 600, 1, 4, 0, {1, 1, 249, 149}},
        {1001, 600, 1, 4, 3, {751, 1, 1000, 149}},  // last column ends at W - b
        {1001, 600, 1, 4, 31, {751, 451, 1000, 599}},    {1000, 600, 2, 3, 0, {2, 2, 331, 198}},  // W / 3 - b
        {1000, 600, 2, 3, 1, {335, 2, 664, 198}},     // 2 (W / 3) - b
        {1000, 600, 2, 3, 62, {668, 402, 998, 598}},  // position 62 mod 9 = 8
        {800, 600, 1, 2, 0, {1, 1, 599, 449}},           {800, 600, 1, 2, 3, {601, 301, 799, 449}},
        {800, 600, 1, 2, 4, {1, 451, 199, 599}},         {800, 600, 1, 2, 15, {601, 451, 799, 599}},
        {1920, 1080, 1, 8, 63, {1681, 946, 1919, 1079}}, {1920, 1080, 1, 7, 50, {275, 1, 547, 153}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << c.mode << " tile " << c.tile);
        CSingleScreenDlg s;
        s.SetScreenRect(10, 20, 10 + c.w, 20 + c.h, c.border, 0x969696);
        const RECT rc = s.TileRect(c.mode, c.tile);
        EXPECT_EQ(rc.left, c.rc.left);
        EXPECT_EQ(rc.top, c.rc.top);
        EXPECT_EQ(rc.right, c.rc.right);
        EXPECT_EQ(rc.bottom, c.rc.bottom);
    }
}

TEST(SingleWindowTest, PtzChannelFollowsSingleTilesPagesAndAClickInPlace) {
    Owner o;
    o.ptzSlot = 0;
    o.ptzChannel = 0;
    CSingleScreenDlg s({}, &o);
    s.SetCurrentGroup(0);
    Fill(s, 16);
    s.SetSplitMode(1);  // channel 0 shown: nothing moves
    EXPECT_TRUE(o.moves.empty());
    s.SetGroupPageHold(FALSE);
    s.SetSplitMode(1);  // tiles 4-7: the lowest shown channel of the slot
    ASSERT_EQ(o.moves.size(), 1u);
    EXPECT_EQ(o.moves[0].first, 4);
    EXPECT_EQ(s.TilePtzState(4), 2);  // older generation: the marker set here

    o.older = false;
    EXPECT_TRUE(s.ShowTileAlone(9));
    EXPECT_EQ(o.moves.back().first, 9);
    EXPECT_EQ(s.TilePtzState(9), -1);

    // A press and release on the same tile of split 4: the channel follows with pan/zoom cleared.
    s.SetSplitMode(4);
    const RECT rc = s.TileRect(4, 6);
    const CPoint in((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    s.OnLButtonDown(0, in);
    s.OnLButtonUp(0, CPoint(in.x + 3, in.y + 2));
    EXPECT_EQ(s.Tile(0, 6).channel, 6);  // nothing swapped
    EXPECT_EQ(o.moves.back(), (std::pair{6, true}));
}

TEST(SingleWindowTest, DragSwapsRecordsFocusMarkersAndSurfacesButNotInSplitZero) {
    Owner o;
    o.live[0] = 0xFFFF;
    CSingleScreenDlg s(o.Masks(), &o);
    s.SetCurrentGroup(0);
    Fill(s, 16);
    s.SetSplitMode(4);
    s.SetFocusTile(2);
    s.SetTilePtzState(2, 1);
    s.Tiles().PrepareSurface(2, VideoFormat::I420, 32, 16);
    CVideoSurface* surface = s.Tiles().Surface(2);
    const RECT from = s.TileRect(4, 2), to = s.TileRect(4, 13);
    const CPoint down(from.left + 5, from.top + 5);
    s.OnLButtonDown(0, down);
    EXPECT_TRUE(s.IsDragging());
    EXPECT_EQ(s.LastClickedTile(), 2);
    s.OnLButtonUp(0, CPoint(to.left + 5, to.top + 5));
    EXPECT_FALSE(s.IsDragging());
    EXPECT_EQ(s.Tile(0, 13).channel, 2);
    EXPECT_EQ(s.Tile(0, 2).channel, 13);
    EXPECT_EQ(s.FocusTile(), 13);
    EXPECT_EQ(s.TilePtzState(13), 1);
    EXPECT_EQ(s.TilePtzState(2), -1);
    EXPECT_EQ(s.Tiles().Surface(13), surface);

    // A double click toggles the one-tile view; in split 0 a press starts no drag.
    s.OnLButtonDown(0, down);
    s.OnLButtonUp(0, down);
    s.OnLButtonDblClk(0, down);
    EXPECT_EQ(Mode(s), 0);
    EXPECT_EQ(Visible(s), Mask{1} << 2);
    s.OnLButtonDown(0, down);
    EXPECT_FALSE(s.IsDragging());
    EXPECT_EQ(s.LastClickedTile(), -1);
    s.OnLButtonDblClk(0, down);  // back to the saved view
    EXPECT_EQ(Mode(s), 4);
}

TEST(SingleWindowTest, SplitBarButtonsSetTheSplitAndEveryOtherIdLeavesFullScreen) {
    Owner o;
    CSingleScreenDlg s({}, &o);
    s.SetScreenRect(0, 0, 800, 600, 3, 0x123456);
    MONITORINFOEX monitors[4];
    monitors[1].rcMonitor = RECT{0, 0, 1920, 1080};
    s.SetMonitorInfos(monitors);
    s.EnterFullScreen(1);
    EXPECT_TRUE(s.IsFullScreen());
    EXPECT_EQ(s.TileRect(0, 0).right, 1917);  // border kept
    for (int id = 21400; id <= 21408; ++id) s.OnSplitBarCommand(WPARAM(id), 0);
    EXPECT_EQ(o.singleSplits, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(s.IsFullScreen());
    for (int id : {21409, 21399, 0}) {
        s.EnterFullScreen(1);
        s.OnSplitBarCommand(WPARAM(id), 0);
        EXPECT_FALSE(s.IsFullScreen()) << id;
        EXPECT_EQ(s.ScreenRect().right, 800);
        EXPECT_EQ(s.Border(), 3);
        EXPECT_EQ(s.Colour(), 0x123456u);
    }
}

TEST(SingleWindowTest, SaveImageStartsShownTilesWithPicturesCopiedWithinTheirBuffers) {
    Owner o;
    CSingleScreenDlg s({}, &o);
    s.SetCurrentGroup(0);
    EXPECT_EQ(s.SaveImage("x"), 0);
    Fill(s, 26);
    s.SetSplitMode(4);
    s.SetGroupPageHold(FALSE);
    s.SetSplitMode(4);  // tiles 16-31, ten of them assigned
    std::vector<BYTE> buffer(64, 7);
    // Tile 16 (family 7) and tile 17 (family 9) have buffers, tile 18's pair no decode object.
    const int families[3] = {7, 9, 0};
    for (int t = 16; t < 19; ++t) {
        s.SetTileBuffer(t, buffer.data());
        s.SetTileInfo(t, 8, 4, DWORD(86400 + 3661), families[t - 16], int(buffer.size()));
        const SingleTileInfo r = s.Tile(0, t);
        if (t < 18) o.decoded[{r.slot, r.channel}] = BYTE(t);
    }
    EXPECT_EQ(s.SaveImage("x"), 2);
    ASSERT_EQ(o.shots.size(), 2u);
    EXPECT_EQ(o.shots[0].tile, 16);
    EXPECT_EQ(o.shots[0].picture, std::vector<BYTE>(buffer.size(), 16));  // bounded by the buffer
    EXPECT_EQ(o.shots[0].layout, 7);
    EXPECT_EQ(o.shots[0].family, 7);
    EXPECT_STREQ(o.shots[0].timeText, "1970-01-02  01:01:01");
    // Family 9's lines are unpadded: the layout code without a margin, its own plane order.
    EXPECT_EQ(o.shots[1].layout, 2);
    EXPECT_EQ(o.shots[1].family, 9);
    // A full table starts nothing.
    o.tableFull = true;
    EXPECT_EQ(s.SaveImage("x"), 0);
}

// Deinterlacing stays inside the tile's buffer: a picture larger than it is left alone.
TEST(SingleWindowTest, DeinterlaceIsBoundedByTheTilesBuffer) {
    Owner o;
    CSingleScreenDlg s({}, &o);
    s.SetCurrentGroup(0);
    Fill(s, 1);
    const SingleTileInfo r = s.Tile(0, 0);
    std::vector<BYTE> buffer(8 * 4 * 3);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = BYTE(i);
    const std::vector<BYTE> before = buffer;
    s.SetTileBuffer(0, buffer.data());
    s.SetTileInfo(0, 8, 4, 0, 7, int(buffer.size()));
    s.Deinterlace(r.slot, r.channel, 64, 48, TRUE, 0);  // would write far past the buffer
    EXPECT_EQ(buffer, before);
    s.Deinterlace(r.slot, r.channel, 8, 4, TRUE, 0);
    EXPECT_NE(buffer, before) << "a picture that fits is deinterlaced";
}

// The sound icon needs the PC's sound output, a kind and room; the PTZ marker at 130 needs room too. A
// covert draw marks an assigned tile's position as its own until the next picture.
TEST(SingleWindowTest, IconsFollowTheirRulesAndCovertTilesHoldTheirPosition) {
    Owner o;
    CSingleScreenDlg s({}, &o);
    s.SetCurrentGroup(0);
    Fill(s, 2);
    struct Case {
        bool audioOut;
        int kind, x, width;
        bool sound;
    } cases[] = {
        {true, 0, 40, 100, true},  {false, 0, 40, 100, false}, {true, -1, 40, 100, false},
        {true, 1, 84, 100, false}, {true, 1, 83, 100, true},
    };
    for (const Case& c : cases) {
        o.audioOut = c.audioOut;
        s.SetTileAudioIcon(0, c.kind, c.x, FALSE);
        EXPECT_EQ(s.OverlayOf(0, c.width).sound, c.sound) << c.audioOut << " " << c.kind << " " << c.x;
    }
    s.SetTilePtzState(1, 2);
    EXPECT_EQ(s.OverlayOf(1, 146).ptzState, 0);
    EXPECT_EQ(s.OverlayOf(1, 147).ptzState, 2);
    EXPECT_EQ(s.OverlayOf(1, 147).ptzX, 130);

    s.DrawTileNoUpdate(1);
    EXPECT_TRUE(s.Tiles().IsCovert(1));
    EXPECT_TRUE(s.PositionHoldsOwnPicture(1));
    s.DrawTileNoUpdate(5);  // no pair there
    EXPECT_FALSE(s.Tiles().IsCovert(5));
    s.DrawTileNoUpdate(64);
}

TEST(SingleWindowTest, APositionShowsNoOtherTilesPictureAfterAGroupSwitch) {
    CSingleScreenDlg s;
    s.SetDrawYuv(1);
    s.SetCurrentGroup(0);
    for (int i = 0; i < 65; ++i) s.AssignTile(i / 16, i % 16);  // (4, 0) is tile 0 of group 1
    std::vector<BYTE> picture(16 * 16 * 3 / 2, 0x80);
    auto draw = [&](int tile) {
        s.LockTile(tile);
        s.SetTileInfo(tile, 16, 16, 0, 1, int(picture.size()));
        s.SetTileBuffer(tile, picture.data());
        s.PrepareYuvSurface(tile, 16, 16);
        s.DrawTile(tile);
        s.UnlockTile(tile);
    };
    draw(0);
    EXPECT_TRUE(s.PositionHoldsOwnPicture(0));
    s.SelectGroup(1);
    EXPECT_FALSE(s.PositionHoldsOwnPicture(0));  // group 0's picture is still there
    draw(0);
    EXPECT_TRUE(s.PositionHoldsOwnPicture(0));
    s.SelectGroup(0);
    EXPECT_FALSE(s.PositionHoldsOwnPicture(0));

    // A picture larger than its buffer draws nothing.
    const int draws = s.Tiles().Draws(5);
    s.LockTile(5);
    s.SetTileInfo(5, 64, 64, 0, 1, int(picture.size()));
    s.SetTileBuffer(5, picture.data());
    s.PrepareYuvSurface(5, 64, 64);
    s.DrawTile(5);
    s.UnlockTile(5);
    EXPECT_EQ(s.Tiles().Draws(5), draws);
    EXPECT_FALSE(s.PositionHoldsOwnPicture(5));
}

struct Canvas {
    CBitmap bmp;
    CDC dc;
    Canvas(int w, int h, COLORREF fill) {
        bmp.CreateCompatibleBitmap(nullptr, w, h);
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    int Grey(int x, int y) const {
        const COLORREF p = dc.GetPixel(x, y);
        return (GetRValue(p) + GetGValue(p) + GetBValue(p)) / 3;
    }
};

// A light grey picture decoded into `tile` of the current group, as a decode loop draws it.
void DrawLight(CSingleScreenDlg& s, int tile, std::vector<BYTE>& picture) {
    constexpr int W = 352, H = 240;
    picture.assign(std::size_t(W) * H * 3 / 2, 128);
    std::fill(picture.begin(), picture.begin() + W * H, BYTE(200));
    s.LockTile(tile);
    s.SetTileInfo(tile, W, H, 0, 1, int(picture.size()));
    s.SetTileBuffer(tile, picture.data());
    s.PrepareYuvSurface(tile, W, H);
    s.DrawTile(tile);
    s.UnlockTile(tile);
}

TEST(SingleWindowPixels, PicturesHoldEmptyPositionsAndNoOtherTilesPictureAfterAGroupSwitch) {
    CSingleScreenDlg s;
    s.SetDrawYuv(1);
    s.SetCurrentGroup(0);
    s.SetScreenRect(0, 0, 160, 120, 1, 0x969696);
    for (int i = 0; i < 68; ++i) s.AssignTile(i / 16, i % 16);  // four pairs in group 1
    s.SetSplitMode(1);                                          // 2 x 2
    std::vector<BYTE> picture, other;
    DrawLight(s, 0, picture);
    const RECT all{0, 0, 160, 120};
    {
        Canvas c(160, 120, 0x0000FF);
        s.PaintTiles(&c.dc, all);
        EXPECT_GT(c.Grey(40, 30), 150);  // tile 0's picture
        EXPECT_LT(c.Grey(120, 30), 40);  // tile 1: empty (no stand-in picture: black)
    }
    {
        // Paint hold: what was on screen stays.
        s.SetTilePaintHold(0, TRUE);
        Canvas c(160, 120, 0x00FF00);
        s.PaintTiles(&c.dc, all);
        EXPECT_EQ(c.dc.GetPixel(40, 30), COLORREF(0x00FF00));
        s.SetTilePaintHold(0, FALSE);
    }
    {
        // Group 1's tile 0 has its pair and its picture bit, but position 0 still holds group 0's picture.
        s.SelectGroup(1);
        s.SetSplitMode(1);
        s.AssignTile(4, 0);
        Canvas c(160, 120, 0x0000FF);
        s.PaintTiles(&c.dc, all);
        EXPECT_LT(c.Grey(40, 30), 40);
        DrawLight(s, 0, other);
        s.PaintTiles(&c.dc, all);
        EXPECT_GT(c.Grey(40, 30), 150);
    }
    {
        // Split 9, last page of a full group: tile 63 in position 0, eight empty positions.
        s.SelectGroup(0);
        s.SetSplitMode(3);
        s.SetGroupPageHold(FALSE);
        for (int i = 0; i < 7; ++i) s.SetSplitMode(3);
        ASSERT_EQ(s.Groups().PageOf(0), 7);
        Canvas c(160, 120, 0x0000FF);
        s.PaintTiles(&c.dc, all);
        for (int k = 1; k < 9; ++k) {
            const RECT rc = s.TileRect(3, k);
            EXPECT_LT(c.Grey((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2), 40) << k;
        }
    }
    // The painting decides by the tile family code and the tile's own recorder.
    s.SetTileFamily(0, 5, 3);
    s.SetWholePictures(0, true);
    EXPECT_EQ(s.FactsOf(5).family, 3);
    EXPECT_TRUE(s.FactsOf(5).wholePictures);
    EXPECT_FALSE(s.FactsOf(16).wholePictures);  // slot 1
}

// Decode threads assign, draw and release while the GUI thread arranges, drags and switches groups
// and splits: no pair ever has two tiles, and nothing deadlocks.
TEST(SingleWindowTest, ManyDecodeThreadsAndTheGuiThreadKeepEveryPairInOneTile) {
    CSingleScreenDlg s;
    s.SetCurrentGroup(0);
    s.SetScreenRect(0, 0, 800, 600, 1, 0);
    constexpr int kThreads = 16, kPairsEach = 6, kRounds = 1500;
    std::atomic<bool> stop{false};
    std::atomic<int> duplicates{0}, running{kThreads};
    std::vector<std::thread> threads;
    // The pictures outlive the threads, as a decode object's buffer outlives its tiles: a record moved
    // by Arrange or a drag may still name a finished thread's picture until it is released.
    std::vector<std::vector<BYTE>> pictures(kThreads);
    for (int th = 0; th < kThreads; ++th) pictures[th].assign(8 * 8 * 3 / 2, BYTE(th));
    for (int th = 0; th < kThreads; ++th) {
        threads.emplace_back([&, th] {
            std::vector<BYTE>& picture = pictures[th];
            for (int round = 0; round < kRounds; ++round) {
                for (int p = 0; p < kPairsEach; ++p) {
                    const int slot = (th * kPairsEach + p) / 16 * 3 % 97,
                              channel = (th * kPairsEach + p) % 16;
                    s.AssignTile(slot, channel);
                    const int tile = s.FindTile(slot, channel);
                    if (tile >= 0) {
                        s.LockTile(tile);
                        s.SetTileInfo(tile, 8, 8, DWORD(round), 1, int(picture.size()));
                        s.SetTileBuffer(tile, picture.data());
                        s.PrepareYuvSurface(tile, 8, 8);
                        s.DrawTile(tile);
                        s.UnlockTile(tile);
                    }
                    if ((round + p + th) % 17 == 0) s.ReleaseTile(slot, channel);
                }
            }
            --running;
        });
    }
    std::thread checker([&] {
        while (!stop) {
            std::set<std::pair<int, int>> seen;
            for (const SingleTileInfo& r : s.Records())
                if (r.slot >= 0 && !seen.insert({r.slot, r.channel}).second) ++duplicates;
            std::this_thread::yield();
        }
    });
    auto gui = std::async(std::launch::async, [&] {
        for (int i = 0; i < 200 || running > 0; ++i) {
            s.ArrangeChannels();
            const RECT a = s.TileRect(4, 15), b = s.TileRect(4, 1);
            s.SetSplitMode(4);
            s.OnLButtonDown(0, CPoint(a.left + 2, a.top + 2));
            s.OnLButtonUp(0, CPoint(b.left + 2, b.top + 2));
            s.SelectGroup(i % 3 == 0 ? 1 : 0);
            s.SetSplitMode(i % 9);
        }
    });
    const bool done = gui.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    if (!done) {
        ADD_FAILURE() << "the GUI thread did not finish: deadlock";
        std::_Exit(1);
    }
    for (auto& t : threads) t.join();
    stop = true;
    checker.join();
    EXPECT_EQ(duplicates, 0);
    for (int g = 0; g < CSingleScreenDlg::kGroups; ++g) {
        Mask assigned = 0, fromRecords = 0;
        assigned = s.Groups().AssignedOf(g);
        for (int t = 0; t < CSingleScreenDlg::kTiles; ++t)
            if (s.Tile(g, t).slot >= 0) fromRecords |= Mask{1} << t;
        EXPECT_EQ(assigned, fromRecords) << g;
    }
}

// Two decode threads whose tile locks always overlap, each taking its tile before the other lets go
// of its own, as dozens of drawing channels do on a loaded machine: Arrange still gets in. A lock that
// let readers past a waiting Arrange kept the window frozen for as long as the drawing went on.
TEST(SingleWindowTest, ArrangeGetsInWhileDecodeThreadsKeepDrawing) {
    CSingleScreenDlg s;
    s.SetCurrentGroup(0);
    Fill(s, 2);
    std::atomic<bool> stop{false};
    // Each thread's count of its takes: a thread lets go only once the other has taken its tile
    // since, so one of them always holds.
    std::atomic<int> takes[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int th = 0; th < 2; ++th)
        threads.emplace_back([&, th] {
            while (!stop) {
                s.LockTile(th);
                ++takes[th];
                const int other = takes[1 - th];
                // A while later if the other cannot get its tile, so that a waiting Arrange is not
                // held off by this test itself.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
                while (takes[1 - th] == other && std::chrono::steady_clock::now() < giveUp && !stop)
                    std::this_thread::yield();
                s.UnlockTile(th);
            }
        });
    const auto rounds = [&] { return takes[0] + takes[1]; };
    while (rounds() < 10) std::this_thread::yield();
    auto arrange = std::async(std::launch::async, [&] { s.ArrangeChannels(); });
    const bool in = arrange.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    stop = true;
    arrange.wait();
    for (auto& t : threads) t.join();
    EXPECT_TRUE(in) << "Arrange waited 30 s behind the drawing threads";
}

}  // namespace
