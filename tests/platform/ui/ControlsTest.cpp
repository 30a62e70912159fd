/*
 * Drives the controls with simulated keys and mouse and checks both their state and what their
 * parent is told. Most tests put a control on a Host, which turns each notification into a Note;
 * the test then reads the notes in order of arrival. Host also answers back, with label verdicts,
 * row texts and tip texts, so data flows both ways. Input goes through Qt's event loop, so many
 * checks come after a Pump, and notes are cleared before a step whose own notifications matter.
 * Menus and rubber bands block while they run, so their input is put on a timer first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/Controls.h"
#include "support/UiTestSupport.h"
#include "resources/ResourceIds.h"

using namespace ztest;

namespace {

// A parent that keeps every notification it gets.
class Host : public CDialog {
public:
    // The structures behind a notification belong to its sender and need not outlive the call, so
    // what the tests need is copied here. Fields a code does not carry keep their defaults: item
    // -1 means that no row was named.
    struct Note {
        UINT id, code;
        int item = -1;
        std::string text;
        bool nullText = false;
        UINT oldState = 0, newState = 0;
        HTREEITEM hNew = nullptr;
        UINT_PTR idFrom = 0;
        UINT flags = 0;
    };
    std::vector<Note> notes;
    // The verdict on LVN_ENDLABELEDIT: TRUE takes the new label, FALSE keeps the old one.
    LRESULT labelResult = TRUE;
    std::string tipText = "from owner";

    Host() {
        Create(100);
        MoveWindow(40, 40, 400, 300);
        ShowAndWait(this);
    }
    // Keeps the order of arrival and repeats, so comparing with a list checks the number of
    // notifications as well as their order.
    std::vector<UINT> Codes(UINT id) const {
        std::vector<UINT> v;
        for (const Note& n : notes)
            if (n.id == id) v.push_back(n.code);
        return v;
    }

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        Note n;
        // A command packs the control's id into the low word and the notification code into the
        // high word.
        n.id = LOWORD(w), n.code = HIWORD(w);
        notes.push_back(n);
        return CDialog::OnCommand(w, l);
    }
    BOOL OnNotify(WPARAM, LPARAM l, LRESULT* res) override {
        // Each notification structure starts with an NMHDR, so the code can be read first and then
        // tells which larger structure l really points to.
        auto* hdr = reinterpret_cast<NMHDR*>(l);
        Note n;
        n.id = static_cast<UINT>(hdr->idFrom), n.code = hdr->code;
        n.idFrom = hdr->idFrom;
        switch (hdr->code) {
            case LVN_ITEMCHANGED: {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
                n.item = nm->iItem, n.oldState = nm->uOldState, n.newState = nm->uNewState;
                break;
            }
            case LVN_ENDLABELEDIT: {
                auto* di = reinterpret_cast<NMLVDISPINFO*>(l);
                n.item = di->item.iItem;
                // A cancelled edit sends a null pointer, which must stay apart from a label edited
                // to empty text; text is empty in both cases.
                n.nullText = di->item.pszText == nullptr;
                if (di->item.pszText) n.text = di->item.pszText;
                *res = labelResult;
                break;
            }
            case LVN_GETDISPINFO: {
                auto* di = reinterpret_cast<NMLVDISPINFO*>(l);
                n.item = di->item.iItem;
                // The text goes into the control's own buffer, no longer than cchTextMax. It names
                // its cell, so row 999999, column 1 reads "r999999c1" and a mixed-up row or column
                // shows.
                std::snprintf(di->item.pszText, static_cast<std::size_t>(di->item.cchTextMax), "r%dc%d",
                              di->item.iItem, di->item.iSubItem);
                break;
            }
            case TVN_SELCHANGED:
            case TVN_BEGINDRAG:
                // Both codes carry their item in itemNew: the one now selected, or the one being
                // dragged.
                n.hNew = reinterpret_cast<NMTREEVIEW*>(l)->itemNew.hItem;
                break;
            case TTN_NEEDTEXT: {
                auto* di = reinterpret_cast<NMTTDISPINFO*>(l);
                n.flags = di->uFlags;
                std::snprintf(di->szText, sizeof di->szText, "%s", tipText.c_str());
                break;
            }
            default:
                break;
        }
        // Added after the switch, so codes without a case of their own are kept too, with id and
        // code filled in.
        notes.push_back(n);
        return TRUE;
    }
};

// Refuses ':' the way the file-name edits refuse characters.
class NoColonEdit : public CEdit {
protected:
    // Returning without the base call drops the character: the text stays as it was and no
    // EN_CHANGE follows.
    void OnChar(UINT c, UINT r, UINT f) override {
        if (c == ':') return;
        CEdit::OnChar(c, r, f);
    }
};

// Counts the changes reflected to it, with how many the parent had heard of by then.
struct ReflectingEdit : CEdit {
    // Must be set before the first change, since OnReflectedChange uses it unchecked.
    Host* host = nullptr;
    std::vector<size_t> parentHeard;
    // Looks at id 385, so the edit has to be created with that id; with another one it would count
    // 0 each time.
    void OnReflectedChange() override { parentHeard.push_back(host->Codes(385).size()); }
};

}  // namespace

// The edit hears of its own change first, then the parent gets EN_CHANGE.
TEST(Controls, EditChangeIsReflectedBeforeTheParentHearsIt) {
    Host host;
    ReflectingEdit e;
    e.host = &host;
    ASSERT_TRUE(e.Create(WS_VISIBLE, CRect(10, 10, 200, 30), &host, 385));
    TypeText(&e, "ab");
    e.SetWindowText("xyz");
    // Typing "a" is reflected while the parent has heard of 0 changes, "b" after 1, and the whole
    // of "xyz" after 2, as one change. Had the parent been told first, this would read 1, 2, 3.
    EXPECT_EQ(e.parentHeard, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(host.Codes(385), (std::vector<UINT>{EN_CHANGE, EN_CHANGE, EN_CHANGE}));
}

TEST(Controls, EditFiltersCharactersAndReportsChanges) {
    Host host;
    NoColonEdit e;
    ASSERT_TRUE(e.Create(WS_VISIBLE, CRect(10, 10, 200, 30), &host, 383));
    TypeText(&e, "a:b");
    CString t;
    e.GetWindowText(t);
    EXPECT_EQ(t, "ab");
    // Three keys but two changes: the refused colon is not reported.
    EXPECT_EQ(host.Codes(383), (std::vector<UINT>{EN_CHANGE, EN_CHANGE}));

    CEdit digits;
    ASSERT_TRUE(digits.Create(WS_VISIBLE | ES_NUMBER | ES_PASSWORD, CRect(10, 40, 200, 60), &host, 384));
    digits.SetLimitText(3);
    // ES_NUMBER drops the dash and the point, which leaves 1, 2, 3 and 4; the limit of three then
    // refuses the 4.
    TypeText(&digits, "1-2.34");
    digits.GetWindowText(t);
    EXPECT_EQ(t, "123");
    EXPECT_EQ(static_cast<QLineEdit*>(digits.GetWidget())->echoMode(), QLineEdit::Password);
}

TEST(Controls, ComboReportsOnlyTheUsersChoice) {
    Host host;
    CComboBox cb;
    ASSERT_TRUE(cb.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(10, 10, 150, 200), &host, 50));
    cb.AddString("Beta");
    cb.AddString("alpha");
    cb.AddString("Gamma");
    // Sorting ignores case, so the rows are alpha, Beta, Gamma and the 77 goes to Beta. By byte
    // value the capitals would have come first.
    cb.SetItemData(1, 77);
    CString s;
    cb.GetLBText(0, s);
    EXPECT_EQ(s, "alpha");
    EXPECT_EQ(cb.SetCurSel(2), 2);
    // A selection made by code is not reported; the one CBN_SELCHANGE further down comes from the
    // key.
    EXPECT_TRUE(host.Codes(50).empty());
    cb.SetFocus();
    KeyClick(&cb, Qt::Key_Up);
    EXPECT_EQ(cb.GetCurSel(), 1);
    EXPECT_EQ(cb.GetItemData(1), 77u);
    EXPECT_EQ(host.Codes(50), std::vector<UINT>{CBN_SELCHANGE});
    // Starting at -1 searches from the first row, and case does not matter.
    EXPECT_EQ(cb.FindStringExact(-1, "GAMMA"), 2);
    EXPECT_EQ(cb.GetLBTextLen(9), CB_ERR);
}

TEST(Controls, ListControlItemsChecksAndNotifications) {
    Host host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(10, 10, 390, 200), &host, 60));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    list.InsertColumn(0, "Time", LVCFMT_LEFT, 100);
    list.InsertColumn(1, "Event", LVCFMT_LEFT, 150);
    for (int i = 0; i < 3; ++i) {
        CString t;
        t.Format("row %d", i);
        EXPECT_EQ(list.InsertItem(i, t), i);
        list.SetItemText(i, 1, "detail");
        // The values 100 to 102 are what the sort at the end compares.
        list.SetItemData(i, 100 + i);
    }
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(2, 0), "row 2");
    EXPECT_EQ(list.GetItemText(9, 0), "");  // out of range: empty, no crash
    // Filling the list may have notified the parent as well; from here on the notes belong to the
    // selection.
    host.notes.clear();

    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
    bool selected = false;
    // One action may send several change notes, so the loop looks for the one in which row 1 goes
    // from not selected to selected.
    for (const auto& x : host.notes)
        if (x.code == LVN_ITEMCHANGED && x.item == 1 && (x.newState & LVIS_SELECTED) &&
            !(x.oldState & LVIS_SELECTED))
            selected = true;
    EXPECT_TRUE(selected);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    POSITION pos = list.GetFirstSelectedItemPosition();
    // Returns the row at pos and moves pos on; null afterwards means that no further row is
    // selected.
    EXPECT_EQ(list.GetNextSelectedItem(pos), 1);
    EXPECT_EQ(pos, nullptr);

    list.SetCheck(2, TRUE);
    EXPECT_TRUE(list.GetCheck(2));
    EXPECT_FALSE(list.GetCheck(0));

    CRect r;
    // The click lands in the second column, so row 0 is selected there because of
    // LVS_EX_FULLROWSELECT. With LVS_SINGLESEL it takes the selection from row 1.
    ASSERT_TRUE(list.GetSubItemRect(0, 1, LVIR_BOUNDS, r));
    host.notes.clear();
    MouseClick(&list, CPoint(r.left + 5, (r.top + r.bottom) / 2));
    Pump();
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    bool click = false;
    for (const auto& x : host.notes)
        if (x.code == NM_CLICK) click = true;
    EXPECT_TRUE(click);

    // Sort by item data, largest first.
    list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }, 0);
    // Comparing 100 with 102 gives 2, which puts 100 behind. The text must travel with its data,
    // so "row 2" comes first along with 102.
    EXPECT_EQ(list.GetItemData(0), 102u);
    EXPECT_EQ(list.GetItemText(0, 0), "row 2");
}

// A list with LVS_OWNERDATA keeps a row count only: its texts come from the parent, asked for the rows
// it draws or is asked about; selection, hit tests and scrolling work on the rows as on items.
TEST(Controls, OwnerDataListAsksItsParentForTheRowsItShows) {
    Host host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA, CRect(10, 10, 390, 200),
                            &host, 62));
    list.InsertColumn(0, "Time", LVCFMT_LEFT, 100);
    list.InsertColumn(1, "Event", LVCFMT_LEFT, 150);
    ASSERT_TRUE(list.SetItemCount(1000000));
    EXPECT_EQ(list.GetItemCount(), 1000000);
    EXPECT_EQ(list.GetColumnCount(), 2);
    // There is no place to store a text, so inserting fails; SetItemCount sets the rows.
    EXPECT_EQ(list.InsertItem(0, "kept nowhere"), -1);
    EXPECT_EQ(list.GetItemText(999999, 1), "r999999c1");
    EXPECT_EQ(list.GetItemText(1000000, 0), "");  // past the rows: nothing asked
    // The text asked for above left a note for row 999999, which would spoil the highest row
    // counted below.
    host.notes.clear();
    EXPECT_FALSE(RenderWindow(&list).isNull());
    int asked = 0, highest = -1;
    for (const auto& x : host.notes)
        if (x.code == LVN_GETDISPINFO) ++asked, highest = std::max(highest, x.item);
    EXPECT_GT(asked, 0) << "the rows on screen are drawn with the parent's texts";
    // The list is 190 pixels high, so rows from 0 up to fewer than 50 fill it. Asking for all
    // million would make each paint crawl.
    EXPECT_LT(highest, 50) << "only rows on screen are asked for";

    RECT rc{};
    ASSERT_TRUE(list.GetItemRect(2, &rc, LVIR_BOUNDS));
    host.notes.clear();
    MouseClick(&list, CPoint(rc.left + 5, (rc.top + rc.bottom) / 2));
    Pump();
    // Selection and focus must arrive in one note, hence the comparison with both bits together.
    bool chosen = false;
    for (const auto& x : host.notes)
        if (x.code == LVN_ITEMCHANGED && x.item == 2 &&
            (x.newState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED))
            chosen = true;
    EXPECT_TRUE(chosen);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetSelectedCount(), 1u);

    // A row far down: selected, scrolled to, found again by a hit test at its place.
    list.SetItemState(500000, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(list.EnsureVisible(500000, FALSE));
    Pump();
    // The row has to be in view, so the top row can be just a screenful above it.
    EXPECT_GT(list.GetTopIndex(), 400000);
    EXPECT_EQ(list.GetItemState(500000, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), 0u);
    // Item rectangles are relative to the visible area, so this one is fetched after the scroll;
    // one from before would point elsewhere.
    ASSERT_TRUE(list.GetItemRect(500000, &rc, LVIR_BOUNDS));
    EXPECT_EQ(list.HitTest(CPoint(rc.left + 5, (rc.top + rc.bottom) / 2)), 500000);

    ASSERT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
}

TEST(Controls, ListLabelEditEndsWithTextOrNull) {
    // Return sends the typed text and the parent decides: TRUE gives "renamed", FALSE leaves
    // "old". Escape sends null and leaves "old" even though this parent would say TRUE.
    struct Case {
        Qt::Key key;
        LRESULT accept;
        bool nullText;
        const char* after;
    } cases[] = {{Qt::Key_Return, TRUE, false, "renamed"},
                 {Qt::Key_Return, FALSE, false, "old"},
                 {Qt::Key_Escape, TRUE, true, "old"}};
    for (const Case& c : cases) {
        Host host;
        host.labelResult = c.accept;
        CListCtrl list;
        ASSERT_TRUE(
            list.Create(WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS, CRect(10, 10, 390, 200), &host, 61));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
        list.InsertItem(0, "old");
        list.EditLabel(0);
        Pump();
        // The editor is a QLineEdit that the list makes for the edit, so it can be found once
        // EditLabel has run.
        auto* editor = list.GetWidget()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // With the old text selected, typing replaces it; otherwise the two would be joined.
        editor->selectAll();
        QTest::keyClicks(editor, "renamed");
        QTest::keyClick(editor, c.key);
        Pump();
        // Points into host.notes, so it holds as long as no further note is added.
        const Host::Note* end = nullptr;
        for (const auto& x : host.notes)
            if (x.code == LVN_ENDLABELEDIT) end = &x;
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->nullText, c.nullText);
        if (!c.nullText) {
            EXPECT_EQ(end->text, "renamed");
        }
        EXPECT_EQ(list.GetItemText(0, 0), c.after);
    }
}

TEST(Controls, TreeHandlesOrderHitTestAndNotifications) {
    Host host;
    CTreeCtrl tree;
    ASSERT_TRUE(
        tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(10, 10, 300, 280), &host, 20100));
    CImageList images;
    images.Create(16, 16, ILC_COLOR8 | ILC_MASK, 0, 4);
    // Seven pictures of 16 pixels side by side, numbers 0 to 6, which covers the highest one used
    // below.
    QImage strip(16 * 7, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    images.Add(strip, kColorKey);
    tree.SetImageList(&images, TVSIL_NORMAL);

    const HTREEITEM root = tree.InsertItem("Group", 1, 1);
    const HTREEITEM zulu = tree.InsertItem("zulu", 4, 4, root);
    const HTREEITEM alpha = tree.InsertItem("Alpha", 4, 4, root);
    const HTREEITEM ch = tree.InsertItem("CH01", 6, 6, alpha);
    // zulu was inserted first, so Alpha leads because of this sort; the child and sibling checks
    // rely on that.
    tree.SortChildren(root);
    tree.Expand(root, TVE_EXPAND);
    // Both levels are opened so that their rows are laid out; an item under a closed parent has no
    // place to hit.
    tree.Expand(alpha, TVE_EXPAND);
    EXPECT_EQ(tree.GetChildItem(root), alpha);
    EXPECT_EQ(tree.GetNextSiblingItem(alpha), zulu);
    EXPECT_EQ(tree.GetParentItem(ch), alpha);
    EXPECT_EQ(tree.GetParentItem(root), nullptr);
    EXPECT_EQ(tree.GetRootItem(), root);
    tree.SetItemImage(alpha, 5, 5);
    int img = 0, sel = 0;
    tree.GetItemImage(alpha, img, sel);
    EXPECT_EQ(img, 5);
    // The overlay number sits in its own bits of the state, and the mask confines the change to
    // them.
    tree.SetItemState(alpha, INDEXTOOVERLAYMASK(1), TVIS_OVERLAYMASK);
    EXPECT_EQ(tree.GetItemState(alpha, TVIS_OVERLAYMASK), INDEXTOOVERLAYMASK(1));

    host.notes.clear();
    tree.SelectItem(zulu);
    // Unlike the combo, the tree reports a selection made by code, and does so before SelectItem
    // returns: nothing is pumped in between.
    ASSERT_FALSE(host.notes.empty());
    EXPECT_EQ(host.notes.back().code, TVN_SELCHANGED);
    EXPECT_EQ(host.notes.back().hNew, zulu);

    Pump();
    CRect label;
    // TRUE asks for the label's rectangle and not the whole row's. That way a point 3 pixels
    // inside is on the label, and one 40 pixels past its right edge is on the same row but beside
    // the text.
    ASSERT_TRUE(tree.GetItemRect(alpha, &label, TRUE));
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(CPoint(label.left + 3, label.top + 3), &flags), alpha);
    EXPECT_TRUE(flags & TVHT_ONITEMLABEL);
    tree.HitTest(CPoint(label.right + 40, label.top + 3), &flags);
    EXPECT_TRUE(flags & TVHT_ONITEMRIGHT);

    // A drag from an item is reported as TVN_BEGINDRAG with that item.
    host.notes.clear();
    const CPoint start(label.left + 3, label.top + 3);
    MousePress(&tree, start);
    // A press alone is not yet a drag: the pointer has to travel some way with the button down,
    // here 10 and then 30 pixels in each direction.
    MouseMove(&tree, CPoint(start.x + 10, start.y + 10));
    MouseMove(&tree, CPoint(start.x + 30, start.y + 30));
    MouseRelease(&tree, CPoint(start.x + 30, start.y + 30));
    Pump();
    const Host::Note* drag = nullptr;
    for (const auto& x : host.notes)
        if (x.code == TVN_BEGINDRAG) drag = &x;
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->hNew, alpha);
    // A fast drag: the first move seen after the press is already outside the tree.
    host.notes.clear();
    CRect treeRect;
    tree.GetClientRect(&treeRect);
    MousePress(&tree, start);
    // No item lies under this point, so the one reported must come from where the button went
    // down.
    MouseMove(&tree, CPoint(treeRect.right + 40, treeRect.bottom + 40));
    MouseRelease(&tree, CPoint(treeRect.right + 40, treeRect.bottom + 40));
    Pump();
    drag = nullptr;
    for (const auto& x : host.notes)
        if (x.code == TVN_BEGINDRAG) drag = &x;
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->hNew, alpha);
    // The caller owns the image list it gets, so a unique_ptr takes it.
    std::unique_ptr<CImageList> dragImage(tree.CreateDragImage(alpha));
    ASSERT_TRUE(dragImage);
    EXPECT_EQ(dragImage->GetImageCount(), 1);

    // A deleted item's handle, and its children's, are dead: calls on them fail safely.
    EXPECT_TRUE(tree.DeleteItem(alpha));
    EXPECT_EQ(tree.GetItemText(alpha), "");
    EXPECT_FALSE(tree.SetItemText(ch, "x"));
    EXPECT_EQ(tree.GetChildItem(root), zulu);
    // Of four items, Alpha took CH01 with it; Group and zulu are left.
    EXPECT_EQ(tree.GetCount(), 2u);
}

TEST(Controls, ImageListCutsStripAndMasksMagenta) {
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    // A green line across the middle picture, on row 4; everything else stays magenta, the colour
    // to be masked.
    for (int x = 16; x < 32; ++x) strip.setPixel(x, 4, qRgb(0, 128, 0));
    CImageList list;
    list.Create(16, 16, ILC_COLOR8 | ILC_MASK, 3, 0);
    // Add returns the number of the first picture it made. A strip 48 wide gives three, 0 to 2, so
    // asking for 3 below yields a null image.
    EXPECT_EQ(list.Add(strip, kColorKey), 0);
    EXPECT_EQ(list.GetImageCount(), 3);
    const QImage one = list.GetImage(1);
    EXPECT_EQ(qAlpha(one.pixel(0, 0)), 0);
    EXPECT_EQ(one.pixel(3, 4), qRgb(0, 128, 0));
    EXPECT_TRUE(list.GetImage(3).isNull());

    CBitmap bmp;
    bmp.CreateCompatibleBitmap(nullptr, 20, 20);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // A memory DC draws into the bitmap selected into it, so this comes before the fill.
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 20, 20, RGB(10, 10, 10));
    EXPECT_TRUE(ImageList_Draw(&list, 1, &dc, 2, 2, ILD_TRANSPARENT));
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(10, 10, 10));  // masked: the background stays
    // The picture is drawn at (2, 2), so this is its pixel (3, 4), on the green line.
    EXPECT_EQ(dc.GetPixel(5, 6), RGB(0, 128, 0));
}

TEST(Controls, ToolTipTextByStringIdOrOwnerCallback) {
    Host host;
    CButton a, b;
    a.Create("a", WS_VISIBLE, CRect(10, 10, 50, 30), &host, 20040);
    b.Create("b", WS_VISIBLE, CRect(60, 10, 100, 30), &host, 20041);
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&host));
    tips.AddTool(&a, IDS_OK);
    tips.AddTool(&b, LPSTR_TEXTCALLBACK);
    // Set after AddTool, so the tip has to keep the id and look the text up when it is asked for.
    ResSetStringTable({{IDS_OK, "OK"}});
    CString t;
    tips.GetText(t, &a);
    EXPECT_EQ(t, "OK");
    ResSetStringTable({{IDS_OK, "Bestätigen"}});  // follows the language at show time
    tips.GetText(t, &a);
    EXPECT_EQ(t, "Bestätigen");
    host.tipText = std::string(120, 'x');  // longer than the buffer: cut, not overrun
    tips.GetText(t, &b);
    // The notification's text field holds 80 characters with the closing zero, so 79 of the 120
    // remain.
    EXPECT_EQ(t.GetLength(), 79);
    ASSERT_FALSE(host.notes.empty());
    EXPECT_EQ(host.notes.back().code, TTN_NEEDTEXT);
    EXPECT_TRUE(host.notes.back().flags & TTF_IDISHWND);
    // With TTF_IDISHWND the sender field holds the tool's window handle and not its control id. It
    // may be wider than a UINT, which is why Note keeps idFrom beside id.
    EXPECT_EQ(host.notes.back().idFrom, reinterpret_cast<UINT_PTR>(b.m_hWnd));
    ResSetStringTable({});
}

TEST(Controls, PopupMenuReturnsChoiceAndKeepsGreyedItemsOff) {
    Host host;
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 22020, "Connect   ");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 22021, "Live On   ");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 22022, "Remote Search   ");
    CImageList icons;
    icons.Create(16, 16, ILC_MASK, 1, 0);
    QImage i(16, 16, QImage::Format_RGB32);
    i.fill(Qt::red);
    icons.Add(i, kColorKey);
    EXPECT_TRUE(menu.SetItemImage(22022, &icons, 0));
    // The separator counts as an item, at position 2, and its id is 0.
    EXPECT_EQ(menu.GetMenuItemCount(), 4);
    EXPECT_EQ(menu.GetMenuItemID(2), 0u);
    EXPECT_TRUE(menu.GetMenuState(22021, MF_BYCOMMAND) & MF_GRAYED);
    menu.EnableMenuItem(22021, MF_BYCOMMAND | MF_ENABLED);
    EXPECT_FALSE(menu.GetMenuState(22021, MF_BYCOMMAND) & MF_GRAYED);

    // TrackPopupMenu does not return until the menu closes, so the choice is scheduled beforehand
    // and made from inside the menu's own event loop.
    QTimer::singleShot(50, [&] {
        QMenu* m = menu.GetQMenu();
        for (QAction* a : m->actions())
            if (a->text().startsWith("Remote")) m->setActiveAction(a);
        QTest::keyClick(m, Qt::Key_Return);
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 100, 100, &host), 22022);

    QTimer::singleShot(50, [&] {
        menu.GetQMenu()->setActiveAction(menu.GetQMenu()->actions().first());
        QTest::keyClick(menu.GetQMenu(), Qt::Key_Return);
    });
    // Without TPM_RETURNCMD the result just tells success, and the choice reaches the host as a
    // command. That may come after the menu has closed, so the test pumps until it is there.
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, 100, 100, &host));
    ASSERT_TRUE(PumpUntil([&] { return !host.Codes(22020).empty(); }));
}

TEST(Controls, RubberBandFollowsTheMouseUntilRelease) {
    Host host;
    CWnd grid;
    ASSERT_TRUE(grid.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(20, 20, 370, 280), &host, 1));
    Pump();
    // A drag to (120, 90) gives the rectangle from the start to there. One that ends where it
    // began is empty and counts as no choice, and Escape puts the rectangle back to the start
    // point, whatever was drawn.
    struct Case {
        CPoint to;
        bool escape;
        BOOL want;
        CRect rect;
    } cases[] = {{CPoint(120, 90), false, TRUE, CRect(10, 15, 120, 90)},
                 {CPoint(10, 15), false, FALSE, CRect(10, 15, 10, 15)},
                 {CPoint(200, 200), true, FALSE, CRect(10, 15, 10, 15)}};
    for (const Case& c : cases) {
        CRectTracker tr;
        // The tracking call below blocks until release or Escape, so the mouse is moved from a
        // timer. The captured locals are still alive then, as the timer fires inside that call.
        QTimer::singleShot(20, [&] {
            // This first move opens a rectangle in every case, so the empty results show that it
            // was closed again.
            MouseMove(&grid, CPoint(60, 40));
            MouseMove(&grid, c.to);
            if (c.escape)
                KeyClick(&grid, Qt::Key_Escape);
            else
                MouseRelease(&grid, c.to);
        });
        EXPECT_EQ(tr.TrackRubberBand(&grid, CPoint(10, 15), TRUE), c.want);
        EXPECT_EQ(tr.m_rect, c.rect);
    }
    const CRect box(10, 10, 50, 50);
    CRectTracker t(&box, CRectTracker::solidLine | CRectTracker::resizeInside);
    EXPECT_EQ(t.HitTest(CPoint(30, 30)), CRectTracker::hitMiddle);
    // The corner belongs to its handle, although a CRect does not count its right and bottom edges
    // as inside.
    EXPECT_EQ(t.HitTest(CPoint(50, 50)), CRectTracker::hitBottomRight);
    EXPECT_EQ(t.HitTest(CPoint(90, 90)), CRectTracker::hitNothing);
}
