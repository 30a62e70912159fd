/*
 * Implements the Win32-style registry calls and the CRegKey wrapper on top of CRegistryStore. A
 * call checks its arguments, turns the handle into a store and a full path through Lookup or
 * Resolve, lets the store do the work, and copies the result into the caller's buffers. Handles
 * hold no pointer into the store's tree, so the path is searched again on each call. Handles made
 * by create and open are recorded in one mutex-guarded set, which is how a closed or foreign
 * handle is told from a live one.
 */
#include "platform/registry/Registry.h"

#include <cstring>
#include <mutex>
#include <set>

#include "platform/registry/RegistryStore.h"

// A handle names its key by path, so a key deleted under an open handle makes later calls
// fail with ERROR_KEY_DELETED instead of touching freed memory.
struct RegKeyHandle {
    CRegistryStore* store;  // null: the default store
    CRegistryStore::Path path;
    // Predefined roots are not entered in LiveHandles, and RegCloseKey neither removes nor deletes
    // them.
    bool predefined;
};

namespace {

// The null store defers to CRegistryStore::Default(), which is built on its first call, so this
// global reads no file during static initialization.
RegKeyHandle g_currentUser{nullptr, {}, true};

// A function-local static is built on first use, so handles can be opened even from another file's
// static initializers.
std::mutex& HandleLock() {
    static std::mutex m;
    return m;
}
// Touch this set only while holding HandleLock().
std::set<HKEY>& LiveHandles() {
    static std::set<HKEY> s;
    return s;
}

// Copies the handle's store and path out if it is a live handle.
bool Lookup(HKEY h, CRegistryStore*& store, CRegistryStore::Path& path) {
    if (!h) return false;
    if (!h->predefined) {
        std::lock_guard<std::mutex> g(HandleLock());
        if (!LiveHandles().count(h)) return false;
    }
    // The default store is filled in here, so callers get a non-null store whenever Lookup returns
    // true.
    store = h->store ? h->store : &CRegistryStore::Default();
    path = h->path;
    return true;
}

// The full path of `subKey` below `h`; a bad handle or path gives its error code.
LONG Resolve(HKEY h, LPCSTR subKey, CRegistryStore*& store, CRegistryStore::Path& path) {
    if (!Lookup(h, store, path)) return ERROR_INVALID_HANDLE;
    CRegistryStore::Path parts;
    // A null or empty subKey leaves `parts` empty and the result is the handle's own key. With a
    // handle on Software, the subKey "A\B" gives Software, A, B.
    if (subKey && !CRegistryStore::SplitPath(subKey, parts)) return ERROR_BAD_PATHNAME;
    path.insert(path.end(), parts.begin(), parts.end());
    return ERROR_SUCCESS;
}

HKEY NewHandle(CRegistryStore* store, CRegistryStore::Path path) {
    // The default store is saved as null, the same form g_currentUser uses, and Lookup turns it
    // back.
    HKEY h = new RegKeyHandle{store == &CRegistryStore::Default() ? nullptr : store, std::move(path), false};
    std::lock_guard<std::mutex> g(HandleLock());
    LiveHandles().insert(h);
    return h;
}

}  // namespace

HKEY const HKEY_CURRENT_USER = &g_currentUser;

HKEY RegStoreRoot(CRegistryStore& store) {
    static std::mutex m;
    static std::map<CRegistryStore*, std::unique_ptr<RegKeyHandle>> roots;
    std::lock_guard<std::mutex> g(m);
    // One root per store address: later calls with the same store return the same handle, which
    // the map owns until the program exits.
    auto& slot = roots[&store];
    if (!slot) slot = std::make_unique<RegKeyHandle>(RegKeyHandle{&store, {}, true});
    return slot.get();
}

