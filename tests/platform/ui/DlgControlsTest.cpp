/*
 * Builds a dialog's child windows from a constant table and reads them back through the window
 * calls. CreateDlgControls pairs table rows and control objects by position, so both lists must
 * keep the same order. The skin callback records into a file-wide list that has to be cleared
 * before a test counts on it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/DlgControls.h"
#include "support/UiTestSupport.h"

using namespace ztest;

namespace {

class Host : public CDialog {
public:
    // The dialog sits away from the screen origin, so screen and client coordinates differ.
    Host() {
        Create(100);
        MoveWindow(40, 40, 400, 300);
    }
};

constexpr UINT IDC_NAME = 1201, IDC_LABEL = 1202, IDC_LIST = 1203, IDC_KIND = 1204, IDC_SITES = 1205,
               IDC_TREE = 1206;

// Row order matters: the tests index into the table and pass its first one, two or three rows as
// shorter tables. The tree row has no WS_VISIBLE, which gives the visibility check a hidden case.
constexpr DlgControl kControls[] = {
    {IDC_NAME, CtlClass::Edit, {10, 12, 150, 29}, 0, WS_VISIBLE | ES_AUTOHSCROLL},
    {IDC_LABEL, CtlClass::Static, {10, 40, 90, 60}, 1640, WS_VISIBLE},
    {IDOK, CtlClass::Button, {200, 250, 300, 277}, 2009, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_LIST, CtlClass::ListBox, {10, 70, 150, 170}, 0, WS_VISIBLE},
    {IDC_KIND, CtlClass::ComboBox, {160, 12, 260, 120}, 0, WS_VISIBLE | CBS_DROPDOWNLIST},
    {IDC_SITES, CtlClass::ListCtrl, {160, 130, 390, 240}, 0, WS_VISIBLE | LVS_REPORT},
    {IDC_TREE, CtlClass::TreeCtrl, {10, 180, 150, 290}, 0, 0},
};

std::vector<std::pair<UINT, UINT>> g_skinned;  // (control id, bitmap) of each skin call
void RecordSkin(CWnd& w, const DlgControl& row) {
    g_skinned.emplace_back(static_cast<UINT>(w.GetDlgCtrlID()), row.bitmap);
}

}  // namespace

// Each row becomes a child with the row's id, rectangle and style; the skin step sees the rows with bitmaps.
TEST(DlgControls, CreatesTheTableWithItsIdsAndRectangles) {
    Host host;
    CEdit name;
    CStatic label;
    CButton ok;
    CListBox list;
    CComboBox kind;
    CListCtrl sites;
    CTreeCtrl tree;
    g_skinned.clear();
    ASSERT_TRUE(
        CreateDlgControls(&host, kControls, {&name, &label, &ok, &list, &kind, &sites, &tree}, RecordSkin));
    const CWnd* controls[] = {&name, &label, &ok, &list, &kind, &sites, &tree};
    for (size_t i = 0; i < std::size(kControls); ++i) {
        const DlgControl& r = kControls[i];
        ASSERT_TRUE(controls[i]->IsWindow()) << r.id;
        EXPECT_EQ(host.GetDlgItem(static_cast<int>(r.id)), controls[i]) << r.id;
        EXPECT_EQ(controls[i]->GetParent(), &host) << r.id;
        CRect rc;
        controls[i]->GetWindowRect(&rc);
        // GetWindowRect answers in screen coordinates, while the table holds client ones.
        host.ScreenToClient(&rc);
        if (r.cls != CtlClass::ComboBox)  // a drop-down list keeps its edit height
            EXPECT_EQ(rc, CRect(r.rect)) << r.id;
        else
            EXPECT_EQ(rc.TopLeft(), CRect(r.rect).TopLeft());
        EXPECT_TRUE(controls[i]->GetStyle() & WS_CHILD) << r.id;
        EXPECT_EQ((controls[i]->GetStyle() & WS_VISIBLE) != 0, (r.style & WS_VISIBLE) != 0) << r.id;
    }
    EXPECT_TRUE(name.GetStyle() & ES_AUTOHSCROLL);
    // Rows with bitmap 0 are absent, and the rest come in table order.
    EXPECT_EQ(g_skinned, (std::vector<std::pair<UINT, UINT>>{{IDC_LABEL, 1640}, {IDOK, 2009}}));
    EXPECT_EQ(FindDlgControl(kControls, IDC_LIST), &kControls[3]);
    EXPECT_EQ(FindDlgControl(kControls, 4711), nullptr);

    // Shown again, the box keeps the windows it has.
    const HWND before = name.m_hWnd;
    ASSERT_TRUE(CreateDlgControls(&host, kControls, {&name, &label, &ok, &list, &kind, &sites, &tree}));
    EXPECT_EQ(name.m_hWnd, before);
}

// A table that does not match its objects creates nothing past the fault.
TEST(DlgControls, RefusesAMismatchedTable) {
    Host host;
    CEdit name;
    CButton notAStatic, ok;
    CStatic spare;
    // Two rows against one object: the count is refused before the first window is made.
    EXPECT_FALSE(CreateDlgControls(&host, std::span(kControls, 2), {&name}));
    EXPECT_FALSE(name.IsWindow());
    // Row 1 wants a static but gets a button. Row 0 already has its window and keeps it; row 2 is
    // not reached.
    EXPECT_FALSE(CreateDlgControls(&host, std::span(kControls, 3), {&name, &notAStatic, &ok}));
    EXPECT_TRUE(name.IsWindow());
    EXPECT_FALSE(notAStatic.IsWindow());
    EXPECT_FALSE(ok.IsWindow());
    EXPECT_FALSE(CreateDlgControls(nullptr, std::span(kControls, 1), {&spare}));
}
