/*
 * Moves registered sites between the registry and a site list file of fixed-size records. For
 * export, BuildSiteListFile collects the sites into bytes and WriteSiteListFile puts them on disk.
 * For import, ReadSiteListFile loads the file and ParseSiteListFile decodes it record by record,
 * leaving out the bad ones; ImportSiteList then settles duplicates through the caller's prompts
 * and stores each accepted site with WriteImportedSite. Group and site key serve as registry key
 * names, so they are checked before a path is built from them.
 */
#include "app/SiteListFile.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/registry/RegistryStore.h"
#include "platform/sys/File.h"

namespace {

// Each offset is the one before plus its field's width: 260 + 260 = 520 for the port, 4 bytes on
// to 524, then 540, 556 and 556 + 264 = 820. Files already written depend on these numbers.
constexpr std::size_t kGroupAt = 0, kKeyAt = 260, kPortAt = 520, kIdAt = 524, kPasswordAt = 540,
                      kNameAt = 556, kCamerasAt = 820;
constexpr std::size_t kKeyWidth = 260, kIdWidth = 16, kPasswordWidth = 16, kNameWidth = 264,
                      kCameraWidth = 260;

void PutText(BYTE* at, std::size_t width, std::string_view s) {
    // Keeps one byte for the NUL and zeroes the rest of the field: 20 characters in a field of 16
    // become 15 and a NUL.
    const std::size_t n = std::min(s.size(), width - 1);
    std::memcpy(at, s.data(), n);
    std::memset(at + n, 0, width - n);
}

// The text of a field, at most `keep` characters; `whole` false when no NUL ends it inside the field.
std::string_view FieldText(const BYTE* at, std::size_t width, std::size_t keep, bool* whole = nullptr) {
    const char* p = reinterpret_cast<const char*>(at);
    // Never reads beyond the field, even without a NUL. The view points into the caller's bytes
    // and lives only as long as they do.
    const std::size_t n = strnlen(p, width);
    if (whole) *whole = n < width;
    return std::string_view(p, std::min(n, keep));
}
std::string GetText(const BYTE* at, std::size_t width, std::size_t keep, bool* whole = nullptr) {
    return std::string(FieldText(at, width, keep, whole));
}

// A group name or site key names exactly one key of the store.
bool IsSafeKeyName(const std::string& s) {
    if (s.empty()) return false;
    // A backslash separates key levels, so a name holding one would reach a different key. The
    // unsigned char lets bytes from 0x80 up pass; as signed values they would count as below 0x20.
    for (const unsigned char c : s)
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    return true;
}

CString Join(const CString& a, const CString& b) {
    return a + "\\" + b;
}

// Every group's name and each of its site keys, in enumeration order.
template <class Fn>
void ForEachSite(Fn&& fn) {
    // fn returns true to stop the walk and false to go on. The group key it receives is closed
    // after that group, so it must not be kept. No root key means no sites, not an error.
    CRegKey root;
    if (root.Open(HKEY_CURRENT_USER, kGroupIpKey) != ERROR_SUCCESS) return;
    for (const CString& group : root.SubKeyNames()) {
        CRegKey g;
        if (g.Open(root, group) != ERROR_SUCCESS) continue;
        for (const CString& key : g.SubKeyNames())
            if (fn(group, key, g)) return;
    }
}

// Gives an empty string for a missing value, one that is not REG_SZ or one longer than capacity.
// The stored size may include the NUL, which strnlen cuts off.
std::string ReadText(HKEY key, const char* name, DWORD capacity) {
    std::string buf(capacity, '\0');
    DWORD type = 0, size = capacity;
    if (!key ||
        RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    buf.resize(strnlen(buf.data(), size));
    return buf;
}

// "Port" as a number: 0 when it does not read as one.
int PortNumber(const std::string& s) {
    // Trailing characters make the whole text invalid, so "8000x" gives 0. The limit of 65535 is
    // applied on decoding, not here.
    if (s.empty()) return 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end || v < 0 || v > 0x7FFFFFFF) return 0;
    return static_cast<int>(v);
}

}  // namespace

