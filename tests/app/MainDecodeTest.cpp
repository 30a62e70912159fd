// Live video end to end inside the main window: a simulated recorder of each family on loopback, the
// real connection and its live request, the main window as the decode objects' host with its FFmpeg
// binding, its own MPEG-4 decoder and the ivnet binding, the loops and the screen models. Every picture
// a tile draws is its own channel's and none of the other channel's; corrupt bytes make the main window
// rebuild the object once, and the new object decodes again.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "live/TileRender.h"
#include "media/VideoThread.h"
#include "protocol/ConnTestUtil.h"
#include "protocol/DvrConnection.h"
#include "records/ModelFamily.h"
#include "sim/SimRecorder.h"
#include "sim/clips/ClipCache.h"
#include "sim/SimLive.h"
#include "media/IvnetDecoder.h"
#include "support/ClipPictures.h"
#include "support/FfmpegReference.h"
#include "app/MainMessages.h"

extern "C" {
#include <libavutil/frame.h>
}

using namespace conntest;

namespace {

struct Recorded {
    std::mutex m;
    std::map<int, std::vector<ztest::Picture>> drawn;  // by channel
    void Add(int channel, const BYTE* b, std::size_t n) {
        if (!b) return;
        std::lock_guard<std::mutex> lock(m);
        auto& v = drawn[channel];
        if (v.size() < 8) v.emplace_back(b, b + n);
    }
    std::vector<ztest::Picture> Of(int channel) {
        std::lock_guard<std::mutex> lock(m);
        return drawn[channel];
    }
};

struct Multi : CMultiScreenDlg {
    Multi() : CMultiScreenDlg(0) {}
    Recorded rec;
    void DrawTile(int tile) override {
        BYTE yuv = 1;
        GetDrawMode(&yuv);
        const int w = m_nChannelWidth[tile], h = m_nChannelHeight[tile];
        rec.Add(tile, GetTileBuffer(tile), yuv ? std::size_t(w) * h * 3 / 2 : std::size_t(w) * h * 3);
        CMultiScreenDlg::DrawTile(tile);
    }
};

struct Single : CSingleScreenDlg {
    Recorded rec;
    void DrawTile(int tile) override {
        BYTE yuv = 1;
        GetDrawMode(&yuv);
        const SingleTileInfo& t = Tile(CurrentGroup(), tile);
        rec.Add(t.channel, GetTileBuffer(tile),
                yuv ? std::size_t(t.width) * t.height * 3 / 2 : std::size_t(t.width) * t.height * 3);
        CSingleScreenDlg::DrawTile(tile);
    }
};

struct ModelScreens : ILiveScreenHost {
    int mode = 0;
    Multi multi;
    Single single;
    int ScreenMode() const override { return mode; }
    IMultiScreen* MultiScreen(int screen) override { return screen == 1 ? &multi : nullptr; }
    ISingleScreen* SingleScreen() override { return &single; }
    int HeardScreen() const override { return 1; }
    void SetScreenSplitButton(int, int) override {}
};

// The main window with its screens (the screens issue gives it windows; here the models).
struct ScreenedDlg : CCmsDlg {
    ModelScreens screens;
    ScreenedDlg() { App().SetLiveScreens(screens); }
    ~ScreenedDlg() override { App().SetLiveScreens(App().Live()); }
};

struct Fixture {
    ztest::TempDir dir;
    CapturePoster poster;
    ScreenedDlg dlg;
    Fixture() {
        dlg.App().Prefs().m_strSaveRoot = dir.path().string().c_str();
        dlg.App().Logs().OpenEventLog();
        dlg.App().SetPoster(&poster);
    }
    ~Fixture() { dlg.App().Connections().DisconnectAll(); }
};

bool Matches(const ztest::Picture& p, const std::vector<ztest::Picture>& candidates) {
    for (const auto& c : candidates)
        if (c == p) return true;
    return false;
}

struct DecodeCase {
    const char* name;
    int generation, family;
    bool single, rgb;
    int width, height;
    // The older generation's loops use the main window's own MPEG-4 decoder and P7000's the ivnet
    // binding's two field decoders; the others go through the FFmpeg binding.
    bool OwnDecoder() const { return generation == 0 || family == MF_P7000; }
};

class MainDecode : public testing::TestWithParam<DecodeCase> {
protected:
    static void SetUpTestSuite() { LoadIvnetDecoder(); }
    static void TearDownTestSuite() { FreeIvnetDecoder(); }
};

// FFmpeg families: every drawn picture is exactly one of FFmpeg's pictures of its own clip as the tile
// holds it. Own decoders: close to its own clip (the older generation within 45 dB of FFmpeg's mpeg4,
// P7000's fields woven exactly) and far from the other's.
TEST_P(MainDecode, TilesShowTheirOwnChannelsPicturesFromTheRecorder) {
    const DecodeCase& dc = GetParam();
    const bool single = dc.single, rgb = dc.rgb;
    SimConfig sc;
    sc.generation = dc.generation;
    sc.family = dc.family;
    sc.channels = 2;
    sc.password = "pw";
    CSimRecorder rec(sc);
    SimLiveConfig lc = rec.Live().Config();
    lc.audioMask = 0;
    for (auto& f : lc.format) f = {dc.width, dc.height, 25};
    rec.Live().SetConfig(lc);
    ASSERT_TRUE(rec.Live().PrepareClips(0x3));
    const int port = rec.Listen();
    Fixture f;
    // Own decoders: fields woven, as the clips give them. The setting is the process's; put back after.
    struct DeinterlaceFor {
        explicit DeinterlaceFor(int setting) { SetTileDeinterlace(setting); }
        ~DeinterlaceFor() { SetTileDeinterlace(0); }
    } deinterlace(dc.OwnDecoder() ? 1 : 0);
    f.dlg.screens.mode = single ? 1 : 0;
    f.dlg.screens.single.SetCurrentGroup(0);  // where the recorder's first tiles are assigned
    f.dlg.screens.multi.SetDrawYuv(rgb ? 0 : 1);
    f.dlg.screens.single.SetDrawYuv(rgb ? 0 : 1);
    int slot = -1;
    ASSERT_EQ(f.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "Gate"),
                                                    nullptr, &slot),
              ConnectResult::Started);
    CDvrConnection* c = f.dlg.App().SlotConnection(slot);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return c->m_nLoginState == 2; }));  // channel count and stream set
    c->m_wChannelMask = 0x3;
    c->LiveRequest(1);
    Recorded& drawn = single ? f.dlg.screens.single.rec : f.dlg.screens.multi.rec;
    const bool enough = WaitUntil([&] { return drawn.Of(0).size() >= 6 && drawn.Of(1).size() >= 6; }, 30000);
    if (!enough) {
        const auto* v = f.dlg.App().SlotConnection(slot)
                            ? static_cast<const CVideoThread*>(c->m_pVideoThread[0].load())
                            : nullptr;
        ADD_FAILURE() << "drawn " << drawn.Of(0).size() << " and " << drawn.Of(1).size()
                      << "; channel 1 object "
                      << (v ? "shown " + std::to_string(v->m_nFramesShown) + " dropped " +
                                  std::to_string(v->m_nFramesDropped)
                            : std::string("gone"));
        return;
    }
    c->LiveStop();

    if (dc.OwnDecoder()) {
        std::vector<ztest::Picture> clips[2];
        for (int ch = 0; ch < 2; ++ch) {
            clips[ch] = ztest::ClipPictures(dc.generation, dc.family, ch, dc.width, dc.height);
            ASSERT_FALSE(clips[ch].empty());
        }
        const std::size_t size = std::size_t(dc.width) * dc.height * 3 / 2;
        for (int ch = 0; ch < 2; ++ch) {
            for (ztest::Picture p : drawn.Of(ch)) {
                ASSERT_GE(p.size(), size);
                p.resize(size);
                const double own = ztest::BestPsnr(p, clips[ch]);
                if (dc.generation == 0)
                    EXPECT_GE(own, 45.0) << "channel " << ch;
                else
                    EXPECT_EQ(own, 99.0) << "channel " << ch;
                EXPECT_LT(ztest::BestPsnr(p, clips[1 - ch]), own - 3) << "channel " << ch;
            }
        }
        return;
    }
    // Every picture of the clips as the tile would hold it.
    std::vector<ztest::Picture> want[2];
    for (int ch = 0; ch < 2; ++ch) {
        ClipParams p;
        p.family = dc.family;
        p.channel = ch;
        p.width = dc.width;
        p.height = dc.height;
        auto clip = CSimLive::SharedCache()->Get(p);
        ASSERT_TRUE(clip);
        ztest::ReferenceFrames ref;
        ref.frames = ztest::ReferenceDecode(*clip, 0);
        ASSERT_FALSE(ref.frames.empty());
        for (const AVFrame* fr : ref.frames)
            want[ch].push_back(ztest::Expected(fr, dc.family, single, rgb, 0));
    }
    for (int ch = 0; ch < 2; ++ch) {
        const auto pictures = drawn.Of(ch);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_TRUE(Matches(pictures[i], want[ch])) << "channel " << ch << " picture " << i;
            EXPECT_FALSE(Matches(pictures[i], want[1 - ch])) << "channel " << ch << " picture " << i;
        }
    }
}

