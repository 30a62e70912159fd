// The main window's site tree: its items, the channel items the connections ask for, the context
// menu and its commands, drags, and the Connect dialog.

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>

#include "app/CmsDlg.h"
#include "app/DeviceWindows.h"
#include "app/SiteMenus.h"
#include "app/MainMulti.h"
#include "app/ZelkomApp.h"
#include "app/ConnectDlg.h"
#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/Menu.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "ui/CommonDlgs.h"
#include "app/MainMessages.h"
#include "app/ScreenControls.h"
#include "app/SiteTree.h"
#include "app/StartSites.h"

namespace {

// Audio On waits 2 s between requests, for all recorders together.
std::chrono::steady_clock::time_point g_lastAudioOn{};
// Tells a real stamp from the default one. A default time_point is the clock's epoch, which may
// lie less than 2 s back, and the first request must not be refused for that.
bool g_anyAudioOn = false;

// Asking also books: a false result stamps the present time, so call it only when the request is
// about to go out. A refused call leaves the stamp alone, so repeated clicks do not lengthen the
// wait: on at 0 s, refused at 1.5 s, allowed again from 2 s.
bool AudioOnTooSoon() {
    const auto now = std::chrono::steady_clock::now();
    if (g_anyAudioOn && now - g_lastAudioOn < std::chrono::seconds(2)) return true;
    g_anyAudioOn = true;
    g_lastAudioOn = now;
    return false;
}

}  // namespace

// ---- the tree and its items ------------------------------------------------------------------------

void CCmsDlg::InitSiteTree() {
    // The list is dropped and made again on each call while the tree window is created just once,
    // so this can run a second time. The tree must then be handed the new list below.
    m_treeImages.DeleteImageList();
    m_treeImages.Create(IDB_SITE_TREE_IMAGES, 16, 1, RGB(255, 0, 255));
    if (!SiteTree().IsWindow())
        SiteTree().Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                              TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                          CRect(17, 124, 17 + 180, 124 + std::max(0, m_nHeight - 231)), this, IDC_SITE_TREE);
    SiteTree().SetImageList(&m_treeImages, TVSIL_NORMAL);
    // Image 7 becomes overlay number 1. Items ask for an overlay by that number, not by the image
    // index.
    m_treeImages.SetOverlayImage(7, 1);
}

// The order matters: the table is loaded first, the tree is rebuilt from it, and the connections
// read their names last.
void CCmsDlg::LoadSiteTree() {
    App().Sites().LoadSiteTree();
    RebuildSiteTree(*App().Sites().m_pSiteTable);
    // Logged-in connections take their camera titles from the new site-name table.
    for (int slot = 0; slot < kMaxConnections; ++slot)
        App().WithSlotConnection(slot, [](CDvrConnection& c) {
            if (c.m_bLoggedIn) c.LoadCameraNames();
        });
}

// Redraws the tree from the table, then checks each slot's link against the items that now exist.
// A link whose item is still there stays, so a connected site keeps its slot through a rebuild.
void CCmsDlg::RebuildSiteTree(const SiteTable& table) {
    if (!SiteTree().IsWindow()) return;
    RebuildTreeFromTable(SiteTree(), table, false);
    // Links to items the rebuild removed are forgotten with them.
    for (int s = 0; s < kMaxConnections; ++s) {
        if (!TreeLinks().site[s]) continue;
        // The stored handle may name a removed item, so it is only compared with the handles found
        // by walking the groups. It is not passed to the control.
        bool alive = false;
        for (HTREEITEM g = SiteTree().GetChildItem(SiteTree().GetRootItem()); g && !alive;
             g = SiteTree().GetNextSiblingItem(g))
            for (HTREEITEM i = SiteTree().GetChildItem(g); i && !alive; i = SiteTree().GetNextSiblingItem(i))
                alive = i == TreeLinks().site[s];
        if (!alive) {
            // Site, channels and generation are cleared together. GetSlotOfTreeItem needs a site
            // match and a generation match, so a half-cleared link would mislead it.
            TreeLinks().site[s] = nullptr;
            for (HTREEITEM& c : TreeLinks().channel[s]) c = nullptr;
            TreeLinks().gen[s] = 0;
        }
    }
}

// Sets inSession in the caller's table for sites whose tree item has a logged-in connection. It
// goes from tree item to slot to host, then looks for that address in the record of the same
// group. It sets marks and clears none.
void CCmsDlg::MarkConnectedSites(SiteTable& table) const {
    const HTREEITEM root = SiteTree().IsWindow() ? SiteTree().GetRootItem() : nullptr;
    for (HTREEITEM g = root ? SiteTree().GetChildItem(root) : nullptr; g;
         g = SiteTree().GetNextSiblingItem(g)) {
        // By name: two lists need not hold their groups in the same order.
        const CString groupName = SiteTree().GetItemText(g);
        SiteGroupRecord* rec = nullptr;
        for (SiteGroupRecord& r : table)
            if (std::strcmp(r.groupName, groupName.c_str()) == 0) rec = &r;
        // A group that the table does not hold is passed over, with all its sites.
        if (!rec) continue;
        for (HTREEITEM si = SiteTree().GetChildItem(g); si; si = SiteTree().GetNextSiblingItem(si)) {
            const int slot = GetSlotOfTreeItem(si);
            if (slot < 0) continue;
            // The host is copied inside the slot call and compared after it. If the connection has
            // gone meanwhile the string stays empty, and the test for a non-empty address keeps
            // blank records from matching it.
            std::string host;
            const_cast<CZelkomApp&>(App()).WithSlotConnection(
                slot, [&](CDvrConnection& c) { host = c.m_site.host; });
            // There is no break: if a group lists the same address twice, both records are marked.
            // Upper and lower case count as equal.
            for (SiteRecord& s : rec->sites)
                if (s.address[0] && strcasecmp(s.address, host.c_str()) == 0) s.inSession = 1;
        }
    }
}

