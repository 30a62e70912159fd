// The Record page's weekly schedule: a grid of 7 days by 24 hours over the Schedule mode's day masks.
#pragma once

#include <vector>

#include "setup/old/OldSetupPage.h"
#include "ui/SkinCheckButton.h"

inline constexpr UINT IDD_OLD_SCHEDULE = 20501;
inline constexpr UINT IDC_OLD_SCHEDULE_CELL_FIRST = 21050;  // day d, hour h: 21050 + 24d + h
inline constexpr UINT IDC_OLD_SCHEDULE_CLEAR_ALL = 20862;
inline constexpr UINT IDC_OLD_SCHEDULE_SELECT_ALL = 20863;

// The place of a day's hour cell in the dialog.
CRect OldScheduleCellRect(int day, int hour);

class CRemoteSetupSchedule : public COldSetupDialog {
public:
    CRemoteSetupSchedule(CWnd* pParent, int nModelKind, const DbRecord& r2200, const DbRecord& r1280);

    CSkinCheckButton m_chkCell[7][24];
    CStripButton m_btnSelectAll, m_btnClearAll, m_btnPrev;

    std::uint32_t Mask(int day) const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void SetMask(int day, std::uint32_t v);
    void ShowAllButton();
};
