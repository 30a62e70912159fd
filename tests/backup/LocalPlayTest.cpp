// The older generation's local player on hand-made pairs of files (the layout of the K6000 writer's
// data and index files) and on a dvrsim download: what reaches the decode objects, in which order and
// when on the program clock, for each play mode, and what hostile pairs give.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <fstream>
#include <functional>
#include <utility>
#include <mutex>

#include "app/ConnectedWindow.h"
#include "app/MainLocalPlay.h"
#include "backup/K6000Index.h"
#include "backup/LocalPlay.h"
#include "backup/TransferWriter_K6000.h"
#include "backup/WriterTestSupport.h"
#include "media/AudioListenThread.h"
#include "live/MultiScreenDlg.h"
#include "media/VideoThread.h"
#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "playback/IntervalListDlg.h"
#include "playback/TimeRangeDlg.h"
#include "protocol/ConnTestUtil.h"
#include "records/ProtocolHeader.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace fs = std::filesystem;
using backuptest::Bytes;

namespace {

// ---- hand-made pairs ----

struct LpFrame {
    int channel = 0;
    int kind = 1;  // 0-3 video frame type, 10 audio
    DWORD time = 0;
    std::uint32_t pts = 0;  // 90 kHz
    int length = 40;
};

struct LpBlock {
    int form = 92;  // header size
    DWORD mask = 1;
    std::vector<LpFrame> frames;
};

void PutPts(BYTE* p, std::uint32_t pts) {
    p[14] = static_cast<BYTE>(0x21 | ((pts >> 29) & 0x0E));
    p[15] = static_cast<BYTE>(pts >> 22);
    p[16] = static_cast<BYTE>(((pts >> 14) & 0xFE) | 1);
    p[17] = static_cast<BYTE>(pts >> 7);
    p[18] = static_cast<BYTE>(((pts << 1) & 0xFE) | 1);
}

// A data file and its index, block by block: header, entries, 48 bytes of gap.
struct LpPair {
    Bytes data, idx;
};

LpPair MakePair(const std::vector<LpBlock>& blocks) {
    LpPair out;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const LpBlock& blk = blocks[b];
        const std::size_t at = out.idx.size();
        out.idx.resize(at + static_cast<std::size_t>(blk.form), 0);
        DWORD first = blk.frames.empty() ? 0 : blk.frames.front().time, last = first;
        for (const LpFrame& f : blk.frames) {
            Bytes d(static_cast<std::size_t>(f.length), 0);
            d[0] = 0;
            d[1] = 0;
            d[2] = 1;
            d[3] = 0xE0;
            if (d.size() >= 19) PutPts(d.data(), f.pts);
            if (d.size() > 27) d[27] = static_cast<BYTE>(f.kind & 3);
            d.back() = static_cast<BYTE>(f.time);  // tells frames apart
            BYTE e[28] = {};
            bo::WriteBE32(e, k6000::kEntryMarker);
            e[4] = static_cast<BYTE>(f.channel);
            e[6] = static_cast<BYTE>(f.kind);
            const DWORD off = static_cast<DWORD>(out.data.size());
            const bool audio = f.kind == 10;
            bo::WriteBE32(e + 8, off);
            bo::WriteBE32(e + 12, audio ? off : off + static_cast<DWORD>(f.length));
            bo::WriteBE32(e + 16, f.time);
            bo::WriteBE32(e + 20, audio ? 0 : static_cast<DWORD>(f.length));
            bo::WriteBE32(e + 24, audio ? static_cast<DWORD>(f.length) : 0);
            out.idx.insert(out.idx.end(), e, e + 28);
            out.data.insert(out.data.end(), d.begin(), d.end());
            last = std::max(last, f.time);
        }
        const DWORD end = static_cast<DWORD>(out.idx.size());
        const DWORD next = b + 1 < blocks.size() ? end + 48 : 0;
        BYTE* h = out.idx.data() + at;
        bo::WriteBE32(h, k6000::kHeaderMarker);
        if (blk.form == 200) {
            bo::WriteBE32(h + 8, blk.mask);
            bo::WriteBE32(h + 36, first);
            bo::WriteBE32(h + 40, last);
            bo::WriteBE32(h + 48, end + 48);
            bo::WriteBE32(h + 60, end);
            bo::WriteBE32(h + 64, next);
        } else {
            h[4] = static_cast<BYTE>(blk.mask);
            bo::WriteBE32(h + 24, first);
            bo::WriteBE32(h + 28, last);
            bo::WriteBE32(h + 36, end + 48);
            bo::WriteBE32(h + 48, end);
            bo::WriteBE32(h + 52, next);
        }
        if (b + 1 < blocks.size()) out.idx.resize(out.idx.size() + 48, 0);
    }
    return out;
}

void WriteBytes(const fs::path& p, const Bytes& b) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

