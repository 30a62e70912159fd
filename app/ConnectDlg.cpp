/*
 * Lets the user pick, from the sites registered under a registry key, those that belong to the
 * connection list. One tree shows all registered sites, the other the current choice, and buttons
 * or dragging between the trees change the choice. While the dialog is open the connection tree
 * itself holds the edits; m_connTable fills it at the start and is rebuilt from it on OK. ApplyOk
 * then replaces the program's shared site table, marks each site in the registry and refreshes
 * what depends on the list. Items are matched to records by their text, so the same lookup rules
 * run through adding, deleting and saving.
 */
#include "app/ConnectDlg.h"

#include <cstring>
#include <strings.h>

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "app/SiteTree.h"
#include "platform/registry/Registry.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "protocol/DvrConnection.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// The rows stand in the same order as the control pointers passed to CreateDlgControls in
// OnInitDialog; keep the two in step. The connection tree is the right one, the tree of all sites
// the left one.
constexpr DlgControl kConnectControls[] = {
    {IDC_CONNECT_LIST_TREE,
     CtlClass::TreeCtrl,
     {353, 74, 353 + 261, 74 + 308},
     0,
     WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS},
    {IDC_CONNECT_ALL_TREE,
     CtlClass::TreeCtrl,
     {37, 74, 37 + 261, 74 + 308},
     0,
     WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS},
    {IDC_CONNECT_DEL,
     CtlClass::Button,
     {308, 214, 308 + 31, 214 + 24},
     IDB_CONNECT_DEL,
     WS_VISIBLE | BS_OWNERDRAW},
    {IDC_CONNECT_ADD,
     CtlClass::Button,
     {308, 184, 308 + 31, 184 + 24},
     IDB_CONNECT_ADD,
     WS_VISIBLE | BS_OWNERDRAW},
    {IDCANCEL, CtlClass::Button, {0, 0, 100, 27}, 0, WS_VISIBLE | BS_OWNERDRAW},
    {IDOK, CtlClass::Button, {0, 0, 100, 27}, 0, WS_VISIBLE | BS_OWNERDRAW},
    {790, CtlClass::Static, {10, 3, 10 + 187, 3 + 17}, IDB_TITLE_LABEL, WS_VISIBLE},
    {791, CtlClass::Static, {57, 48, 57 + 200, 48 + 17}, IDB_CONNECT_CAPTION, WS_VISIBLE},
    {792, CtlClass::Static, {373, 48, 373 + 200, 48 + 17}, IDB_CONNECT_CAPTION, WS_VISIBLE},
};

// The last two arguments are opposites: true, false for the connection tree and false, true for
// the tree of all sites.
void FillTree(CTreeCtrl& tree, const SiteTable& table, bool connectionList) {
    tree.DeleteAllItems();
    RebuildTreeFromTable(tree, table, connectionList, !connectionList);
}

// Compares with case and returns the first match, or null. The pointer goes into the table, so it
// is good only until the table changes.
const SiteGroupRecord* FindGroup(const SiteTable& t, const char* name) {
    for (const SiteGroupRecord& g : t)
        if (std::strcmp(g.groupName, name) == 0) return &g;
    return nullptr;
}

}  // namespace

// m_connTable is a copy of the shared table, so leaving the dialog without OK changes nothing in
// the program. Without a main window the connection list starts empty.
CConnectDlg::CConnectDlg(CCmsDlg* pMain) : CDialog(105, pMain), m_pMain(pMain) {
    ReadAllList();
    if (pMain && pMain->App().Sites().m_pSiteTable) m_connTable = *pMain->App().Sites().m_pSiteTable;
}

CConnectDlg::~CConnectDlg() = default;

// Each subkey of kGroupIpKey is a group and each subkey of a group is a site, with the key name as
// its address. A missing root key leaves the list empty, and a group that cannot be opened is
// skipped.
void CConnectDlg::ReadAllList() {
    m_allTable.clear();
    CRegKey root;
    if (root.Open(HKEY_CURRENT_USER, kGroupIpKey) != ERROR_SUCCESS) return;
    for (const CString& groupName : root.SubKeyNames()) {
        if (m_allTable.size() >= static_cast<size_t>(kMaxGroups)) break;
        CRegKey group;
        if (group.Open(root, groupName.c_str()) != ERROR_SUCCESS) continue;
        SiteGroupRecord g{};
        std::strncpy(g.groupName, groupName.c_str(), sizeof g.groupName - 1);
        for (const CString& key : group.SubKeyNames()) {
            // Ends only this group's site loop; the group is still added with the sites read so
            // far.
            if (g.sites.size() >= static_cast<size_t>(kMaxSitesPerGroup)) break;
            g.sites.emplace_back();
            SiteRecord& s = g.sites.back();
            // Zeroing first keeps the copied strings terminated, since strncpy is given one byte
            // less than the field and adds no terminator to a text that fills it.
            std::memset(&s, 0, sizeof s);
            std::strncpy(s.address, key.c_str(), sizeof s.address - 1);
            CRegKey site;
            // A site with no readable Name value stays in the list with its address and an empty
            // name.
            CString name;
            if (site.Open(group, key.c_str()) == ERROR_SUCCESS &&
                site.QueryStringValue("Name", name) == ERROR_SUCCESS)
                std::strncpy(s.name, name.c_str(), sizeof s.name - 1);
        }
        m_allTable.push_back(std::move(g));
    }
}

