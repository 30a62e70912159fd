// The FFmpeg decode loops judged by FFmpeg itself: the simulated recorder's clips, written into live
// units by its own unit writer and reassembled by the connection's live stream, are decoded by the
// loops into the screen models' tiles; every picture a tile is asked to draw equals FFmpeg's own decode
// of that channel's clip (exact in YUV, against libswscale in RGB), deinterlaced and stored as the
// screens do, and differs from the other channel's clip. Then the error paths: corrupt bytes, an
// unbound library, and the tile texts.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "media/FfmpegBinding.h"
#include "media/FfmpegLoops.h"
#include "media/H264HeaderWriter.h"
#include "media/TileScreen.h"
#include "media/VideoThread.h"
#include "platform/sys/Clock.h"
#include "protocol/LiveStream.h"
#include "records/ModelFamily.h"
#include "protocol/PayloadSource.h"
#include "sim/SimLiveUnits.h"
#include "sim/clips/FamilyStreams.h"
#include "support/FfmpegReference.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

using namespace ztest;

namespace {

constexpr int kSlot = 3;

enum class View { kMulti, kSingle };

// Screens that keep a copy of every picture they are asked to draw.
struct RecordingMulti : CMultiScreenDlg {
    RecordingMulti() : CMultiScreenDlg(0) {}
    std::mutex m;
    std::map<int, std::vector<Picture>> drawn;  // by channel
    void DrawTile(int tile) override {
        const int w = m_nChannelWidth[tile], h = m_nChannelHeight[tile];
        BYTE yuv = 1;
        GetDrawMode(&yuv);
        const std::size_t n = yuv ? std::size_t(w) * h * 3 / 2 : std::size_t(w) * h * 3;
        if (const BYTE* b = GetTileBuffer(tile)) {
            std::lock_guard<std::mutex> lock(m);
            drawn[tile].emplace_back(b, b + n);
        }
        CMultiScreenDlg::DrawTile(tile);
    }
};

struct RecordingSingle : CSingleScreenDlg {
    std::mutex m;
    std::map<int, std::vector<Picture>> drawn;  // by channel
    void DrawTile(int tile) override {
        const SingleTileInfo& t = Tile(CurrentGroup(), tile);
        BYTE yuv = 1;
        GetDrawMode(&yuv);
        const std::size_t n =
            yuv ? std::size_t(t.width) * t.height * 3 / 2 : std::size_t(t.width) * t.height * 3;
        if (const BYTE* b = GetTileBuffer(tile)) {
            std::lock_guard<std::mutex> lock(m);
            drawn[t.channel].emplace_back(b, b + n);
        }
        CSingleScreenDlg::DrawTile(tile);
    }
};

struct LoopHost : IVideoThreadHost, ILiveScreenHost {
    int mode = 0;  // 1 Single
    int family = MF_M7000;
    int deinterlace = 0;
    WORD covert = 0;  // channels whose frames the connection says are covert for this account
    RecordingMulti multi;
    RecordingSingle single;
    CFfmpegBinding ffmpeg;
    CCriticalSection openLock;
    std::mutex m;
    std::vector<std::pair<WPARAM, LPARAM>> restarts;

    LoopHost() { ffmpeg.Bind(); }
    // IVideoThreadHost
    int ScreenMode() const override { return mode; }
    bool SlotSource(int slot, int* g, int* f) const override {
        if (slot != kSlot) return false;
        *g = 1;
        *f = family;
        return true;
    }
    int ScreenSource(int screen) const override { return screen == 1 ? multi.Source() : 0; }
    void LocalPlaySource(int* g, int* f) const override { *g = *f = 0; }
    void SetScreenTileBuffer(int screen, int channel, BYTE* buffer) override {
        if (screen == 1) multi.SetTileBuffer(channel, buffer);
    }
    IMultiTiles* MultiTiles(int screen) override { return screen == 1 ? &multi : nullptr; }
    ISingleTiles* SingleTiles() override { return &single; }
    const CFfmpegBinding* Ffmpeg() const override { return &ffmpeg; }
    CCriticalSection* FFmpegOpenLock() override { return &openLock; }
    bool VideoChannel(int slot, int channel, int, VideoChannelInfo* out) const override {
        if (slot != kSlot) return false;
        *out = VideoChannelInfo{};
        std::snprintf(out->cameraName, sizeof out->cameraName, "CAM%d", channel + 1);
        out->covertDrop = (covert >> channel) & 1;
        return true;
    }
    int DeinterlaceSetting() const override { return deinterlace; }
    void PostRestartVideoThread(WPARAM w, LPARAM l) override {
        std::lock_guard<std::mutex> lock(m);
        restarts.push_back({w, l});
    }
    // ILiveScreenHost
    IMultiScreen* MultiScreen(int screen) override { return screen == 1 ? &multi : nullptr; }
    ISingleScreen* SingleScreen() override { return &single; }
    int HeardScreen() const override { return 1; }
    void SetScreenSplitButton(int, int) override {}

