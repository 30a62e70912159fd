// The player of downloaded recordings on dvrsim downloads: the bytes each decode object gets equal the
// frames the recorder sent, in order; the tiles' watermark verdicts; a slider seek lands on the key
// frame at or before its second; damaged and hostile sets end without harm.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "app/ConnectedWindow.h"
#include "app/MainMulti.h"
#include "backup/BackupWriter.h"
#include "backup/LocalEventJump.h"
#include "backup/FilePlayer.h"
#include "backup/FileRecordReader.h"
#include "backup/LocalScan.h"
#include "backup/RecordingFileSet.h"
#include "backup/WriterTestSupport.h"
#include "media/AudioListenThread.h"
#include "media/VideoThread.h"
#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "protocol/Transport.h"
#include "records/FrameQueueItem.h"
#include "live/MultiScreenDlg.h"
#include "records/Search.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "backup/BookmarkFile.h"

namespace fs = std::filesystem;
using backuptest::Bytes;

namespace {

// Audio objects without a family: their threads end at once and the queues keep what came.
class FpAudioHost : public IVideoThreadHost {
public:
    int ScreenMode() const override { return 0; }
    bool SlotSource(int, int*, int*) const override { return false; }
    int ScreenSource(int) const override { return 3; }
    void LocalPlaySource(int* g, int* f) const override {
        *g = 1;
        *f = 99;
    }
    void SetScreenTileBuffer(int, int, BYTE*) override {}
};

class FpHost : public IFilePlayerHost {
public:
    CVideoThread* MakeVideoThread(int screen, int channel) override {
        // No family: the thread ends at once and the queue keeps what comes.
        return new CVideoThread(nullptr, 0, screen, channel);
    }
    CAudioListenThread* MakeAudioThread(int screen) override {
        ++audioObjects;
        auto* a = new CAudioListenThread(&audioHost, -1, screen, 0);
        // A held object's thread ends at once, so that what the reader queues stays for the test.
        if (holdAudio) a->m_bStop = 1;
        return a;
    }
    bool HasAudioOut() const override { return audioOut; }
    bool IsHeardScreen(int) const override { return heard; }
    int FocusChannel(int) const override { return focus; }
    void SetFocusChannel(int, int c) override { focus = c; }
    void SetScreenSource(int, int kind) override { source = kind; }
    void ShowChainSplit(int, int mode, int) override { split = mode; }
    bool SetChannelMask(int, DWORD) override { return false; }
    WORD VisibleMask(int) const override { return visible; }
    void SetWatermarkState(int, int channel, int state) override {
        std::lock_guard<std::mutex> g(m);
        if (channel == 0) states.push_back(state);
    }
    void RepaintScreen(int) override {}
    void ResetScreen(int) override { ++resets; }
    void ShowSlider(int, bool) override {}
    void SetSliderRange(int, int max) override { sliderMax = max; }
    void SetSliderPos(int, int) override {}
    void EnablePlayButton(int, int, bool) override {}
    void SetPlayButtonState(int, int, int) override {}
    void SetSubButtonState(int, int, int) override {}
    void CreateClock(int) override {}
    void ShowClockTime(int, DWORD) override {}
    void DestroyClock(int) override {}
    void RepaintPlayStrip() override {}
    void WriteLocalPlayLog(int k) override {
        std::lock_guard<std::mutex> g(m);
        logs.push_back(k);
    }
    bool WatermarkOn() const override { return watermark; }
    void NoticeDamagedInPlay(const std::string& path) override {
        std::lock_guard<std::mutex> g(m);
        damaged.push_back(path);
    }
    // Channel 0's verdicts from the first -1 after the last chain set-up on.
    std::vector<int> States() {
        std::lock_guard<std::mutex> g(m);
        return states;
    }

    std::mutex m;
    FpAudioHost audioHost;
    std::atomic<bool> audioOut{false}, heard{true};
    std::atomic<int> focus{-1}, audioObjects{0};
    std::atomic<bool> holdAudio{false};
    std::atomic<int> source{0}, split{0}, resets{0}, sliderMax{0};
    std::atomic<WORD> visible{0xFFFF};
    bool watermark = true;
    std::vector<int> states, logs;
    std::vector<std::string> damaged;
};

struct FpItem {
    FrameInfo info;
    Bytes data;
};

std::vector<FpItem> FpDrain(CVideoThread* v, FrameItemLayout layout) {
    std::vector<FpItem> out;
    if (!v) return out;
    CCsGuard lock(v->m_csQueue);
    while (v->m_pQueue && v->m_pQueue->ItemCount()) {
        FrameBlockPtr item = v->m_pQueue->TakeOldest();
        FrameItemView view;
        if (!ReadFrameItem(layout, *item, &view)) continue;
        out.push_back({view.parts.info, Bytes(view.data, view.data + view.size)});
    }
    return out;
}

// A dvrsim download of channel 0 over a gap between two of its spans (one span for a model of one
// segment a part), at 2 pictures a second, as the backup pages start it.
struct FpDownload {
    std::map<std::string, Bytes> files;  // the model folder's, by name
    std::vector<SimBackupUnit> sent;
    std::uint32_t start = 0, end = 0;
};

bool FpDownloadOf(int family, FpDownload* out) {
    const BackupModel* model = FindBackupModel(family);
    if (!model) return false;
    apptest::ConnectedWindow w(family, 4);
    SimStoreConfig sc;
    sc.family = family;
    sc.channels = 4;
    w.rec.SetStore(sc);
    SimBackupConfig bc;
    bc.units = -1;
    bc.format = {352, 240, 2};
    bc.fragment = 3000;
    w.rec.Backup().SetConfig(bc);
    std::vector<SimSpan> zero;
    for (const SimSpan& s : w.rec.Store().Spans(w.rec.Store().Config().now))
        if (s.channel == 0) zero.push_back(s);
    bool found = false;
    for (std::size_t i = 0; !found && i < zero.size(); ++i) {
        if (model->segmentSlots == 1) {
            if (zero[i].end - zero[i].start >= 6) {
                out->start = zero[i].end - 6;
                out->end = zero[i].end;
                found = true;
            }
        } else if (i + 1 < zero.size() && zero[i].end - zero[i].start >= 3 &&
                   zero[i + 1].end - zero[i + 1].start >= 3 && zero[i + 1].start > zero[i].end) {
            out->start = zero[i].end - 3;
            out->end = zero[i + 1].start + 3;
            found = true;
        }
    }
    if (!found || !w.Connect()) return false;
    if (!w.dlg.StartBackupWriter(0, 100, "")) return false;
    TimeRangePayload t;
    t.Set(TimeRangePayload::channel_mask, 0x1);
    t.Set(TimeRangePayload::start_time, out->start);
    t.Set(TimeRangePayload::end_time, out->end);
    ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_DATA_REQ, static_cast<int>(t.Size()));
    SendPacket(w.c->m_hSocket.load(), h, t.Data(), static_cast<int>(t.Size()));
    if (!ztest::PumpUntil(
            [&] {
                return !w.c->m_pBackupWriter.load() && w.c->m_bTransferOn.load() == 0 &&
                       !w.rec.Backup().Running() && !w.rec.Backup().Sent().empty();
            },
            30000))
        return false;
    out->sent = w.rec.Backup().Sent();
    // Kept past the window, whose save root goes with it.
    const fs::path folder = BackupFolder(static_cast<const char*>(w.dlg.App().Prefs().m_strSaveRoot), *model);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        out->files[e.path().filename().string()] = backuptest::ReadAll(e.path());
    return !out->files.empty();
}

