/*
 * Implements a tree control on top of QTreeWidget, with handles that are running numbers instead
 * of pointers. Each number is stored in the Qt item under kIdRole and is also the key in m_items,
 * so HandleOf and Find translate between the two sides and a stale handle is simply not found.
 * Mouse input and selection changes become notifications to the parent. Code that changes the tree
 * raises m_bQuiet to silence the currentItemChanged handler, then brings m_hLastSel up to date and
 * notifies by itself where needed.
 */
#include "platform/ui/TreeCtrl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <memory>
#include <vector>
#include <utility>
#include <algorithm>

#include "platform/ui/ControlsPrivate.h"
#include "platform/ui/WndPrivate.h"

// The control's own record for one handle. The Qt tree owns q, so the record has to go whenever q
// is deleted. An overlay of 0 means none.
struct CTreeCtrl::Item {
    QTreeWidgetItem* q = nullptr;
    int image = 0, selImage = 0, overlay = 0;
    DWORD_PTR data = 0;
};

CTreeCtrl::CTreeCtrl() = default;
CTreeCtrl::~CTreeCtrl() {
    // Done here because the records and the last selection still exist at this point; they are
    // gone when the base class destructor runs.
    if (m_hWnd) DestroyWindow();
}

// Tells clicks from drags and reports them through the owning control. The owner is looked up by
// handle at each use, so events are still handled by Qt when there is no control to notify.
class ZTreeWidget : public QTreeWidget {
public:
    ZTreeWidget(QWidget* parent, HWND owner) : QTreeWidget(parent), m_owner(owner) {}
    CTreeCtrl* Owner() const { return dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(m_owner)); }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        m_press = e->position().toPoint();
        m_pressItem = itemAt(m_press);
        m_pressButton = e->button();
        m_dragSent = false;
        QTreeWidget::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        CTreeCtrl* o = Owner();
        // A drag starts once per press, and just when the press was on an item. The distance is
        // the sum of both axes: with a start distance of 10, moving 6 across and 4 down is enough.
        if (o && m_pressItem && !m_dragSent && (e->buttons() & (Qt::LeftButton | Qt::RightButton)) &&
            (e->position().toPoint() - m_press).manhattanLength() >= QApplication::startDragDistance() &&
            !(o->GetStyle() & TVS_DISABLEDRAGDROP)) {
            // Set before the notification, because the parent may process further mouse moves
            // while handling it.
            m_dragSent = true;
            // Mouse positions are relative to the viewport; adding its offset gives coordinates of
            // the whole widget, which the notification uses.
            o->SendBeginDrag(o->HandleOf(m_pressItem), m_press + viewport()->pos(),
                             m_pressButton == Qt::RightButton);
            return;
        }
        // Once a drag has been announced, Qt gets no more moves and so does not change the
        // selection along the way.
        if (!m_dragSent) QTreeWidget::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QTreeWidget::mouseReleaseEvent(e);
        // Copied before the reset below; a release that ends a drag must not be reported as a
        // click.
        const bool dragged = m_dragSent;
        m_pressItem = nullptr;
        m_dragSent = false;
        if (dragged) return;
        if (CTreeCtrl* o = Owner()) o->SendSimple(e->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QTreeWidget::mouseDoubleClickEvent(e);
        if (CTreeCtrl* o = Owner()) o->SendSimple(NM_DBLCLK);
    }

private:
    HWND m_owner;
    QPoint m_press;
    QTreeWidgetItem* m_pressItem = nullptr;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    bool m_dragSent = false;
};

static ZTreeWidget* TV(const CWnd* w) {
    return static_cast<ZTreeWidget*>(w->GetWidget());
}
// Lies above Qt::UserRole, so the id does not collide with the roles Qt uses for text, icon or
// font.
static const int kIdRole = Qt::UserRole + 7;