    std::vector<Picture> Drawn(int channel) {
        std::lock_guard<std::mutex> lock(mode ? single.m : multi.m);
        return mode ? single.drawn[channel] : multi.drawn[channel];
    }
};

class FfmpegLoopsTest : public testing::Test {
protected:
    void Start(int family, View view, bool rgb) {
        host.family = family;
        host.mode = view == View::kSingle ? 1 : 0;
        host.multi.SetDrawYuv(rgb ? 0 : 1);
        host.single.SetDrawYuv(rgb ? 0 : 1);
        host.single.SetCurrentGroup(0);  // where the first tiles are assigned
        host.multi.SetSource(1);
        host.multi.SetChannelMask(0xFFFF, false);
        buffer.assign(kLiveUnitBufSize, 0);
        stream.SetBuffer(buffer.data());
        stream.Configure({1, family, 16, kSlot, &host});
        stream.m_nScreenIdx = 1;
        stream.m_bLiveOn = 1;
        for (auto& skip : stream.m_bSkipToKey) skip = 1;
    }
    void MakeObject(int channel) {
        stream.m_pVideoThread[channel] = new CVideoThread(&host, kSlot, 1, channel);
    }
    void TearDown() override { stream.StopVideoThreads(StopDrain::kNone); }

    // One picture through the recorder's unit writer and the live reassembly.
    void Feed(int channel, const StreamFrame& f) {
        const auto unit = BuildLiveVideoUnit(1, host.family, channel, f, nullptr);
        ASSERT_FALSE(unit.empty());
        for (const SimFragment& fr : FragmentUnit(18, unit.size(), 8000, channel, f.timeSeconds, false)) {
            BytePayload in(unit.data() + fr.offset, fr.size);
            ASSERT_TRUE(stream.RecvFn_LiveData(fr.header, in));
        }
    }
    // Waits until the object holds at most one frame (the one it keeps back).
    void WaitTaken(int channel) {
        CDecodeQueue* v = stream.m_pVideoThread[channel];
        for (int i = 0; i < 2000 && v->QueueCount() > 3 && v->m_nThreadID != 0; ++i) Sleep(1);
    }
    void WaitDrawn(int channel, std::size_t n) {
        for (int i = 0; i < 3000 && host.Drawn(channel).size() < n; ++i) Sleep(1);
    }

