// The local search window's bookmark page: the model's bookmarks with their times and memos; a memo can
// be changed, one or all bookmarks deleted, and Play starts at a bookmark's time.
#pragma once

#include <vector>

#include "backup/BookmarkFile.h"
#include "backup/LocalPage.h"
#include "ui/FilterEdit.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDD_LOCAL_BOOKMARK = 10080;
inline constexpr UINT IDC_BOOKMARK_LIST = 914;
inline constexpr UINT IDC_BOOKMARK_DELETE = 480, IDC_BOOKMARK_EDIT = 481, IDC_BOOKMARK_SAVE = 482,
                      IDC_BOOKMARK_DELETE_ALL = 483, IDC_BOOKMARK_PLAY = 484;
inline constexpr UINT IDC_BOOKMARK_MEMO = 530;

// The file's records (at most 64; a short last record is zero-filled) and the same back, rewriting only
// the bytes the file already holds.
std::vector<BookmarkRecord> LoadBookmarkRecords(const std::filesystem::path& file, bool* opened = nullptr);
void SaveBookmarkRecords(const std::filesystem::path& file, const std::vector<BookmarkRecord>& records);
// The records the rows show, in file order: those whose first byte is 1.
std::vector<int> BookmarkRows(const std::vector<BookmarkRecord>& records);

class CLocalBookmarkDlg : public CLocalPage {
public:
    explicit CLocalBookmarkDlg(CLocalSearchDlg* owner) : CLocalPage(owner, IDD_LOCAL_BOOKMARK) {}
    void OnDelete();
    void OnEdit();
    void OnSave();
    void OnDeleteAll();
    void OnPlay();
    int Selected() const { return m_nSelected; }

    CSkinListCtrl m_list;
    CSkinTextButton m_btnDelete, m_btnEdit, m_btnSave, m_btnDeleteAll, m_btnPlay;
    CColorEdit m_edMemo;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    std::filesystem::path File() const;
    void FillList();
    void CancelEdit();
    void EnableRowButtons(bool on);

    std::vector<BookmarkRecord> m_records;
    std::vector<int> m_rows;  // row -> record
    int m_nSelected = -1;     // a row
};