// The callers read 0 as the root, 1 as a group, 2 as a site, 3 as a channel, and a negative value
// as no usable item.
int CCmsDlg::GetTreeItemLevel(HTREEITEM item) const {
    return SiteTreeLevel(SiteTree(), item);
}

// Gives the slot whose live, logged-in connection owns the item, or -1. A channel counts as its
// site. The lock is released on return, so the answer can age: code that acts on it later compares
// the generation again.
int CCmsDlg::GetSlotOfTreeItem(HTREEITEM item) const {
    const int level = GetTreeItemLevel(item);
    if (level == 3)
        item = SiteTree().GetParentItem(item);
    else if (level != 2)
        return -1;
    for (int s = 0; s < kMaxConnections; ++s) {
        if (TreeLinks().site[s] != item) continue;
        CCsGuard g(App().Connections().m_csSlots);
        const CDvrConnection* c = App().Connections().m_pConn[s];
        // The slot may have been reused since the link was made. With a link of generation 7 and a
        // connection of generation 8, the item does not belong to the newer connection and the
        // search goes on.
        if (c && c->m_bLoggedIn && !c->m_bCloseClaimed && c->m_nConnGen == TreeLinks().gen[s]) return s;
    }
    return -1;
}

// Writes only what it finds. For the root or a group nothing is written, and for a channel without
// a connection the channel number is left as it was, so callers must set their variables to -1
// beforehand. Each pointer may be null.
void CCmsDlg::ResolveTreeItem(HTREEITEM item, BOOL* isSite, int* slot, int* channel) const {
    const int level = GetTreeItemLevel(item);
    if (level == 2) {
        if (isSite) *isSite = TRUE;
        if (slot) *slot = GetSlotOfTreeItem(item);
    } else if (level == 3) {
        const int s = GetSlotOfTreeItem(item);
        if (isSite) *isSite = FALSE;
        if (slot) *slot = s;
        if (s >= 0 && channel)
            for (int i = 0; i < kCameraCount; ++i)
                if (TreeLinks().channel[s][i] == item) *channel = i;
    }
}

// Finds an item again by its texts, for callers that kept names because a handle may have died in
// a rebuild. Null means no window, no root, no such group or no such site.
HTREEITEM CCmsDlg::FindSiteItem(const char* group, const char* siteText) const {
    const HTREEITEM root = SiteTree().IsWindow() ? SiteTree().GetRootItem() : nullptr;
    if (!root) return nullptr;
    const HTREEITEM g = FindChildByText(SiteTree(), root, group);
    return g ? FindChildByText(SiteTree(), g, siteText) : nullptr;
}

// ---- channel items, from any thread --------------------------------------------------------------------

void CCmsDlg::QueueSiteTreeWork(SiteTreeJob&& job) {
    // Only queues. The tree itself is changed in RunSiteTreeWork, which runs from
    // WM_SITE_TREE_WORK in the window's message handling, or directly after a disconnect.
    TreeLinks().Push(std::move(job));
}

// Carries out the queued jobs in turn. A job either fills a site item with the channels of a new
// connection or removes those of a closed one. The generation in the job decides whether it still
// applies, since the slot may have changed hands while it waited.
void CCmsDlg::RunSiteTreeWork() {
    // Tested before Take, so jobs that arrive before the tree exists are not taken out and lost.
    if (!SiteTree().IsWindow()) return;
    for (SiteTreeJob& job : TreeLinks().Take()) {
        const int s = job.slot;
        if (s < 0 || s >= kMaxConnections) continue;
        // Undoes one slot's link: the channel items go, the site gets its unconnected image, and
        // all three link fields are cleared. With no site linked only the fields are cleared.
        const auto removeChannels = [&] {
            if (HTREEITEM si = TreeLinks().site[s]) {
                while (HTREEITEM ch = SiteTree().GetChildItem(si)) SiteTree().DeleteItem(ch);
                SiteTree().SetItemImage(si, kImgSite, kImgSite);
            }
            TreeLinks().site[s] = nullptr;
            for (HTREEITEM& ch : TreeLinks().channel[s]) ch = nullptr;
            TreeLinks().gen[s] = 0;
        };
        if (!job.fill) {
            // Only the items of the connection that closed: a newer one's stay.
            if (TreeLinks().gen[s] == job.gen && TreeLinks().site[s]) {
                removeChannels();
                DebugTrace("Site tree...slot %d: channels removed\n", s);
            }
            continue;
        }
        {
            // The lock covers just this check and is released before the tree is changed. The
            // continue leaves the block, so it releases the lock too.
            CCsGuard g(App().Connections().m_csSlots);
            const CDvrConnection* c = App().Connections().m_pConn[s];
            if (!c || c->m_bCloseClaimed || c->m_nConnGen != job.gen)
                continue;  // late: that connection is gone
        }
        // The job's item is used only if it is at site level. Otherwise the site is searched for
        // by host and name.
        HTREEITEM si = job.item && GetTreeItemLevel(job.item) == 2 ? job.item : nullptr;
        if (!si) {
            // A connection without an item (the command line's) shows under the first site of its key.
            const HTREEITEM root = SiteTree().GetRootItem();
            for (HTREEITEM g = root ? SiteTree().GetChildItem(root) : nullptr; g && !si;
                 g = SiteTree().GetNextSiblingItem(g)) {
                // Within each group the host is tried before the name. A name match in an earlier
                // group therefore wins over a host match in a later one.
                si = FindChildByText(SiteTree(), g, job.host.c_str(), true);
                if (!si && !job.name.empty()) si = FindChildByText(SiteTree(), g, job.name.c_str());
            }
        }
        // If the slot was linked to another item, that one loses its channels first. Otherwise
        // they would stay in the tree with no slot behind them.
        if (TreeLinks().site[s] && TreeLinks().site[s] != si) removeChannels();
        // No item fits, so the connection runs without one. The old link has already been cleared
        // above.
        if (!si) continue;
        while (HTREEITEM ch = SiteTree().GetChildItem(si)) SiteTree().DeleteItem(ch);
        // All handles are cleared, not just those about to be filled: going from 16 channels to 8
        // would otherwise leave entries 8 to 15 pointing at deleted items.
        for (HTREEITEM& ch : TreeLinks().channel[s]) ch = nullptr;
        for (int i = 0; i < job.channels; ++i) {
            CString text;
            // A missing or empty title falls back to the number, counted from 1. With 8 channels
            // and 4 titles, index 4 becomes CH05.
            if (i < static_cast<int>(job.titles.size()) && !job.titles[static_cast<size_t>(i)].empty())
                text = job.titles[static_cast<size_t>(i)].c_str();
            else
                text.Format("CH%02d", i + 1);
            TreeLinks().channel[s][i] = SiteTree().InsertItem(text.c_str(), kImgChannel, kImgChannel, si);
        }
        // Item and generation are stored together: from here on GetSlotOfTreeItem can resolve the
        // site and its channels to this slot.
        TreeLinks().site[s] = si;
        TreeLinks().gen[s] = job.gen;
        SiteTree().SetItemImage(si, kImgSiteOn, kImgSiteOn);
        SiteTree().Expand(si, TVE_EXPAND);
        DebugTrace("Site tree...slot %d: %d channels\n", s, job.channels);
    }
}

