// A 40 MB firmware image to a simulated recorder on loopback: through the upload worker (one send per
// packet through the send lock) against a plain loop of SendAll over the same packets, and meanwhile a
// second connection's keep-alive from its send to the recorder's receipt, p99 printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "devices/firmware/FwUpload.h"
#include "platform/net/Socket.h"
#include "platform/sys/File.h"
#include "protocol/Transport.h"
#include "records/CommandCodes.h"
#include "sim/SimRecorder.h"

namespace {

// Times a firmware image sent to a simulated recorder in two ways over one connection, while a
// second connection measures keep-alive latency under that load. main writes the image to a
// temporary file, opens both connections and calls FwBenchRun twice, first with the plain loop and
// then with the upload worker. In each run a thread sends the image while the calling thread sends
// keep-alives until the atomic done flag is set. The recorder's message log tells the calling
// thread when a keep-alive or the last packet has arrived.
constexpr std::uint64_t kFwBenchBytes = 40'000'000;

double FwBenchSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

SOCKET FwBenchConnect(int port) {
    SOCKET s = SockCreateTcp();
    std::uint32_t addr = 0;
    SockParseIPv4("127.0.0.1", &addr);
    if (s == INVALID_SOCKET || SockConnect(s, addr, port, 5000) != 0) return INVALID_SOCKET;
    SockSetNonBlocking(s, true);
    return s;
}

// Sends the image's packets one way or the other; meanwhile keep-alives on `other`. Seconds until the
// recorder had the last packet, and the keep-alives' latencies in milliseconds.
double FwBenchRun(CSimRecorder& rec, SOCKET s, SOCKET other, const std::filesystem::path& file, bool worker,
                  std::vector<double>* latencies) {
    // Empties the log first, so that the last fragment of the previous run can't satisfy the wait
    // at the end of this one.
    rec.Sim().ClearMessages();
    std::atomic<bool> done{false};
    const auto t0 = std::chrono::steady_clock::now();
    std::thread sender([&] {
        if (worker) {
            CFwUploadWorker w;
            w.Start(
                {file, kFwBenchBytes, false, 1},
                [s](ProtocolHeader& h, const void* p, int n) { return SendPacket(s, h, p, n); },
                [](UINT, WPARAM, LPARAM) {});
            w.Join();
        } else {
            FileHandle f = FileOpen(file, FileMode::Read);
            // Header and data share one buffer, so a single SendAll carries both. The data is read
            // in behind the space kept for the header.
            std::vector<std::uint8_t> packet(ProtocolHeader::kSize + kFwPacketBytes);
            for (std::uint64_t sent = 0; sent < kFwBenchBytes;) {
                const std::size_t n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(kFwPacketBytes, kFwBenchBytes - sent));
                FileReadAt(f, packet.data() + ProtocolHeader::kSize, n, sent);
                MakeFwDataHeader(n, sent + n == kFwBenchBytes, -1).ToWire(packet.data());
                SendAll(s, packet.data(), static_cast<int>(ProtocolHeader::kSize + n));
                sent += n;
            }
            FileClose(f);
        }
        // Set once the sending has ended, which stops the keep-alives. Receipt is a separate
        // matter, so the last fragment is still waited for after the join.
        done = true;
    });
    while (!done) {
        // Taken before the send, so the wait looks past earlier keep-alives and can't miss this
        // one.
        const std::size_t from = rec.Sim().MessageCount();
        const auto k0 = std::chrono::steady_clock::now();
        ProtocolHeader h = ProtocolHeader::Make(cmd::KEEP_ALIVE);
        SendPacket(other, h, nullptr, 0);
        if (rec.Sim().WaitForMessage(cmd::KEEP_ALIVE, 10000, from))
            latencies->push_back(FwBenchSince(k0) * 1000.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sender.join();
    rec.Sim().WaitForMessage(
        [](const SimMessage& m) { return m.Command() == cmd::FW_DATA && m.header.LastFragment(); }, 30000);
    return FwBenchSince(t0);
}

// Takes the samples by value because it sorts them. With 200 samples the index is 198, the second
// largest; the cap at size - 1 keeps the index in range, and no samples give 0.
double FwBenchP99(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

}  // namespace

int main() {
    SimConfig sc;
    sc.password = "pw";
    CSimRecorder rec(sc);
    const int port = rec.Listen();
    const auto file = std::filesystem::temp_directory_path() / "bench_firmware_image.bin";
    {
        // The block's end closes the stream, so the whole image is in the file before a run opens
        // it. 38 full chunks of 1,048,576 bytes leave 154,112 for the last write.
        std::vector<char> b(1 << 20);
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 7);
        std::ofstream out(file, std::ios::binary);
        for (std::uint64_t n = 0; n < kFwBenchBytes; n += b.size())
            out.write(b.data(), static_cast<long>(std::min<std::uint64_t>(b.size(), kFwBenchBytes - n)));
    }
    SOCKET s = FwBenchConnect(port), other = FwBenchConnect(port);
    if (s == INVALID_SOCKET || other == INVALID_SOCKET) return 1;
    std::vector<double> plainLat, workerLat;
    const double plain = FwBenchRun(rec, s, other, file, false, &plainLat);
    const double worker = FwBenchRun(rec, s, other, file, true, &workerLat);
    // Plain time over worker time: above 1 the worker is faster, and 0.8 lets it take 1.25 times
    // as long.
    std::printf("40 MB image: plain SendAll %.3f s, upload worker %.3f s: %.2f x (target at least 0.8 x)\n",
                plain, worker, plain / worker);
    std::printf(
        "second connection's keep-alive meanwhile: p99 %.2f ms over %zu (plain loop: p99 %.2f ms)"
        " (target under 50 ms)\n",
        FwBenchP99(workerLat), workerLat.size(), FwBenchP99(plainLat));
    closesocket(s);
    closesocket(other);
    std::filesystem::remove(file);
    return 0;
}