QWidget* CTreeCtrl::CreateWidget(QWidget* parent) {
    auto* t = new ZTreeWidget(parent, m_hWnd);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setRootIsDecorated(m_dwStyle & TVS_LINESATROOT);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setExpandsOnDoubleClick(true);
    t->setFrameShape(m_dwStyle & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
    return t;
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    if (!CWnd::Create("SysTreeView32", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    auto* t = TV(this);
    const HWND self = m_hWnd;
    // Handles changes of the current item that were not made under m_bQuiet. It captures the
    // window handle and looks the control up again when the signal arrives.
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [self](QTreeWidgetItem* now, QTreeWidgetItem*) {
        auto* p = dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(self));
        if (!p || p->m_bQuiet) return;
        const HTREEITEM hNew = now ? p->HandleOf(now) : nullptr;
        const HTREEITEM hOld = p->m_hLastSel;
        // Stored before notifying, so that a SelectItem call made by the parent in response
        // compares against the new selection.
        p->m_hLastSel = hNew;
        if (hNew != hOld) p->SendSelChanged(hOld, hNew, TVC_BYMOUSE);
    });
    return TRUE;
}

CTreeCtrl::Item* CTreeCtrl::Find(HTREEITEM h) const {
    const auto it = m_items.find(reinterpret_cast<std::uintptr_t>(h));
    return it == m_items.end() ? nullptr : it->second.get();
}

// Reads the id stored in the Qt item. An item that has none yet yields 0, which is the null
// handle.
HTREEITEM CTreeCtrl::HandleOf(const void* q) const {
    if (!q) return nullptr;
    return reinterpret_cast<HTREEITEM>(
        static_cast<const QTreeWidgetItem*>(q)->data(0, kIdRole).value<qulonglong>());
}

// Erases the records of an item and of everything below it, children first. It must run before the
// Qt item is deleted, because that deletes the children too and the ids are read from them.
void CTreeCtrl::Forget(void* q) {
    auto* item = static_cast<QTreeWidgetItem*>(q);
    for (int i = 0; i < item->childCount(); ++i) Forget(item->child(i));
    if (HandleOf(item) == m_hLastSel) m_hLastSel = nullptr;
    m_items.erase(reinterpret_cast<std::uintptr_t>(HandleOf(item)));
}

// Creates the Qt item, finds its place among the siblings, inserts it and then registers it under
// a new id. An unknown parent handle is refused with null instead of falling back to the root.
HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int nImage, int nSel, HTREEITEM hParent, HTREEITEM hAfter) {
    if (!GetWidget()) return nullptr;
    auto* t = TV(this);
    QTreeWidgetItem* parent = nullptr;
    if (hParent && hParent != TVI_ROOT) {
        Item* p = Find(hParent);
        if (!p) return nullptr;
        parent = p->q;
    }
    auto* q = new QTreeWidgetItem;
    q->setText(0, Q(text));
    const int count = parent ? parent->childCount() : t->topLevelItemCount();
    // The end is the default, and it also holds when hAfter is unknown or is not a child of this
    // parent.
    int at = count;
    if (hAfter == TVI_FIRST)
        at = 0;
    else if (hAfter == TVI_SORT) {
        // Steps past siblings that sort before the new text or equal it, which relies on them
        // being in order already. Inserting "Beta" into "Alpha", "beta", "Gamma" stops at index 2,
        // after its equal.
        at = 0;
        while (at < count && (parent ? parent->child(at) : t->topLevelItem(at))
                                     ->text(0)
                                     .compare(Q(text), Qt::CaseInsensitive) <= 0)
            ++at;
    } else if (hAfter && hAfter != TVI_LAST) {
        if (Item* a = Find(hAfter)) {
            const int idx = parent ? parent->indexOfChild(a->q) : t->indexOfTopLevelItem(a->q);
            if (idx >= 0) at = idx + 1;
        }
    }
    // The new item has no id until after the insertion, so a selection change signalled at this
    // moment would carry a null handle.
    m_bQuiet = true;
    if (parent)
        parent->insertChild(at, q);
    else
        t->insertTopLevelItem(at, q);
    m_bQuiet = false;
    // Numbers are not handed out again when an item is deleted, so an old handle does not come to
    // mean a newer item.
    const std::uintptr_t id = m_nextId++;
    q->setData(0, kIdRole, QVariant::fromValue<qulonglong>(id));
    auto rec = std::make_unique<Item>();
    rec->q = q, rec->image = nImage, rec->selImage = nSel;
    m_items[id] = std::move(rec);
    const auto h = reinterpret_cast<HTREEITEM>(id);
    // Has to follow the registration, since UpdateIcon finds the item through m_items.
    UpdateIcon(h);
    return h;
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM hParent, HTREEITEM hAfter) {
    return InsertItem(text, 0, 0, hParent, hAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM h) {
    // A null handle clears the whole tree just as TVI_ROOT does, so a caller must check a handle
    // from a failed lookup before passing it on.
    if (h == TVI_ROOT || h == nullptr) return DeleteAllItems();
    Item* it = Find(h);
    if (!it) return FALSE;
    QTreeWidgetItem* q = it->q;
    // Noted before Forget, which resets m_hLastSel when it meets the selected item.
    const bool wasSel = m_hLastSel == h;
    m_bQuiet = true;
    Forget(q);
    delete q;
    m_bQuiet = false;
    // The selection was the item itself or lay below it, and Qt may have moved to another item by
    // now. The last selection is synchronised either way, but the parent is notified just when the
    // deleted item itself was selected.
    if (wasSel || !Find(m_hLastSel)) {
        QTreeWidgetItem* cur = TV(this)->currentItem();
        const HTREEITEM now = cur ? HandleOf(cur) : nullptr;
        // The record for h is already erased, so the notification carries its handle but no image,
        // state or data.
        const HTREEITEM old = wasSel ? h : m_hLastSel;
        m_hLastSel = now;
        if (wasSel) SendSelChanged(old, now, TVC_UNKNOWN);
    }
    return TRUE;
}

// Drops the Qt items and their records together and sends no selection notification. The id
// counter is not reset, so handles from before stay unknown.
BOOL CTreeCtrl::DeleteAllItems() {
    m_bQuiet = true;
    TV(this)->clear();
    m_items.clear();
    m_hLastSel = nullptr;
    m_bQuiet = false;
    return TRUE;
}

UINT CTreeCtrl::GetCount() const {
    return static_cast<UINT>(m_items.size());
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    return TV(this)->topLevelItemCount() ? HandleOf(TV(this)->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM h) const {
    // For null or TVI_ROOT the first top-level item counts as the child.
    if (h == TVI_ROOT || !h) return GetRootItem();
    Item* it = Find(h);
    return it && it->q->childCount() ? HandleOf(it->q->child(0)) : nullptr;
}

// Top-level items have no parent item, so their index and count come from the tree itself. With
// three siblings, stepping by 1 from index 2 gives 3, which is out of range and returns null.
static QTreeWidgetItem* Sibling(QTreeWidget* t, QTreeWidgetItem* q, int step) {
    QTreeWidgetItem* p = q->parent();
    const int idx = (p ? p->indexOfChild(q) : t->indexOfTopLevelItem(q)) + step;
    const int count = p ? p->childCount() : t->topLevelItemCount();
    if (idx < 0 || idx >= count) return nullptr;
    return p ? p->child(idx) : t->topLevelItem(idx);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM h) const {
    Item* it = Find(h);
    return it ? HandleOf(Sibling(TV(this), it->q, 1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM h) const {
    Item* it = Find(h);
    return it ? HandleOf(Sibling(TV(this), it->q, -1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM h) const {
    Item* it = Find(h);
    return it && it->q->parent() ? HandleOf(it->q->parent()) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM h, UINT code) const {
    switch (code) {
        case TVGN_ROOT:
            return GetRootItem();
        case TVGN_NEXT:
            return GetNextSiblingItem(h);
        case TVGN_PREVIOUS:
            return GetPrevSiblingItem(h);
        case TVGN_PARENT:
            return GetParentItem(h);
        case TVGN_CHILD:
            return GetChildItem(h);
        case TVGN_CARET:
            return GetSelectedItem();
        default:
            return nullptr;
    }
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    QTreeWidgetItem* cur = TV(this)->currentItem();
    return cur ? HandleOf(cur) : nullptr;
}

// Null clears the selection, while an unknown handle fails and changes nothing. The Qt signal is
// silenced and the notification sent from here, so the parent hears of a change once, and not at
// all when the item was already selected.
BOOL CTreeCtrl::SelectItem(HTREEITEM h) {
    Item* it = h ? Find(h) : nullptr;
    if (h && !it) return FALSE;
    const HTREEITEM old = m_hLastSel;
    m_bQuiet = true;
    TV(this)->setCurrentItem(it ? it->q : nullptr);
    m_bQuiet = false;
    m_hLastSel = h;
    if (old != h) SendSelChanged(old, h, TVC_UNKNOWN);
    return TRUE;
}

BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM h) {
    Item* it = Find(h);
    if (!it) return FALSE;
    TV(this)->scrollToItem(it->q, QAbstractItemView::PositionAtTop);
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM h) {
    Item* it = Find(h);
    if (!it) return FALSE;
    TV(this)->scrollToItem(it->q);
    return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM h) const {
    Item* it = Find(h);
    return it && it->q->childCount() > 0;
}

BOOL CTreeCtrl::Expand(HTREEITEM h, UINT code) {
    Item* it = Find(h);
    if (!it) return FALSE;
    // A code other than expand or toggle collapses the item.
    const bool open = code == TVE_EXPAND || (code == TVE_TOGGLE && !it->q->isExpanded());
    it->q->setExpanded(open);
    return TRUE;
}

// Children in alphabetical order, case-insensitive, as the tree control sorts.
BOOL CTreeCtrl::SortChildren(HTREEITEM h) {
    auto* t = TV(this);
    m_bQuiet = true;
    // Remembered because Qt picks another current item while items are taken out of the tree.
    QTreeWidgetItem* cur = t->currentItem();
    if (!h || h == TVI_ROOT) {
        std::vector<QTreeWidgetItem*> v;
        std::vector<bool> open;
        while (t->topLevelItemCount()) {
            // An item loses its expanded state when it leaves the tree, so the state is saved here
            // and set again after the item is back.
            open.push_back(t->topLevelItem(0)->isExpanded());
            v.push_back(t->takeTopLevelItem(0));
        }
        // Sorts indexes and not the items, so that v and open stay paired. The texts "b", "A", "c"
        // give the order 1, 0, 2; a stable sort leaves equal texts as they were.
        std::vector<size_t> order(v.size());
        for (size_t i = 0; i < v.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return v[a]->text(0).compare(v[b]->text(0), Qt::CaseInsensitive) < 0;
        });
        for (size_t i : order) {
            t->addTopLevelItem(v[i]);
            v[i]->setExpanded(open[i]);
        }
    } else {
        Item* it = Find(h);
        if (!it) {
            // The flag must also be lowered on this early exit, or later selection changes by the
            // user would go unreported.
            m_bQuiet = false;
            return FALSE;
        }
        it->q->sortChildren(0, Qt::AscendingOrder);
    }
    if (cur) t->setCurrentItem(cur);
    m_bQuiet = false;
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM h) const {
    Item* it = Find(h);
    return it ? C(it->q->text(0)) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM h, LPCSTR text) {
    Item* it = Find(h);
    if (!it) return FALSE;
    it->q->setText(0, Q(text));
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM h, int& n, int& sel) const {
    Item* it = Find(h);
    if (!it) return FALSE;
    n = it->image, sel = it->selImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM h, int n, int sel) {
    Item* it = Find(h);
    if (!it) return FALSE;
    it->image = n, it->selImage = sel;
    UpdateIcon(h);
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM h) const {
    Item* it = Find(h);
    return it ? it->data : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM h, DWORD_PTR data) {
    Item* it = Find(h);
    if (!it) return FALSE;
    it->data = data;
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM h, UINT mask) const {
    Item* it = Find(h);
    if (!it) return 0;
    // Puts the overlay number into bits 8 to 11, so overlay 2 appears as 0x200.
    UINT s = INDEXTOOVERLAYMASK(static_cast<UINT>(it->overlay));
    if (it->q->isSelected() || TV(this)->currentItem() == it->q) s |= TVIS_SELECTED;
    if (it->q->isExpanded()) s |= TVIS_EXPANDED;
    if (it->q->font(0).bold()) s |= TVIS_BOLD;
    return s & mask;
}

// Changes just the states named in mask, taking their new values from state.
BOOL CTreeCtrl::SetItemState(HTREEITEM h, UINT state, UINT mask) {
    Item* it = Find(h);
    if (!it) return FALSE;
    if (mask & TVIS_OVERLAYMASK) {
        // Reverses the shift made in GetItemState: 0x200 becomes overlay 2. The icon has the
        // overlay painted in, so it must be rebuilt.
        it->overlay = static_cast<int>((state & TVIS_OVERLAYMASK) >> 8);
        UpdateIcon(h);
    }
    if (mask & TVIS_EXPANDED) it->q->setExpanded(state & TVIS_EXPANDED);
    if (mask & TVIS_BOLD) {
        QFont f = it->q->font(0);
        f.setBold(state & TVIS_BOLD);
        it->q->setFont(0, f);
    }
    // Selection can be set this way but not removed. It comes last because SelectItem may notify
    // the parent, whose handler could delete the item that the lines above still use.
    if ((mask & TVIS_SELECTED) && (state & TVIS_SELECTED)) SelectItem(h);
    return TRUE;
}

// Rebuilds the Qt icon from the image list, with one picture for the normal and one for the
// selected state. It has to be called after a change of image, overlay or list, since the pixmaps
// are copies.
void CTreeCtrl::UpdateIcon(HTREEITEM h) {
    Item* it = Find(h);
    if (!it) return;
    if (!m_pImageList) {
        it->q->setIcon(0, QIcon());
        return;
    }
    auto compose = [&](int n) {
        QImage img = m_pImageList->GetImage(n);
        if (img.isNull()) return QPixmap();
        // Overlay 0 means none and gives -1, which skips the painting below.
        const int ov = it->overlay ? m_pImageList->GetOverlayImage(it->overlay) : -1;
        if (ov >= 0) {
            QPainter p(&img);
            p.drawImage(0, 0, m_pImageList->GetImage(ov));
        }
        return QPixmap::fromImage(img);
    };
    QIcon icon;
    const QPixmap normal = compose(it->image), sel = compose(it->selImage);
    // An image number without a picture adds nothing, so the icon may end up with one state or
    // none.
    if (!normal.isNull()) icon.addPixmap(normal, QIcon::Normal);
    if (!sel.isNull()) icon.addPixmap(sel, QIcon::Selected);
    it->q->setIcon(0, icon);
}

// The list is not owned by the control. It must stay alive while it is set, because icons and drag
// images are built from it later; the previous list goes back to the caller.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int) {
    CImageList* old = std::exchange(m_pImageList, list);
    if (list) TV(this)->setIconSize(QSize(list->GetImageSize().cx, list->GetImageSize().cy));
    for (const auto& [id, item] : m_items) UpdateIcon(reinterpret_cast<HTREEITEM>(id));
    return old;
}

// Gives the item's rectangle in client coordinates, for the row or just its text. It fails for an
// item that has no area on screen, such as one under a collapsed parent.
BOOL CTreeCtrl::GetItemRect(HTREEITEM h, RECT* rc, BOOL bTextOnly) const {
    Item* it = Find(h);
    if (!it || !rc) return FALSE;
    auto* t = TV(this);
    QRect r = t->visualItemRect(it->q);
    if (r.isEmpty()) return FALSE;
    if (bTextOnly) {
        // Skips the icon and a gap of 4: with icons 16 wide the text part begins 20 pixels after
        // the row's left edge. HitTest uses the same sums, so the two must change together.
        const int icon = m_pImageList ? t->iconSize().width() + 4 : 0;
        r.setLeft(r.left() + icon);
        r.setWidth(t->fontMetrics().horizontalAdvance(it->q->text(0)) + 6);
    }
    // Moves from viewport to client coordinates. QRect's right and bottom are inclusive, hence the
    // + 1 below: left 10 and width 50 give a right of 59 and a RECT edge of 60.
    r.translate(t->viewport()->pos());
    *rc = CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    auto* t = TV(this);
    // The opposite of the shift in GetItemRect, because itemAt and visualItemRect work in viewport
    // coordinates.
    const QPoint vp = QPoint(pt.x, pt.y) - t->viewport()->pos();
    QTreeWidgetItem* q = t->itemAt(vp);
    UINT flags = TVHT_NOWHERE;
    HTREEITEM h = nullptr;
    if (q) {
        h = HandleOf(q);
        const QRect r = t->visualItemRect(q);
        const int icon = m_pImageList ? t->iconSize().width() + 4 : 0;
        const int textRight = r.left() + icon + t->fontMetrics().horizontalAdvance(q->text(0)) + 6;
        // The indentation lies left of the item's rectangle, and the step next to it holds the
        // expand button if there are children. With left 40 and an indentation of 20, x from 20 to
        // 39 is the button and smaller values are indent.
        if (vp.x() < r.left())
            flags = q->childCount() && vp.x() >= r.left() - t->indentation() ? TVHT_ONITEMBUTTON
                                                                             : TVHT_ONITEMINDENT;
        else if (vp.x() < r.left() + icon)
            flags = TVHT_ONITEMICON;
        else if (vp.x() < textRight)
            flags = TVHT_ONITEMLABEL;
        else
            flags = TVHT_ONITEMRIGHT;
    }
    if (pFlags) *pFlags = flags;
    return h;
}

// Paints the item's icon and text into a new image list holding one picture. The list is allocated
// here and the caller has to delete it; an unknown handle returns null.
CImageList* CTreeCtrl::CreateDragImage(HTREEITEM h) {
    Item* it = Find(h);
    if (!it) return nullptr;
    const QFontMetrics fm(TV(this)->font());
    const QString text = it->q->text(0);
    const int icon = m_pImageList ? m_pImageList->GetImageSize().cx : 0;
    // An icon of 16 and a text of 50 pixels make 16 + 2 + 50 + 4 = 72. The 2 is the gap after the
    // icon and is left out when there is no list.
    const int w = icon + (icon ? 2 : 0) + fm.horizontalAdvance(text) + 4;
    const int hgt = std::max(fm.height() + 2, m_pImageList ? m_pImageList->GetImageSize().cy : 0);
    QImage img(w, hgt, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with img before the picture
        // is added to the list.
        QPainter p(&img);
        if (m_pImageList)
            p.drawImage(0, (hgt - m_pImageList->GetImageSize().cy) / 2, m_pImageList->GetImage(it->image));
        p.setPen(Qt::black);
        p.setFont(TV(this)->font());
        p.drawText(QRect(icon + (icon ? 2 : 0), 0, w, hgt), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    auto* list = new CImageList;
    list->Create(w, hgt, ILC_COLOR32, 1, 0);
    list->Add(img, kColorKey);
    return list;
}

BOOL CTreeCtrl::SetBkColor(COLORREF c) {
    return SetRole(GetWidget(), QPalette::Base, c), TRUE;
}
BOOL CTreeCtrl::SetTextColor(COLORREF c) {
    return SetRole(GetWidget(), QPalette::Text, c), TRUE;
}

// For a null or already deleted handle just hItem is set and the mask stays as it was, so a
// receiver should check the mask before reading the other fields.
void CTreeCtrl::FillItem(TVITEM& tv, HTREEITEM h) const {
    tv.hItem = h;
    if (Item* it = Find(h)) {
        tv.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tv.lParam = static_cast<LPARAM>(it->data);
        tv.iImage = it->image;
        tv.iSelectedImage = it->selImage;
        tv.state = GetItemState(h, 0xFFFF);
    }
}

void CTreeCtrl::SendSelChanged(HTREEITEM hOld, HTREEITEM hNew, UINT action) {
    NMTREEVIEW nm;
    nm.hdr.code = TVN_SELCHANGED;
    nm.action = action;
    FillItem(nm.itemOld, hOld);
    FillItem(nm.itemNew, hNew);
    NotifyParent(&nm.hdr);
}

// Carries the code but no item, so a parent that needs the item under the mouse has to find it,
// for example with HitTest.
void CTreeCtrl::SendSimple(UINT code) {
    NMHDR hdr;
    hdr.code = code;
    NotifyParent(&hdr);
}

// Fills itemNew but not itemOld. The point is in the same client coordinates that HitTest takes.
void CTreeCtrl::SendBeginDrag(HTREEITEM h, const QPoint& clientPos, bool right) {
    NMTREEVIEW nm;
    nm.hdr.code = right ? TVN_BEGINRDRAG : TVN_BEGINDRAG;
    FillItem(nm.itemNew, h);
    nm.ptDrag = POINT{clientPos.x(), clientPos.y()};
    NotifyParent(&nm.hdr);
}