fs::path K6000Folder(const fs::path& root) {
    return root / "Download" / "K6000";
}

void WritePair(const fs::path& root, const char* name, const LpPair& p) {
    WriteBytes(K6000Folder(root) / name, p.data);
    WriteBytes(K6000Folder(root) / (std::string(name) + ".idx"), p.idx);
}

// Frames of one channel, one a second from t0: a key frame every `gop`, PTS 40 ms apart.
std::vector<LpFrame> LpRun(int channel, DWORD t0, int count, int gop = 2, std::uint32_t pts0 = 9000) {
    std::vector<LpFrame> v;
    for (int i = 0; i < count; ++i)
        v.push_back({channel, i % gop == 0 ? 1 : 2, t0 + static_cast<DWORD>(i),
                     pts0 + 3600u * static_cast<std::uint32_t>(i), 40});
    return v;
}

// ---- fakes ----

// Decode and audio objects without a family: their threads end at once and the queues keep what came.
class LpVideoHost : public IVideoThreadHost {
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

struct LpDelivery {
    int channel;
    DWORD time;
    int kind;
    DWORD counter;
    Bytes data;
};

class LpHost : public ILocalPlayHost {
public:
    explicit LpHost(fs::path root) : root(std::move(root)) {}
    fs::path SaveRoot() const override { return root; }
    void ShowNotFound() override { ++notFound; }
    bool ChooseRange(std::int32_t* from, std::int32_t* to) override {
        rangeOffered = {*from, *to};
        if (range.first) *from = range.first;
        if (range.second) *to = range.second;
        return rangeOk;
    }
    bool ChooseEntry(const std::vector<RecordingListEntry>& e, int* selected, std::int32_t* second) override {
        offered = e;
        *selected = pick;
        if (pickSecond) *second = pickSecond;
        return entryOk;
    }
    CVideoThread* MakeVideoThread(int screen, int channel) override {
        return new CVideoThread(nullptr, 0, screen, channel);
    }
    CAudioListenThread* MakeAudioThread(int screen, int mode) override {
        std::lock_guard<std::mutex> g(m);
        audioModes.push_back(mode);
        return new CAudioListenThread(&videoHost, -1, screen, mode);
    }
    bool HasAudioOut() const override { return true; }
    void SetScreenSource(int, int kind) override { source = kind; }
    void ShowBlockSplit(int, int mode, int) override {
        {
            std::lock_guard<std::mutex> g(m);
            splits.push_back(mode);
        }
        if (onFirstBlock) std::exchange(onFirstBlock, nullptr)();
    }
    void RepaintScreen(int) override {}
    void SetScreenAudioChannel(int, int c) override { audioChannel = c; }
    int ScreenAudioChannel(int) const override { return audioChannel; }
    bool IsSelectedScreen(int) const override { return true; }
    void ResetScreen(int) override { ++resets; }
    void ShowSlider(int, bool) override {}
    void SetSliderRange(int, int max) override { sliderMax = max; }
    void SetSliderPos(int, int pos) override {
        std::lock_guard<std::mutex> g(m);
        ticks.push_back({pos, CClock::NowMs()});
    }
    void EnablePlayButton(int, int, bool) override {}
    void SetPlayButtonState(int, int b, int state) override {
        if (b == 4) pauseState = state;
    }
    void CreateClock(int) override {}
    void ShowClockTime(int, DWORD) override {}
    void DestroyClock(int) override {}
    void RepaintPlayStrip() override {}
    void WriteLocalPlayLog(int k) override {
        std::lock_guard<std::mutex> g(m);
        logs.push_back(k);
    }

    fs::path root;
    LpVideoHost videoHost;
    std::mutex m;
    std::atomic<int> notFound{0}, source{0}, audioChannel{-1}, sliderMax{0}, pauseState{0}, resets{0};
    std::pair<std::int32_t, std::int32_t> rangeOffered{}, range{};
    bool rangeOk = true, entryOk = true;
    int pick = 0;
    std::int32_t pickSecond = 0;
    std::vector<RecordingListEntry> offered;
    std::vector<int> audioModes, splits, logs;
    // Run on the play thread before the first block's frames: sets the mode the test plays in.
    std::function<void()> onFirstBlock;
    std::vector<std::pair<int, std::int64_t>> ticks;  // slider position, clock at delivery
};

// What a decode object got, oldest first, taken out of its queue.
std::vector<LpDelivery> Drain(CVideoThread* v) {
    std::vector<LpDelivery> out;
    if (!v) return out;
    CCsGuard lock(v->m_csQueue);
    while (v->m_pQueue && v->m_pQueue->ItemCount()) {
        FrameBlockPtr item = v->m_pQueue->TakeOldest();
        const BYTE* p = item->Data();
        ProtocolHeader h;
        std::memcpy(h.w, p + 12, 16);
        const DWORD n = bo::ReadLE32(p);
        out.push_back({h.CamID(), h.Word3(), p[28 + 27] & 3, bo::ReadLE32(p + 4), Bytes(p + 28, p + 28 + n)});
    }
    return out;
}

int Queued(CVideoThread* v) {
    return v ? v->QueueCount() - 2 : 0;
}

std::vector<DWORD> Times(const std::vector<LpDelivery>& d) {
    std::vector<DWORD> t;
    for (const auto& x : d) t.push_back(x.time);
    return t;
}

struct LpFixture {
    ztest::TempDir dir;
    LpHost host{dir.path()};
    CClockOverride clock{ClockMode::Scaled, 20.0};
    std::unique_ptr<CLocalPlay> play = std::make_unique<CLocalPlay>(host);
    ~LpFixture() {
        play->DestroyWindow();
        play->Stop();
    }
};

}  // namespace

