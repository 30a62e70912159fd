// The saved-positions list names each row's split by its tile count; the reserved modes read as the
// mode with as many tiles, and anything unknown as the sixteen-tile split.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "live/ScreenPosListDlg.h"
#include "protocol/LiveSplit.h"
#include "support/UiTestSupport.h"

TEST(ScreenPosList, EverySplitModeHasTheTextOfItsTileCount) {
    const char* const want[] = {"Split-1",  "Split-4",  "Split-6",  "Split-7",  "Split-7",
                                "Split-8",  "Split-9",  "Split-10", "Split-10", "Split-10",
                                "Split-10", "Split-13", "Split-13", "Split-13", "Split-16"};
    for (int mode = 0; mode < 15; ++mode) EXPECT_STREQ(ScreenPosSplitText(mode), want[mode]) << mode;
    EXPECT_STREQ(ScreenPosSplitText(-1), "Split-16");
    EXPECT_STREQ(ScreenPosSplitText(15), "Split-16");
}

namespace {

// Opens the list modeless over two saved positions, shown as the user sees it.
std::array<ScreenPosInfo, kScreenPosPerSite> ScreenPosListTwo() {
    std::array<ScreenPosInfo, kScreenPosPerSite> list{};
    list[0].dwTime = 1700000000;
    list[0].nMode = SPLIT_4;
    list[1].dwTime = 1600000000;
    list[1].nMode = SPLIT_9;
    return list;
}

struct ScreenPosListOpen {
    std::array<ScreenPosInfo, kScreenPosPerSite> list = ScreenPosListTwo();
    CScreenPosListDlg dlg{nullptr, 255, list.data(), nullptr, 0};
};

}  // namespace

// A row is chosen by the click that selects it, the first row too (which the list makes current as it
// takes the focus), and only a chosen row enables OK and Delete.
TEST(ScreenPosList, AClickOnAnyRowChoosesIt) {
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        ScreenPosListOpen o;
        ASSERT_TRUE(o.dlg.Create(10103, nullptr));
        ztest::ShowAndWait(&o.dlg);
        // Focused, the list makes its first row current: it shows highlighted, but is not chosen yet.
        o.dlg.m_lstPos.SetFocus();
        ztest::Pump();
        ASSERT_EQ(o.dlg.Rows(), 2);
        EXPECT_EQ(o.dlg.Chosen(), -1);
        EXPECT_FALSE(o.dlg.m_btnOk.IsWindowEnabled());
        CRect rc;
        o.dlg.m_lstPos.GetItemRect(row, &rc, LVIR_BOUNDS);
        ztest::MouseClick(&o.dlg.m_lstPos, CPoint(rc.left + 20, (rc.top + rc.bottom) / 2));
        ztest::Pump();
        EXPECT_EQ(o.dlg.Chosen(), row);
        EXPECT_TRUE(o.dlg.m_btnOk.IsWindowEnabled());
        EXPECT_TRUE(o.dlg.m_btnDelete.IsWindowEnabled());
        o.dlg.DestroyWindow();
    }
}