// Creates the key if needed and opens it; reserved, class, options, rights and security arguments
// are ignored. Once `result` is known to be non-null it is cleared, so every later failure leaves
// a null handle.
LONG RegCreateKeyEx(HKEY hKey, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result,
                    DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    CRegistryStore* store = nullptr;
    CRegistryStore::Path path;
    if (const LONG rc = Resolve(hKey, subKey, store, path); rc != ERROR_SUCCESS) return rc;
    // CreateKey makes all missing parents, so without this test a deleted key would come back
    // through an old handle. The first hKey->path.size() parts are the handle's own key: for a
    // handle on Software\A and the subKey B, the path has three parts and the first two are
    // tested.
    if (!store->KeyExists(
            CRegistryStore::Path(path.begin(), path.begin() + static_cast<long>(hKey->path.size()))))
        return ERROR_KEY_DELETED;
    bool created = false;
    const LONG rc = store->CreateKey(path, &created);
    // A failed save still leaves the key in memory for this run; value writes report the failure.
    if (rc != ERROR_SUCCESS && !store->KeyExists(path)) return rc;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(store, std::move(path));
    return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY hKey, LPCSTR subKey, PHKEY result) {
    return RegCreateKeyEx(hKey, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LONG RegOpenKeyEx(HKEY hKey, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    CRegistryStore* store = nullptr;
    CRegistryStore::Path path;
    if (const LONG rc = Resolve(hKey, subKey, store, path); rc != ERROR_SUCCESS) return rc;
    // Nothing is created here. If the handle's own key is gone, the full path is missing too, so
    // that case also gives ERROR_FILE_NOT_FOUND.
    if (!store->KeyExists(path)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(store, std::move(path));
    return ERROR_SUCCESS;
}

LONG RegOpenKey(HKEY hKey, LPCSTR subKey, PHKEY result) {
    return RegOpenKeyEx(hKey, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCloseKey(HKEY hKey) {
    if (!hKey) return ERROR_INVALID_HANDLE;
    if (hKey->predefined) return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> g(HandleLock());
        // The erase tests and removes in one step under the lock, so of two closes of the same
        // handle only one goes on to the delete.
        if (!LiveHandles().erase(hKey)) return ERROR_INVALID_HANDLE;
    }
    delete hKey;
    return ERROR_SUCCESS;
}

// With `data` null this reports type and size; with `cbData` null as well it only tells whether
// the value exists and its type. A null name means the value named "".
LONG RegQueryValueEx(HKEY hKey, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* cbData) {
    if (data && !cbData) return ERROR_INVALID_PARAMETER;
    CRegistryStore* store = nullptr;
    CRegistryStore::Path path;
    if (!Lookup(hKey, store, path)) return ERROR_INVALID_HANDLE;
    CRegistryStore::Value v;
    if (const LONG rc = store->GetValue(path, valueName ? valueName : "", v); rc != ERROR_SUCCESS) return rc;
    // Set before the size check, so the type is known even when the call ends in ERROR_MORE_DATA.
    if (type) *type = v.type;
    const DWORD size = static_cast<DWORD>(v.data.size());
    if (data) {
        if (*cbData < size) {
            *cbData = size;
            return ERROR_MORE_DATA;
        }
        if (size) std::memcpy(data, v.data.data(), size);
    }
    if (cbData) *cbData = size;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY hKey, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD cbData) {
    // Null data is accepted only with a zero size, which stores an empty value.
    if (!data && cbData) return ERROR_INVALID_PARAMETER;
    CRegistryStore* store = nullptr;
    CRegistryStore::Path path;
    if (!Lookup(hKey, store, path)) return ERROR_INVALID_HANDLE;
    return store->SetValue(path, valueName ? valueName : "", type, data, cbData);
}

LONG RegDeleteValue(HKEY hKey, LPCSTR valueName) {
    CRegistryStore* store = nullptr;
    CRegistryStore::Path path;
    if (!Lookup(hKey, store, path)) return ERROR_INVALID_HANDLE;
    return store->DeleteValue(path, valueName ? valueName : "");
}

LONG RegEnumKeyEx(HKEY hKey, DWORD index, LPSTR name, DWORD* cchName, DWORD*, LPSTR, DWORD*, void*) {
    if (!name || !cchName) return ERROR_INVALID_PARAMETER;
    CRegistryStore* store = nullptr;
    CRegistryStore::Path path;
    if (!Lookup(hKey, store, path)) return ERROR_INVALID_HANDLE;
    std::string n;
    if (const LONG rc = store->EnumKey(path, index, n); rc != ERROR_SUCCESS) return rc;
    // *cchName counts the terminator on entry but not on return: "Local Setup" has 11 characters,
    // needs a buffer of 12, and gives back 11. On ERROR_MORE_DATA the count is left as it was.
    if (n.size() + 1 > *cchName) return ERROR_MORE_DATA;
    std::memcpy(name, n.c_str(), n.size() + 1);
    *cchName = static_cast<DWORD>(n.size());
    return ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY hKey, DWORD index, LPSTR name, DWORD cchName) {
    // The count came by value, so the length written back to this copy is dropped; the caller
    // relies on the terminator.
    DWORD cch = cchName;
    return RegEnumKeyEx(hKey, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY hKey, DWORD index, LPSTR name, DWORD* cchName, DWORD*, DWORD* type, BYTE* data,
                  DWORD* cbData) {
    if (!name || !cchName || (data && !cbData)) return ERROR_INVALID_PARAMETER;
    CRegistryStore* store = nullptr;
    CRegistryStore::Path path;
    if (!Lookup(hKey, store, path)) return ERROR_INVALID_HANDLE;
    CRegistryStore::Value v;
    if (const LONG rc = store->EnumValue(path, index, v); rc != ERROR_SUCCESS) return rc;
    const DWORD size = static_cast<DWORD>(v.data.size());
    // Both buffers are checked before either is written, so a failure leaves name and data
    // untouched. Only the needed data size is reported, not the needed name length.
    if (v.name.size() + 1 > *cchName || (data && *cbData < size)) {
        if (cbData) *cbData = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    *cchName = static_cast<DWORD>(v.name.size());
    if (type) *type = v.type;
    if (data && size) std::memcpy(data, v.data.data(), size);
    if (cbData) *cbData = size;
    return ERROR_SUCCESS;
}

LONG RegQueryInfoKey(HKEY hKey, DWORD* subKeys, DWORD* values) {
    CRegistryStore* store = nullptr;
    CRegistryStore::Path path;
    if (!Lookup(hKey, store, path)) return ERROR_INVALID_HANDLE;
    DWORD k = 0, v = 0;
    if (const LONG rc = store->CountSubKeys(path, k, v); rc != ERROR_SUCCESS) return rc;
    if (subKeys) *subKeys = k;
    if (values) *values = v;
    return ERROR_SUCCESS;
}

static LONG DeleteKeyImpl(HKEY hKey, LPCSTR subKey, bool tree) {
    // An empty subKey would resolve to the handle's own key, hence the refusal.
    if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
    CRegistryStore* store = nullptr;
    CRegistryStore::Path path;
    if (const LONG rc = Resolve(hKey, subKey, store, path); rc != ERROR_SUCCESS) return rc;
    return store->DeleteKey(path, tree);
}

LONG RegDeleteKey(HKEY hKey, LPCSTR subKey) {
    return DeleteKeyImpl(hKey, subKey, false);
}
LONG SHDeleteKey(HKEY hKey, LPCSTR subKey) {
    return DeleteKeyImpl(hKey, subKey, true);
}

// CRegKey

LONG CRegKey::Create(HKEY parent, LPCSTR subKey) {
    // The old handle must go first, because RegCreateKey overwrites m_hKey. For the same reason
    // `parent` must not be this object's own handle: it would be freed before it is used. Open
    // follows the same rule.
    Close();
    return RegCreateKey(parent, subKey, &m_hKey);
}

LONG CRegKey::Open(HKEY parent, LPCSTR subKey) {
    Close();
    return RegOpenKey(parent, subKey, &m_hKey);
}

LONG CRegKey::Close() {
    if (!m_hKey) return ERROR_SUCCESS;
    const LONG rc = RegCloseKey(m_hKey);
    // Cleared whatever the result, so closing again, as the destructor does, is harmless.
    m_hKey = nullptr;
    return rc;
}

LONG CRegKey::QueryStringValue(LPCSTR name, CString& out, DWORD maxBytes) const {
    std::vector<BYTE> data;
    DWORD type = 0, size = 0;
    // The first call asks only for type and size, so a wrong type or an oversized value is refused
    // before memory is allocated.
    LONG rc = RegQueryValueEx(m_hKey, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_PARAMETER;
    if (size > maxBytes) return ERROR_MORE_DATA;
    if (size == 0) {  // stored without even its terminator
        out = CString();
        return ERROR_SUCCESS;
    }
    data.resize(size);
    // `size` now acts as the buffer's capacity: a value that grew between the two calls gives
    // ERROR_MORE_DATA.
    rc = RegQueryValueEx(m_hKey, name, nullptr, &type, data.data(), &size);
    if (rc != ERROR_SUCCESS) return rc;
    // strnlen stops at the first NUL or at `size`, so data stored without a terminator is not read
    // past its end.
    out = CString(reinterpret_cast<const char*>(data.data()),
                  static_cast<int>(strnlen(reinterpret_cast<const char*>(data.data()), size)));
    return ERROR_SUCCESS;
}

LONG CRegKey::SetStringValue(LPCSTR name, const char* text) {
    // Null is stored as an empty string, which is one byte, since the terminator is part of the
    // data.
    const char* t = text ? text : "";
    return RegSetValueEx(m_hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(t),
                         static_cast<DWORD>(std::strlen(t) + 1));
}

LONG CRegKey::QueryDWORDValue(LPCSTR name, DWORD& out) const {
    BYTE b[4];
    DWORD type = 0, size = sizeof b;
    const LONG rc = RegQueryValueEx(m_hKey, name, nullptr, &type, b, &size);
    if (rc != ERROR_SUCCESS) return rc;
    // A shorter value is refused here; one over four bytes has already failed with
    // ERROR_MORE_DATA. `out` changes only on success.
    if (type != REG_DWORD || size != 4) return ERROR_INVALID_PARAMETER;
    // The top byte is widened to DWORD before the shift, as shifting it as an int could reach the
    // sign bit.
    out = static_cast<DWORD>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<DWORD>(b[3]) << 24);
    return ERROR_SUCCESS;
}

LONG CRegKey::SetDWORDValue(LPCSTR name, DWORD value) {
    // Lowest byte first on any machine: 0x12345678 is stored as 78 56 34 12. QueryDWORDValue reads
    // the same order.
    const BYTE b[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                       static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return RegSetValueEx(m_hKey, name, 0, REG_DWORD, b, 4);
}

LONG CRegKey::QueryBinaryValue(LPCSTR name, std::vector<BYTE>& out) const {
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueEx(m_hKey, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    if (type != REG_BINARY) return ERROR_INVALID_PARAMETER;
    out.resize(size);
    rc = RegQueryValueEx(m_hKey, name, nullptr, &type, out.data(), &size);
    // Follows the size from the second call, so a value that shrank in between leaves no stale
    // tail.
    out.resize(size);
    return rc;
}

LONG CRegKey::SetBinaryValue(LPCSTR name, const void* data, DWORD size) {
    return RegSetValueEx(m_hKey, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
}

LONG CRegKey::QueryValueType(LPCSTR name, DWORD& type) const {
    return RegQueryValueEx(m_hKey, name, nullptr, &type, nullptr, nullptr);
}

LONG CRegKey::DeleteValue(LPCSTR name) {
    return RegDeleteValue(m_hKey, name);
}

LONG CRegKey::EnumKey(DWORD index, CString& name) const {
    // CreateKey refuses names over 259 bytes, so 260 holds the longest one it makes plus the
    // terminator.
    char buf[260];
    const LONG rc = RegEnumKey(m_hKey, index, buf, sizeof buf);
    if (rc == ERROR_SUCCESS) name = buf;
    return rc;
}

std::vector<CString> CRegKey::SubKeyNames() const {
    std::vector<CString> names;
    CString n;
    // Any error ends the loop, so a deleted key gives an empty list. Each step locks the store
    // separately, so keys added or removed meanwhile can shift the indexes.
    for (DWORD i = 0; EnumKey(i, n) == ERROR_SUCCESS; ++i) names.push_back(n);
    return names;
}

LONG CRegKey::DeleteSubKey(LPCSTR subKey) {
    return RegDeleteKey(m_hKey, subKey);
}
LONG CRegKey::RecurseDeleteKey(LPCSTR subKey) {
    return SHDeleteKey(m_hKey, subKey);
}

void RegSetStoreFolder(const std::string& folder) {
    // Open handles on the default store stay valid, but their paths are now looked up in the new
    // folder's tree.
    CRegistryStore::Default().Reset(folder);
}
std::string RegGetStoreFolder() {
    return CRegistryStore::Default().Folder().string();
}
