// The file player's seek: a download of 16 channels (25 frames a second, 24 KB each, about 1 GB by
// default) written by the backup writer as two parts, played paused on a screen whose decode objects
// only keep what comes; 200 slider releases at random seconds of the chain. Each release's time to
// the target frame queued against one read of both parts' .idx files, in the same run (target: p99 at
// most 1 x); release-to-queued p50 and p99 printed too (target: p99 under 100 ms).
// Usage: bench_fileseek [megabytes] [releases]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchRow.h"
#include "backup/BackupWriter.h"
#include "backup/FilePlayer.h"
#include "backup/FilePlayerHost.h"
#include "backup/FileRecordReader.h"
#include "backup/LocalScan.h"
#include "backup/RecordingFileSet.h"
#include "backup/WriterHost.h"
#include "media/VideoThread.h"
#include "platform/base/ByteOrder.h"
#include "platform/sys/Clock.h"
#include "platform/sys/File.h"
#include "records/CommandCodes.h"
#include "records/FrameBlock.h"
#include "records/ModelFamily.h"
#include "records/ProtocolHeader.h"
#include "records/StreamHeaders.h"

namespace fs = std::filesystem;

namespace {

// Frames built in memory go through the backup writer's queue into parts on disk, and a play list
// built from that folder drives one CFilePlayer. The main thread then plays the user: it waits for
// pause, empties the decode queues, releases the slider and spins until some channel's queue holds
// a frame. Once the player has stopped, a bare CFileRecordReader repeats the same seeks, so the
// reader's cost can be told apart from thread wake-up and queueing.
constexpr int kChannels = 16, kPerSecond = 25, kFrameBytes = 24 * 1024;
constexpr DWORD kBase = 1400000000u;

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
    // Atomic because a failure may be reported off the main thread; WriteDownload reads it once
    // the writer has ended.
    std::atomic<bool> failed{false};
};

// A screen that shows nothing: its decode objects have no family, so their queues keep what comes.
class BenchPlayerHost : public IFilePlayerHost {
public:
    CVideoThread* MakeVideoThread(int screen, int channel) override {
        return new CVideoThread(nullptr, 0, screen, channel);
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
    void ShowClockTime(int, DWORD) override {}
    void DestroyClock(int) override {}
    void RepaintPlayStrip() override {}
    void WriteLocalPlayLog(int) override {}
    bool WatermarkOn() const override { return false; }
    void NoticeDamagedInPlay(const std::string& path) override {
        std::fprintf(stderr, "damaged in play: %s\n", path.c_str());
    }
};

// One frame of the download: block header (time, length, segment 1, the stream header with picture
// size, channel and kind; the first frame of each channel in a second is a key frame) and data.
std::vector<BYTE> Frame(const BackupModel& m, int second, int i) {
    // The fill byte wraps at 256: second 300 with frame 5 gives 305, stored as 49. The header part
    // is zeroed next, so fields not set below read as 0.
    std::vector<BYTE> b(fileset::kFrameHeaderSize + kFrameBytes, static_cast<BYTE>(second + i));
    std::memset(b.data(), 0, fileset::kFrameHeaderSize);
    const DWORD time = kBase + static_cast<DWORD>(second);
    PutWord(m, b.data(), 16, fileset::kVideoMarker);
    PutWord(m, b.data(), 24, time);
    PutWord(m, b.data(), 28, kFrameBytes);
    PutWord(m, b.data(), 40, 1);
    // From here on the fields are little-endian whatever the model, unlike the words above, which
    // are put through the model.
    BYTE* s = b.data() + kDownloadStreamHeaderOffset;
    bo::WriteLE16(s, static_cast<WORD>(kFrameBytes & 0xFFFF));
    // The low four bits carry bits 16 to 19 of the length, 0 for 24576 bytes. Bit 0x40 marks a
    // frame that is not a key frame: clear for i 0 to 15, set for 16 to 24.
    s[2] = static_cast<BYTE>(((kFrameBytes >> 16) & 15) | (i < kChannels ? 0 : 0x40));
    // The picture size is stored in units of 16 pixels: 30 high and 44 wide.
    s[4] = 480 / 16;
    s[5] = 704 / 16;
    bo::WriteLE32(s + 20, time);
    // Each frame steps by 1024000 / 25 = 40960, so the last of a second, i = 24, has 983040 and
    // stays below the 1024000 of a full second.
    bo::WriteLE32(s + 24, static_cast<DWORD>(i) * (1024u * 1000u / kPerSecond));
    // With 25 frames over 16 channels, channels 0 to 8 get a key frame and one more each second,
    // and channels 9 to 15 only the key frame.
    s[36] = static_cast<BYTE>(i % kChannels);
    return b;
}

// Builds a queue item as protocol header, then kind and payload size as two 32-bit words in host
// byte order, then the payload.
std::vector<BYTE> Item(std::uint32_t kind, const std::vector<BYTE>& payload) {
    const ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_ON_DATA);
    const std::uint32_t words[2] = {kind, static_cast<std::uint32_t>(payload.size())};
    std::vector<BYTE> b(ProtocolHeader::kSize + sizeof words + payload.size());
    std::memcpy(b.data(), h.w, ProtocolHeader::kSize);
    std::memcpy(b.data() + ProtocolHeader::kSize, words, sizeof words);
    std::memcpy(b.data() + ProtocolHeader::kSize + sizeof words, payload.data(), payload.size());
    return b;
}

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Writes the download, split in two parts; the parts' .idx paths.
std::vector<fs::path> WriteDownload(BenchWriterHost& host, int family, int seconds, std::uint64_t bytes) {
    const BackupModel& m = *FindBackupModel(family);
    BackupWriterOptions o;
    // Half of the requested size makes the writer begin a second part about midway, so random
    // seeks fall in both.
    o.splitAt = bytes / 2;
    auto w = std::make_unique<CBackupWriter>(host, 0, family, 0, "seek", o);
    if (!w->Start()) return {};
    for (int s = 0; s < seconds; ++s) {
        for (int i = 0; i < kPerSecond; ++i)
            w->Queue(Item(m.kinds == PacketKinds::VideoIsOne ? 1 : 0, Frame(m, s, i)));
        // Keep the queue short: the writer's thread takes what comes.
        w->WaitQueueAtMost(64);
    }
    // The order matters: the stop lets the thread finish, and the parts are asked for only after
    // it has ended and before the window goes. A failed write gives an empty list, which main
    // takes as too few parts.
    w->SetStop();
    w->WaitEnded();
    std::vector<fs::path> parts = w->Parts();
    w->DestroyWindow();
    return host.failed ? std::vector<fs::path>{} : parts;
}

