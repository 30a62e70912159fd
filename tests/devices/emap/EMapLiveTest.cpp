// The e-map live popup's pure parts: the audio channel's position, the OSD texts and font, the VOL
// header patch, the repaint dispatch and the popup items as the reassembly makes them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "devices/emap/EMapLiveDlg.h"
#include "media/FfmpegBinding.h"
#include "media/FfmpegSteps.h"
#include "media/VideoThread.h"
#include "platform/sys/Clock.h"
#include "support/TestSupport.h"
#include "protocol/EMapLive.h"
#include "records/ModelFamily.h"

namespace {

// The result is a position among the set bits of the first mask, not a channel number, and -1 when
// the channel is not in it. The remembered channel is passed in and out through the pointer, with
// -1 for none.
TEST(EMapLivePopup, ChannelSlotChoosesTheShownChannelThenForgetsItWhenAbsent) {
    int audio = -1;
    // Channel 2 shown: among bits 0 and 2 it is the second.
    EXPECT_EQ(EMapChannelSlot(0x0005, 1 << 2, &audio), 1);
    EXPECT_EQ(audio, 2);
    // The same question again, now with channel 2 remembered instead of -1, must give the same
    // position.
    EXPECT_EQ(EMapChannelSlot(0x0005, 1 << 2, &audio), 1);
    EXPECT_EQ(EMapChannelSlot(0x0003, 1 << 2, &audio), -1);
    EXPECT_EQ(audio, -1);
    // The remembered channel is found even where the mask's other bits move it.
    audio = 5;
    // 0x8021 has bits 0, 5 and 15, so channel 5 is at position 1. The second mask still names
    // channel 2, which shows that a remembered channel goes before the shown one.
    EXPECT_EQ(EMapChannelSlot(0x8021, 1 << 2, &audio), 1);
    EXPECT_EQ(EMapChannelSlot(0x0000, 1 << 2, &audio), -1);
}

// The loops take the oldest item only once another is behind it; a backlog of 31 entries at a take
// starts catch-up, which the next key frame ends.
TEST(EMapLivePopup, OneQueuedItemWaitsAndThirtyOneEntriesStartCatchUp) {
    EMapFrameQueue q;
    // The item is added and the event set under the queue's lock, which a take on another thread
    // would contend for. The one-byte tag identifies the item when it comes out.
    const auto push = [&](BYTE tag) {
        CCsGuard lock(q.m_csQueue);
        q.m_pQueue->AddTail(CFrameBlock::Copy(&tag, 1));
        q.m_hEvent.SetEvent();
    };
    int count = -1;
    // With a timeout of 0 the take returns at once. The count it reports is two above the number
    // of items queued before the take: 2 for an empty queue, 3 for one item, 4 for two. It is
    // reported even when nothing is taken.
    EXPECT_FALSE(TakeEMapFrameItem(q, &count, 0));
    EXPECT_EQ(count, 2);
    push(1);
    EXPECT_FALSE(TakeEMapFrameItem(q, &count, 0));
    EXPECT_EQ(count, 3);
    push(2);
    FrameBlockPtr b = TakeEMapFrameItem(q, &count, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Data()[0], 1);
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(TakeEMapFrameItem(q, &count, 0));
    EXPECT_EQ(count, 3);
    // Item 2 and 28 more: 31 entries.
    for (BYTE t = 3; t <= 30; ++t) push(t);
    b = TakeEMapFrameItem(q, &count, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Data()[0], 2);
    EXPECT_EQ(count, 31);
    EXPECT_TRUE(EMapCatchUp(false, count, false));
    b = TakeEMapFrameItem(q, &count, 0);
    EXPECT_EQ(count, 30);

    const struct {
        bool catchUp;
        int count;
        bool key, want;
    } cases[] = {
        {false, 30, false, false},  // below the backlog
        {false, 31, false, true},   // the backlog starts it
        {true, 4, false, true},     // it lasts while the queue empties
        {true, 40, true, false},    // a key frame ends it
        {false, 31, true, false},   // and starts none
    };
    for (const auto& c : cases)
        EXPECT_EQ(EMapCatchUp(c.catchUp, c.count, c.key), c.want)
            << c.catchUp << " " << c.count << " " << c.key;
}

// The loop waits long for its next item when idle: the stop must end that wait. A take that finds the
// stop flag does not wait at all (this test would hang otherwise), while an item ready still comes;
// and a stop of a running idle loop, which sets the flag and the event under the queue lock, joins it.
TEST(EMapLivePopup, AStopEndsTheIdleLoopsWait) {
    EMapFrameQueue q;
    std::atomic<BYTE> stop{1};
    int count = -1;
    // The timeout is an hour in milliseconds, so returning because the time ran out cannot be
    // mistaken for returning because of the stop.
    EXPECT_FALSE(TakeEMapFrameItem(q, &count, 3600 * 1000, &stop));
    for (BYTE tag : {BYTE(1), BYTE(2)}) {
        CCsGuard lock(q.m_csQueue);
        q.m_pQueue->AddTail(CFrameBlock::Copy(&tag, 1));
    }
    FrameBlockPtr b = TakeEMapFrameItem(q, &count, 3600 * 1000, &stop);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Data()[0], 1);
    // Item 2 is now alone in the queue. Being the newest, it is not handed out, and with the stop
    // flag set there is no wait for a successor either.
    EXPECT_FALSE(TakeEMapFrameItem(q, &count, 3600 * 1000, &stop));

