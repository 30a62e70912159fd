// The write buffer against the same positioned writes made straight to a file: whatever the order,
// overlap and size of the writes, both files end with the same bytes; a failed write shows at the
// call that sent it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "backup/FileWriteBuffer.h"
#include "backup/WriterTestSupport.h"
#include "support/TestSupport.h"

using namespace backuptest;
namespace fs = std::filesystem;

namespace {

struct BufferWrite {
    std::uint64_t at;
    std::size_t n;
};

// Each write's bytes carry its number, so a write lost or applied in the wrong order shows.
void WriteBoth(const fs::path& dir, std::size_t capacity, const std::vector<BufferWrite>& writes,
               Bytes* direct, Bytes* buffered) {
    const FileHandle a = FileOpen(dir / "direct", FileMode::CreateNew);
    const FileHandle b = FileOpen(dir / "buffered", FileMode::CreateNew);
    ASSERT_NE(a, kNoFile);
    ASSERT_NE(b, kNoFile);
    CFileWriteBuffer buf(capacity);
    buf.Attach(b);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        Bytes data(writes[i].n);
        for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::uint8_t>(i * 7 + k);
        ASSERT_TRUE(FileWriteAt(a, data.data(), data.size(), writes[i].at));
        ASSERT_TRUE(buf.WriteAt(data.data(), data.size(), writes[i].at));
    }
    ASSERT_TRUE(buf.Flush());
    FileClose(a);
    FileClose(b);
    *direct = ReadAll(dir / "direct");
    *buffered = ReadAll(dir / "buffered");
    fs::remove(dir / "direct");
    fs::remove(dir / "buffered");
}

}  // namespace

TEST(FileWriteBuffer, EndsWithTheBytesOfDirectWrites) {
    ztest::TempDir dir;
    struct Case {
        const char* what;
        std::vector<BufferWrite> writes;
    } cases[] = {
        {"appends past the capacity", {{0, 5}, {5, 6}, {11, 7}, {18, 9}}},
        {"a block of the capacity or more, alone and after held bytes",
         {{0, 16}, {16, 3}, {19, 40}, {59, 2}}},
        {"overwrites inside and across the held end", {{0, 10}, {2, 3}, {8, 5}, {0, 1}}},
        {"a write before the held bytes, then one overlapping their start",
         {{20, 6}, {4, 3}, {18, 4}, {26, 1}}},
        {"a gap past the held bytes reads as zeros", {{0, 4}, {9, 4}, {40, 3}}},
        {"a header left open, entries, then the header", {{0, 2}, {5, 4}, {9, 4}, {13, 4}, {0, 5}, {22, 5}}},
    };
    for (const Case& c : cases) {
        Bytes direct, buffered;
        WriteBoth(dir.path(), 16, c.writes, &direct, &buffered);
        EXPECT_EQ(buffered, direct) << c.what;
    }
    // Writes anywhere over a small file, against a buffer smaller than some of them.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<BufferWrite> writes;
        for (int i = 0; i < 60; ++i)
            writes.push_back({std::uniform_int_distribution<std::uint64_t>(0, 120)(rng),
                              std::uniform_int_distribution<std::size_t>(1, 40)(rng)});
        Bytes direct, buffered;
        WriteBoth(dir.path(), 32, writes, &direct, &buffered);
        ASSERT_EQ(buffered, direct) << "round " << round;
    }
}

TEST(FileWriteBuffer, AFailedWriteShowsAtTheCallThatSendsIt) {
    ztest::TempDir dir;
    const fs::path p = dir.path() / "f";
    FileClose(FileOpen(p, FileMode::CreateNew));
    const FileHandle f = FileOpen(p, FileMode::Read);
    ASSERT_NE(f, kNoFile);
    CFileWriteBuffer buf(16);
    buf.Attach(f);
    const Bytes small(4, 1), large(16, 2);
    EXPECT_TRUE(buf.WriteAt(small.data(), small.size(), 0)) << "held";
    EXPECT_FALSE(buf.WriteAt(small.data(), small.size(), 100)) << "sends the held bytes first";
    EXPECT_FALSE(buf.WriteAt(large.data(), large.size(), 0)) << "too large to hold: written at once";
    buf.Attach(kNoFile);
    EXPECT_FALSE(buf.WriteAt(small.data(), small.size(), 0));
    FileClose(f);
}
