// The local search window's information page: the program's version.
#pragma once

#include "backup/LocalPage.h"
#include "ui/SkinListCtrl.h"

inline constexpr UINT IDD_LOCAL_INFO = 142;
inline constexpr UINT IDC_LOCAL_INFO_LIST = 915;

// " %d.%d.%d.%d", most significant part first.
CString LocalVersionText(const std::array<int, 4>& v);

class CLocalInfoDlg : public CLocalPage {
public:
    explicit CLocalInfoDlg(CLocalSearchDlg* owner) : CLocalPage(owner, IDD_LOCAL_INFO) {}
    CSkinListCtrl m_list;

protected:
    BOOL OnInitDialog() override;
};
