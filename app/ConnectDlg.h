// The Connect dialog: which registered sites make up the Connection List, the site table the main
// window keeps and shows in its tree. The left tree lists every group and site of the registry, the
// right one the Connection List; OK makes the right tree the main window's site table and rewrites
// every site's IsRegistered.
#pragma once

#include <memory>

#include "app/SiteRegistry.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinFrame.h"
#include "ui/SkinLabel.h"

class CCmsDlg;

inline constexpr UINT IDC_CONNECT_ALL_TREE = 20098;
inline constexpr UINT IDC_CONNECT_LIST_TREE = 20099;
inline constexpr UINT IDC_CONNECT_ADD = 20103;
inline constexpr UINT IDC_CONNECT_DEL = 20105;

class CConnectDlg : public CDialog {
public:
    // Reads the All List from the registry and copies the main window's site table.
    explicit CConnectDlg(CCmsDlg* pMain);
    ~CConnectDlg() override;

    // ADD and DEL as their buttons run them; OK's work without closing.
    void OnAdd();
    void OnDel();
    void ApplyOk();

    CSkinFrame m_frame;
    CTreeCtrl m_treeConn, m_treeAll;
    CStripButton m_btnDel, m_btnAdd;
    CSkinTextButton m_btnCancel, m_btnOk;
    CSkinLabel m_lblTitle, m_lblAll, m_lblConn;
    SiteTable m_allTable;
    SiteTable m_connTable;
    // The last selection in the All List: kind 0 root, 1 group, 2 site.
    CString m_selText, m_selParent;
    int m_nSelKind = -1;
    bool m_bSelHasChildren = false;
    int m_nDragState = 0;  // 0 none, 1 from the All List, 2 from the Connection List
    std::unique_ptr<CImageList> m_pDragImage;
    HTREEITEM m_hDragItem = nullptr;
    CImageList m_images;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ReadAllList();
    void OnAllSelChanged(HTREEITEM item);
    void BeginDrag(CTreeCtrl& tree, HTREEITEM item, int state);
    // A Connection List item that names a connected recorder.
    bool InUse(HTREEITEM item) const;
    bool AnySiteInUse(HTREEITEM item) const;
    HTREEITEM EnsureConnRoot();
    // Puts the table group's sites under its Connection List group.
    void AddGroup(const SiteGroupRecord& g, const SiteRecord* only);

    CCmsDlg* m_pMain;
    CBitmap m_bmpBack, m_bmpHeader;
};
