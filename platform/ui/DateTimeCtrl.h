// Date and time pickers: a short date field or a time field with spin buttons, holding wall-clock
// seconds (the fields as UTC, so no zone or daylight-saving hour is added or lost) within a range.
#pragma once

#include <cstdint>

#include "platform/ui/Wnd.h"

inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
inline constexpr DWORD DTS_UPDOWN = 0x0001;
inline constexpr DWORD DTS_TIMEFORMAT = 0x0009;
// WM_NOTIFY code when the user changes the value.
inline constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);

class CDateTimeCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Seconds since 1970 of the shown fields; a date picker's time of day and a time picker's date
    // are those last set.
    std::int64_t GetTime() const;
    // Clamped to the range.
    void SetTime(std::int64_t seconds);
    void SetRange(std::int64_t first, std::int64_t last);
    bool IsTimePicker() const { return (m_dwStyle & DTS_TIMEFORMAT) == DTS_TIMEFORMAT; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
};