// The download copied under `root` as the player's save root.
fs::path FpCopy(const FpDownload& d, const fs::path& root, const BackupModel& m) {
    const fs::path to = BackupFolder(root, m);
    fs::create_directories(to);
    for (const auto& [name, bytes] : d.files)
        std::ofstream(to / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return to;
}

fs::path FpOnly(const fs::path& folder, const char* ext) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ext) return e.path();
    return {};
}

std::vector<const SimBackupUnit*> FpVideo(const FpDownload& d) {
    std::vector<const SimBackupUnit*> v;
    for (const SimBackupUnit& u : d.sent)
        if (u.kind == SimBackupUnitKind::Video) v.push_back(&u);
    return v;
}

// What the decoder gets of a unit: the frame behind its 192-byte header (models 3 and 9: the
// recorder's 40-byte header and the video part).
Bytes FpDecoderBytes(const SimBackupUnit& u, int model) {
    Bytes b(u.bytes.begin() + 192, u.bytes.end());
    if (model == MF_P6000 || model == MF_S5030) {
        P6000FrameFields f;
        ParseFrameHeader_P6000(b.data(), &f);
        b.resize(std::min<std::size_t>(b.size(), 40 + f.videoSize));
    }
    return b;
}

FrameItemLayout FpLayout(int model) {
    FrameItemLayout l = FrameItemLayout::kMain;
    if (model == MF_P6000 || model == MF_S5030) return FrameItemLayout::kP6000;
    FrameItemLayoutFor(1, model, &l);
    return l;
}

struct FpPlay {
    FpHost host;
    CClockOverride clock{ClockMode::Scaled, 50.0};
    std::unique_ptr<CFilePlayer> player;
    FpPlay(int model, const fs::path& root, DWORD t) {
        PlayList list = BuildLocalPlayList(root, model, false, t, 0);
        player = std::make_unique<CFilePlayer>(host, model, std::move(list));
    }
    ~FpPlay() {
        player->Stop();
        player->DestroyWindow();
    }
    bool Play() {
        if (!player->Start(1)) return false;
        player->SetPlayMode(kFilePlayForward);
        return true;
    }
    // Paused (the end, or a failed check) or the thread gone.
    bool WaitPaused() {
        return ztest::PumpUntil([&] { return player->PlayMode() == kFilePause || !player->ThreadRunning(); },
                                20000);
    }
};

}  // namespace

TEST(FilePlayer, DvrsimDownloadsReachTheDecodersByteForByteInOrder) {
    for (int family : {MF_K7000, MF_M7000, MF_VX3020N, MF_TW7000, MF_S7000, MF_VX3020, MF_P6000}) {
        SCOPED_TRACE(testing::Message() << "family " << family);
        FpDownload d;
        ASSERT_TRUE(FpDownloadOf(family, &d));
        const std::vector<const SimBackupUnit*> video = FpVideo(d);
        ASSERT_GE(video.size(), 6u);
        ztest::TempDir dir;
        FpCopy(d, dir.path(), *FindBackupModel(family));
        FpPlay p(family, dir.path(), d.start);
        ASSERT_TRUE(p.Play());
        ASSERT_TRUE(p.WaitPaused());
        const std::vector<FpItem> got = FpDrain(p.player->VideoThread(0), FpLayout(family));
        // Decoding starts at a key frame; from there every frame, as the recorder sent it.
        std::size_t first = 0;
        while (first < video.size() && !video[first]->key) ++first;
        ASSERT_EQ(got.size(), video.size() - first);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].data, FpDecoderBytes(*video[first + i], family)) << i;
            EXPECT_EQ(got[i].info.timeSeconds, video[first + i]->time) << i;
        }
        EXPECT_TRUE(p.host.damaged.empty());
        // Paused after the last entry, the chain's slider spanning the download.
        EXPECT_EQ(p.player->PlayMode(), kFilePause);
        EXPECT_GT(p.host.sliderMax.load(), 0);
    }
}

TEST(FilePlayer, WatermarkVerdictsOfShownFrames) {
    // Pure rule first: only a checked frame says 1.
    struct Rule {
        WatermarkCheck c;
        int want;
    } rules[] = {
        {{MF_K7000, true, 1, 2, true, 100, 7, 7}, 1},
        {{MF_K7000, true, 1, 2, true, 100, 7, 8}, 2},
        {{MF_K7000, false, 1, 2, true, 100, 7, 7}, -1},
        {{MF_K7000, true, 2, 2, true, 100, 7, 7}, -1},
        {{MF_K7000, true, 1, 0, true, 100, 7, 7}, 0},
        {{MF_K7000, true, 1, 9, true, 100, 7, 7}, -1},   // a kind we do not know is not checked
        {{MF_K7000, true, 1, 2, false, 100, 7, 7}, -1},  // data not read whole
        {{MF_P7000, true, 1, 2, true, 100, 7, 7}, -1},
        {{MF_P6000, true, 1, 3, true, 40, 7, 7}, -1},
        {{MF_P6000, true, 1, 3, true, 41, 7, 7}, 1},
        {{MF_P6000, true, 1, 2, true, 41, 7, 7}, -1},
    };
    for (const Rule& r : rules)
        EXPECT_EQ(WatermarkVerdict(r.c), r.want) << r.c.model << " " << int(r.c.kindByte);
    const BYTE units[] = {0x01, 0xAA, 0xAA, 0xAA, 0x10, 0xBB, 0x02, 0, 0, 0, 0, 0};
    EXPECT_EQ(FileFrameSum(units, sizeof units), 0x01 + 0x10 + 0x02);

    FpDownload d;
    ASSERT_TRUE(FpDownloadOf(MF_K7000, &d));
    const BackupModel& m = *FindBackupModel(MF_K7000);
    const std::vector<const SimBackupUnit*> video = FpVideo(d);
    std::size_t firstKey = 0;
    while (firstKey < video.size() && !video[firstKey]->key) ++firstKey;
    ASSERT_LT(firstKey + 3, video.size());
    enum class Change { kNone, kFlipLead, kKindZero };
    struct Case {
        const char* name;
        Change change;
        bool setting;
        int presses;  // forward presses: 2 plays at speed 2
        int want;
        bool pausedEarly;
    } cases[] = {
        {"intact", Change::kNone, true, 1, 1, false},
        {"lead byte flipped", Change::kFlipLead, true, 1, 2, true},
        {"setting off", Change::kNone, false, 1, -1, false},
        {"speed 2", Change::kNone, true, 2, -1, false},
        {"kind byte 0", Change::kKindZero, true, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ztest::TempDir dir;
        const fs::path folder = FpCopy(d, dir.path(), m);
        const fs::path vid = FpOnly(folder, ".vid");
        Bytes b = backuptest::ReadAll(vid);
        // The second shown frame's header: walk the records from 64.
        std::vector<std::size_t> heads;
        for (std::size_t at = 64; at + 192 <= b.size() - 64;) {
            heads.push_back(at);
            at += 192 + bo::ReadBE32(b.data() + at + 28);
        }
        ASSERT_EQ(heads.size(), video.size());
        const std::size_t target = heads[firstKey + 1];
        if (c.change == Change::kFlipLead) b[target + 192] ^= 0x08;  // same unit length, another sum
        if (c.change == Change::kKindZero)
            for (std::size_t at : heads) b[at + 51] = 0;
        std::ofstream(vid, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));

        FpPlay p(MF_K7000, dir.path(), d.start);
        p.host.watermark = c.setting;
        ASSERT_TRUE(p.player->Start(1));
        for (int i = 0; i < c.presses; ++i) p.player->SetPlayMode(kFilePlayForward);
        ASSERT_TRUE(p.WaitPaused());
        const std::vector<int> states = p.host.States();
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back(), c.want);
        const std::size_t shown = FpDrain(p.player->VideoThread(0), FpLayout(MF_K7000)).size();
        if (c.pausedEarly) {
            // Paused on the tampered frame; the ones before it were verified.
            EXPECT_EQ(shown, 2u);
            EXPECT_EQ(std::count(states.begin(), states.end(), 1), 1);
        } else if (c.presses == 1) {
            // Every shown frame got the verdict; the chain set-ups' -1 come before them.
            EXPECT_EQ(shown, video.size() - firstKey);
            EXPECT_TRUE(
                std::all_of(states.begin(), states.end(), [&](int v) { return v == -1 || v == c.want; }));
            if (c.want != -1) {
                EXPECT_EQ(std::count(states.begin(), states.end(), c.want), static_cast<long>(shown));
            }
        }
    }
}

