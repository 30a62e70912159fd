/*
 * Checks the skinned list's row highlighting as a pure function of state flags, and the combo box
 * that edits one cell. For the latter, a page holds a list, the list holds the combo box, and a
 * key press must come back to the page as one end-of-edit notification while the page itself stays
 * open.
 */
#include <gtest/gtest.h>

#include "support/UiTestSupport.h"
#include "ui/SkinListCtrl.h"

using namespace ztest;

TEST(SkinListCtrl, HighlightedRows) {
    struct Case {
        UINT state;
        bool focused, showSel, hl;
    };
    // With the focus in the list, the focused flag decides; without it, a selected row lights up
    // only when showSel is set. The drop target row needs neither.
    const Case cases[] = {
        {LVIS_SELECTED, true, false, false},  // focused list: selection alone is not enough
        {LVIS_SELECTED | LVIS_FOCUSED, true, false, true},
        {LVIS_FOCUSED, true, false, true},
        {LVIS_SELECTED, false, true, true},
        {LVIS_SELECTED, false, false, false},
        {LVIS_DROPHILITED, false, false, true},
        {0, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSkinListCtrl::RowHighlighted(c.state, c.focused, c.showSel), c.hl) << c.state << c.focused;
}

namespace {
class Page : public CDialog {
public:
    std::vector<std::pair<bool, std::string>> ends;  // has text, text
    BOOL PreTranslateMessage(MSG* m) override { return DialogPreTranslateMessage(this, m); }

protected:
    BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* r) override {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(l);
        // The cast is made for whatever notification arrives, so only the common header may be
        // read until the code shows that an item follows. A null text is kept apart from an empty
        // one by the bool, as a std::string cannot be built from null.
        if (info->hdr.code == LVN_ENDLABELEDIT)
            ends.push_back({info->item.pszText != nullptr, info->item.pszText ? info->item.pszText : ""});
        return CDialog::OnNotify(w, l, r);
    }
};
}  // namespace

TEST(CellComboBox, EnterGivesTheChoiceEscapeGivesNullAndThePageStays) {
    const std::vector<CString> choices = {"Off", "On", "Alarm"};
    struct Case {
        Qt::Key key;
        bool hasText;
    };
    for (const Case& c : {Case{Qt::Key_Return, true}, Case{Qt::Key_Escape, false}}) {
        Page page;
        page.Create(100);
        page.MoveWindow(40, 40, 400, 300);
        ShowAndWait(&page);
        CSkinListCtrl list;
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 390, 290), &page, 310);
        list.InsertColumn(0, "Channel", LVCFMT_LEFT, 100);
        list.InsertColumn(1, "Mode", LVCFMT_LEFT, 100);
        list.SetSkin(2, SKIN_TEXT_DARK, TRUE, 9, "Arial Bold");
        list.InsertItem(0, "CH1");
        // Index 2 preselects "Alarm", which Return must then report unchanged. The choices are
        // passed by address and so are declared outside the loop, to outlive each combo box.
        auto* combo = new CCellComboBox(0, 1, &choices, 2);
        combo->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST,
                      CRect(100, 20, 200, 120), &list, 310);
        Pump(20);
        // The handle is taken before the key goes in, because ending the edit destroys the window
        // and the combo pointer must not be used afterwards.
        const HWND h = combo->m_hWnd;
        KeyClick(combo, c.key);
        Pump(50);
        ASSERT_EQ(page.ends.size(), 1u);
        EXPECT_EQ(page.ends[0].first, c.hasText);
        if (c.hasText) {
            EXPECT_EQ(page.ends[0].second, "Alarm");
        }
        EXPECT_FALSE(::IsWindow(h));  // the combo box is gone
        EXPECT_TRUE(page.IsWindow() && page.IsWindowVisible());
    }
}
