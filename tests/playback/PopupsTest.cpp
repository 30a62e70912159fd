// The list and slider popups: their layouts, where they go on the monitor, and that a pick reaches
// only the page that opened the popup, while it is there; the slider popup delivers however it ends.
#include <gtest/gtest.h>

#include <cstring>

#include "playback/ListPopupDlg.h"
#include "playback/RemotePanelDlg.h"
#include "playback/SliderPopupDlg.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

const RECT kScreen{0, 0, 1920, 1080};

ListPopupItems Items(int count, int width, RECT anchor = {100, 100, 160, 120}, int cx = 10, int cy = 5) {
    ListPopupItems it;
    it.count = count;
    for (int i = 0; i < count && i < 100; ++i) std::snprintf(it.text[i], sizeof it.text[i], "%d", 2000 + i);
    it.anchor = anchor;
    it.clickX = cx;
    it.clickY = cy;
    it.width = width;
    return it;
}

// A page that keeps what the popups hand it.
struct PickPage : CPanelPage {
    PickPage(CRemotePanelDlg* p, PanelPage s) : CPanelPage(p, s) {}
    void OnListPick(int listId, int index) override { picks.push_back({listId, index}); }
    void OnSliderPick(int id, int a, int b, int c) override { sliders.push_back({id, a, b, c}); }
    std::vector<std::pair<int, int>> picks;
    std::vector<std::array<int, 4>> sliders;
};
PickPage* g_page = nullptr;
CPanelPage* MakePick(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return g_page = new PickPage(&panel, PanelPage::SearchTime);
}
CPanelPage* MakeChannel(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CPanelPage(&panel, PanelPage::SearchChannel);
}

}  // namespace

TEST(ListPopupLayout, PartCases) {
    // 38 years in four columns, 210 wide: ten rows, a 210-pixel item area, a window 220 high.
    const ListPopupLayout years = ComputeListPopupLayout(Items(38, 210), true, kScreen);
    ASSERT_FALSE(years.refused);
    EXPECT_EQ(years.height, 210);
    EXPECT_EQ(years.window.Height(), 220);
    EXPECT_EQ(years.window.Width(), 210);
    EXPECT_EQ(years.window.left, 100 + 10 - 105 + 1);
    EXPECT_EQ(years.window.top, 100 + 5 + 1);
    const int a = (210 - 13) / 4;  // 49
    EXPECT_EQ(years.label[5], CRect(CPoint((a + 1) * 1 + 13, 21 + 9), CSize(a - 16, 14)));
    EXPECT_EQ(years.rowPiece[5][0], CRect(1 * (a + 1) + 5, 26, 1 * (a + 1) + 10, 47));
    // Twelve months in one column, 50 wide: labels at x 12, 31 wide, y 9, 30, 51 ...
    const ListPopupLayout months = ComputeListPopupLayout(Items(12, 50), false, kScreen);
    EXPECT_EQ(months.height, 12 * 21);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(months.label[i], CRect(CPoint(12, 9 + 21 * i), CSize(31, 14)));
    EXPECT_EQ(months.rowPiece[2][1], CRect(10, 47, 39, 68));
    // Counts outside 1-39 are refused.
    EXPECT_TRUE(ComputeListPopupLayout(Items(0, 50), false, kScreen).refused);
    EXPECT_TRUE(ComputeListPopupLayout(Items(40, 50), false, kScreen).refused);
    EXPECT_FALSE(ComputeListPopupLayout(Items(39, 50), false, kScreen).refused);
    // Near the monitor's edges the popup stays inside the work area.
    const ListPopupLayout edge =
        ComputeListPopupLayout(Items(31, 180, {1900, 1000, 1920, 1020}, 15, 10), true, kScreen);
    EXPECT_EQ(edge.window.right, 1920);
    EXPECT_EQ(edge.window.bottom, 1080);
    const ListPopupLayout left =
        ComputeListPopupLayout(Items(3, 180, {-50, 10, 0, 30}, 0, 0), false, kScreen);
    EXPECT_EQ(left.window.left, 0);
}

