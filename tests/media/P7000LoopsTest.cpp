// The P7000 decode loops over libH264_P7: two-field pictures woven from the two field streams, whole
// pictures, RGB stored bottom-up, refused lengths and sizes, covert channels, decode-only frames, and
// the loops without the library.
#include <gtest/gtest.h>

#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "LoopTestHost.h"
#include "media/IvnetDecoder.h"
#include "media/TileScreen.h"
#include "records/StreamHeaders.h"
#include "sim/SimLiveUnits.h"
#include "support/TestSupport.h"

using namespace looptest;

namespace {

using Bytes = std::vector<uint8_t>;

struct P7000Frame {
    Bytes data;  // as the recorder sends it: the 20-byte header first
    P7000FrameInfo info;
    Bytes top, bottom;  // the coded fields (bottom empty for whole pictures)
};

std::vector<P7000Frame> P7000Clip(int channel, int w, int h, int frames) {
    static CClipCache cache{std::filesystem::path{}};
    ClipParams p;
    p.generation = 1;
    p.family = 2;
    p.channel = channel;
    p.width = w;
    p.height = h;
    std::vector<P7000Frame> out;
    auto clip = cache.Get(p);
    if (!clip) return out;
    CClipStream stream(clip, 0);
    for (int i = 0; i < frames; ++i) {
        const StreamFrame& f = stream.Next();
        SimUnitLayout layout;
        const Bytes unit = BuildLiveVideoUnit(1, 2, channel, f, nullptr, &layout);
        P7000Frame fr;
        fr.data.assign(unit.begin() + layout.dataAt, unit.begin() + layout.dataAt + layout.dataLength);
        ParseFrameHeader_P7000(fr.data.data(), &fr.info);
        fr.top.assign(f.data, f.data + f.firstFieldSize);
        fr.bottom.assign(f.data + f.firstFieldSize, f.data + f.size);
        out.push_back(std::move(fr));
    }
    return out;
}

FrameBlockPtr P7000Item(const Bytes& data, const P7000FrameInfo& info, DWORD sequence, BYTE marks = 0,
                        DWORD length = 0) {
    FrameItemParts parts;
    parts.prefix.dataLength = length ? length : DWORD(data.size());
    parts.prefix.liveSeq = sequence;
    parts.prefix.backwardPlay = marks;
    parts.prefix.decodeOnly = marks;
    parts.p7000 = info;
    parts.header.SetCamID(info.channel);
    return MakeFrameItem(FrameItemLayout::kP7000, parts, data.data(), data.size());
}

// FFmpeg's H.264 pictures, one packet in and its picture out.
class H264 {
public:
    H264() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        m_ctx = avcodec_alloc_context3(codec);
        m_ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
        m_ctx->thread_count = 1;
        avcodec_open2(m_ctx, codec, nullptr);
        m_frame = av_frame_alloc();
        m_pkt = av_packet_alloc();
    }
    ~H264() {
        av_packet_free(&m_pkt);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_ctx);
    }
    const AVFrame* Decode(const Bytes& data) {
        av_new_packet(m_pkt, int(data.size()));
        std::memcpy(m_pkt->data, data.data(), data.size());
        avcodec_send_packet(m_ctx, m_pkt);
        av_packet_unref(m_pkt);
        return avcodec_receive_frame(m_ctx, m_frame) == 0 ? m_frame : nullptr;
    }

private:
    AVCodecContext* m_ctx;
    AVFrame* m_frame;
    AVPacket* m_pkt;
};