// One read of each .idx whole.
double ReadIndexes(const std::vector<fs::path>& parts) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<BYTE> buf;
    long long total = 0;
    for (const auto& p : parts) {
        const FileHandle f = FileOpen(p, FileMode::Read);
        std::uint64_t size = 0;
        if (f == kNoFile || !FileSize(f, size)) return -1;
        buf.resize(size);
        if (!FileReadAt(f, buf.data(), buf.size(), 0)) return -1;
        total += static_cast<long long>(size);
        FileClose(f);
    }
    // Makes the buffer count as used, so the compiler cannot drop the reads' results.
    asm volatile("" : : "g"(buf.data()) : "memory");
    return total > 0 ? Since(t0) : -1;
}

// Counts channels with at least one item waiting, not items, so the result is 0 to 16. The lock is
// needed because the player's threads may fill a queue meanwhile.
int Queued(CFilePlayer& p) {
    int n = 0;
    for (int c = 0; c < kChannels; ++c)
        if (CVideoThread* v = p.VideoThread(c)) {
            CCsGuard lock(v->m_csQueue);
            n += v->m_pQueue && v->m_pQueue->ItemCount() > 0;
        }
    return n;
}

// Without this, frames left from an earlier position would satisfy the next wait at once and the
// seek would measure as nearly nothing.
void Drain(CFilePlayer& p) {
    for (int c = 0; c < kChannels; ++c)
        if (CVideoThread* v = p.VideoThread(c)) {
            CCsGuard lock(v->m_csQueue);
            while (v->m_pQueue && v->m_pQueue->ItemCount()) v->m_pQueue->TakeOldest();
        }
}

// Tests the condition before the time limit, so one that already holds succeeds at once. It yields
// rather than sleeps, as a sleep's granularity would swamp the sub-millisecond times measured
// here.
bool SpinUntil(const std::function<bool()>& f, double seconds) {
    const auto t0 = std::chrono::steady_clock::now();
    while (!f()) {
        if (Since(t0) > seconds) return false;
        std::this_thread::yield();
    }
    return true;
}

