// E-mail Registration's report times for the period it was opened with: the Immediately period's start
// and end, the Daily time, or the Weekly day and time. "Prev" goes back to the registration page.
#pragma once

#include <array>
#include <memory>

#include "setup/SetupPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_EMAIL_REPORT_TIME = 19974;
inline constexpr UINT IDC_REPORTTIME_START_LABEL = 790;
inline constexpr UINT IDC_REPORTTIME_END_LABEL = 791;
inline constexpr UINT IDC_REPORTTIME_START = 792;
inline constexpr UINT IDC_REPORTTIME_END = 793;
inline constexpr UINT IDC_REPORTTIME_DAILY = 794;
inline constexpr UINT IDC_REPORTTIME_DAY = 795;
inline constexpr UINT IDC_REPORTTIME_WEEKLY = 796;

// Item codes of the pickers: 3 start, 4 end, 5 daily time, 6 weekly day, 7 weekly time.
inline constexpr int kReportTimeStartItem = 3;
inline constexpr int kReportTimeEndItem = 4;
inline constexpr int kReportTimeDailyItem = 5;
inline constexpr int kReportTimeDayItem = 6;
inline constexpr int kReportTimeWeeklyItem = 7;

// What a mode shows: controls 790-796 by index (id - 790) with their rectangles, and the bars drawn.
struct EmailReportTimeLayout {
    std::array<bool, 7> shown{};
    std::array<CRect, 7> rect{};
    int bars = 1;  // mode 0: two bars, else one
};
// Any mode but 0 (Immediately) and 1 (Daily) is Weekly.
EmailReportTimeLayout ComputeEmailReportTimeLayout(int mode);
// "%02d : %02d : %02d".
CString ReportTimeText(BYTE h, BYTE m, BYTE s);
// A day outside the week shows nothing.
CString ReportDayText(std::uint32_t day);

class CSetupEmailReportTimePage : public CSetupPage {
public:
    explicit CSetupEmailReportTimePage(int mode);
    ~CSetupEmailReportTimePage() override;

    int Mode() const { return m_nMode; }
    // Controls 790-796 by index (id - 790); null where the mode has none.
    CSkinLabel* Control(int k) const;
    CSkinTextButton* PrevButton() const { return m_btnPrev.get(); }

    void OnListPopupResult(int nItemType, int nIndex) override;
    void OnSliderPopupResult(int nItemType, int a, int b, int c) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;

private:
    void ShowCell(int k);
    int m_nMode;
    EmailReportTimeLayout m_layout;
    std::array<std::unique_ptr<CSkinLabel>, 7> m_ctl;
    std::unique_ptr<CSkinTextButton> m_btnPrev;
    CBitmap m_bmpBar;
};