// Writes the full version 2 size whatever the record came from, so out must have room for
// kSiteListRecordV2 bytes. Overlong texts are cut by PutText.
void EncodeSiteListRecord(const SiteListRecord& r, BYTE out[kSiteListRecordV2]) {
    std::memset(out, 0, kSiteListRecordV2);
    PutText(out + kGroupAt, kKeyWidth, r.group);
    PutText(out + kKeyAt, kKeyWidth, r.siteKey);
    bo::WriteLE32(out + kPortAt, static_cast<std::uint32_t>(r.port));
    PutText(out + kIdAt, kIdWidth, r.id);
    PutText(out + kPasswordAt, kPasswordWidth, r.password.view());
    PutText(out + kNameAt, kNameWidth, r.name);
    for (int i = 0; i < kCameraCount; ++i)
        PutText(out + kCamerasAt + kCameraWidth * static_cast<std::size_t>(i), kCameraWidth, r.cameraName[i]);
}

// Stops at the first fault and leaves out partly filled, so use the record only after None. Group,
// key and port can refuse a record; the other texts are merely shortened.
SiteRecordFault DecodeSiteListRecord(const BYTE* in, int version, SiteListRecord& out) {
    out = SiteListRecord{};
    bool whole = false;
    out.group = GetText(in + kGroupAt, kKeyWidth, kKeyWidth, &whole);
    if (!whole || !IsSafeKeyName(out.group)) return SiteRecordFault::Group;
    out.siteKey = GetText(in + kKeyAt, kKeyWidth, kKeyWidth, &whole);
    if (!whole || !IsSafeKeyName(out.siteKey)) return SiteRecordFault::SiteKey;
    // Read as signed, so 0xFFFFFFFF becomes -1 and fails the range check.
    out.port = static_cast<std::int32_t>(bo::ReadLE32(in + kPortAt));
    if (out.port < 1 || out.port > 65535) return SiteRecordFault::Port;
    out.id = GetText(in + kIdAt, kIdWidth, 15);
    out.password = FieldText(in + kPasswordAt, kPasswordWidth, 16);  // straight in: no plain copy on the way
    out.name = GetText(in + kNameAt, kNameWidth, 127);
    // False for version 1, which later makes WriteImportedSite leave the stored camera names
    // untouched.
    out.hasCameraNames = version == 2;
    if (out.hasCameraNames)
        for (int i = 0; i < kCameraCount; ++i)
            out.cameraName[i] = GetText(in + kCamerasAt + kCameraWidth * static_cast<std::size_t>(i),
                                        kCameraWidth, kCameraWidth - 1);
    return SiteRecordFault::None;
}

SiteListError ParseSiteListFile(const BYTE* data, std::size_t size, SiteListContents& out) {
    out = SiteListContents{};
    if (size > kSiteListMaxFileSize) return SiteListError::TooLarge;
    if (!data || size < kSiteListHeaderSize || bo::ReadLE32(data) != kSiteListMagic)
        return SiteListError::BadMagic;
    const DWORD version = bo::ReadLE32(data + 4);
    if (version != 1 && version != 2) return SiteListError::BadVersion;
    out.version = static_cast<int>(version);
    const std::size_t step = version == 1 ? kSiteListRecordV1 : kSiteListRecordV2;
    std::size_t at = kSiteListHeaderSize;
    // The subtraction cannot wrap: at starts no higher than size and moves on only when a whole
    // record fits. A refused record is counted and skipped by its fixed length, so the ones after
    // it still line up.
    for (; size - at >= step; at += step) {
        SiteListRecord r;
        if (DecodeSiteListRecord(data + at, out.version, r) == SiteRecordFault::None)
            out.records.push_back(std::move(r));
        else
            ++out.refused;
    }
    // Bytes left over that are too few for a record are reported, and the records before them are
    // kept.
    out.partialTail = at != size;
    return SiteListError::None;
}

SiteListError ReadSiteListFile(const std::filesystem::path& path, SiteListContents& out) {
    out = SiteListContents{};
    const FileHandle f = FileOpen(path, FileMode::Read);
    if (f == kNoFile) return SiteListError::Unreadable;
    std::uint64_t size = 0;
    // Stays Unreadable if the size query or the read fails; only the size check or the parser
    // replaces it.
    SiteListError e = SiteListError::Unreadable;
    if (FileSize(f, size)) {
        if (size > kSiteListMaxFileSize) {
            e = SiteListError::TooLarge;
        } else {
            std::vector<BYTE> bytes(static_cast<std::size_t>(size));
            if (FileReadAt(f, bytes.data(), bytes.size(), 0))
                e = ParseSiteListFile(bytes.data(), bytes.size(), out);
            // An older file carries its passwords in the clear.
            sodium_memzero(bytes.data(), bytes.size());
        }
    }
    FileClose(f);
    return e;
}