// M7000 in both views and draw modes; every other family once, views and modes spread.
INSTANTIATE_TEST_SUITE_P(Families, MainDecode,
                         testing::Values(DecodeCase{"M7000MultiYuv", 1, MF_M7000, false, false, 352, 240},
                                         DecodeCase{"M7000MultiRgb", 1, MF_M7000, false, true, 352, 240},
                                         DecodeCase{"M7000SingleYuv", 1, MF_M7000, true, false, 352, 240},
                                         DecodeCase{"M7000SingleRgb", 1, MF_M7000, true, true, 352, 240},
                                         DecodeCase{"K7000MultiYuv", 1, MF_K7000, false, false, 352, 240},
                                         DecodeCase{"S7000SingleRgb", 1, MF_S7000, true, true, 352, 240},
                                         DecodeCase{"N2150MultiRgb", 1, MF_N2150, false, true, 352, 288},
                                         DecodeCase{"P6000SingleYuv", 1, MF_P6000, true, false, 352, 240},
                                         DecodeCase{"VX3020MultiYuv", 1, MF_VX3020, false, false, 704, 480},
                                         DecodeCase{"VX3020NSingleYuv", 1, MF_VX3020N, true, false, 352, 240},
                                         DecodeCase{"TW7000MultiRgb", 1, MF_TW7000, false, true, 960, 576},
                                         DecodeCase{"OlderMultiYuv", 0, 0, false, false, 352, 240},
                                         DecodeCase{"OlderSingleYuv", 0, 0, true, false, 352, 240},
                                         DecodeCase{"P7000MultiYuv", 1, MF_P7000, false, false, 704, 480},
                                         DecodeCase{"P7000SingleYuv", 1, MF_P7000, true, false, 352, 240}),
                         [](const testing::TestParamInfo<DecodeCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(MainDecodeRestart, CorruptBytesRebuildTheDecodeObjectOnceAndItDecodesAgain) {
    SimConfig sc;
    sc.family = MF_M7000;
    sc.channels = 1;
    sc.password = "pw";
    CSimRecorder rec(sc);
    SimLiveConfig lc = rec.Live().Config();
    lc.audioMask = 0;
    for (auto& f : lc.format) f = {352, 240, 25};
    rec.Live().SetConfig(lc);
    ASSERT_TRUE(rec.Live().PrepareClips(0x1));
    const int port = rec.Listen();
    Fixture f;
    int slot = -1;
    ASSERT_EQ(f.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "Gate"),
                                                    nullptr, &slot),
              ConnectResult::Started);
    CDvrConnection* c = f.dlg.App().SlotConnection(slot);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return c->m_nLoginState == 2; }));  // channel count and stream set
    c->m_wChannelMask = 0x1;
    c->LiveRequest(1);
    auto* first = static_cast<CVideoThread*>(c->m_pVideoThread[0].load());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return first->m_nFramesShown >= 3; }, 20000));

    ASSERT_TRUE(rec.Live().InjectFault(SimLiveFault::CorruptBytes, 0, 1));
    auto restarts = [&] {
        std::vector<Posted> out;
        for (const Posted& p : f.poster.Take())
            if (p.msg == WM_RESTART_VIDEO_THREAD) out.push_back(p);
        return out;
    };
    ASSERT_TRUE(WaitUntil([&] { return !restarts().empty() && first->m_bDiscard; }, 20000));
    // A moment more: the corrupt unit posts once, whatever follows it.
    Sleep(300);
    const std::vector<Posted> posted = restarts();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].w, WPARAM(0 | (slot << 16)));
    EXPECT_EQ(posted[0].l, LPARAM(1));

    f.dlg.OnRestartVideoThread(posted[0].w, posted[0].l);
    auto* second = static_cast<CVideoThread*>(c->m_pVideoThread[0].load());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_bDiscard.load(), 0);
    EXPECT_TRUE(WaitUntil([&] { return second->m_nFramesShown >= 3; }, 20000));
    c->LiveStop();
}

}  // namespace
