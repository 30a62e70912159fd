/*
 * Runs the Win32 list view calls on one of two Qt views: a QTreeWidget that stores its rows as
 * items, or, for LVS_OWNERDATA, a QTreeView whose model has only a row count and headings and asks
 * the parent for each text. Methods pick their branch by the kind of widget that was built. Qt's
 * selection signals are compared with m_lastState, the state last noted for each row, and the
 * differences go to the parent as LVN_ITEMCHANGED. m_bQuiet silences this during internal changes,
 * and row changes must keep m_lastState in step with the rows.
 */
#include "platform/ui/ListCtrl.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <string>
#include <vector>
#include <utility>
#include <algorithm>
#include <cstring>

#include "platform/ui/ControlsPrivate.h"
#include "platform/ui/WndPrivate.h"

// What both kinds of list widget share of the owner's private side.
struct ZListRows {
    static void DrawOwnerRow(const QTreeView* view, CListCtrl* owner, QPainter* painter,
                             const QStyleOptionViewItem& option, const QModelIndex& index);
    // viewportPos stays in viewport coordinates here; SendActivate makes the shift to client
    // coordinates.
    static void Activate(CListCtrl* owner, UINT code, const QPoint& viewportPos) {
        owner->SendActivate(code, viewportPos);
    }
};

// An owner-drawn row: the owner's DrawItem in client coordinates.
void ZListRows::DrawOwnerRow(const QTreeView* view, CListCtrl* owner, QPainter* painter,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
    QWidget* viewport = view->viewport();
    CDC dc;
    // The painter belongs to Qt's paint pass and is only lent to dc, so DetachPainter must run
    // before dc goes out of scope.
    dc.AttachPainter(painter, viewport);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = static_cast<UINT>(owner->GetDlgCtrlID());
    dis.itemID = static_cast<UINT>(index.row());
    // ODS_FOCUS also needs the view to have the keyboard focus, unlike LVIS_FOCUSED in
    // GetItemState, which only looks at the current row.
    const bool sel = view->selectionModel()->isSelected(index);
    dis.itemState = (sel ? UINT(ODS_SELECTED) : 0u) |
                    (view->currentIndex().row() == index.row() && view->hasFocus() ? UINT(ODS_FOCUS) : 0u);
    dis.hwndItem = owner->m_hWnd;
    dis.hDC = &dc;
    // Rows are drawn in viewport coordinates; the owner works in client coordinates.
    const QPoint off = viewport->pos();
    // The origin undoes the shift made to the row rectangle. With the viewport at (0, 24) below
    // the header, a row at viewport y 40 is given to DrawItem as 64, and the origin of -24 brings
    // its drawing back to 40.
    dc.SetViewportOrg(-off.x(), -off.y());
    const QRect r = option.rect.translated(off);
    // QRect::bottom() is the last line inside while RECT's bottom is the first one outside, hence
    // the + 1: a 20 pixel row at 64 has bottom() 83 and rcItem.bottom 84.
    dis.rcItem = CRect(r.left(), r.top(), r.left() + viewport->width() + off.x(), r.bottom() + 1);
    owner->DrawItem(&dis);
    dc.DetachPainter();
}

// The view for rows stored as items. It keeps the owner's handle and looks the CListCtrl up at
// each event; when the lookup gives null, Qt's own handling still runs but nothing is reported.
class ZListWidget : public QTreeWidget {
public:
    ZListWidget(QWidget* parent, HWND owner) : QTreeWidget(parent), m_owner(owner) {}
    CListCtrl* Owner() const { return dynamic_cast<CListCtrl*>(CWnd::FromHandle(m_owner)); }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        CListCtrl* owner = Owner();
        // The style is read at each paint, so rows are drawn by Qt or by the owner according to
        // the style at that moment.
        if (!owner || !(owner->GetStyle() & LVS_OWNERDRAWFIXED)) {
            QTreeWidget::drawRow(painter, option, index);
            return;
        }
        ZListRows::DrawOwnerRow(this, owner, painter, option, index);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Qt handles the release first, so a parent that reads the selection in NM_CLICK or
        // NM_RCLICK sees the result of the click.
        QTreeWidget::mouseReleaseEvent(e);
        if (CListCtrl* o = Owner())
            o->SendActivate(e->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK, e->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QTreeWidget::mouseDoubleClickEvent(e);
        if (CListCtrl* o = Owner()) o->SendActivate(NM_DBLCLK, e->position().toPoint());
    }
    // The parent decides whether an edited label is kept: a nonzero answer to LVN_ENDLABELEDIT
    // lets Qt write the text into the item, and zero leaves the old text. The edited row is taken
    // to be the current one, which EditLabel sees to.
    void commitData(QWidget* editor) override {
        CListCtrl* o = Owner();
        auto* le = qobject_cast<QLineEdit*>(editor);
        if (!o || !le) {
            QTreeWidget::commitData(editor);
            return;
        }
        const CString text = C(le->text());
        if (o->CommitLabel(currentIndex().row(), &text)) QTreeWidget::commitData(editor);
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        // Qt gives this hint when an edit is cancelled, as with Escape. The parent is then told
        // with a null text, and its answer is not used.
        if (hint == QAbstractItemDelegate::RevertModelCache)
            if (CListCtrl* o = Owner()) o->CommitLabel(currentIndex().row(), nullptr);
        QTreeWidget::closeEditor(editor, hint);
    }

private:
    HWND m_owner;
};

// The cast is unchecked, so callers must first rule out the LVS_OWNERDATA view through OD or
// OwnerData. Without a widget the result is null.
static ZListWidget* LV(const CWnd* w) {
    return static_cast<ZListWidget*>(w->GetWidget());
}

// ---- LVS_OWNERDATA: rows without items, their texts asked of the list's parent

