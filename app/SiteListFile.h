// The site list file: every group and site of the registry, written by the group editor's Export and
// read back by its Import.
//
// Layout, integers little-endian, texts NUL-terminated and zero-filled to their width:
//   u32 magic 8209, u32 version (2 written; 1 and 2 read), then one record per site to the end of the
//   file: group[260], site key[260], i32 port, id[16], password[16], description[264] (820 bytes,
//   all of version 1), and in version 2 the 16 camera names of 260 bytes each (4,980 bytes).
//
// Passwords never travel in the file: the field holds no room for a sealed value, and a key of this PC
// opens on no other. Export leaves it zero; an older file's plain password is sealed as it is imported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/SiteRegistry.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

inline constexpr DWORD kSiteListMagic = 8209;
inline constexpr DWORD kSiteListVersion = 2;
inline constexpr std::size_t kSiteListHeaderSize = 8;
inline constexpr std::size_t kSiteListRecordV1 = 820;
inline constexpr std::size_t kSiteListRecordV2 = 4980;
// A full registry (100 groups of 100 sites) and its header; anything larger is refused unread.
inline constexpr std::uintmax_t kSiteListMaxFileSize =
    kSiteListHeaderSize + std::uintmax_t{kMaxGroups} * kMaxSitesPerGroup * kSiteListRecordV2;

struct SiteListRecord {
    std::string group;
    std::string siteKey;
    int port = 0;
    std::string id;               // at most 15 characters
    SecretText password;          // plain, at most 16 characters; empty in every file we write
    std::string name;             // at most 127 characters once stored
    bool hasCameraNames = false;  // version 2
    std::string cameraName[kCameraCount];
};

// The record's bytes (version 2, 4,980 bytes); texts are cut to their fields.
void EncodeSiteListRecord(const SiteListRecord& r, BYTE out[kSiteListRecordV2]);

// Why a record of a file is refused: its group or site key would name another key, or its port no port.
enum class SiteRecordFault { None, Group, SiteKey, Port };
// Reads one record of `version` (1: 820 bytes, 2: 4,980 bytes). The keys must be whole in their fields,
// not empty, without '\' or control characters, and the port 1-65,535; the other texts are cut to
// their widths (id 15, password 16, description 127, camera names 259).
SiteRecordFault DecodeSiteListRecord(const BYTE* in, int version, SiteListRecord& out);

enum class SiteListError { None, Unreadable, TooLarge, BadMagic, BadVersion };
struct SiteListContents {
    int version = 0;
    std::vector<SiteListRecord> records;  // the sound records, in file order
    int refused = 0;                      // records refused by DecodeSiteListRecord
    bool partialTail = false;             // bytes after the last whole record
};
// The whole file checked before anything is used: header, every record, the tail.
SiteListError ParseSiteListFile(const BYTE* data, std::size_t size, SiteListContents& out);
// Reads the file whole, refusing one larger than kSiteListMaxFileSize before reading it.
SiteListError ReadSiteListFile(const std::filesystem::path& path, SiteListContents& out);

// ---- the registry side, shared with the group editor ----

// Whether the site is in the Connection List and whether one of the connected hosts is it: 0 not in
// the list (or no such site), 1 in the list, 2 in the list and connected. Site keys compare without
// case, as the store does.
int SiteRegisteredState(const char* group, const char* siteKey, const std::vector<CString>& connectedHosts);
// A site of any group has this key (without case).
bool SiteKeyUsed(const char* siteKey);
// A site of any group has this description (without case); false for an empty one.
bool SiteNameUsed(const char* name);

// Every site of the registry as a whole file, group and site keys in enumeration order, passwords left
// zero. `count` gets the number of records.
std::vector<BYTE> BuildSiteListFile(int* count = nullptr);
// Writes beside `path` under another name and renames it over; false (and `path` as it was) on failure.
bool WriteSiteListFile(const std::filesystem::path& path, const std::vector<BYTE>& bytes);
// A name of the program's own files in its Log folder (logs, screen positions, bookmarks, the client's
// connection book), compared without case: Export never writes over one.
bool IsProgramLogFileName(const CString& fileName);

// The answers Import asks for a site that is there already.
struct SiteImportPrompts {
    std::function<bool()> overwriteAll;                       // "Overwrite All?": true = every one
    std::function<bool(const SiteListRecord&)> overwriteOne;  // "Overwrite?" for this site
};
struct SiteImportReport {
    int imported = 0;
    int refused = 0;   // records of the file that were refused
    int inUse = 0;     // connected sites left alone
    int declined = 0;  // duplicates the user chose to keep
    bool partialTail = false;
};
// Writes the records into the registry. A duplicate (site key or description in use) is asked about;
// a connected site is never written (the hosts are asked again before each write). An empty password
// leaves a stored one; a version-1 record leaves the stored camera names.
SiteImportReport ImportSiteList(const SiteListContents& file,
                                const std::function<std::vector<CString>()>& connectedHosts,
                                const SiteImportPrompts& prompts);
// Creates or updates group\siteKey from a record; false when the key cannot be written.
bool WriteImportedSite(const SiteListRecord& r);
