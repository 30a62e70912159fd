/*
 * Shows the program's version as a caption and a value in a two-column list, asking the owner's
 * host for the number when the page opens.
 */
#include "backup/LocalInfoDlg.h"

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {
constexpr DlgControl kLocalInfoControls[] = {
    {IDC_LOCAL_INFO_LIST,
     CtlClass::ListCtrl,
     {2, 2, 401, 415},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED},
};
constexpr int kLocalInfoWidths[] = {130, 160};
}  // namespace

CString LocalVersionText(const std::array<int, 4>& v) {
    CString s;
    s.Format(" %d.%d.%d.%d", v[0], v[1], v[2], v[3]);
    return s;
}

BOOL CLocalInfoDlg::OnInitDialog() {
    CLocalPage::OnInitDialog();
    CreateDlgControls(this, kLocalInfoControls, {&m_list}, SkinDlgControl);
    constexpr int kListColumns = 5;
    m_list.SetSkin(kListColumns, 0x783C3C, TRUE, 9, "Arial Bold");
    CLocalSearchDlg::InitPageList(m_list, 2, kLocalInfoWidths);
    CLocalSearchDlg::AddPageListText(m_list, 0, LoadResString(IDS_PROGRAM_VERSION));
    const std::array<int, 4> v = Owner()->Host() ? Owner()->Host()->ProgramVersion() : std::array<int, 4>{};
    CLocalSearchDlg::AddPageListText(m_list, 1, LocalVersionText(v));
    return TRUE;
}
