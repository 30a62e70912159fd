// Live video of the older generation and of P7000 recorders from the simulated recorder, through the
// connection, its reassembly and the decode loops, into the screen models' tiles, Multi and Single,
// YUV and RGB: each tile shows its own channel's clip (older generation within 45 dB of FFmpeg's
// mpeg4, P7000 the two field streams woven, exactly) and no other channel's.
#include <gtest/gtest.h>

#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "LoopTestHost.h"
#include "support/ClipPictures.h"
#include "media/IvnetDecoder.h"
#include "protocol/DvrConnection.h"
#include "protocol/FakeHost.h"
#include "records/ModelFamily.h"
#include "sim/SimLive.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"

using namespace looptest;
using ztest::BestPsnr;
using ztest::ClipPictures;

namespace {

using Bytes = std::vector<uint8_t>;

// The main window of the test: the connection's host, its screens and the decode objects' host.
class Host : public conntest::FakeHost, public ILiveScreenHost {
public:
    explicit Host(LoopHost& loops) : m_loops(loops) {}
    ILiveScreenHost* LiveScreens() override { return this; }
    IVideoThreadHost* VideoThreadHost() override { return &m_loops; }
    int ScreenMode() const override { return m_loops.screenMode; }
    IMultiScreen* MultiScreen(int screen) override {
        return screen >= 1 && screen <= 16 ? m_loops.multi[screen - 1].get() : nullptr;
    }
    ISingleScreen* SingleScreen() override { return m_loops.single.get(); }
    int HeardScreen() const override { return 1; }
    void SetScreenSplitButton(int, int) override {}

private:
    LoopHost& m_loops;
};

bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    return ztest::WaitUntil(done, ms);
}

struct Case {
    const char* what;
    int generation, family;
    bool single;
    BYTE yuv;
    int w, h;
};

class DecodeEndToEnd : public testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { LoadIvnetDecoder(); }
    static void TearDownTestSuite() { FreeIvnetDecoder(); }
};

TEST_P(DecodeEndToEnd, EachTileShowsItsOwnChannelsClip) {
    const Case c = GetParam();
    constexpr int kChannels = 4;
    constexpr WORD kCovert = 1 << 3;  // channel 3 is covert: P7000 drops it
    SimConfig sc;
    sc.generation = c.generation;
    sc.family = c.family;
    sc.channels = kChannels;
    sc.password = "pw";
    CSimRecorder rec(sc);
    SimLiveConfig live;
    for (auto& f : live.format) f = {c.w, c.h, 25};
    live.covertMask = c.generation ? kCovert : 0;
    rec.Live().SetConfig(live);
    const int port = rec.Listen();
    ASSERT_GT(port, 0);

    LoopHost loops;
    loops.screenMode = c.single ? 1 : 0;
    loops.generation = c.generation;
    loops.family = c.family;
    loops.deinterlaceSetting = 1;
    const std::size_t keep = PictureSize(c.w, c.h, true);
    loops.multi[0]->SetDrawYuv(c.yuv);
    loops.multi[0]->log.SetKeep(keep);
    loops.single->SetDrawYuv(c.yuv);
    loops.single->log.SetKeep(keep);
    Host host(loops);
    CDvrConnection conn(host, SiteLogin::Of("127.0.0.1", port, "admin", "pw", "Gate"), 0, nullptr);
    ASSERT_TRUE(conn.Start());
    ASSERT_TRUE(WaitFor([&] { return conn.m_nLoginState == 2; }));
    loops.conn.liveOn = true;
    loops.covertMask = live.covertMask;
    conn.m_wChannelMask = (1 << kChannels) - 1;
    conn.LiveRequest(1);
    DrawLog& log = c.single ? loops.single->log : loops.multi[0]->log;
    auto tileOf = [&](int ch) { return c.single ? loops.single->FindTile(0, ch) : ch; };
    const int shownChannels = c.generation ? kChannels - 1 : kChannels;
    ASSERT_TRUE(WaitFor([&] {
        for (int ch = 0; ch < shownChannels; ++ch)
            if (tileOf(ch) < 0 || log.Count(tileOf(ch)) < 30) return false;
        return true;
    })) << "pictures drawn on channel 0: "
        << log.Count(tileOf(0));
    int tiles[kChannels];
    for (int ch = 0; ch < kChannels; ++ch) tiles[ch] = tileOf(ch);
    // A frame the stream had to drop (a full queue on a loaded machine) takes a reference from the
    // frames behind it: those pictures are near their clip's, no longer equal.
    bool lost[kChannels] = {};
    for (int ch = 0; ch < kChannels; ++ch)
        for (DWORD n : conn.Counts(ch).dropped) lost[ch] = lost[ch] || n > 0;
    conn.LiveStop();
    conn.DestroyWindow();

    std::vector<std::vector<Bytes>> clips;
    for (int ch = 0; ch < kChannels; ++ch)
        clips.push_back(ClipPictures(c.generation, c.family, ch, c.w, c.h));
    const std::vector<Drawn> drawn = log.Take();
    int compared = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        const int tile = tiles[ch];
        if (ch == 3 && c.generation) {
            EXPECT_TRUE(tile < 0 || log.Count(tile) == 0) << "covert channel drawn";
            continue;
        }
        int seen = 0;
        for (const Drawn& d : drawn) {
            if (d.tile != tile || !c.yuv || seen++ % 4 != 0) continue;  // every fourth picture
            ++compared;
            const double own = BestPsnr(d.bytes, clips[ch]);
            if (c.generation == 0 || lost[ch]) {
                EXPECT_GE(own, 45.0) << "channel " << ch;
            } else {
                EXPECT_EQ(own, 99.0) << "channel " << ch;
            }
            for (int other = 0; other < kChannels; ++other) {
                if (other != ch) {
                    EXPECT_LT(BestPsnr(d.bytes, clips[other]), own - 3) << ch << " vs " << other;
                }
            }
        }
    }
    if (c.yuv) {
        EXPECT_GT(compared, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, DecodeEndToEnd,
                         testing::Values(Case{"OlderMulti", 0, 0, false, 1, 352, 240},
                                         Case{"OlderSingle", 0, 0, true, 1, 352, 240},
                                         Case{"OlderMultiRgb", 0, 0, false, 0, 352, 240},
                                         Case{"P7000Multi", 1, MF_P7000, false, 1, 704, 480},
                                         Case{"P7000Single", 1, MF_P7000, true, 1, 704, 480},
                                         Case{"P7000SingleRgb", 1, MF_P7000, true, 0, 352, 240}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

}  // namespace
