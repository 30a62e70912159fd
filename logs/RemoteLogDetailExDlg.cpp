/*
 * Turns one entry of the panel's extended table into two-column rows while the dialog is being set
 * up; record and option are fixed for the page's life, so there is no later refill. Region passes
 * the page's source, record and option on to the region page. Prev leaves the record's index in
 * m_nReselectIndex, where the extended list page picks it up to select the row again. An index is
 * enough for that, because the list page reads the same table in place and does not load it anew.
 */
#include "logs/RemoteLogDetailExDlg.h"

#include <algorithm>

#include "logs/RemoteLogListExDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kExLogDetailInk = 0x783C3C;
constexpr int kExLogDetailColumns = 2;
// Together 720 pixels in a list 399 wide: the label column is fully in view and long values run on
// to the right.
constexpr int kExLogDetailWidths[kExLogDetailColumns] = {120, 600};

constexpr DlgControl kExLogDetailControls[] = {
    {IDC_EXLOG_DETAIL_LIST,
     CtlClass::ListCtrl,
     {2, 2, 401, 391},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL},
    {IDC_EXLOG_DETAIL_REGION, CtlClass::Button, {205, 396, 302, 418}, IDB_SAVEDPOS_BUTTON, BS_PUSHBUTTON},
    {IDC_EXLOG_DETAIL_PREV,
     CtlClass::Button,
     {304, 396, 401, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
};

void ExLogDetailButton(CSkinTextButton& b, UINT caption) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.SetCaption(0, LoadResString(caption), TRUE);
    const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    // Copies four colours, so m_crCaption needs room for at least four; in COLORREF order they are
    // white, a light cyan twice, and a light grey.
    std::copy(std::begin(c), std::end(c), b.m_crCaption);
}

}  // namespace

CRemoteLogDetailDlg_N2150Ex::CRemoteLogDetailDlg_N2150Ex(CRemotePanelDlg* panel, int source, int record,
                                                         int option)
    : CPanelPage(panel, PanelPage::ExSetupDetail),
      m_nSource(std::clamp(source, 0, kExLogPages - 1)),
      m_nRecord(record),
      m_nOption(option) {
    m_nIDTemplate = IDD_EXLOG_DETAIL;
}

CPanelPage* CRemoteLogDetailDlg_N2150Ex::Make(CRemotePanelDlg& panel, const PanelPageArgs& args) {
    // Both conditions must hold: model type 6 and a connection whose extendedLog flag is set.
    // Otherwise the caller gets null and no page.
    if (panel.ModelType() != 6 || !panel.Conn().extendedLog) return nullptr;
    return new CRemoteLogDetailDlg_N2150Ex(&panel, args.sourcePage, args.record, args.option);
}

BOOL CRemoteLogDetailDlg_N2150Ex::OnInitDialog() {
    CPanelPage::OnInitDialog();
    CRemotePanelDlg& p = *Panel();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    // The windows are given in the order of the control table's rows: list, Region, Prev. Keep the
    // two in step when adding a control.
    CreateDlgControls(this, kExLogDetailControls, {&m_list, &m_btnRegion, &m_btnPrev}, SkinDlgControl);
    // The strip skin sizes a button to its whole strip: back to the row's rectangle.
    for (const DlgControl& row : kExLogDetailControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    m_list.SetSkin(kExLogDetailColumns, kExLogDetailInk, TRUE, 9, "Arial Bold");
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int i = 0; i < kExLogDetailColumns; ++i)
        m_list.InsertColumn(i, "", LVCFMT_LEFT, kExLogDetailWidths[i]);
    ExLogDetailButton(m_btnRegion, IDS_REGION);
    ExLogDetailButton(m_btnPrev, IDS_PREV);
    // Region starts hidden and is shown further down only if the decoded record reports a region,
    // so a bad index leaves it hidden.
    m_btnRegion.ShowWindow(SW_HIDE);
    // An index outside the table shows nothing.
    if (m_nRecord >= 0 && m_nRecord < static_cast<int>(p.m_ExtendedLog.size())) {
        // Without a host the date format falls back to 0.
        const int dateFormat = p.Host() ? p.Host()->DateFormat() : 0;
        const ExLogDetail d =
            ExLogDetailRows(p.m_ExtendedLog[static_cast<std::size_t>(m_nRecord)], m_nOption, dateFormat);
        for (const auto& [label, value] : d.rows) {
            const int row = m_list.InsertItem(m_list.GetItemCount(), label);
            m_list.SetItemText(row, 1, value);
        }
        if (d.region) m_btnRegion.ShowWindow(SW_SHOW);
    }
    return TRUE;
}

BOOL CRemoteLogDetailDlg_N2150Ex::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDC_EXLOG_DETAIL_REGION) {
            OnRegion();
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_EXLOG_DETAIL_PREV) {
            OnPrev();
            return TRUE;
        }
    }
    return CPanelPage::OnCommand(wParam, lParam);
}

void CRemoteLogDetailDlg_N2150Ex::OnRegion() {
    PanelPageArgs a;
    a.sourcePage = m_nSource;
    a.record = m_nRecord;
    a.option = m_nOption;
    Panel()->PostOpenPage(PanelPage::ExRegionDetail, a);
}

void CRemoteLogDetailDlg_N2150Ex::OnPrev() {
    CRemotePanelDlg& p = *Panel();
    // Must be set before the list page opens, since that page reads it while it is being
    // initialised.
    p.m_nReselectIndex = m_nRecord;
    // The source was clamped in the constructor, so it names one of the pages 0 to 5.
    p.PostOpenPage(ExLogPageRowOf(m_nSource).slot);
}

BOOL CRemoteLogDetailDlg_N2150Ex::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
