// Popup menus with icons, tracked modally, answering with a command id.
#pragma once

#include <map>
#include <memory>

#include "platform/ui/Wnd.h"
#include "platform/ui/ImageList.h"

class QMenu;
class QAction;

inline constexpr UINT MF_STRING = 0x0;
inline constexpr UINT MF_ENABLED = 0x0;
inline constexpr UINT MF_BYCOMMAND = 0x0;
inline constexpr UINT MF_GRAYED = 0x1;
inline constexpr UINT MF_DISABLED = 0x2;
inline constexpr UINT MF_CHECKED = 0x8;
inline constexpr UINT MF_POPUP = 0x10;
inline constexpr UINT MF_BYPOSITION = 0x400;
inline constexpr UINT MF_SEPARATOR = 0x800;
inline constexpr UINT TPM_LEFTALIGN = 0x0;
inline constexpr UINT TPM_RIGHTBUTTON = 0x2;
inline constexpr UINT TPM_RETURNCMD = 0x100;
inline constexpr UINT TPM_NONOTIFY = 0x80;

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    BOOL CreatePopupMenu();
    BOOL CreateMenu() { return CreatePopupMenu(); }
    BOOL DestroyMenu();
    // MF_POPUP: nIDNewItem is the sub-menu (reinterpret_cast<UINT_PTR>(pSubMenu)); it stays owned by
    // the caller and must outlive this menu's use.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return DeleteMenu(nPosition, nFlags); }
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;
    int GetMenuString(UINT nIDItem, CString& text, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;
    // An icon for an item, from an image list (16 x 16 with the see-through mask).
    BOOL SetItemImage(UINT nIDItem, const CImageList* pList, int nImage);
    // Shows the menu at a screen point. With TPM_RETURNCMD returns the chosen id (0: none);
    // otherwise posts WM_COMMAND with the id to pWnd and returns whether one was chosen.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const RECT* lpRect = nullptr);
    QMenu* GetQMenu() const { return m_menu; }

private:
    QAction* FindAction(UINT nID, UINT nFlags) const;
    QMenu* m_menu = nullptr;
    mutable std::map<QMenu*, std::unique_ptr<CMenu>> m_subWrappers;
    bool m_owned = true;
};
