// The older transfer writer against a data file and block index written out by hand: entries with
// their running sum and raised times, both header forms, the CRC (judged by zlib) chained from the
// previous block, next-block links, the messages, the split and stop.
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>

#include "support/ByteFixture.h"
#include "support/TestSupport.h"
#include "backup/WriterTestSupport.h"
#include "backup/TransferWriter_K6000.h"
#include "platform/base/ByteOrder.h"
#include "protocol/ConnMessages.h"

using namespace backuptest;
namespace fs = std::filesystem;

namespace {

Bytes K6000Item(int command, int channel, const Bytes& data) {
    Bytes b;
    AppendHost32(b, static_cast<std::uint32_t>(data.size()));
    AppendHost32(b, 0);
    AppendHost32(b, 0);
    const Bytes h = HostHeader(command, channel);
    b.insert(b.end(), h.begin(), h.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes K6000Data(std::uint32_t time, std::uint16_t audio, std::uint16_t value, const Bytes& recorded) {
    Bytes b = Be32(time);
    b.push_back(static_cast<std::uint8_t>(audio >> 8));
    b.push_back(static_cast<std::uint8_t>(audio));
    b.push_back(static_cast<std::uint8_t>(value >> 8));
    b.push_back(static_cast<std::uint8_t>(value));
    b.insert(b.end(), recorded.begin(), recorded.end());
    return b;
}

Bytes K6000Entry(std::uint8_t ch, std::uint8_t value, std::uint8_t kind, std::uint8_t sum, std::uint32_t at,
                 std::uint32_t end, std::uint32_t time, std::uint32_t vlen, std::uint32_t alen) {
    return ztest::Fixture(28, {{0, Be32(0xEFABDE98)},
                               {4, {ch, value, kind, sum}},
                               {8, Be32(at)},
                               {12, Be32(end)},
                               {16, Be32(time)},
                               {20, Be32(vlen)},
                               {24, Be32(alen)}});
}

struct K6000Run {
    std::unique_ptr<CTransferWriter_K6000> w;
    std::vector<fs::path> files;
};

K6000Run K6000Write(FakeWriterHost& host, int subType, const std::vector<Bytes>& items,
                    std::uint64_t splitAt = k6000::kSplitAt) {
    K6000Run r;
    r.w = std::make_unique<CTransferWriter_K6000>(host, 3, subType, 40, 100, splitAt);
    EXPECT_TRUE(r.w->Start());
    for (const Bytes& i : items) r.w->Queue(i);
    r.w->SetStop();
    EXPECT_TRUE(ztest::WaitUntil([&] { return r.w->ThreadId() == 0; }));
    r.w->DestroyWindow();
    r.files = r.w->Files();
    return r;
}

}  // namespace

// Two blocks of the 92-byte form: entries, masks (audio of channel 9 left out), a time raised to the
// previous one, the running sum over the transfer, the CRC of each block over its host-order header
// holding the previous block's stored CRC, and the last block's next link 0.
TEST(TransferWriterK6000, BlocksMatchTheHandWrittenIndex) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    host.format = {5, 1, 2};
    Bytes video1(30);
    for (std::size_t i = 0; i < video1.size(); ++i) video1[i] = static_cast<std::uint8_t>(i);
    video1[27] = 0xFB;  // frame type 3 in bits 0-1
    const std::vector<Bytes> items = {
        K6000Item(cmd::TRANS_CHANNEL_INFO, 0, {}),
        K6000Item(cmd::TRANS_ON_ACK, 1, K6000Data(50, 0, 0x0107, video1)),
        K6000Item(cmd::TRANS_ON_ACK, 1, K6000Data(49, 1, 0, Bytes(10, 0x01))),
        K6000Item(cmd::TRANS_ON_ACK, 9, K6000Data(51, 1, 0, Bytes(4, 0x02))),
        K6000Item(cmd::TRANS_ON_ACK, 2, Bytes(7, 0x09)),  // under 8 bytes: dropped
        K6000Item(cmd::TRANS_CHANNEL_INFO, 0, {}),
        K6000Item(cmd::TRANS_ON_ACK, 0, K6000Data(60, 0, 0, Bytes(20, 0x00))),
        K6000Item(cmd::TRANS_OFF_ACK, 0, {}),
    };
    const K6000Run r = K6000Write(host, 0, items);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].parent_path(), dir.path() / "Download" / "K6000");
    EXPECT_FALSE(r.files[0].has_extension());
    const Bytes data = ReadAll(r.files[0]);
    ASSERT_EQ(data.size(), 64u);
    EXPECT_EQ(Slice(data, 0, 30), video1);
    fs::path idxPath = r.files[0];
    idxPath += ".idx";
    const Bytes idx = ReadAll(idxPath);
    ASSERT_EQ(idx.size(), 344u);

    const std::uint8_t sum1 = static_cast<std::uint8_t>(435 - 27 + 0xFB);
    const std::uint8_t sum2 = static_cast<std::uint8_t>(sum1 + 10),
                       sum3 = static_cast<std::uint8_t>(sum2 + 8);
    EXPECT_EQ(Slice(idx, 92, 28), K6000Entry(1, 0x07, 3, sum1, 0, 30, 50, 30, 0));
    EXPECT_EQ(Slice(idx, 120, 28), K6000Entry(1, 0, 10, sum2, 30, 30, 50, 0, 10));
    EXPECT_EQ(Slice(idx, 148, 28), K6000Entry(9, 0, 10, sum3, 40, 40, 51, 0, 4));
    EXPECT_EQ(Slice(idx, 176, 48), Bytes(48, 0));
    EXPECT_EQ(Slice(idx, 316, 28), K6000Entry(0, 0, 0, sum3, 44, 64, 60, 20, 0));

    // Host order (little-endian here) with the CRC field as the previous block left it.
    auto header = [](std::uint8_t vmask, std::uint8_t amask, std::uint32_t first, std::uint32_t last,
                     std::uint32_t end, std::uint32_t dataEnd, std::uint32_t next, int ch,
                     std::uint32_t bytes, const Bytes& crc, bool be) {
        auto w = [be](std::uint32_t v) { return be ? Be32(v) : Le32(v); };
        return ztest::Fixture(92, {{0, w(0xABCD1234)},
                                   {4, {vmask, 5, amask, 0, 1, 1}},
                                   {10, be ? Bytes{0, 36} : Bytes{36, 0}},
                                   {12, crc},
                                   {16, w(2)},
                                   {24, w(first)},
                                   {28, w(last)},
                                   {36, w(end + 48)},
                                   {40, w(dataEnd)},
                                   {48, w(end)},
                                   {52, w(next)},
                                   {static_cast<std::size_t>(56 + 4 * ch), w(bytes)},
                                   {static_cast<std::size_t>(72 + 4 * ch), w(1)},
                                   {88, w(1)}});
    };
    const Bytes host1 = header(0x02, 0x02, 50, 51, 176, 44, 224, 1, 30, Le32(0), false);
    const std::uint32_t crc1 =
        static_cast<std::uint32_t>(crc32(0, host1.data(), static_cast<uInt>(host1.size())));
    EXPECT_EQ(Slice(idx, 0, 92), header(0x02, 0x02, 50, 51, 176, 44, 224, 1, 30, Be32(crc1), true));
    const Bytes host2 = header(0x01, 0x00, 60, 60, 344, 64, 392, 0, 20, Be32(crc1), false);
    const std::uint32_t crc2 =
        static_cast<std::uint32_t>(crc32(0, host2.data(), static_cast<uInt>(host2.size())));
    EXPECT_EQ(Slice(idx, 224, 92), header(0x01, 0x00, 60, 60, 344, 64, 0, 0, 20, Be32(crc2), true));

    std::vector<LPARAM> progress;
    for (const WriterPost& p : host.Posts(WM_TRANSFER_PROGRESS)) progress.push_back(p.l);
    EXPECT_EQ(progress, (std::vector<LPARAM>{0, 10, 9, 11, 20}));
    ASSERT_EQ(host.Posts(WM_TRANSFER_START).size(), 1u);
    EXPECT_EQ(host.Posts(WM_TRANSFER_START)[0].l, 60);
    EXPECT_EQ(host.Posts(WM_TRANSFER_START)[0].w, 3u);
    EXPECT_EQ(host.Posts(WM_TRANSFER_END).size(), 1u);
}

