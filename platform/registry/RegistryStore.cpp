/*
 * Keeps a tree of registry keys in memory and mirrors it in one text file that several processes
 * may share. Public operations on keys and values build an Access object, which takes the mutex,
 * takes the file lock for writes, and reloads the tree if the file has changed. A change then goes
 * through Changed, which saves at once or, inside a batch, leaves the save to EndBatch. Saving
 * serializes the whole tree to a temporary file and renames it over the old one. Functions ending
 * in Locked, and LockFile, UnlockFile, Find and Changed, expect m_lock to be held already.
 */
#include "platform/registry/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/DebugTrace.h"
#include "platform/registry/Registry.h"

namespace fs = std::filesystem;

// File layout (text, one item a line):
//   ZelkomRegistry 1
//   [Software\Pellorn\DUR_OZU\Local Setup]      a key, by its path
//   sz DrawMode=0                               REG_SZ; "sz/N" when the data is padded with zeros to N bytes
//   dword IsRegistered=1                        REG_DWORD, decimal
//   bin Password=5a534231...                    REG_BINARY, hex
//   t7 Name=...                                 any other type, hex
//   end
// Names and texts escape '%', control bytes and DEL as %XX; names also '='. The "end" line
// tells a complete file from a cut one.

namespace {

const char kMagic[] = "ZelkomRegistry 1";
const char kFileName[] = "registry.dat";
// In the same folder as the data file, so the rename stays within one file system and replaces the
// file in one step.
const char kTempName[] = "registry.dat.tmp";
const char kBadName[] = "registry.dat.bad";
// The lock needs a file of its own: each save puts a new file in place of registry.dat, and a lock
// on the old one would no longer keep anyone out.
const char kLockName[] = "registry.lock";

// Folds ASCII letters only, whatever the locale, so the key order and matches are the same on
// every run; other bytes stay as they are. EqualNoCase must follow the same rule.
std::string Fold(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void Escape(std::string& out, const BYTE* p, size_t n, bool name) {
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n; ++i) {
        const BYTE c = p[i];
        // In names '=' is escaped too, because Parse takes the first '=' after the tag as the
        // separator: "a=b" becomes "a%3Db". Escaping control bytes keeps each item on one line.
        // Bytes from 0x80 up pass through unchanged.
        if (c < 0x20 || c == 0x7F || c == '%' || (name && c == '=')) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes Escape and takes hex digits of either case. It fails on a '%' not followed by two hex
// digits, and `out` then holds only the part before it.
bool Unescape(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must be inside the text: "%4" fails, while "%41" has its last digit at index
        // 2 of 3 and gives "A".
        if (i + 2 >= s.size()) return false;
        const int h = HexDigit(s[i + 1]), l = HexDigit(s[i + 2]);
        if (h < 0 || l < 0) return false;
        out += static_cast<char>(h * 16 + l);
        i += 2;
    }
    return true;
}

bool ParseHex(std::string_view s, std::vector<BYTE>& out) {
    // Two digits make one byte, so an odd count means damage. Empty text is valid and gives no
    // bytes.
    if (s.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        const int h = HexDigit(s[i]), l = HexDigit(s[i + 1]);
        if (h < 0 || l < 0) return false;
        out.push_back(static_cast<BYTE>(h * 16 + l));
    }
    return true;
}

bool ParseUnsigned(std::string_view s, unsigned long long max, unsigned long long& v) {
    if (s.empty() || s.size() > 20) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        // Testing after each digit keeps `v` from overflowing: callers pass limits of at most
        // 0xFFFFFFFF, so the next multiplication by ten fits easily in 64 bits.
        if (v > max) return false;
    }
    return true;
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        // write may take only part of the data or be interrupted by a signal, so the loop goes on
        // from where it stopped.
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// A rename is sure to survive a power loss only once the folder itself is synced. This is best
// effort: errors are ignored, as the new file is already in place.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

// One key. It owns its children, so erasing a child frees the whole subtree. `name` keeps the
// spelling it was created with, while lookups use the folded form.
struct CRegistryStore::Node {
    std::string name;
    // In the order of creation, which is also the order in the file and that of EnumValue indexes.
    std::vector<Value> values;
    std::map<std::string, std::unique_ptr<Node>> children;  // by folded name: enumeration order

    // The pointer is good only until `values` next grows or shrinks.
    Value* FindValue(std::string_view n) {
        for (Value& v : values)
            if (EqualNoCase(v.name, n)) return &v;
        return nullptr;
    }
};

CRegistryStore::CRegistryStore(fs::path folder)
    : m_folder(std::move(folder)), m_root(std::make_unique<Node>()) {
    std::lock_guard<std::mutex> g(m_lock);
    LoadLocked();
}

CRegistryStore::~CRegistryStore() {
    // Closing the descriptor also drops a file lock still held on it.
    if (m_lockFd >= 0) ::close(m_lockFd);
}

fs::path CRegistryStore::DefaultFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    // Only an absolute path is accepted; anything else falls back to HOME. With HOME=/home/u the
    // result is /home/u/.config/Zelkom.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : "/tmp") / ".config";
    }
    return base / "Zelkom";
}

