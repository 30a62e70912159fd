// The settings file ClientP6.bin and the registry preferences of the client.
#include "client/ClientSettings.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/h264/WatermarkState.h"
#include "platform/registry/RegistryStore.h"
#include "platform/sys/File.h"

namespace fs = std::filesystem;

namespace {

// One byte less than the text buffer, which leaves room for the terminating zero. The same
// 259-byte limit applies to settings lines and to registry texts, both when written and when read
// back.
constexpr std::size_t kClientSettingsLineMax = kClientTextBufferSize - 1;
constexpr int kClientSettingsLines = 5;
// A settings file is a few short lines; more than this is not one.
constexpr std::size_t kClientSettingsReadLimit = 64 * 1024;

// The cast to unsigned matters where char is signed: a byte of 0x80 or more, as in a UTF-8 name,
// would otherwise be negative and be refused as a control character.
bool ClientSettingsPlainFolder(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// Changes a to z only, independent of the locale; other bytes pass through as they are.
std::string ClientSettingsUpper(const CString& text) {
    std::string s = text.str();
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string ClientPrefsPath(const char* name) {
    // Appended in place: GCC 12 warns falsely on the operator+ chain's moved temporary.
    std::string path(kClientLocalSetupKey);
    path.append(1, '\\').append(name);
    return path;
}

// The value named by the subkey path's last component, opened (created when missing) for the call.
struct ClientPrefsSubKey {
    // The whole path is opened as a key, and its last component is also the name of the value
    // inside that key. For "...\Opacity\03" the key is "...\Opacity\03" and the value in it is
    // "03". Reader and writer both go through here, so they agree on this layout.
    ClientPrefsSubKey(HKEY root, const std::string& path, bool create = true) {
        const std::size_t slash = path.rfind('\\');
        valueName = slash == std::string::npos ? path : path.substr(slash + 1);
        ok = (create ? key.Create(root, path.c_str()) : key.Open(root, path.c_str())) == ERROR_SUCCESS;
    }
    CRegKey key;
    std::string valueName;
    bool ok = false;
};

// Reading creates the missing subkeys, except where the program may write nothing.
struct ClientPrefsReader {
    HKEY root;
    bool create;
};

// A query into a zeroed buffer of `size` bytes; the value's type and stored size come back.
bool ClientPrefsQuery(const ClientPrefsReader& r, const std::string& path, BYTE* buffer, DWORD size,
                      DWORD* type, DWORD* stored) {
    ClientPrefsSubKey sub(r.root, path, r.create);
    // Cleared before the key is tested, so the buffer holds zeros even when the key could not be
    // opened.
    std::memset(buffer, 0, size);
    if (!sub.ok) return false;
    // Carries the buffer's capacity into the query and the stored size out of it. The caller's
    // stored size is set only on success.
    DWORD cb = size;
    if (RegQueryValueEx(sub.key, sub.valueName.c_str(), nullptr, type, buffer, &cb) != ERROR_SUCCESS)
        return false;
    *stored = cb;
    return true;
}

// Leaves *out untouched on failure, so the caller must supply the default. The four bytes are
// joined lowest first whatever the host's byte order: 10 27 00 00 gives 0x2710, that is 10000.
bool ClientPrefsReadDword(const ClientPrefsReader& root, const char* name, int* out) {
    BYTE b[4];
    DWORD type = 0, cb = 0;
    if (!ClientPrefsQuery(root, ClientPrefsPath(name), b, sizeof b, &type, &cb) || type != REG_DWORD ||
        cb != 4)
        return false;
    *out = static_cast<int>(static_cast<DWORD>(b[0]) | static_cast<DWORD>(b[1]) << 8 |
                            static_cast<DWORD>(b[2]) << 16 | static_cast<DWORD>(b[3]) << 24);
    return true;
}

// A one-byte value read through a buffer of `readSize` bytes: a larger value does not fit and counts as
// missing.
bool ClientPrefsReadByte(const ClientPrefsReader& root, const std::string& path, DWORD readSize, BYTE* out) {
    // readSize must not exceed these four bytes, because the query clears and fills that many.
    // With a size of 4, a stored value of one to four bytes is accepted and its first byte used;
    // with a size of 1, only a one-byte value is.
    BYTE b[4];
    DWORD type = 0, cb = 0;
    if (!ClientPrefsQuery(root, path, b, readSize, &type, &cb) || type != REG_BINARY || cb < 1) return false;
    *out = b[0];
    return true;
}

bool ClientPrefsReadText(const ClientPrefsReader& root, const std::string& path, CString* out) {
    BYTE b[kClientTextBufferSize];
    DWORD type = 0, cb = 0;
    // An empty text still counts as read. The caller decides whether empty means missing, as it
    // does for the save location but not for camera names.
    if (!ClientPrefsQuery(root, path, b, sizeof b, &type, &cb) || type != REG_SZ) return false;
    // The writer stores no terminating zero, so the length is found here: the text ends at the
    // stored size, at 259 bytes or at the first zero, whichever comes first.
    std::size_t n = 0;
    while (n < cb && n < kClientSettingsLineMax && b[n] != 0) ++n;
    *out = CString(reinterpret_cast<const char*>(b), static_cast<int>(n));
    return true;
}

// Creates the subkey when it is missing. A key that cannot be opened and a failed write are both
// passed over silently, so one bad value does not stop the rest of a save.
void ClientPrefsWrite(HKEY root, const std::string& path, DWORD type, const void* data, DWORD size) {
    ClientPrefsSubKey sub(root, path);
    if (!sub.ok) return;
    RegSetValueEx(sub.key, sub.valueName.c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

// Splits the value lowest byte first, the exact reverse of ClientPrefsReadDword; the two must
// change together.
void ClientPrefsWriteDword(HKEY root, const char* name, int value) {
    const DWORD v = static_cast<DWORD>(value);
    const BYTE b[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                       static_cast<BYTE>(v >> 24)};
    ClientPrefsWrite(root, ClientPrefsPath(name), REG_DWORD, b, 4);
}

void ClientPrefsWriteText(HKEY root, const std::string& path, const CString& text) {
    // Longer texts are cut, so 300 characters store 259. The size passed on is the character
    // count, without a terminator.
    const int n = text.GetLength() < static_cast<int>(kClientSettingsLineMax)
                      ? text.GetLength()
                      : static_cast<int>(kClientSettingsLineMax);
    ClientPrefsWrite(root, path, REG_SZ, text.c_str(), static_cast<DWORD>(n));
}

// Two digits with a leading zero: group "Opacity" and 1 give "...\Opacity\01", and 16 gives
// "...\16". Callers add 1 to their zero-based array index.
std::string ClientPrefsIndexed(const char* group, int oneBased) {
    char name[8];
    std::snprintf(name, sizeof name, "%02d", oneBased);
    return ClientPrefsPath(group) + "\\" + name;
}

}  // namespace

ClientSettings ParseClientSettings(const void* data, std::size_t size) {
    ClientSettings s;
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t pos = 0;
    const auto readLine = [&] {
        std::string line;
        // LF alone does not end a line: "A\r\nB" is the two lines "A" and "B", while "A\nB" is the
        // single line "AB". At the end of the data each further call returns an empty line.
        while (pos < size) {
            const unsigned char c = p[pos++];
            if (c == '\r') break;
            if (c == '\n') continue;
            // Bytes past the limit are still consumed, only not kept, so the next line starts in
            // the right place.
            if (line.size() < kClientSettingsLineMax) line += static_cast<char>(c);
        }
        // The line ends in its buffer at the first zero byte, as the text is read back.
        const std::size_t nul = line.find('\0');
        if (nul != std::string::npos) line.resize(nul);
        return line;
    };
    CString* const fields[4] = {&s.WindowTitle, &s.ProductFolder, &s.DefaultDateFormat, &s.DefaultDrawMode};
    for (int i = 0; i < kClientSettingsLines - 1; ++i) {
        // The line is read before any test, so one that is empty or refused keeps its field's
        // default without shifting the lines after it.
        const std::string line = readLine();
        if (line.empty()) continue;
        if (fields[i] == &s.ProductFolder && !ClientSettingsPlainFolder(line)) continue;
        *fields[i] = CString(line);
    }
    // Reads the fifth line, which relies on the loop having consumed exactly four. Only this exact
    // lower-case text turns saving off; a missing line leaves it on.
    s.PassSave = readLine() != "pass_save=no";
    return s;
}

ClientSettings LoadClientSettingsFile(const fs::path& programFolder, const fs::path& currentFolder) {
    // The first file that opens decides, even if it is empty; the second folder is then not looked
    // at.
    for (const fs::path& folder : {programFolder, currentFolder}) {
        if (folder.empty()) continue;
        const FileHandle fd = FileOpen(folder / kClientSettingsFileName, FileMode::Read);
        if (fd == kNoFile) continue;
        std::vector<char> bytes;
        char buf[4096];
        long long got = 0;
        // The limit is tested before each read, so the last block may go somewhat past it. A
        // result of zero or less ends the loop, and what was read until then is parsed.
        while (bytes.size() < kClientSettingsReadLimit && (got = FileRead(fd, buf, sizeof buf)) > 0)
            bytes.insert(bytes.end(), buf, buf + got);
        FileClose(fd);
        return ParseClientSettings(bytes.data(), bytes.size());
    }
    return ClientSettings{};
}

int DrawModeFromText(const CString& text) {
    return ClientSettingsUpper(text) == "RGB" ? 1 : 0;
}

int DateFormatFromText(const CString& text) {
    const std::string t = ClientSettingsUpper(text);
    if (t == "MM-DD-YYYY") return 1;
    if (t == "DD-MM-YYYY") return 2;
    return 0;
}

fs::path DefaultClientSaveRoot(const ClientSettings& settings) {
    const char* home = std::getenv("HOME");
    // The name is tested again because the structure may have been filled without the parser. An
    // absolute name would replace the home folder in the path join below instead of being added to
    // it.
    const std::string folder =
        ClientSettingsPlainFolder(settings.ProductFolder.str()) ? settings.ProductFolder.str() : "H264";
    return fs::path(home && *home ? home : "/tmp") / folder;
}

ClientLocalPrefs LoadClientLocalPrefs(HKEY hRoot, const ClientSettings& settings, bool createMissing) {
    CRegBatch batch;  // the subkeys a first start creates are saved once
    const ClientPrefsReader root{hRoot, createMissing};
    ClientLocalPrefs p;
    // The pattern for the values below: a successful read fills the field, a failed one assigns
    // the default. The drawing mode and date format defaults come from the settings file's texts.
    if (!ClientPrefsReadDword(root, "DrawMode", &p.m_nDrawMode))
        p.m_nDrawMode = DrawModeFromText(settings.DefaultDrawMode);
    if (!ClientPrefsReadDword(root, "DateFormat", &p.m_nDateFormat))
        p.m_nDateFormat = DateFormatFromText(settings.DefaultDateFormat);
    if (!ClientPrefsReadDword(root, "SaveFormat", &p.m_nSaveFormat)) p.m_nSaveFormat = 0;
    // An empty location counts as missing, so the save root falls back to the default folder.
    if (!ClientPrefsReadText(root, ClientPrefsPath("Location"), &p.m_strSaveRoot) ||
        p.m_strSaveRoot.IsEmpty())
        p.m_strSaveRoot = CString(DefaultClientSaveRoot(settings).string());
    for (int i = 0; i < kClientOpacitySlots; ++i)
        if (!ClientPrefsReadByte(root, ClientPrefsIndexed("Opacity", i + 1), 4, &p.m_abOpacity[i]))
            p.m_abOpacity[i] = 255;
    for (int i = 0; i < kClientAudioBufSlots; ++i)
        if (!ClientPrefsReadByte(root, ClientPrefsIndexed("AudioBuf", i + 1), 4, &p.m_abAudioBuf[i]))
            p.m_abAudioBuf[i] = 2;
    for (int i = 0; i < kClientChannels; ++i)
        if (!ClientPrefsReadByte(root, ClientPrefsIndexed("Deinterlace", i + 1), 1, &p.m_abDeinterlace[i]))
            p.m_abDeinterlace[i] = 0;
    if (!ClientPrefsReadDword(root, "HourSystem", &p.m_nHourSystem)) p.m_nHourSystem = 1;
    if (!ClientPrefsReadDword(root, "Watermark", &p.m_bWatermark)) p.m_bWatermark = 0;
    if (!ClientPrefsReadDword(root, "MaxAlarm", &p.m_nMaxAlarm)) p.m_nMaxAlarm = 0;
    for (int i = 0; i < kClientChannels; ++i)
        if (!ClientPrefsReadText(root, ClientPrefsIndexed("CameraName", i + 1), &p.m_astrCameraName[i]))
            p.m_astrCameraName[i].Empty();
    int key = 0;
    // The key passes through an int on its way; the casts keep all 32 bits, also when the top bit
    // is set.
    p.m_dwWatermarkKey =
        ClientPrefsReadDword(root, "WatermarkKey", &key) ? static_cast<DWORD>(key) : kDefaultWatermarkKey;
    return p;
}

// Names, types and sizes must match those LoadClientLocalPrefs expects, since a value of another
// type reads back as its default. The Deinterlace bytes in particular must stay one byte long to
// fit their one-byte read.
void SaveClientLocalPrefs(HKEY root, const ClientLocalPrefs& p) {
    CRegBatch batch;
    ClientPrefsWriteDword(root, "DrawMode", p.m_nDrawMode);
    ClientPrefsWriteDword(root, "DateFormat", p.m_nDateFormat);
    ClientPrefsWriteDword(root, "SaveFormat", p.m_nSaveFormat);
    ClientPrefsWriteText(root, ClientPrefsPath("Location"), p.m_strSaveRoot);
    for (int i = 0; i < kClientOpacitySlots; ++i)
        ClientPrefsWrite(root, ClientPrefsIndexed("Opacity", i + 1), REG_BINARY, &p.m_abOpacity[i], 1);
    for (int i = 0; i < kClientAudioBufSlots; ++i)
        ClientPrefsWrite(root, ClientPrefsIndexed("AudioBuf", i + 1), REG_BINARY, &p.m_abAudioBuf[i], 1);
    for (int i = 0; i < kClientChannels; ++i)
        ClientPrefsWrite(root, ClientPrefsIndexed("Deinterlace", i + 1), REG_BINARY, &p.m_abDeinterlace[i],
                         1);
    ClientPrefsWriteDword(root, "HourSystem", p.m_nHourSystem);
    ClientPrefsWriteDword(root, "Watermark", p.m_bWatermark);
    ClientPrefsWriteDword(root, "MaxAlarm", p.m_nMaxAlarm);
    for (int i = 0; i < kClientChannels; ++i)
        ClientPrefsWriteText(root, ClientPrefsIndexed("CameraName", i + 1), p.m_astrCameraName[i]);
    ClientPrefsWriteDword(root, "WatermarkKey", static_cast<int>(p.m_dwWatermarkKey));
}