// Takes a copy to sort and needs at least one value. For 200 values, q 0.99 picks index 198, the
// second largest; for 10 values it picks index 9, the largest.
double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that is not a number reads as 0 and so becomes the minimum of 16.
    const int megabytes = argc > 1 ? std::max(16, std::atoi(argv[1])) : 1024;
    const int releases = argc > 2 ? std::max(10, std::atoi(argv[2])) : 200;
    const int family = MF_S7000;
    const std::uint64_t bytes = static_cast<std::uint64_t>(megabytes) << 20;
    // Rounded down to whole seconds, so the frames and their headers never exceed the requested
    // bytes. Frame data alone is 614400 bytes a second, which keeps the default 1024 MB below 1748
    // seconds.
    const int seconds = static_cast<int>(
        bytes / (static_cast<std::uint64_t>(kPerSecond) * (kFrameBytes + fileset::kFrameHeaderSize)));
    const fs::path root = fs::temp_directory_path() / ("bench_fileseek_" + std::to_string(getpid()));
    fs::create_directories(root);
    BenchWriterHost wh(root);
    const auto tw = std::chrono::steady_clock::now();
    const std::vector<fs::path> parts = WriteDownload(wh, family, seconds, bytes);
    std::printf("download: %d s of 16 channels, %d MB, %zu parts, written in %.1f s\n", seconds, megabytes,
                parts.size(), Since(tw));
    if (parts.size() < 2) {
        std::fprintf(stderr, "the download did not split in two parts\n");
        fs::remove_all(root);
        return 1;
    }

    int status = 0;
    {
        // Only waits on CClock are scaled; Since reads steady_clock, so the measured times stay
        // real. Clock, host and player are declared in this order so that the player is destroyed
        // first.
        CClockOverride clock(ClockMode::Scaled, 50.0);
        BenchPlayerHost host;
        std::vector<double> indexReads;
        CFilePlayer player(host, family, BuildLocalPlayList(root, family, false, kBase, 0));
        if (!player.Start(1)) {
            std::fprintf(stderr, "the player did not start\n");
            fs::remove_all(root);
            return 1;
        }
        player.SetPlayMode(kFilePause);
        // The fixed seed makes each run seek to the same seconds for a given size.
        std::mt19937 rng(33);
        std::uniform_int_distribution<int> second(0, seconds - 1);
        std::vector<double> seeks;
        for (int r = 0; r < releases && status == 0; ++r) {
            if (!SpinUntil([&] { return player.PlayMode() == kFilePause; }, 20)) {
                std::fprintf(stderr, "the player did not pause\n");
                status = 1;
                break;
            }
            // The player is paused by now, so the first frame seen after the release belongs to
            // that release.
            Drain(player);
            const int x = second(rng);
            // The press comes before the timer starts: only the release is measured.
            player.OnSliderDown();
            const auto t0 = std::chrono::steady_clock::now();
            player.OnSliderUp(x);
            if (!SpinUntil([&] { return Queued(player) > 0; }, 20)) {
                std::fprintf(stderr, "no frame queued after a release at %d\n", x);
                status = 1;
                break;
            }
            seeks.push_back(Since(t0) * 1e3);
            // Reading the indexes right after each seek puts both measurements under the same disk
            // cache and load.
            indexReads.push_back(ReadIndexes(parts) * 1e3);
        }
        player.Stop();
        player.DestroyWindow();
        // The seek's own work, as the reader thread does it, without the thread's wake and queueing: the
        // entry's files opened when the target lies in another, then through the index to the frame.
        const PlayList list = BuildLocalPlayList(root, family, false, kBase, 0);
        CFileRecordReader reader(family);
        // One past the last index matches no entry, so the first release opens its files.
        std::size_t open = list.entries.size();
        // The same seed replays the same targets as the player's loop.
        std::mt19937 again(33);
        std::vector<double> own;
        for (int r = 0; r < releases && status == 0; ++r) {
            const DWORD t = kBase + static_cast<DWORD>(second(again));
            const auto t0 = std::chrono::steady_clock::now();
            // Finds the first entry that ends at or after the target; a target past them all stays
            // with the last entry.
            std::size_t i = 0;
            while (i + 1 < list.entries.size() && t > list.entries[i].end) ++i;
            if (i != open) {
                reader.Close();
                if (!reader.Open(list.entries[i])) {
                    status = 1;
                    break;
                }
                open = i;
            }
            FileFrame f;
            // Positioning alone is not enough: the frame is also read, as the player must do
            // before it can queue one.
            if (!reader.PositionByIndex(list.entries[i], static_cast<std::int32_t>(t), &f) ||
                reader.ReadNext(&f) != FileReadResult::kFrame) {
                std::fprintf(stderr, "the reader found no frame for %u\n", t);
                status = 1;
                break;
            }
            own.push_back(Since(t0) * 1e3);
        }
        if (status == 0) {
            const double own99 = Percentile(own, 0.99);
            std::printf("the seek's own work: p50 %.3f ms, p99 %.3f ms\n", Percentile(own, 0.5), own99);
            // The slow end of the seeks is held against the median index read, so one slow read of
            // the indexes cannot loosen the limit.
            bench::Row("seek's own p99 / one read of both .idx", own99, Percentile(indexReads, 0.5), "ms",
                       bench::Want::AtMost, 1.0);
        }
        if (status == 0) {
            const double p50 = Percentile(seeks, 0.5), p99 = Percentile(seeks, 0.99);
            const double idx50 = Percentile(indexReads, 0.5);
            std::printf("release to queued: p50 %.3f ms, p99 %.3f ms over %d releases\n", p50, p99, releases);
            std::printf("one read of both .idx files: p50 %.3f ms\n", idx50);
            // This ratio includes thread wake-up and queueing and is only printed; the row below
            // limits the time itself to 100 ms.
            std::printf("release to queued p99 / one read of both .idx: %.2f x\n", p99 / idx50);
            bench::Row("seek release to queued p99", p99, 0, "ms", bench::Want::AtMost, 100.0);
        }
    }
    fs::remove_all(root);
    // Becomes 1 only when a step could not run; a missed target does not change it.
    return status;
}