// Returns 0 for a site that is missing, badly named or not registered, 1 for a registered one and
// 2 when its key also matches a connected host, ignoring case.
int SiteRegisteredState(const char* group, const char* siteKey, const std::vector<CString>& connectedHosts) {
    if (!group || !siteKey || !IsSafeKeyName(group) || !IsSafeKeyName(siteKey)) return 0;
    CRegKey site;
    if (site.Open(HKEY_CURRENT_USER, Join(Join(kGroupIpKey, group), siteKey)) != ERROR_SUCCESS) return 0;
    DWORD reg = 0;
    if (site.QueryDWORDValue("IsRegistered", reg) != ERROR_SUCCESS || reg != 1) return 0;
    for (const CString& host : connectedHosts)
        if (host.CompareNoCase(siteKey) == 0) return 2;
    return 1;
}

// Looks through every group, since a key counts as taken wherever it is stored. The assignment
// inside the return both records the match and ends the walk.
bool SiteKeyUsed(const char* siteKey) {
    if (!siteKey || !IsSafeKeyName(siteKey)) return false;
    bool used = false;
    ForEachSite(
        [&](const CString&, const CString& key, HKEY) { return used = key.CompareNoCase(siteKey) == 0; });
    return used;
}

bool SiteNameUsed(const char* name) {
    if (!name || !*name) return false;
    bool used = false;
    ForEachSite([&](const CString&, const CString& key, HKEY group) {
        CRegKey site;
        // A site key that cannot be opened is passed over and the search goes on.
        if (site.Open(group, key) != ERROR_SUCCESS) return false;
        return used = CString(ReadText(site, "Name", 260)).CompareNoCase(name) == 0;
    });
    return used;
}

std::vector<BYTE> BuildSiteListFile(int* count) {
    std::vector<BYTE> out(kSiteListHeaderSize);
    bo::WriteLE32(out.data(), kSiteListMagic);
    bo::WriteLE32(out.data() + 4, kSiteListVersion);
    int n = 0;
    ForEachSite([&](const CString& group, const CString& key, HKEY g) {
        CRegKey site;
        if (site.Open(g, key) != ERROR_SUCCESS) return false;
        // The password is never filled in, so its field is written as zeros; WriteImportedSite
        // takes an empty password as a reason to keep the stored one.
        SiteListRecord r;
        r.group = group.str();
        r.siteKey = key.str();
        r.port = PortNumber(ReadText(site, "Port", 260));
        r.id = ReadText(site, "ID", 260).substr(0, 15);
        r.name = ReadText(site, "Name", 260).substr(0, 127);
        CRegKey cams;
        if (cams.Open(site, "CameraName") == ERROR_SUCCESS)
            for (int i = 0; i < kCameraCount; ++i) {
                char valueName[8];
                // Camera values are named from "01", one above the array index; WriteImportedSite
                // uses the same names.
                std::snprintf(valueName, sizeof valueName, "%02d", i + 1);
                r.cameraName[i] = ReadText(cams, valueName, kTitleSize);
            }
        // The offset is taken before the resize and the pointer after it, because growing the
        // vector may move its bytes.
        const std::size_t at = out.size();
        out.resize(at + kSiteListRecordV2);
        EncodeSiteListRecord(r, out.data() + at);
        ++n;
        return false;
    });
    if (count) *count = n;
    return out;
}

bool WriteSiteListFile(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
    // Written under a temporary name in the same directory and then renamed, so a failed write
    // leaves an existing file at path as it was. The process id keeps two running programs off
    // each other's temporary file.
    std::filesystem::path tmp = path;
    tmp += ".tmp" + std::to_string(::getpid());
    const FileHandle f = FileOpen(tmp, FileMode::ReadWriteCreate);
    if (f == kNoFile) return false;
    // Truncated first, as a longer leftover of the same name would otherwise keep its old tail.
    bool ok = FileTruncate(f, 0) && FileWriteAt(f, bytes.data(), bytes.size(), 0);
    FileClose(f);
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(tmp, path, ec);
        ok = !ec;
    }
    if (!ok) std::filesystem::remove(tmp, ec);
    return ok;
}