// Packets longer than the sum's blocks and than the data file's write buffer: each entry's running
// sum is the byte-by-byte sum over the transfer, and the data file holds every byte in order.
TEST(TransferWriterK6000, RunningSumAndDataOverLongPackets) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    const std::size_t lengths[] = {200, 1200001, 63, 5};
    std::vector<Bytes> items = {K6000Item(cmd::TRANS_CHANNEL_INFO, 0, {})};
    Bytes all;
    std::vector<std::uint8_t> sums;
    std::uint8_t sum = 0;
    std::uint32_t k = 0;
    for (const std::size_t n : lengths) {
        Bytes v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 31 + i / 251 + k);
        for (const std::uint8_t b : v) sum = static_cast<std::uint8_t>(sum + b);
        sums.push_back(sum);
        all.insert(all.end(), v.begin(), v.end());
        items.push_back(K6000Item(cmd::TRANS_ON_ACK, 0, K6000Data(50 + k++, 0, 0, v)));
    }
    const K6000Run r = K6000Write(host, 0, items);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_TRUE(ReadAll(r.files[0]) == all);
    fs::path idxPath = r.files[0];
    idxPath += ".idx";
    const Bytes idx = ReadAll(idxPath);
    ASSERT_EQ(idx.size(), 92u + 4 * 28);
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        const auto n = static_cast<std::uint32_t>(lengths[i]);
        const std::uint8_t kind = n > 27 ? all[at + 27] & 3 : 0;
        EXPECT_EQ(Slice(idx, 92 + 28 * i, 28),
                  K6000Entry(0, 0, kind, sums[i], at, at + n, 50 + static_cast<std::uint32_t>(i), n, 0))
            << i;
        at += n;
    }
}

