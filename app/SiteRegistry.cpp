/*
 * Loads the groups and sites stored under kGroupIpKey into memory, and reads and writes the stored
 * values of a single site, password included. LoadSiteTree drives the loading: it fills and sorts
 * the site table, then builds from it a flat name table with the camera titles of each site. That
 * table has a second copy for editing; SaveSiteCameraNames writes the first one, so edits must go
 * through ApplySiteNameEdit before they are saved. The lock m_csSiteNames covers the two name
 * tables, not the site table.
 */
#include "app/SiteRegistry.h"

#include <sodium.h>

#include <cstring>
#include <string>

#include "app/Helpers.h"
#include "platform/base/DebugTrace.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/SecretBox.h"

namespace {

CString Join(const char* a, const char* b) {
    return CString(a) + "\\" + b;
}

// A REG_SZ of at most `capacity` bytes, cut at its first NUL; false when missing or longer.
bool ReadBounded(HKEY key, const char* name, DWORD capacity, std::string& out) {
    std::string buf(capacity, '\0');
    DWORD type = 0, size = capacity;
    if (!key || RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) !=
                    ERROR_SUCCESS)
        return false;
    // The search for the NUL is bounded by the size read, since a stored text need not end in one:
    // WriteSiteValues stores its texts without it.
    out.assign(buf.data(), strnlen(buf.data(), size));
    return true;
}

// Value names count from 01 and the arrays from 0, so "05" lands in titles[4]. A missing or too
// long value gives an empty title, and so does a null key, which is why the callers do not check
// whether CameraName could be opened. `copy` may be null.
void ReadTitles(HKEY cameraKey, char titles[kCameraCount][kTitleSize], char (*copy)[kTitleSize]) {
    for (int i = 1; i <= kCameraCount; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "%02d", i);
        std::string text;
        if (!ReadBounded(cameraKey, name, kTitleSize, text)) text.clear();
        CopyField(titles[i - 1], kTitleSize, text.c_str());
        if (copy) CopyField(copy[i - 1], kTitleSize, text.c_str());
    }
}

CString Cut(const CString& s, int n) {
    return s.GetLength() > n ? s.Left(n) : s;
}

// A group name or site key names one key: a '\\' in it would reach into other keys.
bool IsKeyName(const char* s) {
    // Null and empty names are refused too: joined to its parent, an empty site key would leave
    // the group's path and a bare '\\', not a site.
    return s && *s && !std::strchr(s, '\\');
}

}  // namespace

// Sorting, the name table and FindSite all take a site's text from here, so they agree on what an
// unnamed site is called.
const char* SiteDisplayName(const SiteRecord& site) {
    return site.name[0] ? site.name : site.address;
}

