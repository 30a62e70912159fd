// The remote panel's backup date and time page: the interval search's start and end, Calculate for the
// range's size and Backup for its download.
#pragma once

#include "playback/BackupStart.h"
#include "playback/DateRangePage.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_BACKUP_INTERVAL = 228;
inline constexpr UINT IDC_BACKUP_INTERVAL_CALCULATE = 480;
inline constexpr UINT IDC_BACKUP_INTERVAL_SIZE = 804;

// Today 00:00:00 to 23:59:59, or the panel's preset range split into wall-clock (UTC) fields.
CDateRangeForm BackupIntervalDefaults(bool preset, DWORD presetStart, DWORD presetEnd,
                                      const CalendarFields& today);

class CBackupIntervalDlg : public CDateRangePage {
public:
    explicit CBackupIntervalDlg(CRemotePanelDlg* panel);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    void OnListPick(int listId, int index) override;
    void OnSliderPick(int id, int hour, int minute, int second) override;
    void OnTransferSize(DWORD sizeKB) override;
    void OnCalculate();
    void OnBackup();
    PanelRequest RangeRequest(bool data) const;

    const CBackupStart& Start() const { return m_start; }
    CSkinTextButton& CalculateButton() { return m_btnCalculate; }
    CSkinLabel& SizeLabel() { return m_lblSize; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnAction() override { OnBackup(); }

private:
    CSkinTextButton m_btnCalculate;
    CSkinLabel m_lblSize;
    CBackupStart m_start;
};
