// The e-map window run by the E-Map button on a simulated recorder: an icon linked in the live popup
// shows its channel's live pictures, each equal to FFmpeg's own decode of the channel's clip; the live
// request and stop leave as their wire tables give them; unlinking, relinking, the recorder's close and
// the window's close stop the popup's threads.
#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>
#include <fstream>
#include <mutex>

extern "C" {
#include <libavutil/frame.h>
}

#include "app/CmsDlg.h"
#include "app/TopBar.h"
#include "app/ZelkomApp.h"
#include "media/AudioListenThread.h"
#include "devices/emap/EMapDlg.h"
#include "protocol/DvrConnection.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "sim/SimLive.h"
#include "sim/SimRecorder.h"
#include "sim/clips/ClipCache.h"
#include "ConnectedWindow.h"
#include "support/ClipPictures.h"
#include "support/FfmpegReference.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// A 2 x 2 24-bit BMP, the site plan New takes.
void WriteEMapPlan(const std::filesystem::path& p) {
    std::vector<std::uint8_t> b = {'B', 'M', 70,   0,    0, 0, 0,    0,    0, 0, 54, 0, 0, 0, 40, 0, 0,  0,
                                   2,   0,   0,    0,    2, 0, 0,    0,    1, 0, 24, 0, 0, 0, 0,  0, 16, 0,
                                   0,   0,   0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0,  0, 0, 0, 0,  0, 0,  0};
    for (int row = 0; row < 2; ++row) b.insert(b.end(), {0x20, 0x80, 0xC0, 0x20, 0x80, 0xC0, 0, 0});
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}

// The pictures a popup handed over, as the test's hook copied them.
struct EMapSeenPictures {
    std::mutex mutex;
    std::vector<ztest::Picture> pictures;
    std::size_t Count() {
        std::lock_guard<std::mutex> g(mutex);
        return pictures.size();
    }
};

struct EMapRig : apptest::MainWindow {
    CSimRecorder rec;
    CDvrConnection* c = nullptr;
    int family;

    static SimConfig Config(int generation, int family) {
        SimConfig sc;
        sc.password = "pw";
        sc.generation = generation;
        sc.family = family;
        sc.channels = 8;
        return sc;
    }
    EMapRig(int generation, int fam, int width = 352, int height = 240, std::uint16_t audioMask = 0)
        : rec(Config(generation, fam)), family(fam) {
        SimLiveConfig lc = rec.Live().Config();
        lc.audioMask = audioMask;
        for (auto& f : lc.format) f = {width, height, 25};
        rec.Live().SetConfig(lc);
    }
    ~EMapRig() {
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    bool Connect() {
        if (!rec.Live().PrepareClips(0x10) || !apptest::NameAtStart(dlg, rec) || !OpenWindow()) return false;
        return ztest::PumpUntil(
                   [&] {
                       CCsGuard g(dlg.App().Connections().m_csSlots);
                       c = dlg.App().Connections().m_pConn[0];
                       return c && c->m_bLoggedIn && (rec.Sim().Config().generation == 0 || c->m_bLiveOn);
                   },
                   20000) &&
               // The older generation's live request at start is answered before E-Map is taken.
               (rec.Sim().Config().generation != 0 ||
                ztest::PumpUntil([&] { return rec.Sim().WaitForMessage(cmd::LIVE_REQ_OLD, 1).has_value(); },
                                 20000)) &&
               ztest::PumpUntil([&] { return !dlg.App().Connections().IsLiveRequestPending(); }, 15000);
    }
    // Runs the E-Map button; `body` runs once on the open window, which is closed after it.
    void RunEMap(const std::function<void(CEMapDlg&)>& body) {
        bool ran = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* e = dynamic_cast<CEMapDlg*>(dlg.SiteDialog());
            if (ran || !e || !e->IsWindow() || !e->IsWindowVisible()) return;
            ran = true;
            body(*e);
            e->PostMessage(WM_COMMAND, MAKEWPARAM(IDC_EMAP_CLOSE, BN_CLICKED), 0);
        });
        watch.start();
        Click(IDC_TOP_EMAP);
        watch.stop();
        EXPECT_TRUE(ran);
    }
    bool Saw(std::size_t from, WORD codeWord, const std::vector<std::uint8_t>* payload, DWORD word2 = 0,
             bool checkWord2 = false) {
        return ztest::PumpUntil(
            [&] {
                return rec.Sim()
                    .WaitForMessage(
                        [&](const SimMessage& m) {
                            return m.header.CodeWord() == codeWord && (!payload || m.payload == *payload) &&
                                   (!checkWord2 || (m.header.w[2] & 0xFFFF) == word2);
                        },
                        1, from)
                    .has_value();
            },
            15000);
    }
};

