// The Single screen filled from simulated recorders of both generations inside the main window: an
// older MPEG-4 recorder, then four newer H.264 recorders, 80 channels in all, each started once the
// one before has all its tiles. Group 0 takes the first 64 pairs in the order their first pictures
// came, group 1 the rest; every tile's text names its own channel; live stop frees the tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "live/SingleScreenDlg.h"
#include "platform/sys/StandInScreenSaver.h"
#include "protocol/DvrConnection.h"
#include "records/ModelFamily.h"
#include "sim/SimRecorder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "app/ScreenControls.h"

namespace {

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer 80 decoding channels take most of the test's time limit on two cores: the older
// recorder and one newer one only, all in group 0.
constexpr int kRecorders = 2;
#else
constexpr int kRecorders = 5;
#endif
constexpr int kChannels = 16, kPairs = kRecorders * kChannels;

// The first `n` tiles of a group (0-64).
std::uint64_t FirstTiles(int n) {
    return n <= 0 ? 0 : n >= 64 ? ~0ull : (std::uint64_t{1} << n) - 1;
}

struct Recorder {
    std::unique_ptr<CSimRecorder> sim;
    int port = -1;
    int slot = -1;
};

std::unique_ptr<CSimRecorder> MakeRecorder(bool older) {
    SimConfig sc;
    sc.password = "pw";
    sc.generation = older ? 0 : 1;
    if (!older) sc.family = MF_M7000;
    sc.channels = kChannels;
    auto rec = std::make_unique<CSimRecorder>(sc);
    SimLiveConfig lc = rec->Live().Config();
    lc.audioMask = 0;
    // Small and slow: the test is about tiles, not decoding speed (two cores, ThreadSanitizer).
    for (auto& f : lc.format) f = {352, 240, 5};
    rec->Live().SetConfig(lc);
    return rec;
}

std::uint64_t Assigned(CSingleScreenDlg& s, int group) {
    std::uint64_t m = 0;
    m = s.Groups().AssignedOf(group);
    return m;
}

// The tiles of `slot` in `group`, by tile number.
std::vector<int> ChannelsOf(CSingleScreenDlg& s, int group, int slot, int first, int count) {
    std::vector<int> out;
    for (int t = first; t < first + count; ++t) {
        const SingleTileInfo info = s.Tile(group, t);
        out.push_back(info.slot == slot ? info.channel : -1);
    }
    return out;
}

// Two digits of the channel number, 1-16.
std::string Number(int channel) {
    return std::to_string(channel + 101).substr(1);
}

// The tile's name text begins "CH05 " from the older recorder; the newer ones' camera titles come
// after the channel's own prefix: "CH5 Cam 05 ".
bool NamesChannel(const std::string& text, int channel, bool older) {
    if (older) return text.starts_with("CH" + Number(channel) + " ");
    return text.starts_with("CH" + std::to_string(channel + 1) + " Cam " + Number(channel) + " ");
}

TEST(SingleEndToEnd, GroupsFillInArrivalOrderTextsNameTheChannelsAndLiveStopFreesTheTiles) {
    ztest::TempDir dir;
    ztest::ScopedEnv home{"HOME", dir.path().c_str()};
    Recorder recs[kRecorders];
    for (int r = 0; r < kRecorders; ++r) {
        recs[r].sim = MakeRecorder(r == 0);
        recs[r].port = recs[r].sim->Listen();
        ASSERT_GT(recs[r].port, 0);
        ASSERT_TRUE(recs[r].sim->Live().PrepareClips(0xFFFF));
    }
    CCmsDlg dlg;
    ASSERT_TRUE(dlg.Create(103));
    ztest::ShowAndWait(&dlg);
    dlg.MoveWindow(0, 0, 1280, 1024);
    dlg.LayoutMainWindow(0, 0, 1280, 1024);
    ASSERT_EQ(dlg.Screens().m_nScreenMode, 1);
    CSingleScreenDlg& s = dlg.App().Live().Single();

    // One recorder after the other: each one's pictures come after all of the one before.
    for (int r = 0; r < kRecorders; ++r) {
        // The site key names the port: five recorders of one host are five sites.
        const std::string host = "127.0.0.1:" + std::to_string(recs[r].port);
        ASSERT_EQ(dlg.App().Connections().ConnectSite(
                      SiteLogin::Of(host.c_str(), recs[r].port, "admin", "pw", host.c_str()), nullptr,
                      &recs[r].slot),
                  ConnectResult::Started);
        ASSERT_TRUE(ztest::PumpUntil(
            [&] {
                CDvrConnection* c = dlg.App().SlotConnection(recs[r].slot);
                return c && c->m_nLoginState == 2 && c->m_nChannelNum == kChannels;
            },
            15000))
            << r;
        if (r > 0) {
            // The newer recorders' tiles are titled by the recorder's camera titles.
            SimDbChange titles;
            for (int ch = 0; ch < kChannels; ++ch) titles.titles[ch] = "Cam " + Number(ch);
            ASSERT_TRUE(recs[r].sim->PushDbChange(titles));
            ASSERT_TRUE(ztest::PumpUntil(
                [&] {
                    CDvrConnection* c = dlg.App().SlotConnection(recs[r].slot);
                    return c && std::string(c->CamTitle(kChannels - 1)) == "Cam 16";
                },
                10000));
        }
        dlg.App().WithSlotConnection(recs[r].slot, [](CDvrConnection& c) {
            c.m_wChannelMask = 0xFFFF;
            c.LiveRequest(0);
        });
        const int group = r * kChannels / CSingleScreenDlg::kTiles,
                  first = r * kChannels % CSingleScreenDlg::kTiles;
        const std::uint64_t want = 0xFFFFull << first;
        ASSERT_TRUE(ztest::PumpUntil([&] { return (Assigned(s, group) & want) == want; }, 20000))
            << "recorder " << r << " group " << group << " mask " << std::hex << Assigned(s, group);
    }

    // Tiles 16r..16r+15 of group 0 are recorder r's channels, each once; group 1 holds the fifth's.
    EXPECT_EQ(Assigned(s, 0), FirstTiles(kPairs));
    EXPECT_EQ(Assigned(s, 1), FirstTiles(kPairs - 64));
    EXPECT_EQ(Assigned(s, 2), 0u);
    EXPECT_EQ(Assigned(s, 3), 0u);
    for (int r = 0; r < kRecorders; ++r) {
        const int group = r * kChannels / CSingleScreenDlg::kTiles,
                  first = r * kChannels % CSingleScreenDlg::kTiles;
        const std::vector<int> ch = ChannelsOf(s, group, recs[r].slot, first, kChannels);
        EXPECT_EQ(std::set<int>(ch.begin(), ch.end()).size(), std::size_t(kChannels)) << r;
        EXPECT_EQ(*std::min_element(ch.begin(), ch.end()), 0) << r;
    }

    // The texts of the shown group's tiles, group 0 then group 1.
    auto textsNameChannels = [&](int group, int tiles) {
        return ztest::PumpUntil(
            [&] {
                for (int t = 0; t < tiles; ++t) {
                    const SingleTileInfo info = s.Tile(group, t);
                    if (!NamesChannel(s.Tiles().Texts(t).nameText, info.channel, info.slot == recs[0].slot))
                        return false;
                }
                return true;
            },
            15000);
    };
    EXPECT_TRUE(textsNameChannels(0, std::min(kPairs, int(CSingleScreenDlg::kTiles))));
    for (int t : {0, 20, kPairs >= 64 ? 63 : kPairs - 1}) {
        const SingleTileInfo info = s.Tile(0, t);
        EXPECT_TRUE(NamesChannel(s.Tiles().Texts(t).nameText, info.channel, info.slot == recs[0].slot))
            << t << " channel " << info.channel << ": " << s.Tiles().Texts(t).nameText;
    }
    if (kPairs > 64) {
        dlg.SelectSingleGroup(1);
        ASSERT_EQ(s.CurrentGroup(), 1);
        EXPECT_TRUE(textsNameChannels(1, kPairs - 64));
    }

    // Live stop: every recorder's tiles are free again.
    // Outside the slot lock, as the window stops live video.
    for (const Recorder& r : recs)
        if (CDvrConnection* c = dlg.App().SlotConnection(r.slot)) c->LiveStop();
    EXPECT_TRUE(ztest::PumpUntil(
        [&] {
            for (int g = 0; g < CSingleScreenDlg::kGroups; ++g)
                if (Assigned(s, g) || s.Groups().PictureOf(g)) return false;
            return true;
        },
        10000));
    dlg.DestroyWindow();
}

}  // namespace