TEST(LocalPlayK6000, ScanTakesBlocksOfBothFormsWithTimesFromTheirEntries) {
    ztest::TempDir dir;
    // Block 1: an audio entry and a predicted frame before the first key frame at 1003.
    LpBlock a{92, 0x3, {{0, 10, 1001, 0, 40}, {1, 2, 1002, 0, 40}, {0, 1, 1003, 0, 40}, {1, 2, 1009, 0, 40}}};
    LpBlock b{92, 0x1, LpRun(0, 2000, 4)};
    WritePair(dir.path(), "5f000000", MakePair({a, b}));
    LpBlock c{200, 0x1FF, LpRun(8, 3000, 3)};
    WritePair(dir.path(), "5f000001", MakePair({c}));
    LpBlock d{200, 0x0F, LpRun(2, 4000, 3)};
    WritePair(dir.path(), "5f000002", MakePair({d}));
    WriteBytes(K6000Folder(dir.path()) / "5f000003.idx", MakePair({d}).idx);  // no data file

    const auto got = ScanK6000(K6000Folder(dir.path()), K6000ScanBounds{});
    ASSERT_EQ(got.size(), 4u);
    struct Want {
        int kind;
        std::int32_t start, end;
        WORD mask;
        bool last;
    } want[] = {{2, 1003, 1009, 0x3, false},
                {2, 2000, 2003, 0x1, true},
                {1, 3000, 3002, 0x1FF, true},
                {3, 4000, 4002, 0x0F, true}};
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].start, want[i].start);
        EXPECT_EQ(got[i].end, want[i].end);
        EXPECT_EQ(got[i].channelWord, want[i].mask);
        EXPECT_EQ(got[i].dataPos == 0, want[i].last);
        EXPECT_EQ(got[i].valid, 1);
    }
    EXPECT_EQ(got[1].indexPos, got[0].dataPos);
    // A range and a channel mask narrow the list; the limit caps it.
    K6000ScanBounds nb;
    nb.lower = 2001;
    nb.upper = 3001;
    nb.channelMask = 0x0101;
    const auto narrow = ScanK6000(K6000Folder(dir.path()), nb);
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_EQ(narrow[0].start, 2001);
    EXPECT_EQ(narrow[1].end, 3001);
    EXPECT_EQ(narrow[1].channelWord, 0x0101);
    nb = {};
    nb.limit = 1;
    EXPECT_EQ(ScanK6000(K6000Folder(dir.path()), nb).size(), 1u);
}

