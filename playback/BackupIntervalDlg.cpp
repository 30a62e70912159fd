/*
 * Lets a start and end time be set, measured and then downloaded. A list or slider pick clears the
 * measured size and disables Backup, so the range has to be measured again. OnCalculate and
 * OnBackup both take their request from RangeRequest, and CBackupStart sends it, handles the size
 * answer and starts the download.
 */
#include "playback/BackupIntervalDlg.h"

#include <array>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

// COLORREF keeps blue in the high byte: 0x783C3C is red 60, green 60, blue 120.
constexpr COLORREF kBackupIntervalInk = 0x783C3C;

constexpr std::array<DlgControl, 2> kBackupIntervalControls = {{
    {IDC_BACKUP_INTERVAL_CALCULATE,
     CtlClass::Button,
     {2, 396, 99, 418},
     IDB_SAVEDPOS_BUTTON,
     WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_BACKUP_INTERVAL_SIZE,
     CtlClass::Static,
     {103, 400, 200, 414},
     IDB_VALUE_LABEL,
     WS_VISIBLE | SS_NOTIFY},
}};

CDateRangeForm BackupIntervalFormOf(const CRemotePanelDlg& p) {
    return BackupIntervalDefaults(p.m_bPresetTime != 0, p.m_tPresetStart, p.m_tPresetEnd, DateRangeToday());
}

}  // namespace

CDateRangeForm BackupIntervalDefaults(bool preset, DWORD presetStart, DWORD presetEnd,
                                      const CalendarFields& today) {
    CDateRangeForm f;
    if (preset) {
        // Wall-clock seconds back into their fields as counted, never through the PC's time zone.
        f.start = CalendarFieldsOf(presetStart);
        f.end = CalendarFieldsOf(presetEnd);
        return f;
    }
    f.start = f.end = today;
    f.start.hour = f.start.minute = f.start.second = 0;
    f.end.hour = 23, f.end.minute = 59, f.end.second = 59;
    return f;
}

// The panel must not be null: its preset is read here to build the base's form, before any member
// exists.
CBackupIntervalDlg::CBackupIntervalDlg(CRemotePanelDlg* panel)
    : CDateRangePage(panel, PanelPage::BackupInterval, BackupIntervalFormOf(*panel), false,
                     IDB_SEARCH_RANGE_BG),
      m_start(*panel, *this) {}

CPanelPage* CBackupIntervalDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return new CBackupIntervalDlg(&panel);
}

BOOL CBackupIntervalDlg::OnInitDialog() {
    CDateRangePage::OnInitDialog();
    SetButtonCaption(IDS_ARCHIVE);
    CreateDlgControls(this, kBackupIntervalControls, {&m_btnCalculate, &m_lblSize}, SkinDlgControl);
    m_btnCalculate.MoveWindow(&kBackupIntervalControls[0].rect);
    m_lblSize.MoveWindow(&kBackupIntervalControls[1].rect);
    m_btnCalculate.SetCaptionFont(9, 0, 700, "Arial Bold");
    const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    std::copy(std::begin(c), std::end(c), m_btnCalculate.m_crCaption);
    m_btnCalculate.SetCaption(0, LoadResString(IDS_CALCULATE), TRUE);
    m_lblSize.SetStyle(kBackupIntervalInk, kBackupIntervalInk, 0, FALSE, TRUE, 9, "Arial Bold");
    // The base's own action button serves as Backup. All three controls are attached before Reset,
    // which skips those it has no pointer to.
    m_start.Attach(&m_btnCalculate, &Button(), &m_lblSize);
    m_start.Reset(true);
    // Calculate sends nothing while the panel waits, so a wait left from before must not carry
    // over.
    Panel()->ClearWaiting();
    return TRUE;
}

// Size query and download differ only in the flag, so with form and channel mask unchanged both
// cover the same recordings.
PanelRequest CBackupIntervalDlg::RangeRequest(bool data) const {
    return BackupRangeReq(data, Panel()->m_dwChannelMask, Form().StartSeconds(), Form().EndSeconds());
}

void CBackupIntervalDlg::OnListPick(int listId, int index) {
    CDateRangePage::OnListPick(listId, index);
    m_start.Reset(true);  // kept or refused, the range is measured again
}

void CBackupIntervalDlg::OnSliderPick(int id, int hour, int minute, int second) {
    CDateRangePage::OnSliderPick(id, hour, minute, second);
    m_start.Reset(true);
}

void CBackupIntervalDlg::OnCalculate() {
    // A time popup still open delivers its time as it goes: the request is built after that.
    Panel()->ClosePopups();
    // CBackupStart::Calculate closes popups too, but only after this argument has been built,
    // hence the closing above.
    m_start.Calculate(RangeRequest(false));
}

void CBackupIntervalDlg::OnTransferSize(DWORD sizeKB) {
    m_start.OnSize(sizeKB);
}

void CBackupIntervalDlg::OnBackup() {
    Panel()->ClosePopups();
    m_start.Backup(RangeRequest(true));
}

BOOL CBackupIntervalDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // Other notifications from Calculate are swallowed too; Backup's click reaches OnBackup
    // through OnAction instead.
    if (id == IDC_BACKUP_INTERVAL_CALCULATE) {
        if (HIWORD(wParam) == BN_CLICKED) OnCalculate();
        return TRUE;
    }
    if (id == IDC_BACKUP_INTERVAL_SIZE) {
        if (!Panel()->Waiting()) Panel()->ClosePopups();
        return TRUE;
    }
    return CDateRangePage::OnCommand(wParam, lParam);
}