// Rows of a decoded (field) picture into every `step`-th row of a YV12 picture from row `first`.
void PutRows(Bytes& yv12, int w, int h, const AVFrame& f, int first, int step) {
    const int cw = w / 2, ch = h / 2;
    uint8_t* y = yv12.data();
    uint8_t* v = y + std::size_t(w) * h;
    uint8_t* u = v + std::size_t(cw) * ch;
    for (int r = 0; r < f.height; ++r)
        std::memcpy(y + std::size_t(first + r * step) * w, f.data[0] + r * f.linesize[0], w);
    for (int r = 0; r < f.height / 2; ++r) {
        std::memcpy(v + std::size_t(first + r * step) * cw, f.data[2] + r * f.linesize[2], cw);
        std::memcpy(u + std::size_t(first + r * step) * cw, f.data[1] + r * f.linesize[1], cw);
    }
}

// The reference pictures: the two field streams decoded and woven (or the whole pictures).
std::vector<Bytes> Reference(const std::vector<P7000Frame>& frames, int w, int h) {
    H264 top, bottom;
    std::vector<Bytes> out;
    for (const P7000Frame& f : frames) {
        Bytes pic(std::size_t(w) * h * 3 / 2, 0);
        const AVFrame* t = top.Decode(f.top);
        if (!f.bottom.empty()) {
            if (t) PutRows(pic, w, h, *t, 0, 2);
            const AVFrame* b = bottom.Decode(f.bottom);
            if (b) PutRows(pic, w, h, *b, 1, 2);
        } else if (t) {
            PutRows(pic, w, h, *t, 0, 1);
        }
        out.push_back(std::move(pic));
    }
    return out;
}

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    return ztest::WaitUntil(done, ms);
}

class P7000Loops : public testing::Test {
protected:
    static void SetUpTestSuite() { LoadIvnetDecoder(); }
    static void TearDownTestSuite() { FreeIvnetDecoder(); }
    void SetUp() override {
        ASSERT_NE(IvnetDecoderBinding().decode, nullptr) << "libH264_P7.so is not beside the test";
        host.generation = 1;
        host.family = 2;
        host.deinterlaceSetting = 1;  // the pictures as decoded
        host.multi[0]->SetSource(1);
        host.multi[0]->SetChannelMask(0xFFFF, false);
    }
    void TearDown() override { StopVideoThread(v, StopDrain::kNone, 1); }
    void Start(int channel) { v = new CVideoThread(&host, 0, 1, channel); }
    void Feed(FrameBlockPtr item) {
        const DWORD before = v->m_nFramesShown + v->m_nFramesDropped;
        const bool waits = v->QueueCount() >= 3;
        v->QueueFrame(std::move(item), nullptr);
        if (waits) {
            ASSERT_TRUE(WaitFor([&] { return v->m_nFramesShown + v->m_nFramesDropped > before; }));
        }
    }
    // Every frame, then one more that pushes the last out of the queue.
    void FeedAll(const std::vector<P7000Frame>& frames, DWORD sequence = 1) {
        for (const P7000Frame& f : frames) Feed(P7000Item(f.data, f.info, sequence));
        Feed(P7000Item(frames[0].data, frames[0].info, sequence));
    }

    LoopHost host;
    CVideoThread* v = nullptr;
};