TEST(FilePlayer, SliderReleaseLandsOnTheKeyFrameAtOrBeforeItsSecond) {
    FpDownload d;
    ASSERT_TRUE(FpDownloadOf(MF_K7000, &d));
    const std::vector<const SimBackupUnit*> video = FpVideo(d);
    ztest::TempDir dir;
    FpCopy(d, dir.path(), *FindBackupModel(MF_K7000));
    FpPlay p(MF_K7000, dir.path(), d.start);
    ASSERT_TRUE(p.Play());
    ASSERT_TRUE(p.WaitPaused());
    const std::int32_t chain = p.player->ChainStart();
    EXPECT_EQ(chain, static_cast<std::int32_t>(video.back()->time) - 2);
    // The slider spans the chain being played: the last recording's.
    for (const SimBackupUnit* target : video) {
        if (static_cast<std::int32_t>(target->time) < chain) continue;
        const std::int32_t x = static_cast<std::int32_t>(target->time) - chain;
        SCOPED_TRACE(x);
        FpDrain(p.player->VideoThread(0), FpLayout(MF_K7000));
        // The first frame of the target second, then back to its latest key frame.
        std::size_t i = 0;
        while (i < video.size() && video[i]->time < target->time) ++i;
        std::size_t k = i;
        while (k > 0 && !video[k]->key) --k;
        p.player->OnSliderDown();
        p.player->OnSliderUp(x);
        ASSERT_TRUE(ztest::PumpUntil([&] { return p.player->VideoThread(0)->QueueCount() > 0; }, 20000));
        ASSERT_TRUE(p.WaitPaused());
        const std::vector<FpItem> got = FpDrain(p.player->VideoThread(0), FpLayout(MF_K7000));
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front().data, FpDecoderBytes(*video[k], MF_K7000));
        EXPECT_LE(got.front().info.timeSeconds, target->time);
    }
    // Past the end and before the start: the walk stops at the list's ends.
    p.player->OnSliderUp(1000000);
    p.player->OnSliderUp(-5);
    ASSERT_TRUE(ztest::PumpUntil([&] { return p.player->PlayMode() == kFilePause; }, 20000));
}