// ---- what the menu reads ---------------------------------------------------------------------------------

SiteMenuState CCmsDlg::SiteStateOf(int slot, HTREEITEM siteItem) const {
    // Everything the menu needs is copied into a plain structure, so building the menu and
    // choosing the command need no lock. The copy can be outdated by the time the user picks an
    // entry, which is why the commands check the generation again.
    SiteMenuState st;
    st.hasChannels = siteItem && SiteTree().ItemHasChildren(siteItem);
    st.singleMode = Screens().m_nScreenMode == 1;
    st.remoteSetupOpen = App().Connections().IsRemoteSetupActive();
    st.ptzOpen = App().IsPtzPadOpen();
    // Held until return, because the connection pointers below may be used only while the slots
    // cannot change.
    CCsGuard g(App().Connections().m_csSlots);
    for (int i = 0; i < kMaxConnections; ++i) {
        const CDvrConnection* o = App().Connections().m_pConn[i];
        // The slot's own transfer and talk are reported separately further down. With slot -1
        // every connection counts as elsewhere.
        if (!o || i == slot) continue;
        st.transferElsewhere |= o->m_bTransferOn != 0;
        st.talkElsewhere |= o->m_bTalkOn != 0;
    }
    // Without a slot, or without a logged-in connection in it, the state goes back with just the
    // program-wide values filled in and connected not set.
    if (slot < 0 || slot >= kMaxConnections) return st;
    CDvrConnection* c = App().Connections().m_pConn[slot];
    if (!c || c->m_bCloseClaimed || !c->m_bLoggedIn) return st;
    st.connected = true;
    st.generation = c->m_nGeneration;
    st.family = c->m_nModelFamily;
    st.oldAdmin = c->m_nUserLevel == 1;
    {
        // The state lock is taken inside the slot lock. Code that needs both must keep this order,
        // or two threads could each wait for the other.
        CCsGuard s(c->m_csState);
        Hello48AckRecord hello;
        hello.Load(c->m_hello_480, sizeof c->m_hello_480);
        st.productMajor = hello.Get(Hello48AckRecord::product_major_ver);
        st.productMinor = hello.Get(Hello48AckRecord::product_minor_ver);
        st.account = hello.Get(Hello48AckRecord::account);
        st.helloByte14 = hello.Get(Hello48AckRecord::sub_product_num_major);
    }
    for (int r = 0; r < 8; ++r) st.rights[r] = c->AccountRight(r);
    st.liveOn = c->m_bLiveOn != 0;
    st.liveFrozen = c->m_bLiveFrozen != 0;
    st.remotePlay = c->m_bRemotePlayOn != 0;
    st.recording = c->m_bRecording != 0;
    st.transferHere = c->m_bTransferOn != 0;
    st.talkHere = c->m_bTalkOn != 0;
    st.audioOn = c->m_bAudioOn != 0;
    for (int i = 0; i < 4; ++i) st.relay[i] = c->m_nDbUpdatableStateEx[i];
    st.relay4 = c->m_nDbUpdatableState;
    return st;
}

// ---- the tree's notifications and the mouse ----------------------------------------------------------

bool CCmsDlg::OnSiteTreeNotify(NMHDR* hdr, LRESULT* result) {
    // False means not handled here, and then *result is left untouched.
    if (!hdr || hdr->idFrom != IDC_SITE_TREE) return false;
    switch (hdr->code) {
        case NM_RCLICK: {
            CPoint pt;
            // The notification header carries no position, so the cursor is asked for it. The
            // result of 1 tells the tree to skip its own handling of the right click.
            GetCursorPos(&pt);
            OnTreeRightClick(pt);
            *result = 1;
            return true;
        }
        case TVN_BEGINDRAG:
            // For this notification itemNew holds the item being dragged. The selection may still
            // be on another one.
            OnTreeBeginDrag(reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew.hItem);
            *result = 0;
            return true;
        case NM_DBLCLK:
            OnTreeDoubleClick();
            *result = 0;
            return true;
        default:
            return false;
    }
}