TEST(LocalPlayK6000, HostilePairsGiveNotFoundOrPlayWithoutHarm) {
    const Bytes good = MakePair({{92, 1, LpRun(0, 1000, 6)}}).idx;
    const Bytes goodData = MakePair({{92, 1, LpRun(0, 1000, 6)}}).data;
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        Bytes idx;
        int blocks;  // what the scan keeps
    } cases[] = {
        {"empty index", {}, 0},
        {"no entry marker", Bytes(400, 0), 0},
        {"a 96-byte header", with([](Bytes& b) { b.insert(b.begin() + 4, 4, 0); }), 0},
        {"next block at itself", with([](Bytes& b) {
             bo::WriteBE32(b.data() + 52, 0);
             b.resize(b.size() + 48);
             b.insert(b.end(), b.begin(), b.begin() + 92);
             bo::WriteBE32(b.data() + 52, static_cast<DWORD>(b.size() - 92));
             bo::WriteBE32(b.data() + b.size() - 92 + 52, static_cast<DWORD>(b.size() - 92));
         }),
         2},
        {"next block backwards", with([](Bytes& b) {
             b.resize(b.size() + 48);
             const std::size_t at = b.size();
             b.insert(b.end(), b.begin(), b.begin() + 92);
             bo::WriteBE32(b.data() + 52, static_cast<DWORD>(at));
             bo::WriteBE32(b.data() + at + 52, 4);
         }),
         2},
        {"entries end past the file", with([](Bytes& b) {
             bo::WriteBE32(b.data() + 36, 0xFFFFFFF0);
             bo::WriteBE32(b.data() + 48, 0xFFFFFFF0);
         }),
         1},
        {"entries end inside the header", with([](Bytes& b) {
             bo::WriteBE32(b.data() + 36, 8);
             bo::WriteBE32(b.data() + 48, 8);
         }),
         1},
        {"times from 2^31", with([](Bytes& b) {
             for (std::size_t e = 92; e + 28 <= b.size(); e += 28)
                 bo::WriteBE32(b.data() + e + 16, 0x90000000u);
             bo::WriteBE32(b.data() + 24, 0x90000000u);
             bo::WriteBE32(b.data() + 28, 0x90000000u);
         }),
         0},
        {"channel 200 and huge lengths", with([](Bytes& b) {
             for (std::size_t e = 92; e + 28 <= b.size(); e += 28) {
                 b[e + 4] = 200;
                 bo::WriteBE32(b.data() + e + 20, 0x7FFFFFFF);
             }
         }),
         1},
        {"offsets past the data", with([](Bytes& b) {
             for (std::size_t e = 92; e + 28 <= b.size(); e += 28)
                 bo::WriteBE32(b.data() + e + 8, 0xFFFFFF00u);
         }),
         1},
        {"a torn last entry", Bytes(good.begin(), good.end() - 10), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LpFixture f;
        WriteBytes(K6000Folder(f.dir.path()) / "1", goodData);
        WriteBytes(K6000Folder(f.dir.path()) / "1.idx", c.idx);
        const auto list = ScanK6000(K6000Folder(f.dir.path()), K6000ScanBounds{});
        EXPECT_EQ(static_cast<int>(list.size()), c.blocks);
        const BOOL started = f.play->Start(1);
        EXPECT_EQ(started == FALSE, c.blocks == 0);
        EXPECT_EQ(f.host.notFound.load(), c.blocks == 0 ? 1 : 0);
        if (started) f.play->SetPlayMode(kLocalPlayForward);
        // Whatever it found, it plays to the end and pauses there, or ends.
        EXPECT_TRUE(ztest::WaitUntil([&] { return !started || f.play->PlayMode() == kLocalPause; }, 20000));
        for (int ch = 0; ch < 16; ++ch)
            for (const LpDelivery& d : Drain(f.play->VideoThread(ch))) EXPECT_LT(d.channel, 16);
    }
}

TEST(LocalPlayK6000, ForwardPlayDeliversInOrderPacedByStampsWithLongGapsCut) {
    LpFixture f;
    // Two channels interleaved, 40 ms apart by PTS, from the chosen second on; then a 20 s jump.
    std::vector<LpFrame> fr;
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t pts = 9000 + 3600u * static_cast<std::uint32_t>(i) + (i >= 6 ? 90000u * 20 : 0);
        fr.push_back({0, i % 2 ? 2 : 1, 1000u + static_cast<DWORD>(i), pts, 40});
        fr.push_back({1, 1, 1000u + static_cast<DWORD>(i), pts, 40});
    }
    WritePair(f.dir.path(), "a", MakePair({{92, 3, fr}, {92, 1, LpRun(0, 2000, 3)}}));
    f.host.pickSecond = 1002;
    f.host.onFirstBlock = [&] { f.play->SetPlayMode(kLocalPlayForward); };
    ASSERT_TRUE(f.play->Start(5));
    EXPECT_EQ(f.host.rangeOffered, std::make_pair(1000, 2002));
    ASSERT_TRUE(ztest::WaitUntil([&] { return f.play->Speed() == 1; }));
    ASSERT_TRUE(ztest::WaitUntil([&] { return f.play->PlayMode() == kLocalPause; }, 20000));
    EXPECT_EQ(f.host.pauseState.load(), 1);
    EXPECT_EQ(f.play->CurrentEntry(), 1);

    const auto ch0 = Drain(f.play->VideoThread(0)), ch1 = Drain(f.play->VideoThread(1));
    EXPECT_EQ(Times(ch0), (std::vector<DWORD>{1002, 1003, 1004, 1005, 1006, 1007, 2000, 2001, 2002}));
    EXPECT_EQ(Times(ch1), (std::vector<DWORD>{1002, 1003, 1004, 1005, 1006, 1007}));
    EXPECT_EQ(ch0.front().counter, 1u);
    EXPECT_EQ(ch0.back().counter, 2u);
    std::vector<std::pair<int, std::int64_t>> ticks;
    {
        std::lock_guard<std::mutex> g(f.host.m);
        ticks = f.host.ticks;
    }
    // Ticks of the first block's deliveries (after its slider reset), two frames a stamp: a frame goes
    // only once the one before it was due, never early.
    std::vector<std::int64_t> at;
    for (std::size_t i = 1; i < ticks.size() && at.size() < 12; ++i) at.push_back(ticks[i].second);
    ASSERT_EQ(at.size(), 12u);
    for (std::size_t i = 3; i <= 7; i += 2)
        EXPECT_GE(at[i] - at[0], 40 * static_cast<std::int64_t>((i - 1) / 2)) << i;
    // The 20 s jump is waited for 3 s, not 20.
    EXPECT_GE(at[9] - at[8], 3000);
    EXPECT_LT(at[9] - at[8], 15000);
    std::vector<int> splits;
    {
        std::lock_guard<std::mutex> g(f.host.m);
        splits = f.host.splits;
    }
    EXPECT_EQ(splits, (std::vector<int>{1, 1}));
}

