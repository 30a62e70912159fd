// The older generation's decode loops: pictures from the first intra picture on, as our decoder gives
// them bare and within 45 dB of FFmpeg's mpeg4, in both draw modes; re-priming on a new sequence; the
// hidden mark; the on-screen texts.
#include <gtest/gtest.h>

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

}  // namespace