BOOL CConnectDlg::OnInitDialog() {
    CreateDlgControls(this, kConnectControls,
                      {&m_treeConn, &m_treeAll, &m_btnDel, &m_btnAdd, &m_btnCancel, &m_btnOk, &m_lblTitle,
                       &m_lblAll, &m_lblConn},
                      SkinDlgControl);
    CDialog::OnInitDialog();
    MoveWindow(0, 0, 651, 430);
    m_frame.Layout(this);
    m_frame.SetupOkCancel(&m_btnOk, &m_btnCancel);
    // A strip sizes its button to the whole strip: one frame is shown.
    m_btnAdd.MoveWindow(308, 184, 31, 24);
    m_btnDel.MoveWindow(308, 214, 31, 24);
    m_lblTitle.SetStyle(RGB(0x3C, 0x3C, 0x78), RGB(0x3C, 0x3C, 0x78), 0, FALSE, TRUE, 9, "Arial Bold");
    m_lblTitle.SetText(LoadResString(IDS_CONNECT).c_str());
    m_lblAll.SetStyle(RGB(255, 255, 255), RGB(255, 255, 255), 0, FALSE, TRUE, 9, "Arial Bold");
    m_lblAll.SetText(LoadResString(IDS_ALL_LIST).c_str());
    m_lblConn.SetStyle(RGB(255, 255, 255), RGB(255, 255, 255), 0, FALSE, TRUE, 9, "Arial Bold");
    m_lblConn.SetText(LoadResString(IDS_CONNECTION_LIST).c_str());
    m_bmpBack.LoadBitmap(IDB_CONNECT_LIST_BG);
    m_bmpHeader.LoadBitmap(IDB_CONNECT_LIST_HEADER);
    // -1 stands for no selection, which OnAdd turns down.
    m_nSelKind = -1;
    m_nDragState = 0;
    // Both trees share this one list of 16-pixel images, with magenta as the transparent colour. A
    // tree view does not free its image list, so m_images must live as long as the trees.
    m_images.Create(IDB_SITE_TREE_IMAGES, 16, 1, RGB(255, 0, 255));
    m_treeAll.SetImageList(&m_images, TVSIL_NORMAL);
    m_treeConn.SetImageList(&m_images, TVSIL_NORMAL);
    FillTree(m_treeAll, m_allTable, false);
    FillTree(m_treeConn, m_connTable, true);
    return TRUE;
}

BOOL CConnectDlg::OnEraseBkgnd(CDC* pDC) {
    m_frame.Paint(pDC);
    // The right panel is the left one moved by 316 pixels (30 to 346), and so are the headers and
    // trees (37 to 353). Move them together or the trees no longer sit on their panels.
    CSkinFrame::DrawPiece(pDC, m_bmpBack, 30, 36, 302, 387, TRUE, 0);
    CSkinFrame::DrawPiece(pDC, m_bmpBack, 346, 36, 618, 387, TRUE, 0);
    CSkinFrame::DrawPiece(pDC, m_bmpHeader, 37, 42, 295, 72, TRUE, 0);
    CSkinFrame::DrawPiece(pDC, m_bmpHeader, 353, 42, 611, 72, TRUE, 0);
    return TRUE;
}

LRESULT CConnectDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, m_frame.m_rcDrag, CDialog::OnNcHitTest(point));
}