bool CCmsDlg::OnSiteTreeMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    (void)wParam;
    if (message == WM_SITE_TREE_WORK) {
        RunSiteTreeWork();
        *result = 0;
        return true;
    }
    // Mouse messages are taken only while a drag runs. At other times false lets them go their
    // usual way.
    if (!m_bTreeDragging || (message != WM_MOUSEMOVE && message != WM_LBUTTONUP)) return false;
    // The casts keep the sign. Under capture the pointer can be left of or above the window:
    // 0xFFFB must be read as -5, not 65531.
    CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    ClientToScreen(&pt);
    if (message == WM_MOUSEMOVE) {
        CImageList::DragMove(pt);
        // Windows sends no WM_SETCURSOR while the mouse is captured, so the cursor is set by hand
        // on each move.
        SetCursor(LoadCursor(nullptr, TreeDropScreenAt(pt) == kTreeDropNone ? IDC_NO : IDC_ARROW));
    } else {
        // The image is taken off the screen and the drag ended before the image list is destroyed.
        // All drag state is cleared before OnTreeDrop runs, so nothing the drop sets off finds a
        // drag still under way.
        CImageList::DragLeave(nullptr);
        CImageList::EndDrag();
        ReleaseCapture();
        m_pTreeDragImage.reset();
        m_bTreeDragging = false;
        OnTreeDrop(std::exchange(m_hDragItem, nullptr), pt);
    }
    *result = 0;
    return true;
}

void CCmsDlg::OnTreeRightClick(CPoint screenPoint) {
    CPoint client = screenPoint;
    SiteTree().ScreenToClient(&client);
    UINT flags = 0;
    const HTREEITEM hit = SiteTree().HitTest(client, &flags);
    // A right click on an icon or label selects that item first. A click beside it leaves the
    // selection as it is, and the menu opens for the item selected before.
    if (hit && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) &&
        !(flags & TVHT_ONITEMRIGHT))
        SiteTree().SelectItem(hit);
    const HTREEITEM sel = SiteTree().GetSelectedItem();
    if (!sel) return;
    const int level = GetTreeItemLevel(sel);
    // A channel borrows its site's state for the menu. The root and groups have no site item, so
    // their slot is -1.
    const HTREEITEM siteItem = level == 3 ? SiteTree().GetParentItem(sel) : level == 2 ? sel : nullptr;
    const int slot = siteItem ? GetSlotOfTreeItem(siteItem) : -1;
    const SiteMenu menu = BuildSiteMenu(slot >= 0, SiteStateOf(slot, siteItem));
    if (menu.entries.empty()) return;
    CMenu popup;
    popup.CreatePopupMenu();
    for (const SiteMenuEntry& e : menu.entries) {
        popup.AppendMenu(MF_STRING | (e.enabled ? MF_ENABLED : MF_GRAYED), e.id, (e.text + "  ").c_str());
        popup.SetItemImage(e.id, &m_treeImages, level <= 1 ? kImgGroup : kImgSite);
    }
    // TPM_RETURNCMD makes the call return the chosen id instead of sending a command message. A
    // dismissed menu returns 0.
    const UINT cmd = static_cast<UINT>(popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                            screenPoint.x, screenPoint.y, this));
    if (cmd >= IDM_SITE_FIRST && cmd <= IDM_SITE_LAST) OnSiteMenuCommand(cmd);
}

void CCmsDlg::OnTreeBeginDrag(HTREEITEM item) {
    if (!item) return;
    SiteTree().SelectItem(item);
    const int level = GetTreeItemLevel(item);
    const bool connected = GetSlotOfTreeItem(item) >= 0;
    const bool multi = Screens().m_nScreenMode == 0;
    // With several screens only a connected site can be dragged. With the single screen the root
    // and groups can be dragged too, as can connected sites and their channels. An unconnected
    // site is refused in both modes.
    if (multi ? !(level == 2 && connected) : !(level <= 1 || connected)) return;
    // The tree allocates this list and the caller must free it, so the member owns it until the
    // drop. Without an image no drag starts.
    m_pTreeDragImage.reset(SiteTree().CreateDragImage(item));
    if (!m_pTreeDragImage) return;
    m_pTreeDragImage->BeginDrag(0, CPoint(0, 0));
    CPoint pt;
    GetCursorPos(&pt);
    // A null window means the whole desktop, so the points given here and to DragMove are screen
    // coordinates.
    CImageList::DragEnter(nullptr, pt);
    // From here the mouse messages come to this window even outside it. OnSiteTreeMessage follows
    // the drag and ends it when the left button is released.
    SetCapture();
    m_hDragItem = item;
    m_bTreeDragging = true;
}

// Returns kTreeDropSingle, a screen index counted from 0, or kTreeDropNone. Hidden and missing
// windows do not count as targets.
int CCmsDlg::TreeDropScreenAt(CPoint pt) {
    const auto holds = [&](CWnd* w) {
        if (!w || !w->IsWindow() || !w->IsWindowVisible()) return false;
        CRect rc;
        w->GetWindowRect(&rc);
        return rc.PtInRect(pt) != FALSE;
    };
    if (Screens().m_nScreenMode == 1) return holds(&App().Live().Single()) ? kTreeDropSingle : kTreeDropNone;
    const int view = Screens().m_nCurrentView;
    if (view < 0 || view >= kViewCount) return kTreeDropNone;
    // Only the four screens of the current view are tested: in view 2 the second one is 2 * 4 + 1
    // = 9.
    for (int k = 0; k < 4; ++k)
        if (holds(m_pMulti->Screen(view * 4 + k))) return view * 4 + k;
    return kTreeDropNone;
}