TEST_F(P7000Loops, PicturesAreTheFieldStreamsWovenOrTheWholeStream) {
    struct Case {
        const char* what;
        bool single;
        BYTE yuv;
        int w, h;
        bool deinterlace;
    } cases[] = {
        {"Multi YUV two fields", false, 1, 704, 480, false},
        {"Multi RGB two fields", false, 0, 704, 480, false},
        {"Single YUV two fields", true, 1, 704, 480, false},
        {"Multi YUV whole", false, 1, 352, 240, false},
        {"Multi YUV two fields, deinterlaced", false, 1, 704, 480, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto frames = P7000Clip(2, c.w, c.h, 30);
        ASSERT_EQ(frames.size(), 30u);
        const auto reference = Reference(frames, c.w, c.h);
        host.screenMode = c.single ? 1 : 0;
        host.deinterlaceSetting = c.deinterlace ? 0 : 1;
        host.multi[0]->SetDrawYuv(c.yuv);
        host.single->SetDrawYuv(c.yuv);
        DrawLog& log = c.single ? host.single->log : host.multi[0]->log;
        log.Reset();
        log.SetKeep(std::size_t(c.w) * c.h * 3);
        Start(2);
        FeedAll(frames);
        const std::vector<Drawn> drawn = log.Take();
        // Every picture shows, from the first key frame on.
        ASSERT_EQ(drawn.size(), frames.size());
        const std::size_t n = PictureSize(c.w, c.h, c.yuv);
        for (std::size_t d = 0; d < drawn.size(); ++d) {
            ASSERT_EQ(drawn[d].bytes.size(), n);
            Bytes want = reference[d];
            if (c.deinterlace) DeinterlacePicture(want.data(), c.w, c.h, false, 1);
            if (!c.yuv) {
                // The library's RGB24, top-down, stored bottom-up: row i is the picture's row h - 1 - i.
                Bytes rgb(std::size_t(c.w) * c.h * 3);
                IvnetDecoderBinding().convert(want.data(), rgb.data(), c.w, c.h);
                want.assign(rgb.size(), 0);
                const std::size_t row = std::size_t(c.w) * 3;
                for (int i = 0; i < c.h; ++i)
                    std::memcpy(want.data() + row * i, rgb.data() + row * (c.h - 1 - i), row);
            }
            ASSERT_TRUE(drawn[d].bytes == want) << "picture " << d;
        }
        StopVideoThread(v, StopDrain::kNone, 1);
    }
}

// What the loop refuses or only decodes: a first-field size past the frame decodes the frame's own
// bytes and no second field; a size the tile's buffer cannot hold, covert channels and decode-only
// frames are not drawn; a trace names the covert conflict.
TEST_F(P7000Loops, RefusedLengthsSizesCovertAndDecodeOnlyFrames) {
    const auto frames = P7000Clip(1, 704, 480, 3);
    ASSERT_EQ(frames.size(), 3u);
    auto& screen = *host.multi[0];
    screen.log.SetKeep(704 * 480 * 3 / 2);
    Start(1);
    // Two whole key frames to prime, the second decoded only.
    Feed(P7000Item(frames[0].data, frames[0].info, 1));
    Feed(P7000Item(frames[0].data, frames[0].info, 1, 1));
    P7000FrameInfo lying = frames[0].info;
    lying.dataSize = DWORD(frames[0].data.size()) + 4096;
    Feed(P7000Item(frames[0].data, lying, 1));
    P7000FrameInfo huge = frames[0].info;
    huge.width = 1920;
    huge.height = 1088;
    Feed(P7000Item(frames[0].data, huge, 1));
    Feed(P7000Item(frames[1].data, frames[1].info, 1));
    ASSERT_TRUE(WaitFor([&] { return v->m_nFramesShown + v->m_nFramesDropped >= 4; }));
    // The first shows, the decode-only one does not, the lying one shows its first field only.
    const std::vector<Drawn> drawn = screen.log.Take();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].width, 704);
    const BYTE* y = drawn[1].bytes.data();
    bool oddLinesUnchanged = std::equal(y + 704, y + 2 * 704, drawn[0].bytes.data() + 704);
    EXPECT_TRUE(oddLinesUnchanged);
    StopVideoThread(v, StopDrain::kNone, 1);

    // Covert: live on and the channel covert for the account drops every frame.
    host.conn.liveOn = true;
    host.covertMask = 1 << 1;
    screen.log.Reset();
    Start(1);
    FeedAll(frames);
    EXPECT_EQ(screen.log.Count(1), 0);
    EXPECT_EQ(v->m_nFramesShown.load(), 0u);
}

