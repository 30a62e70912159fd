// The older generation's decode loops: pictures from the first intra picture on, as our decoder gives
// them bare and within 45 dB of FFmpeg's mpeg4, in both draw modes; re-priming on a new sequence; the
// hidden mark; the on-screen texts.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "LoopTestHost.h"
#include "Mpeg4TestStreams.h"
#include "support/TestSupport.h"

using namespace looptest;

namespace {

constexpr int kW = 352, kH = 240;

// FFmpeg's picture of each elementary frame, as YV12 (Y, V, U).
std::vector<std::vector<uint8_t>> FfmpegYv12(const std::vector<std::vector<uint8_t>>& pes) {
    mp4test::FfmpegDecoder dec(AV_CODEC_ID_MPEG4, false);
    std::vector<std::vector<uint8_t>> out;
    for (const auto& p : pes) {
        if (!dec.Decode(std::vector<uint8_t>(p.begin() + CClipStream::kPesHeaderSize, p.end()))) {
            out.emplace_back();
            continue;
        }
        const mp4test::Picture pic = dec.Copy();
        std::vector<uint8_t> b(pic.y);
        b.insert(b.end(), pic.cr.begin(), pic.cr.end());
        b.insert(b.end(), pic.cb.begin(), pic.cb.end());
        out.push_back(std::move(b));
    }
    return out;
}

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    return ztest::WaitUntil(done, ms);
}

class Mpeg4Loops : public testing::Test {
protected:
    void SetUp() override {
        host.generation = 0;
        screen().SetSource(1);
        screen().SetChannelMask(0xFFFF, false);
        screen().log.SetKeep(std::size_t(kW) * kH * 3);
        pes = OlderClipPackets(0, kW, kH, 50);
        ASSERT_EQ(pes.size(), 50u);
    }
    void TearDown() override { StopVideoThread(v, StopDrain::kNone, 1); }
    CapturingMultiScreen& screen() { return *host.multi[0]; }
    void Start(int channel = 0) { v = new CVideoThread(&host, 0, 1, channel); }
    // Queues and waits until the loop has taken all but the newest item.
    void Feed(FrameBlockPtr item) {
        const DWORD before = v->m_nFramesShown + v->m_nFramesDropped;
        const bool waits = v->QueueCount() >= 3;
        v->QueueFrameOlder(std::move(item));
        if (waits) {
            ASSERT_TRUE(WaitFor([&] { return v->m_nFramesShown + v->m_nFramesDropped > before; }));
        }
    }

    LoopHost host;
    std::vector<std::vector<uint8_t>> pes;
    CVideoThread* v = nullptr;
};

// Draw modes: YUV pictures match FFmpeg and our decoder bare; RGB ones our decoder's bottom-up RGB24.
TEST_F(Mpeg4Loops, PicturesFromTheFirstIntraPictureMatchTheDecodersBare) {
    for (const BYTE yuv : {1, 0}) {
        SCOPED_TRACE(yuv ? "YUV" : "RGB");
        screen().SetDrawYuv(yuv);
        Start();
        // Predicted pictures ahead of the first intra picture show nothing.
        for (int i : {5, 6}) Feed(OlderItem(pes[i], 0, 1));
        for (int i = 0; i < 50; ++i) Feed(OlderItem(pes[i], 0, 1));
        Feed(OlderItem(pes[0], 0, 1));  // pushes the last picture out
        const std::vector<Drawn> drawn = screen().log.Take();
        // The first intra picture shows; the size it brings re-primes, so the pictures behind it wait
        // for the next intra picture (25), from which on every picture shows.
        ASSERT_EQ(drawn.size(), 26u);
        mp4test::OurDecoder bare(kW, kH, yuv ? MP4D_OUT_YV12 : MP4D_OUT_RGB24);
        const auto ffmpeg = FfmpegYv12(pes);
        auto es = [&](int frame) {
            return std::vector<uint8_t>(pes[frame].begin() + CClipStream::kPesHeaderSize, pes[frame].end());
        };
        // The decoder shows a picture one call late; priming decodes the intra picture once more.
        bare.Decode(es(25));
        for (std::size_t d = 1; d < drawn.size(); ++d) {
            const int frame = 24 + int(d);
            bare.Decode(es(frame));
            const std::size_t n = PictureSize(kW, kH, yuv);
            ASSERT_EQ(drawn[d].bytes.size(), n);
            ASSERT_TRUE(std::equal(drawn[d].bytes.begin(), drawn[d].bytes.end(), bare.output.begin()))
                << "picture " << frame;
            // A picture shows when the next one is decoded (the priming shows the intra picture at once).
            const int shown = d == 1 ? frame : frame - 1;
            if (yuv) {
                EXPECT_GE(mp4test::Psnr(drawn[d].bytes, ffmpeg[shown]), 45.0) << "picture " << shown;
            }
        }
        const TileTextState t = screen().Tiles().Texts(0);
        EXPECT_STREQ(t.nameText, "CH01  360x240");
        EXPECT_EQ(std::string(t.rateText).rfind("LIVE  ", 0), 0u);
        EXPECT_EQ(screen().m_nChannelWidth[0], kW);
        EXPECT_EQ(screen().m_nStreamFamily.load(), 0);
        StopVideoThread(v, StopDrain::kNone, 1);
        screen().log.Reset();
    }
}

