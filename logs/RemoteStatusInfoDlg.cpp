/*
 * Turns the answer waiting in the panel's buffer into rows of text and shows them in a
 * three-column list. OnInitDialog creates the list, has StatusInfoRows decode the answer, passes
 * the rows to FillInfoList and then empties the buffer. The answer is therefore read just once,
 * when the page opens.
 */
#include "logs/RemoteStatusInfoDlg.h"

#include <algorithm>
#include <cstring>

#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kInfoListInk = 0x783C3C;
constexpr int kStatusInfoWidths[kInfoColumns] = {130, 170, 100};

constexpr DlgControl kStatusInfoControls[] = {
    {IDC_INFO_LIST,
     CtlClass::ListCtrl,
     {2, 2, 401, 415},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL},
};

}  // namespace

// Needs a list without columns, as each call inserts them again. They must exist before the rows,
// because the second and third texts go into subitems.
void FillInfoList(CSkinListCtrl& list, const int widths[kInfoColumns], const std::vector<InfoRow>& rows) {
    list.SetSkin(kInfoColumns, kInfoListInk, TRUE, 9, "Arial Bold");
    for (int i = 0; i < kInfoColumns; ++i) list.InsertColumn(i, "", LVCFMT_LEFT, widths[i]);
    for (const InfoRow& r : rows) {
        const int row = list.InsertItem(list.GetItemCount(), r[0]);
        list.SetItemText(row, 1, r[1]);
        list.SetItemText(row, 2, r[2]);
    }
}

CRemoteStatusInfoDlg::CRemoteStatusInfoDlg(CRemotePanelDlg* panel)
    : CPanelPage(panel, PanelPage::StatusInfo) {
    m_nIDTemplate = IDD_REMOTE_STATUS_INFO;
}

BOOL CRemoteStatusInfoDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    CRemotePanelDlg& p = *Panel();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    CreateDlgControls(this, kStatusInfoControls, {&m_list}, SkinDlgControl);
    IRemotePanelHost* host = p.Host();
    const PanelConnInfo c = host ? host->ConnInfo() : PanelConnInfo{};
    // The length is held within the buffer, so a negative or oversized one can't lead the decoding
    // or the clearing outside it.
    const int len = std::clamp(p.m_nAnswerLen.load(), 0, static_cast<int>(p.m_pAnswer.size()));
    FillInfoList(m_list, kStatusInfoWidths,
                 StatusInfoRows(p.m_pAnswer.data(), len, p.ModelType(), c.present ? c.channels : 16));
    // The answer is this page's: the next request starts from an empty buffer.
    std::memset(p.m_pAnswer.data(), 0, static_cast<std::size_t>(len));
    p.m_nAnswerLen = 0;
    return TRUE;
}

// TRUE tells Windows the background is done, so it isn't erased again.
BOOL CRemoteStatusInfoDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
