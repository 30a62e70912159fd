// The settings store behind the registry calls: a tree of keys with typed values, kept in
// one text file that is replaced atomically on every change.
//
// Names of keys and values compare case-insensitively (ASCII letters) and keep the case in
// which they were first written. '\' separates key names; every other byte is part of a name.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

class CRegistryStore {
public:
    struct Value {
        std::string name;
        DWORD type = 0;
        std::vector<BYTE> data;
    };

    // A store kept in `folder`/registry.dat (created on the first change).
    explicit CRegistryStore(std::filesystem::path folder);
    ~CRegistryStore();
    CRegistryStore(const CRegistryStore&) = delete;
    CRegistryStore& operator=(const CRegistryStore&) = delete;

    // The store of the current user: $XDG_CONFIG_HOME/Zelkom (or ~/.config/Zelkom).
    static CRegistryStore& Default();
    static std::filesystem::path DefaultFolder();

    // Points the store at another folder and loads what is there (tests, and the default store).
    void Reset(std::filesystem::path folder);
    std::filesystem::path Folder() const;
    std::filesystem::path FilePath() const;

    // Operations on keys named by their path below the root (components already split).
    // All return Win32 error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND ...).
    using Path = std::vector<std::string>;
    LONG CreateKey(const Path& path, bool* created);
    bool KeyExists(const Path& path) const;
    LONG SetValue(const Path& key, std::string_view name, DWORD type, const BYTE* data, size_t size);
    LONG GetValue(const Path& key, std::string_view name, Value& out) const;
    LONG DeleteValue(const Path& key, std::string_view name);
    // Deletes a key; with `tree` also its subkeys, else only a key without subkeys.
    LONG DeleteKey(const Path& key, bool tree);
    // The index-th subkey / value in enumeration order (subkeys sorted ignoring case,
    // values in the order they were first written).
    LONG EnumKey(const Path& key, DWORD index, std::string& name) const;
    LONG EnumValue(const Path& key, DWORD index, Value& out) const;
    LONG CountSubKeys(const Path& key, DWORD& subKeys, DWORD& values) const;

    // While a batch is open, changes are kept and saved once when the last batch closes.
    void BeginBatch();
    LONG EndBatch();

    // Fault injection for crash tests: the next save stops after writing (all or half of)
    // the temporary file, as if the process died there.
    enum class SaveFault { None, StopBeforeRename, TruncateTempAndStop };
    void SetSaveFault(SaveFault fault);

    // Splits "A\B\C" (trailing '\' allowed) into components; false for an empty component.
    static bool SplitPath(std::string_view text, Path& out);

private:
    struct Node;
    // Identity of the file as last read or written: another process's save changes it.
    struct FileId {
        bool exists = false;
        unsigned long long dev = 0, ino = 0, size = 0, mtime = 0, ctime = 0;
        bool operator==(const FileId&) const = default;
    };
    // Held for every operation: the thread lock, a fresh view of the file and, for changes,
    // the lock file that orders saves of several processes.
    class Access {
    public:
        Access(const CRegistryStore& store, bool write);
        ~Access();
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;

    private:
        CRegistryStore& m_store;
        std::lock_guard<std::mutex> m_guard;
        bool m_locked = false;
    };

    Node* Find(const Path& path) const;
    FileId StatFile() const;
    void RefreshLocked();
    bool LockFile();
    void UnlockFile();
    LONG Changed();
    LONG SaveLocked();
    void LoadLocked();
    std::string Serialize() const;
    bool Parse(const std::string& text, bool& complete);

    mutable std::mutex m_lock;
    int m_lockFd = -1;
    bool m_fileLocked = false;
    FileId m_seen;
    std::filesystem::path m_folder;
    std::unique_ptr<Node> m_root;
    int m_batchDepth = 0;
    bool m_dirty = false;
    SaveFault m_fault = SaveFault::None;
};

// Opens a batch on the default store for the life of the object.
class CRegBatch {
public:
    explicit CRegBatch(CRegistryStore& store = CRegistryStore::Default()) : m_store(store) {
        m_store.BeginBatch();
    }
    ~CRegBatch() { m_store.EndBatch(); }
    CRegBatch(const CRegBatch&) = delete;
    CRegBatch& operator=(const CRegBatch&) = delete;

private:
    CRegistryStore& m_store;
};
