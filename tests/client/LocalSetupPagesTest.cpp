// The client's opacity and audio-buffer pages: a checked row's move takes the other checked rows along and
// nothing else, an audio buffer below 2 is 2, the rows show the working copy's values, and a page that
// goes tells its owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/LocalSetupPages.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Keeps one entry per call, so the tests can check both which page has gone and that it was
// reported once.
struct PageOwner : ILocalSetupPageOwner {
    std::vector<CWnd*> gone;
    void PageGone(CWnd* page) override { gone.push_back(page); }
};

std::string Text(CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return t.c_str();
}

// The local setup window's stand-in: a top-level window of its size.
struct PageParent {
    CDialog parent{10999};
    PageParent() {
        parent.Create(10999, nullptr);
        parent.MoveWindow(0, 0, 618, 546);
        ztest::ShowAndWait(&parent);
    }
    // The check allows for a window that has already been destroyed.
    ~PageParent() {
        if (parent.IsWindow()) parent.DestroyWindow();
    }
};

}  // namespace

// The value is first raised to the floor, then written to the moved row. Only if that row is
// itself checked do the other checked rows take it too: moving unchecked row 0 to 120 leaves
// checked rows 1 and 2 at 200 and 210.
TEST(LocalSetupPages, ASliderMoveTakesTheCheckedRowsAlong) {
    const struct {
        const char* name;
        std::vector<bool> checked;
        int row, value, floor;
        std::vector<int> want;
        int applied;
    } cases[] = {
        {"unchecked row alone", {false, true, true}, 0, 120, 0, {120, 200, 210}, 120},
        {"checked rows together", {true, false, true}, 2, 150, 0, {150, 200, 150}, 150},
        {"a checked row alone", {true, false, false}, 0, 101, 0, {101, 200, 210}, 101},
        {"below the floor", {false, false, false}, 1, 1, 2, {190, 2, 210}, 2},
        {"floor taken along", {true, true, true}, 0, 0, 2, {2, 2, 2}, 2},
        {"row out of range", {true, true, true}, 3, 50, 0, {190, 200, 210}, 50},
    };
    for (const auto& c : cases) {
        // The call changes the values in place, so each case starts from fresh ones. The flags are
        // copied because a vector of bool cannot supply a plain bool array.
        BYTE values[3] = {190, 200, 210};
        bool checked[3] = {c.checked[0], c.checked[1], c.checked[2]};
        // The return value is the value after the floor: 1 with floor 2 gives 2. For row 3 of 3
        // nothing is written, yet 50 is still returned.
        EXPECT_EQ(ApplyLocalSliderMove(values, checked, 3, c.row, c.value, c.floor), c.applied) << c.name;
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<int>{values[0], values[1], values[2]}), c.want) << c.name;
    }
}

