// The simulated recorders' processor time while they stream live video: 4 recorders of 16 channels,
// 704 x 480 at 25 fps, audio on, clips made beforehand. The recorders run in a child process that
// measures its own processor time; the parent only reads the streams (and counts what arrives).
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Socket.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/Live.h"
#include "bench/BenchProcess.h"
#include "sim/SimRecorder.h"
#include "bench/BenchRow.h"

namespace {

// Opens one TCP connection to each recorder of the child process, sends it a live request, and
// gives each connection a thread that runs Drain. Drain cuts the byte stream into protocol
// messages and adds to the counters in its Reader. Meanwhile main waits out the warm-up, samples
// the counters, asks the child for its processor share over the measuring time and samples again,
// so the printed rates come from differences. The threads are joined before the sockets close, and
// the child is ended last.
constexpr int kMeasureSeconds = 10;
constexpr int kWarmUpSeconds = 3;
constexpr int kFamilies[] = {MF_M7000, MF_P6000, MF_P7000, MF_TW7000};

struct Reader {
    SOCKET s = INVALID_SOCKET;
    // Atomic because main reads the totals while the reader thread is still adding to them.
    std::atomic<std::uint64_t> bytes{0}, units{0};
    std::thread t;
};

void Drain(Reader& r, const std::atomic<bool>& stop) {
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> buf(1 << 16);
    while (!stop) {
        pollfd p{r.s, POLLIN, 0};
        // The 100 ms timeout lets the loop look at stop again even when nothing arrives, so the
        // join in main does not hang on a quiet connection.
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(r.s, buf.data(), buf.size(), 0);
        if (n <= 0) return;
        r.bytes += static_cast<std::uint64_t>(n);
        in.insert(in.end(), buf.begin(), buf.begin() + n);
        std::size_t off = 0;
        // TCP keeps no message borders, so one recv may bring several messages or part of one.
        // Whole ones are consumed here and an unfinished tail stays in the buffer for the next
        // recv.
        while (in.size() - off >= ProtocolHeader::kSize) {
            const ProtocolHeader h = ProtocolHeader::FromWire(in.data() + off);
            const std::size_t need = ProtocolHeader::kSize + static_cast<std::size_t>(h.PayloadSize());
            if (in.size() - off < need) break;
            // A unit split into fragments counts once, at its last fragment: three fragments add
            // 1, not 3.
            if (h.Command() == cmd::LIVE_DATA && h.LastFragment()) ++r.units;
            off += need;
        }
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(off));
    }
}

}  // namespace

int main() {
    std::printf("making the clips of 64 channels (cached after the first run) ...\n");
    bench::RecorderChild recorders;
    if (!recorders.Start(std::vector<int>(std::begin(kFamilies), std::end(kFamilies)), true)) {
        std::printf("the recorders did not start\n");
        return 1;
    }

    std::vector<std::unique_ptr<Reader>> readers;
    std::atomic<bool> stop{false};
    for (std::size_t k = 0; k < recorders.ports.size(); ++k) {
        const int family = kFamilies[k], port = recorders.ports[k];
        auto r = std::make_unique<Reader>();
        std::uint32_t lo = 0;
        SockParseIPv4("127.0.0.1", &lo);
        r->s = SockCreateTcp();
        if (SockConnect(r->s, lo, port, 2000) != 0) return 1;
        LiveRequestRecord req;
        ProtocolHeader h = MakeLiveRequest(false, 0xFFFF, &req);
        std::uint8_t wire[ProtocolHeader::kSize + LiveRequestRecord::kSize];
        h.ToWire(wire);
        std::memcpy(wire + ProtocolHeader::kSize, req.Data(), req.Size());
        if (::send(r->s, wire, sizeof wire, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof wire)) return 1;
        std::printf("%s: 16 channels asked\n", TraitsOf(family).name);
        readers.push_back(std::move(r));
    }
    // Threads start once the vector is complete, because each lambda holds a reference to its
    // element and a later push_back could move it.
    for (auto& r : readers) r->t = std::thread([&r, &stop] { Drain(*r, stop); });

    std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));
    // Baseline after the warm-up: with 5000 units here and 21000 at the end, the rate is 16000 /
    // 10 = 1600 units/s.
    std::uint64_t units0 = 0, bytes0 = 0;
    for (auto& r : readers) units0 += r->units, bytes0 += r->bytes;
    if (!recorders.MarkStart()) return 1;
    std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
    double share = 0;
    if (!recorders.Share(&share)) return 1;
    std::uint64_t units1 = 0, bytes1 = 0;
    for (auto& r : readers) units1 += r->units, bytes1 += r->bytes;

    stop = true;
    for (auto& r : readers) {
        r->t.join();
        closesocket(r->s);
    }
    recorders.End();

    const double unitsPerSecond = static_cast<double>(units1 - units0) / kMeasureSeconds;
    std::printf("received %.0f units/s (%.0f video frames/s expected plus audio), %.1f MB/s\n",
                unitsPerSecond, 64.0 * 25, static_cast<double>(bytes1 - bytes0) / kMeasureSeconds / 1e6);
    std::printf(
        "dvrsim processor time while streaming 64 channels of 704 x 480 at 25 fps: %.2f %% of one core "
        "(target: under 3 %%)\n",
        share * 100);
    bench::Row("dvrsim streaming 64 ch 704x480 25 fps", share * 100, 0, "% of one core", bench::Want::AtMost,
               3);
    return 0;
}