TEST(LocalPlayK6000, FastBackwardStepsAndSeeks) {
    LpFixture f;
    // One channel, key frames at even seconds; no entry carries second 1013 (a gap).
    std::vector<LpFrame> fr = LpRun(0, 1000, 12);
    for (int i = 0; i < 4; ++i)
        fr.push_back({0, i % 2 ? 2 : 1, 1014u + static_cast<DWORD>(i), 90000u + 3600u * i, 40});
    WritePair(f.dir.path(), "a", MakePair({{92, 1, fr}}));
    f.host.onFirstBlock = [&] {
        f.play->SetPlayMode(kLocalPlayForward);
        f.play->SetPlayMode(kLocalPlayForward);  // again: fast, key frames only
    };
    ASSERT_TRUE(f.play->Start(1));
    CVideoThread* v = f.play->VideoThread(0);

    ASSERT_TRUE(ztest::WaitUntil([&] { return f.play->PlayMode() == kLocalPause; }, 20000));
    EXPECT_EQ(f.play->Speed(), 2);
    EXPECT_EQ(Times(Drain(v)), (std::vector<DWORD>{1000, 1002, 1004, 1006, 1008, 1010, 1014, 1016}));

    // Backward from the end: key frames towards the start, then a pause before the first.
    f.play->SetPlayMode(kLocalPlayBackward);
    EXPECT_EQ(f.play->GetPlayDirection(), -1);
    ASSERT_TRUE(ztest::WaitUntil([&] { return f.play->PlayMode() == kLocalPause; }, 20000));
    EXPECT_EQ(Times(Drain(v)), (std::vector<DWORD>{1016, 1014, 1010, 1008, 1006, 1004, 1002, 1000}));

    // A step forward shows one key frame per channel, then pauses again.
    f.play->SetPlayMode(kLocalStepForward);
    ASSERT_TRUE(ztest::WaitUntil([&] { return f.play->PlayMode() == kLocalPause && Queued(v) >= 1; }, 20000));
    const auto step = Times(Drain(v));
    ASSERT_GE(step.size(), 1u);
    EXPECT_LE(step.size(), 2u);

    // Paused after backward play: a slider release steps backward at the new second.
    f.play->SetPlayMode(kLocalPlayBackward);
    f.play->SetPlayMode(kLocalPause);
    EXPECT_EQ(f.play->Speed(), -1);
    Drain(v);
    f.play->OnSliderDown();
    f.play->OnSliderUp(8);  // 1008
    EXPECT_EQ(f.play->PlayMode(), kLocalStepBackward);
    ASSERT_TRUE(ztest::WaitUntil([&] { return f.play->PlayMode() == kLocalPause && Queued(v) >= 1; }, 20000));
    EXPECT_EQ(Times(Drain(v)).front(), 1008u);

    // A seek into the gap ends next to it; paused from forward play the release steps forward.
    f.play->SetPlayMode(kLocalPlayForward);
    f.play->SetPlayMode(kLocalPause);
    EXPECT_EQ(f.play->Speed(), 0);
    Drain(v);
    f.play->OnSliderUp(13);
    EXPECT_EQ(f.play->PlayMode(), kLocalStepForward);
    ASSERT_TRUE(ztest::WaitUntil([&] { return f.play->PlayMode() == kLocalPause && Queued(v) >= 1; }, 20000));
    const auto after = Times(Drain(v));
    ASSERT_FALSE(after.empty());
    EXPECT_GE(after.front(), 1014u);
}