TEST(FilePlayer, HostileSetsEndWithoutHarm) {
    FpDownload d;
    ASSERT_TRUE(FpDownloadOf(MF_K7000, &d));
    const BackupModel& m = *FindBackupModel(MF_K7000);
    struct Hostile {
        const char* name;
        const char* ext;
        std::function<void(Bytes&)> change;
        int boxes;  // the damaged-in-play box: 1 once, 0 none, -1 either
    };
    auto word = [](Bytes& b, std::size_t at, DWORD v) {
        if (at + 4 <= b.size()) bo::WriteBE32(b.data() + at, v);
    };
    const Hostile cases[] = {
        {"vid cut inside the second header", ".vid", [](Bytes& b) { b.resize(64 + 192 + 100); }, 1},
        {"vid cut inside the first frame's data", ".vid", [](Bytes& b) { b.resize(64 + 192 + 5); }, 1},
        {"vid cut to its file header", ".vid", [](Bytes& b) { b.resize(64); }, 1},
        {"vid empty", ".vid", [](Bytes& b) { b.clear(); }, 1},
        {"length past the end", ".vid", [&](Bytes& b) { word(b, 64 + 28, 0xFFFFFFF0u); }, 1},
        {"length past the frame buffer", ".vid", [&](Bytes& b) { word(b, 64 + 28, 6371329); }, 1},
        {"zero length", ".vid", [&](Bytes& b) { word(b, 64 + 28, 0); }, -1},
        {"back link to itself", ".vid",
         [&](Bytes& b) {
             for (std::size_t at = 64; at + 192 <= b.size();) {
                 const DWORD n = bo::ReadBE32(b.data() + at + 28);
                 word(b, at + 32, static_cast<DWORD>(at));
                 at += 192 + n;
             }
         },
         0},
        {"trailer names a point past the file", ".vid",
         [&](Bytes& b) { word(b, b.size() - 64 + 36, 0x7FFFFFFF); }, 0},
        {"index entries past the file", ".idx",
         [&](Bytes& b) {
             for (std::size_t at = fileset::IndexStart(*FindBackupModel(MF_K7000)); at + 72 <= b.size();
                  at += 8)
                 word(b, at, 0xFFFFFF00u);
         },
         0},
        {"index offset past the file", ".idx", [&](Bytes& b) { word(b, 192 + 32, 0xFFFFFFF8u); }, 0},
    };
    for (const Hostile& h : cases) {
        SCOPED_TRACE(h.name);
        ztest::TempDir dir;
        const fs::path folder = FpCopy(d, dir.path(), m);
        const fs::path f = FpOnly(folder, h.ext);
        // Damaged after the scan, which would have left most of these out: the player meets them.
        PlayList list = BuildLocalPlayList(dir.path(), MF_K7000, false, d.start, 0);
        ASSERT_FALSE(list.Empty());
        Bytes b = backuptest::ReadAll(f);
        h.change(b);
        std::ofstream(f, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        FpHost host;
        CClockOverride clock(ClockMode::Scaled, 50.0);
        CFilePlayer player(host, MF_K7000, std::move(list));
        ASSERT_TRUE(player.Start(1));
        player.SetPlayMode(kFilePlayForward);
        ASSERT_TRUE(ztest::PumpUntil(
            [&] { return player.PlayMode() == kFilePause || !player.ThreadRunning(); }, 20000));
        // Backward, a seek and a step over the same damage.
        player.SetPlayMode(kFilePlayBackward);
        ASSERT_TRUE(ztest::PumpUntil(
            [&] { return player.PlayMode() == kFilePause || !player.ThreadRunning(); }, 20000));
        player.OnSliderUp(2);
        player.SetPlayMode(kFileStepForward);
        ASSERT_TRUE(ztest::PumpUntil(
            [&] { return player.PlayMode() == kFilePause || !player.ThreadRunning(); }, 20000));
        player.Stop();
        player.DestroyWindow();
        EXPECT_FALSE(player.ThreadRunning());
        std::lock_guard<std::mutex> g(host.m);
        if (h.boxes >= 0) {
            EXPECT_EQ(host.damaged.size(), static_cast<std::size_t>(h.boxes));
        } else {
            EXPECT_LE(host.damaged.size(), 1u);
        }
    }
}

TEST(FilePlayer, NothingToPlayAndStopInEitherOrder) {
    FpHost host;
    CFilePlayer empty(host, MF_K7000, PlayList{});
    EXPECT_FALSE(empty.Start(1));
    PlayList one;
    one.entries.push_back(PlayListEntry{});
    one.entries.back().dataPath = "/nonexistent/x.vid";
    CFilePlayer unknown(host, 0, one);
    EXPECT_FALSE(unknown.Start(1));
    {
        // Files that do not open end the reader; both stop orders are safe, twice.
        CFilePlayer p(host, MF_K7000, one);
        ASSERT_TRUE(p.Start(3));
        ASSERT_TRUE(ztest::PumpUntil([&] { return !p.ThreadRunning(); }, 10000));
        p.DestroyWindow();
        p.Stop();
        p.Stop();
    }
    {
        CFilePlayer p(host, MF_K7000, one);
        ASSERT_TRUE(p.Start(3));
        p.Stop();
        p.DestroyWindow();
        EXPECT_EQ(host.source.load(), 0);
    }
    std::lock_guard<std::mutex> g(host.m);
    EXPECT_EQ(std::count(host.logs.begin(), host.logs.end(), 1), 2);
    EXPECT_EQ(std::count(host.logs.begin(), host.logs.end(), 2), 2);
}

TEST(FilePlayer, TheMainWindowPlaysADownloadOnAScreenWithRealDecoders) {
    const int family = MF_K7000;
    const BackupModel& m = *FindBackupModel(family);
    FpDownload d;
    ASSERT_TRUE(FpDownloadOf(family, &d));
    apptest::ConnectedWindow w(family, 4);
    ASSERT_TRUE(w.Connect(true));  // Multi is refused while the live request asked at start is on its way
    w.Click(IDC_TOP_MULTI);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return w.dlg.Screens().m_nScreenMode == 0 && w.dlg.Multi()->Screen(1); }));
    const fs::path root = static_cast<const char*>(w.dlg.App().Prefs().m_strSaveRoot);
    FpCopy(d, root, m);
    IDecodeLoopSources* sources = w.dlg.App().Decode().LoopSources();
    ASSERT_TRUE(sources);
    FilePlayerState st;
    EXPECT_FALSE(sources->FilePlayer(&st));
    w.dlg.App().Prefs().m_nWatermark = 1;
    w.dlg.App().Decode().m_nModelIndex = family;
    PlayList list = BuildLocalPlayList(root, family, false, d.start, 0);
    ASSERT_FALSE(list.Empty());
    // Screen 2 of the first view: the first view's second panel.
    ASSERT_TRUE(w.dlg.StartFilePlayer(2, std::move(list), family));
    ASSERT_TRUE(w.dlg.FilePlayer());
    EXPECT_TRUE(sources->FilePlayer(&st));
    EXPECT_EQ(st.playMode, kFilePlayForward);
    EXPECT_EQ(st.speed, 1);
    CMultiScreenDlg* screen = w.dlg.Multi()->Screen(1);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->Source(), 3);
    // The real decoders draw channel 0; the tile is verified.
    ASSERT_TRUE(ztest::PumpUntil([&] { return (screen->GetNewFrameMask() & 1) != 0; }, 20000))
        << "family " << w.dlg.FilePlayer()->VideoThread(0)->Source().family << " thread "
        << w.dlg.FilePlayer()->VideoThread(0)->m_nThreadID.load() << " queued "
        << w.dlg.FilePlayer()->VideoThread(0)->QueueCount() << " clock " << w.dlg.FilePlayer()->ClockTime()
        << " mode " << w.dlg.FilePlayer()->PlayMode() << " dropped "
        << w.dlg.FilePlayer()->VideoThread(0)->m_nFramesDropped;
    {
        // Two shots two pictures apart: channel 0's tile (the top left quarter) differs between them.
        CVideoThread* v = w.dlg.FilePlayer()->VideoThread(0);
        ASSERT_TRUE(ztest::PumpUntil([&] { return v->m_nFramesShown.load() >= 1; }, 20000));
        const DWORD first = v->m_nFramesShown.load();
        ztest::KeepShot(screen, "fileplayer/playing_1.png");
        const QImage a = ztest::RenderWindow(screen);
        ASSERT_TRUE(ztest::PumpUntil([&] { return v->m_nFramesShown.load() >= first + 2; }, 20000))
            << "shown " << v->m_nFramesShown.load() << " mode " << w.dlg.FilePlayer()->PlayMode();
        // A loaded machine may paint the later picture a few turns after it was shown: wait for it.
        int moved = 0;
        const bool differs = ztest::PumpUntil(
            [&] {
                const QImage b = ztest::RenderWindow(screen);
                if (b.size() != a.size()) return false;
                moved = 0;
                for (int y = 0; y < a.height() / 2; ++y)
                    for (int x = 0; x < a.width() / 2; ++x)
                        moved += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
                return moved > 500;
            },
            20000);
        ztest::KeepShot(screen, "fileplayer/playing_2.png");
        EXPECT_TRUE(differs) << "channel 0's picture did not move between two shown frames: " << moved
                             << " pixels moved, shown " << v->m_nFramesShown.load();
    }
    ASSERT_TRUE(ztest::PumpUntil([&] { return screen->WatermarkState(0) == 1; }, 20000));
    EXPECT_GT(w.dlg.App().Decode().FilePlayerTime(), 0u);
    ScreenLocalState local;
    w.dlg.Multi()->LocalState(1, &local);
    EXPECT_TRUE(local.filePlayer);
    EXPECT_EQ(local.modelIndex, family);
    {
        ztest::Pump(50);
        const fs::path dir = ztest::BinaryDir() / "screens" / "fileplayer";
        fs::create_directories(dir);
        EXPECT_TRUE(
            ztest::RenderWindow(screen).save(QString::fromStdString((dir / "playing.png").string()), "PNG"));
    }
    // The panel's buttons drive it; button 6 stops it and the screen is free again.
    EXPECT_TRUE(w.dlg.OnLocalPlayButton(2, kFilePause, false));
    EXPECT_EQ(w.dlg.FilePlayer()->PlayMode(), kFilePause);
    EXPECT_TRUE(w.dlg.OnLocalPlayButton(2, kFilePlayForward, false));
    EXPECT_EQ(w.dlg.FilePlayer()->Speed(), 1);
    EXPECT_TRUE(w.dlg.OnLocalPlayButton(2, 6, false));
    EXPECT_FALSE(w.dlg.FilePlayer());
    EXPECT_FALSE(sources->FilePlayer(&st));
    ASSERT_TRUE(ztest::PumpUntil([&] { return screen->Source() == 0; }, 5000));

    // One frame's lead byte flipped on disk: that tile says "Tampered!" and play pauses on it.
    const fs::path vid = FpOnly(BackupFolder(root, m), ".vid");
    Bytes b = backuptest::ReadAll(vid);
    std::size_t at = 64, n = 0;
    for (; at + 192 <= b.size() - 64 && n < 3; ++n) at += 192 + bo::ReadBE32(b.data() + at + 28);
    ASSERT_LT(at + 192, b.size());
    b[at + 192] ^= 0x08;
    std::ofstream(vid, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    ASSERT_TRUE(w.dlg.StartFilePlayer(2, BuildLocalPlayList(root, family, false, d.start, 0), family));
    ASSERT_TRUE(ztest::PumpUntil([&] { return screen->WatermarkState(0) == 2; }, 20000));
    EXPECT_EQ(w.dlg.FilePlayer()->PlayMode(), kFilePause);
    {
        ztest::Pump(50);
        screen->Repaint(false);
        ztest::Pump(50);
        const fs::path dir = ztest::BinaryDir() / "screens" / "fileplayer";
        EXPECT_TRUE(
            ztest::RenderWindow(screen).save(QString::fromStdString((dir / "tampered.png").string()), "PNG"));
        ztest::KeepShot(screen, "fileplayer/tampered_screen.png");
    }
    w.dlg.StopLocalPlayback();
    EXPECT_FALSE(w.dlg.FilePlayer());
}