// Asks for the size first, then reads the value into a buffer of that size; more than 4096 bytes
// counts as no password. A REG_SZ value is rewritten sealed, so reading can change the registry.
// An empty result may mean a missing value, one that cannot be opened, or a password that is
// empty.
SecretText ReadSitePassword(HKEY site) {
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(site, "Password", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size > 4096)
        return {};
    std::vector<BYTE> data(size);
    // The value and its opened text are wiped on every way out: a legacy value is the password itself.
    struct Wiper {
        std::vector<BYTE>& data;
        std::string plain;
        // `wipe` is declared after `data` and so destroyed before it, while the buffer it clears
        // still exists.
        ~Wiper() {
            sodium_memzero(data.data(), data.size());
            sodium_memzero(plain.data(), plain.size());
        }
    } wipe{data, {}};
    if (RegQueryValueEx(site, "Password", nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return {};
    if (type == REG_SZ) {
        // Left in the clear by an older writer: use it, and seal it in its place.
        const char* text = reinterpret_cast<const char*>(data.data());
        SecretText plain(std::string_view(text, strnlen(text, size)));
        if (WriteSitePassword(site, plain.c_str())) DebugTrace("ReadSitePassword...plain value sealed\n");
        return plain;
    }
    // Reveal writes into the wiper's own string, so the opened text is cleared once the SecretText
    // has been built from it.
    std::string& plain = wipe.plain;
    if (type == REG_BINARY && secretbox::Reveal(data, plain)) return SecretText(plain);
    DebugTrace("ReadSitePassword...stored value cannot be opened\n");
    return {};
}

// Null is sealed as an empty password. False means either that sealing failed and the stored value
// was deleted, or that the registry refused the write.
bool WriteSitePassword(HKEY site, const char* password) {
    std::vector<BYTE> sealed;
    if (!secretbox::Protect(password ? password : "", sealed)) {
        // Never fall back to the clear text; an old value must not stand for the new one.
        RegDeleteValue(site, "Password");
        return false;
    }
    return RegSetValueEx(site, "Password", 0, REG_BINARY, sealed.data(), static_cast<DWORD>(sealed.size())) ==
           ERROR_SUCCESS;
}

// True means the site key could be opened, not that its values are there: a missing or too long
// Port, ID or Name leaves that field as SiteValues starts it. `out` is reset first, so nothing of
// an earlier site survives a false return. `cutLogin` limits ID and password to 15 characters
// each; the name is cut to 127 either way.
bool ReadSiteValues(const char* group, const char* siteKey, SiteValues& out, bool cutLogin) {
    out = SiteValues{};
    if (!IsKeyName(group) || !IsKeyName(siteKey)) return false;
    CRegKey site;
    if (site.Open(HKEY_CURRENT_USER, Join(Join(kGroupIpKey, group), siteKey)) != ERROR_SUCCESS) return false;
    std::string text;
    if (ReadBounded(site, "Port", 260, text)) out.port = text;
    if (ReadBounded(site, "ID", 260, text)) out.id = cutLogin ? Cut(text, 15) : CString(text.c_str());
    out.password = ReadSitePassword(site);
    if (cutLogin) out.password.Cut(15);
    if (ReadBounded(site, "Name", 260, text)) out.name = Cut(text, 127);
    return true;
}

// Creates the site key when it is missing. IsRegistered is not written here, so a site created
// this way stays out of the site table until that value is 1.
bool WriteSiteValues(const char* group, const char* siteKey, const SiteValues& v) {
    if (!IsKeyName(group) || !IsKeyName(siteKey)) return false;
    CRegBatch batch;
    CRegKey site;
    if (site.Create(HKEY_CURRENT_USER, Join(Join(kGroupIpKey, group), siteKey)) != ERROR_SUCCESS)
        return false;
    const auto text = [&](const char* name, const CString& s) {
        return RegSetValueEx(site, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                             static_cast<DWORD>(s.GetLength())) == ERROR_SUCCESS;
    };
    bool ok = text("Port", v.port);
    // Each write stands to the left of `&& ok`, so it runs even when an earlier one has failed.
    ok = text("ID", v.id) && ok;
    ok = WriteSitePassword(site, v.password.c_str()) && ok;
    ok = text("Name", Cut(v.name, 127)) && ok;
    return ok;
}

// CSiteRegistry

CSiteRegistry::CSiteRegistry()
    : m_pSiteTable(std::make_unique<SiteTable>()),
      m_pSiteName(kMaxSiteNames + 1),
      m_pSiteNameEdit(kMaxSiteNames + 1) {}

// The order counts: sorting has to come before BuildSiteNameTable, which numbers its entries in
// table order. Clearing the table ends the life of every SiteRecord pointer handed out by FindSite
// and FindSiteForConnect.
void CSiteRegistry::LoadSiteTree() {
    m_pSiteTable->clear();
    UpgradePlainSitePasswords();
    CRegKey root;
    if (root.Open(HKEY_CURRENT_USER, kGroupIpKey) == ERROR_SUCCESS) {
        char name[260];
        // The limit counts groups kept, not keys seen, so a group without registered sites takes
        // up no place.
        for (DWORD i = 0; m_pSiteTable->size() < static_cast<size_t>(kMaxGroups); ++i) {
            const LONG rc = RegEnumKey(root, i, name, sizeof name);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            if (rc != ERROR_SUCCESS) continue;
            SiteGroupRecord scratch{};
            if (ReadSiteGroup(scratch, name) == 1) m_pSiteTable->push_back(std::move(scratch));
        }
    }
    SortSiteGroups(*m_pSiteTable);
    // The site tree is rebuilt from the table, and logged-in connections reload their camera
    // titles, once the tree and the connections exist.
    BuildSiteNameTable();
}

// Expects an empty record and appends the registered sites to it. Returns 1 when there is at least
// one; otherwise the group name is not filled in either, and LoadSiteTree leaves the group out.
int CSiteRegistry::ReadSiteGroup(SiteGroupRecord& record, const char* groupName) {
    CRegKey group;
    if (!groupName || group.Open(HKEY_CURRENT_USER, Join(kGroupIpKey, groupName)) != ERROR_SUCCESS) return 0;
    char key[260];
    for (DWORD i = 0; record.sites.size() < static_cast<size_t>(kMaxSitesPerGroup); ++i) {
        const LONG rc = RegEnumKey(group, i, key, sizeof key);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) continue;
        CRegKey site;
        if (site.Open(group, key) != ERROR_SUCCESS) continue;
        BYTE reg[4] = {};
        DWORD type = 0, size = sizeof reg;
        if (RegQueryValueEx(site, "IsRegistered", nullptr, &type, reg, &size) != ERROR_SUCCESS) continue;
        // Put together from bytes, lowest first, so 01 00 00 00 counts as registered. `reg` starts
        // zeroed, which lets a shorter value, such as a single 01, count as well.
        if ((reg[0] | reg[1] << 8 | reg[2] << 16 | static_cast<DWORD>(reg[3]) << 24) != 1) continue;

        CopyField(record.groupName, sizeof record.groupName, groupName);
        record.sites.emplace_back();
        SiteRecord& s = record.sites.back();
        // This holds only while SiteRecord consists of plain data; a member with a constructor,
        // such as a CString, would be broken by it.
        std::memset(&s, 0, sizeof s);
        CopyField(s.address, sizeof s.address, key);
        std::string name;
        if (ReadBounded(site, "Name", 260, name)) CopyField(s.name, sizeof s.name, name.c_str());
        CRegKey cams;
        cams.Open(site, "CameraName");
        ReadTitles(cams, s.cameraName, s.cameraNameCopy);
    }
    return record.sites.empty() ? 0 : 1;
}

// Sorts the sites within each group and leaves the groups in their order. Each pass swaps the
// smallest remaining name into place p: C, A, B becomes A, C, B and then A, B, C. The comparison
// is by byte, so "Z" comes before "a". Sites without an address are passed over and keep their
// place.
void CSiteRegistry::SortSiteGroups(SiteTable& table) {
    const auto greater = [](const char* a, const char* b) { return std::strcmp(a, b) > 0; };
    for (SiteGroupRecord& g : table) {
        if (!g.groupName[0]) continue;
        auto& s = g.sites;
        for (size_t p = 0; p + 1 < s.size(); ++p) {
            if (!s[p].address[0]) continue;
            for (size_t q = p + 1; q < s.size(); ++q) {
                if (!s[q].address[0]) continue;
                if (greater(SiteDisplayName(s[p]), SiteDisplayName(s[q]))) std::swap(s[p], s[q]);
            }
        }
    }
}

// Fills the slots from 0 without gaps, because the loops over this table stop at the first empty
// one. The edit copy is made last, when the camera titles are in.
void CSiteRegistry::BuildSiteNameTable() {
    CCsGuard g(m_csSiteNames);
    for (auto& e : m_pSiteName) e.reset();
    for (auto& e : m_pSiteNameEdit) e.reset();
    int k = 0;
    for (const SiteGroupRecord& grp : *m_pSiteTable) {
        if (!grp.groupName[0]) continue;
        for (const SiteRecord& s : grp.sites) {
            if (!s.address[0] || k >= kMaxSiteNames) continue;
            m_pSiteName[k] = std::make_unique<SiteNameEntry>();
            CopyField(m_pSiteName[k]->displayName, sizeof m_pSiteName[k]->displayName, SiteDisplayName(s));
            // Takes m_csSiteNames again while it is held here, so the lock has to let the same
            // thread in twice.
            ReadSiteCameraNames(k, m_pSiteName[k]->displayName);
            ++k;
        }
    }
    for (int i = 0; i < k; ++i) m_pSiteNameEdit[i] = std::make_unique<SiteNameEntry>(*m_pSiteName[i]);
}

void CSiteRegistry::FreeSiteNameTable() {
    CCsGuard g(m_csSiteNames);
    for (auto& e : m_pSiteName) e.reset();
    for (auto& e : m_pSiteNameEdit) e.reset();
}

// Copies the contents, not the pointers, so each table keeps its own entries. After
// FreeSiteNameTable the first slot is empty and nothing happens.
void CSiteRegistry::ApplySiteNameEdit() {
    CCsGuard g(m_csSiteNames);
    for (size_t i = 0; i < m_pSiteName.size() && m_pSiteName[i]; ++i) {
        if (m_pSiteNameEdit[i]) *m_pSiteName[i] = *m_pSiteNameEdit[i];
    }
}

void CSiteRegistry::RevertSiteNameEdit() {
    CCsGuard g(m_csSiteNames);
    for (size_t i = 0; i < m_pSiteName.size() && m_pSiteName[i]; ++i) {
        if (m_pSiteNameEdit[i]) *m_pSiteNameEdit[i] = *m_pSiteName[i];
    }
}

// Finds the site whose key or name equals `displayName` and reads its titles from the registry
// into slot k. The first match ends the search; without one the slot stays as it was.
void CSiteRegistry::ReadSiteCameraNames(int k, const char* displayName) {
    if (k < 0 || k >= kMaxSiteNames || !displayName) return;
    for (const SiteGroupRecord& grp : *m_pSiteTable) {
        for (const SiteRecord& s : grp.sites) {
            if (!s.address[0] ||
                (std::strcmp(s.address, displayName) != 0 && std::strcmp(s.name, displayName) != 0))
                continue;
            CCsGuard g(m_csSiteNames);
            if (!m_pSiteName[k]) return;
            CRegKey cams;
            cams.Open(HKEY_CURRENT_USER,
                      Join(Join(Join(kGroupIpKey, grp.groupName), s.address), "CameraName"));
            ReadTitles(cams, m_pSiteName[k]->cameraName, nullptr);
            return;
        }
    }
}

// Walks the registry, not the site table, and looks up each site key in the name table. A site
// without an entry there keeps its stored titles.
void CSiteRegistry::SaveSiteCameraNames() {
    CRegBatch batch;  // up to 16 values a site: one save at the end
    CRegKey root;
    if (root.Open(HKEY_CURRENT_USER, kGroupIpKey) != ERROR_SUCCESS) return;
    for (const CString& groupName : root.SubKeyNames()) {
        CRegKey group;
        if (group.Open(root, groupName) != ERROR_SUCCESS) continue;
        for (const CString& siteKey : group.SubKeyNames()) {
            std::string name;
            {
                CRegKey site;
                if (site.Open(group, siteKey) != ERROR_SUCCESS || !ReadBounded(site, "Name", 260, name))
                    name.clear();
            }
            // Held to the end of this pass, since `entry` points into a table that
            // BuildSiteNameTable and FreeSiteNameTable empty.
            CCsGuard g(m_csSiteNames);
            const SiteNameEntry* entry = nullptr;
            for (size_t i = 0; i < m_pSiteName.size() && m_pSiteName[i]; ++i) {
                const char* d = m_pSiteName[i]->displayName;
                if (siteKey == d || (!name.empty() && name == d)) {
                    entry = m_pSiteName[i].get();
                    break;
                }
            }
            if (!entry) continue;
            CRegKey cams;
            if (cams.Create(group, Join(siteKey, "CameraName")) != ERROR_SUCCESS) continue;
            for (int c = 1; c <= kCameraCount; ++c) {
                char valueName[8];
                std::snprintf(valueName, sizeof valueName, "%02d", c);
                char data[kTitleSize];
                CopyField(data, sizeof data, entry->cameraName[c - 1]);
                // Stores the whole field: kTitleSize bytes is also the most ReadTitles accepts,
                // and a longer value would come back as an empty title.
                RegSetValueEx(cams, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), kTitleSize);
            }
        }
    }
}

