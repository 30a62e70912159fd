// The Multi and Single screen models: masks, tile map, split modes and pages with their page search,
// and the audio focus the live and play reassembly ask for.
#include <gtest/gtest.h>

#include <map>

#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"

namespace {

// Passes null for the first output and takes only the visible mask, where bit n stands for tile n.
WORD Visible(const CMultiScreenDlg& s) {
    WORD v = 0;
    s.GetSplitState(nullptr, &v);
    return v;
}

// SetChannelMask returns whether the mask changed. Its second argument separately decides whether
// the tile map goes back to tile n showing channel n.
TEST(MultiScreenTest, ChannelMaskReportsChangesAndResetsTheMapOnlyWhenAsked) {
    CMultiScreenDlg s(0);
    // Only tiles 0 and 3 trade places, so a reset shows on both of them.
    const signed char swapped[16] = {3, 1, 2, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    s.SetTileChannels(swapped);
    EXPECT_TRUE(s.SetChannelMask(0x1000F, false));  // only the low 16 bits count
    EXPECT_EQ(s.GetChannelMask(), 0x000F);
    EXPECT_EQ(s.GetVideoMask(), 0x000F);
    EXPECT_FALSE(s.SetChannelMask(0x000F, false));
    EXPECT_TRUE(s.SetChannelMask(0, false));
    // Clearing the mask without the reset flag leaves the custom map alone, so tile 0 still shows
    // channel 3.
    EXPECT_EQ(s.GetTileChannel(0), 3);
    // The mask is already 0 here, so the reset has to happen even when the call changes nothing in
    // the mask.
    s.SetChannelMask(0, true);
    EXPECT_EQ(s.GetTileChannel(0), 0);
    EXPECT_EQ(s.GetTileChannel(3), 3);
}

// Each row chooses the mode once and then `choices` more times. The first choice also looks for a
// page holding a present channel. With channels 12 and 13 in four-tile pages that is page 3, tiles
// 12-15, hence 0xF000. With nothing present the result is false, yet page 0 is still shown.
TEST(MultiScreenTest, SplitModesTurnPagesAndSearchForAPresentChannel) {
    struct Case {
        const char* what;
        int channels;
        WORD present;
        int mode;
        int choices;  // how many times the mode is chosen, page hold clear
        int page;
        WORD visible;
        bool result;
    };
    // Six tiles over 16 channels make three pages, so two further choices reach tiles 12-15 and a
    // third wraps to page 0. Eight channels in four-tile pages wrap after two.
    const Case cases[] = {
        {"16 channels, mode 2 twice more", 16, 0xFFFF, 2, 2, 2, 0xF000, true},
        {"16 channels, mode 2 thrice more", 16, 0xFFFF, 2, 3, 0, 0x003F, true},
        {"8 channels, mode 1 twice more", 8, 0x00FF, 1, 2, 0, 0x000F, true},
        {"8 channels, eight tiles", 8, 0x00FF, 5, 0, 0, 0x00FF, true},
        {"4 channels, sixteen tiles", 4, 0x000F, 14, 0, 0, 0xFFFF, true},
        {"only 12 and 13 present, mode 1", 16, 0x3000, 1, 0, 3, 0xF000, true},
        {"9 channels, nine tiles bounded", 9, 0x01FF, 6, 0, 0, 0x01FF, true},
        {"nothing present", 16, 0x0000, 1, 0, 0, 0x000F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMultiScreenDlg s(0);
        s.SetChannelCount(c.channels);
        s.SetChannelMask(c.present, false);
        // A new screen holds its page, so the hold must be cleared before the repeated choices can
        // turn it.
        s.HoldPageAdvance(false);
        bool result = s.SetSplitMode(c.mode);
        // Each choice overwrites the result, so the row checks what the last one returned.
        for (int i = 0; i < c.choices; ++i) result = s.SetSplitMode(c.mode);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s.View().Page(), c.page);
        EXPECT_EQ(Visible(s), c.visible);
    }
    // With the page advance held, choosing the mode again changes nothing.
    CMultiScreenDlg held(1);
    held.SetChannelMask(0xFFFF, false);
    held.SetSplitMode(1);
    // Without the hold this second choice would turn to page 1, tiles 4-7.
    held.SetSplitMode(1);
    EXPECT_EQ(held.View().Page(), 0);
}

// The index counts only the set bits below the focus channel. Mask 0b1010 holds channels 1 and 3,
// so focus 3 gives index 1. With no focus the lowest channel, 1, is taken as the focus and gives
// index 0. Focus 2 is outside the mask, which gives -1 and leaves the focus where it was.
TEST(MultiScreenTest, FocusIndexFollowsThePlainRule) {
    struct Case {
        int focusBefore;
        int result, focusAfter;
    };
    const Case cases[] = {{-1, 0, 1}, {3, 1, 3}, {2, -1, 2}};
    for (const Case& c : cases) {
        CMultiScreenDlg s(0);
        s.SetFocusChannel(c.focusBefore);
        EXPECT_EQ(s.GetFocusIndex(0b1010), c.result) << c.focusBefore;
        EXPECT_EQ(s.FocusChannel(), c.focusAfter) << c.focusBefore;
    }
    CMultiScreenDlg none(0);
    // Bit 16 lies beyond the sixteen channels, so the mask counts as empty and no focus is taken
    // from it.
    EXPECT_EQ(none.GetFocusIndex(0x10000), -1);
    EXPECT_EQ(none.FocusChannel(), -1);
}

TEST(MultiScreenTest, FocusVisibilityFollowsSplitPageAndFamily) {
    CMultiScreenDlg s(0);
    s.SetChannelMask(0xFFFF, false);
    s.SetSplitMode(1);  // tiles 0-3
    s.SetFocusChannel(2);
    EXPECT_TRUE(s.IsFocusVisible(0x0004));
    EXPECT_FALSE(s.IsFocusVisible(0x0008));  // focus not in the mask
    // Channel 5 is in the mask passed next, but it sits on page 1 while tiles 0-3 are shown, so it
    // is not visible.
    s.SetFocusChannel(5);
    EXPECT_FALSE(s.IsFocusVisible(0x0020));

    // SetFocusMask walks the focus to a shown channel of the mask and remembers the mask.
    DWORD last = 0;
    // The remembered mask is 0, so 0x0022 counts as new. It holds channels 1 and 5, and only
    // channel 1 is on the page, so the focus moves from 5 to 1.
    s.SetFocusMask(0x0022, &last);
    EXPECT_EQ(s.FocusChannel(), 1);
    EXPECT_EQ(last, 0x0022u);
    s.SetFocusChannel(5);
    s.SetFocusMask(0x0022, &last);  // unchanged mask: nothing moves
    EXPECT_EQ(s.FocusChannel(), 5);

    // Family 6 counts only present channels; a mask with none shown leaves no focus.
    CMultiScreenDlg n2150(1);
    n2150.SetSourceFamily(6);
    n2150.SetChannelMask(0x00F0, false);
    // Only channels 4-7 are present, so the page search turns to page 1 and channel 4 becomes the
    // first one shown.
    n2150.SetSplitMode(1);
    DWORD lastN = 0;
    n2150.SetFocusMask(0x00FF, &lastN);
    // The mask is remembered after filtering: 0x00FF cut to the present channels is 0x00F0.
    EXPECT_EQ(lastN, 0x00F0u);
    EXPECT_EQ(n2150.FocusChannel(), 4);

    // Family 3 hears only a one-tile view.
    CMultiScreenDlg p6000(2);
    p6000.SetSourceFamily(3);
    p6000.SetChannelMask(0xFFFF, false);
    p6000.SetFocusChannel(0);
    // The sixteen-tile split is still in force, so channel 0 is on view and in the mask and is
    // refused only because of the family.
    EXPECT_FALSE(p6000.IsFocusVisible(1));
    p6000.SetSplitMode(0);
    EXPECT_TRUE(p6000.IsFocusVisible(1));
}

TEST(MultiScreenTest, OneTileViewNamesItsChannel) {
    CMultiScreenDlg s(0);
    s.SetChannelMask(0xFFFF, false);
    const signed char map[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    s.SetTileChannels(map);
    // Sixteen tiles are on view, so there is no single channel to name.
    EXPECT_EQ(s.GetFirstVisibleChannel(), -1);
    // In the one-tile mode the page number is the tile number, so page 6 shows tile 6 and, through
    // the map, channel 6.
    EXPECT_TRUE(s.SetSplitModePage(0, 6));
    EXPECT_EQ(s.GetFirstVisibleChannel(), 6);
    int pos = -1;
    // The mask holds channels 4 and 6. The position counts set bits from the lowest, so channel 6
    // is at 1; a mask without channel 6 gives -1.
    EXPECT_EQ(s.GetSingleTileChannel(0b1010000, &pos), 6);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(s.GetSingleTileChannel(0b0010000, &pos), -1);
    EXPECT_EQ(s.GetVisibleChannelMask(), 1 << 6);
}

TEST(MultiScreenTest, FrameMarksAndEventsSetTheirBits) {
    CMultiScreenDlg s(0);
    // A frame marks its channel as present as well as new; clearing the new-frame mask afterwards
    // is a separate step.
    s.MarkChannelFrame(3);
    EXPECT_EQ(s.GetChannelMask(), 0x8);
    EXPECT_EQ(s.GetNewFrameMask(), 0x8);
    s.ClearNewFrameMask();
    EXPECT_EQ(s.GetNewFrameMask(), 0);
    // Emptied first, so that the bit found below can come only from MarkChannelVideo.
    s.SetVideoMask(0);
    s.MarkChannelVideo(4);
    EXPECT_EQ(s.GetVideoMask(), 0x10);
    s.SetEventChannels(0x8001);
    EXPECT_EQ(s.m_bChannelEvent[15], 1);
    s.ClearChannelEvents();
    EXPECT_EQ(s.m_bChannelEvent[15], 0);
}

// Stands in for the connections: maps a slot to the channels it streams. A slot without an entry
// has no connection, which differs from an entry of 0, a connection that streams nothing.
struct Recorders {
    std::map<int, WORD> liveMask;
    // The callback captures this object by pointer and reads the map at each call. The object must
    // therefore outlive the screen, and a test can change a mask after the screen is built.
    CSingleScreenDlg::LiveMaskOf Fn() {
        return [this](int slot, WORD* mask) {
            auto it = liveMask.find(slot);
            if (it == liveMask.end()) return false;
            *mask = it->second;
            return true;
        };
    }
};

// An assignment takes the first free tile, starting with the current group. FindTile looks only in
// that group, while FindTileAnyGroup and ReleaseTile reach the others too.
TEST(SingleScreenTest, TilesAreGivenInGroupOrderAndReleasedOnce) {
    CSingleScreenDlg s;
    s.SetCurrentGroup(0);
    s.AssignTile(2, 0);
    s.AssignTile(2, 1);
    s.AssignTile(2, 0);  // already has a tile
    EXPECT_EQ(s.FindTile(2, 0), 0);
    EXPECT_EQ(s.FindTile(2, 1), 1);
    std::uint64_t assigned = 0;
    assigned = s.Groups().AssignedOf(s.CurrentGroup());
    EXPECT_EQ(assigned, 0x3u);

    // Slots 5-8 with 16 channels each make 64 pairs. Two tiles of group 0 are taken, so 62 pairs
    // fit there and the last two, (8, 14) and (8, 15), land on tiles 0 and 1 of group 1.
    for (int i = 0; i < 64; ++i) s.AssignTile(5 + i / 16, i % 16);  // fills group 0, spills into 1
    int group = -1;
    EXPECT_EQ(s.FindTileAnyGroup(8, 15, &group), 1);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(s.FindTile(8, 15), -1);

    s.ReleaseTile(8, 15);  // found in another group
    assigned = s.Groups().AssignedOf(1);
    EXPECT_EQ(assigned, 0x1u);
    EXPECT_EQ(s.Tile(1, 1).slot, -1);
    s.ReleaseTile(9, 9);  // unknown pair
    s.ReleaseTile(2, 1);
    EXPECT_EQ(s.FindTile(2, 1), -1);
    s.AssignTile(9, 9);  // the freed tile is the first free one
    EXPECT_EQ(s.FindTile(9, 9), 1);
}

// The tiles hold (2, 0), (2, 2) and (3, 2), so slots 2 and 3 share channel number 2 and the slot
// must match as well as the mask.
TEST(SingleScreenTest, FocusNamesTheTileOfTheSlotAmongTheMask) {
    Recorders rec;
    rec.liveMask[2] = 0x0005;
    CSingleScreenDlg s(rec.Fn());
    s.SetCurrentGroup(0);
    s.AssignTile(2, 0);
    s.AssignTile(2, 2);
    s.AssignTile(3, 2);
    EXPECT_EQ(s.GetFocusIndex(0x5, 2), -1);  // no focus yet
    s.SetFocusTile(1);
    EXPECT_EQ(s.GetFocusChannel(0x5, 2), 2);
    // Mask 0x5 holds channels 0 and 2, so the focused channel 2 has index 1.
    EXPECT_EQ(s.GetFocusIndex(0x5, 2), 1);
    EXPECT_EQ(s.GetFocusIndex(0x5, 3), -1);
    EXPECT_EQ(s.GetFocusIndex(0x1, 2), -1);
    EXPECT_TRUE(s.IsFocusVisible());
    // The state tells three cases apart: 2 for a tile whose channel is in its slot's live mask, 0
    // for an assigned tile without a connection, -1 for an empty tile.
    EXPECT_EQ(s.GetTileState(1), 2);
    EXPECT_EQ(s.GetTileState(2), 0);  // slot 3 has no connection
    EXPECT_EQ(s.GetTileState(5), -1);

    // The tile of slot 3 streams nothing: the ring walk from it wraps round to tile 0.
    s.SetFocusTile(2);
    EXPECT_FALSE(s.IsFocusVisible());
    s.AdvanceFocusToVisible();
    EXPECT_EQ(s.FocusTile(), 0);
    // Slot 2 still answers but streams nothing, so the walk finds no tile and the focus is
    // dropped.
    rec.liveMask[2] = 0;
    s.AdvanceFocusToVisible();
    EXPECT_EQ(s.FocusTile(), -1);
}

TEST(SingleScreenTest, SplitModeSearchesForAPageWithATile) {
    CSingleScreenDlg s;
    s.SetCurrentGroup(0);
    EXPECT_FALSE(s.SetSplitMode(1));  // nothing assigned
    for (int i = 0; i < 11; ++i) s.AssignTile(1, i);
    // Tiles are handed out from 0 upwards, so the way to leave only tile 10 occupied is to fill
    // 0-10 and release the first ten.
    for (int i = 0; i < 10; ++i) s.ReleaseTile(1, i);  // only tile 10 stays
    // Tile 10 lies on page 2 of the four-tile split, tiles 8-11, which gives the mask 0xF shifted
    // by 8.
    EXPECT_TRUE(s.SetSplitMode(1));
    int mode = -1;
    std::uint64_t visible = 0;
    mode = s.Groups().SplitMode(), visible = s.Groups().Visible();
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(visible, 0xFull << 8);
    // The split belongs to the current group alone: group 1 keeps its initial mode 8, with all 64
    // tiles visible.
    mode = s.Groups().ModeOf(1), visible = s.Groups().VisibleOf(1);
    EXPECT_EQ(mode, 8);
    EXPECT_EQ(visible, ~0ull);
}

}  // namespace
