// The file player's decode cost against libavcodec decoding the same frames bare: a simulated M7000
// recorder's download of 16 channels of 704 x 480 H.264 at 25 fps is written by the backup writer as
// the connection feeds it, then played at speed 1 on a Multi screen into 16 decode objects (the FFmpeg
// loops drawing YUV into the screen's tiles). The clock is driven by hand and runs free: it moves a
// frame interval on whenever the decode queues have room, so nothing waits for real time and no frame
// is dropped. In the same run the same elementary streams are decoded by 16 threads, one
// single-threaded libavcodec context each, from each channel's first key frame as many frames as the
// loops showed. Printed: the processor-time ratio (target <= 1.2), frames shown and dropped.
// Usage: bench_fileplay [seconds of recording]
#include <sys/resource.h>
#include <unistd.h>

#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchProcess.h"
#include "BenchRow.h"
#include "backup/BackupWriter.h"
#include "backup/FilePlayer.h"
#include "backup/FilePlayerHost.h"
#include "backup/LocalScan.h"
#include "backup/RecordingFileSet.h"
#include "backup/WriterHost.h"
#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "media/FfmpegBinding.h"
#include "media/H264HeaderWriter.h"
#include "media/VideoThread.h"
#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/ProtocolHeader.h"
#include "records/StreamHeaders.h"
#include "sim/SimBackup.h"
#include "sim/SimRecorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 16, kFps = 25, kScreen = 1;
constexpr int kFamily = MF_M7000;
constexpr std::uint32_t kStart = 1700000000u;

struct BenchWriterHost : IBackupWriterHost {
    explicit BenchWriterHost(fs::path r) : root(std::move(r)) {}
    void PostTransfer(UINT, WPARAM, LPARAM) override {}
    fs::path SaveRoot() const override { return root; }
    void OnWriteFailure(int, const std::string& folder, const std::string& error) override {
        std::fprintf(stderr, "write failure: %s %s\n", folder.c_str(), error.c_str());
        failed = true;
    }
    std::array<int, 3> TransferFormat(int) const override { return {}; }
    fs::path root;
    std::atomic<bool> failed{false};
};

// The decode objects' side of the program: screen 1 in local play, the FFmpeg binding.
struct BenchDecodeHost : IVideoThreadHost {
    CMultiScreenDlg multi{0};
    CSingleScreenDlg single;
    CFfmpegBinding ffmpeg;
    CCriticalSection openLock;
    std::atomic<DWORD> clock{0};
    BenchDecodeHost() {
        ffmpeg.Bind();
        multi.SetSource(3);
        multi.SetDrawYuv(1);
        multi.SetChannelMask(0xFFFF, false);
    }
    int ScreenMode() const override { return 0; }
    bool SlotSource(int, int*, int*) const override { return false; }
    int ScreenSource(int screen) const override { return screen == kScreen ? 3 : 0; }
    void LocalPlaySource(int* g, int* f) const override {
        *g = 1;
        *f = kFamily;
    }
    void SetScreenTileBuffer(int screen, int channel, BYTE* b) override {
        if (screen == kScreen) multi.SetTileBuffer(channel, b);
    }
    IMultiTiles* MultiTiles(int screen) override { return screen == kScreen ? &multi : nullptr; }
    ISingleTiles* SingleTiles() override { return &single; }
    const CFfmpegBinding* Ffmpeg() const override { return &ffmpeg; }
    CCriticalSection* FFmpegOpenLock() override { return &openLock; }
    DWORD FilePlayerTime() const override { return clock.load(); }
};

