/*
 * Puts the Win32 list box calls on top of a QListWidget, which holds the texts and, under
 * Qt::UserRole, the item data. Create wires the widget's signals to LBN_ notifications for the
 * parent. Methods that change the selection or remove rows raise m_bQuiet meanwhile, so those
 * changes send no LBN_SELCHANGE.
 */
#include "platform/ui/ListBox.h"

#include <QListWidget>

#include "platform/ui/ControlsPrivate.h"
#include "platform/ui/WndPrivate.h"

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    if (!CWnd::Create("LISTBOX", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    auto* lw = static_cast<QListWidget*>(GetWidget());
    // The lambdas keep the handle instead of this and look the object up at each signal, so they
    // hold no pointer that could go stale.
    const HWND self = m_hWnd;
    QObject::connect(lw, &QListWidget::currentRowChanged, lw, [self](int) {
        auto* p = dynamic_cast<CListBox*>(CWnd::FromHandle(self));
        if (p && !p->m_bQuiet) p->NotifyParent(LBN_SELCHANGE);
    });
    QObject::connect(lw, &QListWidget::itemDoubleClicked, lw, [self](QListWidgetItem*) {
        if (auto* p = dynamic_cast<CListBox*>(CWnd::FromHandle(self))) p->NotifyParent(LBN_DBLCLK);
    });
    return TRUE;
}

QWidget* CListBox::CreateWidget(QWidget* parent) {
    auto* lw = new QListWidget(parent);
    lw->setSortingEnabled(m_dwStyle & LBS_SORT);
    lw->setFrameShape(m_dwStyle & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
    return lw;
}

static QListWidget* LW(const CWnd* w) {
    return static_cast<QListWidget*>(w->GetWidget());
}

int CListBox::AddString(LPCSTR text) {
    if (!GetWidget()) return LB_ERR;
    auto* item = new QListWidgetItem(Q(text));
    LW(this)->addItem(item);
    // With LBS_SORT the item may land anywhere, so its row is asked for after the insertion:
    // "apple" added to "banana" and "cherry" gives 0.
    return LW(this)->row(item);
}

int CListBox::InsertString(int n, LPCSTR text) {
    if (!GetWidget()) return LB_ERR;
    const int count = GetCount();
    // An n out of range becomes the count: with 3 rows, -1 and 9 both become 3.
    if (n < 0 || n > count) n = count;
    LW(this)->insertItem(n, Q(text));
    return n;
}

int CListBox::DeleteString(UINT n) {
    if (!GetWidget() || static_cast<int>(n) >= GetCount()) return LB_ERR;
    m_bQuiet = true;
    // takeItem hands the item over to the caller, so it must be deleted here. Removing the current
    // row can make Qt choose another, hence the quiet flag.
    delete LW(this)->takeItem(static_cast<int>(n));
    m_bQuiet = false;
    return GetCount();
}

void CListBox::ResetContent() {
    if (!GetWidget()) return;
    m_bQuiet = true;
    LW(this)->clear();
    m_bQuiet = false;
}

int CListBox::GetCount() const {
    return GetWidget() ? LW(this)->count() : 0;
}
int CListBox::GetCurSel() const {
    return GetWidget() ? LW(this)->currentRow() : LB_ERR;
}

// A negative n clears the selection and returns LB_ERR, the same value as for a failure.
int CListBox::SetCurSel(int n) {
    if (!GetWidget() || n >= GetCount()) return LB_ERR;
    m_bQuiet = true;
    LW(this)->setCurrentRow(n);
    if (n < 0) LW(this)->clearSelection();
    m_bQuiet = false;
    return n < 0 ? LB_ERR : n;
}

int CListBox::GetText(int n, CString& text) const {
    if (!GetWidget() || n < 0 || n >= GetCount()) return LB_ERR;
    text = C(LW(this)->item(n)->text());
    return text.GetLength();
}

int CListBox::GetTextLen(int n) const {
    CString t;
    return GetText(n, t);
}

int CListBox::SetItemData(int n, DWORD_PTR data) {
    if (!GetWidget() || n < 0 || n >= GetCount()) return LB_ERR;
    LW(this)->item(n)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

// A row without data gives 0; a bad index gives LB_ERR cast to DWORD_PTR.
DWORD_PTR CListBox::GetItemData(int n) const {
    if (!GetWidget() || n < 0 || n >= GetCount()) return static_cast<DWORD_PTR>(LB_ERR);
    return static_cast<DWORD_PTR>(LW(this)->item(n)->data(Qt::UserRole).toULongLong());
}

int CListBox::FindStringExact(int nStartAfter, LPCSTR text) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        // The search wraps round and tests the start row last: with 4 rows and nStartAfter 2 the
        // order is 3, 0, 1, 2. An empty list never gets here, so count is not 0.
        const int n = (nStartAfter + 1 + i) % count;
        if (LW(this)->item(n)->text().compare(Q(text), Qt::CaseInsensitive) == 0) return n;
    }
    return LB_ERR;
}
