// Sending one image: the packets' header words against hand-written bytes, the progress the worker
// posts, N2150's sequence numbers over 5,003 packets, each way a run ends, Stop joining a worker that is
// inside a send, and AskStop returning at once, inside a send or while the worker waits for room.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "devices/firmware/FwUpload.h"
#include "platform/sys/File.h"
#include "support/TestSupport.h"

namespace {

// One packet as the sender received it. The header is kept as wire bytes, so tests compare it with
// literal bytes and don't depend on ProtocolHeader's accessors.
struct FwUpPacket {
    std::vector<std::uint8_t> head;  // the 16 wire bytes
    std::size_t length = 0;
};

// What the worker sent and posted, in order.
struct FwUpCapture {
    // Guards what the callbacks record: they run on the worker's thread while the test polls
    // Ended(). Tests read the other fields without it only once the worker has been joined.
    std::mutex m;
    std::vector<FwUpPacket> packets;
    std::vector<std::uint8_t> data;
    bool keepData = true;
    std::vector<int> percents;
    std::vector<std::uint64_t> sentCounts;
    int ends = 0;
    FwUploadEnd end = FwUploadEnd::Sent;
    // An index counted from 0, compared with the number of packets already kept: 1 lets the first
    // packet through and refuses the second. -1 matches no count, so no send fails.
    int failAt = -1;  // the send of this packet fails

    // The returned callback holds a pointer to this capture, so the capture has to stay alive and
    // in place until the worker is done. A refused packet leaves no trace in packets or data.
    FwPacketSender Sender() {
        return [this](ProtocolHeader& h, const void* p, int n) {
            std::lock_guard<std::mutex> g(m);
            if (static_cast<int>(packets.size()) == failAt) return false;
            FwUpPacket k;
            k.head.resize(ProtocolHeader::kSize);
            h.ToWire(k.head.data());
            k.length = static_cast<std::size_t>(n);
            packets.push_back(std::move(k));
            if (keepData)
                data.insert(data.end(), static_cast<const std::uint8_t*>(p),
                            static_cast<const std::uint8_t*>(p) + n);
            return true;
        };
    }
    FwPoster Poster() {
        return [this](UINT msg, WPARAM w, LPARAM l) {
            std::lock_guard<std::mutex> g(m);
            if (msg == WM_FW_WORKER_PROGRESS) {
                // The percentage travels in wParam and is unpacked by FwPostValue; lParam carries
                // the bytes sent so far.
                percents.push_back(FwPostValue(w));
                sentCounts.push_back(static_cast<std::uint64_t>(l));
            } else if (msg == WM_FW_WORKER_END) {
                ++ends;
                end = static_cast<FwUploadEnd>(FwPostValue(w));
            }
        };
    }
    bool Ended() {
        std::lock_guard<std::mutex> g(m);
        return ends > 0;
    }
};

// Byte i is (i * 13 + 1) mod 256, a pattern that repeats every 256 bytes. Since 8000 is not a
// multiple of 256, the second packet starts with 65 where the first starts with 1, so a repeated
// or swapped block shows when the data is compared.
std::vector<std::uint8_t> FwUpFile(const std::filesystem::path& p, std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 1);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // worker opens the file.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(n));
    return b;
}

// Runs one job to its end. It waits for the end message first, with a limit, and then joins, after
// which the caller may read the capture without its lock. It returns void because ASSERT_* needs
// that, and a failed ASSERT leaves only this helper, not the calling test.
void FwUpRun(CFwUploadWorker& w, FwUpCapture& c, const FwUploadJob& job) {
    ASSERT_TRUE(w.Start(job, c.Sender(), c.Poster()));
    ASSERT_TRUE(ztest::WaitUntil([&] { return c.Ended(); }, 20000));
    w.Join();
}

}  // namespace