// The player's side of the main window: the screen, its panel and clock, answered cheaply.
class BenchPlayerHost : public IFilePlayerHost {
public:
    explicit BenchPlayerHost(BenchDecodeHost& d) : m_decode(d) {}
    CVideoThread* MakeVideoThread(int screen, int channel) override {
        return new CVideoThread(&m_decode, 0, screen, channel);
    }
    CAudioListenThread* MakeAudioThread(int) override { return nullptr; }
    bool HasAudioOut() const override { return false; }
    bool IsHeardScreen(int) const override { return false; }
    int FocusChannel(int) const override { return -1; }
    void SetFocusChannel(int, int) override {}
    void SetScreenSource(int, int) override {}
    void ShowChainSplit(int, int, int) override {}
    bool SetChannelMask(int, DWORD) override { return false; }
    WORD VisibleMask(int) const override { return 0xFFFF; }
    void SetWatermarkState(int, int, int) override {}
    void RepaintScreen(int) override {}
    void ResetScreen(int) override {}
    void ShowSlider(int, bool) override {}
    void SetSliderRange(int, int) override {}
    void SetSliderPos(int, int) override {}
    void EnablePlayButton(int, int, bool) override {}
    void SetPlayButtonState(int, int, int) override {}
    void SetSubButtonState(int, int, int) override {}
    void CreateClock(int) override {}
    void ShowClockTime(int, DWORD t) override { m_decode.clock = t; }
    void DestroyClock(int) override {}
    void RepaintPlayStrip() override {}
    void WriteLocalPlayLog(int) override {}
    bool WatermarkOn() const override { return true; }
    void NoticeDamagedInPlay(const std::string& path) override {
        std::fprintf(stderr, "damaged in play: %s\n", path.c_str());
        damaged = true;
    }
    std::atomic<bool> damaged{false};

private:
    BenchDecodeHost& m_decode;
};

// One channel's elementary stream as the recorder sent it: each frame's data behind its block header,
// key frames behind the parameter sets the loop writes for them.
struct Stream {
    std::vector<std::vector<std::uint8_t>> units;
};

// The recorder's download as the connection queues it to the backup writer; the channels' streams.
bool Download(BenchWriterHost& host, int seconds, std::vector<Stream>* streams, std::size_t* frames) {
    SimConfig sc;
    sc.family = kFamily;
    sc.channels = kChannels;
    CSimRecorder rec(sc);
    SimStoreConfig store;
    store.family = kFamily;
    store.channels = kChannels;
    store.now = kStart;
    rec.SetStore(store);
    // Every channel records from kStart on: the download holds 16 channels without a gap.
    rec.Store().SetRecording(false, kStart);
    rec.Store().SetRecording(true, kStart);
    SimBackupConfig bc;
    bc.units = -1;
    bc.format = {704, 480, kFps};
    bc.audioMask = 0;

    auto w = std::make_unique<CBackupWriter>(host, 0, kFamily, 0, "decode", BackupWriterOptions{});
    if (!w->Start()) return false;
    CH264HeaderWriter hw;
    std::uint8_t ps[64];
    int psLength = 0;
    hw.Build(704, 480, ps, &psLength);
    streams->assign(kChannels, Stream{});
    *frames = 0;
    const SimBackupRequest r{0xFFFF, kStart, kStart + static_cast<std::uint32_t>(seconds)};
    rec.Backup().Walk(r, bc, [&](SimBackupUnit&& u) {
        if (u.kind != SimBackupUnitKind::Video || u.bytes.size() < 192) return true;
        const BackupModel& m = *FindBackupModel(kFamily);
        const DWORD length =
            m.bigEndian ? bo::ReadBE32(u.bytes.data() + 28) : bo::ReadLE32(u.bytes.data() + 28);
        if (length > u.bytes.size() - 192) return true;
        // The player queues a channel from its first key frame on: the reference starts there too.
        Stream& stream = (*streams)[static_cast<std::size_t>(u.channel)];
        std::vector<std::uint8_t> es;
        if (u.key) es.assign(ps, ps + psLength);
        es.insert(es.end(), u.bytes.begin() + 192, u.bytes.begin() + 192 + length);
        if (u.key || !stream.units.empty()) stream.units.push_back(std::move(es));
        ++*frames;
        // What the connection queues: the recorder's header, the frame's kind and size, the frame.
        ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_ON_DATA, static_cast<int>(u.bytes.size()));
        h.SetCamID(u.channel);
        h.SetLastFragment(true);
        const DWORD kind = bo::ReadBE32(u.bytes.data() + 16) == P7000VideoMagic ? 1 : 0;
        const DWORD words[2] = {kind, static_cast<DWORD>(u.bytes.size())};
        std::vector<BYTE> item(ProtocolHeader::kSize + sizeof words + u.bytes.size());
        std::memcpy(item.data(), h.w, ProtocolHeader::kSize);
        std::memcpy(item.data() + ProtocolHeader::kSize, words, sizeof words);
        std::memcpy(item.data() + ProtocolHeader::kSize + sizeof words, u.bytes.data(), u.bytes.size());
        w->Queue(std::move(item));
        w->WaitQueueAtMost(64);
        return true;
    });
    w->SetStop();
    w->WaitEnded();
    w->DestroyWindow();
    return !host.failed && *frames > 0;
}