// A new live request (new sequence) waits for an intra picture, even at the same size; a frame with the
// hidden mark is drawn without an update and marks the channel hidden in the connection.
TEST_F(Mpeg4Loops, NewSequenceWaitsForAnIntraPictureAndHiddenFramesDrawWithoutUpdate) {
    Start(3);
    for (int i = 25; i < 30; ++i) Feed(OlderItem(pes[i], 3, 1));
    const int shownFirst = int(v->m_nFramesShown);
    for (int i = 30; i < 33; ++i) Feed(OlderItem(pes[i], 3, 2));  // predicted, new sequence
    EXPECT_EQ(int(v->m_nFramesShown), shownFirst);
    Feed(OlderItem(pes[25], 3, 2, true));
    Feed(OlderItem(pes[26], 3, 2));
    Feed(OlderItem(pes[27], 3, 2));
    EXPECT_EQ(int(v->m_nFramesShown), shownFirst + 2);
    EXPECT_EQ(host.hiddenDraws[3].load(), 1);
    EXPECT_EQ(host.hiddenChannels[3].load(), 1);
    EXPECT_EQ(screen().log.Count(3), shownFirst + 1);
}

// A packet too short for its header, or with no size in it, is dropped; a length word past the item
// reads only what the item holds.
TEST_F(Mpeg4Loops, ShortAndLyingItemsAreDropped) {
    Start();
    std::vector<uint8_t> stub(pes[0].begin(), pes[0].begin() + 20);
    Feed(OlderItem(stub, 0, 1));
    FrameItemParts parts;
    parts.prefix.dataLength = 0x7FFFFFFF;
    Feed(MakeFrameItem(FrameItemLayout::kOlder, parts, pes[0].data(), 40));
    Feed(OlderItem(pes[1], 0, 1));
    Feed(OlderItem(pes[2], 0, 1));
    EXPECT_EQ(v->m_nFramesShown.load(), 0u);
    EXPECT_EQ(v->m_nFramesDropped.load(), 3u);
}

// ---- loops side by side ------------------------------------------------------------------------------