TEST(LocalPlayK6000, AudioModesFollowTheHeaderForm) {
    struct Case {
        int form;
        DWORD mask;
        int audioChannel;
        int wantMode, wantScreenChannel;
    } cases[] = {{92, 0x3, 1, 1, 0}, {200, 0x0F, 2, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        LpFixture f;
        std::vector<LpFrame> fr;
        for (int i = 0; i < 4; ++i) {
            fr.push_back({0, 1, 1000u + static_cast<DWORD>(i), 9000u + 3600u * i, 40});
            fr.push_back({c.audioChannel, 10, 1000u + static_cast<DWORD>(i), 0, 64});
        }
        WritePair(f.dir.path(), "a", MakePair({{c.form, c.mask, fr}}));
        f.host.onFirstBlock = [&] { f.play->SetPlayMode(kLocalPlayForward); };
        ASSERT_TRUE(f.play->Start(2));
        ASSERT_TRUE(ztest::WaitUntil([&] { return f.play->PlayMode() == kLocalPause; }, 20000));
        std::vector<int> modes;
        {
            std::lock_guard<std::mutex> g(f.host.m);
            modes = f.host.audioModes;
        }
        EXPECT_EQ(modes, std::vector<int>{c.wantMode});
        EXPECT_EQ(f.host.audioChannel.load(), c.wantScreenChannel);
        CAudioListenThread* a = f.play->AudioThread();
        ASSERT_TRUE(a);
        // Only the screen's audio channel is heard: in mode 0 the blocks up to the last video frame (the
        // block's video ends there), in mode 1 none of channel 1.
        EXPECT_EQ(a->QueueCount() - 2, c.wantMode == 0 ? 3 : 0);
        EXPECT_EQ(f.play->State().audioMode, c.wantMode == 0 ? 0x10 : 0x20);
    }
}

TEST(LocalPlayK6000, NothingToPlayAndStopInEitherOrder) {
    {
        LpFixture f;
        EXPECT_FALSE(f.play->Start(1));  // no folder
        EXPECT_EQ(f.host.notFound.load(), 1);
        WritePair(f.dir.path(), "a", MakePair({{92, 1, LpRun(0, 1000, 4)}}));
        f.play = std::make_unique<CLocalPlay>(f.host);
        f.host.range = {1001, 1002};  // nothing lies wholly inside
        EXPECT_FALSE(f.play->Start(1));
        EXPECT_EQ(f.host.notFound.load(), 2);
        f.host.range = {};
        f.host.rangeOk = false;
        f.play = std::make_unique<CLocalPlay>(f.host);
        EXPECT_FALSE(f.play->Start(1));
        EXPECT_EQ(f.host.notFound.load(), 2);
        EXPECT_FALSE(f.play->Start(0));
    }
    // Stop while the thread plays, then DestroyWindow: the thread has ended before the objects go.
    LpFixture f;
    WritePair(f.dir.path(), "a", MakePair({{92, 1, LpRun(0, 1000, 200)}}));
    ASSERT_TRUE(f.play->Start(3));
    f.play->SetPlayMode(kLocalPlayForward);
    ASSERT_TRUE(ztest::WaitUntil([&] { return Queued(f.play->VideoThread(0)) >= 2; }));
    f.play->Stop();
    EXPECT_FALSE(f.play->ThreadRunning());
    EXPECT_FALSE(f.play->VideoThread(0));
    f.play->DestroyWindow();
    EXPECT_EQ(f.host.source.load(), 0);
    EXPECT_EQ(f.host.resets.load(), 1);
    std::vector<int> logs;
    {
        std::lock_guard<std::mutex> g(f.host.m);
        logs = f.host.logs;
    }
    EXPECT_EQ(logs, (std::vector<int>{1, 2}));
}

namespace {

// An older recorder's download of `mask` into m's folder as the K6000 writer pair: `units` units sent,
// all but the newest written, then the client's stop and the pair closed.
void LpDownloadOlder(conntest::MainFixture& m, CSimRecorder& rec, DWORD mask, int units) {
    SimStoreConfig sc;
    sc.family = MF_K7000;
    sc.channels = 4;
    rec.SetStore(sc);
    SimBackupConfig bc;
    bc.units = units;
    rec.Backup().SetConfig(bc);
    const int port = rec.Listen();
    int slot = -1;
    ASSERT_EQ(m.dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "s"),
                                                    nullptr, &slot),
              ConnectResult::Started);
    CDvrConnection* c = m.dlg.App().SlotConnection(slot);
    ASSERT_TRUE(c);
    ASSERT_TRUE(ztest::WaitUntil([&] { return c->m_nLoginState == 2; }));
    c->StartTransfer(mask, 1000, 5000);
    ASSERT_TRUE(ztest::WaitUntil(
        [&] { return rec.Backup().SentUnits().size() == static_cast<std::size_t>(units); }, 20000));
    // The writer keeps the newest packet back: the stop comes once it has written the others.
    std::uintmax_t want = 0, largest = 0;
    for (const auto& u : rec.Backup().SentUnits()) {
        want += u.size() - 8;
        largest = std::max<std::uintmax_t>(largest, u.size() - 8);
    }
    const auto written = [&] {
        std::error_code ec;
        std::uintmax_t n = 0;
        for (fs::directory_iterator it(K6000Folder(m.dir.path()), ec), end; !ec && it != end;
             it.increment(ec))
            if (!it->path().has_extension()) n += fs::file_size(it->path(), ec);
        return n;
    };
    ASSERT_TRUE(ztest::WaitUntil([&] { return written() + largest >= want; }, 20000));
    c->StopTransfer();
    ASSERT_TRUE(ztest::WaitUntil([&] { return !c->m_pTransferWriter.load(); }, 20000));
    // The end notice comes once the block's header is written and the pair closed.
    ASSERT_TRUE(ztest::WaitUntil([&] { return m.poster.Count(WM_TRANSFER_END) >= 1; }, 20000));
}

}  // namespace