// The calling thread's processor time.
double ThreadCpu() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Played {
    bench::Usage used;
    double driver = 0;  // the clock's driver, not counted in `used`
    std::vector<DWORD> shown = std::vector<DWORD>(kChannels);
    DWORD dropped = 0;
    bool ok = false;
};

// Plays the download at speed 1, the clock moved on by hand while every queue has room.
Played Play(const fs::path& root) {
    Played out;
    BenchDecodeHost decode;
    BenchPlayerHost host(decode);
    CClockOverride clock(ClockMode::Manual);
    CFilePlayer player(host, kFamily, BuildLocalPlayList(root, kFamily, false, kStart, 0));
    if (!player.Start(kScreen)) {
        std::fprintf(stderr, "the player did not start\n");
        return out;
    }
    auto counts = [&](DWORD* shown, DWORD* dropped, int* deepest) {
        *shown = *dropped = 0;
        *deepest = 0;
        for (int c = 0; c < kChannels; ++c)
            if (CVideoThread* v = player.VideoThread(c)) {
                *shown += v->m_nFramesShown.load();
                *dropped += v->m_nFramesDropped.load();
                *deepest = std::max(*deepest, v->QueueCount());
            }
    };
    const bench::Usage u0 = bench::ProcessUsage();
    const double driver0 = ThreadCpu();
    player.SetPlayMode(kFilePlayForward);
    // The loops take a frame once four wait: a queue of fewer is drained. The end: the player paused
    // after the last entry and the counts stand still with every queue drained.
    DWORD lastShown = 0, lastDropped = 0;
    int still = 0, slowed = 0;
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        DWORD shown, dropped;
        int deepest;
        counts(&shown, &dropped, &deepest);
        // A deep queue slows the clock rather than stopping it: a loop may be in a timed wait itself.
        // A frame interval at a time: each move of the clock wakes every thread in a timed wait.
        if (deepest <= 6)
            CClock::Advance(1000 / kFps);
        else if (++slowed % 10 == 0)
            CClock::Advance(4);
        if (player.PlayMode() == kFilePause && deepest < 4) {
            still = shown == lastShown && dropped == lastDropped ? still + 1 : 0;
            if (still >= 20) break;
        }
        lastShown = shown;
        lastDropped = dropped;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() - began > std::chrono::minutes(10)) {
            std::fprintf(stderr, "the play did not end\n");
            CClock::SetScaled(1000.0);
            player.Stop();
            player.DestroyWindow();
            return out;
        }
    }
    const bench::Usage u1 = bench::ProcessUsage();
    // The driving thread stands for time passing, not for the program: its own share is left out.
    out.driver = ThreadCpu() - driver0;
    out.used = {u1.cpu - u0.cpu - out.driver, u1.switches - u0.switches};
    for (int c = 0; c < kChannels; ++c)
        if (CVideoThread* v = player.VideoThread(c)) {
            out.shown[static_cast<std::size_t>(c)] = v->m_nFramesShown.load();
            out.dropped += v->m_nFramesDropped.load();
        }
    out.ok = !host.damaged;
    // The stop polls its threads' ends on the clock: it runs free again for it.
    CClock::SetScaled(1000.0);
    player.Stop();
    player.DestroyWindow();
    return out;
}

