// The end of a snapshot batch: "Image saved!" only when a worker wrote its file.
#include <gtest/gtest.h>

#include "app/Helpers.h"
#include "app/Notices.h"

TEST(SnapshotNotice, SavedOnlyWhenAFileWasWritten) {
    const ProgramVersion v;
    const NoticeContent saved = DescribeNotice(false, 6, 0, NoticeConn{}, v);
    ASSERT_TRUE(saved.shown);
    EXPECT_STREQ(saved.line[0].c_str(), "Image saved!");
    const NoticeContent none = DescribeNotice(false, 6, 1, NoticeConn{}, v);
    ASSERT_TRUE(none.shown);
    EXPECT_EQ(none.nLines, 1);
    EXPECT_STREQ(none.line[0].c_str(), "The image could not be saved.");
}