TEST(FilePlayer, AudioOfTheFocusChannelComesFromTheShownSecondAndStopsOnAModeChange) {
    for (int family : {MF_K7000, MF_S7000}) {
        SCOPED_TRACE(testing::Message() << "family " << family);
        FpDownload d;
        ASSERT_TRUE(FpDownloadOf(family, &d));
        // The channel's share of every audio block the recorder sent, in order.
        const std::size_t chunk = 48;
        std::vector<Bytes> sent;
        for (const SimBackupUnit& u : d.sent)
            if (u.kind == SimBackupUnitKind::Audio && u.bytes.size() >= 64 + chunk)
                sent.emplace_back(u.bytes.begin() + 64, u.bytes.begin() + 64 + chunk);
        ASSERT_FALSE(sent.empty());
        ztest::TempDir dir;
        FpCopy(d, dir.path(), *FindBackupModel(family));
        FpPlay p(family, dir.path(), d.start);
        p.host.audioOut = true;
        p.host.focus = 0;
        // The audio object's own thread ends as it is made: on a loaded machine a running thread keeps up
        // with the reader and the queue never grows, or has taken the short recording's sound before
        // the test could stop it.
        p.host.holdAudio = true;
        // At the scaled clock the short recording plays to its end, which pauses it and takes the sound
        // away, in a moment a loaded machine can spend elsewhere (a separate sound file's first segment
        // has none, so the sound only starts with the second). A standing clock, moved a step at a time
        // once the player's threads wait again, holds the reader wherever the test looks.
        struct ScaledAgain {
            ~ScaledAgain() { CClock::SetScaled(50.0); }
        } scaledAgain;
        CClock::SetManual();
        ASSERT_TRUE(p.Play());
        // The reader; a separate sound file also has its own thread, whose first block comes unpaced.
        const bool soundThread = family == MF_K7000;
        std::vector<Bytes> got;
        for (int step = 0;; ++step) {
            CAudioListenThread* a = p.player->AudioThread();
            if (a && a->QueueCount() > 4) break;
            // The recording's end pauses it, and the sound never comes.
            ASSERT_NE(p.player->PlayMode(), kFilePause);
            ASSERT_LT(step, 5000);
            if (soundThread && a) {
                ASSERT_TRUE(ztest::PumpUntil([&] { return a->QueueCount() > 2; }, 20000));
            }
            ASSERT_TRUE(CClock::WaitForBlockedWaiters(soundThread && a ? 2 : 1, 20000));
            CClock::Advance(10);
        }
        ASSERT_TRUE(p.player->ThreadRunning());
        {
            CAudioListenThread* a = p.player->AudioThread();
            CCsGuard g(a->m_csQueue);
            while (a->m_pQueue && a->m_pQueue->ItemCount()) {
                FrameBlockPtr item = a->m_pQueue->TakeOldest();
                got.emplace_back(item->Data(), item->Data() + item->Size());
            }
        }
        ASSERT_GT(got.size(), 2u);
        // A run of the recorder's own chunks, in order.
        auto at = std::search(sent.begin(), sent.end(), got.begin(), got.end());
        EXPECT_NE(at, sent.end());
        // Played from the set's start, the sound starts with the recording's: a separate sound file's
        // first segment has index entries written before any of its blocks came.
        EXPECT_EQ(at, sent.begin());
        // The mode change waits for the player's threads on the clock.
        CClock::SetScaled(50.0);
        // Any mode change silences it: the audio object goes.
        p.player->SetPlayMode(kFilePause);
        EXPECT_EQ(p.player->AudioThread(), nullptr);
        // Not the heard screen: no sound.
        p.host.holdAudio = false;
        p.host.heard = false;
        p.player->SetPlayMode(kFilePlayForward);
        ztest::Pump(50);
        if (CAudioListenThread* a = p.player->AudioThread()) {
            EXPECT_LE(a->QueueCount(), 2);
        }
    }
}

TEST(FilePlayer, RecordReadersOnMutatedSetsStayInsideTheirFiles) {
    // Every model's reader walks forward, back from the trailer and through the index of a dvrsim set
    // whose bytes were changed at random: each walk ends and every read stays within its file (the
    // sanitizer builds check the latter).
    for (int family : {MF_K7000, MF_P6000}) {
        SCOPED_TRACE(testing::Message() << "family " << family);
        FpDownload d;
        ASSERT_TRUE(FpDownloadOf(family, &d));
        const BackupModel& m = *FindBackupModel(family);
        ztest::TempDir dir;
        const fs::path folder = FpCopy(d, dir.path(), m);
        PlayList list = BuildLocalPlayList(dir.path(), family, false, d.start, 0);
        ASSERT_FALSE(list.Empty());
        const PlayListEntry e = list.entries[list.head];
        std::vector<fs::path> files;
        for (const auto& f : fs::directory_iterator(folder)) files.push_back(f.path());
        std::map<fs::path, Bytes> intact;
        for (const fs::path& f : files) intact[f] = backuptest::ReadAll(f);
        std::unique_ptr<BYTE[]> buffer(new BYTE[fileset::kFrameBufferSize]);
        std::uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (int round = 0; round < 150; ++round) {
            for (const auto& [path, bytes] : intact) {
                Bytes b = bytes;
                const int changes = 1 + static_cast<int>(next() % 8);
                for (int i = 0; i < changes && !b.empty(); ++i) {
                    const std::size_t at = next() % b.size();
                    b[at] = static_cast<BYTE>(next() >> 24);
                    // Now and then a word of all ones or a cut.
                    if (next() % 16 == 0 && at + 4 <= b.size()) bo::WriteBE32(b.data() + at, 0xFFFFFFFFu);
                    if (next() % 64 == 0) b.resize(at);
                }
                std::ofstream(path, std::ios::binary | std::ios::trunc)
                    .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
            }
            CFileRecordReader r(family);
            if (!r.Open(e)) continue;
            FileFrame f;
            r.MoveTo(e.dataOffset);
            int steps = 0;
            for (; steps < 100000 && r.Position() < e.dataEnd; ++steps) {
                const FileReadResult got = r.ReadNext(&f);
                if (got == FileReadResult::kEnd) break;
                if (got == FileReadResult::kFrame && r.ReadData(f, buffer.get(), fileset::kFrameBufferSize)) {
                    EXPECT_LE(std::uint64_t(f.dataAt) + f.length, r.DataFileSize());
                }
            }
            EXPECT_LT(steps, 100000);
            DWORD last = 0;
            r.SetBackLink(r.TrailerLastFrame(&last) ? last : e.dataEnd);
            for (steps = 0; steps < 100000 && r.BackLink() >= 64; ++steps)
                if (r.ReadPrev(&f) == FileReadResult::kEnd) break;
            EXPECT_LT(steps, 100000);
            for (DWORD t : {e.start, e.end, e.start + 1, 0u, 0xFFFFFFFFu})
                if (r.PositionByIndex(e, static_cast<std::int32_t>(t), &f)) {
                    EXPECT_LE(std::uint64_t(f.dataAt) + f.length, r.DataFileSize());
                }
        }
    }
}

