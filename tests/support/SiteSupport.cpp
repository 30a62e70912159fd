/*
 * Writes a local site into the settings store and later connects it through the main window's site
 * menu. Both functions derive the site's key from the port, so ConnectLocalSite finds the site
 * only with the group and port that RegisterLocalSite was given.
 */
#include "SiteSupport.h"

#include <string>

#include "UiTestSupport.h"
#include "app/CmsDlg.h"
#include "app/SiteRegistry.h"
#include "app/ZelkomApp.h"
#include "platform/registry/Registry.h"
#include "protocol/DvrConnection.h"
#include "app/SiteTree.h"

namespace ztest {

namespace {

std::string LocalSiteKey(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

}  // namespace

bool RegisterLocalSite(const char* group, int port) {
    const std::string key = LocalSiteKey(port);
    SiteValues v;
    v.port.Format("%d", port);
    v.id = "admin";
    v.password = "pw";
    if (!WriteSiteValues(group, key.c_str(), v)) return false;
    CRegKey k;
    if (k.Open(HKEY_CURRENT_USER, (std::string(kGroupIpKey) + "\\" + group + "\\" + key).c_str()) !=
        ERROR_SUCCESS)
        return false;
    k.SetDWORDValue("IsRegistered", 1);
    return true;
}

int ConnectLocalSite(CCmsDlg& dlg, const char* group, int port, int ms) {
    const HTREEITEM site = dlg.FindSiteItem(group, LocalSiteKey(port).c_str());
    if (!site) return -1;
    dlg.SiteTree().SelectItem(site);
    dlg.OnSiteMenuCommand(22020);
    int slot = -1;
    const bool in = PumpUntil(
        [&] {
            // The slot is looked up anew on each poll, as the site may have none yet; a negative
            // slot counts as not logged in, and only login state 2 ends the wait early.
            slot = dlg.GetSlotOfTreeItem(site);
            bool loggedIn = false;
            if (slot >= 0)
                dlg.App().WithSlotConnection(slot,
                                             [&](CDvrConnection& c) { loggedIn = c.m_nLoginState == 2; });
            return loggedIn;
        },
        ms);
    dlg.SiteTree().SelectItem(site);
    return in ? slot : -1;
}

}  // namespace ztest