// The same streams decoded bare: one thread and one single-threaded context a channel, as many frames
// as the loops showed of it.
double Bare(const std::vector<Stream>& streams, const std::vector<DWORD>& frames) {
    std::vector<std::thread> ts;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    for (int k = 0; k < kChannels; ++k)
        ts.emplace_back([&, k] {
            std::vector<std::vector<std::uint8_t>> units = streams[static_cast<std::size_t>(k)].units;
            for (auto& u : units) u.resize(u.size() + AV_INPUT_BUFFER_PADDING_SIZE);
            const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
            AVCodecContext* c = avcodec_alloc_context3(codec);
            c->thread_count = 1;
            c->flags |= AV_CODEC_FLAG_LOW_DELAY;
            avcodec_open2(c, codec, nullptr);
            AVFrame* fr = av_frame_alloc();
            AVPacket* p = av_packet_alloc();
            ++ready;
            while (!go) std::this_thread::yield();
            const std::size_t n = std::min<std::size_t>(frames[static_cast<std::size_t>(k)], units.size());
            for (std::size_t i = 0; i < n; ++i) {
                p->data = units[i].data();
                p->size = static_cast<int>(units[i].size() - AV_INPUT_BUFFER_PADDING_SIZE);
                avcodec_send_packet(c, p);
                while (avcodec_receive_frame(c, fr) == 0) av_frame_unref(fr);
            }
            av_packet_free(&p);
            av_frame_free(&fr);
            avcodec_free_context(&c);
        });
    while (ready < kChannels) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bench::Usage u0 = bench::ProcessUsage();
    go = true;
    for (auto& t : ts) t.join();
    return bench::ProcessUsage().cpu - u0.cpu;
}

}  // namespace

int main(int argc, char** argv) {
    // The screen's tiles measure their text in the application's fonts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    const fs::path root = fs::temp_directory_path() / ("bench_fileplay_" + std::to_string(getpid()));
    fs::create_directories(root);
    std::printf("making the clips of 16 channels (cached after the first run) and the download ...\n");
    std::fflush(stdout);
    BenchWriterHost wh(root);
    std::vector<Stream> streams;
    std::size_t frames = 0;
    if (!Download(wh, seconds, &streams, &frames)) {
        std::fprintf(stderr, "the download was not written\n");
        fs::remove_all(root);
        return 1;
    }
    // Twice each, alternating, the better of each kept: the first decoders of a process fault in the
    // heap that later ones reuse.
    Played best;
    double bare = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const Played p = Play(root);
        if (!p.ok) {
            fs::remove_all(root);
            return 1;
        }
        const double b = Bare(streams, p.shown);
        if (pass == 0 || p.used.cpu < best.used.cpu) best = p;
        if (pass == 0 || b < bare) bare = b;
    }
    fs::remove_all(root);
    DWORD shown = 0;
    for (DWORD n : best.shown) shown += n;
    std::printf(
        "%d s of 16 channels 704 x 480 at %d fps: %u of %zu frames shown, %u dropped; %.2f context "
        "switches a frame\n",
        seconds, kFps, shown, frames, best.dropped, shown ? double(best.used.switches) / shown : 0.0);
    std::printf(
        "  processor time: player and decode loops %.2f s (the clock's driver %.2f s more), bare "
        "libavcodec %.2f s; ratio %.3f (target <= 1.2)\n",
        best.used.cpu, best.driver, bare, bare > 0 ? best.used.cpu / bare : 0.0);
    bench::Row("file player + decode loops, 16 ch 704x480 H.264 at speed 1, vs bare libavcodec",
               best.used.cpu, bare, "processor s", bench::Want::AtMost, 1.2);
    return 0;
}