namespace {

// What reached an audio object's queue, taken out.
std::vector<Bytes> FpAudioDrain(CAudioListenThread* a) {
    std::vector<Bytes> got;
    if (!a) return got;
    CCsGuard g(a->m_csQueue);
    while (a->m_pQueue && a->m_pQueue->ItemCount()) {
        FrameBlockPtr item = a->m_pQueue->TakeOldest();
        got.emplace_back(item->Data(), item->Data() + item->Size());
    }
    return got;
}

// A P6000 recorder's 40-byte frame header, word by word: channel, selector channel (bits 4-7) and
// picture size (w8), seconds (w12), video and audio sizes (w20), audio word and milliseconds (w24),
// frame type 1 (a key frame) and the several-channel flag at bits 18-21 (w28).
Bytes FpP6000Head(int channel, int selector, DWORD seconds, DWORD ms, DWORD video, DWORD audio,
                  WORD audioWord, bool several) {
    Bytes h(40, 0);
    bo::WriteLE32(h.data() + 8, static_cast<DWORD>(channel) | static_cast<DWORD>(selector) << 4);
    bo::WriteLE32(h.data() + 12, seconds);
    bo::WriteLE32(h.data() + 20, video | audio << 20);
    bo::WriteLE32(h.data() + 24, audioWord | ms << 16);
    bo::WriteLE32(h.data() + 28, 1u | (several ? 1u << 18 : 0u));
    return h;
}

// A P6000 or S5030 set written by the backup writer from hand-made packets: channel 0 at 2 frames a
// second for `seconds` seconds from `t0`, each frame's audio part four quarters of 512 bytes filled
// with 0xA0, 0xA1, 0xA2 and 0xA3.
void FpWriteP6000Set(int family, const fs::path& root, DWORD t0, int seconds, WORD audioWord, bool several,
                     int selector) {
    const BackupModel& m = *FindBackupModel(family);
    backuptest::FakeWriterHost host(root);
    auto w = std::make_unique<CBackupWriter>(host, 0, family, 10, "", BackupWriterOptions{});
    ASSERT_TRUE(w->Start());
    constexpr DWORD kVideo = 16, kAudio = 2048;
    for (int i = 0; i < seconds * 2; ++i) {
        const DWORD t = t0 + static_cast<DWORD>(i / 2), ms = (i % 2) * 500u;
        FrameInfo info;
        info.channel = 0;
        info.videoSize = kVideo;
        info.audioLength = kAudio;
        Bytes item(sizeof info);
        std::memcpy(item.data(), &info, sizeof info);
        const Bytes h = backuptest::HostHeader(cmd::TRANS_ON_DATA, 0);
        item.insert(item.end(), h.begin(), h.end());
        Bytes head(192, 0);
        PutWord(m, head.data(), 16, fileset::kVideoMarker);
        PutWord(m, head.data(), 24, t);
        PutWord(m, head.data(), 40, 1);
        item.insert(item.end(), head.begin(), head.end());
        const Bytes p = FpP6000Head(0, selector, t, ms, kVideo, kAudio, audioWord, several);
        item.insert(item.end(), p.begin(), p.end());
        item.insert(item.end(), kVideo, static_cast<BYTE>(i));
        for (int q = 0; q < 4; ++q) item.insert(item.end(), 512, static_cast<BYTE>(0xA0 + q));
        w->Queue(std::move(item));
    }
    w->SetStop();
    ASSERT_TRUE(ztest::WaitUntil([&] { return w->ThreadId() == 0; }));
    w->DestroyWindow();
}

}  // namespace

TEST(FilePlayer, P6000FramesGiveTheHeardChannelsQuarterOfTheirAudioPart) {
    const DWORD t0 = 1700000000;
    struct Case {
        const char* name;
        bool several;
        WORD audioWord;  // several channels: their mask; else any non-zero word
        int selector;    // one channel: the channel heard
        WORD visible;
        int wantByte;  // -1: nothing queued
        int wantFocus;
        DWORD wantMask;
    } cases[] = {
        // Channels 1 and 2 recorded; channel 2 shown first, second of the mask: quarter 3 - 1.
        {"several, the shown one heard", true, 0x0006, 0, 0x0004, 0xA2, 2, 0x0006},
        {"several, its first channel shown", true, 0x0006, 0, 0x0002, 0xA3, 1, 0x0006},
        {"several, none of them shown", true, 0x0006, 0, 0x0001, -1, -1, 0x0006},
        {"one channel, shown", false, 0x0001, 3, 0x0008, 0xA3, 3, 0xFFFF},
        {"one channel, not shown", false, 0x0001, 3, 0x0001, -1, 3, 0xFFFF},
    };
    // S5030 sets are P6000 sets under their own tag and folder: the same path plays them.
    for (const int family : {MF_P6000, MF_S5030})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "family " << family << ", " << c.name);
            ztest::TempDir dir;
            FpWriteP6000Set(family, dir.path(), t0, 60, c.audioWord, c.several, c.selector);
            ASSERT_TRUE(fs::exists(BackupFolder(dir.path(), *FindBackupModel(family))));
            PlayList list = BuildLocalPlayList(dir.path(), family, false, t0, 0);
            ASSERT_FALSE(list.Empty());
            ASSERT_TRUE(list.Head()->audioPresent);
            FpHost host;
            host.audioOut = true;
            host.visible = c.visible;
            CClockOverride clock(ClockMode::Scaled, 10.0);
            CFilePlayer player(host, family, std::move(list));
            ASSERT_TRUE(player.Start(1));
            player.SetPlayMode(kFilePlayForward);
            // Some seconds in, while it still plays.
            ASSERT_TRUE(ztest::PumpUntil([&] { return player.ClockTime() >= t0 + 8; }, 20000));
            ASSERT_NE(player.AudioThread(), nullptr);
            const std::vector<Bytes> got = FpAudioDrain(player.AudioThread());
            EXPECT_EQ(player.AudioMask(), c.wantMask);
            EXPECT_EQ(host.focus.load(), c.wantFocus);
            // The pictures reach channel 0's decoder too, in their recorded order.
            const std::vector<FpItem> shown = FpDrain(player.VideoThread(0), FrameItemLayout::kP6000);
            ASSERT_FALSE(shown.empty());
            for (std::size_t k = 1; k < shown.size(); ++k) {
                ASSERT_GT(shown[k].data.size(), 40u);
                EXPECT_EQ(shown[k].data[40], static_cast<BYTE>(shown[k - 1].data[40] + 1)) << k;
            }
            if (c.wantByte < 0) {
                EXPECT_TRUE(got.empty()) << got.size();
            } else {
                ASSERT_FALSE(got.empty());
                for (const Bytes& b : got) EXPECT_EQ(b, Bytes(512, static_cast<BYTE>(c.wantByte)));
            }
            player.Stop();
            player.DestroyWindow();
        }
}