// An entry holds only the display name, so a named site is found through `name` and an unnamed one
// through `host`. The titles are copied out under the lock; on false they are left untouched.
bool CSiteRegistry::FindSiteCameraNames(const char* host, const char* name,
                                        char titles[kCameraCount][kTitleSize]) const {
    CCsGuard g(m_csSiteNames);
    for (size_t i = 0; i < m_pSiteName.size() && m_pSiteName[i]; ++i) {
        const char* d = m_pSiteName[i]->displayName;
        if ((host && std::strcmp(d, host) == 0) || (name && *name && std::strcmp(d, name) == 0)) {
            std::memcpy(titles, m_pSiteName[i]->cameraName, sizeof m_pSiteName[i]->cameraName);
            return true;
        }
    }
    return false;
}

// Compares the display name only, so a site that has a name is not found by its key here, unlike
// in FindSiteForConnect.
const SiteRecord* CSiteRegistry::FindSite(const char* group, const char* displayName) const {
    if (!group || !displayName) return nullptr;
    for (const SiteGroupRecord& grp : *m_pSiteTable) {
        if (std::strcmp(grp.groupName, group) != 0) continue;
        for (const SiteRecord& s : grp.sites)
            if (s.address[0] && std::strcmp(SiteDisplayName(s), displayName) == 0) return &s;
    }
    return nullptr;
}

