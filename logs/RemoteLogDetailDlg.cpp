/*
 * Shows one record of the panel's log table as five-column text rows, decoded as a setup change.
 * OnInitDialog builds the controls, then FillDetailList decodes the record and learns from the
 * decoder whether Region is to appear. The page keeps an index into the panel's table, not a copy
 * of the record, and checks that index against the table's size before use. Region hands the same
 * source, record and item on to the region page. Prev leaves the record's sequence number in the
 * panel and reopens the list page that the source number stands for.
 */
#include "logs/RemoteLogDetailDlg.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// COLORREF keeps blue in the high byte, so this is red 60, green 60, blue 120, a dark blue.
constexpr COLORREF kRemoteLogDetailInk = 0x783C3C;
constexpr int kRemoteLogDetailColumns = 5;
// The widths add up to 806 pixels in a list 399 wide, so the last two columns are reached by
// scrolling sideways.
constexpr int kRemoteLogDetailWidths[kRemoteLogDetailColumns] = {50, 150, 200, 70, 336};

constexpr DlgControl kRemoteLogDetailControls[] = {
    {IDC_REMOTELOG_DETAIL_LIST,
     CtlClass::ListCtrl,
     {2, 2, 401, 391},
     0,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL},
    {IDC_REMOTELOG_DETAIL_REGION, CtlClass::Button, {205, 396, 302, 418}, IDB_SAVEDPOS_BUTTON, BS_PUSHBUTTON},
    {IDC_REMOTELOG_DETAIL_PREV,
     CtlClass::Button,
     {304, 396, 401, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
};

void RemoteLogDetailButton(CSkinTextButton& b, UINT caption) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.SetCaption(0, LoadResString(caption), TRUE);
    const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    std::copy(std::begin(c), std::end(c), b.m_crCaption);
}

}  // namespace

// Must agree with the numbers CRemoteLogListDlg::OnDetails puts in sourcePage; a value other than
// 1 or 2 leads to the All page.
PanelPage RemoteLogDetailSourceSlot(int source) {
    return source == 1 ? PanelPage::LogOperation : source == 2 ? PanelPage::LogArchive : PanelPage::LogAll;
}

SetupChangeContext SetupChangeContextOf(const CRemotePanelDlg& panel) {
    IRemotePanelHost* host = panel.Host();
    const bool connected = host && host->ConnInfo().present;
    // The host is asked for system information only while connected; otherwise a default value
    // goes to the four-argument overload, with its present flag forced to false.
    const PanelSystemInfo info = connected ? host->SystemInfo() : PanelSystemInfo{};
    return SetupChangeContextOf(panel.ModelType(), connected && info.present, info.hello,
                                host ? host->DateFormat() : 0);
}

CRemoteLogDetailDlg::CRemoteLogDetailDlg(CRemotePanelDlg* panel, const SetupChangeFamilyRow& row, int source,
                                         int record, int item)
    : CPanelPage(panel, PanelPage::SetupDetail),
      m_row(row),
      m_nSource(std::clamp(source, 0, 2)),
      m_nRecord(record),
      m_nItem(item) {
    m_nIDTemplate = IDD_REMOTELOG_DETAIL;
}

// Returns null when the family table has no row for the model type. The page keeps a reference to
// the row, so the row has to outlive it.
CPanelPage* CRemoteLogDetailDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs& args) {
    const SetupChangeFamilyRow* row = SetupChangeFamilyRowOf(panel.ModelType());
    if (!row) return nullptr;
    return new CRemoteLogDetailDlg(&panel, *row, args.sourcePage, args.record, args.option);
}

BOOL CRemoteLogDetailDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_GLOBAL_BG);
    CreateDlgControls(this, kRemoteLogDetailControls, {&m_list, &m_btnRegion, &m_btnPrev}, SkinDlgControl);
    // The strip skin sizes a button to its whole strip: back to the row's rectangle.
    for (const DlgControl& row : kRemoteLogDetailControls)
        if (CWnd* w = GetDlgItem(static_cast<int>(row.id))) w->MoveWindow(&row.rect);
    m_list.SetSkin(kRemoteLogDetailColumns, kRemoteLogDetailInk, TRUE, 9, "Arial Bold");
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int i = 0; i < kRemoteLogDetailColumns; ++i)
        m_list.InsertColumn(i, "", LVCFMT_LEFT, kRemoteLogDetailWidths[i]);
    RemoteLogDetailButton(m_btnRegion, IDS_REGION);
    RemoteLogDetailButton(m_btnPrev, IDS_PREV);
    // Hidden before the fill, because FillDetailList returns early on a bad index and would then
    // leave the button as it is.
    m_btnRegion.ShowWindow(SW_HIDE);
    FillDetailList();
    return TRUE;
}

void CRemoteLogDetailDlg::FillDetailList() {
    CRemotePanelDlg& p = *Panel();
    m_list.DeleteAllItems();
    // An index outside the table shows nothing.
    if (m_nRecord < 0 || m_nRecord >= static_cast<int>(p.m_pLogRecord.size())) return;
    // The context is built afresh here, so date format and system information are those of the
    // moment of decoding.
    const SetupChangeDetail d = DecodeSetupChange(
        SetupChangeContextOf(p), p.m_pLogRecord[static_cast<std::size_t>(m_nRecord)], m_nItem);
    for (const SetupChangeRow& r : d.rows) {
        // Inserting at the current count appends, which keeps the decoder's row order.
        const int row = m_list.InsertItem(m_list.GetItemCount(), r[0]);
        for (int c = 1; c < kRemoteLogDetailColumns; ++c)
            m_list.SetItemText(row, c, r[static_cast<std::size_t>(c)]);
    }
    m_btnRegion.ShowWindow(d.region ? SW_SHOW : SW_HIDE);
}

BOOL CRemoteLogDetailDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDC_REMOTELOG_DETAIL_REGION) {
            OnRegion();
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_REMOTELOG_DETAIL_PREV) {
            OnPrev();
            return TRUE;
        }
    }
    return CPanelPage::OnCommand(wParam, lParam);
}

void CRemoteLogDetailDlg::OnRegion() {
    PanelPageArgs a;
    a.sourcePage = m_nSource;
    a.record = m_nRecord;
    a.option = m_nItem;
    // The request is posted, so this handler finishes before the page is replaced.
    Panel()->PostOpenPage(PanelPage::RegionDetail, a);
}

void CRemoteLogDetailDlg::OnPrev() {
    CRemotePanelDlg& p = *Panel();
    // The sequence number is stored instead of the index, because the All page rebuilds the table
    // and the same entry may then sit at another index. With a bad index the earlier selection
    // value stays.
    if (m_nRecord >= 0 && m_nRecord < static_cast<int>(p.m_pLogRecord.size()))
        p.m_nSelectedLog = static_cast<int>(
            p.m_pLogRecord[static_cast<std::size_t>(m_nRecord)].Get(RemoteLogRecord::seq_le));
    // The All page asks the recorder again and selects the entry in the fresh answer.
    PanelPageArgs a;
    a.ask = true;
    p.PostOpenPage(RemoteLogDetailSourceSlot(m_nSource), a);
}

BOOL CRemoteLogDetailDlg::OnEraseBkgnd(CDC* pDC) {
    // Returning TRUE afterwards tells Windows the background is done, so the default brush does
    // not paint over the bitmap.
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
