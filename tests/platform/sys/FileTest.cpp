// The small file calls the logs are written with.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/sys/File.h"
#include "support/TestSupport.h"

TEST(File, PositionedWritesGrowTheFileAndReadBack) {
    ztest::TempDir dir;
    const auto path = dir.path() / "ring.log";
    EXPECT_EQ(FileOpen(path, FileMode::Read), kNoFile);  // read only does not make it

    const FileHandle f = FileOpen(path, FileMode::ReadWriteCreate);
    ASSERT_NE(f, kNoFile);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0600, 0600u);  // 0644: the owner writes, nobody runs it or writes else
    EXPECT_EQ(st.st_mode & 0133, 0u);

    ASSERT_TRUE(FileWriteAt(f, "tail", 4, 100));  // past the end: the gap reads as zeros
    ASSERT_TRUE(FileWriteAt(f, "head", 4, 0));
    std::uint64_t size = 0;
    ASSERT_TRUE(FileSize(f, size));
    EXPECT_EQ(size, 104u);

    char buf[104];
    ASSERT_TRUE(FileReadAt(f, buf, sizeof buf, 0));
    EXPECT_EQ(std::string(buf, 4), "head");
    EXPECT_EQ(std::string(buf + 4, 96), std::string(96, '\0'));
    EXPECT_EQ(std::string(buf + 100, 4), "tail");
    EXPECT_FALSE(FileReadAt(f, buf, 8, 100));  // the file ends first

    ASSERT_TRUE(FileTruncate(f, 2));
    ASSERT_TRUE(FileSize(f, size));
    EXPECT_EQ(size, 2u);
    FileClose(f);

    // Reading through: the bytes, then 0 at the end.
    const FileHandle r = FileOpen(path, FileMode::Read);
    ASSERT_NE(r, kNoFile);
    EXPECT_EQ(FileRead(r, buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "he");
    EXPECT_EQ(FileRead(r, buf, sizeof buf), 0);
    EXPECT_FALSE(FileWriteAt(r, "x", 1, 0));  // opened read only
    FileClose(r);
}

TEST(File, LockKeepsOtherHandlesOutUntilClosed) {
    ztest::TempDir dir;
    const auto path = dir.path() / "cms.log";
    const FileHandle a = FileOpen(path, FileMode::ReadWriteCreate);
    const FileHandle b = FileOpen(path, FileMode::ReadWriteCreate);
    ASSERT_NE(a, kNoFile);
    ASSERT_NE(b, kNoFile);
    EXPECT_TRUE(FileLockExclusive(a));
    EXPECT_FALSE(FileLockExclusive(b));  // without waiting
    FileClose(a);
    EXPECT_TRUE(FileLockExclusive(b));
    FileClose(b);
    EXPECT_FALSE(FileLockExclusive(kNoFile));
}
