// The current user's registry: keys with subkeys and string, DWORD and binary values,
// in the Win32 calling form the program is written in, plus a small key class.
//
// Backed by CRegistryStore (one file in the user's config folder). Key and value names
// compare case-insensitively; '\' is the only separator ('/' is an ordinary character).
#pragma once

#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

// Result codes of the registry calls (Win32 values).
#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0L
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2L
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5L
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6L
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87L
#endif
#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161L
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259L
#endif
#ifndef ERROR_CANTWRITE
#define ERROR_CANTWRITE 1013L
#endif
#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018L
#endif

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

// Access rights and options are accepted for the calling form; the store has one user.
using REGSAM = DWORD;
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_CREATED_NEW_KEY 0x0001
#define REG_OPENED_EXISTING_KEY 0x0002

class CRegistryStore;
struct RegKeyHandle;
using HKEY = RegKeyHandle*;
using PHKEY = HKEY*;

// The root of the default store (the current user's registry).
extern HKEY const HKEY_CURRENT_USER;

// The root of another store (tests use stores in temporary folders). Never closed.
HKEY RegStoreRoot(CRegistryStore& store);

LONG RegCreateKeyEx(HKEY hKey, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM sam,
                    void* security, PHKEY result, DWORD* disposition);
LONG RegCreateKey(HKEY hKey, LPCSTR subKey, PHKEY result);
LONG RegOpenKeyEx(HKEY hKey, LPCSTR subKey, DWORD options, REGSAM sam, PHKEY result);
LONG RegOpenKey(HKEY hKey, LPCSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY hKey);

// `data` may be null to ask for the size; a buffer too small gives ERROR_MORE_DATA with the
// needed size in *cbData and the buffer untouched.
LONG RegQueryValueEx(HKEY hKey, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData);
LONG RegSetValueEx(HKEY hKey, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);
LONG RegDeleteValue(HKEY hKey, LPCSTR valueName);

// Subkey and value names by index; ERROR_NO_MORE_ITEMS past the last one.
LONG RegEnumKey(HKEY hKey, DWORD index, LPSTR name, DWORD cchName);
LONG RegEnumKeyEx(HKEY hKey, DWORD index, LPSTR name, DWORD* cchName, DWORD* reserved, LPSTR keyClass,
                  DWORD* cchClass, void* lastWrite);
LONG RegEnumValue(HKEY hKey, DWORD index, LPSTR name, DWORD* cchName, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* cbData);
LONG RegQueryInfoKey(HKEY hKey, DWORD* subKeys, DWORD* values);

// RegDeleteKey removes a key that has no subkeys; SHDeleteKey removes a key with its whole tree.
LONG RegDeleteKey(HKEY hKey, LPCSTR subKey);
LONG SHDeleteKey(HKEY hKey, LPCSTR subKey);

// A key handle that closes itself, in the form of the ATL key class.
class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey() { Close(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    CRegKey(CRegKey&& o) noexcept : m_hKey(o.m_hKey) { o.m_hKey = nullptr; }

    LONG Create(HKEY parent, LPCSTR subKey);
    LONG Open(HKEY parent, LPCSTR subKey);
    LONG Close();
    operator HKEY() const { return m_hKey; }
    bool IsOpen() const { return m_hKey != nullptr; }

    // Strings are read up to their first NUL; maxBytes bounds the stored data accepted.
    LONG QueryStringValue(LPCSTR name, CString& out, DWORD maxBytes = 0xFFFFFFFF) const;
    LONG SetStringValue(LPCSTR name, const char* text);
    LONG QueryDWORDValue(LPCSTR name, DWORD& out) const;
    LONG SetDWORDValue(LPCSTR name, DWORD value);
    LONG QueryBinaryValue(LPCSTR name, std::vector<BYTE>& out) const;
    LONG SetBinaryValue(LPCSTR name, const void* data, DWORD size);
    LONG QueryValueType(LPCSTR name, DWORD& type) const;
    LONG DeleteValue(LPCSTR name);

    LONG EnumKey(DWORD index, CString& name) const;
    // Every subkey name, in enumeration order.
    std::vector<CString> SubKeyNames() const;
    LONG DeleteSubKey(LPCSTR subKey);
    LONG RecurseDeleteKey(LPCSTR subKey);

private:
    HKEY m_hKey = nullptr;
};

// Folder of the default store; changing it reloads the store (tests point it at a temp folder).
void RegSetStoreFolder(const std::string& folder);
std::string RegGetStoreFolder();
