// The "DST Setup" page of the System menu: the recorder's daylight-saving rule by week and weekday or by
// date (the record keeps both forms; the page recomputes the other one for the current year), and a
// running copy of the recorder's clock that decides whether leaving after a change asks "1st End Time?".
#pragma once

#include <array>
#include <cstdint>

#include "setup/SetupPage.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_SETUP_DST = 184;
inline constexpr UINT IDD_SETUP_DST_CONFIRM = 983;
inline constexpr UINT IDC_DST_CAPTION = 790;  // 790..794
inline constexpr UINT IDC_DST_CELL = 795;     // cells 0..9 are 795..804
inline constexpr UINT IDC_DST_DAY_FORM = 550;
inline constexpr UINT IDC_DST_DATE_FORM = 570;
inline constexpr UINT IDC_DST_CONFIRM_TEXT = 790;

// Where the ten value cells stand and which are shown, by mode (3204) and rule form (3205).
struct SetupDstLayout {
    bool buttons = false;
    std::array<CRect, 10> cell{};
    std::array<bool, 10> shown{};
};
SetupDstLayout ComputeSetupDstLayout(int mode, int ruleForm);

// The entries of the mode list: "Off", "User Define" and the country presets.
inline constexpr int kSetupDstModes = 27;

class CSetupDstSetupPage : public CSetupPage {
public:
    CSetupDstSetupPage();

    void OnListPopupResult(int nItem, int nIndex) override;
    void OnSliderPopupResult(int nItem, int a, int b, int c) override;
    void OnDvrTime(DWORD t) override;
    // Asks "1st End Time?" when the rule was changed and the recorder's clock is in the repeated
    // interval before the end; runs on a switch or OK only, before the record is converted.
    void BeforeLeave() override;

    CSetupCell* ValueCell(int n) { return n >= 0 && n < 10 ? &m_cell[static_cast<std::size_t>(n)] : nullptr; }
    CSkinTextButton& DayButton() { return m_btnDay; }
    CSkinTextButton& DateButton() { return m_btnDate; }
    // The recorder's wall clock now (seconds as if UTC).
    std::int64_t RunningClock() const;
    bool Modified() const { return m_bModified != 0; }
    bool DayRuleShown() const { return m_bDayRule != 0; }
    // The question while it runs (it is modal, so there is at most one), else null.
    static CWnd* RunningQuestion();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    void ShowMode();
    void ShowDayForm(bool closePopups);
    void ShowDateForm(bool closePopups);
    void PlaceCells();
    void ShowRuleTexts();
    void DeriveDay(bool start);
    void DeriveRule(bool start);
    void OpenRuleList(int n);
    void OpenTimeSlider(int n);
    int Year() const;
    CString MonthText(int v) const;

    CSkinTextButton m_btnDay, m_btnDate;
    std::array<CSkinLabel, 5> m_caption;
    std::array<CSetupCell, 10> m_cell;
    BYTE m_bDayRule = 1;
    std::int64_t m_tDvrClock = 0;
    DWORD m_dwClockTick = 0;
    BYTE m_bModified = 0;
    bool m_bAsked = false;
};

// The question: OK confirms that the recorder's clock is in the first pass of the repeated interval.
class CSetupDstConfirmPopup : public CDialog, public CSkinPainter {
public:
    CSetupDstConfirmPopup(CWnd* pOwner, BYTE alpha);
    CSkinTextButton m_btnCancel, m_btnOK;
    CSkinLabel m_lblText;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;

private:
    CBitmap m_bmpBack;
    RECT m_rcBack{0, 0, 308, 136};
    BYTE m_nAlpha;
};