TEST(SliderPopupLayout, Rows) {
    SliderPopupItems it;
    it.count = 3;
    it.anchor = {400, 300, 500, 320};
    it.clickX = 50;
    it.clickY = 7;
    it.width = 358;
    const SliderPopupLayout l = ComputeSliderPopupLayout(it, kScreen);
    ASSERT_FALSE(l.refused);
    EXPECT_EQ(l.window, CRect(400 + 50 - 179 + 1, 308, 400 + 50 - 179 + 1 + 358, 308 + 73));
    EXPECT_EQ(l.unit[2], CRect(CPoint(18, 51), CSize(44, 14)));
    EXPECT_EQ(l.value[1], CRect(CPoint(313, 30), CSize(32, 14)));
    EXPECT_EQ(l.slider[0], CRect(CPoint(110, 10), CSize(190, 9)));
    EXPECT_EQ(l.piece[1][4], CRect(78, 26, 347, 47));
    it.count = 4;
    EXPECT_TRUE(ComputeSliderPopupLayout(it, kScreen).refused);
}

TEST(Popups, PicksReachOnlyTheOpeningPage) {
    RegisterPanelPage(PanelPage::SearchTime, &MakePick);
    RegisterPanelPage(PanelPage::SearchChannel, &MakeChannel);
    {
        CRemotePanelDlg panel(0);
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        ASSERT_TRUE(panel.Create(IDD_REMOTE_PANEL, nullptr));
        ztest::ShowAndWait(&panel);
        ASSERT_TRUE(panel.OpenPage(PanelPage::SearchTime));
        PickPage* page = g_page;
        ASSERT_NE(page, nullptr);

        ListPopupItems items = Items(12, 50);
        ASSERT_TRUE(panel.ShowListPopup(page, 7, items, 2, false));
        auto* list = static_cast<CListPopupDlg*>(panel.Popup());
        ASSERT_NE(list, nullptr);
        ztest::ShowAndWait(list);
        // A grey item does nothing; an enabled one goes to the page and ends the popup.
        ztest::MouseClick(&list->m_lbl[1], CPoint(3, 3));
        EXPECT_TRUE(page->picks.empty());
        EXPECT_EQ(panel.Popup(), list);
        ztest::MouseClick(&list->m_lbl[4], CPoint(3, 3));
        ASSERT_EQ(page->picks.size(), 1u);
        EXPECT_EQ(page->picks[0], std::make_pair(7, 4));
        EXPECT_EQ(panel.Popup(), nullptr);
        EXPECT_FALSE(panel.ShowListPopup(page, 7, Items(40, 50), 0, false)) << "too many items";

        // The slider popup delivers when another popup replaces it, with the values it holds.
        SliderPopupItems s;
        s.count = 3;
        s.value[0] = 13, s.value[1] = 45, s.value[2] = 9;
        s.anchor = {100, 100, 200, 120};
        s.width = 358;
        ASSERT_TRUE(panel.ShowSliderPopup(page, 3, s));
        auto* slider = static_cast<CSliderPopupDlg*>(panel.Popup());
        slider->m_slider[1].SetPos(20);
        slider->SendMessage(WM_SLIDER_MOVE, IDC_POPUP_SLIDER_FIRST + 1, 20);
        EXPECT_EQ(slider->Value(1), 20);
        ASSERT_TRUE(panel.ShowListPopup(page, 8, items, 0, false));
        ASSERT_EQ(page->sliders.size(), 1u);
        EXPECT_EQ(page->sliders[0], (std::array<int, 4>{3, 13, 20, 9}));
        EXPECT_TRUE(page->picks.size() == 1u) << "the list popup opened without a pick";

        // A page switch closes the popup first; a later pick finds no page to go to.
        ASSERT_TRUE(panel.ShowSliderPopup(page, 4, s));
        panel.OpenPage(PanelPage::SearchChannel);
        ztest::Pump(10);
        EXPECT_EQ(panel.Page(PanelPage::SearchTime), nullptr);
        EXPECT_EQ(panel.Popup(), nullptr);
        panel.OnListPopupPick(page, 1, 1);  // the page has gone: nothing may reach it
        panel.DestroyWindow();
    }
    RegisterPanelPage(PanelPage::SearchTime, nullptr);
    RegisterPanelPage(PanelPage::SearchChannel, nullptr);
}