    LoopHost host;
    std::vector<BYTE> buffer;
    CLiveStream stream;
};

std::shared_ptr<const CClip> Clip(int family, int channel, int width, int height) {
    ClipParams p;
    p.generation = 1;
    p.family = family;
    p.channel = channel;
    p.width = width;
    p.height = height;
    p.fps = 25;
    std::string error;
    auto clip = BuildClip(p, &error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

TEST_F(FfmpegLoopsTest, EveryTileEqualsFfmpegsDecodeOfItsOwnChannelsClip) {
    struct Case {
        int family;
        View view;
        bool rgb;
        int width, height;
    };
    const Case cases[] = {
        {MF_M7000, View::kMulti, false, 352, 240},   {MF_M7000, View::kSingle, false, 704, 480},
        {MF_M7000, View::kMulti, true, 704, 480},    {MF_S7000, View::kMulti, true, 352, 240},
        {MF_N2150, View::kSingle, false, 352, 288},  {MF_K7000, View::kMulti, false, 352, 240},
        {MF_K7000, View::kSingle, true, 704, 480},   {MF_P6000, View::kMulti, true, 704, 480},
        {MF_P6000, View::kSingle, false, 352, 240},  {MF_VX3020, View::kMulti, false, 704, 480},
        {MF_VX3020N, View::kSingle, true, 352, 240}, {MF_TW7000, View::kMulti, false, 960, 576},
    };
    // A key frame every 25 pictures; 28 pictures reach past the second one.
    constexpr int kPictures = 28;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "family " << c.family << (c.view == View::kSingle ? " Single" : " Multi")
                     << (c.rgb ? " RGB " : " YUV ") << c.width << "x" << c.height);
        TearDown();
        host.multi.drawn.clear();
        host.single.drawn.clear();
        Start(c.family, c.view, c.rgb);
        const int channels[2] = {0, 5};
        std::shared_ptr<const CClip> clips[2] = {Clip(c.family, channels[0], c.width, c.height),
                                                 Clip(c.family, channels[1], c.width, c.height)};
        ASSERT_TRUE(clips[0] && clips[1]);
        ASSERT_GE(clips[0]->frames.size(), std::size_t(kPictures));
        // The Multi screen's pictures go to its renderer, which numbers them per tile.
        auto draws = [&](int tile) {
            return c.view == View::kMulti ? int(host.multi.Renderer().PictureNumber(tile))
                                          : host.single.Tiles().Draws(tile);
        };
        const int drawsBefore = draws(0);
        for (int k = 0; k < 2; ++k) MakeObject(channels[k]);
        CClipStream streams[2] = {CClipStream(clips[0], 1700000000000ull),
                                  CClipStream(clips[1], 1700000000000ull)};
        for (int i = 0; i < kPictures; ++i)
            for (int k = 0; k < 2; ++k) {
                Feed(channels[k], streams[k].Next());
                WaitTaken(channels[k]);
                // A Single screen gives tiles in the order of the channels' first pictures: the first
                // channel's is drawn before the other's can be, however the two threads are scheduled.
                if (i == 1 && k == 0) WaitDrawn(channels[0], 1);
            }
        ReferenceFrames refs[2];
        for (int k = 0; k < 2; ++k) refs[k].frames = ReferenceDecode(*clips[k], kPictures);
        for (int k = 0; k < 2; ++k) {
            const bool startSize = c.width == (c.family == MF_K7000 ? 304 : 352) && c.height == 240;
            std::vector<int> shown;
            for (int i = 0; i < kPictures - 1; ++i)
                if (startSize || i == 0 || i >= 25) shown.push_back(i);
            WaitDrawn(channels[k], shown.size());
            Sleep(30);
            const std::vector<Picture> drawn = host.Drawn(channels[k]);
            // The newest frame stays queued until another arrives. A size other than the loop's start
            // size is a change within the live sequence: the pictures behind the first key frame wait
            // for the next one.
            ASSERT_EQ(drawn.size(), shown.size())
                << "channel " << channels[k] << " shown "
                << static_cast<CVideoThread*>(stream.m_pVideoThread[channels[k]].load())->m_nFramesShown
                << " dropped "
                << static_cast<CVideoThread*>(stream.m_pVideoThread[channels[k]].load())->m_nFramesDropped;
            ASSERT_GE(refs[k].frames.size(), std::size_t(kPictures - 1));
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                const AVFrame* mine = refs[k].frames[std::size_t(shown[i])];
                const AVFrame* theirs = refs[1 - k].frames[std::size_t(shown[i])];
                const bool single = c.view == View::kSingle;
                EXPECT_TRUE(drawn[i] == Expected(mine, c.family, single, c.rgb, host.deinterlace))
                    << "channel " << channels[k] << " picture " << shown[i];
                EXPECT_FALSE(drawn[i] == Expected(theirs, c.family, single, c.rgb, host.deinterlace))
                    << "channel " << channels[k] << " picture " << shown[i];
            }
        }
        // The tile got its surface and its texts.
        const int tile0 = c.view == View::kMulti ? channels[0] : host.single.FindTile(kSlot, channels[0]);
        const CTileSide& tiles = c.view == View::kMulti ? host.multi.Tiles() : host.single.Tiles();
        ASSERT_EQ(tile0, 0);
        EXPECT_EQ(std::size_t(draws(tile0) - drawsBefore), host.Drawn(channels[0]).size());
        // The name text shows the title as the screen fitted it; a Multi screen without its main
        // window knows of no camera name, so puts no channel ahead.
        char name[300];
        FfmpegNameText(c.family, 0, tiles.Texts(tile0).title, c.width, c.height, name, sizeof name);
        EXPECT_STREQ(tiles.Texts(tile0).nameText, name);
        EXPECT_STREQ(tiles.Texts(tile0).rateText, "LIVE  00");
        EXPECT_STREQ(tiles.Texts(tile0).title, c.view == View::kMulti ? "CAM1" : "CH1 CAM1");
        // A Single tile's sound icon is placed behind its rate text with each picture.
        if (c.view == View::kSingle) {
            EXPECT_GE(tiles.Texts(tile0).audioIconX, 25);
        }
    }
}