    // A waiting take ends at the stop.
    stop = 0;
    std::thread waiter([&] {
        int n = 0;
        while (!stop.load()) EXPECT_FALSE(TakeEMapFrameItem(q, &n, 3600 * 1000, &stop));
    });
    const int blocked = CClock::BlockedWaiters();
    ASSERT_TRUE(CClock::WaitForBlockedWaiters(blocked + 1, ztest::TimeLimit(10000)));
    {
        CCsGuard lock(q.m_csQueue);
        // The flag is set before the event. A take woken by the event with the flag still 0 could
        // start another hour's wait, and the join below would hang.
        stop = 1;
        q.m_hEvent.SetEvent();
    }
    waiter.join();
}

TEST(EMapLivePopup, TopTextsByFamilyAndSize) {
    struct Case {
        int family, channel, width, height;
        const char* text;
    };
    // The channel is shown from 1 with two digits, so 15 becomes CH16. Widths 176, 352 and 704 are
    // shown as 180, 360 and 720. Names depend on the family: 1920x1088 is 1080P for MF_VX3020 but
    // stays in numbers for MF_M7000, and 1280x720 is 720P for MF_VX3020N but not for MF_TW7000,
    // which shows widths 944 and 960 as 960H.
    const Case cases[] = {
        {MF_M7000, 0, 352, 240, "CH01  360x240"},     {MF_M7000, 3, 176, 144, "CH04  180x144"},
        {MF_K7000, 1, 704, 480, "CH02  720x480"},     {MF_M7000, 0, 720, 576, "CH01  720x576"},
        {MF_VX3020, 1, 1920, 1088, "CH02  1080P"},    {MF_VX3020N, 1, 1280, 720, "CH02  720P"},
        {MF_VX3020, 1, 704, 480, "CH02  720x480"},    {MF_TW7000, 0, 960, 576, "CH01  960H"},
        {MF_TW7000, 0, 944, 480, "CH01  960H"},       {MF_M7000, 0, 1920, 1088, "CH01  1920x1088"},
        {MF_TW7000, 15, 1280, 720, "CH16  1280x720"},
    };
    for (const Case& c : cases) {
        char text[260];
        EMapTopText(c.family, c.channel, c.width, c.height, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.family << " " << c.width;
    }
}

TEST(EMapLivePopup, OsdFontHeightAndReportedPoints) {
    // The figures fit a scale of 96 to 72: 13 points give 17.33, cut to 17, and 17 back gives
    // 12.75, cut to 12. A size of 13 is therefore reported as 12, while 9 gives exactly 12 high. A
    // negative font height asks for character height rather than cell height.
    EXPECT_EQ(EMapOsdFontHeight(13), -17);
    EXPECT_EQ(EMapOsdPointsOfHeight(-17), 12);
    EXPECT_EQ(EMapOsdFontHeight(9), -12);
}

TEST(EMapLivePopup, VolPatchWritesTheSizeFieldsAndTheInterlacedFlag) {
    struct Case {
        int width, height;
        BYTE bytes[5];
    };
    // For these sizes the second byte is the width over 16 (704 gives 0x2C, 352 gives 0x16) and
    // the fourth the height over 4 (480 gives 0x78, 240 gives 0x3C). The last byte changes from
    // 0x28 to 0x38 for heights 480 and 576, which is the interlaced flag.
    const Case cases[] = {
        {704, 480, {0x0A, 0x2C, 0x08, 0x78, 0x38}},
        {720, 576, {0x0A, 0x2D, 0x08, 0x90, 0x38}},
        {704, 240, {0x0A, 0x2C, 0x08, 0x3C, 0x28}},  // the template's own size
        {352, 240, {0x0A, 0x16, 0x08, 0x3C, 0x28}},
    };
    for (const Case& c : cases) {
        BYTE vol[kMpeg4VolBytes];
        // Each case patches a fresh copy, so no size is left over from the case before and the
        // template itself stays unchanged for the comparisons below.
        std::memcpy(vol, kMpeg4VolTemplate, sizeof vol);
        PatchMpeg4Vol(vol, c.width, c.height);
        EXPECT_EQ(0, std::memcmp(vol + 23, c.bytes, 5)) << c.width << "x" << c.height;
        // The patch may touch only bytes 23 to 27 of the 30; the 23 before and the 2 after must
        // still match the template.
        EXPECT_EQ(0, std::memcmp(vol, kMpeg4VolTemplate, 23));
        EXPECT_EQ(0, std::memcmp(vol + 28, kMpeg4VolTemplate + 28, 2));
    }
    // The template is the header written out by hand.
    const BYTE hand[30] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x02, 0x48,
                           0x0D, 0xC0, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x80,
                           0x00, 0x97, 0x53, 0x0A, 0x2C, 0x08, 0x3C, 0x28, 0x8C, 0x1F};
    EXPECT_EQ(0, std::memcmp(hand, kMpeg4VolTemplate, 30));
}

