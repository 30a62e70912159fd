// The client's ring log PDVR6000.log against its byte layout, its wrap and two writers at once.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "client/ClientProgramLog.h"
#include "support/TestSupport.h"

namespace {

// Writes through CClientProgramLog into a temporary folder, then reads the file back and checks it
// both as raw bytes and through ReadClientLogRecord. Each test calls Configure before the first
// Write, since that call sets the folder and the player-only switch. The file is an eight-byte
// header, whose second word is the next index, followed by records of 184 bytes.
std::vector<BYTE> ClientLogBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Reads a little-endian word without a bounds check, so four bytes must exist from the offset on.
// The top byte is widened to DWORD first, as shifting it as an int could reach the sign bit.
DWORD ClientLogWord(const std::vector<BYTE>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<DWORD>(b[at + 3]) << 24;
}

}  // namespace

TEST(ClientProgramLog, RecordsAtTheirPlacesAndTheRingWrapsAfterTheLast) {
    ztest::TempDir root;
    CClientProgramLog log;
    log.Configure(root.path(), false);
    ASSERT_TRUE(log.Write(kClientLogRecorder, kClientLogLogin, "admin", "10.0.0.7", 1234567));
    std::vector<BYTE> b = ClientLogBytes(root.path() / "Log" / "PDVR6000.log");
    // 8 bytes of header and one record of 184.
    ASSERT_EQ(b.size(), 192u);
    // Header {0, 1}; record 0: index, 184, kind, sub-kind, time, 0, text, user.
    const BYTE expected[] = {0, 0, 0, 0, 1, 0, 0,    0,    0,    0, 0, 0, 184, 0, 0,   0,   2,   0,
                             0, 0, 1, 0, 0, 0, 0x87, 0xD6, 0x12, 0, 0, 0, 0,   0, '1', '0', '.', '0'};
    EXPECT_EQ(std::vector<BYTE>(b.begin(), b.begin() + sizeof expected),
              std::vector<BYTE>(std::begin(expected), std::end(expected)));
    // The text starts 24 bytes into the record and fills 128, which puts the user at 8 + 24 + 128
    // = 160 and leaves it the last 32 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8 + 24 + 128])), "admin");

    // Starts at 1 because record 0 is already written; the time equals the index, so a misplaced
    // record would show.
    for (int i = 1; i < kClientLogCapacity; ++i) ASSERT_TRUE(log.Write(kClientLogProgram, i % 7, "", "", i));
    b = ClientLogBytes(log.FilePath());
    // 8 + 2,500 x 184 = 460,008, the largest size before slots are used again.
    EXPECT_EQ(b.size(), 460008u);
    EXPECT_EQ(ClientLogWord(b, 0), 1u) << "wrapped after record 2,499";
    EXPECT_EQ(ClientLogWord(b, 4), 0u);
    ClientLogRecord r;
    ASSERT_TRUE(ReadClientLogRecord(b.data(), b.size(), 2499, &r));
    EXPECT_EQ(r.index, 2499u);
    EXPECT_EQ(r.time, 2499);
    // The ring is full, so this write replaces record 0 and moves the next index to 1.
    ASSERT_TRUE(log.Write(kClientLogLocal, kClientLogSnapshot, "", "", 77));
    b = ClientLogBytes(log.FilePath());
    ASSERT_TRUE(ReadClientLogRecord(b.data(), b.size(), 0, &r));
    EXPECT_EQ(r.kind, kClientLogLocal);
    EXPECT_EQ(r.time, 77);
    EXPECT_EQ(ClientLogWord(b, 4), 1u);
}

TEST(ClientProgramLog, ADamagedNextIndexStartsTheRingAtZero) {
    ztest::TempDir root;
    std::filesystem::create_directories(root.path() / "Log");
    {
        std::ofstream out(root.path() / "Log" / "PDVR6000.log", std::ios::binary);
        const BYTE header[8] = {0, 0, 0, 0, 0x10, 0x27, 0, 0};  // next index 10,000
        out.write(reinterpret_cast<const char*>(header), 8);
    }
    CClientProgramLog log;
    log.Configure(root.path(), false);
    ASSERT_TRUE(log.Write(kClientLogProgram, kClientLogStart, "", "", 5));
    const std::vector<BYTE> b = ClientLogBytes(log.FilePath());
    // The size shows the record went to slot 0; at index 10,000 it would have begun at byte
    // 1,840,008.
    EXPECT_EQ(b.size(), 192u);
    EXPECT_EQ(ClientLogWord(b, 4), 1u);
}

TEST(ClientProgramLog, PlayerOnlyWritesNothing) {
    ztest::TempDir root;
    CClientProgramLog log;
    log.Configure(root.path(), true);
    EXPECT_FALSE(log.Write(kClientLogProgram, kClientLogStart, "", "", 1));
    // Not even the folder may be created.
    EXPECT_FALSE(std::filesystem::exists(root.path() / "Log"));
}

TEST(ClientProgramLog, TwoThreadsWritingLoseNoRecord) {
    ztest::TempDir root;
    CClientProgramLog log;
    log.Configure(root.path(), false);
    constexpr int kEach = 200;
    std::thread a([&] {
        for (int i = 0; i < kEach; ++i) log.Write(kClientLogRecorder, kClientLogLogin, "a", "", i);
    });
    for (int i = 0; i < kEach; ++i) log.Write(kClientLogProgram, kClientLogStart, "b", "", i);
    // The join must come before the read, or the file could lack the other thread's last records.
    a.join();
    const std::vector<BYTE> b = ClientLogBytes(log.FilePath());
    // Two writers taking the same index would leave fewer than 400 here.
    EXPECT_EQ(ClientLogWord(b, 4), 2u * kEach);
    int fromA = 0;
    for (int i = 0; i < 2 * kEach; ++i) {
        ClientLogRecord r;
        ASSERT_TRUE(ReadClientLogRecord(b.data(), b.size(), i, &r));
        EXPECT_EQ(r.index, static_cast<DWORD>(i));
        fromA += r.user == "a";
    }
    EXPECT_EQ(fromA, kEach);
}