TEST(FilePlayer, P7000AudioIsHeardOnlyWithItsChannelAloneOnTheScreen) {
    FpDownload d;
    ASSERT_TRUE(FpDownloadOf(MF_P7000, &d));
    // Each unit behind its 128-byte header: the 20-byte unit header and its codes, as the recorder sent.
    std::vector<Bytes> sent;
    for (const SimBackupUnit& u : d.sent)
        if (u.kind == SimBackupUnitKind::Audio && u.channel == 0 && u.bytes.size() > 128)
            sent.emplace_back(u.bytes.begin() + 128, u.bytes.end());
    ASSERT_FALSE(sent.empty());
    for (const WORD visible : {WORD{0x0001}, WORD{0x000F}}) {
        SCOPED_TRACE(visible);
        ztest::TempDir dir;
        FpCopy(d, dir.path(), *FindBackupModel(MF_P7000));
        PlayList list = BuildLocalPlayList(dir.path(), MF_P7000, false, d.start, 0);
        ASSERT_FALSE(list.Empty());
        FpHost host;
        host.audioOut = true;
        host.focus = 3;  // the first audio object starts the focus anew
        host.visible = visible;
        // Heard, the audio object's thread ends as it is made, so that what the reader queues stays.
        host.holdAudio = visible == 0x0001;
        CClockOverride clock(ClockMode::Scaled, 2.0);
        CFilePlayer player(host, MF_P7000, std::move(list));
        ASSERT_TRUE(player.Start(1));
        player.SetPlayMode(kFilePlayForward);
        ASSERT_TRUE(ztest::PumpUntil([&] { return player.AudioThread() != nullptr; }, 20000));
        // The channel met takes the focus (the reader moves it just after it notes the channel).
        EXPECT_TRUE(
            ztest::PumpUntil([&] { return (player.AudioMask() & 1) != 0 && host.focus.load() == 0; }, 20000))
            << player.AudioMask() << " " << host.focus.load();
        if (visible == 0x0001) {
            // Taken as it comes: the short recording's end, or its next entry, ends the audio object.
            std::vector<Bytes> got;
            ASSERT_TRUE(ztest::PumpUntil(
                [&] {
                    for (Bytes& b : FpAudioDrain(player.AudioThread())) got.push_back(std::move(b));
                    return got.size() >= 2;
                },
                20000));
            EXPECT_NE(std::search(sent.begin(), sent.end(), got.begin(), got.end()), sent.end());
        } else {
            ASSERT_TRUE(ztest::PumpUntil([&] { return player.ClockTime() >= d.start + 2; }, 20000));
            EXPECT_TRUE(FpAudioDrain(player.AudioThread()).empty());
        }
        player.Stop();
        player.DestroyWindow();
    }
}

TEST(FilePlayer, EventJumpTargetsFromTheShownMoment) {
    // Events in list order: numbers 0-3, the third without length.
    const std::vector<LocalEventItem> items = {{0, 100, 110}, {1, 200, 210}, {2, 300, 300}, {3, 400, 410}};
    struct Case {
        int model;
        DWORD t;
        bool forward;
        int want;
    } cases[] = {
        {MF_K7000, 205, true, 3},    // event 2 has no length: passed over
        {MF_K7000, 205, false, 0},   // back to the last earlier one ending by t
        {MF_K7000, 105, false, -1},  // the first event has nothing before it
        {MF_K7000, 150, true, -1},   // between events: no current one
        {MF_K7000, 405, true, -1},   // the last event
        {MF_K7000, 110, true, -1},   // an event's end is outside it
        {MF_S7000, 150, true, 1},    // S7000: the current one is the last begun
        {MF_S7000, 350, false, 1},   // ... and its earlier ones need no length
        {MF_S7000, 50, true, -1},    // nothing begun yet
        {MF_S7000, 999, true, -1},   // at the last
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalEventJumpTarget(items, c.t, c.forward, c.model), c.want)
            << c.model << " " << c.t << " " << c.forward;
    EXPECT_EQ(LocalEventJumpTarget({}, 100, true, MF_K7000), -1);
}

namespace {

class FpPoster : public IWindowPoster {
public:
    void Post(PostTarget, UINT msg, WPARAM, LPARAM l) override {
        std::lock_guard<std::mutex> g(m);
        if (msg == WM_ERROR_NOTICE) notices.push_back(l);
    }
    std::vector<LPARAM> Notices() {
        std::lock_guard<std::mutex> g(m);
        return notices;
    }
    std::mutex m;
    std::vector<LPARAM> notices;
};

}  // namespace