// Older channels' loops on one Multi screen of their own host, fed in rounds as the receive thread
// queues them: the hashes of the pictures each channel's tile showed, by channel.
std::map<int, std::vector<uint64_t>> RunOlderLoopsTogether(
    const std::vector<std::vector<std::vector<uint8_t>>>& pes, const std::vector<int>& channels) {
    LoopHost h;
    h.generation = 0;
    CapturingMultiScreen& ms = *h.multi[0];
    ms.SetSource(1);
    ms.SetChannelMask(0xFFFF, false);
    ms.SetDrawYuv(1);
    ms.log.SetKeepHashes(true);
    std::vector<CVideoThread*> loops;
    for (int ch : channels) loops.push_back(new CVideoThread(&h, 0, 1, ch));
    const std::size_t frames = pes[0].size();
    // A loop leaves the newest three items queued: behind the clip come predicted pictures of a new
    // request, which wait for an intra picture and show nothing.
    for (std::size_t i = 0; i < frames + 3; ++i)
        for (std::size_t k = 0; k < loops.size(); ++k) {
            CVideoThread* v = loops[k];
            EXPECT_TRUE(WaitFor([&] { return v->QueueCount() < 12; }));
            const int ch = channels[k];
            v->QueueFrameOlder(i < frames ? OlderItem(pes[ch][i], ch, 1) : OlderItem(pes[ch][1], ch, 2));
        }
    for (CVideoThread* v : loops)
        EXPECT_TRUE(WaitFor([&] { return v->m_nFramesShown + v->m_nFramesDropped >= frames; }))
            << v->m_nFramesShown << " shown, " << v->m_nFramesDropped << " dropped, " << v->QueueCount()
            << " queued";
    for (CVideoThread*& v : loops) StopVideoThread(v, StopDrain::kNone, 1);
    std::map<int, std::vector<uint64_t>> out;
    for (const Drawn& d : ms.log.Take()) out[d.tile].push_back(d.hash);
    return out;
}

// Sixteen older channels decode on sixteen threads at once into exactly the pictures each gives alone.
TEST(Mpeg4LoopsSideBySide, SixteenChannelsAtOnceShowWhatEachShowsAlone) {
    constexpr int kChannels = 16;
    std::vector<std::vector<std::vector<uint8_t>>> pes;
    std::vector<int> all;
    for (int ch = 0; ch < kChannels; ++ch) {
        pes.push_back(OlderClipPackets(ch, kW, kH, 50));
        ASSERT_EQ(pes.back().size(), 50u);
        all.push_back(ch);
    }
    const auto together = RunOlderLoopsTogether(pes, all);
    uint64_t firstChannelsLast = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        SCOPED_TRACE(ch);
        const auto alone = RunOlderLoopsTogether(pes, {ch});
        ASSERT_EQ(alone.size(), 1u);
        const std::vector<uint64_t>& a = alone.at(ch);
        // From the second intra picture on, every picture shows (see the first test).
        ASSERT_EQ(a.size(), 26u);
        ASSERT_EQ(together.count(ch), 1u);
        EXPECT_EQ(together.at(ch), a);
        // Each channel's clip is its own picture.
        if (ch == 0) {
            firstChannelsLast = a.back();
        } else {
            EXPECT_NE(a.back(), firstChannelsLast);
        }
    }
}

// Two loops are inside the decoder at the same time: the first to decode waits there until the other
// comes in too, which no lock shared by the loops would let happen.
TEST(Mpeg4LoopsSideBySide, TwoLoopsDecodeAtTheSameTime) {
    LoopHost h;
    h.generation = 0;
    CapturingMultiScreen& ms = *h.multi[0];
    ms.SetSource(1);
    ms.SetChannelMask(0xFFFF, false);
    std::atomic<bool> met{false};
    h.onDecode = [&] {
        if (met.load()) return;
        if (ztest::WaitUntil([&] { return h.decodesInside.load() >= 2; }, 30000)) met.store(true);
    };
    const auto pes0 = OlderClipPackets(0, kW, kH, 4), pes1 = OlderClipPackets(1, kW, kH, 4);
    CVideoThread* loops[2] = {new CVideoThread(&h, 0, 1, 0), new CVideoThread(&h, 0, 1, 1)};
    for (int i = 0; i < 4; ++i) {
        loops[0]->QueueFrameOlder(OlderItem(pes0[i], 0, 1));
        loops[1]->QueueFrameOlder(OlderItem(pes1[i], 1, 1));
    }
    for (CVideoThread* v : loops) EXPECT_TRUE(WaitFor([&] { return v->m_nFramesShown >= 1u; }, 60000));
    EXPECT_TRUE(met.load());
    EXPECT_EQ(h.maxDecodesInside.load(), 2);
    for (CVideoThread*& v : loops) StopVideoThread(v, StopDrain::kNone, 1);
}

}  // namespace