// A stop right behind the packets: every one is written, however the thread's turns fall.
TEST(TransferWriterK6000, AStopRightBehindThePacketsKeepsThemAll) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    const std::vector<Bytes> items = {K6000Item(cmd::TRANS_CHANNEL_INFO, 0, {}),
                                      K6000Item(cmd::TRANS_ON_ACK, 0, K6000Data(41, 0, 0, Bytes(10, 1))),
                                      K6000Item(cmd::TRANS_ON_ACK, 0, K6000Data(42, 0, 0, Bytes(10, 2)))};
    for (int round = 0; round < 40; ++round) {
        const K6000Run r = K6000Write(host, 0, items);
        ASSERT_EQ(r.files.size(), 1u);
        EXPECT_EQ(fs::file_size(r.files[0]), 20u) << round;
        fs::remove_all(dir.path() / "Download");
    }
}

// The 200-byte form of sub-type 1: channel 12 in the 32-bit mask, its slots, the channel-info bytes.
TEST(TransferWriterK6000, TheLongFormCountsSixteenChannels) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    host.format = {6, 0, 3};
    const K6000Run r = K6000Write(host, 1,
                                  {K6000Item(cmd::TRANS_CHANNEL_INFO, 0, {}),
                                   K6000Item(cmd::TRANS_ON_ACK, 12, K6000Data(70, 0, 0, Bytes(12, 0x04)))});
    ASSERT_EQ(r.files.size(), 1u);
    fs::path idxPath = r.files[0];
    idxPath += ".idx";
    const Bytes idx = ReadAll(idxPath);
    ASSERT_EQ(idx.size(), 228u);
    const Bytes h = Slice(idx, 0, 200);
    EXPECT_EQ(Slice(h, 0, 16),
              ztest::Fixture(
                  16, {{0, Be32(0xABCD1234)}, {4, {3, 6, 0, 0}}, {8, Be32(1u << 12)}, {12, {0, 1, 0, 36}}}));
    EXPECT_EQ(
        Slice(h, 36, 36),
        ztest::Fixture(
            36,
            {{0, Be32(70)}, {4, Be32(70)}, {12, Be32(276)}, {16, Be32(12)}, {24, Be32(228)}, {28, Be32(0)}}));
    EXPECT_EQ(Slice(h, 68 + 48, 4), Be32(12));
    EXPECT_EQ(Slice(h, 132 + 48, 4), Be32(1));
    EXPECT_EQ(Slice(h, 196, 4), Be32(1));
}

// A data file past the threshold closes its pair (last block's link 0) and the rest goes to a new pair
// with its own name; a stop without the end marker still writes every queued packet.
TEST(TransferWriterK6000, SplitPairsAndStopWritesEveryQueuedPacket) {
    ztest::TempDir dir;
    FakeWriterHost host(dir.path());
    std::vector<Bytes> items = {K6000Item(cmd::TRANS_CHANNEL_INFO, 0, {})};
    for (std::uint32_t k = 0; k < 40; ++k)
        items.push_back(K6000Item(cmd::TRANS_ON_ACK, 0, K6000Data(41 + k, 0, 0, Bytes(10, 0x01))));
    const K6000Run r = K6000Write(host, 2, items, 35);
    ASSERT_EQ(r.files.size(), 10u) << "four packets of 10 bytes per file, no empty pair at the end";
    std::size_t total = 0;
    for (const fs::path& f : r.files) {
        total += ReadAll(f).size();
        fs::path idxPath = f;
        idxPath += ".idx";
        const Bytes idx = ReadAll(idxPath);
        ASSERT_GE(idx.size(), 92u + 28);
        EXPECT_EQ(Slice(idx, 52, 4), Be32(0)) << f;
    }
    EXPECT_EQ(total, 400u);
}
