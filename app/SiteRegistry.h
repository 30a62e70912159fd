// The group and site registry and the in-memory site table built from it.
//
// Settings layout below "Software\Pellorn\DUR_OZU\GroupIP\": one key per group, in it one
// key per site (the site key, "host:port"), holding "Port", "ID", "Password" (sealed),
// "Name", "IsRegistered" (DWORD, 1 = in the Connection List) and a "CameraName" subkey with
// the values "01" to "16".
#pragma once

#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/registry/Registry.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/SiteLogin.h"

constexpr const char kGroupIpKey[] = "Software\\Pellorn\\DUR_OZU\\GroupIP";
constexpr int kMaxGroups = 100;
constexpr int kMaxSitesPerGroup = 100;
constexpr int kMaxSiteNames = 10000;
constexpr int kCameraCount = 16;
constexpr int kTitleSize = 260;

struct SiteRecord {
    char address[260];  // site key; empty = free record
    char name[128];     // "Name", at most 127 characters
    BYTE inSession;     // 1 while connected (the connect dialog's copy)
    char cameraName[kCameraCount][kTitleSize];
    char cameraNameCopy[kCameraCount][kTitleSize];
};

// One group: its registered sites fill `sites` from 0 without gaps (at most 100).
struct SiteGroupRecord {
    char groupName[260];  // empty = free group
    std::vector<SiteRecord> sites;
};

// At most 100 groups, in the registry's enumeration order, each holding at least one site.
using SiteTable = std::vector<SiteGroupRecord>;

struct SiteNameEntry {
    char displayName[260];
    char cameraName[kCameraCount][kTitleSize];  // index 0 = camera 1
};

// The name a site is shown by: its description, else its site key.
const char* SiteDisplayName(const SiteRecord& site);

// Login values of one site, as the connection and the group editor use them.
struct SiteValues {
    CString port;         // decimal text
    CString id;           // at most 15 characters
    SecretText password;  // revealed, wiped as it goes; at most 15 characters
    CString name;         // at most 127 characters
};

// Reads the site's values; false when the site key does not open. cutLogin = false keeps the ID and
// password whole, so that a connection can refuse one too long for the login fields rather than
// log in with a shortened one.
bool ReadSiteValues(const char* group, const char* siteKey, SiteValues& out, bool cutLogin = true);
// Creates or opens group\siteKey and writes "Port", "ID", "Password" (sealed), "Name" in that
// order; false when the key cannot be made or a value cannot be stored.
bool WriteSiteValues(const char* group, const char* siteKey, const SiteValues& values);

// The password of an open site key. A sealed value is opened; a plain text value left by an
// older writer is read as it stands and sealed in its place at once. Missing or unreadable
// values read as empty. No plain copy of the value is left behind.
SecretText ReadSitePassword(HKEY site);
// Stores the password sealed; never in the clear (false when it cannot be sealed).
bool WriteSitePassword(HKEY site, const char* password);

// The site table read from the registry and the site-name table built from it (current entries and
// the edit copy, each ending at the first null; m_csSiteNames guards both against the connections'
// lookups).
class CSiteRegistry {
public:
    CSiteRegistry();
    CSiteRegistry(const CSiteRegistry&) = delete;
    CSiteRegistry& operator=(const CSiteRegistry&) = delete;

    void LoadSiteTree();
    int ReadSiteGroup(SiteGroupRecord& record, const char* groupName);
    void SortSiteGroups(SiteTable& table);
    void BuildSiteNameTable();
    // Frees both site-name tables (shut-down).
    void FreeSiteNameTable();
    // The edit copy into the current entries, or the current entries back into the edit copy.
    void ApplySiteNameEdit();
    void RevertSiteNameEdit();
    void ReadSiteCameraNames(int k, const char* displayName);
    void SaveSiteCameraNames();
    // Copies the 16 camera titles of the first current site-name entry whose name equals host or
    // name (byte for byte); false when there is none.
    bool FindSiteCameraNames(const char* host, const char* name, char titles[kCameraCount][kTitleSize]) const;
    // The site of the table shown as displayName in group; null when there is none.
    const SiteRecord* FindSite(const char* group, const char* displayName) const;
    // A registered site by the text the site tree shows (its site key or description). The site in
    // `group` is taken first, then the first one in table order.
    const SiteRecord* FindSiteForConnect(const char* group, const char* siteText,
                                         const char** groupOut) const;

    std::unique_ptr<SiteTable> m_pSiteTable;
    std::vector<std::unique_ptr<SiteNameEntry>> m_pSiteName;
    std::vector<std::unique_ptr<SiteNameEntry>> m_pSiteNameEdit;
    mutable CCriticalSection m_csSiteNames;

private:
    void UpgradePlainSitePasswords();
};
