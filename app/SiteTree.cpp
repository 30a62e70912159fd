/*
 * Brings a tree control in line with the site table and stores the simulated recorder as a
 * registered site. RebuildTreeFromTable first drops what the table no longer holds, then adds what
 * the tree lacks, so items present in both keep their handles and children. Both passes match
 * items by their shown text. RegisterSimulatedSite writes to the registry alone; a tree shows the
 * site once the table has been read again and the tree rebuilt from it.
 */
#include "app/SiteTree.h"

#include <cstring>
#include <initializer_list>
#include <string_view>
#include <strings.h>

#include "platform/registry/Registry.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

// Counts the parents up to the root: the root itself gives 0, an item below root, group and site
// gives 3. Anything deeper is reported as 3 too.
int SiteTreeLevel(const CTreeCtrl& tree, HTREEITEM item) {
    if (!item) return -1;
    int level = 0;
    for (HTREEITEM p = tree.GetParentItem(item); p; p = tree.GetParentItem(p)) ++level;
    return level > 3 ? 3 : level;
}

// Looks at direct children only and returns the first match in sibling order; a null text matches
// nothing.
HTREEITEM FindChildByText(const CTreeCtrl& tree, HTREEITEM parent, const char* text, bool anyCase) {
    if (!text) return nullptr;
    for (HTREEITEM c = tree.GetChildItem(parent); c; c = tree.GetNextSiblingItem(c)) {
        const CString t = tree.GetItemText(c);
        if (anyCase ? strcasecmp(t.c_str(), text) == 0 : std::strcmp(t.c_str(), text) == 0) return c;
    }
    return nullptr;
}

namespace {

HTREEITEM RootItem(const CTreeCtrl& tree) {
    return tree.GetRootItem();
}

// Either the description or the site key counts as a match. The first record with an empty address
// ends the search, as used records fill the list from 0 without gaps.
bool GroupKnowsText(const SiteGroupRecord& g, const char* text) {
    for (const SiteRecord& s : g.sites) {
        if (!s.address[0]) break;
        if ((s.name[0] && std::strcmp(s.name, text) == 0) || std::strcmp(s.address, text) == 0) return true;
    }
    return false;
}

}  // namespace

void RebuildTreeFromTable(CTreeCtrl& tree, const SiteTable& table, bool markInSession, bool listEmptyGroups) {
    // One flag per table group, set once a tree item has claimed it. A second tree item with the
    // same text then finds no unclaimed group and is deleted.
    std::vector<bool> matched(table.size(), false);
    if (HTREEITEM root = RootItem(tree)) {
        for (HTREEITEM g = tree.GetChildItem(root); g;) {
            // Fetched before the item may be deleted, because a deleted handle can no longer be
            // asked for its neighbour.
            const HTREEITEM next = tree.GetNextSiblingItem(g);
            const CString text = tree.GetItemText(g);
            int found = -1;
            for (size_t i = 0; i < table.size() && found < 0; ++i)
                if (!matched[i] && table[i].groupName[0] &&
                    std::strcmp(table[i].groupName, text.c_str()) == 0)
                    found = static_cast<int>(i);
            if (found < 0) {
                tree.DeleteItem(g);
            } else {
                matched[static_cast<size_t>(found)] = true;
                for (HTREEITEM s = tree.GetChildItem(g); s;) {
                    const HTREEITEM nextSite = tree.GetNextSiblingItem(s);
                    if (!GroupKnowsText(table[static_cast<size_t>(found)], tree.GetItemText(s).c_str()))
                        tree.DeleteItem(s);
                    s = nextSite;
                }
            }
            g = next;
        }
        // A root left without groups goes as well, so an empty table ends in an empty tree.
        if (!tree.ItemHasChildren(root)) tree.DeleteItem(root);
    }
    if (table.empty() || !table[0].groupName[0]) return;
    // Asked for again, since the pass above may have deleted the root.
    HTREEITEM root = RootItem(tree);
    if (!root) root = tree.InsertItem(LoadResString(IDS_GROUP_ROOT).c_str(), kImgRoot, kImgRoot, TVI_ROOT);
    for (const SiteGroupRecord& g : table) {
        if (!g.groupName[0]) break;
        if (!listEmptyGroups && (g.sites.empty() || !g.sites[0].address[0])) continue;
        HTREEITEM gi = FindChildByText(tree, root, g.groupName);
        if (!gi) gi = tree.InsertItem(g.groupName, kImgGroup, kImgGroup, root);
        for (const SiteRecord& s : g.sites) {
            if (!s.address[0]) break;
            const char* text = SiteDisplayName(s);
            // An existing site item stays, with the channel items below it; only its image may
            // change, and only when markInSession is set.
            if (HTREEITEM si = FindChildByText(tree, gi, text)) {
                if (markInSession) {
                    const int img = s.inSession == 1 ? kImgSiteOn : kImgSite;
                    tree.SetItemImage(si, img, img);
                }
                continue;
            }
            const int img = markInSession && s.inSession == 1 ? kImgSiteOn : kImgSite;
            tree.InsertItem(text, img, img, gi);
        }
        tree.Expand(gi, TVE_EXPAND);
        tree.SortChildren(gi);
    }
    tree.Expand(root, TVE_EXPAND);
    tree.SortChildren(root);
    tree.SelectSetFirstVisible(root);
}

namespace {
// A registry path of its parts. Appended into one reserved string: GCC 12 warns wrongly (-Warray-bounds)
// about the chain of temporaries that operator+ makes of short texts.
std::string KeyPath(std::initializer_list<std::string_view> parts) {
    std::string path;
    path.reserve(256);
    for (const std::string_view part : parts) {
        // No separator goes before the first part: "a" and "b" give "a\b".
        if (!path.empty()) path += '\\';
        path.append(part);
    }
    return path;
}
}  // namespace

std::string RegisterSimulatedSite(const SiteLogin& login) {
    // A user or password cut to its wire field would log in as someone else: it stays out of the registry
    // and is refused where it connects, with its reason.
    if (login.fit != LoginFit::Fits) return {};
    static constexpr char kGroup[] = "Simulator", kName[] = "Simulated recorder";
    static constexpr char kTreePath[] = "Simulator/Simulated recorder";  // kGroup / kName in the tree
    {
        CRegKey group;
        if (group.Open(HKEY_CURRENT_USER, KeyPath({kGroupIpKey, kGroup}).c_str()) == ERROR_SUCCESS)
            for (const CString& key : group.SubKeyNames()) {
                CRegKey site;
                CString name;
                // An earlier registration is recognised by its stored name, because its key can
                // differ from the one about to be written.
                const bool ours = site.Open(group, key.c_str()) == ERROR_SUCCESS &&
                                  site.QueryStringValue("Name", name) == ERROR_SUCCESS && name == kName;
                site.Close();
                if (ours) group.RecurseDeleteKey(key.c_str());
            }
    }
    SiteValues v;
    v.port.Format("%d", login.port);
    v.id = login.user;
    v.password = login.password.c_str();
    v.name = kName;
    const bool ok = WriteSiteValues(kGroup, login.host, v);
    if (!ok) return {};
    // The site is put in the Connection List only after its values are stored, so a failed write
    // above never marks it as registered.
    CRegKey site;
    if (site.Open(HKEY_CURRENT_USER, KeyPath({kGroupIpKey, kGroup, login.host}).c_str()) != ERROR_SUCCESS ||
        site.SetDWORDValue("IsRegistered", 1) != ERROR_SUCCESS)
        return {};
    return kTreePath;
}