// Expects a bare file name, in any letter case. 16 is the length of "bookmarkinfo.log", the
// shortest bookmark name accepted.
bool IsProgramLogFileName(const CString& fileName) {
    CString n = fileName;
    n.MakeLower();
    static const char* const kExact[] = {"cms.log",
                                         "event.log",
                                         "screeneposinfo_idx.log",
                                         "screeneposinfo_data.log",
                                         "connectinfoex.log",
                                         "connectinfo100.log",
                                         "pdvr6000.log"};
    for (const char* e : kExact)
        if (n == e) return true;
    // The bookmark files, one for each model family: "BookMarkInfo.log", "BookMarkInfo_P6000.log", ...
    return n.Left(12) == "bookmarkinfo" && n.GetLength() >= 16 && n.Right(4) == ".log";
}

bool WriteImportedSite(const SiteListRecord& r) {
    CRegBatch batch;
    SiteValues v;
    // Read first so that values the record does not carry are written back as they were.
    const bool existed = ReadSiteValues(r.group.c_str(), r.siteKey.c_str(), v, false);
    v.port.Format("%d", r.port);
    v.id = r.id;
    v.name = r.name;
    // An empty field says nothing about the password: a stored one stays.
    if (!r.password.empty() || !existed) v.password = r.password;
    if (!WriteSiteValues(r.group.c_str(), r.siteKey.c_str(), v)) return false;
    if (!r.hasCameraNames) return true;
    CRegKey cams;
    if (cams.Create(HKEY_CURRENT_USER, Join(Join(Join(kGroupIpKey, r.group.c_str()), r.siteKey.c_str()),
                                            "CameraName")) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (int i = 0; i < kCameraCount; ++i) {
        char valueName[8];
        std::snprintf(valueName, sizeof valueName, "%02d", i + 1);
        // The write stands before && ok so that it is tried for every camera even after one has
        // failed.
        ok = cams.SetStringValue(valueName, r.cameraName[i].c_str()) == ERROR_SUCCESS && ok;
    }
    return ok;
}

SiteImportReport ImportSiteList(const SiteListContents& file,
                                const std::function<std::vector<CString>()>& connectedHosts,
                                const SiteImportPrompts& prompts) {
    SiteImportReport rep;
    rep.refused = file.refused;
    rep.partialTail = file.partialTail;
    int overwriteAll = 0;  // 0 not asked, 1 every duplicate, 2 ask for each
    const auto hosts = [&] { return connectedHosts ? connectedHosts() : std::vector<CString>{}; };
    for (const SiteListRecord& r : file.records) {
        // Checked afresh for each record, so a site imported earlier from the same file counts as
        // a duplicate for the later ones.
        const bool keyUsed = SiteKeyUsed(r.siteKey.c_str());
        const bool nameUsed = !r.name.empty() && SiteNameUsed(r.name.c_str());
        if (keyUsed || nameUsed) {
            // A connected site is skipped before any question, so the user is not asked about
            // something that will not be replaced.
            if (SiteRegisteredState(r.group.c_str(), r.siteKey.c_str(), hosts()) == 2) {
                ++rep.inUse;
                continue;
            }
            // Asked once, at the first duplicate that is not in use. With no prompt supplied the
            // answer is 2, and without overwriteOne each such duplicate is then declined.
            if (overwriteAll == 0) overwriteAll = prompts.overwriteAll && prompts.overwriteAll() ? 1 : 2;
            if (overwriteAll == 2 && !(prompts.overwriteOne && prompts.overwriteOne(r))) {
                ++rep.declined;
                continue;
            }
        }
        // The answers took time: a site connected meanwhile is still left alone.
        if (SiteRegisteredState(r.group.c_str(), r.siteKey.c_str(), hosts()) == 2) {
            ++rep.inUse;
            continue;
        }
        // A failed write is traced but not counted, so the report's totals can come to less than
        // the records in the file.
        if (WriteImportedSite(r))
            ++rep.imported;
        else
            DebugTrace("ImportSiteList...%s\\%s not written\n", r.group.c_str(), r.siteKey.c_str());
    }
    return rep;
}
