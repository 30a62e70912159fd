/*
 * Fills the page once, when the dialog is created: the system info held by the panel's host is
 * copied into a SystemInfoInput, SystemInfoRows turns that into rows, and FillInfoList puts them
 * into the skinned list over the background bitmap.
 */
#include "logs/RemoteSystemInfoDlg.h"

#include "logs/RemoteStatusInfoDlg.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr int kSystemInfoWidths[kInfoColumns] = {130, 140, 120};

constexpr DlgControl kSystemInfoControls[] = {
    {IDC_INFO_LIST,
     CtlClass::ListCtrl,
     {2, 2, 401, 415},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL},
};

}  // namespace

CRemoteSystemInfoDlg::CRemoteSystemInfoDlg(CRemotePanelDlg* panel)
    : CPanelPage(panel, PanelPage::SystemInfo) {
    m_nIDTemplate = IDD_REMOTE_SYSTEM_INFO;
}

BOOL CRemoteSystemInfoDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    CRemotePanelDlg& p = *Panel();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    CreateDlgControls(this, kSystemInfoControls, {&m_list}, SkinDlgControl);
    // Without a host the page still opens, on a default PanelSystemInfo. s has to live until
    // SystemInfoRows returns, because in.hello and in.firmVer are raw pointers taken from its
    // members.
    const PanelSystemInfo s = p.Host() ? p.Host()->SystemInfo() : PanelSystemInfo{};
    SystemInfoInput in;
    in.present = s.present;
    in.hello = s.hello.data();
    in.helloLen = static_cast<int>(s.hello.size());
    in.firmVer = s.firmVer.data();
    in.modelType = p.ModelType();
    in.siteKey = s.siteKey;
    in.name = s.name;
    in.port = s.port;
    FillInfoList(m_list, kSystemInfoWidths, SystemInfoRows(in));
    return TRUE;
}

BOOL CRemoteSystemInfoDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
