// The backup writers, queue to files, each against plain writes in the same run; the figures are the
// best of their runs. The newer writer: a download of 16 channels of 704 x 480 frames (25 a second,
// 24 KB each) queued as the connection queues it, timed until its thread has closed the set, against
// plain writes of the same frame bytes to one file and its close. The older generation's transfer
// writer: the same frames' data as its packets, a block a second, to its pair, against plain writes of
// that data. Target for both: at least 0.8 of the plain writes' rate.
// Usage: bench_backupwriters [seconds of recording]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRow.h"
#include "backup/BackupWriter.h"
#include "backup/RecordingFileSet.h"
#include "backup/TransferWriter_K6000.h"
#include "backup/WriterHost.h"
#include "platform/sys/File.h"
#include "platform/base/ByteOrder.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/ProtocolHeader.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3, kChannels = 16, kPerSecond = 25, kFrameBytes = 24 * 1024;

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
    bool failed = false;
};

// The frames of the download, each a block header and its data; a second's frames share a time.
std::vector<std::vector<BYTE>> MakeFrames(const BackupModel& m, int seconds) {
    std::vector<std::vector<BYTE>> frames;
    frames.reserve(static_cast<std::size_t>(seconds) * kPerSecond);
    const DWORD base = 1400000000u;
    for (int s = 0; s < seconds; ++s)
        for (int i = 0; i < kPerSecond; ++i) {
            std::vector<BYTE> b(fileset::kFrameHeaderSize + kFrameBytes, static_cast<BYTE>(s + i));
            std::memset(b.data(), 0, fileset::kFrameHeaderSize);
            PutWord(m, b.data(), 16, fileset::kVideoMarker);
            PutWord(m, b.data(), 24, base + static_cast<DWORD>(s));
            PutWord(m, b.data(), 28, kFrameBytes);
            PutWord(m, b.data(), 40, 1);
            b[50] = 0;
            b[164] = static_cast<BYTE>(i % kChannels);
            frames.push_back(std::move(b));
        }
    return frames;
}

// A transfer item as the connection queues it: the header in host order, kind, length, payload.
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

// Queue to closed set; the items are built beforehand, as the connection builds them before queueing.
double WriterRun(BenchWriterHost& host, int family, const std::vector<std::vector<BYTE>>& frames) {
    const BackupModel& m = *FindBackupModel(family);
    std::vector<std::vector<BYTE>> items;
    items.reserve(frames.size());
    for (const auto& f : frames) items.push_back(Item(m.kinds == PacketKinds::VideoIsOne ? 1 : 0, f));
    auto w = std::make_unique<CBackupWriter>(host, 0, family, 0, "bench");
    const auto t0 = std::chrono::steady_clock::now();
    if (!w->Start()) return -1;
    for (auto& item : items) w->Queue(std::move(item));
    w->SetStop();
    w->WaitEnded();
    const double s = Since(t0);
    w->DestroyWindow();
    return host.failed ? -1 : s;
}

double PlainRun(const fs::path& file, const std::vector<std::vector<BYTE>>& frames) {
    const auto t0 = std::chrono::steady_clock::now();
    const FileHandle f = FileOpen(file, FileMode::CreateNew);
    if (f == kNoFile) return -1;
    std::uint64_t at = 0;
    for (const auto& b : frames) {
        if (!FileWriteAt(f, b.data(), b.size(), at)) return -1;
        at += b.size();
    }
    FileClose(f);
    return Since(t0);
}

// The older transfer as the connection queues it: length, sequence, 0, the header (camera in it), then
// the recorder's 8-byte prefix (time, audio flag, value) and the frame's data.
std::vector<BYTE> K6000Item(int command, int camera, DWORD time, const BYTE* data, std::size_t n, DWORD seq) {
    ProtocolHeader h = ProtocolHeader::Make(command);
    h.SetCamID(camera);
    const std::size_t payload = data ? 8 + n : 0;
    std::vector<BYTE> b(static_cast<std::size_t>(k6000::kItemHead) + payload, 0);
    bo::WriteLE32(b.data(), static_cast<std::uint32_t>(payload));
    bo::WriteLE32(b.data() + 4, seq);
    std::memcpy(b.data() + 12, h.w, ProtocolHeader::kSize);
    if (data) {
        BYTE* p = b.data() + k6000::kItemHead;
        bo::WriteBE32(p, time);
        std::memcpy(p + 8, data, n);
    }
    return b;
}

