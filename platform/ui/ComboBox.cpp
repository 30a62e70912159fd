/*
 * Implements the combo box on a QComboBox subclass that also reports its list opening and closing.
 * Create builds the widget through CreateWidget, then connects Qt's signals to lambdas that pass
 * the event to the parent. Calls that change the list or the selection raise m_bQuiet around the
 * Qt call, because Qt signals an index change for those too.
 */
#include "platform/ui/ComboBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "platform/ui/ControlsPrivate.h"
#include "platform/ui/WndPrivate.h"

class ZComboWidget : public QComboBox {
public:
    ZComboWidget(QWidget* parent, HWND owner) : QComboBox(parent), m_owner(owner) {}
    void showPopup() override {
        if (auto* c = dynamic_cast<CComboBox*>(CWnd::FromHandle(m_owner))) c->NotifyParent(CBN_DROPDOWN);
        QComboBox::showPopup();
        m_dropped = true;
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // Qt may call hidePopup when no list is open. Without this test the parent would get
        // CBN_CLOSEUP with no CBN_DROPDOWN before it.
        if (!m_dropped) return;
        m_dropped = false;
        if (auto* c = dynamic_cast<CComboBox*>(CWnd::FromHandle(m_owner))) c->NotifyParent(CBN_CLOSEUP);
    }
    bool m_dropped = false;

private:
    HWND m_owner;
};

static ZComboWidget* CB(const CWnd* w) {
    return static_cast<ZComboWidget*>(w->GetWidget());
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    // The rectangle's height includes the drop-down list; the box itself is one line high.
    if (!CWnd::Create("COMBOBOX", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    auto* cb = CB(this);
    const int h = std::min(cb->sizeHint().height(), std::max(1, static_cast<int>(rect.bottom - rect.top)));
    cb->resize(cb->width(), h);
    // The lambdas keep the handle instead of this and test the result of each lookup, so they hold
    // no pointer to an object that may be gone when a signal arrives.
    const HWND self = m_hWnd;
    QObject::connect(cb, &QComboBox::currentIndexChanged, cb, [self](int) {
        auto* p = dynamic_cast<CComboBox*>(CWnd::FromHandle(self));
        if (p && !p->m_bQuiet) p->NotifyParent(CBN_SELCHANGE);
    });
    if (cb->isEditable())
        QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, cb, [self](const QString&) {
            if (auto* p = dynamic_cast<CComboBox*>(CWnd::FromHandle(self))) p->NotifyParent(CBN_EDITCHANGE);
        });
    return TRUE;
}

QWidget* CComboBox::CreateWidget(QWidget* parent) {
    auto* cb = new ZComboWidget(parent, m_hWnd);
    const DWORD kind = m_dwStyle & 0x3;
    cb->setEditable(kind == CBS_DROPDOWN);
    cb->setInsertPolicy(QComboBox::NoInsert);
    if (cb->lineEdit()) AdoptInnerWidget(cb->lineEdit());
    return cb;
}

void CComboBox::ApplyText(const CString& text) {
    if (CB(this)->isEditable())
        CB(this)->setEditText(Q(text));
    else
        SelectString(-1, text);
}

CString CComboBox::ReadText() const {
    return GetWidget() ? C(CB(this)->currentText()) : CString();
}

int CComboBox::AddString(LPCSTR text) {
    if (!GetWidget()) return CB_ERR;
    int at = GetCount();
    if (m_dwStyle & CBS_SORT) {
        // Entries that compare equal are passed as well, so a duplicate lands behind its twins:
        // adding "b" to a, B, c gives index 2.
        at = 0;
        while (at < GetCount() && CB(this)->itemText(at).compare(Q(text), Qt::CaseInsensitive) <= 0) ++at;
    }
    // Filling an empty QComboBox can make the new entry current, and the parent would take that
    // for a choice by the user.
    m_bQuiet = true;
    CB(this)->insertItem(at, Q(text));
    m_bQuiet = false;
    return at;
}

int CComboBox::InsertString(int n, LPCSTR text) {
    if (!GetWidget()) return CB_ERR;
    if (n < 0 || n > GetCount()) n = GetCount();
    m_bQuiet = true;
    CB(this)->insertItem(n, Q(text));
    m_bQuiet = false;
    return n;
}

int CComboBox::DeleteString(UINT n) {
    if (!GetWidget() || static_cast<int>(n) >= GetCount()) return CB_ERR;
    m_bQuiet = true;
    CB(this)->removeItem(static_cast<int>(n));
    m_bQuiet = false;
    return GetCount();
}

void CComboBox::ResetContent() {
    if (!GetWidget()) return;
    m_bQuiet = true;
    CB(this)->clear();
    m_bQuiet = false;
}

int CComboBox::GetCount() const {
    return GetWidget() ? CB(this)->count() : 0;
}
int CComboBox::GetCurSel() const {
    return GetWidget() ? CB(this)->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int n) {
    if (!GetWidget() || n >= GetCount()) return CB_ERR;
    m_bQuiet = true;
    // A negative index clears the selection. The result is then CB_ERR although the call did its
    // work.
    CB(this)->setCurrentIndex(n < 0 ? -1 : n);
    m_bQuiet = false;
    return n < 0 ? CB_ERR : n;
}

void CComboBox::GetLBText(int n, CString& text) const {
    text = (GetWidget() && n >= 0 && n < GetCount()) ? C(CB(this)->itemText(n)) : CString();
}

int CComboBox::GetLBTextLen(int n) const {
    if (!GetWidget() || n < 0 || n >= GetCount()) return CB_ERR;
    CString t;
    GetLBText(n, t);
    return t.GetLength();
}

int CComboBox::SetItemData(int n, DWORD_PTR data) {
    if (!GetWidget() || n < 0 || n >= GetCount()) return CB_ERR;
    CB(this)->setItemData(n, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int n) const {
    if (!GetWidget() || n < 0 || n >= GetCount()) return static_cast<DWORD_PTR>(CB_ERR);
    return static_cast<DWORD_PTR>(CB(this)->itemData(n).toULongLong());
}

int CComboBox::FindStringExact(int nStartAfter, LPCSTR text) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        // Starts behind nStartAfter and wraps round, ending with that entry itself: with 4 entries
        // and nStartAfter 2 the order is 3, 0, 1, 2. An empty list never enters the loop, so count
        // is not zero here.
        const int n = ((nStartAfter < 0 ? -1 : nStartAfter) + 1 + i) % count;
        if (CB(this)->itemText(n).compare(Q(text), Qt::CaseInsensitive) == 0) return n;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int nStartAfter, LPCSTR text) {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const int n = ((nStartAfter < 0 ? -1 : nStartAfter) + 1 + i) % count;
        // A matching beginning is enough here, where FindStringExact wants the whole text.
        if (CB(this)->itemText(n).startsWith(Q(text), Qt::CaseInsensitive)) return SetCurSel(n);
    }
    return CB_ERR;
}

void CComboBox::ShowDropDown(BOOL bShow) {
    if (!GetWidget()) return;
    if (bShow)
        CB(this)->showPopup();
    else
        CB(this)->hidePopup();
}

BOOL CComboBox::GetDroppedState() const {
    return GetWidget() && CB(this)->m_dropped;
}
