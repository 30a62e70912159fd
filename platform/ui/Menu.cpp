/*
 * Popup menus kept as QMenu objects, with each command's id stored as a property on its QAction.
 * FindAction turns an id or a position into an action, and the methods that change or query single
 * items go through it. TrackPopupMenu reads the same property back from the chosen action. A menu
 * must exist before items can be inserted, and wrappers made around submenus do not own their
 * QMenu.
 */
#include "platform/ui/Menu.h"

#include <QMenu>
#include <memory>

#include "platform/ui/ControlsPrivate.h"
#include "platform/ui/WndPrivate.h"

CMenu::CMenu() = default;

CMenu::~CMenu() {
    DestroyMenu();
}

BOOL CMenu::CreatePopupMenu() {
    DestroyMenu();
    m_menu = new QMenu;
    m_owned = true;
    return TRUE;
}

// Ends the life of the pointers handed out by GetSubMenu along with the menu. A QMenu that is only
// wrapped is let go without being deleted.
BOOL CMenu::DestroyMenu() {
    m_subWrappers.clear();
    if (m_menu && m_owned) delete m_menu;
    m_menu = nullptr;
    return TRUE;
}

static const char* const kIdProp = "zmenuid";

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nID, LPCSTR text) {
    if (!m_menu) return FALSE;
    // A null before makes Qt append. Position 5 in a menu of 3 items, position -1 and an id that
    // isn't found all end up there.
    QAction* before = nullptr;
    const QList<QAction*> acts = m_menu->actions();
    if (nFlags & MF_BYPOSITION) {
        if (nPosition < static_cast<UINT>(acts.size())) before = acts[static_cast<int>(nPosition)];
    } else if (nPosition != static_cast<UINT>(-1)) {
        before = FindAction(nPosition, MF_BYCOMMAND);
    }
    QAction* a;
    if (nFlags & MF_SEPARATOR) {
        a = new QAction(m_menu);
        a->setSeparator(true);
    } else if (nFlags & MF_POPUP) {
        // For a submenu nID carries a CMenu pointer. The action put into this menu belongs to the
        // submenu's own QMenu, whose title serves as the item's text.
        auto* sub = reinterpret_cast<CMenu*>(nID);
        if (!sub || !sub->m_menu) return FALSE;
        sub->m_menu->setTitle(Q(text));
        a = sub->m_menu->menuAction();
    } else {
        a = new QAction(Q(text), m_menu);
        a->setProperty(kIdProp, static_cast<qulonglong>(nID));
        a->setCheckable(nFlags & MF_CHECKED);
        a->setChecked(nFlags & MF_CHECKED);
    }
    a->setEnabled(!(nFlags & (MF_GRAYED | MF_DISABLED)));
    m_menu->insertAction(before, a);
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nID, LPCSTR text) {
    return InsertMenu(static_cast<UINT>(-1), nFlags & ~MF_BYPOSITION, nID, text);
}

// By position, looks at this level only. By id, searches depth first through the submenus, so with
// duplicate ids the first in menu order wins.
QAction* CMenu::FindAction(UINT nID, UINT nFlags) const {
    if (!m_menu) return nullptr;
    const QList<QAction*> acts = m_menu->actions();
    if (nFlags & MF_BYPOSITION)
        return nID < static_cast<UINT>(acts.size()) ? acts[static_cast<int>(nID)] : nullptr;
    for (QAction* a : acts) {
        // Separators and submenu entries carry no id property. Without the validity test they
        // would read as 0 and match a search for id 0.
        if (a->property(kIdProp).isValid() && a->property(kIdProp).toULongLong() == nID) return a;
        if (QMenu* sub = a->menu()) {
            CMenu wrap;
            wrap.m_menu = sub;
            // The temporary wrapper must not own the submenu, or its destructor would delete it at
            // the end of this pass.
            wrap.m_owned = false;
            if (QAction* found = wrap.FindAction(nID, nFlags)) return found;
        }
    }
    return nullptr;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    QAction* a = FindAction(nPosition, nFlags);
    if (!a) return FALSE;
    // A submenu's action belongs to that submenu, so it is only taken out. Deleting a plain action
    // also removes it from the menu.
    a->menu() ? m_menu->removeAction(a) : delete a;
    return TRUE;
}