// The rows and the column headings; a cell's text is the owner's GetItemText.
class ZOwnerDataModel : public QAbstractTableModel {
public:
    ZOwnerDataModel(QObject* parent, HWND owner) : QAbstractTableModel(parent), m_owner(owner) {}
    // Rows have no children, which keeps the table flat inside a tree view.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_heads.size());
    }
    // Nothing is cached: each request for a display text goes through GetItemText and so sends
    // LVN_GETDISPINFO to the parent. Other roles get an empty value without asking.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        auto* o = dynamic_cast<CListCtrl*>(CWnd::FromHandle(m_owner));
        return o ? Q(o->GetItemText(index.row(), index.column())) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_heads.size())) return {};
        if (role == Qt::DisplayRole) return m_heads[static_cast<std::size_t>(section)].first;
        if (role == Qt::TextAlignmentRole) return m_heads[static_cast<std::size_t>(section)].second;
        return {};
    }
    // Rows are added or dropped at the end, between the begin and end calls that keep the view and
    // its selection in step. From 5 to 8 inserts rows 5 to 7, and from 8 to 5 removes the same
    // rows. An equal count must return early, because it would give a range that ends before it
    // starts.
    void SetRows(int n) {
        n = std::max(0, n);
        if (n == m_rows) return;
        if (n > m_rows) {
            beginInsertRows(QModelIndex(), m_rows, n - 1);
            m_rows = n;
            endInsertRows();
        } else {
            beginRemoveRows(QModelIndex(), n, m_rows - 1);
            m_rows = n;
            endRemoveRows();
        }
    }
    int Rows() const { return m_rows; }
    // The caller must have brought the position into the range 0 to the column count; it is not
    // checked here. RemoveColumn likewise relies on DeleteColumn's test.
    void InsertColumn(int at, const QString& head, int align) {
        beginInsertColumns(QModelIndex(), at, at);
        m_heads.insert(m_heads.begin() + at, {head, align});
        endInsertColumns();
    }
    void RemoveColumn(int at) {
        beginRemoveColumns(QModelIndex(), at, at);
        m_heads.erase(m_heads.begin() + at);
        endRemoveColumns();
    }

private:
    HWND m_owner;
    int m_rows = 0;
    // Heading text and Qt alignment flags for each column; its size is the column count.
    std::vector<std::pair<QString, int>> m_heads;
};

class ZOwnerDataList : public QTreeView {
public:
    ZOwnerDataList(QWidget* parent, HWND owner) : QTreeView(parent), m_owner(owner), m_model(this, owner) {
        setModel(&m_model);
    }
    CListCtrl* Owner() const { return dynamic_cast<CListCtrl*>(CWnd::FromHandle(m_owner)); }
    ZOwnerDataModel& Model() { return m_model; }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        CListCtrl* owner = Owner();
        if (!owner || !(owner->GetStyle() & LVS_OWNERDRAWFIXED)) {
            QTreeView::drawRow(painter, option, index);
            return;
        }
        ZListRows::DrawOwnerRow(this, owner, painter, option, index);
    }
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    HWND m_owner;
    // As a member, the model is destroyed before the QTreeView base and takes itself off the
    // view's list of children, so Qt doesn't delete it a second time.
    ZOwnerDataModel m_model;
};

// The view both kinds of list are.
static QTreeView* TV(const CWnd* w) {
    return static_cast<QTreeView*>(w->GetWidget());
}
// Gives null both for a list with items and when there is no widget, so a null result alone
// doesn't prove that LV can be used.
static ZOwnerDataList* OD(const CListCtrl* w) {
    return dynamic_cast<ZOwnerDataList*>(w->GetWidget());
}

// Before the widget exists the style decides, which is what CreateWidget needs. Afterwards the
// widget that was built decides, so a later change of the style bit doesn't send calls to the
// wrong kind of view.
bool CListCtrl::OwnerData() const {
    return GetWidget() ? OD(this) != nullptr : (m_dwStyle & LVS_OWNERDATA) != 0;
}