// Queue to closed pair: a channel-information item opening each second's block, its frames' data.
double K6000Run(BenchWriterHost& host, const std::vector<std::vector<BYTE>>& frames, int seconds) {
    const DWORD base = 1400000000u;
    std::vector<std::vector<BYTE>> items;
    items.reserve(frames.size() + static_cast<std::size_t>(seconds));
    DWORD seq = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const DWORD time = base + static_cast<DWORD>(i / kPerSecond);
        if (i % kPerSecond == 0)
            items.push_back(K6000Item(cmd::TRANS_CHANNEL_INFO, 0, time, nullptr, 0, seq++));
        const auto& f = frames[i];
        items.push_back(K6000Item(cmd::TRANS_ON_ACK, static_cast<int>(i % kChannels), time,
                                  f.data() + fileset::kFrameHeaderSize, f.size() - fileset::kFrameHeaderSize,
                                  seq++));
    }
    auto w = std::make_unique<CTransferWriter_K6000>(host, 0, 1, base, base + static_cast<DWORD>(seconds));
    const auto t0 = std::chrono::steady_clock::now();
    if (!w->Start()) return -1;
    for (auto& item : items) w->Queue(std::move(item));
    w->SetStop();
    w->WaitEnded();
    const double s = Since(t0);
    w->DestroyWindow();
    return host.failed ? -1 : s;
}

// Plain writes of each frame's data alone, the bytes the older pair's data file holds.
double PlainDataRun(const fs::path& file, const std::vector<std::vector<BYTE>>& frames) {
    const auto t0 = std::chrono::steady_clock::now();
    const FileHandle f = FileOpen(file, FileMode::CreateNew);
    if (f == kNoFile) return -1;
    std::uint64_t at = 0;
    for (const auto& b : frames) {
        const std::size_t n = b.size() - fileset::kFrameHeaderSize;
        if (!FileWriteAt(f, b.data() + fileset::kFrameHeaderSize, n, at)) return -1;
        at += n;
    }
    FileClose(f);
    return Since(t0);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 480;
    const fs::path root = fs::temp_directory_path() / ("bench_backupwriters_" + std::to_string(getpid()));
    fs::create_directories(root);
    BenchWriterHost host(root);
    const int family = MF_S7000;
    const auto frames = MakeFrames(*FindBackupModel(family), seconds);
    double bytes = 0;
    for (const auto& f : frames) bytes += static_cast<double>(f.size());

    double bestWriter = 1e9, bestPlain = 1e9;
    for (int r = 0; r < kRuns; ++r) {
        const double w = WriterRun(host, family, frames);
        if (w < 0) {
            std::fprintf(stderr, "the writer failed\n");
            return 1;
        }
        bestWriter = std::min(bestWriter, w);
        fs::remove_all(BackupFolder(root, *FindBackupModel(family)));
        const double p = PlainRun(root / "plain.vid", frames);
        if (p < 0) {
            std::fprintf(stderr, "plain writes failed\n");
            return 1;
        }
        bestPlain = std::min(bestPlain, p);
        fs::remove(root / "plain.vid");
    }
    double bestK6000 = 1e9, bestPlainData = 1e9;
    for (int r = 0; r < kRuns; ++r) {
        const double w = K6000Run(host, frames, seconds);
        if (w < 0) {
            std::fprintf(stderr, "the older transfer writer failed\n");
            return 1;
        }
        bestK6000 = std::min(bestK6000, w);
        fs::remove_all(root / "Download");
        const double p = PlainDataRun(root / "plain.dat", frames);
        if (p < 0) {
            std::fprintf(stderr, "plain writes failed\n");
            return 1;
        }
        bestPlainData = std::min(bestPlainData, p);
        fs::remove(root / "plain.dat");
    }
    fs::remove_all(root);
    const double dataMb = (bytes - static_cast<double>(frames.size()) * fileset::kFrameHeaderSize) / 1e6;
    const double mb = bytes / 1e6;
    std::printf("backup writer, queue to set: %.1f MB in %.3f s, %.1f MB/s\n", mb, bestWriter,
                mb / bestWriter);
    std::printf("plain writes of the same bytes: %.3f s, %.1f MB/s\n", bestPlain, mb / bestPlain);
    bench::Row("backup writer rate / plain writes", mb / bestWriter, mb / bestPlain, "MB/s",
               bench::Want::AtLeast, 0.8);
    std::printf("older transfer writer, queue to pair: %.1f MB of data in %.3f s, %.1f MB/s\n", dataMb,
                bestK6000, dataMb / bestK6000);
    std::printf("plain writes of the same data: %.3f s, %.1f MB/s\n", bestPlainData, dataMb / bestPlainData);
    bench::Row("older transfer writer rate / plain writes", dataMb / bestK6000, dataMb / bestPlainData,
               "MB/s", bench::Want::AtLeast, 0.8);
    return 0;
}