// The map with one icon of the recorder's channel 4, made by clicks; the popup's pictures go to `seen`.
void EMapMakeIcon(EMapRig& w, CEMapDlg& e, const std::filesystem::path& plan, EMapSeenPictures& seen,
                  CEMapLiveDlg** popup) {
    // As a user types them: the recorder's address and port (its site key is "127.0.0.1:<port>").
    const std::string host = "127.0.0.1";
    const int port = w.c->m_site.port;
    e.m_chooseFile = [plan](BOOL, const char*) { return CString(plan.string().c_str()); };
    e.m_runIconDlg = [&](CEMapIconDlg& d) {
        d.m_strAddress = host.c_str();
        d.m_nPort = port;
        d.m_nChannel = 4;
        return static_cast<INT_PTR>(IDOK);
    };
    e.m_onPopupOpened = [&seen, popup](CEMapLiveDlg& p) {
        *popup = &p;
        p.m_onPicture = [&seen](const BYTE* picture, int width, int height, bool yuv) {
            const std::size_t n = yuv ? std::size_t(width) * height * 3 / 2 : std::size_t(width) * height * 3;
            std::lock_guard<std::mutex> g(seen.mutex);
            seen.pictures.emplace_back(picture, picture + n);
        };
    };
    apptest::ClickControl(e, IDC_EMAP_NEW);
    ASSERT_TRUE(e.PictureLoaded());
    apptest::ClickControl(e, IDC_EMAP_ADD);
    ASSERT_EQ(e.Icons().size(), 1u);
}

bool EMapMatchesOne(const ztest::Picture& p, const std::vector<ztest::Picture>& want) {
    for (const ztest::Picture& w : want)
        if (w.size() <= p.size() && std::equal(w.begin(), w.end(), p.begin())) return true;
    return false;
}

struct EMapCase {
    const char* name;
    int generation;
    int family;
    bool rgb;
    int width = 352, height = 240;
};

class EMapEndToEnd : public testing::TestWithParam<EMapCase> {};