TEST(FilePlayer, AnEventJumpOpensTheDownloadCoveringTheEventOnItsScreen) {
    const int family = MF_K7000;
    const BackupModel& m = *FindBackupModel(family);
    FpDownload d;
    ASSERT_TRUE(FpDownloadOf(family, &d));
    const std::vector<const SimBackupUnit*> video = FpVideo(d);
    ASSERT_GE(video.size(), 6u);
    apptest::ConnectedWindow w(family, 4);
    ASSERT_TRUE(w.Connect(true));
    w.Click(IDC_TOP_MULTI);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return w.dlg.Screens().m_nScreenMode == 0 && w.dlg.Multi()->Screen(1); }));
    const fs::path root = static_cast<const char*>(w.dlg.App().Prefs().m_strSaveRoot);
    FpCopy(d, root, m);
    w.dlg.App().Decode().m_nModelIndex = family;
    ASSERT_TRUE(w.dlg.StartFilePlayer(2, BuildLocalPlayList(root, family, false, d.start, 0), family));
    // The screen keeps the list the player plays.
    EXPECT_FALSE(w.dlg.m_localPlayLists[2].Empty());
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.FilePlayer()->ClockTime() != 0; }, 20000));
    w.dlg.OnLocalPlayButton(2, kFilePause, false);

    // Events before and after the shown moment; forward goes to the later one's download.
    // The later event begins a second before the recording's last (a moment at a segment's end plays
    // the next segment).
    const DWORD last = video.back()->time - 1;
    const DWORD shown = w.dlg.FilePlayer()->ClockTime();
    ASSERT_LT(shown, last);
    const std::vector<LocalEventItem> items = {{0, d.start, shown + 1}, {1, last, last + 1}};
    ASSERT_TRUE(w.dlg.JumpLocalEvent(2, true, items));
    ASSERT_TRUE(w.dlg.FilePlayer());
    EXPECT_EQ(w.dlg.FilePlayer()->ScreenIndex(), 2);
    const PlayList& list = w.dlg.m_localPlayLists[2];
    ASSERT_FALSE(list.Empty());
    EXPECT_EQ(list.Head()->position, last);
    // The first frame queued is the key frame the moment's index entry names, of that second.
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.FilePlayer()->ClockTime() >= last; }, 20000));
    EXPECT_LE(w.dlg.FilePlayer()->ClockTime(), last + 1);
    // No later event: nothing happens and the player plays on.
    CFilePlayer* before = w.dlg.FilePlayer();
    EXPECT_FALSE(w.dlg.JumpLocalEvent(2, true, {{0, last, last + 1}}));
    EXPECT_EQ(w.dlg.FilePlayer(), before);
    // Not this screen's player: nothing.
    EXPECT_FALSE(w.dlg.JumpLocalEvent(3, false, items));

    // After every recording: "No data!", no player, the list freed.
    FpPoster poster;
    w.dlg.App().SetPoster(&poster);
    CMultiScreenDlg* screen = w.dlg.Multi()->Screen(1);
    ASSERT_TRUE(screen);
    w.dlg.StopLocalPlayback();
    EXPECT_FALSE(screen->OpenDownloadedFile(static_cast<std::int32_t>(last + 3600), 0));
    w.dlg.App().SetPoster(nullptr);
    EXPECT_FALSE(w.dlg.FilePlayer());
    EXPECT_TRUE(w.dlg.m_localPlayLists[2].entries.empty());
    ASSERT_EQ(poster.Notices().size(), 1u);
    EXPECT_EQ(poster.Notices()[0], static_cast<LPARAM>(NoticeParam(0, 4, 0)));

    // A damaged set beside the good one: one box naming it, the good one still plays.
    const fs::path folder = BackupFolder(root, m);
    const fs::path idx = FpOnly(folder, ".idx");
    for (const char* ext : {".idx", ".vid", ".aud"}) {
        fs::path from = idx, to = folder / "broken";
        from.replace_extension(ext);
        to.replace_extension(ext);
        if (fs::exists(from)) fs::copy_file(from, to);
    }
    {
        Bytes b = backuptest::ReadAll(folder / "broken.idx");
        b.resize(64 + 100);  // cut inside the summary
        std::ofstream(folder / "broken.idx", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    std::vector<CString> boxes;
    w.dlg.m_showBox = [&](const CString& line) { boxes.push_back(line); };
    EXPECT_TRUE(screen->OpenDownloadedFile(static_cast<std::int32_t>(d.start), 0));
    w.dlg.m_showBox = nullptr;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(std::string(boxes[0].c_str()).find("broken.idx"), std::string::npos) << boxes[0].c_str();
    EXPECT_TRUE(w.dlg.FilePlayer());
    w.dlg.StopLocalPlayback();
}

TEST(FilePlayer, BookmarkAddKeepsThePlayingRecordingAtItsClock) {
    const int family = MF_K7000;
    const BackupModel& m = *FindBackupModel(family);
    FpDownload d;
    ASSERT_TRUE(FpDownloadOf(family, &d));
    apptest::ConnectedWindow w(family, 4);
    ASSERT_TRUE(w.Connect(true));
    w.Click(IDC_TOP_MULTI);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return w.dlg.Screens().m_nScreenMode == 0 && w.dlg.Multi()->Screen(1); }));
    const fs::path root = static_cast<const char*>(w.dlg.App().Prefs().m_strSaveRoot);
    FpCopy(d, root, m);
    w.dlg.App().Decode().m_nModelIndex = family;
    ASSERT_TRUE(w.dlg.StartFilePlayer(2, BuildLocalPlayList(root, family, false, d.start, 0), family));
    ASSERT_TRUE(ztest::PumpUntil([&] { return w.dlg.FilePlayer()->ClockTime() != 0; }, 20000));
    w.dlg.OnLocalPlayButton(2, kFilePause, false);
    // A frame read before the pause may still be shown: the bookmark's time lies between two looks.
    const DWORD clock = w.dlg.FilePlayer()->ClockTime();
    const std::string vid = w.dlg.FilePlayer()->CurrentDataPath();
    ASSERT_FALSE(vid.empty());
    int asked = 0;
    CString answer = "Front door";
    w.dlg.m_askBookmarkName = [&](CString* name) {
        ++asked;
        *name = answer;
        return true;
    };
    // SubP 4 of the panel: the next slot, named by the box.
    EXPECT_TRUE(w.dlg.OnLocalPlayButton(2, 4, true));
    const DWORD clockAfter = w.dlg.FilePlayer()->ClockTime();
    EXPECT_EQ(asked, 1);
    const fs::path file = BookmarkFilePath(root, family);
    Bytes b = backuptest::ReadAll(file);
    ASSERT_EQ(b.size(), static_cast<std::size_t>(kBookmarkRecordSize));
    BookmarkRecord r;
    r.Load(b.data(), kBookmarkRecordSize);
    EXPECT_EQ(r.Get(BookmarkRecord::in_use), 1u);
    EXPECT_GE(r.Get(BookmarkRecord::time), clock);
    EXPECT_LE(r.Get(BookmarkRecord::time), clockAfter);
    EXPECT_EQ(std::string(r.GetText(BookmarkRecord::memo).c_str()), "Front door");
    EXPECT_EQ(std::string(r.GetText(BookmarkRecord::path).c_str()), vid);
    // An empty name writes nothing; a full file says so before any name is asked.
    answer = "";
    EXPECT_EQ(w.dlg.AddBookmarkFromPanel(2), -1);
    EXPECT_EQ(backuptest::ReadAll(file).size(), static_cast<std::size_t>(kBookmarkRecordSize));
    Bytes full(static_cast<std::size_t>(kBookmarkSlots * kBookmarkRecordSize), 0);
    for (int i = 0; i < kBookmarkSlots; ++i) full[static_cast<std::size_t>(i * kBookmarkRecordSize)] = 1;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(full.data()), static_cast<std::streamsize>(full.size()));
    FpPoster poster;
    w.dlg.App().SetPoster(&poster);
    asked = 0;
    EXPECT_EQ(w.dlg.AddBookmarkFromPanel(2), -1);
    w.dlg.App().SetPoster(nullptr);
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(poster.Notices().size(), 1u);
    EXPECT_EQ(poster.Notices()[0], static_cast<LPARAM>(NoticeParam(0, 18, 0)));
    EXPECT_EQ(backuptest::ReadAll(file), full);
    w.dlg.StopLocalPlayback();
}

TEST(FilePlayer, P6000AudioSharesStayInsideTheFrameRead) {
    // From a hand-made recorder header: 16 bytes of video, 2,048 of audio.
    const Bytes head = FpP6000Head(0, 0, 1700000000, 0, 16, 2048, 0x000F, true);
    P6000FrameFields pf;
    ParseFrameHeader_P6000(head.data(), &pf);
    FrameInfo info;
    FillFrameInfo_P6000(pf, &info);
    ASSERT_EQ(info.videoSize, 16u);
    ASSERT_EQ(info.audioLength, 2048u);
    ASSERT_EQ(info.severalChannelAudio, 1);
    const DWORD whole = 40 + 16 + 2048;
    struct Case {
        DWORD length;
        int place;
        bool ok;
        std::size_t at;
    } cases[] = {
        {whole, 0, true, 56 + 1536},  {whole, 1, true, 56 + 1024}, {whole, 3, true, 56},
        {whole, -1, true, 56 + 1536}, {whole, 4, false, 0},        {whole - 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        FrameAudioShare s;
        EXPECT_EQ(P6000AudioShare(info, c.length, c.place, &s), c.ok) << c.place << " " << c.length;
        if (c.ok) {
            EXPECT_EQ(s.at, c.at) << c.place;
            EXPECT_EQ(s.size, 512u);
        }
    }
    // A part too short for four shares, or shares past a short part, gives none.
    info.audioLength = 3;
    FrameAudioShare s;
    EXPECT_FALSE(P6000AudioShare(info, whole, -1, &s));
    info.audioLength = 1000;  // quarters of 250 at 1,536: past the part
    EXPECT_FALSE(P6000AudioShare(info, whole, -1, &s));
    EXPECT_TRUE(P6000AudioShare(info, whole, 3, &s));
}
