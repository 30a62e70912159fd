// The player of downloaded recordings on dvrsim downloads: the bytes each decode object gets equal the
// frames the recorder sent, in order; the tiles' watermark verdicts; a slider seek lands on the key
// frame at or before its second; damaged and hostile sets end without harm.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>

#include "app/ConnectedWindow.h"
#include "app/MainMulti.h"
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
        ztest::PumpUntil([&] { return w.dlg.m_screens.m_nScreenMode == 0 && w.dlg.m_pMulti->Screen(1); }));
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
    ASSERT_TRUE(w.dlg.m_pFilePlayer);
    EXPECT_TRUE(sources->FilePlayer(&st));
    EXPECT_EQ(st.playMode, kFilePlayForward);
    EXPECT_EQ(st.speed, 1);
    CMultiScreenDlg* screen = w.dlg.m_pMulti->Screen(1);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->Source(), 3);
    // The real decoders draw channel 0; the tile is verified.
    ASSERT_TRUE(ztest::PumpUntil([&] { return (screen->GetNewFrameMask() & 1) != 0; }, 20000))
        << "family " << w.dlg.m_pFilePlayer->VideoThread(0)->Source().family << " thread "
        << w.dlg.m_pFilePlayer->VideoThread(0)->m_nThreadID.load() << " queued "
        << w.dlg.m_pFilePlayer->VideoThread(0)->QueueCount() << " clock " << w.dlg.m_pFilePlayer->ClockTime()
        << " mode " << w.dlg.m_pFilePlayer->PlayMode() << " dropped "
        << w.dlg.m_pFilePlayer->VideoThread(0)->m_nFramesDropped;
    ASSERT_TRUE(ztest::PumpUntil([&] { return screen->WatermarkState(0) == 1; }, 20000));
    EXPECT_GT(w.dlg.App().Decode().FilePlayerTime(), 0u);
    ScreenLocalState local;
    w.dlg.m_pMulti->LocalState(1, &local);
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
    EXPECT_EQ(w.dlg.m_pFilePlayer->PlayMode(), kFilePause);
    EXPECT_TRUE(w.dlg.OnLocalPlayButton(2, kFilePlayForward, false));
    EXPECT_EQ(w.dlg.m_pFilePlayer->Speed(), 1);
    EXPECT_TRUE(w.dlg.OnLocalPlayButton(2, 6, false));
    EXPECT_FALSE(w.dlg.m_pFilePlayer);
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
    EXPECT_EQ(w.dlg.m_pFilePlayer->PlayMode(), kFilePause);
    {
        ztest::Pump(50);
        screen->Repaint(false);
        ztest::Pump(50);
        const fs::path dir = ztest::BinaryDir() / "screens" / "fileplayer";
        EXPECT_TRUE(
            ztest::RenderWindow(screen).save(QString::fromStdString((dir / "tampered.png").string()), "PNG"));
    }
    w.dlg.StopLocalPlayback();
    EXPECT_FALSE(w.dlg.m_pFilePlayer);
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
        ASSERT_TRUE(p.Play());
        ASSERT_TRUE(ztest::PumpUntil(
            [&] {
                CAudioListenThread* a = p.player->AudioThread();
                return a && a->QueueCount() > 4;
            },
            20000));
        std::vector<Bytes> got;
        {
            CAudioListenThread* a = p.player->AudioThread();
            CCsGuard g(a->m_csQueue);
            while (a->m_pQueue && a->m_pQueue->ItemCount()) {
                FrameBlockPtr item = a->m_pQueue->TakeOldest();
                got.emplace_back(item->Data(), item->Data() + item->Size());
            }
        }
        ASSERT_FALSE(got.empty());
        // A run of the recorder's own chunks, in order.
        auto at = std::search(sent.begin(), sent.end(), got.begin(), got.end());
        EXPECT_NE(at, sent.end());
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
