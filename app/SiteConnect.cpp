// The main window's side of connecting a registered site, and the questions other commands ask of
// the connection table.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sodium.h>

#include "app/CmsDlg.h"
#include "protocol/DvrConnection.h"

namespace {

int PortFromText(const CString& text) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || v <= 0 || v > 65535) return 0;
    return static_cast<int>(v);
}

}  // namespace

const SiteRecord* CCmsDlg::FindSiteForConnect(const char* group, const char* siteText,
                                              const char** groupOut) const {
    if (!siteText || !*siteText || !m_pSiteTable) return nullptr;
    const auto matches = [&](const SiteRecord& s) {
        return s.address[0] && (std::strcmp(s.address, siteText) == 0 || std::strcmp(s.name, siteText) == 0);
    };
    // The clicked group first: two groups may hold sites of one name, and the site the user chose is
    // the one in the group shown.
    if (group)
        for (const SiteGroupRecord& g : *m_pSiteTable) {
            if (std::strcmp(g.groupName, group) != 0) continue;
            for (const SiteRecord& s : g.sites)
                if (matches(s)) {
                    if (groupOut) *groupOut = g.groupName;
                    return &s;
                }
        }
    for (const SiteGroupRecord& g : *m_pSiteTable)
        for (const SiteRecord& s : g.sites)
            if (matches(s)) {
                if (groupOut) *groupOut = g.groupName;
                return &s;
            }
    return nullptr;
}

ConnectResult CCmsDlg::ConnectSite(const char* group, const char* siteText, HTREEITEM item, int* slotOut) {
    const char* siteGroup = nullptr;
    const SiteRecord* site = FindSiteForConnect(group, siteText, &siteGroup);
    if (!site) return ConnectResult::NoSuchSite;
    // Copies: the site table may be rebuilt by the user-interface thread while the connection starts.
    const std::string address = site->address;
    SiteValues v;
    ReadSiteValues(siteGroup, address.c_str(), v, /*cutLogin=*/false);  // unreadable: empty values
    const SiteLogin login = SiteLogin::Of(address.c_str(), PortFromText(v.port), v.id.c_str(),
                                          v.password.c_str(), v.name.c_str());
    sodium_memzero(v.password.str().data(), v.password.str().size());
    return ConnectSite(login, item, slotOut);
}

bool CCmsDlg::AnyLoggedInConnection(std::atomic<BYTE> CDvrConnection::*flag) const {
    CCsGuard g(m_csSlots);
    for (const CDvrConnection* c : m_pConn)
        if (c && c->m_bLoggedIn && (c->*flag)) return true;
    return false;
}

bool CCmsDlg::IsRemoteSetupActive() const {
    return AnyLoggedInConnection(&CDvrConnection::m_bRemoteSetupOpen);
}
bool CCmsDlg::IsLiveRequestPending() const {
    return AnyLoggedInConnection(&CDvrConnection::m_bLiveRequestPending);
}
bool CCmsDlg::IsRemotePlayActive() const {
    return AnyLoggedInConnection(&CDvrConnection::m_bPlayRequestPending);
}