TEST(LocalSetupPages, TheOpacityPageEditsTheWorkingCopy) {
    PageParent p;
    PageOwner owner;
    ClientLocalPrefs work;
    // Set before the page is created, so row 4 shows whether the controls are filled from the
    // working copy and not from the default of 255.
    work.m_abOpacity[4] = 180;
    auto* page = new CLocalOpacityPage(&work, &owner);
    ASSERT_TRUE(page->Create(&p.parent));
    ASSERT_EQ(page->Rows(), 9);
    CRect rc;
    page->GetWindowRect(&rc);
    // GetWindowRect gives screen coordinates, while the expected rectangle is relative to the
    // parent's client area.
    p.parent.ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(kLocalSliderPageRect));
    // Defaults 255; the row names from the string table.
    EXPECT_EQ(Text(page->m_lblValue[0]), "255");
    EXPECT_EQ(Text(page->m_lblValue[4]), "180");
    EXPECT_EQ(page->m_slider[4].m_nPos, 180);
    EXPECT_EQ(Text(page->m_lblName[0]), LoadResString(IDS_CONNECT_BOX).c_str());
    EXPECT_EQ(Text(page->m_lblName[8]), LoadResString(IDS_MESSAGE_BOX).c_str());
    EXPECT_EQ(Text(page->m_lblName[5]), "PTZ Box");

    // Select all, then one move moves all nine.
    ztest::MouseClick(&page->m_btnAll, CPoint(5, 5));
    for (int r = 0; r < 9; ++r) EXPECT_TRUE(page->IsRowChecked(r)) << r;
    // The message carries the slider's control id and the new position. It is posted, so nothing
    // changes until the queue is pumped. The wait watches row 0, not the moved row 3, because row
    // 0 changes only if the checked rows are taken along.
    page->PostMessage(WM_SLIDER_MOVE, IDC_LOCAL_PAGE_SLIDER_FIRST + 3, 150);
    ASSERT_TRUE(ztest::PumpUntil([&] { return work.m_abOpacity[0] == 150; }));
    // The stored value, the slider position and the label are checked separately, since a row
    // taken along needs all three updated.
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(work.m_abOpacity[r], 150) << r;
        EXPECT_EQ(page->m_slider[r].m_nPos, 150) << r;
        EXPECT_EQ(Text(page->m_lblValue[r]), "150") << r;
    }
    // Unselect all, row 0 checked by a click: moving row 1 (unchecked) changes only row 1.
    ztest::MouseClick(&page->m_btnNone, CPoint(5, 5));
    ztest::MouseClick(&page->m_chk[0], CPoint(5, 5));
    ASSERT_TRUE(page->IsRowChecked(0));
    ASSERT_FALSE(page->IsRowChecked(1));
    // Row 0 is checked but the moved row is not, so 222 stays in row 1 and row 0 keeps 150 in both
    // the working copy and its label.
    page->PostMessage(WM_SLIDER_MOVE, IDC_LOCAL_PAGE_SLIDER_FIRST + 1, 222);
    ASSERT_TRUE(ztest::PumpUntil([&] { return work.m_abOpacity[1] == 222; }));
    EXPECT_EQ(work.m_abOpacity[0], 150);
    EXPECT_EQ(Text(page->m_lblValue[0]), "150");

    page->DestroyWindow();
    ASSERT_EQ(owner.gone.size(), 1u);
    // After DestroyWindow the page pointer is only compared, not followed.
    EXPECT_EQ(owner.gone[0], static_cast<CWnd*>(page));
}

TEST(LocalSetupPages, AnAudioBufferBelowTwoIsTwo) {
    PageParent p;
    PageOwner owner;
    ClientLocalPrefs work;
    auto* page = new CLocalAudioBufPage(&work, &owner);
    ASSERT_TRUE(page->Create(&p.parent));
    ASSERT_EQ(page->Rows(), 3);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Text(page->m_lblValue[r]), "2") << r;
    EXPECT_EQ(Text(page->m_lblName[2]), "Local Audio");
    // Looking the label up by its id ties row 2's value label to the sixth id of the label range.
    EXPECT_EQ(page->GetDlgItem(IDC_LOCAL_PAGE_LABEL_FIRST + 5), static_cast<CWnd*>(&page->m_lblValue[2]));

    // Moves the buffer away from 2 first; otherwise the first wait below would be met before its
    // message was handled.
    page->PostMessage(WM_SLIDER_MOVE, IDC_LOCAL_PAGE_SLIDER_FIRST + 1, 40);
    ASSERT_TRUE(ztest::PumpUntil([&] { return work.m_abAudioBuf[1] == 40; }));
    // Both positions under the floor are tried, and the slider itself must go back to 2 as well as
    // the stored value.
    for (int pos : {1, 0}) {
        page->PostMessage(WM_SLIDER_MOVE, IDC_LOCAL_PAGE_SLIDER_FIRST + 1, pos);
        ASSERT_TRUE(ztest::PumpUntil([&] { return work.m_abAudioBuf[1] == 2; })) << pos;
        EXPECT_EQ(page->m_slider[1].m_nPos, 2) << pos;
        EXPECT_EQ(Text(page->m_lblValue[1]), "2") << pos;
        // Puts in a value other than 2, so the wait in the next pass cannot be satisfied by the
        // result of this one.
        work.m_abAudioBuf[1] = 9;
    }
    // No row was checked, so the moves of row 1 left row 0 alone.
    EXPECT_EQ(work.m_abAudioBuf[0], 2);
    page->DestroyWindow();
    EXPECT_EQ(owner.gone.size(), 1u);
}