// Takes a free screen, counted from 0, for the slot's live picture. RequestLive gets two
// functions: the first names the screen or refuses with -1, the second sends the request. False
// means nothing was started.
bool CCmsDlg::StartLiveOnScreen(int slot, int screen) {
    CMultiScreenDlg* s = m_pMulti->Screen(screen);
    // A first look, before decoders are made for a screen that is already in use.
    if (!s || s->Source() != 0) return false;
    const bool started = App().Live().RequestLive(
        slot,
        [&](CDvrConnection& c) {
            // A reconnect may have taken the screen while the decoders were made.
            if (s->Source() != 0) return -1;
            if (!c.m_bLoggedIn || c.m_bLiveOn || c.RemotePlayOn() || c.m_bLiveRequestPending) return -1;
            // Nor one that is not reading: its request would hold the slot lock, and every window with
            // it, for as long as it stalls. The screen stays free for the user to ask again.
            if (SendWouldWait(c.m_hSocket)) {
                DebugTrace("Live on screen %d...slot %d not reading, not asked\n", screen + 1, slot);
                return -1;
            }
            // Connections count their screens from 1: index 9 here is screen 10 there. The other
            // places that read m_nScreenIdx subtract the 1 again.
            return screen + 1;
        },
        [&](CDvrConnection& c, int at, CVideoThread** made) {
            // All sixteen channel bits are set. The screen is marked as taken before the request
            // goes out, so a later test of Source() finds it in use.
            c.m_wChannelMask = 0xFFFF;
            s->SetSource(1);
            c.LiveRequest(at, made);
        },
        true);
    if (started) LoadScreenPosition(slot, true);
    return started;
}

void CCmsDlg::OnTreeDrop(HTREEITEM item, CPoint screenPoint) {
    // A null item is treated like a drop outside every screen.
    const int at = item ? TreeDropScreenAt(screenPoint) : kTreeDropNone;
    if (at == kTreeDropNone) return;
    const int level = GetTreeItemLevel(item);
    if (at == kTreeDropSingle) {
        // The root: every site; a group: its sites; a site or a channel: itself.
        std::vector<HTREEITEM> items;
        if (level == 0) {
            for (HTREEITEM g = SiteTree().GetChildItem(item); g; g = SiteTree().GetNextSiblingItem(g))
                for (HTREEITEM i = SiteTree().GetChildItem(g); i; i = SiteTree().GetNextSiblingItem(i))
                    items.push_back(i);
        } else if (level == 1) {
            for (HTREEITEM i = SiteTree().GetChildItem(item); i; i = SiteTree().GetNextSiblingItem(i))
                items.push_back(i);
        } else {
            items.push_back(item);
        }
        for (HTREEITEM i : items) {
            BOOL isSite = FALSE;
            int slot = -1, channel = -1;
            ResolveTreeItem(i, &isSite, &slot, &channel);
            // Unconnected sites have slot -1 and are passed over, so dropping a group starts just
            // those of its sites that are connected.
            if (slot < 0 || (!isSite && channel < 0)) continue;
            App().Live().RequestLive(
                slot,
                // A request on its way is not changed under it.
                [](CDvrConnection& c) { return c.m_bLiveRequestPending ? -1 : 0; },
                [&](CDvrConnection& c, int screen, CVideoThread** made) {
                    // A site asks for all sixteen channels, while a channel is added to those
                    // already asked for. Mask 0x0003 with channel 4 gives 0x0003 | 0x0010 =
                    // 0x0013.
                    c.m_wChannelMask =
                        isSite ? WORD{0xFFFF} : static_cast<WORD>(c.m_wChannelMask | 1u << channel);
                    c.LiveRequest(screen, made);
                });
        }
        return;
    }
    // Multi: only a connected site is dragged there, and only a free screen takes it.
    const int slot = level == 2 ? GetSlotOfTreeItem(item) : -1;
    CMultiScreenDlg* s = m_pMulti->Screen(at);
    const int layout = Screens().m_nViewLayout[at / 4];
    // Layout 5 accepts all four panels, and layouts 1 to 4 accept just the panel of that number.
    // Index 9 is view 2, panel 2, so it is accepted under layout 5 or 2.
    const bool taking = layout == 5 || layout == at % 4 + 1;
    if (slot < 0 || !s || s->Source() != 0 || !taking) return;
    // Stays 0 when the slot is busy with remote play rather than live. Then no screen is brought
    // forward and the drop does nothing.
    int own = 0;
    bool busy = false;
    App().WithSlotConnection(slot, [&](CDvrConnection& c) {
        busy = c.m_bLiveOn || c.RemotePlayOn();
        if (c.m_bLiveOn) own = c.m_nScreenIdx;
    });
    if (busy) {
        // Already live: its own screen comes forward.
        if (own >= 1 && own <= CMainMulti::kScreens) {
            // Back from a screen counted from 1: screen 10 gives view 9 / 4 = 2 and panel 9 % 4 +
            // 1 = 2.
            SelectView((own - 1) / 4);
            SelectScreenPanel((own - 1) % 4 + 1);
            SyncLiveScreens();
        }
        return;
    }
    if (!StartLiveOnScreen(slot, at)) return;
    SelectScreenPanel(at % 4 + 1);
    SyncLiveScreens();
}