// A live request makes a decoder per channel; their frame-sized buffers from the heap were kept by the
// allocator once freed, so every reconnect of a live recorder left the program larger.
TEST_F(FfmpegLoopsTest, SixteenDecodersTakeTheirFrameBuffersOutsideTheHeap) {
    Start(MF_M7000, View::kMulti, true);
    const auto heapInUse = [] {
        const struct mallinfo2 mi = mallinfo2();
        return mi.uordblks + mi.hblkhd;
    };
    const std::size_t before = heapInUse();
    for (int c = 0; c < 16; ++c) MakeObject(c);
    const std::size_t after = heapInUse();
    for (int c = 0; c < 16; ++c) ASSERT_NE(stream.m_pVideoThread[c], nullptr);
    // Two frame buffers each would be 32 pictures (41 MB). The threads open their decoders meanwhile,
    // from a fifth to two thirds of a picture each (5-11 MB in all, as quick as they are), so the bound
    // is half the fault.
    EXPECT_LT(after - before, 16 * kSdPictureBytes) << before << " -> " << after;
}

TEST_F(FfmpegLoopsTest, CorruptBytesAskOnceForANewObjectWhichDecodesAgain) {
    Start(MF_M7000, View::kMulti, false);
    MakeObject(2);
    auto clip = Clip(MF_M7000, 2, 352, 240);
    ASSERT_TRUE(clip);
    CClipStream s(clip, 1700000000000ull);
    for (int i = 0; i < 3; ++i) {
        Feed(2, s.Next());
        WaitTaken(2);
    }
    // A key frame whose slice is noise, then more pictures.
    std::vector<uint8_t> noise(3000);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 37 + (i >> 3) * 11 + 1);
    noise[0] = 0x00, noise[1] = 0x00, noise[2] = 0x00, noise[3] = 0x01, noise[4] = 0x65;
    StreamFrame bad = s.Next();
    bad.data = noise.data();
    bad.size = noise.size();
    bad.key = true;
    Feed(2, bad);
    WaitTaken(2);
    for (int i = 0; i < 6; ++i) {
        Feed(2, s.Next());
        WaitTaken(2);
    }
    CDecodeQueue* v = stream.m_pVideoThread[2];
    for (int i = 0; i < 2000 && !v->m_bDiscard; ++i) Sleep(1);
    EXPECT_EQ(v->m_bDiscard.load(), 1);
    const std::size_t before = host.Drawn(2).size();
    {
        std::lock_guard<std::mutex> lock(host.m);
        ASSERT_EQ(host.restarts.size(), 1u);
        EXPECT_EQ(host.restarts[0].first, WPARAM(2 | (kSlot << 16)));
        EXPECT_EQ(host.restarts[0].second, LPARAM(1));
    }
    EXPECT_EQ(before, 3u);  // the three pictures before the bad one; nothing after it

    // The main window's rebuild: drained, stopped and replaced; the new object decodes.
    CDecodeQueue* old = v;
    stream.m_pVideoThread[2] = nullptr;
    StopDecodeObject(old, StopDrain::kDiscardAndWait, 1);
    MakeObject(2);
    s.SkipToKey();
    for (int i = 0; i < 4; ++i) {
        Feed(2, s.Next());
        WaitTaken(2);
    }
    WaitDrawn(2, before + 3);
    EXPECT_EQ(host.Drawn(2).size(), before + 3);
    std::lock_guard<std::mutex> lock(host.m);
    EXPECT_EQ(host.restarts.size(), 1u);
}

TEST_F(FfmpegLoopsTest, WithFfmpegUnboundEveryLoopStopsAtOnceAndLeavesItsTile) {
    host.ffmpeg.Unbind();
    for (int family : {MF_K7000, MF_P6000, MF_M7000, MF_S7000, MF_N2150, MF_VX3020, MF_VX3020N, MF_TW7000})
        for (View view : {View::kMulti, View::kSingle}) {
            SCOPED_TRACE(testing::Message() << "family " << family << " view " << int(view));
            TearDown();
            Start(family, view, false);
            MakeObject(0);
            CDecodeQueue* v = stream.m_pVideoThread[0];
            for (int i = 0; i < 2000 && v->m_nThreadID != 0; ++i) Sleep(1);
            EXPECT_EQ(v->m_nThreadID.load(), 0u);
            EXPECT_EQ(v->m_bStop.load(), 1);
            EXPECT_EQ(host.multi.Tiles().Draws(0) + host.single.Tiles().Draws(0), 0);
        }
}

