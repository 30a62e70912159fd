// Tree control: items by HTREEITEM, images, check states and TVN_ notifications.
#pragma once

#include <map>
#include <memory>

#include "platform/ui/Wnd.h"
#include "platform/ui/ImageList.h"

// Declares a Win32-style tree control on top of a Qt widget: callers work with opaque HTREEITEM
// handles and TV constants, while the class keeps a private record per item in a map keyed by
// integer. Lookups run both ways, from handle to record and from Qt item back to handle, so calls
// and notifications can speak in handles alone. The four TVI_ values are markers cast from small
// negative integers, not items; they are macros because reinterpret_cast is not allowed in a
// constant expression.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD)))
inline constexpr UINT TVE_COLLAPSE = 0x1;
inline constexpr UINT TVE_EXPAND = 0x2;
// Equals TVE_COLLAPSE | TVE_EXPAND, so compare the whole code: a bit test for TVE_EXPAND also
// matches a toggle.
inline constexpr UINT TVE_TOGGLE = 0x3;
inline constexpr UINT TVGN_ROOT = 0;
inline constexpr UINT TVGN_NEXT = 1;
inline constexpr UINT TVGN_PREVIOUS = 2;
inline constexpr UINT TVGN_PARENT = 3;
inline constexpr UINT TVGN_CHILD = 4;
inline constexpr UINT TVGN_CARET = 9;
inline constexpr UINT TVSIL_NORMAL = 0;
inline constexpr UINT TVSIL_STATE = 2;
inline constexpr UINT TVIS_SELECTED = 0x2;
inline constexpr UINT TVIS_BOLD = 0x10;
inline constexpr UINT TVIS_EXPANDED = 0x20;
inline constexpr UINT TVIS_OVERLAYMASK = 0xF00;
// Moves an overlay index into the bits of TVIS_OVERLAYMASK: index 3 gives 0x300. The mask is four
// bits wide, so only 0 to 15 fit; 16 would give 0x1000, outside it.
constexpr UINT INDEXTOOVERLAYMASK(UINT i) {
    return i << 8;
}
inline constexpr UINT TVHT_NOWHERE = 0x1;
inline constexpr UINT TVHT_ONITEMICON = 0x2;
inline constexpr UINT TVHT_ONITEMLABEL = 0x4;
inline constexpr UINT TVHT_ONITEMINDENT = 0x8;
inline constexpr UINT TVHT_ONITEMBUTTON = 0x10;
inline constexpr UINT TVHT_ONITEMRIGHT = 0x20;
inline constexpr UINT TVHT_ONITEMSTATEICON = 0x40;
// Union of icon (0x2), label (0x4) and state icon (0x40). A hit on the expand button (0x10), the
// indent or the space to the right gives zero when masked with it.
inline constexpr UINT TVHT_ONITEM = 0x46;
inline constexpr UINT TVC_UNKNOWN = 0;
inline constexpr UINT TVC_BYMOUSE = 1;
inline constexpr UINT TVC_BYKEYBOARD = 2;
inline constexpr UINT TVIF_TEXT = 0x1;
inline constexpr UINT TVIF_IMAGE = 0x2;
inline constexpr UINT TVIF_PARAM = 0x4;
inline constexpr UINT TVIF_STATE = 0x8;
inline constexpr UINT TVIF_HANDLE = 0x10;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x20;

// By the Win32 convention, mask holds the TVIF_ bits that say which fields count, and stateMask
// says which bits of state do.
struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};
struct NMTREEVIEW {
    // Stays the first member, so that a handler given an NMHDR pointer can cast it to NMTREEVIEW.
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};
using NM_TREEVIEW = NMTREEVIEW;

class CTreeCtrl : public CWnd {
public:
    CTreeCtrl();
    ~CTreeCtrl() override;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    HTREEITEM InsertItem(LPCSTR text, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    // With literal zeros, InsertItem(text, 0, 0) picks the image overload, since int is an exact
    // match and a null handle needs a conversion.
    HTREEITEM InsertItem(LPCSTR text, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();
    UINT GetCount() const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM hItem) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetParentItem(HTREEITEM hItem) const;
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM hItem);
    BOOL SelectSetFirstVisible(HTREEITEM hItem);
    BOOL EnsureVisible(HTREEITEM hItem);
    BOOL ItemHasChildren(HTREEITEM hItem) const;
    BOOL Expand(HTREEITEM hItem, UINT nCode);
    BOOL SortChildren(HTREEITEM hItem);
    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCSTR text);
    BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR data);
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
    BOOL GetItemRect(HTREEITEM hItem, RECT* rc, BOOL bTextOnly) const;
    HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    // One pointer serves every list type, so the argument does not affect the result.
    CImageList* GetImageList(int) const { return m_pImageList; }
    // A drag image of the item (its icon and text); the caller deletes it.
    CImageList* CreateDragImage(HTREEITEM hItem);
    BOOL SetBkColor(COLORREF c);
    BOOL SetTextColor(COLORREF c);

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class ZTreeWidget;
    // Only declared here; the constructor and destructor must be defined where Item is complete,
    // because unique_ptr needs the full type to delete it.
    struct Item;
    Item* Find(HTREEITEM h) const;
    HTREEITEM HandleOf(const void* qtItem) const;
    void Forget(void* qtItem);
    void UpdateIcon(HTREEITEM h);
    void SendSelChanged(HTREEITEM hOld, HTREEITEM hNew, UINT action);
    void SendSimple(UINT code);
    void SendBeginDrag(HTREEITEM h, const QPoint& clientPos, bool right);
    void FillItem(TVITEM& tv, HTREEITEM h) const;
    // Owns the records: erasing an entry destroys its Item. Inserting others does not move it, so
    // a pointer to an Item lasts until its own entry goes.
    std::map<std::uintptr_t, std::unique_ptr<Item>> m_items;
    // Starts at 1, keeping clear of 0, the value of a null handle.
    std::uintptr_t m_nextId = 1;
    CImageList* m_pImageList = nullptr;
    bool m_bQuiet = false;
    HTREEITEM m_hLastSel = nullptr;
};