void CCmsDlg::OnTreeDoubleClick() {
    const HTREEITEM sel = SiteTree().GetSelectedItem();
    const int level = GetTreeItemLevel(sel);
    // A site with children already shows its channels, so a double click connects only a site
    // without them.
    if (level == 2 && !SiteTree().ItemHasChildren(sel)) {
        const CString group = SiteTree().GetItemText(SiteTree().GetParentItem(sel));
        const CString site = SiteTree().GetItemText(sel);
        const ConnectResult r = App().Connections().ConnectSite(group.c_str(), site.c_str(), sel);
        if (r != ConnectResult::Started) DebugTrace("Connect %s: %s\n", site.c_str(), ConnectResultText(r));
    } else if (level == 3) {
        BOOL isSite = TRUE;
        int slot = -1, channel = -1;
        ResolveTreeItem(sel, &isSite, &slot, &channel);
        // A channel whose connection has gone resolves to slot -1 and is ignored.
        if (slot >= 0 && channel >= 0) ShowTreeChannelAlone(slot, channel);
    }
}

void CCmsDlg::ShowTreeChannelAlone(int slot, int channel) {
    if (Screens().m_nScreenMode == 1) {
        // Unmarked: a second double click on the tree opens the channel again rather than going back.
        CSingleScreenDlg& s = App().Live().Single();
        s.ClearOneTileToggle();
        // ToggleChannelFull is not told which tile to enlarge, so the tile has to be set before
        // the call.
        s.SetLastClickedTile(s.FindTile(slot, channel));
        s.ToggleChannelFull(TRUE);
        return;
    }
    // The recorder's own screen, whichever view is current.
    int screen = 0;
    // If the slot is empty, or its connection has no screen, the value stays below 1 and nothing
    // is shown.
    App().WithSlotConnection(slot, [&](CDvrConnection& c) { screen = c.m_nScreenIdx; });
    CMultiScreenDlg* s = screen >= 1 ? m_pMulti->Screen(screen - 1) : nullptr;
    if (!s || !s->IsWindow()) return;
    s->SetSourceTile(s->FindChannelTile(channel));
    s->ToggleChannelFull(true);
}

// ---- menu commands -----------------------------------------------------------------------------------

void CCmsDlg::OnSiteMenuCommand(UINT command) {
    // Works on the selection, which OnTreeRightClick has already moved to the clicked item.
    const HTREEITEM sel = SiteTree().GetSelectedItem();
    const int level = GetTreeItemLevel(sel);
    if (level < 0 || level == 3) return;
    if (level == 2) {
        DoContextMenuDetail(command, SiteTree().GetItemText(SiteTree().GetParentItem(sel)),
                            SiteTree().GetItemText(sel), sel);
        return;
    }
    // The root or a group: only Connect acts there; its connections go out one per timer tick rather
    // than with the window asleep between them.
    if (command != 22020) return;
    std::vector<HTREEITEM> groups;
    if (level == 0)
        for (HTREEITEM g = SiteTree().GetChildItem(sel); g; g = SiteTree().GetNextSiblingItem(g))
            groups.push_back(g);
    else
        groups.push_back(sel);
    for (HTREEITEM g : groups)
        for (HTREEITEM s = SiteTree().GetChildItem(g); s; s = SiteTree().GetNextSiblingItem(s))
            if (!SiteTree().ItemHasChildren(s))
                m_pendingConnects.push_back(
                    {SiteTree().GetItemText(g).c_str(), SiteTree().GetItemText(s).c_str(), s});
    if (!m_pendingConnects.empty()) {
        // The first connection goes out at once by running a tick by hand. Three sites mean one
        // now and two by timer, and the timer is not started for a single site.
        OnSiteTreeTimer(kSiteConnectTimer);
        if (!m_pendingConnects.empty()) SetTimer(kSiteConnectTimer, kSiteConnectSpacingMs);
    }
}

// Starts one queued connection per tick. True means the timer id belongs here, even if nothing was
// left to do.
bool CCmsDlg::OnSiteTreeTimer(UINT_PTR id) {
    if (id != kSiteConnectTimer) return false;
    if (m_pendingConnects.empty()) {
        KillTimer(kSiteConnectTimer);
        return true;
    }
    const PendingConnect p = m_pendingConnects.front();
    // Taken off the queue before the connection is attempted, so each entry gets one try and a
    // failing site cannot hold up the rest.
    m_pendingConnects.erase(m_pendingConnects.begin());
    // The item may have gone with a rebuild meanwhile.
    const HTREEITEM item = FindSiteItem(p.group.c_str(), p.site.c_str());
    if (item && !SiteTree().ItemHasChildren(item))
        App().Connections().ConnectSite(p.group.c_str(), p.site.c_str(), item);
    // Stops with the last entry instead of waiting for one more empty tick.
    if (m_pendingConnects.empty()) KillTimer(kSiteConnectTimer);
    return true;
}

void CCmsDlg::ShowSiteBox(const CString& line) {
    // When m_showBox is set it stands in for the modal box, and the box is not opened.
    if (m_showBox) {
        m_showBox(line);
        return;
    }
    RunMainBox(1, &line, 1);
}

