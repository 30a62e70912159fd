// The older System page's daylight-saving dialogs: the rule (by week and weekday, or by date, with its
// start, end and offset), and the question whether the recorder is in the first pass of the repeated
// hour at the end of daylight saving.
#pragma once

#include <ctime>

#include "platform/ui/ComboBox.h"
#include "setup/old/OldSetupPage.h"

inline constexpr UINT IDD_OLD_DST = 21300;
inline constexpr UINT IDC_OLD_DST_FORM = 21302;
inline constexpr UINT IDC_OLD_DST_DAY_FIRST = 21310;   // start 21310-21314, end 21315-21319
inline constexpr UINT IDC_OLD_DST_DATE_FIRST = 21320;  // start 21320-21323, end 21324-21327
inline constexpr UINT IDC_OLD_DST_OFFSET_HOUR = 21330;
inline constexpr UINT IDC_OLD_DST_OFFSET_MINUTE = 21331;
inline constexpr UINT IDD_OLD_DST_TIME = 21335;
inline constexpr UINT IDC_OLD_DST_TIME_ANSWER = 21336;

// The daylight-saving fields of a record form.
struct OldDstFields {
    const DbU8 *flags, *form, *month, *week, *weekday, *day, *hour, *minute, *offsetHour, *offsetMinute,
        *year;
};
const OldDstFields& OldDstFieldsOf(bool longForm);

// The PC's local time of a rule moment: the two-digit year as the calendar expands it, month 0..11.
std::time_t OldDstMoment(int yearByte, int month, int day, int hour, int minute);
// PREV refuses a rule whose start and end are the same moment or exactly one offset apart.
bool OldDstRuleAccepted(std::time_t start, std::time_t end, int offsetSeconds);
// The recorder's wall clock (seconds as if UTC) as the PC's local time of the same calendar fields.
std::time_t OldDstWallClockAsLocal(std::uint32_t wallClock);
// Whether the recorder's time lies in the repeated interval: up to one offset before the end.
bool OldDstInRepeatedHour(std::time_t now, std::time_t end, int offsetSeconds);
// The day of a Day-form rule from its month, week and weekday list index (Monday first); 0 when the
// values are outside their lists.
int OldDstDayOfRule(int yearByte, int month, int week, int weekdayIndex);
// Where the form list and the offset lists stand in each form.
struct OldDstPlaces {
    CPoint form, offsetHour, offsetMinute;
};
OldDstPlaces OldDstPlacesOf(int form);

class CRemoteSetupDST : public COldSetupDialog {
public:
    CRemoteSetupDST(CWnd* pParent, int nModelKind, const DbRecord& r2200, const DbRecord& r1280);

    CComboBox m_cbForm;
    // Day form per rule (0 start, 1 end): month, week, weekday, hour, minute.
    CComboBox m_cbDay[2][5];
    // Date form per rule: month, day, hour, minute.
    CComboBox m_cbDate[2][4];
    CComboBox m_cbOffsetHour, m_cbOffsetMinute;
    CStripButton m_btnPrev;

    int Form() const { return m_nForm; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override {}

private:
    int Get(const DbU8* f, int i = -1) const;
    void Set(const DbU8* f, int i, int v);
    void ShowForm(int form);
    void FillDays(int rule);
    int m_nForm = 0;
    int m_monthDays[12] = {};
    bool m_bLoading = false;
};

class CRemoteSetupDSTTime : public COldSetupDialog {
public:
    CRemoteSetupDSTTime(CWnd* pParent, int nModelKind, const DbRecord& r2200, const DbRecord& r1280);

    CComboBox m_cbAnswer;
    CStripButton m_btnOk;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
