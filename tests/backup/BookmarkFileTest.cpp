// The bookmark file: slots by the first byte, the end of a short or odd-sized file, full at 64, one
// record written in place, a file per model.
#include <gtest/gtest.h>

#include <fstream>

#include "support/ByteFixture.h"
#include "support/TestSupport.h"
#include "backup/WriterTestSupport.h"
#include "backup/BookmarkFile.h"

using namespace backuptest;
namespace fs = std::filesystem;

namespace {
// Lays out bookmark files byte by byte, then checks what CountBookmarks and WriteBookmark make of
// them. Both tests build content with BookmarkUsed, whose 528-byte records are zero but for a
// leading 1, and put it on disk with BookmarkFill, which replaces the file's earlier content. Each
// test has its own temporary directory, so no bookmarks carry over.
void BookmarkFill(const fs::path& f, const Bytes& b) {
    // The Log folder does not exist in a new temporary directory, and an ofstream creates no
    // folders.
    fs::create_directories(f.parent_path());
    std::ofstream(f, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
Bytes BookmarkUsed(int records) {
    Bytes b(static_cast<std::size_t>(records) * 528, 0);
    for (int i = 0; i < records; ++i) b[static_cast<std::size_t>(i) * 528] = 1;
    return b;
}
}  // namespace

TEST(BookmarkFile, NextSlotByFirstByteAndSize) {
    ztest::TempDir dir;
    const fs::path f = BookmarkFilePath(dir.path(), 5);
    EXPECT_EQ(f, dir.path() / "Log" / "BookMarkInfo_S7000.log");
    EXPECT_EQ(CountBookmarks(f), 0) << "no file";
    struct Row {
        Bytes content;
        int want;
    };
    Bytes freed = BookmarkUsed(5);
    // Slots 3 and 4 stay in use, yet 2 is expected: the result is the first free slot, not a
    // total.
    freed[2 * 528] = 0;
    freed[2 * 528 + 1] = 0xFF;  // only the first byte counts
    Bytes odd = BookmarkUsed(3);
    // The 100-byte tail begins with 1 but is no whole record, so slot 3 still counts as free.
    odd.resize(3 * 528 + 100, 1);
    const Row rows[] = {{BookmarkUsed(5), 5},   {freed, 2}, {BookmarkUsed(63), 63}, {BookmarkUsed(64), -1},
                        {BookmarkUsed(70), -1}, {odd, 3},   {Bytes(1, 0), 0},       {{}, 0}};
    for (const Row& r : rows) {
        BookmarkFill(f, r.content);
        EXPECT_EQ(CountBookmarks(f), r.want) << r.content.size();
    }
}

TEST(BookmarkFile, WritesOneRecordInPlaceAndModelsStayApart) {
    ztest::TempDir dir;
    const fs::path k = BookmarkFilePath(dir.path(), 1);
    BookmarkFill(k, BookmarkUsed(3));
    BookmarkRecord r;
    r.Set(r.in_use, 1);
    r.Set(r.time, 0x5F000001);
    r.SetText(r.memo, "Lobby door");
    r.SetText(r.path, std::string(300, 'p').c_str());
    ASSERT_TRUE(WriteBookmark(k, 1, r));
    const Bytes b = ReadAll(k);
    ASSERT_EQ(b.size(), 3u * 528);
    EXPECT_EQ(Slice(b, 0, 528), Slice(BookmarkUsed(1), 0, 528));
    Bytes want = ztest::Fixture(528, {{0, {1, 0, 0, 0}},
                                      {4, {0x01, 0, 0, 0x5F}},
                                      {8, {'L', 'o', 'b', 'b', 'y', ' ', 'd', 'o', 'o', 'r'}}});
    // The path starts at 268, so 259 letters fill bytes 268 to 526 and byte 527, the record's
    // last, stays 0.
    std::fill(want.begin() + 268, want.begin() + 268 + 259, 'p');  // cut to 259 and its NUL
    EXPECT_EQ(Slice(b, 528, 528), want);
    // Slot -1, the answer for a full file, reports success and leaves the size unchanged.
    EXPECT_TRUE(WriteBookmark(k, -1, r));
    EXPECT_EQ(ReadAll(k).size(), 3u * 528);
    // The first bookmark of another model makes its own file.
    const fs::path p = BookmarkFilePath(dir.path(), 3);
    EXPECT_EQ(p.filename(), "BookMarkInfo_P6000.log");
    EXPECT_EQ(CountBookmarks(p), 0);
    ASSERT_TRUE(WriteBookmark(p, 0, r));
    EXPECT_EQ(CountBookmarks(p), 1);
    EXPECT_EQ(CountBookmarks(k), 3);
    EXPECT_EQ(BookmarkFileName(0), std::string("BookMarkInfo_K7000.log"));
    EXPECT_EQ(BookmarkFileName(11), std::string("BookMarkInfo_K7000.log"));
}