TEST(EMapLivePopup, PlanesAreCopiedRowByRowIntoTheStride) {
    // A decoder line of 8 bytes holding a 4-byte row: only the row's bytes reach the 6-byte stride.
    BYTE src[3 * 8];
    for (int i = 0; i < 24; ++i) src[i] = BYTE(i);
    BYTE dst[3 * 6];
    // 0xEE does not occur in the source, whose values are 0 to 23, so the two padding bytes of
    // each row show whether the copy wrote past the 4 bytes it was given.
    std::memset(dst, 0xEE, sizeof dst);
    CopyPlaneRows(dst, 6, src, 8, 4, 3);
    const BYTE want[18] = {0, 1, 2, 3, 0xEE, 0xEE, 8, 9, 10, 11, 0xEE, 0xEE, 16, 17, 18, 19, 0xEE, 0xEE};
    EXPECT_EQ(0, std::memcmp(dst, want, sizeof want));
}

TEST(EMapLivePopup, RepaintDispatch) {
    struct Case {
        const char* what;
        bool shown;
        bool linked;
        EMapLinkState link;
        EMapRepaint want;
    };
    auto st = [](int gen, bool live, bool loss, bool covert) {
        EMapLinkState s;
        s.connected = true;
        s.generation = gen;
        s.liveOn = live;
        s.videoLoss = loss;
        s.covert = covert;
        return s;
    };
    // The order of the tests matters. A shown picture wins without a link. Generation 0 is idle
    // whatever its flags say, generation 1 looks at loss and covert only while live is on, with
    // loss first, and generation 2 paints nothing.
    const Case cases[] = {
        {"picture shown", true, false, {}, EMapRepaint::kPicture},
        {"no link", false, false, {}, EMapRepaint::kNothing},
        {"older", false, true, st(0, false, true, true), EMapRepaint::kIdle},
        {"newer, live, loss", false, true, st(1, true, true, true), EMapRepaint::kVideoLoss},
        {"newer, live, covert", false, true, st(1, true, false, true), EMapRepaint::kCovert},
        {"newer, live", false, true, st(1, true, false, false), EMapRepaint::kIdle},
        {"newer, live off", false, true, st(1, false, true, true), EMapRepaint::kIdle},
        {"other generation", false, true, st(2, true, false, false), EMapRepaint::kNothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseEMapRepaint(c.shown, c.linked ? &c.link : nullptr), c.want) << c.what;
}

TEST(EMapLivePopup, ItemsReadBackAsTheReassemblyMakesThemAndShortOnesAreRefused) {
    char site[kEMapSiteNameSize] = {};
    std::snprintf(site, sizeof site, "Lobby");
    const BYTE data[5] = {1, 2, 3, 4, 5};
    struct Case {
        FrameItemLayout layout;
        const char* what;
    };
    const Case cases[] = {{FrameItemLayout::kOlder, "older"},
                          {FrameItemLayout::kMain, "plain"},
                          {FrameItemLayout::kS7000, "prefixed"},
                          {FrameItemLayout::kP7000, "P7000"},
                          {FrameItemLayout::kP6000, "P6000"}};
    for (const Case& c : cases) {
        FrameItemParts parts;
        parts.prefix.dataLength = 5;
        parts.prefix.liveSeq = 7;
        parts.info.channel = 3;
        parts.info.width = 704;
        parts.info.height = 480;
        parts.info.size20 = 5;
        // The width here differs from the 704 in info, so a reader that took one part for the
        // other would be caught.
        parts.p7000.width = 352;
        parts.header.w[1] = 0x12345678;
        FrameBlockPtr item = MakeEMapFrameItem(c.layout, parts, site, data, sizeof data);
        ASSERT_TRUE(item) << c.what;
        EMapItemView v;
        ASSERT_TRUE(ReadEMapFrameItem(c.layout, *item, &v)) << c.what;
        EXPECT_STREQ(v.siteName, "Lobby") << c.what;
        EXPECT_EQ(v.size, sizeof data) << c.what;
        EXPECT_EQ(0, std::memcmp(v.data, data, sizeof data)) << c.what;
        EXPECT_EQ(v.parts.header.w[1], 0x12345678u) << c.what;
        // Parts are compared only for the layouts listed in these conditions, while the header
        // word, site name and data are compared for all five.
        if (c.layout == FrameItemLayout::kMain || c.layout == FrameItemLayout::kS7000) {
            EXPECT_EQ(v.parts.info.channel, 3) << c.what;
            EXPECT_EQ(v.parts.info.width, 704) << c.what;
        }
        if (c.layout == FrameItemLayout::kS7000 || c.layout == FrameItemLayout::kOlder) {
            EXPECT_EQ(v.parts.prefix.liveSeq, 7u) << c.what;
        }
        if (c.layout == FrameItemLayout::kP7000) {
            EXPECT_EQ(v.parts.p7000.width, 352) << c.what;
        }
        // One byte short of the head is no item.
        FrameBlockPtr shortItem = CFrameBlock::Make(FrameItemHeadSize(c.layout) + kEMapSiteNameSize - 1);
        EXPECT_FALSE(ReadEMapFrameItem(c.layout, *shortItem, &v)) << c.what;
    }
    // A site name without its terminator is cut inside its field.
    char full[kEMapSiteNameSize];
    std::memset(full, 'A', sizeof full);
    FrameBlockPtr item = MakeEMapFrameItem(FrameItemLayout::kMain, FrameItemParts{}, full, nullptr, 0);
    EMapItemView v;
    ASSERT_TRUE(ReadEMapFrameItem(FrameItemLayout::kMain, *item, &v));
    EXPECT_EQ(std::strlen(v.siteName), std::size_t(kEMapSiteNameSize - 1));
    EXPECT_EQ(v.size, 0u);
}

// The popup without a window: a connected recorder of one family, the program's FFmpeg binding.
struct EMapLiveFakeOwner : IEMapPopupOwner, IVideoThreadHost {
    CFfmpegBinding ffmpeg;
    CCriticalSection openLock;
    int family = MF_M7000;
    EMapLiveFakeOwner() { ffmpeg.Bind(); }
    int LinkedSlot() const override { return 0; }
    bool LinkState(int, EMapLinkState* out) const override {
        *out = EMapLinkState{};
        out->connected = true;
        out->generation = 1;
        out->family = family;
        out->liveOn = true;
        return true;
    }
    IVideoThreadHost* DecodeHost() override { return this; }
    bool HasAudioOut() const override { return false; }
    bool HasLinkAudio() const override { return false; }
    bool PushLinkAudio(FrameBlockPtr) override { return false; }
    int ScreenMode() const override { return 1; }
    // Gives 1 and the family, the same values LinkState reports as generation and family, so the
    // two answers agree.
    bool SlotSource(int, int* g, int* f) const override {
        *g = 1;
        *f = family;
        return true;
    }
    int ScreenSource(int) const override { return 1; }
    void LocalPlaySource(int* g, int* f) const override { *g = *f = 0; }
    void SetScreenTileBuffer(int, int, BYTE*) override {}
    const CFfmpegBinding* Ffmpeg() const override { return &ffmpeg; }
    CCriticalSection* FFmpegOpenLock() override { return &openLock; }
};

// The lock is released before the event is set, so a loop woken by it does not run straight into a
// lock still held here.
void EMapLivePush(CEMapLiveDlg& p, FrameBlockPtr item) {
    EMapFrameQueue& q = p.FrameQueue();
    {
        CCsGuard lock(q.m_csQueue);
        q.m_pQueue->AddTail(std::move(item));
    }
    q.m_hEvent.SetEvent();
}

// Takes the lock because the decode thread may be changing the queue. This counts real items,
// without the two extra that a take reports.
int EMapLiveQueued(CEMapLiveDlg& p) {
    EMapFrameQueue& q = p.FrameQueue();
    CCsGuard lock(q.m_csQueue);
    return q.m_pQueue->ItemCount();
}

// The size fields and the real number of data bytes are separate arguments so that an item can
// claim more than it carries. The data is zeros, and the numbers are narrowed to their field
// types: channel 200 still fits its byte.
FrameBlockPtr EMapLiveItem(FrameItemLayout layout, int channel, int kind, int width, int height, DWORD size20,
                           std::size_t dataBytes, DWORD prefixLength = 0, DWORD dataLength = 0) {
    FrameItemParts parts;
    parts.info.channel = BYTE(channel);
    parts.info.frameKind = BYTE(kind);
    parts.info.width = WORD(width);
    parts.info.height = WORD(height);
    parts.info.size20 = size20;
    parts.info.dataLength = dataLength;
    parts.prefix.dataLength = prefixLength;
    char site[kEMapSiteNameSize] = "Gate";
    std::vector<BYTE> data(dataBytes, 0);
    return MakeEMapFrameItem(layout, parts, site, data.data(), data.size());
}

TEST(EMapLivePopupLoop, OneQueuedItemWaitsForItsSuccessor) {
    EMapLiveFakeOwner owner;
    CEMapLiveDlg popup(&owner, nullptr);
    ASSERT_TRUE(popup.StartDecodeThread(0, 0, 1, MF_M7000));
    EMapLivePush(popup, EMapLiveItem(FrameItemLayout::kMain, 0, 1, 352, 240, 16, 16));
    EMapLivePush(popup, EMapLiveItem(FrameItemLayout::kMain, 0, 1, 352, 240, 16, 16));
    // The older of the two goes; the newer stays until a third comes.
    ASSERT_TRUE(ztest::WaitUntil([&] { return popup.m_nTaken.load() == 1; }));
    EXPECT_EQ(EMapLiveQueued(popup), 1);
    EMapLivePush(popup, EMapLiveItem(FrameItemLayout::kMain, 0, 1, 352, 240, 16, 16));
    ASSERT_TRUE(ztest::WaitUntil([&] { return popup.m_nTaken.load() == 2; }));
    EXPECT_EQ(EMapLiveQueued(popup), 1);
    EXPECT_EQ(popup.m_nChannelMask.load(), 1);
    popup.StopDecodeThread();
    EXPECT_FALSE(popup.DecodeThreadRunning());
    EXPECT_EQ(popup.Slot(), -1);
    EXPECT_EQ(EMapLiveQueued(popup), 0);  // what was left is freed with the stop
}

TEST(EMapLivePopupLoop, HostileItemsAreDroppedAndTheLoopGoesOn) {
    struct Case {
        const char* what;
        int family;
        FrameItemLayout layout;
        int channel, kind, width, height;
        DWORD size20;
        std::size_t data;
        DWORD prefixLength, dataLength;
    };
    // These claims exceed the bytes sent or name a size or channel to be refused: 0xFFFFF is
    // 1048575 bytes claimed against 64 present, the prefix claims 5000000 against 16, and the
    // P6000 item 7000000 against 64.
    const Case cases[] = {
        {"coded size past the data", MF_M7000, FrameItemLayout::kMain, 0, 0, 352, 240, 0xFFFFF, 64, 0, 0},
        {"size refused", MF_M7000, FrameItemLayout::kMain, 0, 0, 640, 480, 16, 16, 0, 0},
        {"channel past 15", MF_M7000, FrameItemLayout::kMain, 200, 0, 352, 240, 16, 16, 0, 0},
        {"zero size", MF_TW7000, FrameItemLayout::kMain, 0, 0, 0, 0, 16, 16, 0, 0},
        {"K7000 past the data", MF_K7000, FrameItemLayout::kMain, 0, 0, 352, 240, 64, 16, 0, 0},
        {"prefix length past the data", MF_S7000, FrameItemLayout::kS7000, 0, 0, 352, 240, 16, 16, 5000000,
         0},
        {"P6000 shorter than its header", MF_P6000, FrameItemLayout::kP6000, 0, 1, 352, 240, 0, 16, 0, 16},
        {"P6000 past the staging buffer", MF_P6000, FrameItemLayout::kP6000, 0, 1, 352, 240, 0, 64, 0,
         7000000},
        {"garbage key frame", MF_VX3020, FrameItemLayout::kS7000, 0, 0, 1920, 1080, 64, 64, 64, 0},
    };
    for (const Case& c : cases) {
        // Owner and popup are new for each case, so the counters start again and one case cannot
        // affect the next.
        EMapLiveFakeOwner owner;
        owner.family = c.family;
        CEMapLiveDlg popup(&owner, nullptr);
        ASSERT_TRUE(popup.StartDecodeThread(0, 0, 1, c.family)) << c.what;
        for (int i = 0; i < 3; ++i)
            EMapLivePush(popup, EMapLiveItem(c.layout, c.channel, c.kind, c.width, c.height, c.size20, c.data,
                                             c.prefixLength, c.dataLength));
        // A block too short to be an item at all.
        EMapLivePush(popup, CFrameBlock::Make(8));
        // The newest item is never taken, so this one is needed to push the short block out. Five
        // are queued in all: three bad ones, the short block and this, which makes 4 the final
        // count of taken items.
        EMapLivePush(popup, EMapLiveItem(c.layout, 0, 1, 352, 240, 16, 16, 16, 16));
        EXPECT_TRUE(ztest::WaitUntil([&] { return popup.m_nTaken.load() == 4; })) << c.what;
        EXPECT_TRUE(popup.DecodeThreadRunning()) << c.what;
        // Being taken is not being shown: the four items leave the queue, but none of them may
        // count as a picture.
        EXPECT_EQ(popup.m_nShown.load(), 0u) << c.what;
        popup.StopDecodeThread();
    }
}

}  // namespace