TEST_P(EMapEndToEnd, LinkedIconShowsItsChannelAndUnlinkAndCloseStopTheThreads) {
    const EMapCase& k = GetParam();
    EMapRig w(k.generation, k.family, k.width, k.height);
    ASSERT_TRUE(w.Connect());
    // Two-field pictures are judged woven, as the setting leaves them.
    const int deinterlace = TileDeinterlace();
    SetTileDeinterlace(1);
    struct Restore {
        int v;
        ~Restore() { SetTileDeinterlace(v); }
    } restore{deinterlace};
    w.dlg.App().Prefs().m_nDrawMode = k.rgb ? 1 : 0;  // the popup takes it as it opens
    const std::filesystem::path plan = w.dir.path() / "plan.bmp";
    WriteEMapPlan(plan);
    EMapSeenPictures seen;
    CEMapLiveDlg* popup = nullptr;
    w.RunEMap([&](CEMapDlg& e) {
        EMapMakeIcon(w, e, plan, seen, &popup);
        EXPECT_EQ(w.dlg.App().EMapLive(), static_cast<IEMapLive*>(&e));
        // View opens the popup and links the selected icon: LIVE_REQ code 16 with mask 0x10 big-endian,
        // or in the older generation code 23 with the mask in word 2 and no payload.
        const std::vector<std::uint8_t> mask4 = {0x00, 0x00, 0x00, 0x10}, none;
        auto sawRequest = [&](std::size_t from) {
            return k.generation == 0 ? w.Saw(from, 0x0B80, &none, 0x0010, true) : w.Saw(from, 0x0800, &mask4);
        };
        std::size_t mark = w.rec.Sim().MessageCount();
        apptest::ClickControl(e, IDC_EMAP_VIEW);
        ASSERT_TRUE(e.ViewOn());
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(sawRequest(mark));
        EXPECT_EQ(e.HasAudioObject(), k.generation == 1 && w.dlg.App().HasAudioOut());
        EXPECT_EQ(e.FoundSlot(), 0);
        ASSERT_TRUE(ztest::PumpUntil([&] { return seen.Count() >= 6; }, 30000)) << seen.Count();
        EXPECT_EQ(popup->m_nStreamFamily.load(), k.generation == 0 ? 0 : k.family == MF_N2150 ? 5 : k.family);
        EXPECT_TRUE(popup->m_bPictureShown.load());

        // View again unlinks: LIVE_STOP code 20, header only; the decode and audio threads have ended.
        mark = w.rec.Sim().MessageCount();
        apptest::ClickControl(e, IDC_EMAP_VIEW);
        EXPECT_FALSE(e.ViewOn());
        EXPECT_TRUE(w.Saw(mark, 0x0A00, &none));
        EXPECT_FALSE(popup->DecodeThreadRunning());
        EXPECT_FALSE(e.HasAudioObject());
        EXPECT_EQ(e.LivePopup(), nullptr);

        // Relinking asks again and shows again.
        const std::size_t before = seen.Count();
        mark = w.rec.Sim().MessageCount();
        apptest::ClickControl(e, IDC_EMAP_VIEW);
        EXPECT_TRUE(sawRequest(mark));
        EXPECT_TRUE(ztest::PumpUntil([&] { return seen.Count() >= before + 3; }, 30000));
    });
    // The window's close unlinks and leaves the connections to the screens again.
    EXPECT_EQ(w.dlg.App().EMapLive(), nullptr);
    EXPECT_EQ(w.dlg.SiteDialog(), nullptr);

    std::lock_guard<std::mutex> g(seen.mutex);
    if (k.generation == 0 || k.family == MF_P7000) {
        // The program's own decoders: as close to FFmpeg's pictures of channel 4's clip as they must be,
        // and further from another channel's.
        const auto clip = ztest::ClipPictures(k.generation, k.family, 4, k.width, k.height);
        const auto other = ztest::ClipPictures(k.generation, k.family, 5, k.width, k.height);
        ASSERT_FALSE(clip.empty());
        const std::size_t size = std::size_t(k.width) * k.height * 3 / 2;
        for (std::size_t i = 0; i < seen.pictures.size(); ++i) {
            ztest::Picture pic = seen.pictures[i];
            ASSERT_GE(pic.size(), size);
            pic.resize(size);
            const double own = ztest::BestPsnr(pic, clip);
            if (k.generation == 0)
                EXPECT_GE(own, 45.0) << "picture " << i;
            else
                EXPECT_EQ(own, 99.0) << "picture " << i;
            if (!other.empty()) {
                EXPECT_LT(ztest::BestPsnr(pic, other), own - 3) << "picture " << i;
            }
        }
        return;
    }
    // Every picture is one of FFmpeg's own pictures of channel 4's clip as the popup holds them.
    ClipParams p;
    p.family = k.family;
    p.channel = 4;
    p.width = 352;
    p.height = 240;
    auto clip = CSimLive::SharedCache()->Get(p);
    ASSERT_TRUE(clip);
    ztest::ReferenceFrames ref;
    ref.frames = ztest::ReferenceDecode(*clip, 0);
    ASSERT_FALSE(ref.frames.empty());
    std::vector<ztest::Picture> want;
    for (const AVFrame* fr : ref.frames) want.push_back(ztest::Expected(fr, k.family, false, k.rgb, 1));
    for (std::size_t i = 0; i < seen.pictures.size(); ++i)
        EXPECT_TRUE(EMapMatchesOne(seen.pictures[i], want))
            << "picture " << i << " of " << seen.pictures[i].size() << " bytes, want " << want[0].size();
}

