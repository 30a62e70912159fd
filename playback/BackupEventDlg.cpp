/*
 * Adds a size measurement and a download to the event list page. Selecting a row clears the old
 * size and enables Calculate; the size answer comes back through OnTransferSize, and CBackupStart
 * then decides whether the inherited play button, captioned here as the archive button, may be
 * used. Both requests are built from the selected row's start and end, so the selection must not
 * move while an answer is awaited.
 */
#include "playback/BackupEventDlg.h"

#include <array>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr COLORREF kBackupEventInk = RGB(60, 60, 120);

// The order must match the pointer list in OnInitDialog, which also takes each rectangle by its
// index.
constexpr std::array<DlgControl, 2> kBackupEventControls = {{
    {IDC_BACKUP_EVENT_CALCULATE,
     CtlClass::Button,
     {2, 396, 99, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_BACKUP_EVENT_SIZE, CtlClass::Static, {103, 400, 200, 414}, IDB_VALUE_LABEL, WS_VISIBLE | SS_NOTIFY},
}};

}  // namespace

CBackupEventDlg::CBackupEventDlg(CRemotePanelDlg* panel)
    : CEventListDlg(panel, PanelPage::BackupEventList, true), m_start(*panel, *this) {}

CPanelPage* CBackupEventDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CBackupEventDlg(&panel);
}

BOOL CBackupEventDlg::OnInitDialog() {
    CEventListDlg::OnInitDialog();
    CreateDlgControls(this, kBackupEventControls, {&m_btnCalculate, &m_lblSize}, SkinDlgControl);
    m_btnCalculate.MoveWindow(&kBackupEventControls[0].rect);
    m_lblSize.MoveWindow(&kBackupEventControls[1].rect);
    m_btnCalculate.SetCaptionFont(9, 0, 700, "Arial Bold");
    const COLORREF c[4] = {RGB(255, 255, 255), RGB(98, 235, 241), RGB(98, 235, 241), RGB(179, 185, 190)};
    std::copy(std::begin(c), std::end(c), m_btnCalculate.m_crCaption);
    m_btnCalculate.SetCaption(0, LoadResString(IDS_CALCULATE), TRUE);
    m_btnPlay.SetCaption(0, LoadResString(IDS_ARCHIVE), TRUE);
    m_btnPlay.ShowWindow(SW_SHOW);  // a download needs no screen: Single mode keeps it
    m_lblSize.SetStyle(kBackupEventInk, kBackupEventInk, 0, FALSE, TRUE, 9, "Arial Bold");
    // Attach has to come before Reset, which skips any control it has no pointer to.
    m_start.Attach(&m_btnCalculate, &m_btnPlay, &m_lblSize);
    // No event is chosen yet, so Calculate starts disabled as well.
    m_start.Reset(false);
    return TRUE;
}

// Refilled rows make the measured size stale, so both buttons go off until an event is selected.
void CBackupEventDlg::OnListFilled() {
    m_start.Reset(false);
}

BOOL CBackupEventDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (!nm || nm->hdr.idFrom != IDC_EVENT_LIST || nm->hdr.code != LVN_ITEMCHANGED)
        return CEventListDlg::OnNotify(wParam, lParam, pResult);
    if (pResult) *pResult = 0;
    if (Panel()->Waiting()) return TRUE;  // the size asked is the selected event's
    // Both bits are required: a row that is selected without focus, or one losing its selection,
    // leaves m_nSelected as it was and turns Calculate off.
    const bool chosen = (nm->uChanged & LVIF_STATE) &&
                        (nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED);
    if (chosen) m_nSelected = nm->iItem;
    m_start.Reset(chosen);
    return TRUE;
}

void CBackupEventDlg::OnCalculate() {
    const EventRow* row = SelectedEventRow();
    if (!row) return;
    CRemotePanelDlg& p = *Panel();
    m_start.Calculate(
        BackupEventSizeReq(p.ModelType(), p.m_dwChannelMask, m_nKindFilter, row->start, row->end), false);
}

void CBackupEventDlg::OnTransferSize(DWORD sizeKB) {
    m_start.OnSize(sizeKB);
}

void CBackupEventDlg::OnBackup() {
    CRemotePanelDlg& p = *Panel();
    const EventRow* row = SelectedEventRow();
    if (!row) {
        p.Close();
        return;
    }
    m_start.Backup(BackupEventDataReq(p.ModelType(), p.m_dwChannelMask, row->start, row->end));
}

BOOL CBackupEventDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_BACKUP_EVENT_CALCULATE:
                OnCalculate();
                return TRUE;
            // The inherited play button is the Backup button here, so the base's handling of its
            // click must not run.
            case IDC_EVENT_PLAY:
                OnBackup();
                return TRUE;
            default:
                break;
        }
    }
    if (LOWORD(wParam) == IDC_BACKUP_EVENT_SIZE) {
        Panel()->ClosePopups();
        return TRUE;
    }
    return CEventListDlg::OnCommand(wParam, lParam);
}