QWidget* CListCtrl::CreateWidget(QWidget* parent) {
    // m_hWnd has to be set by now, since the widget keeps it to find its owner.
    QTreeView* t = OwnerData() ? static_cast<QTreeView*>(new ZOwnerDataList(parent, m_hWnd))
                               : static_cast<QTreeView*>(new ZListWidget(parent, m_hWnd));
    t->setRootIsDecorated(false);
    t->setItemsExpandable(false);
    // Qt can then measure one row for all of them, which matters in long lists. Scroll and
    // GetCountPerPage also take row 0's height as the height of each row.
    t->setUniformRowHeights(true);
    t->setAllColumnsShowFocus(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode((m_dwStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                    : QAbstractItemView::ExtendedSelection);
    // Clicks and keys start no edit; EditLabel opens the editor itself.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A QTreeWidget starts with one column. Setting 0 makes the first InsertColumn create column 0
    // instead of a second one.
    if (!OwnerData()) static_cast<ZListWidget*>(t)->setColumnCount(0);
    t->header()->setStretchLastSection(false);
    // Fixed sections keep the order on screen equal to the column index, which GetSubItemRect
    // relies on when it adds up widths from the left.
    t->header()->setSectionsMovable(false);
    t->setHeaderHidden(m_dwStyle & LVS_NOCOLUMNHEADER);
    t->setFrameShape(m_dwStyle & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
    return t;
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    if (!CWnd::Create("SysListView32", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    // The handlers below keep this handle and look the object up each time, as the parent's code
    // may destroy the list between two signals.
    const HWND self = m_hWnd;
    if (ZOwnerDataList* od = OD(this)) {
        // Only the rows a change names are compared: a full pass would cost every row per click.
        QItemSelectionModel* sm = od->selectionModel();
        auto rowsOf = [](const QItemSelection& sel, std::vector<int>& rows) {
            for (const QItemSelectionRange& r : sel)
                for (int i = r.top(); i <= r.bottom(); ++i) rows.push_back(i);
        };
        // Collects the rows that were selected or deselected plus the current row. When the
        // selection moves from row 3 to row 7 the list is 7, 3, 7; the second 7 sends nothing,
        // because m_lastState already has its new state.
        QObject::connect(sm, &QItemSelectionModel::selectionChanged, od,
                         [self, od, rowsOf](const QItemSelection& on, const QItemSelection& off) {
                             auto* p = dynamic_cast<CListCtrl*>(CWnd::FromHandle(self));
                             if (!p) return;
                             std::vector<int> rows;
                             rowsOf(on, rows);
                             rowsOf(off, rows);
                             rows.push_back(od->currentIndex().row());
                             p->OwnerDataStatesChanged(rows);
                         });
        // Needed as well because the focus can move without a change of selection. An invalid
        // index has row -1, which OwnerDataStatesChanged skips.
        QObject::connect(sm, &QItemSelectionModel::currentChanged, od,
                         [self](const QModelIndex& now, const QModelIndex& was) {
                             if (auto* p = dynamic_cast<CListCtrl*>(CWnd::FromHandle(self)))
                                 p->OwnerDataStatesChanged({was.row(), now.row()});
                         });
    }
    auto* t = TV(this);
    if (!OwnerData()) {
    // Compares each row with its last noted state and reports those that differ. A click can raise
    // both selectionChanged and currentChanged; whichever comes second finds nothing new and stays
    // silent.
    auto changed = [self] {
        auto* p = dynamic_cast<CListCtrl*>(CWnd::FromHandle(self));
        if (!p || p->m_bQuiet) return;
        const int n = p->GetItemCount();
        p->m_lastState.resize(static_cast<size_t>(n), 0);
        // The parent's handler may destroy the list, so the handle is tested before p is used
        // again.
        for (int i = 0; i < n && ::IsWindow(self); ++i) {
            const UINT now = p->GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK);
            const UINT was = p->m_lastState[static_cast<size_t>(i)];
            // Stored before the parent is told: if its handler changes the selection and this code
            // runs again inside the call, the same change isn't reported twice.
            p->m_lastState[static_cast<size_t>(i)] = now;
            if (now != was) p->SendItemChanged(i, was, now);
        }
    };
    QObject::connect(t->selectionModel(), &QItemSelectionModel::selectionChanged, t, changed);
    QObject::connect(t->selectionModel(), &QItemSelectionModel::currentChanged, t, changed);
    // Ticking a check box changes the item but not the selection, so only this signal brings the
    // new state image to the parent.
    QObject::connect(LV(this), &QTreeWidget::itemChanged, t, changed);
    }
    // The list's own scroll bars report to it as WM_HSCROLL / WM_VSCROLL.
    for (const bool vert : {false, true}) {
        QScrollBar* bar = vert ? t->verticalScrollBar() : t->horizontalScrollBar();
        // Fires on each change of the value, whether by the user or by code such as Scroll and
        // EnsureVisible. The new position travels in the high word of WPARAM.
        QObject::connect(bar, &QScrollBar::valueChanged, t, [self, vert](int v) {
            if (CWnd* p = CWnd::FromHandle(self))
                p->SendMessage(vert ? WM_VSCROLL : WM_HSCROLL,
                               MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(v)), 0);
        });
    }
    return TRUE;
}

// Does for LVS_OWNERDATA what the full comparison does for items, but only for the rows named.
// Duplicates are harmless, since a row's new state is stored before it is reported.
void CListCtrl::OwnerDataStatesChanged(const std::vector<int>& rows) {
    if (m_bQuiet) return;
    const HWND self = m_hWnd;
    const int n = GetItemCount();
    m_lastState.resize(static_cast<size_t>(n), 0);
    for (int i : rows) {
        // The order of these tests matters. IsWindow comes before m_lastState because a handler
        // may have destroyed the list, and the size is tested again because a handler may have
        // shortened it through SetItemCount.
        if (i < 0 || i >= n || !::IsWindow(self) || i >= static_cast<int>(m_lastState.size())) continue;
        const UINT now = GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED);
        const UINT was = m_lastState[static_cast<size_t>(i)];
        m_lastState[static_cast<size_t>(i)] = now;
        if (now != was) SendItemChanged(i, was, now);
    }
}

void CListCtrl::SendItemChanged(int nItem, UINT oldState, UINT newState) {
    NMLISTVIEW nm;
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = nItem;
    nm.uChanged = LVIF_STATE;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    // Is 0 for an LVS_OWNERDATA list, where rows carry no item data.
    nm.lParam = static_cast<LPARAM>(GetItemData(nItem));
    NotifyParent(&nm.hdr);
}

// Turns a mouse position into a row and column and tells the parent. A click below the last row is
// sent too, with iItem -1 and iSubItem 0.
void CListCtrl::SendActivate(UINT code, const QPoint& vp) {
    NMITEMACTIVATE nm;
    nm.hdr.code = code;
    // SubItemHitTest expects client coordinates, so the viewport's offset, such as the header's
    // height, is added here and taken off again there.
    const QPoint client = vp + TV(this)->viewport()->pos();
    LVHITTESTINFO hit;
    hit.pt = POINT{client.x(), client.y()};
    SubItemHitTest(&hit);
    nm.iItem = hit.iItem;
    nm.iSubItem = hit.iSubItem;
    nm.ptAction = hit.pt;
    NotifyParent(&nm.hdr);
}

void ZOwnerDataList::mouseReleaseEvent(QMouseEvent* e) {
    QTreeView::mouseReleaseEvent(e);
    if (CListCtrl* o = Owner())
        ZListRows::Activate(o, e->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK, e->position().toPoint());
}

void ZOwnerDataList::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeView::mouseDoubleClickEvent(e);
    if (CListCtrl* o = Owner()) ZListRows::Activate(o, NM_DBLCLK, e->position().toPoint());
}

// A null text means the edit was cancelled and arrives as a null pszText, which differs from an
// empty label. Returns whether the parent's answer was nonzero.
bool CListCtrl::CommitLabel(int nItem, const CString* text) {
    NMLVDISPINFO di;
    di.hdr.code = LVN_ENDLABELEDIT;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = nItem;
    // pszText needs a writable buffer. This copy lives until the method returns, so the parent
    // must take its own copy during the notification.
    std::string copy = text ? text->str() : std::string();
    di.item.pszText = text ? copy.data() : nullptr;
    di.item.cchTextMax = static_cast<int>(copy.size());
    return NotifyParent(&di.hdr) != 0;
}

// Returns the previous style. The widget must already exist.
DWORD CListCtrl::SetExtendedStyle(DWORD s) {
    const DWORD old = std::exchange(m_dwExStyleLv, s);
    TV(this)->setAllColumnsShowFocus(true);
    if (OwnerData()) return old;
    auto* t = LV(this);
    // The rows are touched only when the check box bit flips, so setting another style keeps the
    // ticks. Switching the boxes on starts each row unticked.
    if ((s ^ old) & LVS_EX_CHECKBOXES) {
        m_bQuiet = true;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = t->topLevelItem(i);
            if (s & LVS_EX_CHECKBOXES)
                it->setCheckState(0, Qt::Unchecked);
            else
                it->setData(0, Qt::CheckStateRole, QVariant());
        }
        m_bQuiet = false;
    }
    return old;
}

