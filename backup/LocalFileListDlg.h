// The local search window's file list: the model's downloaded sets, newest first, with their first and
// last recorded times; Play starts at the chosen set's beginning.
#pragma once

#include <vector>

#include "backup/LocalPage.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDD_LOCAL_FILE_LIST = 10081;
inline constexpr UINT IDC_LOCAL_FILE_LIST = 914;
inline constexpr UINT IDC_LOCAL_FILE_PLAY = 482;

struct LocalFileEntry {
    std::string name;  // the .idx name without ".idx"
    DWORD start = 0, end = 0;
};
// The sets of the folder with the model's tag, by earliest start, ties by name (parts not joined).
std::vector<LocalFileEntry> ScanLocalFileList(const std::filesystem::path& folder, const BackupModel& m);

class CLocalFileListDlg : public CLocalPage {
public:
    explicit CLocalFileListDlg(CLocalSearchDlg* owner) : CLocalPage(owner, IDD_LOCAL_FILE_LIST) {}
    void OnPlay();
    const std::vector<LocalFileEntry>& Sets() const { return m_sets; }
    int Selected() const { return m_nSelected; }

    CSkinListCtrl m_list;
    CSkinTextButton m_btnPlay;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    std::vector<LocalFileEntry> m_sets;
    int m_nSelected = -1;
};
