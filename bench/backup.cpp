// Backup throughput: one download of a simulated recorder through a logged-in connection into a writer
// that discards, against a plain socket that reads the same messages from the same recorder. Prints
// both rates and their ratio (target: the connection at 0.8 of the plain read or better).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "platform/net/Socket.h"
#include "records/CommandCodes.h"
#include "protocol/DvrConnection.h"
#include "records/ModelFamily.h"
#include "protocol/TransferWriters.h"
#include "protocol/Transport.h"
#include "records/Search.h"
#include "sim/SimRecorder.h"

namespace {

// Times the same simulated download over two paths and keeps the best of three rounds for each. On
// the first path main installs a DiscardingWriter, sends the request on the logged-in connection's
// socket and waits until CountingPoster sees the end message; on the second, PlainRead sends an
// equal request on a fresh socket and reads to the end itself. The writer's byte count and the
// poster's end count are atomic because they change while the main thread waits.
constexpr int kUnits = 1500, kRounds = 3;

// Reports an empty queue and a thread id of 0, since it has neither queue nor thread: each item is
// counted and dropped within the call to Queue.
class DiscardingWriter : public IBackupWriter {
public:
    // Only a reference is kept, so the counter must outlive the last call to Queue.
    explicit DiscardingWriter(std::atomic<long long>& bytes) : m_bytes(bytes) {}
    void Queue(std::vector<BYTE> item) override { m_bytes += static_cast<long long>(item.size()); }
    int QueueCount() const override { return 0; }
    int QueueLength() const override { return 0; }
    void SetStop() override {}
    DWORD ThreadId() const override { return 0; }
    void DestroyWindow() override {}
    void SetNextPart(DWORD) override {}

private:
    std::atomic<long long>& m_bytes;
};

class CountingPoster : public IWindowPoster {
public:
    void Post(PostTarget, UINT msg, WPARAM, LPARAM) override {
        if (msg == WM_TRANSFER_END) ++ends;
    }
    std::atomic<int> ends{0};
};

// Header in wire form and payload in one buffer, so PlainRead can send the request in one call.
// The mask 0xF sets bits 0 to 3 and must match the one main sends, or the two paths would download
// different data.
std::vector<BYTE> DataRequest() {
    TimeRangePayload t;
    t.Set(TimeRangePayload::channel_mask, 0xF);
    const auto payload = t.ToVector();
    ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_DATA_REQ, static_cast<int>(payload.size()));
    std::vector<BYTE> out(ProtocolHeader::kSize);
    h.ToWire(out.data());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Reads messages on a blocking socket until TRANS_ON_DONE; the payload bytes read.
long long PlainRead(int port) {
    std::uint32_t lo = 0;
    SockParseIPv4("127.0.0.1", &lo);
    const SOCKET s = SockCreateTcp();
    if (SockConnect(s, lo, port, 2000) != 0) return -1;
    const auto req = DataRequest();
    SendAll(s, req.data(), static_cast<int>(req.size()));
    std::vector<BYTE> buf(65536);
    long long bytes = 0;
    for (;;) {
        BYTE raw[ProtocolHeader::kSize];
        if (!RecvExact(s, raw, sizeof raw)) break;
        const ProtocolHeader h = ProtocolHeader::FromWire(raw);
        // Messages without a payload skip the second read. Headers are not counted, but the
        // payload of the closing message, if it has one, is.
        if (h.PayloadSize() && !RecvExact(s, buf.data(), h.PayloadSize())) break;
        bytes += h.PayloadSize();
        if (h.Command() == cmd::TRANS_ON_DONE) break;
    }
    closesocket(s);
    return bytes;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    SimConfig sc;
    sc.family = MF_S7000;
    sc.password = "pw";
    CSimRecorder rec(sc);
    SimBackupConfig bc;
    bc.units = kUnits;
    bc.format = {704, 480, 25};
    bc.fragment = 65535;
    rec.Backup().SetConfig(bc);
    const int port = rec.Listen();

    const auto root = std::filesystem::temp_directory_path() / "bench_backup";
    std::filesystem::create_directories(root);
    // Declared before dlg and so destroyed after it, which keeps the pointer given to SetPoster
    // valid while dlg is torn down.
    CountingPoster poster;
    CCmsDlg dlg;
    dlg.App().Prefs().m_strSaveRoot = root.string().c_str();
    dlg.App().SetPoster(&poster);
    int slot = -1;
    if (dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "b"), nullptr,
                                            &slot) != ConnectResult::Started)
        return 1;
    CDvrConnection* c = dlg.App().SlotConnection(slot);
    const auto t0 = std::chrono::steady_clock::now();
    // Started only means that the login is under way. The slot's connection may still be null, so
    // it is fetched again on each pass, for up to 10 seconds.
    while (!c || c->m_nLoginState != 2) {
        if (Seconds(t0) > 10) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        c = dlg.App().SlotConnection(slot);
    }

    // Starting values far above a real round's time, so the first round replaces them.
    double bestConn = 1e9, bestPlain = 1e9;
    long long connBytes = 0, plainBytes = 0;
    for (int r = 0; r < kRounds; ++r) {
        std::atomic<long long> written{0};
        if (!c->SetBackupWriter(new DiscardingWriter(written))) return 1;
        // Read before the request goes out. Read afterwards, it could already include this
        // download's end, and the wait would then never finish.
        const int before = poster.ends.load();
        TimeRangePayload t;
        t.Set(TimeRangePayload::channel_mask, 0xF);
        ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_DATA_REQ, static_cast<int>(t.Size()));
        const auto t1 = std::chrono::steady_clock::now();
        SendPacket(c->m_hSocket.load(), h, t.Data(), static_cast<int>(t.Size()));
        while (poster.ends.load() == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
        // The wait polls every 200 microseconds, so the time can run over the true end by about
        // one such sleep.
        bestConn = std::min(bestConn, Seconds(t1));
        connBytes = written.load();

        // The connection's download has ended by now, so the two do not compete for the recorder.
        // This time includes connecting the socket.
        const auto t2 = std::chrono::steady_clock::now();
        plainBytes = PlainRead(port);
        bestPlain = std::min(bestPlain, Seconds(t2));
    }
    dlg.App().Connections().DisconnectAll();
    // Both rates use the plain read's payload bytes, not the writer's count of whole items. The
    // size then cancels out of the ratio, leaving plain time / connection time: 1.6 s against 2.0
    // s gives 0.80.
    const double mb = static_cast<double>(plainBytes) / 1e6;
    std::printf("backup through the connection: %.1f MB/s (%lld bytes to the writer)\n", mb / bestConn,
                connBytes);
    std::printf("plain socket read of the same download: %.1f MB/s (%lld payload bytes)\n", mb / bestPlain,
                plainBytes);
    std::printf("ratio connection / plain: %.2f x (target 0.80 x)\n", bestPlain / bestConn);
    std::filesystem::remove_all(root);
    return 0;
}
