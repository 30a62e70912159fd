// The remote panel's backup event list: the event list's rows, filters and pages, with Calculate for
// the selected event's size and Backup for its download in place of Play.
#pragma once

#include "playback/BackupStart.h"
#include "playback/EventListDlg.h"

inline constexpr UINT IDD_BACKUP_EVENT = 229;
inline constexpr UINT IDC_BACKUP_EVENT_CALCULATE = 480;
inline constexpr UINT IDC_BACKUP_EVENT_SIZE = 791;  // the list's page count keeps 790

class CBackupEventDlg : public CEventListDlg {
public:
    explicit CBackupEventDlg(CRemotePanelDlg* panel);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    void OnCalculate();
    void OnBackup();
    void OnTransferSize(DWORD sizeKB) override;

    const CBackupStart& Start() const { return m_start; }
    CSkinTextButton& CalculateButton() { return m_btnCalculate; }
    CSkinTextButton& BackupButton() { return m_btnPlay; }
    CSkinLabel& SizeLabel() { return m_lblSize; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnListFilled() override;

private:
    CSkinTextButton m_btnCalculate;
    CSkinLabel m_lblSize;
    CBackupStart m_start;
};