CRegistryStore& CRegistryStore::Default() {
    static CRegistryStore store(DefaultFolder());
    return store;
}

// Starts over in another folder. Unsaved changes and open batches of the old folder are dropped,
// not written.
void CRegistryStore::Reset(fs::path folder) {
    std::lock_guard<std::mutex> g(m_lock);
    // Must come before the close, since it needs the descriptor and clears m_fileLocked; a flag
    // left set would make LockFile skip locking in the new folder.
    UnlockFile();
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_lockFd = -1;
    m_batchDepth = 0;
    m_folder = std::move(folder);
    m_root = std::make_unique<Node>();
    m_dirty = false;
    LoadLocked();
}

fs::path CRegistryStore::Folder() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_folder;
}

fs::path CRegistryStore::FilePath() const {
    // Takes no lock here because Folder() does, and m_lock cannot be locked twice by one thread.
    return Folder() / kFileName;
}

// Splits at backslashes. Trailing ones are dropped, so "A\B\" gives A, B, and empty text gives the
// root. A leading or doubled backslash makes an empty part and fails.
bool CRegistryStore::SplitPath(std::string_view text, Path& out) {
    out.clear();
    while (!text.empty() && text.back() == '\\') text.remove_suffix(1);
    if (text.empty()) return true;
    size_t start = 0;
    while (true) {
        const size_t sep = text.find('\\', start);
        const std::string_view part =
            text.substr(start, sep == std::string_view::npos ? text.npos : sep - start);
        if (part.empty()) return false;
        out.emplace_back(part);
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    return true;
}

// Returns null if any part is missing; an empty path gives the root. The node may be freed by the
// next reload or delete, so use it only while the lock is held.
CRegistryStore::Node* CRegistryStore::Find(const Path& path) const {
    Node* n = m_root.get();
    for (const std::string& part : path) {
        const auto it = n->children.find(Fold(part));
        if (it == n->children.end()) return nullptr;
        n = it->second.get();
    }
    return n;
}

LONG CRegistryStore::CreateKey(const Path& path, bool* created) {
    Access a(*this, true);
    Node* n = m_root.get();
    bool made = false;
    for (const std::string& part : path) {
        // Limits each part to 259 bytes and bars the separator, which Escape does not encode and
        // which would split the name in two when the file is read back.
        if (part.empty() || part.size() > 259 || part.find('\\') != std::string::npos)
            return ERROR_BAD_PATHNAME;
        auto& slot = n->children[Fold(part)];
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->name = part;
            made = true;
        }
        n = slot.get();
    }
    if (created) *created = made;
    // Opening a key that is already there changes nothing, so it does not write the file.
    return made ? Changed() : ERROR_SUCCESS;
}

bool CRegistryStore::KeyExists(const Path& path) const {
    Access a(*this, false);
    return Find(path) != nullptr;
}