// nEnable holds both the lookup mode and the new state, so only the position bit goes to
// FindAction. Returns the previous state, or -1 if there is no such item.
UINT CMenu::EnableMenuItem(UINT nID, UINT nEnable) {
    QAction* a = FindAction(nID, nEnable & MF_BYPOSITION);
    if (!a) return static_cast<UINT>(-1);
    const UINT old = a->isEnabled() ? MF_ENABLED : MF_GRAYED;
    a->setEnabled(!(nEnable & (MF_GRAYED | MF_DISABLED)));
    return old;
}

UINT CMenu::CheckMenuItem(UINT nID, UINT nCheck) {
    QAction* a = FindAction(nID, nCheck & MF_BYPOSITION);
    if (!a) return static_cast<UINT>(-1);
    const UINT old = a->isChecked() ? UINT(MF_CHECKED) : 0u;
    // Qt ignores setChecked on an action that isn't checkable, so this has to come first.
    a->setCheckable(true);
    a->setChecked(nCheck & MF_CHECKED);
    return old;
}

// Adds up the flags: a grayed, checked item gives 0x1 | 0x8 = 0x9, a plain enabled one 0. A
// missing item gives -1, which has all bits set, so test for it before testing single flags.
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    QAction* a = FindAction(nID, nFlags);
    if (!a) return static_cast<UINT>(-1);
    UINT s = 0;
    if (!a->isEnabled()) s |= MF_GRAYED;
    if (a->isChecked()) s |= MF_CHECKED;
    if (a->isSeparator()) s |= MF_SEPARATOR;
    if (a->menu()) s |= MF_POPUP;
    return s;
}

int CMenu::GetMenuItemCount() const {
    return m_menu ? static_cast<int>(m_menu->actions().size()) : -1;
}

// Returns -1 for a submenu, and 0 for a separator or a position out of range.
UINT CMenu::GetMenuItemID(int nPos) const {
    QAction* a = FindAction(static_cast<UINT>(nPos), MF_BYPOSITION);
    if (!a) return 0;
    if (a->menu()) return static_cast<UINT>(-1);
    return a->isSeparator() ? 0 : static_cast<UINT>(a->property(kIdProp).toULongLong());
}

int CMenu::GetMenuString(UINT nID, CString& text, UINT nFlags) const {
    QAction* a = FindAction(nID, nFlags);
    text = a ? C(a->text()) : CString();
    return text.GetLength();
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    QAction* a = FindAction(static_cast<UINT>(nPos), MF_BYPOSITION);
    if (!a || !a->menu()) return nullptr;
    // One wrapper is kept per submenu, so repeated calls return the same pointer. This menu owns
    // it; callers must not delete it.
    auto& w = m_subWrappers[a->menu()];
    if (!w) {
        w = std::make_unique<CMenu>();
        w->m_menu = a->menu();
        w->m_owned = false;
    }
    return w.get();
}

BOOL CMenu::SetItemImage(UINT nID, const CImageList* list, int nImage) {
    QAction* a = FindAction(nID, MF_BYCOMMAND);
    const QImage img = list ? list->GetImage(nImage) : QImage();
    if (!a || img.isNull()) return FALSE;
    a->setIcon(QIcon(QPixmap::fromImage(img)));
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const RECT*) {
    if (!m_menu || m_menu->actions().isEmpty()) return FALSE;
    // exec runs its own event loop, in which the window may go away, so the handle is read
    // beforehand.
    const HWND target = pWnd ? pWnd->m_hWnd : nullptr;
    QAction* chosen = m_menu->exec(QPoint(x, y));
    // Closing the menu without a choice gives a null action and so id 0, which means that an item
    // with id 0 can't be told from no choice.
    const UINT id = chosen && chosen->property(kIdProp).isValid()
                        ? static_cast<UINT>(chosen->property(kIdProp).toULongLong())
                        : 0;
    if (nFlags & TPM_RETURNCMD) return static_cast<BOOL>(id);
    if (id && !(nFlags & TPM_NONOTIFY))
        ::PostMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), 0), 0);
    return id != 0;
}
