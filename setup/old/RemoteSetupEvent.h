// The older generation's Event page: the e-mail addresses, the sender, the report mode and the
// notification matrix of which events beep, send an e-mail or switch the alarm output. Every change goes
// into the record copy at once.
#pragma once

#include "platform/ui/ComboBox.h"
#include "setup/old/OldSetupPage.h"
#include "ui/FilterEdit.h"

inline constexpr UINT IDD_OLD_SETUP_EVENT = 20499;
inline constexpr UINT IDC_OLD_EVENT_DISPLAY_SET = 20511;
inline constexpr UINT IDC_OLD_EVENT_RECORDING_SET = 20512;
inline constexpr UINT IDC_OLD_EVENT_SYSTEM_SET = 20513;
inline constexpr UINT IDC_OLD_EVENT_SET = 20514;
inline constexpr UINT IDC_OLD_EVENT_ADDRESS_FIRST = 20810;  // 20810-20812 addresses, 20813 ID, 20814 domain
inline constexpr UINT IDC_OLD_EVENT_TIME = 20815;
inline constexpr UINT IDC_OLD_EVENT_REPORT_MODE = 20816;
inline constexpr UINT IDC_OLD_EVENT_DAY_FIRST = 20820;    // 20820-20825, 20827, 20828: never filled
inline constexpr UINT IDC_OLD_EVENT_BEEP_FIRST = 20830;   // rows 0-5
inline constexpr UINT IDC_OLD_EVENT_EMAIL_FIRST = 20840;  // rows 0-5
inline constexpr UINT IDC_OLD_EVENT_ALARM_FIRST = 20850;  // rows 0-5

// The matrix row of a notification bit (0 Video Loss, 1 Alarm, 2 Motion, 3 Power Loss), and the bit of a
// row, -1 for the Parameter and Operation rows, which no bit has.
int OldEventRowOfBit(int bit);
int OldEventBitOfRow(int row);

class CRemoteSetupEvent : public COldSetupPage {
public:
    CRemoteSetupEvent(CWnd* pMainWnd, const OldPageArgs& a, const DbRecord& r2200, const DbRecord& r1280);

    CAddressEdit m_edText[5];  // addresses 1-3, sender ID, sender domain
    CComboBox m_cbReport;
    CComboBox m_cbNotify[3][6];  // (Beep, E-mail, Alarm; row)
    CComboBox m_cbDay[8];
    CEdit m_edTime;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    const DbText& TextField(int i, int* index) const;
    const DbU16& MaskField(int column) const;
    bool m_bLoading = false;
};