// An nCol out of range appends, a negative width becomes 100, and the last parameter is not used.
// Returns the index the column really got.
int CListCtrl::InsertColumn(int nCol, LPCSTR heading, int nFormat, int nWidth, int) {
    const int align = nFormat == LVCFMT_RIGHT    ? Qt::AlignRight
                      : nFormat == LVCFMT_CENTER ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
    if (ZOwnerDataList* od = OD(this)) {
        const int count = od->Model().columnCount(QModelIndex());
        if (nCol < 0 || nCol > count) nCol = count;
        od->Model().InsertColumn(nCol, Q(heading), align | Qt::AlignVCenter);
        od->setColumnWidth(nCol, nWidth < 0 ? 100 : nWidth);
        return nCol;
    }
    auto* t = LV(this);
    const int count = t->columnCount();
    if (nCol < 0 || nCol > count) nCol = count;
    QTreeWidgetItem* head = t->headerItem();
    t->setColumnCount(count + 1);
    // One column is added at the end and the existing ones are copied to the right, starting from
    // the right so that nothing is overwritten before it is copied. With A, B, C and nCol 1, C
    // goes to 3, then B to 2, and column 1 is free. Only the texts of the rows move; item data,
    // check box and icon stay with column 0.
    for (int c = count; c > nCol; --c) {
        head->setText(c, head->text(c - 1));
        head->setTextAlignment(c, Qt::Alignment(head->textAlignment(c - 1)));
        t->setColumnWidth(c, t->columnWidth(c - 1));
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            t->topLevelItem(i)->setText(c, t->topLevelItem(i)->text(c - 1));
    }
    // Column nCol still has the text that was copied to its right. A column added at the end is
    // already empty.
    for (int i = 0; i < t->topLevelItemCount() && nCol < count; ++i)
        t->topLevelItem(i)->setText(nCol, QString());
    head->setText(nCol, Q(heading));
    head->setTextAlignment(nCol, Qt::Alignment(align) | Qt::AlignVCenter);
    t->setColumnWidth(nCol, nWidth < 0 ? 100 : nWidth);
    return nCol;
}

BOOL CListCtrl::DeleteColumn(int nCol) {
    if (ZOwnerDataList* od = OD(this)) {
        if (nCol < 0 || nCol >= od->Model().columnCount(QModelIndex())) return FALSE;
        od->Model().RemoveColumn(nCol);
        return TRUE;
    }
    auto* t = LV(this);
    const int count = t->columnCount();
    if (nCol < 0 || nCol >= count) return FALSE;
    QTreeWidgetItem* head = t->headerItem();
    // Here the copying runs from left to right, and the last column, now a duplicate, is cut off:
    // A, B, C without column 1 becomes A, C.
    for (int c = nCol; c + 1 < count; ++c) {
        head->setText(c, head->text(c + 1));
        t->setColumnWidth(c, t->columnWidth(c + 1));
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            t->topLevelItem(i)->setText(c, t->topLevelItem(i)->text(c + 1));
    }
    t->setColumnCount(count - 1);
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    if (ZOwnerDataList* od = OD(this)) return od->Model().columnCount(QModelIndex());
    return LV(this)->columnCount();
}

// Gives 0 for a bad index, so sums of widths need no test of their own.
int CListCtrl::GetColumnWidth(int nCol) const {
    return nCol >= 0 && nCol < GetColumnCount() ? TV(this)->columnWidth(nCol) : 0;
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    if (nCol < 0 || nCol >= GetColumnCount()) return FALSE;
    TV(this)->setColumnWidth(nCol, std::max(0, cx));
    return TRUE;
}

int CListCtrl::InsertItem(int nItem, LPCSTR text, int nImage) {
    LVITEM it;
    // Without a valid image the flag is left out, so the row stores no image index and GetItem
    // reports -1 for it.
    it.mask = LVIF_TEXT | (nImage >= 0 ? UINT(LVIF_IMAGE) : 0u);
    it.iItem = nItem;
    std::string s = text ? text : "";
    it.pszText = s.data();
    it.iImage = nImage;
    return InsertItem(&it);
}