INSTANTIATE_TEST_SUITE_P(
    Families, EMapEndToEnd,
    testing::Values(EMapCase{"M7000Yuv", 1, MF_M7000, false}, EMapCase{"M7000Rgb", 1, MF_M7000, true},
                    EMapCase{"K7000Yuv", 1, MF_K7000, false}, EMapCase{"P6000Yuv", 1, MF_P6000, false},
                    EMapCase{"S7000Rgb", 1, MF_S7000, true}, EMapCase{"N2150Yuv", 1, MF_N2150, false},
                    EMapCase{"VX3020Yuv", 1, MF_VX3020, false}, EMapCase{"VX3020NRgb", 1, MF_VX3020N, true},
                    EMapCase{"TW7000Yuv", 1, MF_TW7000, false}, EMapCase{"OlderYuv", 0, 0, false},
                    EMapCase{"P7000Yuv", 1, MF_P7000, false},
                    EMapCase{"P7000FieldsYuv", 1, MF_P7000, false, 704, 480}),
    [](const testing::TestParamInfo<EMapCase>& i) { return std::string(i.param.name); });

TEST(EMapEndToEndSound, TheLinkedChannelsToneReachesTheSoundOutputUntilTheUnlink) {
    for (const int family : {MF_M7000, MF_P7000}) {
        SCOPED_TRACE(family);
        EMapRig w(1, family, 352, 240, 0x10);
        ASSERT_TRUE(w.Connect());
        ASSERT_TRUE(w.dlg.App().HasAudioOut());
        std::mutex m;
        int loud = 0;
        CAudioListenThread::SetChunkTap([&](int slot, const BYTE* pcm, int bytes) {
            const auto* s = reinterpret_cast<const std::int16_t*>(pcm);
            int peak = 0;
            for (int i = 0; i < bytes / 2; ++i) peak = std::max(peak, std::abs(int(s[i])));
            std::lock_guard<std::mutex> g(m);
            if (slot == 0 && peak > 1000) ++loud;
        });
        struct Untap {
            ~Untap() { CAudioListenThread::SetChunkTap(nullptr); }
        } untap;
        const std::filesystem::path plan = w.dir.path() / "plan.bmp";
        WriteEMapPlan(plan);
        EMapSeenPictures seen;
        CEMapLiveDlg* popup = nullptr;
        w.RunEMap([&](CEMapDlg& e) {
            EMapMakeIcon(w, e, plan, seen, &popup);
            apptest::ClickControl(e, IDC_EMAP_VIEW);
            ASSERT_TRUE(e.HasAudioObject());
            EXPECT_TRUE(ztest::PumpUntil(
                [&] {
                    std::lock_guard<std::mutex> g(m);
                    return loud >= 2;
                },
                30000));
            EXPECT_NE(popup->m_nAudioChannel.load(), -1);
            apptest::ClickControl(e, IDC_EMAP_VIEW);
            EXPECT_FALSE(e.HasAudioObject());
        });
    }
}

TEST(EMapEndToEndOlder, LiveRequestCarriesTheMaskInWordTwoAndTheRecordersCloseStopsThePopup) {
    EMapRig w(0, 0);
    ASSERT_TRUE(w.Connect());
    const std::filesystem::path plan = w.dir.path() / "plan.bmp";
    WriteEMapPlan(plan);
    EMapSeenPictures seen;
    CEMapLiveDlg* popup = nullptr;
    w.RunEMap([&](CEMapDlg& e) {
        EMapMakeIcon(w, e, plan, seen, &popup);
        const std::size_t mark = w.rec.Sim().MessageCount();
        apptest::ClickControl(e, IDC_EMAP_VIEW);
        ASSERT_NE(popup, nullptr);
        // LIVE_REQ code 23 with no payload and channel 4's bit in word 2.
        const std::vector<std::uint8_t> none;
        EXPECT_TRUE(w.Saw(mark, 0x0B80, &none, 0x0010, true));
        EXPECT_EQ(popup->Slot(), 0);
        // The connection's end stops the popup's live view.
        w.dlg.App().DisconnectSlot(0, nullptr);
        EXPECT_TRUE(
            ztest::PumpUntil([&] { return !popup->DecodeThreadRunning() && popup->Slot() == -1; }, 15000));
        EXPECT_EQ(e.LinkedSlot(), -1);
    });
}

}  // namespace