LONG CRegistryStore::SetValue(const Path& key, std::string_view name, DWORD type, const BYTE* data,
                              size_t size) {
    if (name.size() > 16383) return ERROR_INVALID_PARAMETER;
    Access a(*this, true);
    Node* n = Find(key);
    if (!n) return ERROR_KEY_DELETED;
    // An existing value keeps its place and the spelling of its name; only type and data are
    // replaced.
    Value* v = n->FindValue(name);
    if (!v) {
        n->values.push_back(Value{std::string(name), type, {}});
        v = &n->values.back();
    }
    v->type = type;
    v->data.assign(data, data + size);
    return Changed();
}

LONG CRegistryStore::GetValue(const Path& key, std::string_view name, Value& out) const {
    Access a(*this, false);
    Node* n = Find(key);
    if (!n) return ERROR_KEY_DELETED;
    const Value* v = n->FindValue(name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    // Copied out while the lock is held, so the caller's value does not depend on the tree
    // afterwards.
    out = *v;
    return ERROR_SUCCESS;
}

LONG CRegistryStore::DeleteValue(const Path& key, std::string_view name) {
    Access a(*this, true);
    Node* n = Find(key);
    if (!n) return ERROR_KEY_DELETED;
    for (auto it = n->values.begin(); it != n->values.end(); ++it) {
        if (EqualNoCase(it->name, name)) {
            n->values.erase(it);
            return Changed();
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG CRegistryStore::DeleteKey(const Path& key, bool tree) {
    // An empty path has no last part, so the key.end() - 1 below relies on this test.
    if (key.empty()) return ERROR_ACCESS_DENIED;  // the root stays
    Access a(*this, true);
    Node* parent = Find(Path(key.begin(), key.end() - 1));
    if (!parent) return ERROR_FILE_NOT_FOUND;
    const auto it = parent->children.find(Fold(key.back()));
    if (it == parent->children.end()) return ERROR_FILE_NOT_FOUND;
    // Only subkeys block a plain delete; the key's own values go with it.
    if (!tree && !it->second->children.empty()) return ERROR_ACCESS_DENIED;
    parent->children.erase(it);
    return Changed();
}

LONG CRegistryStore::EnumKey(const Path& key, DWORD index, std::string& name) const {
    Access a(*this, false);
    Node* n = Find(key);
    if (!n) return ERROR_KEY_DELETED;
    if (index >= n->children.size()) return ERROR_NO_MORE_ITEMS;
    // Map order is the order of the folded names. Reaching an index means stepping from the start,
    // so listing all keys takes quadratic time.
    auto it = n->children.begin();
    std::advance(it, index);
    name = it->second->name;
    return ERROR_SUCCESS;
}

LONG CRegistryStore::EnumValue(const Path& key, DWORD index, Value& out) const {
    Access a(*this, false);
    Node* n = Find(key);
    if (!n) return ERROR_KEY_DELETED;
    if (index >= n->values.size()) return ERROR_NO_MORE_ITEMS;
    out = n->values[index];
    return ERROR_SUCCESS;
}

LONG CRegistryStore::CountSubKeys(const Path& key, DWORD& subKeys, DWORD& values) const {
    Access a(*this, false);
    Node* n = Find(key);
    if (!n) return ERROR_KEY_DELETED;
    subKeys = static_cast<DWORD>(n->children.size());
    values = static_cast<DWORD>(n->values.size());
    return ERROR_SUCCESS;
}

// Groups changes into one save. The file lock stays held between calls until the matching
// EndBatch, so other processes using it wait. The depth belongs to the store, not to a thread:
// changes by other threads meanwhile join the batch.
void CRegistryStore::BeginBatch() {
    std::lock_guard<std::mutex> g(m_lock);
    // Only the outermost call locks and reloads. The reload comes after the lock, so the batch
    // starts from the last saved state.
    if (m_batchDepth++ == 0 && LockFile()) RefreshLocked();
}

LONG CRegistryStore::EndBatch() {
    std::lock_guard<std::mutex> g(m_lock);
    // A surplus EndBatch leaves the depth at zero.
    if (m_batchDepth > 0) --m_batchDepth;
    if (m_batchDepth > 0) return ERROR_SUCCESS;
    // Errors from changes made inside the batch show up only here. The save comes before the
    // unlock so that no other process writes in between.
    const LONG rc = m_dirty ? SaveLocked() : ERROR_SUCCESS;
    UnlockFile();
    return rc;
}

CRegistryStore::Access::Access(const CRegistryStore& store, bool write)
    : m_store(const_cast<CRegistryStore&>(store)), m_guard(store.m_lock) {
    // Inside a batch the file lock is already held; m_locked then stays false and the destructor
    // leaves the lock to EndBatch. Reads take no file lock, because the rename in SaveLocked shows
    // them either the whole old file or the whole new one.
    if (write && !m_store.m_fileLocked) m_locked = m_store.LockFile();
    // Done after locking: a reload before it could miss another process's save, and writing the
    // whole tree back would then undo that save.
    m_store.RefreshLocked();
}

CRegistryStore::Access::~Access() {
    // The destructor body runs before the members are destroyed, so the file is unlocked while
    // m_guard still exists.
    if (m_locked) m_store.UnlockFile();
}

bool CRegistryStore::LockFile() {
    if (m_fileLocked) return true;
    // The descriptor is opened once and kept for later locks, until Reset or the destructor closes
    // it.
    if (m_lockFd < 0) {
        std::error_code ec;
        fs::create_directories(m_folder, ec);
        m_lockFd = ::open((m_folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0) return false;  // still usable by this process alone
    }
    // Blocks until other holders let go; a signal merely restarts the wait. On failure the caller
    // carries on without the file lock.
    while (::flock(m_lockFd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    m_fileLocked = true;
    return true;
}

void CRegistryStore::UnlockFile() {
    if (!m_fileLocked) return;
    ::flock(m_lockFd, LOCK_UN);
    m_fileLocked = false;
}

// Gives a fingerprint of the data file to compare with m_seen. Since a save replaces the file, the
// inode normally differs even when size and time match; ctime also shows an edit whose mtime was
// set back.
CRegistryStore::FileId CRegistryStore::StatFile() const {
    FileId id;
    struct stat st {};
    if (::stat((m_folder / kFileName).c_str(), &st) != 0) return id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = static_cast<unsigned long long>(st.st_size);
    id.mtime = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull + st.st_mtim.tv_nsec;
    id.ctime = static_cast<unsigned long long>(st.st_ctim.tv_sec) * 1000000000ull + st.st_ctim.tv_nsec;
    return id;
}

void CRegistryStore::RefreshLocked() {
    // Changes of ours that could not be saved yet win over the file.
    if (m_dirty) return;
    if (StatFile() == m_seen) return;
    // Parse adds to whatever tree is there, so loading must start from an empty root or keys
    // deleted by another process would stay.
    m_root = std::make_unique<Node>();
    LoadLocked();
}

void CRegistryStore::SetSaveFault(SaveFault fault) {
    std::lock_guard<std::mutex> g(m_lock);
    m_fault = fault;
}

LONG CRegistryStore::Changed() {
    // Set before saving and cleared only by a save that succeeds. After a failure the change stays
    // in memory, and the next change or EndBatch tries again.
    m_dirty = true;
    if (m_batchDepth > 0) return ERROR_SUCCESS;
    return SaveLocked();
}

// Writes the tree depth first, each key before its children. The output depends only on the tree,
// with keys sorted by folded name and values in their stored order.
std::string CRegistryStore::Serialize() const {
    std::string out = kMagic;
    out += '\n';
    std::string path;
    std::function<void(const Node&, bool)> walk = [&](const Node& n, bool isRoot) {
        // `path` is one buffer shared by the whole walk. Each level appends its own name and cuts
        // back to this mark at the end, so siblings start from the parent's path.
        const size_t mark = path.size();
        if (!isRoot) {
            if (!path.empty()) path += '\\';
            Escape(path, reinterpret_cast<const BYTE*>(n.name.data()), n.name.size(), false);
        }
        // The root gets a "[]" line only if it has values; Parse reads that as the empty path.
        if (!isRoot || !n.values.empty()) out += "[" + path + "]\n";
        for (const Value& v : n.values) {
            const BYTE* d = v.data.data();
            size_t len = v.data.size();
            if (v.type == REG_SZ) {
                // Trailing zeros are dropped from the text and the full length goes into the tag:
                // "0" with its terminator is two bytes and is written as "sz/2 DrawMode=0". Zeros
                // inside the text are escaped as %00.
                size_t text = len;
                while (text > 0 && d[text - 1] == 0) --text;
                out += text == len ? "sz " : "sz/" + std::to_string(len) + " ";
                len = text;
            } else if (v.type == REG_DWORD && len == 4) {
                out += "dword ";
            } else if (v.type == REG_BINARY) {
                out += "bin ";
            } else {
                out += "t" + std::to_string(v.type) + " ";
            }
            Escape(out, reinterpret_cast<const BYTE*>(v.name.data()), v.name.size(), true);
            out += '=';
            if (v.type == REG_SZ) {
                Escape(out, d, len, false);
            } else if (v.type == REG_DWORD && len == 4) {
                out += std::to_string(
                    static_cast<DWORD>(d[0] | d[1] << 8 | d[2] << 16 | static_cast<DWORD>(d[3]) << 24));
            } else {
                static const char hex[] = "0123456789abcdef";
                for (size_t i = 0; i < len; ++i) {
                    out += hex[d[i] >> 4];
                    out += hex[d[i] & 15];
                }
            }
            out += '\n';
        }
        for (const auto& [folded, child] : n.children) walk(*child, false);
        path.resize(mark);
    };
    walk(*m_root, true);
    out += "end\n";
    return out;
}

// Reads text into the current tree and returns whether every line was understood; `complete` tells
// whether the end mark was seen. A bad line is skipped and reading goes on, so one damaged item
// does not cost the rest.
bool CRegistryStore::Parse(const std::string& text, bool& complete) {
    complete = false;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic) return false;
    bool clean = true;
    Node* cur = m_root.get();
    while (std::getline(in, line)) {
        if (complete) {  // nothing belongs after the end mark
            clean = false;
            break;
        }
        if (line.empty() || line[0] == '#') continue;
        if (line == "end") {
            complete = true;
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            Path parts;
            std::string inner = line.substr(1, line.size() - 2);
            // SplitPath forgives trailing backslashes, but Serialize writes none, so here one
            // counts as damage.
            if (!SplitPath(inner, parts) || (!inner.empty() && inner.back() == '\\')) {
                clean = false;
                // With no current key, the value lines that follow are rejected until the next
                // good header, instead of landing under the wrong key.
                cur = nullptr;
                continue;
            }
            Node* n = m_root.get();
            for (std::string& p : parts) {
                std::string name;
                // Split first, unescape second: a "%5C" would otherwise add a separator. A name
                // that decodes to one is refused.
                if (!Unescape(p, name) || name.empty() || name.find('\\') != std::string::npos) {
                    n = nullptr;
                    break;
                }
                auto& slot = n->children[Fold(name)];
                if (!slot) {
                    slot = std::make_unique<Node>();
                    slot->name = name;
                }
                n = slot.get();
            }
            if (!n) clean = false;
            cur = n;
            continue;
        }
        const size_t sp = line.find(' ');
        // The search starts after the tag's space and finds the separator, since a '=' within the
        // name was written as %3D. A later '=' belongs to the text.
        const size_t eq = sp == std::string::npos ? sp : line.find('=', sp + 1);
        if (!cur || eq == std::string::npos) {
            clean = false;
            continue;
        }
        const std::string tag = line.substr(0, sp);
        std::string name;
        const std::string_view payload = std::string_view(line).substr(eq + 1);
        Value v;
        bool ok = Unescape(std::string_view(line).substr(sp + 1, eq - sp - 1), name);
        if (ok && (tag == "sz" || tag.rfind("sz/", 0) == 0)) {
            v.type = REG_SZ;
            std::string data;
            ok = Unescape(payload, data);
            v.data.assign(data.begin(), data.end());
            if (ok && tag.size() > 2) {
                unsigned long long total = 0;
                // The limit of 1u << 30 keeps a damaged length from asking for huge memory. For
                // "sz/2 DrawMode=0" the total is 2 and the text has 1 byte, so one zero is added
                // back; a total below the text length is damage.
                ok =
                    ParseUnsigned(std::string_view(tag).substr(3), 1u << 30, total) && total >= v.data.size();
                if (ok) v.data.resize(total, 0);
            }
        } else if (ok && tag == "dword") {
            unsigned long long x = 0;
            ok = ParseUnsigned(payload, 0xFFFFFFFFull, x);
            v.type = REG_DWORD;
            v.data = {static_cast<BYTE>(x), static_cast<BYTE>(x >> 8), static_cast<BYTE>(x >> 16),
                      static_cast<BYTE>(x >> 24)};
        } else if (ok && tag == "bin") {
            v.type = REG_BINARY;
            ok = ParseHex(payload, v.data);
        } else if (ok && tag.size() > 1 && tag[0] == 't') {
            unsigned long long t = 0;
            ok =
                ParseUnsigned(std::string_view(tag).substr(1), 0xFFFFFFFFull, t) && ParseHex(payload, v.data);
            v.type = static_cast<DWORD>(t);
        } else {
            ok = false;
        }
        if (!ok) {
            clean = false;
            continue;
        }
        v.name = name;
        // If a name occurs twice under a key, the later line wins but keeps the first one's place.
        if (Value* old = cur->FindValue(name))
            *old = std::move(v);
        else
            cur->values.push_back(std::move(v));
    }
    return clean;
}

void CRegistryStore::LoadLocked() {
    const fs::path file = m_folder / kFileName;
    // Taken before reading: if the file is replaced during the read, m_seen is out of date and the
    // next access loads again. Taken after, it could hide the newer file.
    m_seen = StatFile();
    std::ifstream in(file, std::ios::binary);
    if (!in) return;  // no store yet: empty
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    bool complete = false;
    const bool clean = Parse(text, complete);
    if (clean && complete) return;
    // Keep what could be read, and a copy of the file as it was, so nothing is lost unseen.
    DebugTrace("Registry...%s is damaged, kept as %s\n", file.c_str(), kBadName);
    std::error_code ec;
    // The copy is needed because the next save replaces the data file with only what was read. An
    // earlier copy is overwritten, and a failure to copy is ignored.
    fs::copy_file(file, m_folder / kBadName, fs::copy_options::overwrite_existing, ec);
}

// The data file is touched only by the rename, after the new text has been written and synced, so
// a crash before that leaves the old file whole.
LONG CRegistryStore::SaveLocked() {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    const fs::path temp = m_folder / kTempName;
    const std::string text = Serialize();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        DebugTrace("Registry...cannot write %s: %s\n", temp.c_str(), std::strerror(errno));
        return ERROR_CANTWRITE;
    }
    const SaveFault fault = m_fault;
    // A fault set through SetSaveFault works for one save and is then cleared.
    m_fault = SaveFault::None;
    const size_t len = fault == SaveFault::TruncateTempAndStop ? text.size() / 2 : text.size();
    bool ok = WriteAll(fd, text.data(), len) && ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even after a failed write; it can report
    // a write error of its own.
    ok = ::close(fd) == 0 && ok;
    if (fault != SaveFault::None) return ERROR_CANTWRITE;  // the "crash": temp file left behind
    if (!ok || ::rename(temp.c_str(), (m_folder / kFileName).c_str()) != 0) {
        DebugTrace("Registry...saving %s failed: %s\n", temp.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
        return ERROR_CANTWRITE;
    }
    SyncFolder(m_folder);
    m_dirty = false;
    // Records our own new file, so the next access does not reload what is already in memory.
    m_seen = StatFile();
    return ERROR_SUCCESS;
}