const SiteRecord* CSiteRegistry::FindSiteForConnect(const char* group, const char* siteText,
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
    // Reached with a null group, or when the given group has no match. The site may then belong to
    // another group than the one asked for, which the caller learns from `groupOut`; that is set
    // only on a match and points into the site table.
    for (const SiteGroupRecord& g : *m_pSiteTable)
        for (const SiteRecord& s : g.sites)
            if (matches(s)) {
                if (groupOut) *groupOut = g.groupName;
                return &s;
            }
    return nullptr;
}

// Goes through all site keys, registered or not, which ReadSiteGroup would not do. The type is
// checked first, so values already sealed are not opened; the password returned is dropped, as
// only the rewriting matters.
void CSiteRegistry::UpgradePlainSitePasswords() {
    CRegBatch batch;
    CRegKey root;
    if (root.Open(HKEY_CURRENT_USER, kGroupIpKey) != ERROR_SUCCESS) return;
    for (const CString& groupName : root.SubKeyNames()) {
        CRegKey group;
        if (group.Open(root, groupName) != ERROR_SUCCESS) continue;
        for (const CString& siteKey : group.SubKeyNames()) {
            CRegKey site;
            DWORD type = 0;
            if (site.Open(group, siteKey) == ERROR_SUCCESS &&
                site.QueryValueType("Password", type) == ERROR_SUCCESS && type == REG_SZ)
                ReadSitePassword(site);  // seals it in place
        }
    }
}