TEST_F(FfmpegLoopsTest, CovertChannelsAreDroppedAndTheirTilesNeverDrawn) {
    Start(MF_M7000, View::kMulti, false);
    host.covert = 1u << 1;
    MakeObject(0);
    MakeObject(1);
    std::shared_ptr<const CClip> clips[2] = {Clip(MF_M7000, 0, 352, 240), Clip(MF_M7000, 1, 352, 240)};
    ASSERT_TRUE(clips[0] && clips[1]);
    CClipStream s0(clips[0], 1700000000000ull), s1(clips[1], 1700000000000ull);
    for (int i = 0; i < 5; ++i) {
        Feed(0, s0.Next());
        Feed(1, s1.Next());
        WaitTaken(0);
        WaitTaken(1);
    }
    WaitDrawn(0, 4);
    EXPECT_EQ(host.Drawn(0).size(), 4u);
    EXPECT_TRUE(host.Drawn(1).empty());
    EXPECT_EQ(static_cast<CVideoThread*>(stream.m_pVideoThread[1].load())->m_nFramesDropped, 4u);
}

TEST(FfmpegLoopTexts, NameTextsBySizeClassAndOsdMode) {
    struct Case {
        int family, osdMode, width, height;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {MF_M7000, 0, 704, 480, "Gate", "Gate 720x480"},
        {MF_M7000, 0, 352, 240, "Gate", "Gate 360x240"},
        {MF_K7000, 0, 176, 120, "Gate", "Gate 180x120"},
        {MF_VX3020, 0, 1920, 1088, "Hall", "Hall 1080P"},
        {MF_VX3020N, 0, 1280, 720, "Hall", "Hall 720P"},
        {MF_TW7000, 0, 960, 576, "Yard", "Yard 960H"},
        {MF_TW7000, 0, 944, 576, "Yard", "Yard 960H"},
        {MF_M7000, 0, 1920, 1088, "Hall", "Hall 1920x1088"},
        {MF_S7000, 0, 704, 576, "", " 720x576"},
        {MF_P6000, 1, 704, 480, "Gate", "Gate"},
        {MF_P6000, 2, 704, 480, "Gate", ""},
    };
    for (const Case& c : cases) {
        char out[64];
        FfmpegNameText(c.family, c.osdMode, c.title, c.width, c.height, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.family << " " << c.width << "x" << c.height;
    }
    char rate[32];
    for (auto [kind, text] : {std::pair{1, "LIVE  07"}, {2, "R-PLAY  07"}, {3, "L-PLAY  07"}}) {
        FfmpegRateText(kind, 7, rate, sizeof rate);
        EXPECT_STREQ(rate, text);
    }
}

TEST(TilePixels, DeinterlaceMethodsAndTheBottomUpStore) {
    // 4 lines of one luma byte each (width 2 gives chroma of one byte a line, two lines).
    BYTE yuv[2 * 4 + 2 * 1 * 2] = {10, 10, 20, 20, 30, 30, 41, 41, /*U*/ 50, 60, /*V*/ 70, 80};
    BYTE a[sizeof yuv];
    std::memcpy(a, yuv, sizeof yuv);
    DeinterlacePicture(a, 2, 4, false, 0);
    EXPECT_EQ(std::vector<BYTE>(a, a + 8), (std::vector<BYTE>{10, 10, 10, 10, 30, 30, 30, 30}));
    EXPECT_EQ(a[9], 50);   // the U plane's second line from its first
    EXPECT_EQ(a[11], 70);  // and the V plane's
    std::memcpy(a, yuv, sizeof yuv);
    DeinterlacePicture(a, 2, 4, false, 1);
    // Odd lines with lines on both sides: the truncated mean; the last line stays.
    EXPECT_EQ(std::vector<BYTE>(a, a + 8), (std::vector<BYTE>{10, 10, 20, 20, 30, 30, 41, 41}));
    EXPECT_EQ(a[9], 60);  // a two-line chroma plane has no odd line between two others

    // RGB lines A B C D (top-down) are stored D C B A; woven, the fields A B | C D become A C B D.
    BYTE rgb[4 * 3], work[4 * 3];
    for (int y = 0; y < 4; ++y) std::memset(rgb + 3 * y, 'A' + y, 3);
    BYTE plain[sizeof rgb];
    std::memcpy(plain, rgb, sizeof rgb);
    StoreRgbBottomUp(plain, 1, 4, work, false);
    EXPECT_EQ(std::string(plain, plain + 12), "DDDCCCBBBAAA");
    StoreRgbBottomUp(plain, 1, 3, work, false);  // an odd count keeps its middle line
    EXPECT_EQ(std::string(plain, plain + 12), "BBBCCCDDDAAA");
    StoreRgbBottomUp(rgb, 1, 4, work, true);
    EXPECT_EQ(std::string(rgb, rgb + 12), "DDDBBBCCCAAA");
}

}  // namespace