// Takes a snapshot of the state, lets DecideSiteCommand turn the command into an action, and then
// carries it out. The slot and generation noted at the start tie each later step to the same
// connection.
void CCmsDlg::DoContextMenuDetail(UINT command, const CString& group, const CString& site, HTREEITEM item) {
    // If the selection has moved off the item, the slot is -1 and the command is decided as for an
    // unselected item.
    const bool selected = item && item == SiteTree().GetSelectedItem();
    const int slot = selected ? GetSlotOfTreeItem(item) : -1;
    const SiteMenuState st = SiteStateOf(slot, item);
    const SiteCommand sc = DecideSiteCommand(command, selected, st);
    DWORD gen = 0;
    if (slot >= 0) {
        CCsGuard g(App().Connections().m_csSlots);
        if (const CDvrConnection* c = App().Connections().m_pConn[slot]) gen = c->m_nConnGen;
    }
    // Runs on the slot's connection while it is still the one the menu was made for.
    const auto onConn = [&](const std::function<void(CDvrConnection&)>& fn) {
        // The function runs with the slot held, so it must not wait for the decode threads. If the
        // connection is gone or has been replaced, it is not run.
        return App().WithSlotConnection(slot, [&](CDvrConnection& c) {
            if (c.m_nConnGen == gen) fn(c);
        });
    };
    // Asks for the password and compares it with the one the connection logged in with. The dialog
    // runs before the slot is taken, so other threads are not held up while the user types.
    const auto askPassword = [&]() -> bool {
        CString typed;
        bool ok = false;
        if (m_askPassword) {
            ok = m_askPassword(typed);
        } else {
            CPasswordDlg dlg(this, 250, FALSE);
            dlg.m_nMaxChars = kLoginFieldSize;
            ok = dlg.DoModal() == IDOK;
            typed = dlg.m_strPassword;
        }
        // Stays false if the user cancels or the connection goes away during the dialog, so the
        // guarded action does not run. The comparison is exact, including case.
        bool same = false;
        if (ok)
            onConn([&](CDvrConnection& c) {
                same = std::strcmp(c.m_site.password.c_str(), typed.c_str()) == 0;
            });
        // Wiped on cancel as well. sodium_memzero is used because a plain memset just before the
        // string dies may be optimized away.
        sodium_memzero(typed.str().data(), typed.str().size());
        return same;
    };
    const auto notYet = [&] {
        CString text;
        // The menu is built again as for a connected site, just to find the text of the chosen
        // entry for the message.
        for (const SiteMenuEntry& e : BuildSiteMenu(true, st).entries)
            if (e.id == command) text = e.text;
        ShowSiteBox(text + " " + LoadResString(IDS_NOT_AVAILABLE_YET));
    };
    switch (sc.action) {
        case SiteAction::None:
            return;
        case SiteAction::Connect: {
            const ConnectResult r = App().Connections().ConnectSite(group.c_str(), site.c_str(), item);
            if (r != ConnectResult::Started)
                DebugTrace("Connect %s: %s\n", site.c_str(), ConnectResultText(r));
            return;
        }
        case SiteAction::Disconnect: {
            // Copied before the close, because the log entry needs them and the connection will be
            // gone.
            std::string host, user;
            onConn([&](CDvrConnection& c) {
                host = c.m_site.host;
                user = c.m_site.user;
                c.m_bQuietClose = 1;  // the user's own close: nothing is marked lost
            });
            // An empty host shows that the connection had already closed or been replaced. Nothing
            // is then logged or closed.
            if (host.empty()) return;
            const CString detail = LoadResString(IDS_CLIENT) + " " + LoadResString(IDS_DISCONNECT);
            App().Logs().WriteConnectionEvent(host.c_str(), LoadResString(IDS_DISCONNECTED).c_str(),
                                              detail.c_str(), user.c_str(), FALSE);
            // No reconnect follows a close the user asked for.
            App().Connections().StopAutoConnect(slot);
            App().Connections().ClearSlotRecord(slot);
            // The generation goes along, so the close is asked for the connection the menu was
            // made for.
            App().DisconnectSlot(slot, item, gen);
            // Removal jobs already queued are carried out now rather than when WM_SITE_TREE_WORK
            // is handled.
            RunSiteTreeWork();
            return;
        }
        case SiteAction::NoAuthority:
            PostMessage(WM_ERROR_NOTICE, 0, NoticeParam(slot, 15, 0));
            return;
        case SiteAction::AudioToggle:
            onConn([&](CDvrConnection& c) {
                // Switching off is not held back by the wait. The stamp is asked and renewed only
                // on the way to switching on.
                if (c.m_bAudioOn)
                    c.AudioOff();
                else if (!AudioOnTooSoon())
                    c.AudioOn();
            });
            return;
        case SiteAction::TalkToggle:
            // The same entry and the same two-second stamp as the audio switch of the other families.
            onConn([&](CDvrConnection& c) {
                if (c.m_bTalkOn)
                    c.StopTalk();
                else if (!AudioOnTooSoon())
                    c.StartTalk();
            });
            return;
        case SiteAction::RecordOn:
            onConn([](CDvrConnection& c) { c.RecordOn(); });
            return;
        case SiteAction::RecordOff:
            onConn([](CDvrConnection& c) { c.RecordOff(); });
            return;
        case SiteAction::PasswordThenRecordOff:
            // The connection is checked again after the dialog, since it may have been replaced
            // since the password matched.
            if (askPassword()) onConn([](CDvrConnection& c) { c.RecordOff(); });
            return;
        case SiteAction::RelayFamily4:
            onConn([](CDvrConnection& c) { c.SetDbUpdatable(); });
            return;
        case SiteAction::RelayItem:
            m_nLastRelayItem = sc.relayItem;
            onConn([&](CDvrConnection& c) { c.SetDbUpdatableItem(sc.relayItem); });
            return;
        case SiteAction::Reboot:
            onConn([](CDvrConnection& c) { c.RequestReboot(); });
            return;
        case SiteAction::LogList:
            onConn([](CDvrConnection& c) { c.RequestLogList(); });
            return;
        case SiteAction::LiveStop: {
            // Outside the slot lock: the stop waits for the decode threads, which take that lock. A
            // logged-in connection is deleted on this thread only (its close arrives as WM_CONN_CLOSED),
            // so the object stays while it stops.
            CDvrConnection* c = nullptr;
            {
                CCsGuard g(App().Connections().m_csSlots);
                c = App().Connections().m_pConn[slot];
                if (c && (c->m_bCloseClaimed || !c->m_bLoggedIn || c->m_nConnGen != gen)) c = nullptr;
            }
            // The flag is tested first, so an entry picked after the live picture has ended does
            // nothing.
            if (c && c->m_bLiveOn) c->LiveStop();
            return;
        }
        case SiteAction::LiveStart:
            if (Screens().m_nScreenMode == 1) {
                App().Live().RequestLive(
                    slot,
                    [&](CDvrConnection& c) {
                        // Only the connection the menu was made for.
                        if (c.m_nConnGen != gen || c.m_bLiveRequestPending) return -1;
                        // As on a free screen: a recorder that is not reading is not asked under the lock.
                        if (SendWouldWait(c.m_hSocket)) {
                            DebugTrace("Live start...slot %d not reading, not asked\n", slot);
                            return -1;
                        }
                        // 0 stands for the single screen, where the numbered screens start at 1.
                        return 0;
                    },
                    [](CDvrConnection& c, int screen, CVideoThread** made) {
                        c.m_wChannelMask = 0xFFFF;
                        c.LiveRequest(screen, made);
                    });
                return;
            }
            // The first free screen from the current panel's on, round all sixteen.
            if (const int view = Screens().m_nCurrentView; view >= 0 && view < kViewCount) {
                // The stored panel is forced into 1 to 4 before it is used. View 1 with panel 3
                // starts at 1 * 4 + 3 - 1 = 6. The search then runs 6 to 15 and on from 0 to 5.
                const int first = view * 4 + std::clamp(Screens().m_nViewScreen[view], 1, 4) - 1;
                for (int i = 0; i < CMainMulti::kScreens; ++i) {
                    const int screen = (first + i) % CMainMulti::kScreens;
                    const CMultiScreenDlg* m = m_pMulti->Screen(screen);
                    if (!m || m->Source() != 0) continue;
                    // Only the first free screen is tried. If the request is refused there, the
                    // search does not go on to another.
                    StartLiveOnScreen(slot, screen);
                    break;
                }
            }
            return;
        case SiteAction::FreezeToggle:
            onConn([](CDvrConnection& c) {
                if (c.m_bLiveFrozen)
                    c.UnfreezeLive();
                else
                    c.FreezeLive();
            });
            return;
        case SiteAction::SaveScreenPosition:
            SaveScreenPosition(slot);
            return;
        case SiteAction::LoadScreenPosition:
            LoadScreenPosition(slot, false);
            return;
        case SiteAction::RemotePlayStart:
            Messages().OlderLists().AskPlayList(slot, gen);
            return;
        case SiteAction::RemotePlayStop: {
            // Outside the slot lock, as the live stop: the stop waits for the decode threads.
            CDvrConnection* c = nullptr;
            {
                // The checks are those of onConn written out, plus logged in and not closing,
                // because the pointer is used after the lock is released.
                CCsGuard g(App().Connections().m_csSlots);
                c = App().Connections().m_pConn[slot];
                if (c && (c->m_bCloseClaimed || !c->m_bLoggedIn || c->m_nConnGen != gen)) c = nullptr;
            }
            if (c && c->m_bRemotePlayOn) c->RemotePlayStop();
            return;
        }
        case SiteAction::TransferInfo:
            Messages().OlderLists().AskTransferList(slot, gen);
            return;
        case SiteAction::TransferStop:
            onConn([](CDvrConnection& c) { c.StopTransfer(); });
            return;
        case SiteAction::RemoteSearch:
            App().Connections().RunRemotePanel(slot, gen, FALSE, 0, 0);
            return;
        case SiteAction::RequestDbInfo:
            // Family 9 has no record the setup window edits.
            if (st.family == MF_S5030) return notYet();
            onConn([](CDvrConnection& c) { c.RequestDbInfo(); });
            return;
        case SiteAction::PtzControl:
            // One pad in the program: none opens while one is open.
            if (App().IsPtzPadOpen()) return;
            onConn([](CDvrConnection& c) { c.OpenPtzControl(); });
            return;
        case SiteAction::FirmwareUpgrade: {
            // One firmware dialog (or its question) at a time in the program.
            const auto* windows = dynamic_cast<const CMainDeviceWindows*>(App().DeviceWindows());
            // The cast gives null when the device windows are of another type or absent, and then
            // the request goes ahead.
            if (windows && windows->FirmwareRunning()) return;
            onConn([](CDvrConnection& c) { c.OpenFirmwareUpgrade(); });
            return;
        }
        case SiteAction::PasswordThenDbInfo:
            if (askPassword()) onConn([](CDvrConnection& c) { c.RequestDbInfo(); });
            return;
        case SiteAction::OldRemoteSetup:
            // The older recorder's record opens its Display page when it arrives.
            onConn([](CDvrConnection& c) { c.StartRemoteSetup(); });
            return;
        default:
            // Actions without a case of their own end in the message that the entry is not
            // available yet.
            notYet();
            return;
    }
}

// ---- the Connect dialog --------------------------------------------------------------------------------

void CCmsDlg::OnConnectDialog() {
    CConnectDlg dlg(this);
    // Marked before the dialog opens, so it can show which sites are in session. The dialog works
    // on its own table, and the tree is rebuilt from that table only after OK. Cancel leaves the
    // tree as it was.
    MarkConnectedSites(dlg.m_connTable);
    if (dlg.DoModal() == IDOK) RebuildSiteTree(dlg.m_connTable);
}
