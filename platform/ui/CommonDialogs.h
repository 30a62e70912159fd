// File open and save dialogs and the folder chooser.
#pragma once

#include "platform/ui/Wnd.h"

inline constexpr DWORD OFN_READONLY = 0x1;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
inline constexpr DWORD OFN_HIDEREADONLY = 0x4;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x8;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x40;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
inline constexpr DWORD OFN_EXPLORER = 0x80000;

struct OPENFILENAME {
    DWORD Flags = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
};

class QFileDialog;

class CFileDialog : public CDialog {
public:
    // lpszFilter is "Text|pattern;pattern|...|" as the programs write it.
    CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);
    INT_PTR DoModal() override;
    CString GetPathName() const { return m_path; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    OPENFILENAME m_ofn;

    // "A|*.a;*.b|B|*.c||" -> "A (*.a *.b);;B (*.c)"
    static QString ConvertFilter(const char* filter);

protected:
    // Called while the dialog runs whenever the selected file changes (GetPathName gives it).
    virtual void OnFileNameChange() {}
    // Called while the dialog runs whenever it shows another folder.
    virtual void OnFolderChange() {}
    // With OFN_ENABLETEMPLATE: the caller's own area below the file list, given before the dialog
    // shows; the controls made in it live until DoModal returns. The area keeps the size it is given.
    virtual void OnInitTemplate(CWnd* /*pArea*/) {}
    QFileDialog* GetQtDialog() const { return m_dialog; }

private:
    BOOL m_bOpen;
    CString m_defExt, m_fileName, m_filter, m_path;
    QFileDialog* m_dialog = nullptr;
};

// Folder chooser
using LPITEMIDLIST = struct ItemIdList*;
using LPCITEMIDLIST = const ItemIdList*;
using BFFCALLBACK = int (*)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x1;
inline constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x2;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x40;
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SELCHANGED = 2;
inline constexpr UINT BFFM_SETSELECTION = WM_USER + 103;
inline constexpr int CSIDL_DESKTOP = 0x0;
inline constexpr int CSIDL_DRIVES = 0x11;

struct BROWSEINFO {
    HWND hwndOwner = nullptr;
    LPCITEMIDLIST pidlRoot = nullptr;
    char* pszDisplayName = nullptr;  // at least MAX_PATH bytes when set
    const char* lpszTitle = nullptr;
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};

// NULL when the user cancels. The callback gets BFFM_INITIALIZED with the browser's window, which
// takes SetWindowText and BFFM_SETSELECTION (lParam: the folder path).
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* lpbi);
// Copies the folder path, cut to MAX_PATH - 1 characters.
BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, char* pszPath);
// The whole path into cchPath bytes; FALSE, writing nothing, when it does not fit.
BOOL SHGetPathFromIDListEx(LPCITEMIDLIST pidl, char* pszPath, int cchPath);
long SHGetSpecialFolderLocation(HWND hwnd, int csidl, LPITEMIDLIST* ppidl);
void CoTaskMemFree(void* pv);