TEST(FwUpload, PacketWordsAgainstHandFixtures) {
    // FW_DATA: code word 146 x 128 = 0x4900; word 1 the size, bit 30 on the last packet.
    struct Case {
        // A packet carries up to 8000 bytes (0x1F40). 8001 leaves a second packet of one byte,
        // while 16000 gives exactly two full ones with the last-packet bit on the second, not an
        // empty third.
        std::size_t size;
        std::vector<std::vector<std::uint8_t>> heads;
    } cases[] = {
        {8000, {{0, 0, 0x49, 0, 0x40, 0, 0x1F, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {8001,
         {{0, 0, 0x49, 0, 0x00, 0, 0x1F, 0x40, 0, 0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0x49, 0, 0x40, 0, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {16000,
         {{0, 0, 0x49, 0, 0x00, 0, 0x1F, 0x40, 0, 0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0x49, 0, 0x40, 0, 0x1F, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}}},
    };
    ztest::TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        const auto path = dir.path() / "image.bin";
        const auto bytes = FwUpFile(path, k.size);
        CFwUploadWorker w;
        FwUpCapture c;
        FwUpRun(w, c, {path, k.size, false, 1});
        EXPECT_EQ(c.end, FwUploadEnd::Sent);
        // ASSERT, not EXPECT, because the loop below indexes packets by the expected count.
        ASSERT_EQ(c.packets.size(), k.heads.size());
        for (std::size_t i = 0; i < k.heads.size(); ++i) EXPECT_EQ(c.packets[i].head, k.heads[i]) << i;
        EXPECT_EQ(c.data, bytes);
    }
    // FW_UPDATE_REQ: 144 x 128 = 0x4800, the newer generation's 56 descriptor bytes.
    std::uint8_t req[16];
    MakeFwUpdateRequest(56).ToWire(req);
    const std::uint8_t want[16] = {0, 0, 0x48, 0, 0, 0, 0, 56, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(req, want, 16), 0);
}

TEST(FwUpload, ProgressStaysBelowHundredUntilTheLastPacket) {
    ztest::TempDir dir;
    const auto path = dir.path() / "image.bin";
    // 16001 bytes make three packets of 8000, 8000 and 1. Percentages round down: 8000 of 16001 is
    // 49.99 and gives 49, 16000 is 99.99 and gives 99, and only the last byte brings 100.
    FwUpFile(path, 16001);
    CFwUploadWorker w;
    FwUpCapture c;
    FwUpRun(w, c, {path, 16001, false, 7});
    EXPECT_EQ(c.percents, (std::vector<int>{49, 99, 100}));
    EXPECT_EQ(c.sentCounts, (std::vector<std::uint64_t>{8000, 16000, 16001}));

    // Sizes past 4 GB and near 2^64 do not overflow.
    struct P {
        // A size of 0 gives 0 instead of a division by zero. In the rows near 2^64 a plain 64-bit
        // sent * 100 would wrap, yet one byte short must still read 99.
        std::uint64_t sent, size;
        int percent;
    } table[] = {{0, 0, 0},
                 {1, 3, 33},
                 {5'000'000'000ull, 10'000'000'001ull, 49},
                 {~0ull - 1, ~0ull, 99},
                 {~0ull, ~0ull, 100}};
    for (const P& p : table)
        EXPECT_EQ(FwProgressPercent(p.sent, p.size), p.percent) << p.sent << "/" << p.size;
}

TEST(FwUpload, N2150NumbersItsPacketsUpTo5000ThenAgainFrom0) {
    ztest::TempDir dir;
    const auto path = dir.path() / "n2150.bin";
    // 5002 * 8000 + 1, so the last packet holds a single byte and two packets follow the one
    // numbered 5000.
    const std::uint64_t size = 40'016'001;  // 5,003 packets
    {
        // Setting the length alone makes a file of the right size without writing a pattern; this
        // test doesn't compare the contents.
        FileHandle f = FileOpen(path, FileMode::ReadWriteCreate);
        ASSERT_NE(f, kNoFile);
        ASSERT_TRUE(FileTruncate(f, size));
        FileClose(f);
    }
    CFwUploadWorker w;
    FwUpCapture c;
    // Keeps some 40 MB of image bytes out of memory; the headers are enough here.
    c.keepData = false;
    FwUpRun(w, c, {path, size, true, 1});
    ASSERT_EQ(c.packets.size(), 5003u);
    std::vector<int> seq;
    // The sequence number is the first two wire bytes, high byte first: 0x13, 0x88 is 5000.
    for (const FwUpPacket& p : c.packets) seq.push_back(p.head[0] << 8 | p.head[1]);
    EXPECT_EQ(seq[0], 0);
    EXPECT_EQ(seq[5000], 5000);
    EXPECT_EQ(seq[5001], 0);
    EXPECT_EQ(seq[5002], 1);
    // ASSERT stops at the first wrong number instead of reporting thousands.
    for (int i = 0; i <= 5000; ++i) ASSERT_EQ(seq[static_cast<std::size_t>(i)], i);
    // The last packet: one byte, LastFragment.
    EXPECT_EQ(c.packets.back().head[4], 0x40);
    EXPECT_EQ(c.packets.back().head[7], 1);
}

TEST(FwUpload, EachWayARunEnds) {
    ztest::TempDir dir;
    const auto path = dir.path() / "image.bin";
    // 20000 bytes would take three packets, so a run that stops early is visible in the packet
    // count.
    FwUpFile(path, 20000);
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::uint64_t size;
        int failAt;
        FwUploadEnd end;
        std::size_t packets;
    } cases[] = {
        {"no file", dir.path() / "missing.bin", 100, -1, FwUploadEnd::OpenFailed, 0},
        {"shorter than the candidate", path, 20001, -1, FwUploadEnd::OpenFailed, 0},
        {"empty size", path, 0, -1, FwUploadEnd::OpenFailed, 0},
        {"connection gone at the second packet", path, 20000, 1, FwUploadEnd::SendFailed, 1},
        {"the candidate's size only", path, 8000, -1, FwUploadEnd::Sent, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CFwUploadWorker w;
        FwUpCapture c;
        c.failAt = k.failAt;
        // FwUpRun requires Start to succeed for every row, the missing file included: a failed
        // open is reported by the end message, not by Start's result.
        FwUpRun(w, c, {k.path, k.size, false, 3});
        EXPECT_EQ(c.end, k.end);
        EXPECT_EQ(c.ends, 1);
        EXPECT_EQ(c.packets.size(), k.packets);
        EXPECT_FALSE(w.Running());
    }
}

TEST(FwUpload, StopJoinsAWorkerInsideASend) {
    ztest::TempDir dir;
    const auto path = dir.path() / "image.bin";
    // Ten packets' worth, so nine are still unsent when the stop arrives.
    FwUpFile(path, 80000);
    std::mutex m;
    std::condition_variable cv;
    bool inSend = false, release = false;
    std::atomic<int> sends{0};
    FwUpCapture c;
    CFwUploadWorker w;
    ASSERT_TRUE(w.Start(
        {path, 80000, false, 1},
        [&](ProtocolHeader&, const void*, int) {
            std::unique_lock<std::mutex> g(m);
            ++sends;
            inSend = true;
            cv.notify_all();
            // Holds the worker inside its first send. The wait gives up m, which lets the test
            // thread take it to see inSend and later to set release.
            cv.wait(g, [&] { return release; });
            return true;
        },
        c.Poster()));
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return inSend; });
    }
    std::atomic<bool> stopped{false};
    // Stop blocks until the worker is done, and only the test thread lets the send finish, so
    // calling it there would deadlock.
    std::thread stopper([&] {
        w.Stop();
        stopped = true;
    });
    // Stop waits for the send in progress.
    ASSERT_TRUE(ztest::WaitUntil([&] { return w.StopAsked(); }));
    EXPECT_TRUE(w.Running());
    EXPECT_FALSE(stopped);
    {
        std::lock_guard<std::mutex> g(m);
        release = true;
        cv.notify_all();
    }
    stopper.join();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(w.Running());
    EXPECT_EQ(sends.load(), 1);  // no packet after the stop
    EXPECT_EQ(c.ends, 1);        // and its end was posted before Stop returned
    EXPECT_EQ(c.end, FwUploadEnd::Stopped);
}

// AskStop never waits: inside a send it returns at once and the run ends after that packet; while the
// worker waits for room, before the packet's first byte, the stop ends the run with nothing more sent.
TEST(FwUpload, AskStopReturnsAtOnceAndEndsTheRunBetweenPackets) {
    ztest::TempDir dir;
    const auto path = dir.path() / "image.bin";
    FwUpFile(path, 80000);
    // Each pass builds a new worker and capture; the flag chooses where the worker is held when
    // the stop comes.
    for (const bool inSend : {true, false}) {
        SCOPED_TRACE(inSend ? "inside a send" : "waiting for room");
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        std::atomic<int> sends{0}, roomChecks{0};
        FwUpCapture c;
        CFwUploadWorker w;
        ASSERT_TRUE(w.Start(
            {path, 80000, false, 1},
            [&](ProtocolHeader&, const void*, int) {
                ++sends;
                if (inSend) {
                    std::unique_lock<std::mutex> g(m);
                    cv.wait(g, [&] { return release; });
                }
                return true;
            },
            c.Poster(),
            [&] {
                ++roomChecks;
                // True means no room. In the send pass it stays false, so only the send holds the
                // worker; in the other pass the first packet goes out and the second waits.
                return !inSend && sends.load() >= 1;  // no room after the first packet
            }));
        // Both waits make sure the worker is where the pass wants it before the stop. More than
        // three room checks with one send show it asking again for the second packet.
        if (inSend)
            ASSERT_TRUE(ztest::WaitUntil([&] { return w.Sending(); }));
        else
            ASSERT_TRUE(ztest::WaitUntil([&] { return roomChecks.load() > 3 && sends.load() == 1; }));
        // Called on the test thread itself, which is also the one that sets release: if AskStop
        // waited for the send, the first pass would hang here.
        w.AskStop();
        EXPECT_TRUE(w.StopAsked());
        if (inSend) {
            EXPECT_TRUE(w.Running());  // the packet is still going out
            EXPECT_FALSE(c.Ended());
            std::lock_guard<std::mutex> g(m);
            release = true;
            cv.notify_all();
        }
        ASSERT_TRUE(ztest::WaitUntil([&] { return c.Ended(); }));
        w.Join();
        EXPECT_FALSE(w.Running());
        EXPECT_EQ(sends.load(), 1);
        EXPECT_EQ(c.ends, 1);
        EXPECT_EQ(c.end, FwUploadEnd::Stopped);
    }
}