BOOL CConnectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_CONNECT_ADD) {
        OnAdd();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_CONNECT_DEL) {
        OnDel();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CConnectDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // Selection changes are followed only in the tree of all sites; OnDel asks the connection tree
    // for its selection when it needs it.
    if (hdr && hdr->idFrom == IDC_CONNECT_ALL_TREE && hdr->code == TVN_SELCHANGED) {
        OnAllSelChanged(reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew.hItem);
        return TRUE;
    }
    if (hdr && hdr->code == TVN_BEGINDRAG &&
        (hdr->idFrom == IDC_CONNECT_ALL_TREE || hdr->idFrom == IDC_CONNECT_LIST_TREE)) {
        const bool fromAll = hdr->idFrom == IDC_CONNECT_ALL_TREE;
        BeginDrag(fromAll ? m_treeAll : m_treeConn, reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew.hItem,
                  fromAll ? 1 : 2);
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

// Works out the depth of the item by climbing its parents: 0 for the root, 1 for a group, 2 for a
// site. Selecting site Gate in group Office stores kind 2, text Gate and parent Office, which
// OnAdd later looks up in m_allTable. A null item keeps the previous selection.
void CConnectDlg::OnAllSelChanged(HTREEITEM item) {
    if (!item) return;
    const HTREEITEM parent = m_treeAll.GetParentItem(item);
    m_selText = m_treeAll.GetItemText(item);
    m_bSelHasChildren = m_treeAll.ItemHasChildren(item) != 0;
    if (!parent) {
        m_nSelKind = 0;
        m_selParent.Empty();
    } else if (!m_treeAll.GetParentItem(parent)) {
        m_nSelKind = 1;
        m_selParent = m_treeAll.GetItemText(parent);
    } else {
        m_nSelKind = 2;
        m_selParent = m_treeAll.GetItemText(parent);
    }
}

// OnDel empties the tree when its last site goes, so the root may have to be made again before
// anything is added.
HTREEITEM CConnectDlg::EnsureConnRoot() {
    if (HTREEITEM root = m_treeConn.GetRootItem()) return root;
    return m_treeConn.InsertItem(LoadResString(IDS_GROUP_ROOT).c_str(), kImgRoot, kImgRoot, TVI_ROOT);
}

// Merges into what the tree already holds: a group or site whose text is found is reused, so
// adding twice makes no second item. A non-null only limits the work to one site and is compared
// by address, so it must point into g.sites.
void CConnectDlg::AddGroup(const SiteGroupRecord& g, const SiteRecord* only) {
    const HTREEITEM root = EnsureConnRoot();
    HTREEITEM gi = FindChildByText(m_treeConn, root, g.groupName);
    if (!gi) gi = m_treeConn.InsertItem(g.groupName, kImgGroup, kImgGroup, root);
    for (const SiteRecord& s : g.sites) {
        if (only && &s != only) continue;
        const char* text = SiteDisplayName(s);
        if (!FindChildByText(m_treeConn, gi, text)) m_treeConn.InsertItem(text, kImgSite, kImgSite, gi);
    }
    // Expanding comes after the insertions because an item without children has nothing to expand.
    m_treeConn.Expand(gi, TVE_EXPAND);
    m_treeConn.SortChildren(gi);
}

void CConnectDlg::OnAdd() {
    // A site can be added at once, but the root or a group only if it has children.
    if (!(m_nSelKind == 2 || ((m_nSelKind == 0 || m_nSelKind == 1) && m_bSelHasChildren))) return;
    if (m_nSelKind == 0) {
        for (const SiteGroupRecord& g : m_allTable)
            if (!g.sites.empty()) AddGroup(g, nullptr);
    } else if (m_nSelKind == 1) {
        if (const SiteGroupRecord* g = FindGroup(m_allTable, m_selText.c_str())) AddGroup(*g, nullptr);
    } else {
        // The selected site's own group first: two groups may hold sites shown alike.
        const SiteGroupRecord* home = FindGroup(m_allTable, m_selParent.c_str());
        const SiteGroupRecord* foundGroup = nullptr;
        const SiteRecord* found = nullptr;
        // Keeps the first match only. Searching home and then all groups therefore visits home
        // twice without harm: once found is set, later matches are ignored.
        const auto look = [&](const SiteGroupRecord& g) {
            for (const SiteRecord& s : g.sites)
                if (!found && std::strcmp(SiteDisplayName(s), m_selText.c_str()) == 0) {
                    found = &s;
                    foundGroup = &g;
                }
        };
        if (home) look(*home);
        for (const SiteGroupRecord& g : m_allTable) look(g);
        if (found) AddGroup(*foundGroup, found);
    }
    if (HTREEITEM root = m_treeConn.GetRootItem()) {
        m_treeConn.Expand(root, TVE_EXPAND);
        m_treeConn.SortChildren(root);
    }
}

// True when a logged-in connection that is not already being closed matches the item's text by
// host or by name. Without a main window nothing counts as in use.
bool CConnectDlg::InUse(HTREEITEM item) const {
    if (!m_pMain) return false;
    const CString text = m_treeConn.GetItemText(item);
    // Held for the whole scan, because the loop follows the connection pointers in the slots.
    CCsGuard g(m_pMain->App().Connections().m_csSlots);
    for (const CDvrConnection* c : m_pMain->App().Connections().m_pConn) {
        if (!c || !c->m_bLoggedIn || c->m_bCloseClaimed) continue;
        // Site keys differ in case only; the description is the user's text.
        if (strcasecmp(text.c_str(), c->m_site.host) == 0 || std::strcmp(text.c_str(), c->m_site.name) == 0)
            return true;
    }
    return false;
}

// A site is checked directly; for a group or the root, one site in use anywhere below is enough. A
// group without sites gives false.
bool CConnectDlg::AnySiteInUse(HTREEITEM item) const {
    const int level = SiteTreeLevel(m_treeConn, item);
    if (level == 2) return InUse(item);
    for (HTREEITEM c = m_treeConn.GetChildItem(item); c; c = m_treeConn.GetNextSiblingItem(c))
        if (AnySiteInUse(c)) return true;
    return false;
}

// One site in use blocks the whole deletion, so a group is never removed in part. A group left
// without sites goes with its last site, and the root goes with its last group.
void CConnectDlg::OnDel() {
    const HTREEITEM sel = m_treeConn.GetSelectedItem();
    if (!sel || AnySiteInUse(sel)) return;
    const HTREEITEM parent = m_treeConn.GetParentItem(sel);
    // Has to be worked out before DeleteItem, after which sel is no longer a valid handle.
    const bool alone = !m_treeConn.GetNextSiblingItem(sel) && !m_treeConn.GetPrevSiblingItem(sel);
    m_treeConn.DeleteItem(sel);
    // With groups A (one site) and B under the root, deleting A's site also deletes A, while the
    // root stays for B. If sel is itself the only group, parent is the root and is deleted here.
    if (parent && alone) {
        const HTREEITEM grand = m_treeConn.GetParentItem(parent);
        m_treeConn.DeleteItem(parent);
        if (grand && !m_treeConn.ItemHasChildren(grand)) m_treeConn.DeleteAllItems();
    } else if (!parent) {
        m_treeConn.DeleteAllItems();
    }
    if (HTREEITEM root = m_treeConn.GetRootItem(); root && !m_treeConn.ItemHasChildren(root))
        m_treeConn.DeleteAllItems();
}

// Works in a fixed order: rebuild m_connTable from the tree, copy it to the shared table, write
// the registry marks, then refresh names and windows so that they follow the new list.
void CConnectDlg::ApplyOk() {
    m_connTable.clear();
    const HTREEITEM root = m_treeConn.GetRootItem();
    for (HTREEITEM g = root ? m_treeConn.GetChildItem(root) : nullptr; g;
         g = m_treeConn.GetNextSiblingItem(g)) {
        SiteGroupRecord rec{};
        const CString groupName = m_treeConn.GetItemText(g);
        std::strncpy(rec.groupName, groupName.c_str(), sizeof rec.groupName - 1);
        const SiteGroupRecord* own = FindGroup(m_allTable, rec.groupName);
        for (HTREEITEM s = m_treeConn.GetChildItem(g); s; s = m_treeConn.GetNextSiblingItem(s)) {
            const CString text = m_treeConn.GetItemText(s);
            // In its own group first: another group's site of that name is another recorder.
            const SiteRecord* found = nullptr;
            // The item text may equal either the address or the name of a record. As in OnAdd, the
            // first match wins and the later passes change nothing.
            const auto look = [&](const SiteGroupRecord& t) {
                for (const SiteRecord& r : t.sites)
                    if (!found &&
                        (std::strcmp(r.address, text.c_str()) == 0 || std::strcmp(r.name, text.c_str()) == 0))
                        found = &r;
            };
            if (own) look(*own);
            for (const SiteGroupRecord& t : m_allTable) look(t);
            // A text with no record in m_allTable is dropped, so a site whose registry key is gone
            // also leaves the connection list here.
            if (!found) continue;
            rec.sites.emplace_back();
            SiteRecord& out = rec.sites.back();
            // Only the address and the name are carried over; the other fields of the new record
            // stay zero.
            std::memset(&out, 0, sizeof out);
            std::memcpy(out.address, found->address, sizeof out.address);
            std::memcpy(out.name, found->name, sizeof out.name);
        }
        // A group in which no site was resolved is left out of the table.
        if (!rec.sites.empty()) m_connTable.push_back(std::move(rec));
    }
    if (m_pMain && m_pMain->App().Sites().m_pSiteTable) *m_pMain->App().Sites().m_pSiteTable = m_connTable;
    CRegKey rootKey;
    if (rootKey.Open(HKEY_CURRENT_USER, kGroupIpKey) == ERROR_SUCCESS) {
        // Visits all groups in the registry, not just the chosen ones, so that removed sites get
        // 0. If a group has sites X and Y and only X is in the list, X is written as 1 and Y as 0;
        // a group absent from the list has tg null and gets 0 throughout.
        for (const CString& groupName : rootKey.SubKeyNames()) {
            const SiteGroupRecord* tg = FindGroup(m_connTable, groupName.c_str());
            CRegKey group;
            if (group.Open(rootKey, groupName.c_str()) != ERROR_SUCCESS) continue;
            for (const CString& key : group.SubKeyNames()) {
                DWORD value = 0;
                if (tg)
                    for (const SiteRecord& s : tg->sites)
                        if (strcasecmp(s.address, key.c_str()) == 0) value = 1;
                CRegKey site;
                if (site.Create(group, key.c_str()) == ERROR_SUCCESS)
                    site.SetDWORDValue("IsRegistered", value);
            }
        }
    }
    // Without a main window the registry is still written, but there is nothing to refresh.
    if (!m_pMain) return;
    m_pMain->App().Sites().BuildSiteNameTable();
    for (int slot = 0; slot < kMaxConnections; ++slot)
        m_pMain->App().WithSlotConnection(slot, [](CDvrConnection& c) {
            if (c.m_bLoggedIn) c.LoadCameraNames();
        });
    if (m_pMain->App().IsHealthCheckOpen())
        m_pMain->App().Post(PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, 0, 0);
}

// Saving happens on this path alone; Cancel does not come through ApplyOk, so edits made in the
// tree are dropped.
void CConnectDlg::OnOK() {
    ApplyOk();
    EndDialog(IDOK);
}

// state is 1 for a drag out of the tree of all sites and 2 for one out of the connection tree. The
// item is selected first because OnAdd and OnDel, which carry out the drop, work on the selection
// and not on m_hDragItem.
void CConnectDlg::BeginDrag(CTreeCtrl& tree, HTREEITEM item, int state) {
    if (!item) return;
    tree.SelectItem(item);
    // Called directly because a tree sends no change notice when the item was already selected.
    if (state == 1) OnAllSelChanged(item);
    // The caller owns the image list that CreateDragImage returns, so m_pDragImage keeps it until
    // the drop. If none is made, m_nDragState stays 0 and no drag starts.
    m_pDragImage.reset(tree.CreateDragImage(item));
    if (!m_pDragImage) return;
    m_pDragImage->BeginDrag(0, CPoint(0, 0));
    CPoint pt;
    GetCursorPos(&pt);
    // A null window means the whole screen, so this position and the later DragMove ones are
    // screen coordinates.
    CImageList::DragEnter(nullptr, pt);
    // Capture brings the mouse messages to the dialog even while the cursor is over a tree, which
    // WindowProc depends on.
    SetCapture();
    m_hDragItem = item;
    m_nDragState = state;
}

LRESULT CConnectDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_nDragState && (message == WM_MOUSEMOVE || message == WM_LBUTTONUP)) {
        // The casts keep the sign: with capture the cursor can be left of or above the client
        // area, where 0xFFF6 means -10.
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        ClientToScreen(&pt);
        CRect target;
        (m_nDragState == 1 ? m_treeConn : m_treeAll).GetWindowRect(&target);
        const bool inside = target.PtInRect(pt) != 0;
        if (message == WM_MOUSEMOVE) {
            CImageList::DragMove(pt);
            SetCursor(LoadCursor(nullptr, inside ? IDC_ARROW : IDC_NO));
            return 0;
        }
        // Cleared before anything else, so messages sent during the clean-up are not taken for
        // part of the drag. The local copy still says which action to run.
        const int state = std::exchange(m_nDragState, 0);
        CImageList::DragLeave(nullptr);
        CImageList::EndDrag();
        ReleaseCapture();
        m_pDragImage.reset();
        m_hDragItem = nullptr;
        // The drop runs the same code as the buttons, including OnDel's check for sites in use. A
        // release outside the target changes nothing.
        if (inside && state == 1) OnAdd();
        if (inside && state == 2) OnDel();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
