// The saved-positions list names each row's split by its tile count; the reserved modes read as the
// mode with as many tiles, and anything unknown as the sixteen-tile split.
#include <gtest/gtest.h>

#include <string>

#include "live/ScreenPosListDlg.h"

TEST(ScreenPosList, EverySplitModeHasTheTextOfItsTileCount) {
    const char* const want[] = {"Split-1",  "Split-4",  "Split-6",  "Split-7",  "Split-7",
                                "Split-8",  "Split-9",  "Split-10", "Split-10", "Split-10",
                                "Split-10", "Split-13", "Split-13", "Split-13", "Split-16"};
    for (int mode = 0; mode < 15; ++mode) EXPECT_STREQ(ScreenPosSplitText(mode), want[mode]) << mode;
    EXPECT_STREQ(ScreenPosSplitText(-1), "Split-16");
    EXPECT_STREQ(ScreenPosSplitText(15), "Split-16");
}