TEST(LocalPlayK6000, AnOlderDvrsimDownloadPlaysThroughTheWriterPair) {
    using namespace conntest;
    SimConfig cfg = AdminRecorder(MF_K7000, 0);
    cfg.channels = 4;
    CSimRecorder rec(cfg);
    MainFixture m;
    LpDownloadOlder(m, rec, 0x000F, 16);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const auto sent = rec.Backup().SentUnits();

    LpHost host(m.dir.path());
    CClockOverride clock(ClockMode::Scaled, 20.0);
    {
        CLocalPlay play(host);
        ASSERT_TRUE(play.Start(1));
        ASSERT_EQ(host.offered.size(), 1u);
        play.SetPlayMode(kLocalPlayForward);
        ASSERT_TRUE(ztest::WaitUntil([&] { return play.PlayMode() == kLocalPause; }, 20000));
        // What reaches the decode objects is what the recorder sent, byte for byte, each channel in the
        // order it was sent.
        std::vector<Bytes> payloads;
        for (const auto& u : sent) payloads.emplace_back(u.begin() + 8, u.end());
        std::size_t delivered = 0;
        for (int chn = 0; chn < 16; ++chn) {
            std::size_t from = 0;
            for (const LpDelivery& d : Drain(play.VideoThread(chn))) {
                ++delivered;
                const auto it =
                    std::find(payloads.begin() + static_cast<std::ptrdiff_t>(from), payloads.end(), d.data);
                ASSERT_NE(it, payloads.end()) << chn;
                from = static_cast<std::size_t>(it - payloads.begin()) + 1;
            }
        }
        EXPECT_GE(delivered, 4u);
        EXPECT_LE(delivered, sent.size());
        play.DestroyWindow();
        play.Stop();
    }
}

// The older recorder's download of channel 0 played by the main window on its first screen with the
// real decoders: two shots two pictures apart, channel 0's tile moving between them (screens/k6000/).
TEST(LocalPlayK6000, TheMainWindowPlaysAnOlderDownloadOnAScreenWithRealDecoders) {
    apptest::MainWindow w;
    const fs::path root = w.dir.path() / "save";
    {
        // Downloaded through a window of its own, then copied where this window looks.
        SimConfig cfg = conntest::AdminRecorder(MF_K7000, 0);
        cfg.channels = 4;
        CSimRecorder rec(cfg);
        conntest::MainFixture m;
        LpDownloadOlder(m, rec, 0x0001, 60);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        fs::create_directories(K6000Folder(root));
        fs::copy(K6000Folder(m.dir.path()), K6000Folder(root), fs::copy_options::recursive);
    }
    w.Open();
    w.dlg.App().Prefs().m_strSaveRoot = root.string().c_str();
    w.dlg.LocalPlayHost().m_chooseRange = [](std::int32_t*, std::int32_t*) { return true; };
    w.dlg.LocalPlayHost().m_chooseEntry = [](const std::vector<RecordingListEntry>& e, int* selected,
                                             std::int32_t* second) {
        *selected = 0;
        *second = e[0].start;
        return true;
    };
    w.Click(IDC_TOP_MULTI);
    ASSERT_TRUE(
        ztest::PumpUntil([&] { return w.dlg.Screens().m_nScreenMode == 0 && w.dlg.Multi()->Screen(0); }));
    ASSERT_TRUE(w.dlg.StartLocalPlay(1));
    ASSERT_TRUE(w.dlg.LocalPlay());
    CMultiScreenDlg* screen = w.dlg.Multi()->Screen(0);
    ASSERT_TRUE(screen);
    CVideoThread* v = nullptr;
    ASSERT_TRUE(ztest::PumpUntil(
        [&] {
            v = w.dlg.LocalPlay()->VideoThread(0);
            return v && v->m_nFramesShown.load() >= 1 && (screen->GetNewFrameMask() & 1) != 0;
        },
        20000))
        << "shown " << (v ? v->m_nFramesShown.load() : 0u) << " mode " << w.dlg.LocalPlay()->PlayMode();
    const DWORD first = v->m_nFramesShown.load();
    ztest::KeepShot(screen, "k6000/playing_1.png");
    const QImage a = ztest::RenderWindow(screen);
    ASSERT_TRUE(ztest::PumpUntil([&] { return v->m_nFramesShown.load() >= first + 2; }, 20000))
        << "shown " << v->m_nFramesShown.load() << " mode " << w.dlg.LocalPlay()->PlayMode();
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
    ztest::KeepShot(screen, "k6000/playing_2.png");
    EXPECT_TRUE(differs) << "channel 0's picture did not move between two shown frames: " << moved
                         << " pixels moved, shown " << v->m_nFramesShown.load();
    w.dlg.StopLocalPlayback();
    EXPECT_FALSE(w.dlg.LocalPlay());
}

