// The Record page's alarm dialog: which channels each of the four alarms is linked to, a grid of four
// alarm columns by sixteen channels over the long record's alarm channel masks.
#pragma once

#include "setup/old/OldSetupPage.h"
#include "ui/SkinCheckButton.h"

inline constexpr UINT IDD_OLD_ALARM = 21220;
inline constexpr UINT IDC_OLD_ALARM_CELL_FIRST = 21230;  // alarm a, channel c: 21230 + 16a + c

// The masks move by version: from version 3 they start at 940, sharing bytes with the PTZ fields.
const DbU16& OldAlarmMaskField(int nDBVersion);
CRect OldAlarmCellRect(int alarm, int channel);

class CRemoteSetupAlarm : public COldSetupDialog {
public:
    CRemoteSetupAlarm(CWnd* pParent, int nModelKind, int nDBVersion, const DbRecord& r2200,
                      const DbRecord& r1280);

    CSkinCheckButton m_chk[4][16];
    CStripButton m_btnPrev;
    std::uint16_t m_mask[4] = {};

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    int m_nDBVersion;
};