// Fails with -1 for LVS_OWNERDATA, whose rows come from SetItemCount. An index out of range
// appends, and the result is the row really used.
int CListCtrl::InsertItem(const LVITEM* p) {
    if (!p || !GetWidget() || OwnerData()) return -1;
    auto* t = LV(this);
    int n = p->iItem;
    if (n < 0 || n > t->topLevelItemCount()) n = t->topLevelItemCount();
    auto* item = new QTreeWidgetItem;
    // QTreeWidgetItem is not editable by default, and without this flag EditLabel could not open
    // an editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (p->mask & LVIF_TEXT) item->setText(0, Q(p->pszText));
    // Item data lives under Qt::UserRole in column 0, where GetItemData and SortItems read it.
    // UserRole + 1 has the image index.
    if (p->mask & LVIF_PARAM)
        item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(p->lParam)));
    if (m_dwExStyleLv & LVS_EX_CHECKBOXES) item->setCheckState(0, Qt::Unchecked);
    m_bQuiet = true;
    t->insertTopLevelItem(n, item);
    // Keeps m_lastState lined up with the rows. Otherwise the rows below would be compared with
    // their neighbours' states and reported as changed.
    if (n <= static_cast<int>(m_lastState.size())) m_lastState.insert(m_lastState.begin() + n, 0);
    m_bQuiet = false;
    if (p->mask & LVIF_IMAGE) ApplyRowIcon(n, p->iImage);
    // Runs after the quiet flag is lowered, so a row inserted as selected is reported to the
    // parent.
    if (p->mask & LVIF_STATE) SetItemState(n, p->state, p->stateMask);
    return n;
}