TEST(LocalPlayK6000, TheMainWindowHoldsOnePlayerThatTheDecodeLoopsSee) {
    conntest::MainFixture m;
    CClockOverride clock(ClockMode::Scaled, 20.0);
    IDecodeLoopSources* sources = m.dlg.App().Decode().LoopSources();
    ASSERT_TRUE(sources);
    LocalPlayState st;
    EXPECT_FALSE(sources->LocalPlay(&st));
    WritePair(m.dir.path(), "a", MakePair({{92, 0x5, LpRun(0, 1000, 300)}, {92, 0x1, LpRun(0, 2000, 3)}}));
    std::vector<RecordingListEntry> offered;
    m.dlg.LocalPlayHost().m_chooseRange = [](std::int32_t*, std::int32_t*) { return true; };
    m.dlg.LocalPlayHost().m_chooseEntry = [&](const std::vector<RecordingListEntry>& e, int* selected,
                                              std::int32_t* second) {
        offered = e;
        *selected = 0;
        *second = e[0].start;
        return true;
    };
    ASSERT_TRUE(m.dlg.StartLocalPlay(6));
    ASSERT_TRUE(m.dlg.LocalPlay());
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_EQ(m.dlg.LocalPlay()->ScreenIndex(), 6);
    EXPECT_EQ(m.dlg.LocalPlay()->Speed(), 1);  // started playing forward
    ASSERT_TRUE(ztest::WaitUntil([&] { return sources->LocalPlay(&st) && st.channelMask == 0x1; }));
    // A second start replaces the first player.
    ASSERT_TRUE(m.dlg.StartLocalPlay(2));
    EXPECT_EQ(m.dlg.LocalPlay()->ScreenIndex(), 2);
    m.dlg.StopLocalPlayback();
    EXPECT_FALSE(m.dlg.LocalPlay());
    EXPECT_FALSE(sources->LocalPlay(&st));
    // The e-map window takes the decode loops: the player has gone before it runs.
    ASSERT_TRUE(m.dlg.StartLocalPlay(2));
    bool playingAtRun = true;
    m.dlg.m_runEMapWindow = [&] { playingAtRun = m.dlg.LocalPlay() != nullptr || sources->LocalPlay(&st); };
    ASSERT_TRUE(m.dlg.EMapCommand());
    EXPECT_FALSE(playingAtRun);
}

// Without a test's own choice the main window asks by its dialogs: the "Time set" range narrows the
// list to the entries inside it, and the interval list's row and slider give the start.
TEST(LocalPlayK6000, TheChosenRangeAndEntryStartThePlay) {
    conntest::MainFixture m;
    CClockOverride clock(ClockMode::Scaled, 20.0);
    WritePair(m.dir.path(), "a",
              MakePair({{92, 0x5, LpRun(0, 100000, 300)}, {92, 0x1, LpRun(0, 200000, 30)}}));
    int rows = 0;
    ztest::ModalDriver range(
        [] { return dynamic_cast<CTimeRangeDlg*>(CWnd::FromWidget(QApplication::activeModalWidget())); },
        [&](CWnd& w) {
            auto& d = static_cast<CTimeRangeDlg&>(w);
            d.m_dtFromDate.SetTime(150000);
            d.m_dtFromTime.SetTime(150000);
            ztest::MouseClick(&d.m_btnOk, CPoint(50, 12));
        });
    ztest::ModalDriver list(
        [] { return dynamic_cast<CIntervalListDlg*>(CWnd::FromWidget(QApplication::activeModalWidget())); },
        [&](CWnd& w) {
            auto& d = static_cast<CIntervalListDlg&>(w);
            rows = d.m_list.GetItemCount();
            d.OnRowClick(0);
            d.m_slider.SetPos(10);
            ztest::MouseClick(&d.m_btnStart, CPoint(50, 12));
        });
    ASSERT_TRUE(m.dlg.StartLocalPlay(3)) << range.Report() << list.Report();
    EXPECT_TRUE(range.Acted());
    EXPECT_TRUE(list.Acted());
    EXPECT_EQ(rows, 1) << "only the entry inside the range";
    ASSERT_TRUE(m.dlg.LocalPlay());
    ASSERT_EQ(m.dlg.LocalPlay()->Entries().size(), 1u);
    EXPECT_EQ(m.dlg.LocalPlay()->Entries()[0].start, 200000);
    m.dlg.StopLocalPlayback();
}