// More than 30 frames behind: the loop skips to the next key frame rather than decoding its way through.
// The live producers stop at 20 entries, so the queue is filled here the way the older producers fill
// theirs, with the wide cap.
TEST_F(P7000Loops, ALongQueueSkipsToTheNextKeyFrame) {
    const auto frames = P7000Clip(1, 352, 240, 80);
    std::vector<int> keys;
    for (int i = 0; i < int(frames.size()); ++i)
        if (frames[std::size_t(i)].info.keyFrame) keys.push_back(i);
    ASSERT_GE(keys.size(), 3u);
    ASSERT_EQ(keys[0], 0);
    const int g = keys[1];  // the second key frame
    ASSERT_GE(g, 4);
    auto& screen = *host.multi[0];
    screen.log.SetKeep(352 * 240 * 3 / 2);
    const std::vector<Bytes> want = Reference(frames, 352, 240);
    Start(1);
    Feed(P7000Item(frames[0].data, frames[0].info, 1));
    Feed(P7000Item(frames[1].data, frames[1].info, 1));
    ASSERT_TRUE(WaitFor([&] { return screen.log.Count(1) == 1; }));
    // The loop decodes frame 1 and waits to draw it, while the queue fills past the key frame at g, far
    // enough that more than 30 are waiting when the loop goes on.
    const int last = std::max(g + 2, 34);
    ASSERT_LT(last, int(frames.size()));
    screen.LockTile(1);
    v->QueueFrame(P7000Item(frames[2].data, frames[2].info, 1), nullptr);
    ASSERT_TRUE(WaitFor([&] { return v->QueueCount() == 3; }));  // frame 1 taken
    for (int i = 3; i <= last; ++i)
        ASSERT_EQ(v->QueueFrameOlder(P7000Item(frames[std::size_t(i)].data, frames[std::size_t(i)].info, 1)),
                  QueueResult::kQueued);
    const DWORD droppedBefore = v->m_nFramesDropped;
    screen.UnlockTile(1);
    // Frames 2 to g - 1 are dropped; g and those behind it are decoded, the newest held back.
    ASSERT_TRUE(WaitFor([&] { return screen.log.Count(1) == 2 + (last - g); }))
        << "drawn " << screen.log.Count(1) << ", dropped " << v->m_nFramesDropped - droppedBefore
        << ", key frames at " << g << " and " << keys[2] << ", last " << last;
    EXPECT_EQ(v->m_nFramesDropped - droppedBefore, DWORD(g - 2));
    const std::vector<Drawn> drawn = screen.log.Take();
    ASSERT_EQ(drawn.size(), std::size_t(2 + last - g));
    EXPECT_TRUE(drawn[1].bytes == want[1]);
    EXPECT_TRUE(drawn[2].bytes == want[std::size_t(g)]);
}

TEST_F(P7000Loops, WithoutTheLibraryTheLoopsDrawTheirTextsAndStop) {
    FreeIvnetDecoder();
    LoadIvnetDecoder("NoSuchDecoder.dll");
    EXPECT_EQ(IvnetDecoderBinding().module, nullptr);
    const auto frames = P7000Clip(0, 352, 240, 3);
    for (const bool single : {false, true}) {
        host.screenMode = single ? 1 : 0;
        Start(0);
        FeedAll(frames);
        if (single) {
            const int tile = host.single->FindTile(0, 0);
            ASSERT_GE(tile, 0);
            EXPECT_GT(host.single->log.Count(tile), 0);
            EXPECT_STRNE(host.single->Tiles().Texts(tile).rateText, "");
        } else {
            EXPECT_GT(host.multi[0]->log.Count(0), 0);
            EXPECT_STREQ(host.multi[0]->Tiles().Texts(0).nameText, " 360x240");
            const BYTE* b = host.multi[0]->GetTileBuffer(0);
            EXPECT_TRUE(std::all_of(b, b + 352 * 240, [](BYTE x) { return x == 0; }));
        }
        StopVideoThread(v, StopDrain::kNone, 1);
        EXPECT_EQ(v, nullptr);
    }
    LoadIvnetDecoder();
}

}  // namespace