// The index is stored even when there is no image list or no such image, so SetImageList can make
// the icon later. Until then the row has an empty icon.
void CListCtrl::ApplyRowIcon(int nItem, int nImage) {
    QTreeWidgetItem* it = LV(this)->topLevelItem(nItem);
    if (!it) return;
    it->setData(0, Qt::UserRole + 1, nImage);
    const QImage img = m_pImageList ? m_pImageList->GetImage(nImage) : QImage();
    it->setIcon(0, img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
}

BOOL CListCtrl::DeleteItem(int nItem) {
    if (OwnerData()) return FALSE;
    auto* t = LV(this);
    if (nItem < 0 || nItem >= t->topLevelItemCount()) return FALSE;
    m_bQuiet = true;
    // takeTopLevelItem passes ownership to the caller, so the item is deleted here. Qt may choose
    // another current row as it goes, which sends nothing while quiet.
    delete t->takeTopLevelItem(nItem);
    if (nItem < static_cast<int>(m_lastState.size())) m_lastState.erase(m_lastState.begin() + nItem);
    m_bQuiet = false;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    if (OwnerData()) return SetItemCount(0);
    m_bQuiet = true;
    LV(this)->clear();
    m_lastState.clear();
    m_bQuiet = false;
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    if (ZOwnerDataList* od = OD(this)) return od->Model().Rows();
    return GetWidget() ? LV(this)->topLevelItemCount() : 0;
}

// Works only for LVS_OWNERDATA. The selection and the current row are cleared even if the count
// stays the same, and a negative count is taken as 0. The parent must be ready to give texts for
// the rows from 0 to nItems - 1.
BOOL CListCtrl::SetItemCount(int nItems) {
    ZOwnerDataList* od = OD(this);
    if (!od) return FALSE;
    m_bQuiet = true;
    // Cleared while the old rows still exist; the zeros assigned below then match what the view
    // shows.
    od->selectionModel()->clear();
    od->Model().SetRows(nItems);
    m_lastState.assign(static_cast<size_t>(od->Model().Rows()), 0);
    m_bQuiet = false;
    return TRUE;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR text) {
    QTreeWidgetItem* it = GetWidget() && !OwnerData() ? LV(this)->topLevelItem(nItem) : nullptr;
    // The minimum of 1 lets the text of column 0 be set before a column has been inserted.
    if (!it || nSubItem < 0 || nSubItem >= std::max(1, GetColumnCount())) return FALSE;
    m_bQuiet = true;
    it->setText(nSubItem, Q(text));
    m_bQuiet = false;
    return TRUE;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    if (OwnerData()) {
        if (nItem < 0 || nItem >= GetItemCount() || nSubItem < 0) return CString();
        // The parent writes the text into the buffer or points the item at its own.
        char text[260] = {};
        NMLVDISPINFO di;
        di.hdr.code = LVN_GETDISPINFO;
        di.item.mask = LVIF_TEXT;
        di.item.iItem = nItem;
        di.item.iSubItem = nSubItem;
        di.item.pszText = text;
        di.item.cchTextMax = static_cast<int>(sizeof text);
        const_cast<CListCtrl*>(this)->NotifyParent(&di.hdr);
        if (!di.item.pszText) return CString();
        // Only the local buffer gets a closing zero, in case the parent filled all 260 bytes; that
        // leaves at most 259 for the text. The parent's own memory is not written to.
        if (di.item.pszText == text) text[sizeof text - 1] = 0;
        return CString(di.item.pszText);
    }
    QTreeWidgetItem* it = GetWidget() ? LV(this)->topLevelItem(nItem) : nullptr;
    return it && nSubItem >= 0 ? C(it->text(nSubItem)) : CString();
}

// nLen counts the closing zero: "abcdef" with nLen 4 gives "abc" and returns 3.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR buffer, int nLen) const {
    if (!buffer || nLen <= 0) return 0;
    const CString t = GetItemText(nItem, nSubItem);
    const int n = std::min(t.GetLength(), nLen - 1);
    std::memcpy(buffer, t.c_str(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR data) {
    QTreeWidgetItem* it = GetWidget() && !OwnerData() ? LV(this)->topLevelItem(nItem) : nullptr;
    if (!it) return FALSE;
    m_bQuiet = true;
    it->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    m_bQuiet = false;
    return TRUE;
}

// Returns 0 for a bad index, for an LVS_OWNERDATA list and for a row without data, so 0 can't tell
// these apart.
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    QTreeWidgetItem* it = GetWidget() && !OwnerData() ? LV(this)->topLevelItem(nItem) : nullptr;
    return it ? static_cast<DWORD_PTR>(it->data(0, Qt::UserRole).toULongLong()) : 0;
}

// The caller sets iItem, mask and, as the mask needs them, iSubItem, stateMask and a text buffer
// with its size; only fields named in the mask are filled.
BOOL CListCtrl::GetItem(LVITEM* p) const {
    if (p && OwnerData()) {
        if (p->iItem < 0 || p->iItem >= GetItemCount()) return FALSE;
        if ((p->mask & LVIF_TEXT) && p->pszText && p->cchTextMax > 0)
            GetItemText(p->iItem, p->iSubItem, p->pszText, p->cchTextMax);
        // Only the text is asked of the parent in an LVS_OWNERDATA list; item data and image get
        // fixed values.
        if (p->mask & LVIF_PARAM) p->lParam = 0;
        if (p->mask & LVIF_STATE) p->state = GetItemState(p->iItem, p->stateMask);
        if (p->mask & LVIF_IMAGE) p->iImage = -1;
        return TRUE;
    }
    QTreeWidgetItem* it = p && GetWidget() ? LV(this)->topLevelItem(p->iItem) : nullptr;
    if (!it) return FALSE;
    if ((p->mask & LVIF_TEXT) && p->pszText && p->cchTextMax > 0)
        GetItemText(p->iItem, p->iSubItem, p->pszText, p->cchTextMax);
    if (p->mask & LVIF_PARAM) p->lParam = static_cast<LPARAM>(GetItemData(p->iItem));
    if (p->mask & LVIF_STATE) p->state = GetItemState(p->iItem, p->stateMask);
    if (p->mask & LVIF_IMAGE)
        p->iImage = it->data(0, Qt::UserRole + 1).isValid() ? it->data(0, Qt::UserRole + 1).toInt() : -1;
    return TRUE;
}

BOOL CListCtrl::SetItem(const LVITEM* p) {
    if (!p || p->iItem < 0 || p->iItem >= GetItemCount()) return FALSE;
    // In an LVS_OWNERDATA list only the state can be set. The other fields are ignored and the
    // call still succeeds.
    if (OwnerData()) return (p->mask & LVIF_STATE) ? SetItemState(p->iItem, p->state, p->stateMask) : TRUE;
    if (p->mask & LVIF_TEXT) SetItemText(p->iItem, p->iSubItem, p->pszText);
    if (p->mask & LVIF_PARAM) SetItemData(p->iItem, static_cast<DWORD_PTR>(p->lParam));
    if (p->mask & LVIF_IMAGE) ApplyRowIcon(p->iItem, p->iImage);
    if (p->mask & LVIF_STATE) SetItemState(p->iItem, p->state, p->stateMask);
    return TRUE;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    if (ZOwnerDataList* od = OD(this)) {
        if (nItem < 0 || nItem >= od->Model().Rows()) return 0;
        UINT s = 0;
        if (od->selectionModel()->isRowSelected(nItem, QModelIndex())) s |= LVIS_SELECTED;
        if (od->currentIndex().isValid() && od->currentIndex().row() == nItem) s |= LVIS_FOCUSED;
        return s & nMask;
    }
    auto* t = LV(this);
    QTreeWidgetItem* it = t ? t->topLevelItem(nItem) : nullptr;
    if (!it) return 0;
    UINT s = 0;
    if (it->isSelected()) s |= LVIS_SELECTED;
    if (t->currentItem() == it) s |= LVIS_FOCUSED;
    if (m_dwExStyleLv & LVS_EX_CHECKBOXES)
        s |= INDEXTOSTATEIMAGEMASK(it->checkState(0) == Qt::Checked ? 2 : 1);
    return s & nMask;
}

// Changes only the bits in nMask, with nItem -1 standing for all rows. It isn't quiet, so real
// changes reach the parent as LVN_ITEMCHANGED just like those made by the user.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    if (ZOwnerDataList* od = OD(this)) {
        const int rows = od->Model().Rows();
        if (nItem < -1 || nItem >= rows) return FALSE;
        // An empty list has no index to start from, so -1 succeeds here with nothing to do.
        if (rows == 0) return nItem == -1;
        QItemSelectionModel* sm = od->selectionModel();
        const QModelIndex at = od->Model().index(nItem == -1 ? 0 : nItem, 0);
        if (nMask & LVIS_SELECTED) {
            const QItemSelection range(at, od->Model().index(nItem == -1 ? rows - 1 : nItem, 0));
            // One row at most in a single-selection list, as a click leaves it.
            const bool one = (m_dwStyle & LVS_SINGLESEL) && nItem != -1;
            const QItemSelectionModel::SelectionFlags how =
                !(nState & LVIS_SELECTED) ? QItemSelectionModel::Deselect
                : one                     ? QItemSelectionModel::ClearAndSelect
                                          : QItemSelectionModel::Select;
            // Rows widens the range to all columns, as GetItemState asks whether the whole row is
            // selected.
            sm->select(range, how | QItemSelectionModel::Rows);
        }
        // Focus can be given but not taken away: with nState 0 and both bits in nMask the row is
        // deselected and stays current. NoUpdate keeps the selection from following the focus.
        if ((nMask & LVIS_FOCUSED) && (nState & LVIS_FOCUSED)) sm->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        return TRUE;
    }
    auto* t = LV(this);
    QTreeWidgetItem* it = t ? t->topLevelItem(nItem) : nullptr;
    if (!it && nItem != -1) return FALSE;
    // For -1 in an empty list, last becomes -1 and the loop doesn't run.
    const int first = nItem == -1 ? 0 : nItem, last = nItem == -1 ? t->topLevelItemCount() - 1 : nItem;
    for (int i = first; i <= last; ++i) {
        QTreeWidgetItem* x = t->topLevelItem(i);
        if (nMask & LVIS_SELECTED) x->setSelected(nState & LVIS_SELECTED);
        if ((nMask & LVIS_FOCUSED) && (nState & LVIS_FOCUSED))
            t->setCurrentItem(x, 0, QItemSelectionModel::NoUpdate);
        // Without LVS_EX_CHECKBOXES the state image is ignored, so no box appears on a plain row.
        // An image other than 2 unticks the row.
        if ((nMask & LVIS_STATEIMAGEMASK) && (m_dwExStyleLv & LVS_EX_CHECKBOXES))
            x->setCheckState(0, ((nState & LVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
    }
    return TRUE;
}

// The search starts below nItem, so -1 begins at the top. With both LVNI_SELECTED and LVNI_FOCUSED
// a row must have both states; -1 means none was found.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    const int n = GetItemCount();
    for (int i = nItem + 1; i < n; ++i) {
        const UINT s = GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED);
        if (nFlags == LVNI_ALL) return i;
        if ((nFlags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
        if ((nFlags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
        return i;
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const {
    if (ZOwnerDataList* od = OD(this)) return static_cast<UINT>(od->selectionModel()->selectedRows().size());
    return GetWidget() ? static_cast<UINT>(LV(this)->selectedItems().size()) : 0;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int i = GetNextItem(-1, LVNI_SELECTED);
    // A POSITION is the row index plus 1, because null marks the end and row 0 must differ from
    // it.
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(i + 1));
}

// Returns the row pos stands for and moves pos on. With rows 0 and 4 selected, pos starts as 1;
// the first call returns 0 and sets 5, the second returns 4 and sets null. The next row is found
// before returning, so the caller may deselect the one it got. pos must not be null on entry.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int i = static_cast<int>(reinterpret_cast<std::intptr_t>(pos)) - 1;
    const int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(next + 1));
    return i;
}

// Has an effect only while LVS_EX_CHECKBOXES is on, and -1 sets the boxes of all rows.
BOOL CListCtrl::SetCheck(int nItem, BOOL bCheck) {
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(bCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetCheck(int nItem) const {
    return (GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) == 2;
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL) {
    if (ZOwnerDataList* od = OD(this)) {
        if (nItem < 0 || nItem >= od->Model().Rows()) return FALSE;
        od->scrollTo(od->Model().index(nItem, 0));
        return TRUE;
    }
    QTreeWidgetItem* it = LV(this)->topLevelItem(nItem);
    if (!it) return FALSE;
    LV(this)->scrollToItem(it);
    return TRUE;
}

// Takes pixels, relative to the present position; the scroll bars limit the result to their range.
BOOL CListCtrl::Scroll(CSize size) {
    QTreeView* t = GetWidget() ? TV(this) : nullptr;
    if (!t) return FALSE;
    if (size.cx) t->horizontalScrollBar()->setValue(t->horizontalScrollBar()->value() + size.cx);
    if (size.cy) {
        const int rowH = GetItemCount() ? t->visualRect(t->model()->index(0, 0)).height() : 0;
        QScrollBar* v = t->verticalScrollBar();
        const bool perItem = t->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
        // A vertical bar that counts rows needs the pixels turned into rows: 60 with 20 pixel rows
        // moves 3. The division drops the rest, so 50 moves 2 and 15 doesn't move at all.
        v->setValue(v->value() + (perItem && rowH > 0 ? size.cy / rowH : size.cy));
    }
    return TRUE;
}

int CListCtrl::GetTopIndex() const {
    // The point (1, 1) lies in the top visible row. An empty list gives row -1, which is raised to
    // 0.
    if (ZOwnerDataList* od = OD(this)) return std::max(0, od->indexAt(QPoint(1, 1)).row());
    QTreeWidgetItem* it = LV(this)->itemAt(QPoint(1, 1));
    return it ? LV(this)->indexOfTopLevelItem(it) : 0;
}

int CListCtrl::GetCountPerPage() const {
    QTreeView* t = TV(this);
    // An empty list has no row to measure, so the height is estimated from the font. Only whole
    // rows count: 250 pixels with rows of 20 give 12.
    const int rowH = GetItemCount() ? t->visualRect(t->model()->index(0, 0)).height() : t->fontMetrics().height() + 4;
    return rowH > 0 ? t->viewport()->height() / rowH : 0;
}

// The rectangle of a row across all columns, in client coordinates and moved by the horizontal
// scroll. A null QRect means there is no such row, and GetItemRect and GetSubItemRect test for
// that.
QRect CListCtrl::RowRect(int nItem) const {
    QTreeView* t = TV(this);
    QRect r;
    if (ZOwnerDataList* od = OD(this)) {
        if (nItem < 0 || nItem >= od->Model().Rows()) return QRect();
        r = od->visualRect(od->Model().index(nItem, 0));
        if (r.isNull()) return QRect();
    } else {
        QTreeWidgetItem* it = LV(this)->topLevelItem(nItem);
        if (!it) return QRect();
        r = LV(this)->visualItemRect(it);
    }
    int w = 0;
    for (int c = 0; c < GetColumnCount(); ++c) w += t->columnWidth(c);
    // setLeft also changes the width, so the width must be set after it. Columns of 100 and 60
    // scrolled by 30 give left -30 and width 160, before the viewport's offset is added.
    r.setLeft(-t->horizontalScrollBar()->value());
    r.setWidth(std::max(w, 1));
    return r.translated(t->viewport()->pos());
}

BOOL CListCtrl::GetItemRect(int nItem, RECT* rc, UINT nCode) const {
    if (!rc) return FALSE;
    const QRect r = RowRect(nItem);
    if (r.isNull()) return FALSE;
    *rc = CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    // LVIR_LABEL narrows the rectangle to column 0; other codes get the whole row.
    if (nCode == LVIR_LABEL && GetColumnCount() > 0) rc->right = rc->left + GetColumnWidth(0);
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int nItem, int nSubItem, int, CRect& rc) const {
    const QRect r = RowRect(nItem);
    if (r.isNull() || nSubItem < 0 || nSubItem >= GetColumnCount()) return FALSE;
    int left = r.left();
    // Adds the widths of the columns before it: with widths 100, 60 and 80 and a left edge of 0,
    // column 2 runs from 160 to 240.
    for (int c = 0; c < nSubItem; ++c) left += GetColumnWidth(c);
    rc = CRect(left, r.top(), left + GetColumnWidth(nSubItem), r.bottom() + 1);
    return TRUE;
}

// Reads pt in client coordinates and fills in iItem, iSubItem and flags. Where there is no row,
// iItem is -1 and iSubItem 0; a row hit outside the columns also gives column 0.
int CListCtrl::SubItemHitTest(LVHITTESTINFO* p) const {
    if (!p) return -1;
    if (ZOwnerDataList* od = OD(this)) {
        const QPoint vp = QPoint(p->pt.x, p->pt.y) - od->viewport()->pos();
        const QModelIndex at = od->indexAt(vp);
        p->iItem = at.isValid() ? at.row() : -1;
        p->iSubItem = at.isValid() ? std::max(0, od->columnAt(vp.x())) : 0;
        p->flags = at.isValid() ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
        return p->iItem;
    }
    auto* t = LV(this);
    const QPoint vp = QPoint(p->pt.x, p->pt.y) - t->viewport()->pos();
    QTreeWidgetItem* it = t->itemAt(vp);
    p->iItem = it ? t->indexOfTopLevelItem(it) : -1;
    p->iSubItem = it ? std::max(0, t->columnAt(vp.x())) : 0;
    p->flags = it ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    return p->iItem;
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    LVHITTESTINFO h;
    h.pt = pt;
    const int i = SubItemHitTest(&h);
    if (pFlags) *pFlags = h.flags;
    return i;
}

CEdit* CListCtrl::EditLabel(int nItem) {
    if (OwnerData()) return nullptr;
    QTreeWidgetItem* it = LV(this)->topLevelItem(nItem);
    if (!it) return nullptr;
    // The row must be current before the editor opens, because commitData and closeEditor name the
    // edited row by currentIndex().
    LV(this)->setCurrentItem(it);
    LV(this)->editItem(it, 0);
    // Null is returned even when the editor has opened; the outcome reaches the parent later as
    // LVN_ENDLABELEDIT.
    return nullptr;
}

// cmp gets the item data of two rows, not their indexes or texts, and a negative result puts the
// first one before the second. Rows that compare equal keep their order.
BOOL CListCtrl::SortItems(PFNLVCOMPARE cmp, DWORD_PTR data) {
    if (!cmp || OwnerData()) return FALSE;
    auto* t = LV(this);
    m_bQuiet = true;
    std::vector<QTreeWidgetItem*> items;
    while (t->topLevelItemCount()) items.push_back(t->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return cmp(static_cast<LPARAM>(a->data(0, Qt::UserRole).toULongLong()),
                   static_cast<LPARAM>(b->data(0, Qt::UserRole).toULongLong()),
                   static_cast<LPARAM>(data)) < 0;
    });
    // The items were owned by the vector while detached, and the widget owns them again from here.
    // Texts, data and check boxes travel with them, but taking them out lost the selection, so the
    // noted states restart at 0.
    for (QTreeWidgetItem* it : items) t->addTopLevelItem(it);
    m_lastState.assign(items.size(), 0);
    m_bQuiet = false;
    return TRUE;
}

// Returns the list used before. The new one is read through its pointer by later ApplyRowIcon
// calls, so it has to stay alive until another, or null, is set.
CImageList* CListCtrl::SetImageList(CImageList* list, int) {
    CImageList* old = std::exchange(m_pImageList, list);
    if (list) TV(this)->setIconSize(QSize(list->GetImageSize().cx, list->GetImageSize().cy));
    if (OwnerData()) return old;
    for (int i = 0; i < GetItemCount(); ++i) {
        const QVariant v = LV(this)->topLevelItem(i)->data(0, Qt::UserRole + 1);
        // Icons are rebuilt from the stored indexes. With a null list they turn empty, but the
        // indexes stay for the next list.
        if (v.isValid()) ApplyRowIcon(i, v.toInt());
    }
    return old;
}

BOOL CListCtrl::SetBkColor(COLORREF c) {
    return SetRole(GetWidget(), QPalette::Base, c), TRUE;
}
BOOL CListCtrl::SetTextColor(COLORREF c) {
    return SetRole(GetWidget(), QPalette::Text, c), TRUE;
}
BOOL CListCtrl::SetTextBkColor(COLORREF c) {
    // Sets the same palette role as SetBkColor, so whichever of the two is called last decides the
    // background.
    return SetRole(GetWidget(), QPalette::Base, c), TRUE;
}
