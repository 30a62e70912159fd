// The queue item layouts of each family and the split a live request opens with.
#include <gtest/gtest.h>

#include <cstring>

#include "records/FrameQueueItem.h"
#include "live/MultiScreenDlg.h"
#include "protocol/LiveSplit.h"
#include "records/ModelFamily.h"

namespace {

// The family number alone does not settle the layout: MF_P6000 is kOlder at generation 0 but
// kP6000 at generation 1. MF_S5030 and family 0 have no layout, so the call returns false, and the
// loop then leaves the output value unchecked.
TEST(FrameQueueItemTest, EachFamilyHasItsLayout) {
    struct Case {
        int generation, family;
        bool known;
        FrameItemLayout layout;
    };
    const Case cases[] = {
        {0, MF_P6000, true, FrameItemLayout::kOlder},  {1, MF_K7000, true, FrameItemLayout::kMain},
        {1, MF_M7000, true, FrameItemLayout::kMain},   {1, MF_VX3020N, true, FrameItemLayout::kMain},
        {1, MF_TW7000, true, FrameItemLayout::kMain},  {1, MF_S7000, true, FrameItemLayout::kS7000},
        {1, MF_N2150, true, FrameItemLayout::kS7000},  {1, MF_VX3020, true, FrameItemLayout::kS7000},
        {1, MF_P7000, true, FrameItemLayout::kP7000},  {1, MF_P6000, true, FrameItemLayout::kP6000},
        {1, MF_S5030, false, FrameItemLayout::kOlder}, {1, 0, false, FrameItemLayout::kOlder},
    };
    for (const Case& c : cases) {
        FrameItemLayout got = FrameItemLayout::kOlder;
        EXPECT_EQ(FrameItemLayoutFor(c.generation, c.family, &got), c.known) << c.family;
        if (c.known) {
            EXPECT_EQ(got, c.layout) << c.family;
        }
    }
}

TEST(FrameQueueItemTest, PartsLieInLayoutOrderWithTheDataLastAndAZeroBehind) {
    FrameItemParts parts;
    // The first value, 1000, is 0x3E8, which is why the raw check further down expects E8 03 00 00
    // at the start of the block.
    parts.prefix = {1000, 7, 1, 1, 0};
    parts.info.channel = 3;
    parts.info.dataLength = 5;
    parts.p7000.channel = 2;
    // Five bytes take the terminator along with the four letters, so the name can be read back as
    // a string.
    std::memcpy(parts.p7000.cameraName, "Gate", 5);
    parts.header = ProtocolHeader::Make(18, 5);
    parts.header.SetCamID(3);
    const BYTE data[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};

    struct Case {
        FrameItemLayout layout;
        std::size_t head;
    };
    const std::size_t info = sizeof(FrameInfo);
    // A head is the sum of its parts: 12 for the prefix, 56 for the P7000 block, 16 for the
    // protocol header. So kOlder has 28 bytes and kP7000 has 84. kMain and kP6000 have equal
    // heads, so a size cannot tell a reader which layout it holds.
    const Case cases[] = {
        {FrameItemLayout::kOlder, 12 + 16},        {FrameItemLayout::kMain, info + 16},
        {FrameItemLayout::kS7000, 12 + info + 16}, {FrameItemLayout::kP7000, 12 + 56 + 16},
        {FrameItemLayout::kP6000, info + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        EXPECT_EQ(FrameItemHeadSize(c.layout), c.head);
        FrameBlockPtr item = MakeFrameItem(c.layout, parts, data, sizeof data);
        ASSERT_TRUE(item);
        // Size() counts the head and the data but not the zero behind them: 28 + 5 = 33 for
        // kOlder, with the zero at index 33. The block therefore has to own at least one byte more
        // than it reports.
        ASSERT_EQ(item->Size(), c.head + 5);
        EXPECT_EQ(0, std::memcmp(item->Data() + c.head, data, 5));
        EXPECT_EQ(item->Data()[c.head + 5], 0);
        // The header sits right before the data, in host order.
        DWORD w1 = 0;
        // The second header word starts 12 bytes before the data, at byte 16 for kOlder. Copying
        // it out avoids reading a DWORD through a pointer that may not be aligned.
        std::memcpy(&w1, item->Data() + c.head - 16 + 4, 4);
        EXPECT_EQ(w1, parts.header.w[1]);

        FrameItemView view;
        ASSERT_TRUE(ReadFrameItem(c.layout, *item, &view));
        EXPECT_EQ(view.size, 5u);
        // The view points into the block and holds no copy of the data, so the block has to
        // outlive it.
        EXPECT_EQ(view.data, item->Data() + c.head);
        EXPECT_EQ(view.parts.header.CamID(), 3);
    }

    // Family 2: the prefix's marks in the third word, the camera name at bytes 24-55 of P7000FrameInfo.
    FrameBlockPtr p7 = MakeFrameItem(FrameItemLayout::kP7000, parts, data, sizeof data);
    const BYTE* b = p7->Data();
    const BYTE prefix[12] = {0xE8, 0x03, 0, 0, 7, 0, 0, 0, 1, 1, 0, 0};  // little-endian host
    EXPECT_EQ(0, std::memcmp(b, prefix, 12));
    EXPECT_EQ(b[12], 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 12 + 24), "Gate");
}

TEST(FrameQueueItemTest, ABlockShorterThanItsHeadIsNotRead) {
    // The block is one byte short for kS7000 yet longer than the 28 bytes kOlder needs. The same
    // block is thus refused under one layout and read under the other: the limit follows the
    // layout asked for.
    FrameBlockPtr shortBlock = CFrameBlock::Make(FrameItemHeadSize(FrameItemLayout::kS7000) - 1);
    FrameItemView view;
    EXPECT_FALSE(ReadFrameItem(FrameItemLayout::kS7000, *shortBlock, &view));
    EXPECT_TRUE(ReadFrameItem(FrameItemLayout::kOlder, *shortBlock, &view));
}

TEST(LiveSplitTest, ChannelCountPicksModeButtonAndPages) {
    struct Case {
        int channels, mode, button, pages0, pages1, pages14;
    };
    // Counts 1 to 4, 5 to 8 and 9 to 16 form three groups, tested at their edges. The pages array
    // is indexed by mode, and a split that the group does not use has 0 pages.
    const Case cases[] = {
        {1, 1, 1, 4, 1, 0}, {4, 1, 1, 4, 1, 0},   {5, 5, 4, 8, 2, 0},
        {8, 5, 4, 8, 2, 0}, {9, 14, 8, 16, 4, 1}, {16, 14, 8, 16, 4, 1},
    };
    for (const Case& c : cases) {
        const LiveSplit& s = LiveSplitForChannels(c.channels);
        EXPECT_EQ(s.mode, c.mode) << c.channels;
        EXPECT_EQ(s.button, c.button) << c.channels;
        EXPECT_EQ(s.pages[0], c.pages0);
        EXPECT_EQ(s.pages[1], c.pages1);
        EXPECT_EQ(s.pages[14], c.pages14);
        EXPECT_EQ(SplitButtonOfMode(s.mode), s.button);
    }
    // The same tables as the screen model's for the count.
    for (int channels : {4, 6, 16}) {
        // A count of 6 is not in the table above, so this also covers a value inside a group. The
        // comparison is over raw bytes, so both arrays need the same element type and length.
        CMultiScreenDlg screen(0);
        screen.SetChannelCount(channels);
        EXPECT_EQ(0, std::memcmp(LiveSplitForChannels(channels).pages, screen.View().m_nPagesPerSplit,
                                 sizeof screen.View().m_nPagesPerSplit))
            << channels;
    }
    EXPECT_EQ(SplitButtonOfMode(4), 0);
    EXPECT_EQ(SplitButtonOfMode(0), 0);
}

}  // namespace
